// The band maps in the running program, offscreen: every component wired as at launch, a real
// log file of the catalogue's contest, the simulated radios a new installation has, the
// Window ▸ Band Activity menu, the run line typed into and a spot clicked in the table.
#include <gtest/gtest.h>

#include <QTableView>
#include <QTest>
#include <QTemporaryDir>

#include "app/wiring/BandActivityProgram.h"
#include "bandmap/ActivityController.h"
#include "bandmap/ActivityTable.h"
#include "entry/LogDocumentController.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "model/Bands.h"
#include "net/ActivityNetwork.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "radio/Radio.h"
#include "radio/RadioTypes.h"
#include "radio/families/KenwoodGeneric.h"
#include "radio/peers/Ts590Peer.h"
#include "radio/RadioController.h"
#include "ui/bandmap/ActivityWindowController.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "RunningProgram.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

namespace {
void drain()
{
    RunningProgram::drain();
}

class BandActivityInTheProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ActivityController::resetAllForTesting();
        ActivityNetwork::shared().clear();
        program = std::make_unique<RunningProgram>(profile.alerts());
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ZZ"));
    }
    void TearDown() override
    {
        program.reset();
        ActivityController::resetAllForTesting();
        delete RadioController::sharedInstance();
        ActivityNetwork::shared().clear();
        drain();
    }

    LogWindow* newLog(const QString& contest = QStringLiteral("CQ World Wide DX Contest CW"))
    {
        return program->newLog(contest, dir.filePath(QString(contest).replace(u'/', u'-') + ".ql-binary"));
    }
    // One pass of the band's update loop, run to its publication.
    static void cycle(ActivityController* c)
    {
        c->waitForQueue();
        c->updateOnce();
        c->waitForQueue();
        drain();
    }
    static ActivityWindowController* windowOf(ActivityController* c)
    {
        return dynamic_cast<ActivityWindowController*>(c->existingView());
    }
    static QStringList rows(ActivityWindowController* w)
    {
        QStringList calls;
        for (int r = 0; r < w->filterModel()->rowCount(); ++r)
            calls << w->filterModel()->activityAtRow(r)->receivedExchange.call();
        return calls;
    }

    TestProfile profile;
    QTemporaryDir dir;
    std::unique_ptr<RunningProgram> program;
};
} // namespace

TEST_F(BandActivityInTheProgram, TheTwentyMetreMapShowsTheRadioWorkedStationsAndGrabsASpot)
{
    LogWindow* logWindow = newLog();
    ASSERT_TRUE(logWindow);
    RadioController* hub = RadioController::sharedInstance();
    UserDefaults::standard().setBool(QStringLiteral("Radio1IsEnabled"), true);
    drain();
    ASSERT_TRUE(hub->radio(0));

    // Window ▸ Band Activity ▸ 20m.
    QAction* open = program->menu(MenuRouter::menuPath({QStringLiteral("Window"), QStringLiteral("Band Activity")}),
                                  QStringLiteral("20m"));
    ASSERT_TRUE(open);
    open->trigger();
    drain();
    ActivityController* twenty = ActivityController::existingControllerForBandNumber(20);
    ASSERT_TRUE(twenty);
    ActivityWindowController* w = windowOf(twenty);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isWindowVisible());
    EXPECT_EQ(w->title(), QStringLiteral("20m Activity (Radio 1)"));
    EXPECT_TRUE(twenty->updateLoopStarted());
    cycle(twenty);
    const std::optional<Activity> rx = twenty->mainReceiverActivity();
    ASSERT_TRUE(rx);
    EXPECT_EQ(rx->mainReceiveFrequency, 14'002'000u);
    EXPECT_TRUE(rows(w).contains(QStringLiteral("<rx>")));

    // K5ABC logged from the run line, as the operator types it.
    QApplication::setActiveWindow(logWindow);
    QWidget* call = logWindow->entryLines()->runLine()->field(0);
    call->setFocus();
    drain();
    RunningProgram::typeKeys(QStringLiteral("K5ABC 4\n"));
    ASSERT_EQ(logWindow->log()->qsoCount(), 1);
    cycle(twenty);
    const std::optional<Activity> worked = twenty->activityForCall(QStringLiteral("K5ABC"));
    ASSERT_TRUE(worked);
    EXPECT_TRUE(worked->spottedByMe);
    EXPECT_EQ(worked->mainReceiveFrequency, 14'002'000u);
    EXPECT_EQ(ActivityNetwork::shared().count(ActivityNetwork::Kind::Add), 1);
    w->changeFilterMenuChoice(QStringLiteral("All Activity"));
    EXPECT_TRUE(rows(w).contains(QStringLiteral("K5ABC"))) << rows(w).join(u' ').toStdString();

    // A spot as the cluster adds it, clicked in the table: the pounce line and the radio.
    Activity spot;
    spot.receivedExchange.setCall(QStringLiteral("DL1ABC"));
    spot.mainReceiveFrequency = 14'025'000;
    spot.setTransmitFrequency(14'025'000);
    spot.sourceCall = QStringLiteral("W3LPL");
    spot.timeStamp = profile.clock().now();
    twenty->addActivity(spot);
    cycle(twenty);
    const int row = w->rowIndexForActivity(spot);
    ASSERT_GE(row, 0) << rows(w).join(u' ').toStdString();
    QTableView* table = w->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(w->filterModel()->index(row, 0)).center());
    drain();
    OperatingPosition* position = OperatingPosition::forLog(logWindow->log());
    EXPECT_EQ(position->entryControllerForPounce()->qso().receivedExchange.call(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'025'000u);

    // Quit: the window's visibility is kept.
    program->app->requestQuit(false);
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("20m ActivityWindowVisibility")));
    EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("40m ActivityWindowVisibility")));
}

