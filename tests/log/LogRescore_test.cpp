#include <gtest/gtest.h>

#include "platform/UserDefaults.h"

#include <QScopeGuard>

#include <atomic>
#include <optional>
#include <semaphore>

#include "contest/RulesServices.h"
#include "entry/ExchangeArchiver.h"
#include "LogTestSupport.h"
#include "platform/StatusLog.h"
#include "support/AlertRecorder.h"
#include "support/Positions.h"

namespace {

// Rules that read the exchange history while they judge: a QSO scores only when the history
// already knows the caller's name. A rover's info is of no kind, so the history learns a
// station's state only from its QSOs judged as no rover's.
class HistoryReadingRules : public TestRules {
    QL_RULES_CLASS(HistoryReadingRules)
public:
    qint64 qsoPoints(const TransientQso& q) const override
    {
        const auto history = RulesServices::exchangeHistory();
        return history && !history->storedText(q.receivedExchange.call(), QStringLiteral("Name")).isEmpty() ? 1 : 0;
    }
    QString infoKind(const TransientQso& q) const override
    {
        return q.isRover() ? QString() : QStringLiteral("InfoKindState");
    }

protected:
    using TestRules::TestRules;
};

// Rules whose info kind reads the log, as some contests' do (the sent exchange), on whichever
// thread asks: the history asks on its own. Its first answer waits until the test lets it go.
class LogReadingInfoKindRules : public TestRules {
    QL_RULES_CLASS(LogReadingInfoKindRules)
public:
    static inline std::binary_semaphore firstAnswer{0};
    static inline std::atomic<int> answers{0};
    QString infoKind(const TransientQso&) const override
    {
        if (answers.load() == 0)
            firstAnswer.acquire();
        // An info of no kind before the log's own call is known.
        const bool known = log() && !log()->categorySentCall().isEmpty();
        ++answers;
        return known ? QStringLiteral("InfoKindState") : QString();
    }

protected:
    using TestRules::TestRules;
};

class LogRescoreTest : public ::testing::Test, public LogFixtureBase {
protected:
    void TearDown() override { settle(); }

    // n QSOs straight into the store of a new log (each call its own, alternating bands, each
    // with the received info given), then reopened with the environment given.
    LogSession syntheticLog(int n, const QString& info = {}, std::optional<LogEnvironment> environment = {})
    {
        {
            auto log = newLog();
            QLError e;
            EXPECT_TRUE(log->store().begin(&e));
            for (int i = 0; i < n; ++i) {
                PersistentQso q;
                q.identifier = QUuid::createUuid();
                q.timeStamp = profile.clock().now().addSecs(i - n);
                q.setTransmitFrequency(frequencyForBand(i % 2 ? 40 : 20));
                q.receivedExchange.setCall(QStringLiteral("W%1X").arg(i));
                q.receivedExchange.setZone(QString::number(i % 40 + 1));
                q.receivedExchange.setInfo(info);
                q.stationName = station;
                q.sentExchange.setSerial(QString::number(i + 1));
                EXPECT_TRUE(log->store().insertQso(q, &e));
            }
            EXPECT_TRUE(log->store().commit(&e));
        }
        QLError e;
        LogSession log = Log::openFile(path(), environment ? *environment : env(), &e);
        EXPECT_TRUE(log) << e.recoverySuggestion.toStdString();
        return log;
    }

    // The environment whose rules for the template's contest are of class Rules.
    template <typename Rules> LogEnvironment envWithRules()
    {
        LogEnvironment e = env();
        const auto settings = rulesTemplate;
        e.rulesFactory = [settings](RulesLogContext* context,
                                    const QString& name) -> std::shared_ptr<ContestRulesBase> {
            return name == settings->name ? TestRules::make<Rules>(context, *settings) : nullptr;
        };
        return e;
    }

