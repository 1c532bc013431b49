#include <gtest/gtest.h>
#include <QMimeDatabase>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

#include "ExportTestSupport.h"
#include "log/CabrilloImportJob.h"

#ifndef QL_LOG_CHILD_PATH
#define QL_LOG_CHILD_PATH ""
#endif

namespace {

// Holds the reading of an import until the test opens it: the global pool, which the job reads
// on, gets one thread and this occupies it. Whatever the machine's load, the test then knows
// whether the lines have been read.
class ReadingGate {
public:
    ReadingGate() : m_previousThreads(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->waitForDone();
        pool->setMaxThreadCount(1);
        pool->start([this] {
            m_started.release();
            m_open.acquire();
        });
        m_started.acquire();
    }
    ~ReadingGate()
    {
        open();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_previousThreads);
    }
    ReadingGate(const ReadingGate&) = delete;
    ReadingGate& operator=(const ReadingGate&) = delete;

    void open()
    {
        if (!m_opened) {
            m_opened = true;
            m_open.release();
        }
    }

private:
    int m_previousThreads;
    QSemaphore m_started, m_open;
    bool m_opened = false;
};

// The import as the menu command runs it: the job, on a real log file and a real Cabrillo file,
// through the main thread's event loop.
class CabrilloImportJobTest : public ::testing::Test, public ExportFixture {
protected:
    void TearDown() override
    {
        // A job whose log was closed leaves its reading to finish on the worker.
        QThreadPool::globalInstance()->waitForDone();
        settle();
    }

    // A file of the log's contest: n QSOs, two a minute, with calls of their own, and the first
    // QSO again at the end.
    QString writeFile(int n)
    {
        QString text = QStringLiteral("START-OF-LOG: 3.0\nCONTEST: ARRL-10\nCALLSIGN: W3HQ\n");
        const QDateTime start = utc(12, 0, 0);
        const auto line = [&](int i, int minute) {
            return QStringLiteral("QSO: 28025 CW %1 W3HQ 599 %2 K%3AA 599 MA\n")
                .arg(start.addSecs(qint64(minute) * 60).toString(QStringLiteral("yyyy-MM-dd HHmm")))
                .arg(i + 1)
                .arg(i);
        };
        for (int i = 0; i < n; ++i)
            text += line(i, i / 2);
        text += line(0, n / 2);
        text += QStringLiteral("END-OF-LOG:\n");
        const QString file = dir.filePath(QStringLiteral("large.cbr"));
        EXPECT_TRUE(writeBytes(file, text.toUtf8()));
        return file;
    }

    static QStringList rows(const Log& log)
    {
        QStringList out;
        for (const PersistentQso& q : log.persistentQsos())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(q.identifier.toString(), q.receivedExchange.call())
                       .arg(q.flags)
                       .arg(q.notes)
                       .arg(q.timeStamp.toMSecsSinceEpoch());
        return out;
    }
    // What was logged: each QSO's identifier, call and time.
    static QStringList logged(const Log& log)
    {
        QStringList out;
        for (const PersistentQso& q : log.persistentQsos())
            out << QStringLiteral("%1 %2 %3")
                       .arg(q.identifier.toString(), q.receivedExchange.call())
                       .arg(q.timeStamp.toMSecsSinceEpoch());
        return out;
    }
};

// The main thread goes on answering while the lines wait to be read and while they are read;
// the replace takes one turn of the event loop and the rescore a later one; what the log then
// holds is what its file holds.
TEST_F(CabrilloImportJobTest, TheMainThreadTurnsWhileALargeFileIsImported)
{
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    replace(*log, fixtureContents(*log));
    profile.alerts().answerAlways(QStringLiteral("Replace the QSOs of this log?"), 1);
    const QString file = writeFile(3000);

    ReadingGate gate;
    CabrilloImportJob* job = CabrilloImportJob::start(*log, file);
    ASSERT_TRUE(job);
    EXPECT_EQ(CabrilloImportJob::runningFor(*log), job);
    // What the main thread sees, in order.
    QStringList seen;
    QObject::connect(job, &CabrilloImportJob::progress, log.get(), [&] {
        if (seen.isEmpty() || seen.last() != QLatin1String("progress"))
            seen << QStringLiteral("progress");
    });
    QObject::connect(log.get(), &Log::qsosReset, log.get(), [&] {
        seen << QStringLiteral("reset %1 flags %2").arg(log->qsoCount()).arg(log->persistentQsos().first().flags);
    });
    QObject::connect(log.get(), &Log::qsoChanged, log.get(), [&] {
        if (seen.isEmpty() || seen.last() != QLatin1String("rescored"))
            seen << QStringLiteral("rescored");
    });
    QSignalSpy finished(job, &CabrilloImportJob::finished);
    QSignalSpy rescored(log.get(), &Log::qsoChanged); // rows the rescore changed

    settle();
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(log->qsoCount(), 3);
    gate.open();

    ASSERT_TRUE(finished.wait(60000));
    // Reports of the reading first, then the replace (the file's QSOs in, their flags still
    // those of the file), then the rescore.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("progress"), QStringLiteral("reset 3001 flags 0"),
                                 QStringLiteral("rescored")}));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(rescored.count(), 3001);
    EXPECT_NE(log->persistentQsos().first().flags, 0u);
    EXPECT_EQ(CabrilloImportJob::runningFor(*log), nullptr);
    EXPECT_TRUE(profile.alerts().errors.isEmpty());

    // Every row, flags and notes of the rescore included, is in the file.
    const QStringList inMemory = rows(*log);
    log.reset();
    auto reopened = reopen(path(QStringLiteral("fixture.ql-binary")));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(rows(*reopened), inMemory);
}

