// The trackers, sheets and panels in the running program: a log opened through the log
// commands gets its tracking; QSOs logged through it reach the off periods, the rate window
// (through the log window's 5 s timer), the score panel and the sheets.
#include <gtest/gtest.h>
#include <QAction>
#include <QSignalSpy>

#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "app/ProgramDefaults.h"
#include "entry/LogDocumentController.h"
#include "log/LogTracking.h"
#include "ui/log/LogWindow.h"
#include "ui/log/PassInformation.h"
#include "ui/log/ScorePanel.h"
#include "ui/log/TimeRatePanels.h"
#include "app/wiring/TrackingProgram.h"
#include "LogProgramTest.h"
#include "audio/AudioRecordingController.h"
#include "audio/MicrophoneAccess.h"
#include "contest/kit/KitChecks.h"
#include "platform/UserDefaults.h"
#include "LogTestSupport.h"
#include "support/Positions.h"

namespace {

class TrackingProgramTest : public LogProgramTest {
protected:
    void SetUp() override
    {
        startProgram(QDateTime(QDate(2026, 11, 28), QTime(12, 0, 0), Qt::UTC));
        TrackingProgram::connect();
        LogDocumentController::shared().setContestChooser(
            [] { return QStringLiteral("CQ World Wide DX Contest CW"); });
    }
    void TearDown() override { stopProgram(); }
    Log* newLog()
    {
        profile.alerts().answerNextFile(dir.filePath(QStringLiteral("cqww.ql-binary")));
        QAction* a = app->menuRouter().action(QStringLiteral("File"), QStringLiteral("New Log"));
        EXPECT_TRUE(a);
        if (a)
            a->trigger();
        return LogDocumentController::shared().currentLog();
    }
    void logQso(Log& log, const QString& call, const QString& zone, uint band = 20)
    {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        e->qso().receivedExchange.setCall(call);
        e->qso().receivedExchange.setZone(zone);
        e->qso().receivedExchange.setReport(QStringLiteral("599"));
        e->qso().setModeKeepingReports(QStringLiteral("CW"));
        e->qso().setTransmitFrequency(LogFixtureBase::frequencyForBand(band));
        positionOf(log)->logQsoForController(e);
    }