    // The shared exchange history, emptied, as the rules' history until the guard returned
    // goes; then the rules' history before is put back and the shared one emptied again.
    [[nodiscard]] static auto sharedHistoryForRules()
    {
        const auto previous = RulesServices::exchangeHistory();
        ExchangeArchiver::installAsRulesHistory();
        ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
        QFile::remove(history.databasePath());
        history.possiblyLoadDatabase();
        return qScopeGuard([previous, &history] {
            history.waitForLearning();
            RulesServices::setExchangeHistory(previous);
            QFile::remove(history.databasePath());
            history.possiblyLoadDatabase();
        });
    }

    static void expectSetsEqual(const WorkedSets& a, const WorkedSets& b)
    {
        EXPECT_EQ(a.workedCalls, b.workedCalls);
        EXPECT_EQ(a.uniqueQso, b.uniqueQso);
        for (int k = 0; k < QsoFlag::kMultKindCount; ++k)
            EXPECT_EQ(a.mults[k], b.mults[k]) << k;
        EXPECT_EQ(a.roverCalls, b.roverCalls);
    }
};

TEST_F(LogRescoreTest, AfterARescoreNoSuspectIsADupeOrAMultiplier)
{
    rulesTemplate->kinds = {QStringLiteral("Country")};
    auto log = newLog();
    logQso(*log, QStringLiteral("K1ABC"));
    logQso(*log, QStringLiteral("K1ABC"), 40, QStringLiteral("CW"), {}, {}, QStringLiteral("x-qso"));
    logQso(*log, QStringLiteral("W1ABC"), 40, QStringLiteral("CW"), {}, {}, QStringLiteral("X-QSO"));
    EXPECT_TRUE(log->persistentQsos().at(1).isDuplicateQso()) << "logging keeps the dupe flag of a suspect";
    log->rescoreLog();
    for (const PersistentQso& q : log->persistentQsos())
        if (q.isSuspectQso()) {
            EXPECT_FALSE(q.isDuplicateQso() || q.isNeededMultiplier())
                << q.receivedExchange.call().toStdString();
        }
    EXPECT_FALSE(log->workedSets().workedCalls.contains(QStringLiteral("W1ABC")));
    // Flags of the rescore are stored.
    QList<PersistentQso> stored;
    QLError e;
    ASSERT_TRUE(log->store().loadQsos(stored, &e));
    EXPECT_FALSE(stored.at(1).isDuplicateQso());
}

// A rescore limits the maximum on time by the operating-time class and to the event; the
// tracker counts with that limit and the reopened file keeps it.
TEST_F(LogRescoreTest, RescoreLimitsTheMaximumOnTimeAndStoresIt)
{
    struct Case {
        const char* time;
        double duration, before, after;
    };
    const Case cases[] = {
        {"6-Hours", 48 * 3600, 48 * 3600, 21600},
        {"Not Applicable", 3600, 86400, 3600},
        {"Not Applicable", 86400, 30000, 30000},
        {"Not Applicable", 7200, 0, 7200}, // no limit: the tracker's repair, the duration
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        SCOPED_TRACE(c.duration);
        const QString name = QStringLiteral("on%1.ql-binary").arg(n++);
        {
            auto log = newLog(name);
            ASSERT_TRUE(log);
            QLError error;
            ContestCategory category = log->category();
            category.time = QString::fromLatin1(c.time);
            ASSERT_TRUE(log->setCategory(category, &error));
            ContestEvent event = log->contestEvent();
            event.duration = c.duration;
            event.maximumOnTime = c.before;
            ASSERT_TRUE(log->setContestEvent(event, &error));
            log->rescoreLog();
            EXPECT_EQ(log->contestEvent().maximumOnTime, c.after);
            EXPECT_EQ(log->timeTracker().contestEvent().maximumOnTime, c.after);
            settle();
        }
        QLError error;
        LogSession reopened = Log::openFile(path(name), env(), &error);
        ASSERT_TRUE(reopened);
        EXPECT_EQ(reopened->contestEvent().maximumOnTime, c.after);
        settle();
    }
}

TEST_F(LogRescoreTest, DeletingTheLastNumberedQsoGivesItsSerialBack)
{
    auto log = newLog();
    QLError e;
    Summary s = log->summary();
    s.nextSerialNumber = 55;
    ASSERT_TRUE(log->setSummary(s, &e));
    for (const char* call : {"K1A", "K1B", "K1C"})
        logQso(*log, QString::fromLatin1(call));
    ASSERT_EQ(log->summary().nextSerialNumber, 58);
    ASSERT_TRUE(log->deleteQso(log->persistentQsos().first().rowId)); // serial 55
    EXPECT_EQ(log->summary().nextSerialNumber, 58);
    ASSERT_TRUE(log->deleteQso(log->persistentQsos().last().rowId)); // serial 57
    EXPECT_EQ(log->summary().nextSerialNumber, 57);
    Summary stored;
    log->store().loadSummary(stored);
    EXPECT_EQ(stored.nextSerialNumber, 57);
}

TEST_F(LogRescoreTest, DeletingBySelectionRefusesAllAndTellsThePeers)
{
    auto log = newLog();
    for (const char* call : {"K1A", "K1B", "K1C"})
        logQso(*log, QString::fromLatin1(call));
    QList<qint64> all;
    for (const PersistentQso& q : log->persistentQsos())
        all.append(q.rowId);
    EXPECT_FALSE(log->deleteSelectedQsos(all));
    EXPECT_EQ(log->qsoCount(), 3);
    settle();
    EXPECT_TRUE(StatusLog::shared().text().contains(
        QStringLiteral("Use Reset Log if you really want to delete all QSOs.")));
    EXPECT_TRUE(peers->deleted.isEmpty());

    ASSERT_TRUE(log->deleteSelectedQsos(all.mid(0, 2)));
    EXPECT_EQ(log->qsoCount(), 1);
    ASSERT_EQ(peers->deleted.size(), 2);
    EXPECT_EQ(peers->deleted.first().receivedExchange.call(), QStringLiteral("K1A"));
    EXPECT_FALSE(log->workedSets().workedCalls.contains(QStringLiteral("K1A")));
    EXPECT_EQ(log->store().count(QStringLiteral("PersistentQso")), 1);
}

TEST_F(LogRescoreTest, DeletingFromALogAtTheSizeLimitSkipsTheRescore)
{
    UserDefaults::standard().setInteger(QStringLiteral("AutoRebuildChecksheetsThreshold"), 2);
    auto log = newLog();
    for (const char* call : {"K1A", "K1B", "K1C", "K1D"})
        logQso(*log, QString::fromLatin1(call));
    const qint64 k1a = log->persistentQsos().first().rowId;
    // Three QSOs stay, not fewer than the limit: stored and saved at once, judged at the next rescore.
    ASSERT_TRUE(log->deleteSelectedQsos({k1a, k1a}));
    EXPECT_EQ(log->qsoCount(), 3);
    EXPECT_EQ(log->store().count(QStringLiteral("PersistentQso")), 3);
    EXPECT_TRUE(log->workedSets().workedCalls.contains(QStringLiteral("K1A")));
    log->rescoreLog();
    EXPECT_FALSE(log->workedSets().workedCalls.contains(QStringLiteral("K1A")));
    // An id selected twice counts once: two of three may go.
    const qint64 k1b = log->persistentQsos().at(0).rowId, k1c = log->persistentQsos().at(1).rowId;
    ASSERT_TRUE(log->deleteSelectedQsos({k1b, k1c, k1b}));
    EXPECT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(peers->deleted.size(), 3);
}

TEST_F(LogRescoreTest, ResetClearsQsosSerialsAndRefusedQtcCalls)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K1A"));
    positionOf(log)->setTransmitFocus(1);
    positionOf(log)->setKeyboardFocus(1);
    positionOf(log)->logQsoForController(positionOf(log)->entryControllerForPounce());
    positionOf(log)->entryControllerForPounce()->qso().receivedExchange.setCall(QStringLiteral("K1B"));
    positionOf(log)->logQsoForController(positionOf(log)->entryControllerForPounce());
    log->refusedQtcCallSet().insert(QStringLiteral("DL1ABC"));
    EXPECT_FALSE(log->previousPounceSentSerial().isEmpty());

