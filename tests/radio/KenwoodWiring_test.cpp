// The TS-590S in the running program, offscreen, as a new user meets it: the Radios window, the
// port by its name, Enable, a radio that pushes its state, a QSO logged on the run line, a
// frequency typed into the Radios window, and the log's transmit focus reaching the injector.
#include "KenwoodTestSupport.h"

#include "RadioProgramTestSupport.h"
#include "peers/Ts590Peer.h"
#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/LogWindowProgram.h"
#include "entry/EntryServices.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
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
#include "support/Positions.h"

using namespace kenwoodtest;

using radiopeers::ts590StateModel;

TEST(KenwoodInTheProgram, ATS590IsPickedEnabledFollowedTunedAndLogsTheQso)
{
    TestProfile profile;
    QTemporaryDir dir;
    TextCatPeer peer;
    ts590StateModel(peer);
    KenwoodGeneric::resetAccelerationCounters();
    SerialPortRegistry registry; // the system's ports; the radio's is typed by its path
    AppController* app = radioprogram::launch(registry);
    UserDefaults::standard().setBool("PreferCwUpperSideband", false);

    // A new log, as the operator makes it.
    LogWindow* logWindow = radioprogram::newLog(app, profile, dir);
    ASSERT_TRUE(logWindow);

    // Radio ▸ Radios…, the type, the radio's device path typed, Enable.
    RadioTabView* tab = radioprogram::radiosTab(app);
    ASSERT_TRUE(tab);
    radioprogram::pickType(tab, QStringLiteral("Kenwood"), QStringLiteral("TS-590S"));
    radioprogram::typePortPath(tab, peer.path());
    ASSERT_EQ(UserDefaults::standard().string("Radio1PortName"), peer.path());
    tab->enableBox()->click();
    ASSERT_TRUE(peer.serveUntil([&] { return peer.heard.contains("_IJ"); }));
    peer.settle();
    RadioController* hub = RadioController::sharedInstance();
    ASSERT_TRUE(qobject_cast<KenwoodGeneric*>(hub->radio(0)));
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'025'000u);

    // The radio pushes a move to 40 m.
    peer.send("FA00007025000;FR0;FT0;");
    peer.serveUntil([&] { return hub->radio(0)->mainReceiveFrequency() == 7'025'000u; });
    peer.settle();
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 7'025'000u);
    EXPECT_TRUE(tab->readout()->text().startsWith(QStringLiteral("7025.000"))) << tab->readout()->text().toStdString();
    // The log window's run line shows the radio's receive frequency; no offset while the radio
    // transmits where it listens.
    QsoEntryLineView* runView = logWindow->entryLines()->runLine();
    EXPECT_EQ(runView->receiveFrequencyLabel()->text(), QStringLiteral("7025.000"));
    EXPECT_TRUE(runView->transmitOffsetLabel()->text().isEmpty());

    // A QSO on the run line.
    radioprogram::logOnRunLine(logWindow, "dl1abc", "14");
    Log* log = logWindow->log();
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(log->mostRecentQso()->transmitFrequency(), 7'025'000u);
    EXPECT_EQ(log->mostRecentQso()->band(), 40u);
    for (const Alert& a : profile.alerts().alerts)
        ADD_FAILURE() << a.messageText.toStdString() << " / " << a.informativeText.toStdString();

    // Split: the radio transmits on VFO B, 2 kHz up; the line shows the offset in red.
    peer.send("FB00007027000;FT1;");
    peer.serveUntil([&] { return hub->radio(0)->transmitFrequency() == 7'027'000u; });
    peer.settle();
    EXPECT_EQ(runView->receiveFrequencyLabel()->text(), QStringLiteral("7025.000"));
    EXPECT_EQ(runView->transmitOffsetLabel()->text(), QStringLiteral("+2.000"));
    EXPECT_EQ(runView->transmitOffsetLabel()->palette().color(QPalette::WindowText), QColor(255, 59, 48));
    EXPECT_TRUE(runView->transmitOffsetLabel()->isVisibleTo(runView));
    // Split off: the radio transmits where it listens again.
    peer.send("FA00007025000;FR0;FT0;");
    peer.serveUntil([&] { return positionOf(log)->entryControllerForRun()->qso().transmitFrequency() == 7'025'000u; });
    peer.settle();
    EXPECT_TRUE(runView->transmitOffsetLabel()->text().isEmpty());
    EXPECT_FALSE(runView->transmitOffsetLabel()->isVisibleTo(runView));

    // 14025 typed as radio 1's frequency in the Radios window.
    const qsizetype before = peer.heard.size();
    tab->receiveEntry()->setText("14025");
    QTest::keyClick(tab->receiveEntry(), Qt::Key_Return);
    peer.settle();
    EXPECT_EQ(peer.heard.mid(before), QList<QByteArray>({"RC", "FA00014025000", "MD7"}));

    // The injector answers: in a two-radio configuration the log's transmit focus reaches it.
    UserDefaults::standard().setInteger("RadioConfiguration", 2);
    NotificationCenter::defaultCenter().post("OperatingModeDidChangeNotification");
    peer.send("_IJY;");
    peer.serveUntil([&] { return hub->radio(0)->respondsTo(RadioOp::TransmitFocusDidChange); });
    peer.settle();
    const qsizetype focusAt = peer.heard.size();
    positionOf(log)->setTransmitFocus(1);
    peer.settle();
    EXPECT_EQ(peer.heard.mid(focusAt), QList<QByteArray>({"FR1", "_1"}));
    UserDefaults::standard().setInteger("RadioConfiguration", 0);

    // Disabling closes the port: the radio's side sees the hang-up.
    EXPECT_FALSE(peer.pty().hungUp());
    tab->enableBox()->click();
    EXPECT_TRUE(waitUntil([&] { return peer.pty().hungUp(); }));

    // The program's hub lives on into the next test: it goes back to the simulated radio.
    radioprogram::closeAndReturnToThePhantomRadio();
}
