// The IC-7300 in the running program, offscreen, as a new user meets it: the Radios window, the
// radio's device typed by its path, Enable, a scripted IC-7300 that answers the polls, a QSO
// logged on the run line on the radio's band, and a frequency typed on the run line tuning it.
// The IC-9700 on the network: UDP chosen in the same window, its address, port, LAN user and
// password typed, Enable, against a fake network radio on 127.0.0.1; a frequency typed on the
// run line tunes it over the network.
#include "RadioTestSupport.h"
#include "RadioProgramTestSupport.h"

#include "platform/SecretStore.h"
#include "platform/StatusLog.h"
#include "support/AlertRecorder.h"

#include "entry/EntryServices.h"
#include "entry/LogDocumentController.h"
#include "log/Log.h"
#include "radio/ICOMRadio.h"
#include "support/ScriptedIcomRadio.h"
#include "support/FakeIcomLanRadio.h"
#include "devices/IcomLanSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>

#include <gtest/gtest.h>

using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {

// One poll tick of the program's clock; the scripted radio answers what it was sent.
void tick(TestProfile& profile, ScriptedIcomRadio& peer, ICOMRadio* radio, int n = 1)
{
    for (int i = 0; i < n; ++i) {
        profile.clock().advance(0.25);
        drainEvents();
        waitUntil([&] {
            peer.pump();
            return !radio || radio->icomRig()->pendingCount() == 0;
        }, 2000);
        drainEvents();
    }
}

// Types text over a field's contents key by key, then Return.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    drainEvents();
}

// The program's clock in steps, the loopback traffic read after each.
bool advanceUntil(TestProfile& profile, const std::function<bool()>& done, double step, int steps)
{
    for (int i = 0; i < steps && !done(); ++i) {
        profile.clock().advance(step);
        waitUntil(done, 50);
    }
    return done();
}

// The program's hub lives on into the next test: the slot goes back to the simulated radio
// and the program's windows and shared objects are let go.
void closeProgram(RadioTabView* tab)
{
    if (tab->enableBox()->isChecked())
        tab->enableBox()->click();
    drainEvents();
    radioprogram::closeAndReturnToThePhantomRadio();
}

} // namespace

TEST(IcomInTheProgram, AnIC7300IsPickedEnabledFollowedTunedAndLogsTheQso)
{
    TestProfile profile;
    QTemporaryDir dir;
    ScriptedIcomRadio peer(0x94);
    ASSERT_TRUE(peer.ok());
    peer.frequency = 14025000;
    peer.mode = 0x03; // CW
    SerialPortRegistry registry;
    AppController* app = radioprogram::launch(registry);
    UserDefaults::standard().setBool("PreferCwUpperSideband", false);

    LogWindow* logWindow = radioprogram::newLog(app, profile, dir);
    ASSERT_TRUE(logWindow);

    // Radio ▸ Radios…, the type, the radio's device path typed, Enable.
    RadioTabView* tab = radioprogram::radiosTab(app);
    ASSERT_TRUE(tab);
    radioprogram::pickType(tab, QStringLiteral("ICOM"), QStringLiteral("IC-7300"));
    radioprogram::typePortPath(tab, peer.path());
    ASSERT_EQ(UserDefaults::standard().string("Radio1PortName"), peer.path());
    tab->enableBox()->click();
    RadioController* hub = RadioController::sharedInstance();
    auto* icom = qobject_cast<ICOMRadio*>(hub->radio(0));
    ASSERT_TRUE(icom);
    ASSERT_TRUE(waitUntil([&] { return icom->icomRig()->availability() == ConnectedStatus::connected; }));
    drainEvents();
    EXPECT_EQ(icom->connectionProperties(), "19200 8N1");
    bool shown = false;
    for (QLabel* l : tab->window()->findChildren<QLabel*>())
        shown = shown || l->text().contains("19200 8N1");
    EXPECT_TRUE(shown);
    QStringList status;
    for (const QString& l : StatusLog::shared().lines())
        status << l.mid(21);
    EXPECT_TRUE(status.contains("Enabled Radio 1 of type IC-7300")) << status.join(" | ").toStdString();

    // The radio answers its polls: 14,025,000 Hz in CW.
    tick(profile, peer, icom, 24);
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'025'000u);
    EXPECT_TRUE(tab->readout()->text().startsWith(QStringLiteral("14025.000"))) << tab->readout()->text().toStdString();

    // A QSO on the run line is stored on the radio's band.
    radioprogram::logOnRunLine(logWindow, "dl1abc", "14");
    Log* log = logWindow->log();
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(log->mostRecentQso()->transmitFrequency(), 14'025'000u);
    EXPECT_EQ(log->mostRecentQso()->band(), 20u);
    EXPECT_EQ(log->mostRecentQso()->mode(), "CW");

    // A frequency typed on the run line tunes the radio.
    const int mark = peer.frames().size();
    QApplication::setActiveWindow(logWindow);
    QWidget* field = logWindow->entryLines()->runLine()->field(0);
    field->setFocus();
    QTest::keyClicks(field, "7025");
    QTest::keyClick(field, Qt::Key_Return);
    drainEvents();
    tick(profile, peer, icom, 16);
    const QByteArray tune = QByteArray::fromHex("fefe94e0050050020700fd");
    EXPECT_TRUE(peer.frames().mid(mark).contains(tune));
    EXPECT_EQ(peer.frequency, 7'025'000u);
    for (const Alert& a : profile.alerts().alerts)
        ADD_FAILURE() << a.messageText.toStdString() << " / " << a.informativeText.toStdString();

    closeProgram(tab);
}