    profile.alerts().answerNext(0); // "No"
    log->truncateLog();
    EXPECT_EQ(log->qsoCount(), 2);
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts.first().buttons, (QStringList{"No", "Yes"}));

    profile.alerts().answerNext(1);
    log->truncateLog();
    EXPECT_EQ(log->qsoCount(), 0);
    EXPECT_EQ(log->summary().nextSerialNumber, 1);
    EXPECT_TRUE(log->previousRunSentSerial().isEmpty());
    EXPECT_TRUE(log->previousPounceSentSerial().isEmpty());
    EXPECT_TRUE(log->refusedQtcCallSet().isEmpty());
    EXPECT_TRUE(log->workedSets().workedCalls.isEmpty());
    EXPECT_EQ(log->store().count(QStringLiteral("PersistentQso")), 0);
    EXPECT_EQ(log->store().count(QStringLiteral("Summary")), 1);
}

TEST_F(LogRescoreTest, CorrectionsChangeOnlyWhatTheEntryHolds)
{
    rulesTemplate->entryTags = {0, 11, 1};
    rulesTemplate->sentTags = {10};
    auto log = newLog();
    positionOf(log)->entryControllerForRun()->qso().receivedExchange.setReport(QStringLiteral("579"));
    logQso(*log, QStringLiteral("K1ABC"), 40, QStringLiteral("CW"), {}, QStringLiteral("5"));
    QsoEntryController* e = positionOf(log)->entryControllerForRun();

    struct Case {
        const char* name;
        QString call, rcvdReport, sentReport, zone;
        QString expectCall, expectRcvd, expectSent, expectZone;
    } cases[] = {
        {"call only", "K1ABD", "599", "599", "", "K1ABD", "579", "599", "5"},
        {"default report keeps", "", "599", "599", "14", "K1ABD", "579", "599", "14"},
        {"other reports replace", "", "589", "559", "", "K1ABD", "589", "559", "14"},
    };
    for (const Case& c : cases) {
        e->qso().receivedExchange.setCall(c.call);
        e->qso().receivedExchange.setReport(c.rcvdReport);
        e->qso().sentExchange.setReport(c.sentReport);
        e->qso().receivedExchange.setZone(c.zone);
        positionOf(log)->correctLastQso();
        const PersistentQso& q = log->persistentQsos().last();
        EXPECT_EQ(q.receivedExchange.call(), c.expectCall) << c.name;
        EXPECT_EQ(q.receivedExchange.report(), c.expectRcvd) << c.name;
        EXPECT_EQ(q.sentExchange.report(), c.expectSent) << c.name;
        EXPECT_EQ(q.receivedExchange.zone(), c.expectZone) << c.name;
    }
    EXPECT_TRUE(log->workedSets().workedCalls.contains(QStringLiteral("K1ABD")));
    EXPECT_FALSE(log->workedSets().workedCalls.contains(QStringLiteral("K1ABC")));
    EXPECT_EQ(peers->changed.size(), 3);
    // An empty line corrects nothing.
    e->wipe();
    e->qso().sentExchange.setReport(QStringLiteral("599"));
    positionOf(log)->correctLastQso();
    EXPECT_EQ(peers->changed.size(), 3);
}

