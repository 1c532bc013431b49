// The FTdx101D in the running program, offscreen, as a new user meets it: the Radios window,
// the port by its name, Enable, a radio that answers, a QSO logged on the run line, the band
// items; then an FT-710, which has none.
#include "YaesuTestSupport.h"

#include "RadioProgramTestSupport.h"
#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/LogWindowProgram.h"
#include "entry/EntryServices.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "platform/UserDefaults.h"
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
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace yaesutest;
using testsupport::drainEvents;
using testsupport::waitUntil;


TEST(YaesuInTheProgram, AnFTdx101DIsPickedEnabledFollowedAndLogsTheQso)
{
    TestProfile profile;
    QTemporaryDir dir;
    TextCatPeer peer;
    yaesuStateModel(peer, 9);
    SerialPortRegistry registry; // the system's ports; the radio's is typed by its path
    AppController* app = radioprogram::launch(registry);
    UserDefaults::standard().setBool("PreferCwUpperSideband", false);

    LogWindow* logWindow = radioprogram::newLog(app, profile, dir);
    ASSERT_TRUE(logWindow);

    // Radio ▸ Radios…, the type, the radio's device path typed, Enable.
    RadioTabView* tab = radioprogram::radiosTab(app);
    ASSERT_TRUE(tab);
    radioprogram::pickType(tab, QStringLiteral("Yaesu"), QStringLiteral("FTdx101D"));
    radioprogram::typePortPath(tab, peer.path());
    ASSERT_EQ(UserDefaults::standard().string("Radio1PortName"), peer.path());
    tab->enableBox()->click();
    ASSERT_TRUE(peer.serveUntil([&] { return peer.heard.contains("FA"); }));
    RadioController* hub = RadioController::sharedInstance();
    ASSERT_TRUE(qobject_cast<YaesuTextRadio*>(hub->radio(0)));

    // The radio answers its polls: 7,025,000 Hz in CW.
    for (int i = 0; i < 9; ++i) {
        drainEvents();
        profile.clock().advance(0.2);
        peer.settle();
    }
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 7'025'000u);
    EXPECT_TRUE(tab->readout()->text().startsWith(QStringLiteral("7025.000"))) << tab->readout()->text().toStdString();

    // A QSO on the run line.
    radioprogram::logOnRunLine(logWindow, "dl1abc", "14");
    Log* log = logWindow->log();
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(log->mostRecentQso()->transmitFrequency(), 7'025'000u);
    EXPECT_EQ(log->mostRecentQso()->band(), 40u);
    EXPECT_EQ(log->mostRecentQso()->mode(), "CW");
    for (const Alert& a : profile.alerts().alerts)
        ADD_FAILURE() << a.messageText.toStdString() << " / " << a.informativeText.toStdString();

    // The 20 m band item.
    QAction* band20 = app->menuRouter().action("Radio", "20 m");
    ASSERT_TRUE(band20);
    EXPECT_TRUE(band20->isEnabled());
    peer.heard.clear();
    band20->trigger();
    ASSERT_TRUE(peer.serveUntil([&] { return peer.heard.contains("BS05"); }));

    // An FT-710 on the same port: no band items.
    tab->enableBox()->click();
    drainEvents();
    radioprogram::pickType(tab, QStringLiteral("Yaesu"), QStringLiteral("FT-710"));
    tab->enableBox()->click();
    ASSERT_TRUE(peer.serveUntil([&] { return qobject_cast<YaesuTextRadio*>(hub->radio(0)) &&
                                             qobject_cast<YaesuTextRadio*>(hub->radio(0))->row().name ==
                                                 QLatin1String("FT-710"); }));
    drainEvents();
    EXPECT_FALSE(app->menuRouter().action("Radio", "20 m")->isEnabled());
    EXPECT_FALSE(app->menuRouter().action("Radio", "160 m")->isEnabled());
    EXPECT_EQ(tab->typeButton()->text(), "FT-710");

    // The program's hub lives on into the next test: it goes back to the simulated radio.
    tab->enableBox()->click();
    drainEvents();
    radioprogram::closeAndReturnToThePhantomRadio();
}
