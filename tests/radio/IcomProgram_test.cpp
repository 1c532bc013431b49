// The IC-7300 in the running program, offscreen, as a new user meets it: the Radios window, the
// radio's device typed by its path, Enable, a scripted IC-7300 that answers the polls, a QSO
// logged on the run line on the radio's band, and a frequency typed on the run line tuning it.
#include "RadioTestSupport.h"
#include "RadioProgramTestSupport.h"

#include "platform/StatusLog.h"
#include "support/AlertRecorder.h"

#include "entry/EntryServices.h"
#include "entry/LogDocumentController.h"
#include "log/Log.h"
#include "radio/ICOMRadio.h"
#include "support/ScriptedIcomRadio.h"

#include <QCheckBox>
#include <QLabel>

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

    // The program's hub lives on into the next test: it goes back to the simulated radio.
    tab->enableBox()->click();
    drainEvents();
    radioprogram::closeAndReturnToThePhantomRadio();
}