TEST_F(LogRescoreTest, TwoTransmitterPounceCorrectionGoesToTheNewestRadioTwoQso)
{
    UserDefaults::standard().setInteger(QStringLiteral("RadioConfiguration"), 0);
    auto log = newLog();
    QsoEntryController* pounce = positionOf(log)->entryControllerForPounce();
    pounce->qso().setTransmitFrequency(frequencyForBand(20));
    pounce->qso().receivedExchange.setCall(QStringLiteral("R2A"));
    positionOf(log)->logQsoForController(pounce);
    profile.clock().advance(1);
    logQso(*log, QStringLiteral("R1A"));
    positionOf(log)->setKeyboardFocus(1);
    pounce->qso().receivedExchange.setCall(QStringLiteral("R2B"));
    positionOf(log)->correctLastQso();
    QStringList calls;
    for (const PersistentQso& q : log->persistentQsos())
        calls.append(q.receivedExchange.call());
    EXPECT_EQ(calls, (QStringList{"R2B", "R1A"}));
}

TEST_F(LogRescoreTest, CountyLineCorrectionFitsTheGroupOrBeeps)
{
    rulesTemplate->counties = true;
    rulesTemplate->rovers = true;
    rulesTemplate->entryTags = {0, 2};
    auto log = newLog();
    QLError err;
    Exchange sent;
    sent.setInfo(QStringLiteral("ORLIN/BEN"));
    ASSERT_TRUE(log->setCategorySentExchange(sent, &err));
    logQso(*log, QStringLiteral("W7XYZ"), 40, QStringLiteral("CW"), QStringLiteral("WAKIT/SPO/ORUMA"));
    ASSERT_EQ(log->qsoCount(), 6);
    QsoEntryController* e = positionOf(log)->entryControllerForRun();
    e->qso().receivedExchange.setInfo(QStringLiteral("WAKLI/SKA/WHA"));
    positionOf(log)->correctLastQso();
    EXPECT_EQ(window->beeps, 0);
    QStringList infos;
    for (const PersistentQso& q : log->persistentQsos())
        infos.append(q.receivedExchange.info());
    EXPECT_EQ(infos, (QStringList{"WAKLI", "WASKA", "WAWHA", "WAKLI", "WASKA", "WAWHA"}));

    // A group of four cannot take two sent and three received counties.
    auto four = newLog(QStringLiteral("four.ql-binary"));
    sent.setInfo(QStringLiteral("ORLIN/BEN"));
    ASSERT_TRUE(four->setCategorySentExchange(sent, &err));
    logQso(*four, QStringLiteral("W7ABC"), 40, QStringLiteral("CW"), QStringLiteral("WAKIT/SPO"));
    ASSERT_EQ(four->qsoCount(), 4);
    positionOf(four)->entryControllerForRun()->qso().receivedExchange.setCall(QStringLiteral("W7ABD"));
    positionOf(four)->entryControllerForRun()->qso().receivedExchange.setInfo(QStringLiteral("WAKLI/SKA/WHA"));
    positionOf(four)->correctLastQso();
    EXPECT_EQ(window->beeps, 1);
    for (const PersistentQso& q : four->persistentQsos()) {
        EXPECT_EQ(q.receivedExchange.call(), QStringLiteral("W7ABD")) << "the call is corrected all the same";
        EXPECT_NE(q.receivedExchange.info(), QStringLiteral("WAKLI"));
    }
}