TEST(IcomInTheProgram, AnIC9700OnTheNetworkIsSetUpInTheRadiosWindowEnabledAndLostWhenSilent)
{
    TestProfile profile;
    QTemporaryDir dir;
    lantest::SeededIds ids;
    lantest::ScopedTable table;
    // The keyring of this run: the program's shared store, given back at the end.
    InMemorySecretStore keyring;
    SecretStore::setShared(&keyring);
    const auto restoreKeyring = qScopeGuard([] { SecretStore::setShared(nullptr); });
    FakeIcomLanRadio fake;
    ASSERT_TRUE(fake.ok());
    fake.radioName = QStringLiteral("IC-9700");
    fake.civAddress = 0xA2;
    fake.frequency = 144200000;
    SerialPortRegistry registry;
    AppController* app = radioprogram::launch(registry);
    LogWindow* logWindow = radioprogram::newLog(app, profile, dir);
    ASSERT_TRUE(logWindow);

    // Radio ▸ Radios…, IC-9700, UDP, the radio's address and port, the LAN login, Enable.
    RadioTabView* tab = radioprogram::radiosTab(app);
    ASSERT_TRUE(tab);
    radioprogram::pickType(tab, QStringLiteral("ICOM"), QStringLiteral("IC-9700"));
    RadioConnectionSettingsPane* pane = tab->connectionPane();
    ASSERT_TRUE(pane->udpButton()->isEnabled());
    pane->udpButton()->click();
    drainEvents();
    pane->addressField()->setFocus();
    pane->addressField()->selectAll();
    QTest::keyClicks(pane->addressField(), "127.0.0.1");
    typeInto(pane->portField(), QString::number(fake.controlPort()));
    EXPECT_EQ(pane->messageLabel()->text(), "Saved.");
    typeInto(pane->userField(), "op-user");
    typeInto(pane->passwordField(), "pw-9700");
    EXPECT_TRUE(pane->passwordField()->text().isEmpty());
    EXPECT_EQ(pane->messageLabel()->text(), "The LAN password is saved in the keyring.");
    EXPECT_TRUE(keyring.contains(RadioController::lanPasswordSecretKey(0)));
    tab->enableBox()->click();
    drainEvents();
    RadioController* hub = RadioController::sharedInstance();
    auto* icom = qobject_cast<ICOMRadio*>(hub->radio(0));
    ASSERT_TRUE(icom);
    EXPECT_EQ(icom->connectionProperties(), QStringLiteral("127.0.0.1:%1").arg(fake.controlPort()));
    ASSERT_TRUE(icom->transportSettings());
    EXPECT_EQ(icom->transportSettings()->password, "pw-9700");
    EXPECT_EQ(icom->transportSettings()->username, "op-user");

    // Presence, login, the CI-V stream: enabled; the poll reads come back with the frequency.
    ASSERT_TRUE(advanceUntil(profile, [&] { return icom->icomRig()->availability() == ConnectedStatus::connected; }, 0.5, 20));
    ASSERT_TRUE(advanceUntil(profile, [&] { return icom->mainReceiveFrequency() == 144200000u; }, 0.25, 40));
    drainEvents();
    EXPECT_TRUE(tab->readout()->text().startsWith(QStringLiteral("144200.000"))) << tab->readout()->text().toStdString();
    bool read = false;
    for (const QByteArray& f : fake.civFrames())
        read = read || f == QByteArray::fromHex("fefea2e003fd");
    EXPECT_TRUE(read);
    QStringList status;
    for (const QString& l : StatusLog::shared().lines())
        status << l.mid(21);
    EXPECT_TRUE(status.contains("Enabled Radio 1 of type IC-9700")) << status.join(" | ").toStdString();
    for (const QString& l : StatusLog::shared().lines())
        EXPECT_FALSE(l.contains("pw-9700"));
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());

    // A frequency typed on the run line goes out as the radio's set-frequency frame and the
    // radio tunes.
    const int mark = fake.civFrames().size();
    QApplication::setActiveWindow(logWindow);
    QWidget* field = logWindow->entryLines()->runLine()->field(0);
    field->setFocus();
    QTest::keyClicks(field, "144250");
    QTest::keyClick(field, Qt::Key_Return);
    drainEvents();
    ASSERT_TRUE(advanceUntil(profile, [&] { return fake.frequency == 144250000u; }, 0.25, 40));
    EXPECT_TRUE(fake.civFrames().mid(mark).contains(QByteArray::fromHex("fefea2e0050000254401fd")));
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());

    // The radio falls silent on both ports: the usual alert, without the password.
    fake.silentControl = true;
    fake.silentCiv = true;
    ASSERT_TRUE(advanceUntil(profile, [&] { return !profile.alerts().alerts.isEmpty(); }, 0.25, 80));
    EXPECT_EQ(profile.alerts().alerts.front().messageText, "Radio 1 (IC-9700) encountered a communication error.");
    for (const Alert& a : profile.alerts().alerts)
        EXPECT_FALSE(a.informativeText.contains("pw-9700"));

    closeProgram(tab);
}