TEST_F(BandActivityInTheProgram, AWindowOpenAtQuitReopensAtTheNextLaunch)
{
    UserDefaults::standard().setBool(QStringLiteral("20m ActivityWindowVisibility"), true);
    ASSERT_TRUE(newLog());
    profile.clock().advance(1.0);
    drain();
    ActivityController* twenty = ActivityController::existingControllerForBandNumber(20);
    ASSERT_TRUE(twenty);
    ASSERT_TRUE(windowOf(twenty));
    EXPECT_TRUE(windowOf(twenty)->isWindowVisible());
    EXPECT_FALSE(ActivityController::existingControllerForBandNumber(40));
}

TEST_F(BandActivityInTheProgram, MenuCommandsActOnTheKeyWindowElseTheTransmitRadiosBand)
{
    ASSERT_TRUE(newLog());
    RadioController* hub = RadioController::sharedInstance();
    UserDefaults::standard().setBool(QStringLiteral("Radio1IsEnabled"), true);
    drain();
    ASSERT_TRUE(hub->radio(0));
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'002'000u);
    EXPECT_EQ(BandActivityProgram::controllerForAction(), ActivityController::controllerForBandNumber(20));
    ActivityController* forty = ActivityController::controllerForBandNumber(40);
    forty->showWindow();
    QWidget* top = windowOf(forty)->window();
    QApplication::setActiveWindow(top);
    top->activateWindow();
    drain();
    EXPECT_EQ(BandActivityProgram::controllerWithKeyWindow(), forty);
    EXPECT_EQ(BandActivityProgram::controllerForAction(), forty);

    // A column of every window through the menu item whose parent is tagged 999.
    ActivityController* twenty = ActivityController::controllerForBandNumber(20);
    twenty->showWindow();
    BandActivityProgram::toggleColumnVisibility(999, 7, false);
    EXPECT_FALSE(windowOf(forty)->isColumnVisible(7));
    EXPECT_FALSE(windowOf(twenty)->isColumnVisible(7));
    BandActivityProgram::toggleColumnVisibility(40, 7, true);
    EXPECT_TRUE(windowOf(forty)->isColumnVisible(7));
    EXPECT_FALSE(windowOf(twenty)->isColumnVisible(7));

    // Titles follow the radios' bands; a title naming the other radio stays until that radio leaves.
    auto band = [](int which, quint64 b) {
        NotificationCenter::defaultCenter().post(QStringLiteral("RadioBandDidChangeNotification"), nullptr,
                                                 {{"WhichRadio", which}, {"RadioNewBand", b}});
    };
    EXPECT_EQ(windowOf(twenty)->title(), QStringLiteral("20m Activity (Radio 1)"));
    band(1, 20);
    EXPECT_EQ(windowOf(twenty)->title(), QStringLiteral("20m Activity (Radio 1)"));
    band(0, 40);
    EXPECT_EQ(windowOf(twenty)->title(), QStringLiteral("20m Activity"));
    EXPECT_EQ(windowOf(forty)->title(), QStringLiteral("40m Activity (Radio 1)"));
    band(1, 20);
    EXPECT_EQ(windowOf(twenty)->title(), QStringLiteral("20m Activity (Radio 2)"));
    band(0, 20);
    EXPECT_EQ(windowOf(twenty)->title(), QStringLiteral("20m Activity (Radio 2)"));
}