// A rover's mark on earlier QSOs of the same call reaches the file when the QSO that shows it
// is logged (the earlier rows change in nothing else). A rescore judges each QSO alone: it
// marks the QSO that shows the other location and keeps the marks the file holds, so that a
// correction of one QSO marks no other.
TEST_F(LogRescoreTest, RoverMarksOnEarlierQsosReachTheFile)
{
    rulesTemplate->rovers = true;
    rulesTemplate->counties = true;
    rulesTemplate->entryTags = {0, 2};
    auto storedRover = [this](const QString& file) {
        LogStore store;
        QLError e;
        QList<PersistentQso> rows;
        EXPECT_TRUE(store.open(path(file), &e));
        EXPECT_TRUE(store.loadQsos(rows, &e));
        store.close();
        QList<bool> marks;
        for (const PersistentQso& q : rows)
            marks.append(q.isRover());
        return marks;
    };
    {
        auto log = newLog(QStringLiteral("logged.ql-binary"));
        logQso(*log, QStringLiteral("K1ABC"), 40, QStringLiteral("CW"), QStringLiteral("AAA"));
        logQso(*log, QStringLiteral("W2XY"), 40, QStringLiteral("CW"), QStringLiteral("AAA"));
        logQso(*log, QStringLiteral("K1ABC"), 40, QStringLiteral("CW"), QStringLiteral("BBB"));
        settle();
        log->close();
    }
    EXPECT_EQ(storedRover(QStringLiteral("logged.ql-binary")), (QList<bool>{true, false, true}));

    // The same QSOs written without any mark: opening the log rescores and stores the mark of
    // the QSO from the other location.
    {
        auto log = newLog(QStringLiteral("rescored.ql-binary"));
        QLError e;
        ASSERT_TRUE(log->store().begin(&e));
        const QStringList calls = {"K1ABC", "W2XY", "K1ABC"}, infos = {"AAA", "AAA", "BBB"};
        for (int i = 0; i < 3; ++i) {
            PersistentQso q;
            q.identifier = QUuid::createUuid();
            q.timeStamp = profile.clock().now().addSecs(i);
            q.setTransmitFrequency(frequencyForBand(40));
            q.receivedExchange.setCall(calls.at(i));
            q.receivedExchange.setInfo(infos.at(i));
            q.stationName = station;
            ASSERT_TRUE(log->store().insertQso(q, &e));
        }
        ASSERT_TRUE(log->store().commit(&e));
        log->close();
    }
    {
        QLError e;
        LogSession log = Log::openFile(path(QStringLiteral("rescored.ql-binary")), env(), &e);
        ASSERT_TRUE(log);
        settle();
        EXPECT_FALSE(log->persistentQsos().first().isRover());
        EXPECT_TRUE(log->persistentQsos().last().isRover());
        log->close();
    }
    EXPECT_EQ(storedRover(QStringLiteral("rescored.ql-binary")), (QList<bool>{false, false, true}));
    // The logged file's marks stay through the rescore of its opening.
    {
        QLError e;
        LogSession log = Log::openFile(path(QStringLiteral("logged.ql-binary")), env(), &e);
        ASSERT_TRUE(log);
        settle();
        log->close();
    }
    EXPECT_EQ(storedRover(QStringLiteral("logged.ql-binary")), (QList<bool>{true, false, true}));
}

