/*
 * Runs a Log's rules-context queries on a second thread while the main thread adds QSOs and edits
 * the summary and category, then checks the settled values. The first test loops over the getters
 * in a reader thread until an atomic flag stops it, and afterwards repeats single reads through a
 * short-lived worker. The second stays on one thread and pins down which QSOs contribute a grid
 * square. Both enter contacts through the run entry controller of the log's position and move the
 * profile's clock forward after each one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "LogTestSupport.h"
#include "support/Positions.h"

// What the rules read of their log, read from another thread (as the score queue and the
// entry lines' partial-call queues do) while the main thread logs and edits the records.
namespace {

class LogRulesContextTest : public ::testing::Test, public LogFixtureBase {};

// The explicit launch policy forces a real second thread, since the default policy may run the
// call lazily on the caller's thread. get() blocks until the result is there, so lambdas may
// capture the test's locals by reference.
template <typename F>
auto onWorker(F f)
{
    return std::async(std::launch::async, std::move(f)).get();
}

TEST_F(LogRulesContextTest, AWorkerReadsConsistentSnapshotsWhileTheMainThreadLogs)
{
    auto log = newLog();
    ASSERT_TRUE(log);
    RulesLogContext& context = *log;
    QLError error;

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<bool> sawTornSquares{false};
    std::thread reader([&] {
        while (!stop.load()) {
            const QString power = context.categoryPower();
            const QString soapbox = context.soapbox();
            const QHash<quint64, QSet<QString>> squares = context.workedGridSquares();
            const QList<LoggedQtcSeries> series = context.qtcSeries();
            const QString call = context.categorySentCall();
            (void)context.isWorkedCall(QStringLiteral("K1ABC"));
            (void)context.stationNames();
            (void)power;
            (void)soapbox;
            (void)series;
            (void)call;
            // Torn data would show as a square that is not four characters long, because the grids
            // logged below are cut to four. The flag is atomic and checked after the join, so no
            // assertion runs in the reader thread.
            for (const QSet<QString>& onBand : squares)
                for (const QString& square : onBand)
                    if (square.size() != 4)
                        sawTornSquares = true;
            reads++;
        }
    });

    // Six grids against two alternating bands: even steps log FN31pr, EM12ab and FN31xx on 20 m,
    // odd steps fn42, JO62 and IO91 on 40 m. The mixed case and length show that squares are
    // stored as four upper-case characters.
    const char* grids[] = {"FN31pr", "fn42", "EM12ab", "JO62", "FN31xx", "IO91"};
    const uint bands[] = {20, 40};
    for (int i = 0; i < 40; ++i) {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        e->qso().receivedExchange.setCall(QStringLiteral("K%1ABC").arg(i));
        e->qso().receivedExchange.setGrid(QString::fromLatin1(grids[i % 6]));
        e->qso().setModeKeepingReports(QStringLiteral("CW"));
        e->qso().setTransmitFrequency(frequencyForBand(bands[i % 2]));
        positionOf(log)->logQsoForController(e);
        profile.clock().advance(1);
        // Edits fall at steps 0, 10, 20 and 30. The last one leaves "Soapbox 30" and, as 30 % 20
        // is 10, the power QRP, which the final checks expect.
        if (i % 10 == 0) {
            Summary s = log->summary();
            s.soapbox = QStringLiteral("Soapbox %1").arg(i);
            ASSERT_TRUE(log->setSummary(s, &error));
            ContestCategory c = log->category();
            c.power = i % 20 == 0 ? QStringLiteral("LOW") : QStringLiteral("QRP");
            ASSERT_TRUE(log->setCategory(c, &error));
        }
    }
    stop = true;
    reader.join();
    settle();
    EXPECT_GT(reads.load(), 0);
    EXPECT_FALSE(sawTornSquares.load());

    // What the worker sees once the main thread is done is the log as it stands.
    EXPECT_EQ(onWorker([&] { return context.categoryPower(); }), QStringLiteral("QRP"));
    EXPECT_EQ(onWorker([&] { return context.soapbox(); }), QStringLiteral("Soapbox 30"));
    const QHash<quint64, QSet<QString>> squares = onWorker([&] { return context.workedGridSquares(); });
    // FN31pr and FN31xx share one square, so the set holds two entries, not three.
    const QSet<QString> on20 = {QStringLiteral("FN31"), QStringLiteral("EM12"), QStringLiteral("FN31")};
    const QSet<QString> on40 = {QStringLiteral("FN42"), QStringLiteral("JO62"), QStringLiteral("IO91")};
    EXPECT_EQ(squares.value(20), on20);
    EXPECT_EQ(squares.value(40), on40);
    EXPECT_TRUE(onWorker([&] { return context.qtcSeries(); }).isEmpty());
}

// The worked squares are those of counted QSOs: a suspect QSO's grid is not worked, and a
// deletion takes its square away.
TEST_F(LogRulesContextTest, WorkedSquaresFollowTheCountedQsos)
{
    auto log = newLog();
    ASSERT_TRUE(log);
    auto logGrid = [&](const QString& call, const QString& grid, const QString& notes = {}) {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        e->qso().receivedExchange.setCall(call);
        e->qso().receivedExchange.setGrid(grid);
        e->qso().notes = notes;
        e->qso().setModeKeepingReports(QStringLiteral("CW"));
        e->qso().setTransmitFrequency(frequencyForBand(20));
        positionOf(log)->logQsoForController(e);
        profile.clock().advance(1);
    };
    logGrid(QStringLiteral("K1ABC"), QStringLiteral("FN31"));
    logGrid(QStringLiteral("K2ABC"), QStringLiteral("FN20"), QStringLiteral("x-qso"));
    // A one-character grid yields no square, although the QSO itself is logged.
    logGrid(QStringLiteral("K3ABC"), QStringLiteral("F"));
    logGrid(QStringLiteral("K4ABC"), QStringLiteral("EM74"));
    EXPECT_EQ(log->workedGridSquares().value(20), (QSet<QString>{QStringLiteral("FN31"), QStringLiteral("EM74")}));

    // Index 3 is the fourth contact, K4ABC, the one source of EM74.
    ASSERT_TRUE(log->deleteQso(log->persistentQsos().at(3).rowId));
    EXPECT_EQ(log->workedGridSquares().value(20), QSet<QString>{QStringLiteral("FN31")});
}

} // namespace