TEST_F(BandActivityInTheProgram, NeededFlagsAreRebuiltOnlyFromAStableLog)
{
    if (!program->loadCountryFile(TestProfile::sharedDataPath(QStringLiteral("cty.dat"))))
        GTEST_SKIP() << "cty.dat is not in the shared data folder";
    LogWindow* logWindow = newLog();
    ASSERT_TRUE(logWindow);
    ActivityController* twenty = ActivityController::controllerForBandNumber(20);
    twenty->showWindow();
    twenty->waitForQueue(); // the rebuild the window asked for on showing
    Activity bare;
    bare.receivedExchange.setCall(QStringLiteral("K5ABC"));
    bare.mainReceiveFrequency = 14'025'000;
    bare.setTransmitFrequency(14'025'000);
    bare.timeStamp = profile.clock().now();
    twenty->setActivitySet({bare});

    LogEnvironment env;
    Log unopened(env);
    BandActivityProgram::updateAllActivityNeededFlags(&unopened);
    twenty->waitForQueue();
    EXPECT_TRUE(twenty->activityForCall(QStringLiteral("K5ABC"))->receivedExchange.zone().isEmpty())
        << "an unstable log: nothing";

    BandActivityProgram::updateAllActivityNeededFlags(logWindow->log());
    twenty->waitForQueue();
    const std::optional<Activity> judged = twenty->activityForCall(QStringLiteral("K5ABC"));
    EXPECT_EQ(judged->receivedExchange.zone(), QStringLiteral("4")) << "pre-filled from the rules' guess";
}