TEST_F(LogRescoreTest, AQsoWithoutALocationMakesNoRover)
{
    rulesTemplate->rovers = true;
    rulesTemplate->counties = true;
    rulesTemplate->entryTags = {0, 2};
    // An empty county after a known one, and a known one after an empty one: neither is a move.
    const QList<QStringList> orders = {{"AAA", ""}, {"", "AAA"}};
    int n = 0;
    for (const QStringList& infos : orders) {
        SCOPED_TRACE(infos.join(u',').toStdString());
        auto log = newLog(QStringLiteral("empty%1.ql-binary").arg(n++));
        for (const QString& info : infos)
            logQso(*log, QStringLiteral("K1ABC"), 40, QStringLiteral("CW"), info);
        settle();
        for (const PersistentQso& q : log->persistentQsos())
            EXPECT_FALSE(q.isRover());
        log->rescoreLog();
        settle();
        for (const PersistentQso& q : log->persistentQsos())
            EXPECT_FALSE(q.isRover());
        log->close();
    }
}

// A log's QSOs stored out of time order are judged in time order: the rescore gives the time
// tracker what the same QSOs stored in order give it, and names each station once, sorted,
// however the stations' QSOs are interleaved.
TEST_F(LogRescoreTest, RescoreTakesTimesInOrderAndEachStationOnce)
{
    struct Row {
        int minutes; // after the contest's start
        const char* station;
    };
    const Row inOrder[] = {{5, "B"}, {10, "B"}, {95, "a"}, {100, "B"}, {230, "C"}, {240, "a"}};
    const Row shuffled[] = {{95, "a"}, {5, "B"}, {240, "a"}, {10, "B"}, {230, "C"}, {100, "B"}};
    const QDateTime start = profile.clock().now().addSecs(-6 * 3600);
    const auto stored = [&](const QString& name, const Row* rows, int n) {
        {
            auto log = newLog(name);
            QLError e;
            ContestEvent event = log->contestEvent();
            event.startDate = start;
            event.duration = 48 * 3600;
            EXPECT_TRUE(log->setContestEvent(event, &e));
            EXPECT_TRUE(log->store().begin(&e));
            for (int i = 0; i < n; ++i) {
                PersistentQso q;
                q.identifier = QUuid::createUuid();
                q.timeStamp = start.addSecs(rows[i].minutes * 60);
                q.setTransmitFrequency(frequencyForBand(20));
                q.receivedExchange.setCall(QStringLiteral("W%1X").arg(rows[i].minutes));
                q.stationName = QString::fromLatin1(rows[i].station);
                EXPECT_TRUE(log->store().insertQso(q, &e));
            }
            EXPECT_TRUE(log->store().commit(&e));
            settle();
        }
        QLError e;
        LogSession log = Log::openFile(path(name), env(), &e);
        EXPECT_TRUE(log);
        settle();
        return log;
    };
    auto sorted = stored(QStringLiteral("sorted.ql-binary"), inOrder, 6);
    auto mixed = stored(QStringLiteral("mixed.ql-binary"), shuffled, 6);
    ASSERT_TRUE(sorted && mixed);
    for (Log* log : {sorted.get(), mixed.get()}) {
        SCOPED_TRACE(log->filePath().toStdString());
        log->rescoreLog();
        settle();
        EXPECT_EQ(log->stationNames(), (QStringList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("C")}));
    }
    const QList<OffPeriodData> expected = sorted->timeTracker().offPeriodsData();
    const QList<OffPeriodData> taken = mixed->timeTracker().offPeriodsData();
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_EQ(taken.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(taken.at(i).begin, expected.at(i).begin) << i;
        EXPECT_EQ(taken.at(i).end, expected.at(i).end) << i;
        EXPECT_EQ(taken.at(i).durationMinutes, expected.at(i).durationMinutes) << i;
    }
    EXPECT_EQ(mixed->timeTracker().offTime(), sorted->timeTracker().offTime());
    EXPECT_EQ(mixed->timeTracker().onTime(), sorted->timeTracker().onTime());
}