    QTemporaryDir dir;
};

TEST_F(TrackingProgramTest, OpenLogFeedsItsTrackersSheetsAndPanels)
{
    // The microphone may be used: the log's window makes the log's one recorder.
    struct GrantedMicrophone : MicrophoneAccess {
        Status status() const override { return Status::Granted; }
    };
    struct MicrophoneScope {
        MicrophoneScope() { MicrophoneAccess::setShared(std::make_shared<GrantedMicrophone>()); }
        ~MicrophoneScope() { MicrophoneAccess::setShared(nullptr); }
    } microphone;
    Log* log = newLog();
    ASSERT_TRUE(log);
    LogTracking* tracking = LogTracking::current();
    ASSERT_TRUE(tracking);
    EXPECT_EQ(tracking->log(), log);
    EXPECT_EQ(LogTracking::forLog(log), tracking);
    ASSERT_TRUE(log->timeTracker().isCycleRunning() ||
                log->timeTracker().timeTrackerStatus().contains("Event"));

    // An event that runs now: one hour in, 48 hours long.
    ContestEvent event = log->contestEvent();
    event.startDate = profile.clock().now().addSecs(-3600);
    event.duration = 48 * 3600;
    event.minimumOffTime = 600;
    event.maximumOnTime = 0;
    QLError error;
    ASSERT_TRUE(log->setContestEvent(event, &error));
    log->rescoreLog();
    EXPECT_EQ(log->contestEvent().maximumOnTime, 48 * 3600.0); // the repair is kept with the log

    TimeTrackerPanelController* time = TrackingProgram::timeTrackerPanel();
    RateTrackerPanelController* rate = TrackingProgram::rateTrackerPanel();
    ScorePanelController* score = TrackingProgram::scorePanel();
    ASSERT_TRUE(time && rate && score);
    EXPECT_EQ(time->log(), log);
    EXPECT_EQ(rate->rateTracker(), &log->rateTracker());
    EXPECT_FALSE(rate->shownRows().isEmpty());
    EXPECT_EQ(time->logDueDate().isValid(), true);

    rate->showWindow(); // someone watches the rates: the log window's timer refreshes them
    logQso(*log, QStringLiteral("DL1ABC"), QStringLiteral("14"));
    profile.clock().advance(1200);
    logQso(*log, QStringLiteral("JA1XYZ"), QStringLiteral("25"));
    ASSERT_EQ(log->qsoCount(), 2);
    LogFixtureBase::settle();

    // Off periods: start to the first QSO, and the 20-minute gap.
    EXPECT_EQ(log->timeTracker().offIntervalCount(), 2u);
    EXPECT_EQ(time->offPeriodRows().size(), 2);

    // Rates through the log window's 5 s timer.
    profile.clock().advance(5);
    EXPECT_DOUBLE_EQ(log->rateTracker().lastHundredRate(), 2 / (10.0 / 6));
    EXPECT_GT(log->rateTracker().cumulativePassCount(), 0);

    // Score panel.
    LogFixtureBase::settle();
    const int row20 = int(log->contestRules()->contestBands().indexOf(20));
    ASSERT_GE(row20, 0);
    const auto tables = log->score()->tables();
    ASSERT_TRUE(score->model().hasScore());
    EXPECT_FALSE(score->model().cell(row20, QStringLiteral("Q-CW")).isEmpty());
    EXPECT_EQ(score->model().cell(row20, QStringLiteral("Q-CW")),
              QString::number(tables->qsos.value(QStringLiteral("20m")).value(QStringLiteral("CW"))));

    // Zone sheet: every logged QSO is counted as it is logged; a rebuild counts those not suspect.
    auto zoneCount = [&] {
        quint64 n = 0;
        for (const ChecksheetItem& i : *tracking->checksheets()
                                            .sheet(ChecksheetRules::Zone)
                                            ->checksheetItemsForQsoMode(QStringLiteral("All")))
            n += i.workedCountForBand(20);
        return n;
    };
    EXPECT_EQ(zoneCount(), 2u);
    quint64 good = 0;
    for (const PersistentQso& q : log->persistentQsos())
        good += q.isSuspectQso() || q.isDuplicateQso() ? 0 : 1;

    // Choosing an event in the time window saves, rescores and rebuilds the off periods.
    ContestEvent later = log->contestEvent();
    later.startDate = log->persistentQsos().first().timeStamp;
    time->setEventChoices({log->contestEvent(), later});
    time->changeContestEvent(1);
    EXPECT_EQ(log->contestEvent().startDate, later.startDate);
    EXPECT_EQ(log->timeTracker().offIntervalCount(), 1u);
    EXPECT_EQ(time->offPeriodRows().size(), 1);
    EXPECT_EQ(zoneCount(), good);
    profile.clock().advance(0.2); // the recording's restart
    ASSERT_TRUE(tracking->audioRecordingController());
    EXPECT_EQ(tracking->audioRecordingController(), AudioRecordingController::recorderForLog(log));

    // Closing the log stops its one-second cycle.
    TimeTracker& tracker = log->timeTracker();
    EXPECT_TRUE(tracker.isCycleRunning());
    log->close();
    EXPECT_FALSE(tracker.isCycleRunning());
}

// A Sweepstakes log with the catalogue's class: each section worked reaches the section
// check-off, a rescore starts it afresh, and no grid sheet is kept (the precedence field is
// not the grid field).
TEST_F(TrackingProgramTest, SweepstakesSectionsReachTheSectionCheckoff)
{
    ContestKit::KitCountries countries;
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("W1XYZ"));
    LogDocumentController::shared().setContestChooser([] { return QStringLiteral("ARRL Sweepstakes CW"); });
    Log* log = newLog();
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->hasSectionMultipliers());
    LogTracking* tracking = LogTracking::forLog(log);
    ASSERT_TRUE(tracking);
    EXPECT_FALSE(tracking->rules()->gridIsEntryField());

    enterSweepstakesFromConnecticut(*log);
    if (HasFatalFailure())
        return;

    auto work = [&](const char* call, const char* section, uint band) {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        e->qso().receivedExchange.setCall(QString::fromLatin1(call));
        e->qso().receivedExchange.setSerial(QStringLiteral("12"));
        e->qso().receivedExchange.setPrecedence(QStringLiteral("B"));
        e->qso().receivedExchange.setCheck(QStringLiteral("99"));
        e->qso().receivedExchange.setInfo(QString::fromLatin1(section));
        e->qso().setModeKeepingReports(QStringLiteral("CW"));
        e->qso().setTransmitFrequency(LogFixtureBase::frequencyForBand(band));
        positionOf(log)->logQsoForController(e);
        profile.clock().advance(60);
    };
    SectionCheckoff* sections = tracking->checksheets().sectionCheckoff();
    QSignalSpy resets(sections, &SectionCheckoff::highlightingReset);
    work("K5XYZ", "STX", 20);
    work("KL7XYZ", "AK", 40);
    ASSERT_EQ(log->qsoCount(), 2);
    EXPECT_EQ(sections->workedSections(), (QSet<QString>{QStringLiteral("STX"), QStringLiteral("AK")}));
    EXPECT_TRUE(tracking->checksheets()
                    .sheet(ChecksheetRules::Grid)
                    ->checksheetItemsForQsoMode(QStringLiteral("All"))
                    ->empty());

    // Deleting the Alaska QSO rescores: the highlighting is reset once and the rest replayed.
    resets.clear();
    ASSERT_TRUE(log->deleteQso(log->persistentQsos().last().rowId));
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(sections->workedSections(), QSet<QString>{QStringLiteral("STX")});

    // Neither General Logging (which asks for the precedence) nor CQ WW keeps sections or a grid sheet.
    for (const char* name : {"General Logging", "CQ World Wide DX Contest CW"}) {
        LogDocumentController::shared().setContestChooser([name] { return QString::fromLatin1(name); });
        profile.alerts().answerNextFile(dir.filePath(QString::fromLatin1(name) + QStringLiteral(".ql-binary")));
        app->menuRouter().action(QStringLiteral("File"), QStringLiteral("New Log"))->trigger();
        Log* other = LogDocumentController::shared().currentLog();
        ASSERT_TRUE(other) << name;
        // The new log is the file just chosen (an earlier log's memory may be reused, so its
        // address says nothing).
        ASSERT_TRUE(other->filePath().endsWith(QString::fromLatin1(name) + QStringLiteral(".ql-binary"))) << name;
        EXPECT_FALSE(other->hasSectionMultipliers()) << name;
        ASSERT_TRUE(LogTracking::forLog(other)) << name;
        EXPECT_FALSE(LogTracking::forLog(other)->rules()->gridIsEntryField()) << name;
    }
}