// A TS-590S with its injector carries run and pounce on its two VFOs (1T2R). A Shift-click
// with the transmit focus on the run line puts the radio's pounce VFO on the station; the run
// VFO and the run line stay where they are.
TEST_F(BandActivityInTheProgram, AShiftClickPutsTheSecondVfoOfATwoVfoRadioOnTheStation)
{
    radiopeers::TextCatPeer peer;
    radiopeers::ts590StateModel(peer);
    KenwoodGeneric::resetAccelerationCounters();
    UserDefaults& settings = UserDefaults::standard();
    settings.setBool(QStringLiteral("PreferCwUpperSideband"), false);
    settings.setInteger(QStringLiteral("RadioConfiguration"), 2);
    LogWindow* logWindow = newLog();
    ASSERT_TRUE(logWindow);
    settings.setString(QStringLiteral("Radio1TypeName"), QStringLiteral("TS-590S"));
    settings.setString(QStringLiteral("Radio1PortName"), peer.path());
    settings.setBool(QStringLiteral("Radio1IsEnabled"), true);
    RadioController* hub = RadioController::sharedInstance();
    ASSERT_TRUE(peer.serveUntil([&] { return peer.heard.contains("_IJ"); }));
    peer.settle();
    ASSERT_TRUE(qobject_cast<KenwoodGeneric*>(hub->radio(0)));
    EXPECT_FALSE(hub->radio(0)->respondsTo(RadioOp::ChangePounceReceiveFrequency)) << "no injector yet";
    peer.send("_IJY;");
    ASSERT_TRUE(peer.serveUntil([&] { return hub->radio(0)->respondsTo(RadioOp::ChangePounceReceiveFrequency); }));
    peer.settle();
    ASSERT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'025'000u);

    ActivityController* twenty = ActivityController::controllerForBandNumber(20);
    twenty->showWindow();
    ActivityWindowController* w = windowOf(twenty);
    ASSERT_TRUE(w);
    Activity spot;
    spot.receivedExchange.setCall(QStringLiteral("DL1ABC"));
    spot.mainReceiveFrequency = 14'027'000;
    spot.setTransmitFrequency(14'027'000);
    spot.setMode(QStringLiteral("CW"));
    spot.sourceCall = QStringLiteral("W3LPL");
    spot.timeStamp = profile.clock().now();
    twenty->addActivity(spot);
    cycle(twenty);
    const int row = w->rowIndexForActivity(spot);
    ASSERT_GE(row, 0) << rows(w).join(u' ').toStdString();

    OperatingPosition* position = OperatingPosition::forLog(logWindow->log());
    ASSERT_EQ(position->transmitFocus(), 0);
    const qsizetype before = peer.heard.size();
    QTableView* table = w->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      table->visualRect(w->filterModel()->index(row, 0)).center());
    peer.settle();
    // Transmitting on VFO A with the focus on run: the station goes to VFO B.
    EXPECT_EQ(peer.heard.mid(before), QList<QByteArray>{"FB00014027000"});
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'025'000u);
    EXPECT_EQ(position->transmitFocus(), 0);
    EXPECT_TRUE(position->entryControllerForRun()->qso().receivedExchange.call().isEmpty());
    EXPECT_EQ(position->entryControllerForPounce()->receiveFrequencyCache, 14'027'000u);

    // A plain click grabs as on any radio: the pounce line takes the station.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(w->filterModel()->index(row, 0)).center());
    peer.settle();
    EXPECT_EQ(position->entryControllerForPounce()->qso().receivedExchange.call(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(position->transmitFocus(), 1);

    settings.setBool(QStringLiteral("Radio1IsEnabled"), false);
    EXPECT_TRUE(testsupport::waitUntil([&] { return peer.pty().hungUp(); }));
    settings.setString(QStringLiteral("Radio1TypeName"), RadioTypes::phantomTypeName());
    settings.setInteger(QStringLiteral("RadioConfiguration"), 0);
    drain();
}

// A QSO logged from the run line rebuilds the needed flags of its own band's map only when the
// contest counts multipliers per band (CQ WW).
TEST_F(BandActivityInTheProgram, ALoggedQsoRebuildsItsOwnBandsFlagsOrEveryBandsWhenMultipliersCountOnce)
{
    if (!program->loadCountryFile(TestProfile::sharedDataPath(QStringLiteral("cty.dat"))))
        GTEST_SKIP() << "cty.dat is not in the shared data folder";
    const struct {
        const char* contest;
        const char* keys;
        bool fortyRebuilt;
    } cases[] = {
        {"CQ World Wide DX Contest CW", "K5ABC 4\n", false},
        // Prefixes count once per contest: a QSO on one band changes what is needed on every band.
        {"CQ World Wide WPX Contest CW", "K5ABC 4\n", true},
    };
    UserDefaults::standard().setBool(QStringLiteral("Radio1IsEnabled"), true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contest);
        ASSERT_TRUE(program->loadCountryFile(TestProfile::sharedDataPath(QStringLiteral("cty.dat"))));
        LogWindow* logWindow = newLog(QString::fromLatin1(c.contest));
        ASSERT_TRUE(logWindow);
        drain();
        ASSERT_TRUE(RadioController::sharedInstance()->radio(0));
        ActivityController* twenty = ActivityController::controllerForBandNumber(20);
        ActivityController* forty = ActivityController::controllerForBandNumber(40);
        // Both windows open; entries whose flags nobody has computed yet.
        auto bare = [this](const char* call, quint64 hz) {
            Activity a;
            a.receivedExchange.setCall(QString::fromLatin1(call));
            a.receivedExchange.setSerial(QStringLiteral("5")); // the exchange the contest takes
            a.mainReceiveFrequency = hz;
            a.setTransmitFrequency(hz);
            a.setMode(QStringLiteral("CW"));
            a.timeStamp = profile.clock().now();
            return a;
        };
        // Judged: the log has found the station a needed QSO or a (possible) multiplier.
        auto judged = [](ActivityController* store, const char* call) {
            const std::optional<Activity> a = store->activityForCall(QString::fromLatin1(call));
            return a && (a->isNeededQso() || a->isNeededMultiplier() || a->isPossibleMultiplier());
        };
        for (auto [store, entry] : {std::pair{twenty, bare("DL1ABC", 14'030'000)}, {forty, bare("JA1XYZ", 7'010'000)}}) {
            store->showWindow();
            store->waitForQueue(); // the rebuild the window asked for on showing
            store->setActivitySet({entry});
        }
        ASSERT_FALSE(judged(twenty, "DL1ABC"));
        ASSERT_FALSE(judged(forty, "JA1XYZ"));

        // Back in the log window, as the operator clicks it.
        logWindow->activateWindow();
        QApplication::setActiveWindow(logWindow);
        logWindow->entryLines()->runLine()->field(0)->setFocus();
        drain();
        RunningProgram::typeKeys(QString::fromLatin1(c.keys));
        ASSERT_EQ(logWindow->log()->qsoCount(), 1)
            << logWindow->entryLines()->runLine()->field(0)->text().toStdString() << " focus in "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        twenty->waitForQueue();
        forty->waitForQueue();
        EXPECT_TRUE(judged(twenty, "DL1ABC")) << "its own band";
        EXPECT_EQ(judged(forty, "JA1XYZ"), c.fortyRebuilt) << "another band";
        // The next case in a program launched anew.
        LogDocumentController::shared().closeCurrentLog();
        TearDown();
        SetUp();
    }
}