// The file is written on a worker after the replace and the rescore in memory. A QSO logged
// meanwhile waits for that write and lands after it, in the file as in the log; a write that
// fails leaves the file as it was, and the log reads it back.
TEST_F(CabrilloImportJobTest, TheFileIsWrittenOnAWorkerAndWhatIsLoggedMeanwhileStays)
{
    struct Case {
        const char* name;
        bool failWrite;
        bool replaced;
        int qsosAfter; // the file's 2,001 QSOs or the log's 3, and the one logged meanwhile
    };
    const Case cases[] = {
        {"written", false, true, 2002},
        {"write fails", true, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile.alerts().alerts.clear();
        profile.alerts().errors.clear();
        const QString name = QStringLiteral("%1.ql-binary").arg(QString::fromLatin1(c.name).replace(u' ', u'-'));
        auto log = catalogueLog(name);
        ASSERT_TRUE(log);
        replace(*log, fixtureContents(*log));
        profile.alerts().answerAlways(QStringLiteral("Replace the QSOs of this log?"), 1);
        const QStringList before = rows(*log);
        LogStore::setFailNextBackgroundChangeForTesting(c.failWrite);
        CabrilloImportJob* job = CabrilloImportJob::start(*log, writeFile(2000));
        ASSERT_TRUE(job);
        QSignalSpy finished(job, &CabrilloImportJob::finished);
        // The turn that replaces the log in memory also starts the write; the wait ends after it.
        QSignalSpy reset(log.get(), &Log::qsosReset);
        ASSERT_TRUE(reset.wait(60000));
        ASSERT_EQ(log->qsoCount(), 2001);
        EXPECT_NE(log->persistentQsos().first().flags, 0u) << "rescored before the write";
        QLError error;
        ASSERT_TRUE(log->addPeerQso(
            qso(utc(13, 30, 0), 28040000, QStringLiteral("CW"), QStringLiteral("N5DD"), QStringLiteral("TX"),
                QStringLiteral("a"))
                .transientCopy(),
            &error))
            << error.description.toStdString();
        ASSERT_TRUE(finished.wait(60000) || !finished.isEmpty());
        EXPECT_EQ(finished.first().first().toBool(), c.replaced);
        EXPECT_EQ(profile.alerts().errors.size(), c.failWrite ? 1 : 0);
        EXPECT_EQ(log->qsoCount(), c.qsosAfter);
        if (c.failWrite) {
            QStringList kept = rows(*log);
            kept.removeIf([](const QString& row) { return row.contains(QLatin1String(" N5DD ")); });
            EXPECT_EQ(kept, before);
        }
        const QStringList inMemory = rows(*log);
        log.reset();
        auto reopened = reopen(path(name));
        ASSERT_TRUE(reopened);
        EXPECT_EQ(rows(*reopened), inMemory);
    }
    LogStore::setFailNextBackgroundChangeForTesting(false);
}

// A log closed while its import runs keeps what was logged; a QSO logged meanwhile stays
// unless the operator then agrees to replace the log's QSOs (the question counts it).
TEST_F(CabrilloImportJobTest, WhatIsLoggedBeforeTheReplaceIsKeptUnlessTheOperatorReplacesIt)
{
    struct Case {
        const char* name;
        bool closeLog;
        int answer; // to "Replace the QSOs of this log?"
        int qsosAfter;
    };
    const Case cases[] = {
        {"log closed while the lines are read", true, 1, 4},
        {"operator answers No", false, 0, 4},
        {"operator answers Replace", false, 1, 2001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile.alerts().alerts.clear();
        const QString name = QStringLiteral("%1.ql-binary").arg(QString::fromLatin1(c.name).replace(u' ', u'-'));
        auto log = catalogueLog(name);
        ASSERT_TRUE(log);
        replace(*log, fixtureContents(*log));
        profile.alerts().answerAlways(QStringLiteral("Replace the QSOs of this log?"), c.answer);
        const QString file = writeFile(2000);

        ReadingGate gate;
        CabrilloImportJob* job = CabrilloImportJob::start(*log, file);
        ASSERT_TRUE(job);
        QSignalSpy finished(job, &CabrilloImportJob::finished);
        settle();
        // Logged before the lines are read.
        QLError error;
        ASSERT_TRUE(log->addPeerQso(
            qso(utc(12, 2, 0), 28040000, QStringLiteral("CW"), QStringLiteral("N5DD"), QStringLiteral("TX"),
                QStringLiteral("a"))
                .transientCopy(),
            &error));
        const QStringList before = logged(*log);
        if (c.closeLog) {
            QSignalSpy gone(job, &QObject::destroyed);
            log.reset();
            EXPECT_EQ(gone.count(), 1);
            gate.open();
            QThreadPool::globalInstance()->waitForDone();
            settle();
            log = reopen(path(name));
            ASSERT_TRUE(log);
            EXPECT_EQ(logged(*log), before);
        } else {
            EXPECT_TRUE(finished.isEmpty());
            gate.open();
            ASSERT_TRUE(finished.wait(60000));
            EXPECT_EQ(finished.first().first().toBool(), c.answer == 1);
            ASSERT_EQ(profile.alerts().alerts.size(), 1);
            EXPECT_TRUE(profile.alerts().alerts.first().informativeText.startsWith(
                QStringLiteral("This log holds 4 QSOs.")));
            if (c.answer != 1) {
                EXPECT_EQ(logged(*log), before);
            }
        }
        EXPECT_EQ(log->qsoCount(), c.qsosAfter);
        log.reset();
        EXPECT_EQ(reopen(path(name))->qsoCount(), c.qsosAfter);
    }
}

// Another program reading the log file with SQLite, over and over, while a large import is
// written and a burst of QSOs is logged after it: the program neither stops nor loses a QSO, and
// the file holds every one of them. Before the import the program has looked at the log's
// folder the way the Import Cabrillo dialog does: the type of every file, found by reading its
// first bytes, the log and the files SQLite keeps beside it among them.
TEST_F(CabrilloImportJobTest, AReaderInAnotherProgramLosesNothingOfAnImportOrABurst)
{
    if (!QFileInfo::exists(QStringLiteral(QL_LOG_CHILD_PATH)))
        GTEST_SKIP() << "log child program not built";
    auto log = catalogueLog();
    ASSERT_TRUE(log);
    replace(*log, fixtureContents(*log));
    profile.alerts().answerAlways(QStringLiteral("Replace the QSOs of this log?"), 1);
    const QString file = writeFile(10000);

    QProcess reader;
    reader.start(QStringLiteral(QL_LOG_CHILD_PATH), {QStringLiteral("poll"), path(QStringLiteral("fixture.ql-binary"))});
    ASSERT_TRUE(reader.waitForStarted());
    ASSERT_TRUE(reader.waitForReadyRead(30000));
    ASSERT_EQ(reader.readAllStandardOutput().trimmed(), QByteArray("polling"));

    const QString logFile = path(QStringLiteral("fixture.ql-binary"));
    for (const QString& beside : {logFile, logFile + QStringLiteral("-wal"), logFile + QStringLiteral("-shm")}) {
        ASSERT_TRUE(QFileInfo::exists(beside)) << beside.toStdString();
        QMimeDatabase().mimeTypeForFile(beside);
    }
    CabrilloImportJob* job = CabrilloImportJob::start(*log, file);
    ASSERT_TRUE(job);
    QSignalSpy finished(job, &CabrilloImportJob::finished);
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_EQ(log->qsoCount(), 10001);
    for (int i = 0; i < 300; ++i) {
        QLError error;
        ASSERT_TRUE(log->addPeerQso(qso(utc(13, i / 10, i % 60), 28040000, QStringLiteral("CW"),
                                        QStringLiteral("N%1DD").arg(i), QStringLiteral("TX"), QStringLiteral("a"))
                                        .transientCopy(),
                                    &error))
            << error.description.toStdString();
    }
    EXPECT_EQ(reader.state(), QProcess::Running) << "the reader stopped";
    EXPECT_TRUE(profile.alerts().errors.isEmpty());
    const QStringList inMemory = rows(*log);
    ASSERT_EQ(inMemory.size(), 10301);
    reader.kill();
    reader.waitForFinished();
    log.reset();
    auto reopened = reopen(path(QStringLiteral("fixture.ql-binary")));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(rows(*reopened), inMemory);
}

} // namespace
