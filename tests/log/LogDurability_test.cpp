/*
 * Checks that a QSO a program has reported as logged survives that program's sudden death. A child
 * process creates the log, logs QSOs and prints a line for each; the test kills it, opens the same
 * file and compares the stored QSOs with the printed lines. The child's output is therefore the
 * record of what must not be lost. Another test compares the log's fingerprint between the two
 * processes.
 */
#include <gtest/gtest.h>
#include <QProcess>

#include "LogTestSupport.h"

#ifndef QL_LOG_CHILD_PATH
#define QL_LOG_CHILD_PATH ""
#endif

namespace {

// One line of the child's output, with the time in milliseconds since the epoch.
struct Printed {
    qint64 serial;
    QUuid identifier;
    qint64 time;
};

class LogDurabilityTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        // A missing child program skips the tests instead of failing them; the skip in SetUp also
        // keeps the test body from running.
        if (!QFileInfo::exists(QStringLiteral(QL_LOG_CHILD_PATH)))
            GTEST_SKIP() << "log child program not built";
        ASSERT_EQ(run({"create", path()}).trimmed(), QByteArray("created"));
    }

    // Runs the child to its end, for at most 60 seconds, and returns what it printed.
    QByteArray run(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(QL_LOG_CHILD_PATH), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.readAllStandardOutput();
    }

    // Starts logging count QSOs and kills the child (SIGKILL) once killAfter lines were printed.
    QList<Printed> logAndKill(int count, int killAfter)
    {
        QProcess p;
        p.start(QStringLiteral(QL_LOG_CHILD_PATH), {"log", path(), QString::number(count)});
        EXPECT_TRUE(p.waitForStarted());
        QByteArray out;
        // Also ends when the child exits by itself, so a count below killAfter cannot loop
        // forever.
        while (out.count('\n') < killAfter && p.state() == QProcess::Running) {
            p.waitForReadyRead(30000);
            out += p.readAllStandardOutput();
        }
        p.kill();
        p.waitForFinished();
        // Lines the child printed before it died but that were not yet read count too: they are
        // promises the log must keep.
        out += p.readAllStandardOutput();
        QList<Printed> printed;
        for (const QByteArray& line : out.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            // Skips pieces without exactly three fields, such as the empty one after the last line
            // break.
            if (f.size() == 3)
                printed.append(
                    {f[0].toLongLong(), QUuid::fromString(QString::fromLatin1(f[1])), f[2].toLongLong()});
        }
        return printed;
    }

    void expectAllThere(const QList<Printed>& printed)
    {
        ASSERT_FALSE(printed.isEmpty());
        QLError e;
        auto log = Log::openFile(path(), env(), &e);
        ASSERT_TRUE(log) << e.recoverySuggestion.toStdString();
        EXPECT_TRUE(profile.alerts().errors.isEmpty());
        // Looked up by identifier, so the order in which the log returns its QSOs does not matter.
        QHash<QUuid, PersistentQso> stored;
        for (const PersistentQso& q : log->persistentQsos())
            stored.insert(q.identifier, q);
        for (const Printed& p : printed) {
            ASSERT_TRUE(stored.contains(p.identifier)) << p.serial;
            EXPECT_EQ(stored[p.identifier].sentExchange.serial().toLongLong(), p.serial);
            EXPECT_EQ(stored[p.identifier].timeStamp.toMSecsSinceEpoch(), p.time);
        }
        // A QSO committed in the instant before the kill may not have been printed yet.
        const qint64 last = printed.last().serial;
        EXPECT_TRUE(log->qsoCount() == printed.size() || log->qsoCount() == printed.size() + 1);
        // With serials 1 to 60 printed, the log may hold 60 QSOs and continue with 61, or hold 61
        // and continue with 62.
        EXPECT_EQ(log->summary().nextSerialNumber, log->qsoCount() == printed.size() ? last + 1 : last + 2);
    }
};

TEST_F(LogDurabilityTest, KilledAfterTheFirstQsoLosesNothing)
{
    expectAllThere(logAndKill(1, 1));
}

TEST_F(LogDurabilityTest, KilledInTheMiddleOfABurstLosesNothing)
{
    const QList<Printed> printed = logAndKill(200, 60);
    // With all 200 printed, the kill would not have interrupted anything and the test would prove
    // nothing.
    EXPECT_LT(printed.size(), 200) << "the child finished before it was killed";
    expectAllThere(printed);
}

TEST_F(LogDurabilityTest, FingerprintIsTheSameInAnotherProcess)
{
    // Six lines are more than the five QSOs asked for, so the child is not killed at the fifth
    // QSO's line.
    logAndKill(5, 6);
    QLError e;
    auto log = Log::openFile(path(), env(), &e);
    ASSERT_TRUE(log);
    const quint64 mine = log->hashOfQSOs();
    // This process lets go of the log before the child opens the same file.
    log.reset();
    EXPECT_EQ(run({"hash", path()}).trimmed().toULongLong(), mine);
    EXPECT_NE(mine, 1u);
}

} // namespace