TEST_F(LogRescoreTest, SetsStayExactAtAnySize)
{
    rulesTemplate->kinds = {QStringLiteral("Zone")};
    for (int n : {999, 1000, 10000}) {
        auto log = syntheticLog(n);
        ASSERT_EQ(log->qsoCount(), n);
        // A station worked once, the only one with zone 77.
        logQso(*log, QStringLiteral("K9ONLY"), 40, QStringLiteral("CW"), {}, QStringLiteral("77"));
        const PersistentQso only = log->persistentQsos().last();
        EXPECT_TRUE(only.testFlag(QsoFlag::ZoneMultiplier));
        ASSERT_TRUE(log->deleteQso(only.rowId));
        TransientQso q;
        q.receivedExchange.setCall(QStringLiteral("K9ONLY"));
        q.receivedExchange.setZone(QStringLiteral("77"));
        q.setTransmitFrequency(frequencyForBand(40));
        log->updateQsoFlags(q);
        EXPECT_FALSE(q.isDuplicateQso()) << n;
        EXPECT_TRUE(q.testFlag(QsoFlag::ZoneMultiplier)) << n;

        // After a correction the sets are those of a fresh rescore.
        positionOf(log)->entryControllerForRun()->qso().receivedExchange.setCall(QStringLiteral("K9NEW"));
        positionOf(log)->correctLastQso();
        const WorkedSets after = log->workedSets();
        log->rescoreLog();
        expectSetsEqual(after, log->workedSets());
        EXPECT_TRUE(after.workedCalls.contains(QStringLiteral("K9NEW")));
        log.reset();
        QFile::remove(path());
    }
}

