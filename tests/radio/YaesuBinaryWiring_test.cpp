// A binary-CAT Yaesu in the running program, offscreen, as a new user meets it: the Radios
// window, the radio's device path typed while another device is there too, Enable, a radio
// that answers its status poll with a 16-byte record, and a QSO logged on the run line.
#include "OtherRadiosSupport.h"

#include "RadioProgramTestSupport.h"
#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/LogWindowProgram.h"
#include "entry/EntryServices.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "platform/UserDefaults.h"
#include "radio/families/YaesuBinary.h"
#include "support/TestProfile.h"
#include "ui/MenuRouter.h"
#include "ui/contest/ContestChooserWindow.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogWindow.h"
#include "ui/radio/RadioConnectionSettingsPane.h"
#include "ui/radio/RadioTabView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace otherradios;

TEST(YaesuBinaryInTheProgram, AnFt1000MpIsPickedEnabledFollowedAndLogsTheQso)
{
    TestProfile profile;
    QTemporaryDir dir;
    PtyPeer peer, other;
    ASSERT_TRUE(peer.ok() && other.ok());
    SerialPortRegistry registry; // the system's ports; the radio's is typed by its path
    AppController* app = radioprogram::launch(registry);

    // A new log, as the operator makes it.
    LogWindow* logWindow = radioprogram::newLog(app, profile, dir);
    ASSERT_TRUE(logWindow);

    // Radio ▸ Radios…, the type, the radio's device path typed, Enable.
    RadioTabView* tab = radioprogram::radiosTab(app);
    ASSERT_TRUE(tab);
    radioprogram::pickType(tab, QStringLiteral("Yaesu"), QStringLiteral("FT-1000MP"));
    // The panel offers the serial line only.
    EXPECT_EQ(RadioTypes::transportsFor("FT-1000MP"), QStringList{"serial"});
    EXPECT_TRUE(tab->connectionPane()->serialButton()->isEnabled());
    EXPECT_TRUE(tab->connectionPane()->serialButton()->isChecked());
    EXPECT_FALSE(tab->connectionPane()->tcpButton()->isEnabled());
    EXPECT_FALSE(tab->connectionPane()->udpButton()->isEnabled());
    radioprogram::typePortPath(tab, peer.path());
    ASSERT_EQ(UserDefaults::standard().string("Radio1PortName"), peer.path());
    tab->enableBox()->click();
    const QByteArray poll = hex("FFFFFF0210");
    EXPECT_EQ(peer.waitForBytes(5), poll);
    EXPECT_TRUE(other.received().isEmpty());
    RadioController* hub = RadioController::sharedInstance();
    ASSERT_TRUE(qobject_cast<YaesuFT1000MP*>(hub->radio(0)));

    // The radio answers its status poll: 14,025,000 Hz in CW (0.625 Hz steps, mode 2).
    QByteArray record(16, '\0');
    record.replace(1, 4, hex("01566840"));
    record[7] = 0x02;
    peer.send(record);
    EXPECT_TRUE(waitUntil([&] { return hub->radio(0)->mainReceiveFrequency() == 14'025'000u; }));
    for (int i = 0; i < 2; ++i) {
        drainEvents();
        profile.clock().advance(3.0);
    }
    drainEvents();
    EXPECT_EQ(peer.received(), poll + poll + poll);
    EXPECT_TRUE(tab->readout()->text().startsWith(QStringLiteral("14025.000"))) << tab->readout()->text().toStdString();

    // A QSO on the run line.
    radioprogram::logOnRunLine(logWindow, "dl1abc", "14");
    Log* log = logWindow->log();
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(log->mostRecentQso()->transmitFrequency(), 14'025'000u);
    EXPECT_EQ(log->mostRecentQso()->band(), 20u);
    EXPECT_EQ(log->mostRecentQso()->mode(), "CW");
    for (const Alert& a : profile.alerts().alerts)
        ADD_FAILURE() << a.messageText.toStdString() << " / " << a.informativeText.toStdString();

    // Disabling closes the port: the radio's side sees the hang-up.
    EXPECT_FALSE(peer.hungUp());
    tab->enableBox()->click();
    EXPECT_TRUE(waitUntil([&] { return peer.hungUp(); }));

    // The program's hub lives on into the next test: it goes back to the simulated radio.
    radioprogram::closeAndReturnToThePhantomRadio();
}