TEST_F(TrackingProgramTest, PassInformationFollowsTheLog)
{
    auto rules = std::make_shared<TestRulesSettings>();
    rules->kinds = {QStringLiteral("Zone")};
    const RulesFactoryScope testRules(
        [rules](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
            return name == rules->name ? TestRules::make(log, *rules) : nullptr;
        });
    LogDocumentController::shared().setContestChooser([] { return QStringLiteral("Test Contest"); });
    Log* log = newLog();
    ASSERT_TRUE(log);
    PassInformationPanelController* pass = TrackingProgram::passInformationPanel();
    pass->showWindow();
    logQso(*log, QStringLiteral("DL1ABC"), QStringLiteral("14"));
    LogFixtureBase::settle();
    EXPECT_EQ(pass->model().callsign(), QStringLiteral("DL1ABC"));
    QString on20, on40;
    for (const QString& mode : pass->model().qsoModeNames()) {
        on20 += mode == u"CW" ? QStringLiteral("_") : PassInformationModel::neededMark();
        on40 += PassInformationModel::neededMark();
    }
    ASSERT_FALSE(on20.isEmpty());
    const int row20 = int(log->contestRules()->contestBands().indexOf(20));
    const int row40 = int(log->contestRules()->contestBands().indexOf(40));
    EXPECT_EQ(pass->model().cell(row20, QStringLiteral("Q")), on20);
    EXPECT_EQ(pass->model().cell(row40, QStringLiteral("Q")), on40);
    EXPECT_EQ(pass->model().cell(row20, QStringLiteral("Z")), QStringLiteral("_"));
    EXPECT_EQ(pass->model().cell(row40, QStringLiteral("Z")), PassInformationModel::neededMark());

    // The zone sheet of the log counts the QSO too.
    const auto* zones = LogTracking::current()
                            ->checksheets()
                            .sheet(ChecksheetRules::Zone)
                            ->checksheetItemsForQsoMode(QStringLiteral("All"));
    ASSERT_EQ(zones->size(), 1u);
    EXPECT_EQ(zones->front().zoneInteger, 14u);
    EXPECT_EQ(zones->front().workedCountForBand(20), 1u);
}

// Deletions rescore the log, so the sheets drop back, whatever the log's size.
class SheetDeletionTest : public ::testing::Test, public LogFixtureBase {};

TEST_F(SheetDeletionTest, CountsDropAfterADeletionInAThousandQsoLog)
{
    rulesTemplate->kinds = {QStringLiteral("Zone")};
    LogEnvironment e = env();
    e.window = std::make_shared<TrackingWindowHooks>();
    QLError error;
    LogSession log = Log::createNew(path(), rulesTemplate->name, e, &error);
    ASSERT_TRUE(log);
    LogTracking tracking(log.get());
    LogTracking::setCurrent(&tracking);
    for (int i = 0; i < 1000; ++i)
        logQso(*log, QStringLiteral("K%1AA").arg(i), 20, QStringLiteral("CW"), {},
               QString::number(1 + i % 40));
    ASSERT_EQ(log->qsoCount(), 1000);
    const auto* all =
        tracking.checksheets().sheet(ChecksheetRules::Zone)->checksheetItemsForQsoMode(QStringLiteral("All"));
    quint64 total = 0;
    for (const ChecksheetItem& i : *all)
        total += i.workedCountForBand(20);
    EXPECT_EQ(total, 1000u);
    ASSERT_TRUE(log->deleteQso(log->persistentQsos().last().rowId));
    all =
        tracking.checksheets().sheet(ChecksheetRules::Zone)->checksheetItemsForQsoMode(QStringLiteral("All"));
    total = 0;
    for (const ChecksheetItem& i : *all)
        total += i.workedCountForBand(20);
    EXPECT_EQ(total, 999u);
    LogTracking::setCurrent(nullptr);
    settle();
}

} // namespace