// A rescore hands what the exchange history learns on once every QSO is judged, yet rules
// that read the history while judging read it as if each QSO that counts had been taught as
// it was judged; and the history learns each QSO as it was judged, not with a rover mark the
// row takes back afterwards.
TEST_F(LogRescoreTest, RulesReadingTheHistoryWhileJudgingSeeEveryQsoJudgedBefore)
{
    rulesTemplate->rovers = true;
    rulesTemplate->counties = true;
    rulesTemplate->entryTags = {0, 2};
    const auto restore = sharedHistoryForRules();
    ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
    QLError error;
    LogSession log = Log::createNew(path(), rulesTemplate->name, envWithRules<HistoryReadingRules>(), &error);
    ASSERT_TRUE(log) << error.recoverySuggestion.toStdString();
    const auto logNamed = [&](const QString& call, uint band, const QString& info, const QString& name) {
        positionOf(log)->entryControllerForRun()->qso().receivedExchange.setName(name);
        logQso(*log, call, band, QStringLiteral("CW"), info);
    };
    logNamed(QStringLiteral("K1ABC"), 40, QStringLiteral("CT"), QStringLiteral("BOB"));
    logNamed(QStringLiteral("W2XY"), 40, QStringLiteral("NJ"), QStringLiteral("ANN"));
    // From another state: K1ABC is a rover, and its first QSO takes the mark.
    logNamed(QStringLiteral("K1ABC"), 20, QStringLiteral("MA"), QString());
    settle();
    ASSERT_TRUE(log->persistentQsos().first().isRover());

    QFile::remove(history.databasePath());
    history.possiblyLoadDatabase();
    ASSERT_FALSE(history.hasCall(QStringLiteral("K1ABC")));
    log->rescoreLog();
    QList<bool> zeroPoints;
    for (const PersistentQso& q : log->persistentQsos())
        zeroPoints.append(q.testFlag(QsoFlag::ZeroPoint));
    EXPECT_EQ(zeroPoints, (QList<bool>{true, true, false})) << "the second K1ABC QSO knows the first's name";
    EXPECT_TRUE(log->persistentQsos().first().isRover()) << "the row keeps its mark";
    EXPECT_EQ(history.name(QStringLiteral("K1ABC")), QStringLiteral("BOB"));
    EXPECT_EQ(history.name(QStringLiteral("W2XY")), QStringLiteral("ANN"));
    EXPECT_EQ(history.info(QStringLiteral("K1ABC")).value(QStringLiteral("InfoKindState")).toString(),
              QStringLiteral("CT"))
        << "the first QSO was judged as no rover's";
    log->close();
}

// The history learns an opened log's QSOs on its own thread, asking the log's rules about each
// one; the rules read the log. Closing the log at once waits for that learning: nothing the
// history asks afterwards reaches a log that is gone.
TEST_F(LogRescoreTest, ClosingALogAtOnceWaitsForTheHistoryLearningIt)
{
    rulesTemplate->counties = true;
    rulesTemplate->entryTags = {0, 2};
    const auto restore = sharedHistoryForRules();
    LogReadingInfoKindRules::answers = 0;
    constexpr int kQsos = 2000;
    LogSession log = syntheticLog(kQsos, QStringLiteral("CT"), envWithRules<LogReadingInfoKindRules>());
    ASSERT_TRUE(log);
    // The history's pass waits at its first QSO until the log is about to close.
    LogReadingInfoKindRules::firstAnswer.release();
    log.reset();
    EXPECT_EQ(LogReadingInfoKindRules::answers.load(), kQsos) << "every QSO was learnt before the log went";
}

} // namespace
