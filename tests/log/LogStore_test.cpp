#include <functional>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include "LogTestSupport.h"
#include "log/LogStore.h"
#include "platform/AppInfo.h"
#include "platform/StatusLog.h"
#include "support/AlertRecorder.h"
#include "support/Positions.h"

namespace {

class LogStoreTest : public ::testing::Test, public LogFixtureBase {
protected:
    // Writes n QSOs straight into a new log's store in one change (fast synthetic logs).
    void fillLog(Log& log, int n, const QString& callPrefix = QStringLiteral("K"))
    {
        QLError e;
        ASSERT_TRUE(log.store().begin(&e));
        for (int i = 0; i < n; ++i) {
            PersistentQso q;
            q.identifier = QUuid::createUuid();
            q.timeStamp = profile.clock().now().addSecs(i);
            q.setTransmitFrequency(frequencyForBand(i % 2 ? 40 : 20));
            q.setModeKeepingReports(QStringLiteral("CW"));
            q.receivedExchange.setCall(callPrefix + QString::number(i));
            q.receivedExchange.setName(QStringLiteral("Jürgen ÆØÅ 日本 %1").arg(i));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setSerial(QString::number(i + 1));
            q.notes = QStringLiteral("«n» ü");
            q.stationName = station;
            ASSERT_TRUE(log.store().insertQso(q, &e));
        }
        ASSERT_TRUE(log.store().commit(&e));
    }

    // The first row a query gives, each column as "type:quoted value", read on a connection
    // of its own.
    QStringList peek(const QString& sql)
    {
        QStringList row;
        const QString name = QStringLiteral("peek-row");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path());
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
            for (int c = 0; q.isValid() && c < q.record().count(); ++c)
                row.append(q.value(c).toString());
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return row;
    }

    void rawExec(const QString& file, const QStringList& statements)
    {
        const QString name = QStringLiteral("raw");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const QString& s : statements)
                ASSERT_TRUE(q.exec(s)) << s.toStdString();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

TEST_F(LogStoreTest, NewLogHoldsTheSingletonRecordsAndIsAWriteAheadSqliteFile)
{
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("W1AW"));
    auto log = newLog();
    ASSERT_TRUE(log);
    LogStore& s = log->store();
    for (const char* table : {"Category", "ContestEvent", "Me", "Summary"})
        EXPECT_EQ(s.count(QString::fromLatin1(table)), 1) << table;
    EXPECT_EQ(s.count(QStringLiteral("Operator")), 1);
    EXPECT_EQ(log->operators().first().call, QStringLiteral("W1AW"));
    EXPECT_EQ(log->summary().nextSerialNumber, 1);
    EXPECT_EQ(log->summary().contestName, QStringLiteral("Test Contest"));

    const QList<MorseMessage> messages = s.loadMessages();
    ASSERT_EQ(messages.size(), 67);
    QList<qint64> numbers;
    for (const MorseMessage& m : messages)
        numbers.append(m.number);
    QList<qint64> expected;
    for (int n = -6; n <= 16; ++n)
        expected.append(n);
    for (int n = 94; n <= 116; ++n)
        if (n != 100)
            expected.append(n);
    for (int n = 194; n <= 216; ++n)
        if (n != 200)
            expected.append(n);
    EXPECT_EQ(numbers, expected);
    const auto cq =
        std::find_if(messages.begin(), messages.end(), [](const MorseMessage& m) { return m.number == 0; });
    EXPECT_EQ(cq->label, QStringLiteral("CQ Counter"));
    EXPECT_EQ(cq->content, QStringLiteral("0"));

    log->close();
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray header = f.read(100);
    EXPECT_TRUE(header.startsWith(QByteArray("SQLite format 3\0", 16)));
    EXPECT_EQ(header.at(18), 2) << "write-ahead journal";
    EXPECT_EQ(header.at(19), 2);
    EXPECT_FALSE(QFile::exists(path() + "-wal") && QFile(path() + "-wal").size() > 0);
}

TEST_F(LogStoreTest, CategoryBandAndModeFollowTheContestShape)
{
    struct Case {
        QList<uint> bands;
        QStringList modes;
        QString band, mode;
    } cases[] = {
        {{80, 40, 20}, {"CW", "SSB"}, "All", "Mixed"},
        {{20}, {"CW"}, "20M", "CW"},
        {{40, 20}, {"FSK"}, "All", "RTTY"},
        {{40}, {"Data", "PSK"}, "40M", "Mixed"},
    };
    int i = 0;
    for (const Case& c : cases) {
        rulesTemplate->bands = c.bands;
        rulesTemplate->modes = c.modes;
        // The single band comes from the contest event's category band.
        auto e = env();
        auto tmpl = rulesTemplate;
        e.rulesFactory = [tmpl, c](RulesLogContext* log, const QString&) -> std::shared_ptr<ContestRulesBase> {
            auto r = TestRules::make(log, *tmpl);
            auto event = std::make_shared<ContestEventTemplate>();
            event->setCategoryBand(c.band == u"All" ? QStringLiteral("20M") : c.band);
            r->setContestEventTemplate(event);
            return r;
        };
        QLError error;
        LogSession log = Log::createNew(path(QStringLiteral("shape%1.ql-binary").arg(i++)), tmpl->name, e, &error);
        ASSERT_TRUE(log);
        EXPECT_EQ(log->category().band, c.band);
        EXPECT_EQ(log->category().mode, c.mode);
    }
}

TEST_F(LogStoreTest, LargeLogReopensWithTheSameFingerprintAndTexts)
{
    quint64 hash = 0;
    QList<PersistentQso> before;
    {
        auto log = newLog();
        fillLog(*log, 5000);
        log->close();
        QLError e;
        LogSession reopened = Log::openFile(path(), env(), &e);
        ASSERT_TRUE(reopened);
        hash = reopened->hashOfQSOs();
        before = reopened->persistentQsos();
    }
    QLError e;
    LogSession log = Log::openFile(path(), env(), &e);
    ASSERT_TRUE(log) << e.recoverySuggestion.toStdString();
    ASSERT_EQ(log->qsoCount(), 5000);
    EXPECT_EQ(log->hashOfQSOs(), hash);
    EXPECT_NE(hash, 1u);
    for (int i : {0, 1234, 4999}) {
        EXPECT_EQ(log->persistentQsos().at(i).receivedExchange.exchangeAsData(),
                  before.at(i).receivedExchange.exchangeAsData());
        EXPECT_EQ(log->persistentQsos().at(i).identifier, before.at(i).identifier);
    }
    EXPECT_TRUE(
        log->persistentQsos().at(7).receivedExchange.name().startsWith(QStringLiteral("Jürgen ÆØÅ 日本")));
    EXPECT_EQ(log->persistentQsos().at(7).band(), 40u);
}

// Loading fills the list in one allocation and moves each record in: no QSO is copied, and
// the records come back whole after the list moved them as bytes.
TEST_F(LogStoreTest, LoadingMakesNoQsoCopiesAndNoRegrowth)
{
    static_assert(QTypeInfo<PersistentQso>::isRelocatable && QTypeInfo<TransientQso>::isRelocatable &&
                  QTypeInfo<Exchange>::isRelocatable);
    auto log = newLog();
    fillLog(*log, 2000);
    LogStore& store = log->store();
    QLError e;
    QList<PersistentQso> rows;
    const quint64 copies = TransientQso::copiesMade();
    ASSERT_TRUE(store.loadQsos(rows, &e));
    EXPECT_EQ(TransientQso::copiesMade(), copies);
    ASSERT_EQ(rows.size(), 2000);
    EXPECT_EQ(rows.capacity(), rows.size()) << "the list grew while it was filled";

    // Appending past the room moves the records as bytes (or grows the block where it is);
    // their texts stay theirs.
    for (int i = 0; i < 50; ++i)
        rows.append(PersistentQso());
    EXPECT_GT(rows.capacity(), 2000) << "the list did not grow";
    EXPECT_EQ(TransientQso::copiesMade(), copies);
    EXPECT_EQ(rows.at(1999).receivedExchange.call(), QStringLiteral("K1999"));
    EXPECT_EQ(rows.at(7).receivedExchange.name(), QStringLiteral("Jürgen ÆØÅ 日本 7"));
    EXPECT_EQ(rows.at(7).notes, QStringLiteral("«n» ü"));
}

TEST_F(LogStoreTest, OpeningRepairsMessagesAndOperatorsButNothingElse)
{
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ABC"));
    struct Case {
        QString name;
        QStringList statements;
    } cases[] = {
        {"66 messages", {"DELETE FROM MorseMessage WHERE number = 5"}},
        {"68 messages", {"INSERT INTO MorseMessage VALUES (300, 'x', 'y')"}},
        {"no operator", {"DELETE FROM Operator"}},
    };
    for (const Case& c : cases) {
        const QString file = path(c.name + ".ql-binary");
        newLog(c.name + ".ql-binary")->close();
        rawExec(file, c.statements);
        QLError e;
        LogSession log = Log::openFile(file, env(), &e);
        ASSERT_TRUE(log) << c.name.toStdString();
        EXPECT_EQ(log->store().count(QStringLiteral("MorseMessage")), 67) << c.name.toStdString();
        ASSERT_EQ(log->operators().size(), 1) << c.name.toStdString();
        EXPECT_EQ(log->operators().first().call, QStringLiteral("K1ABC"));
    }
}

TEST_F(LogStoreTest, UnknownContestOpensUnderGeneralLoggingAndKeepsTheName)
{
    {
        auto log = newLog();
        fillLog(*log, 3);
    }
    rulesTemplate->name = QStringLiteral("Renamed Contest");
    QLError e;
    LogSession log = Log::openFile(path(), env(), &e);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->contestRules()->contestName(), QStringLiteral("General Logging"));
    EXPECT_EQ(log->summary().contestName, QStringLiteral("Test Contest"));
    EXPECT_EQ(log->qsoCount(), 3);
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts.first().messageText,
              QStringLiteral("Error opening log named test.ql-binary"));
    EXPECT_TRUE(profile.alerts().alerts.first().informativeText.contains(QStringLiteral("Test Contest")));
}

TEST_F(LogStoreTest, NewLogForAContestWithoutRulesFallsBackToGeneralLogging)
{
    QLError e;
    LogSession log = Log::createNew(path(), QStringLiteral("No Such Contest"), env(), &e);
    ASSERT_TRUE(log);
    ASSERT_TRUE(log->contestRules());
    EXPECT_EQ(log->contestRules()->contestName(), QStringLiteral("General Logging"));
    logQso(*log, QStringLiteral("K1ABC"));
    EXPECT_EQ(log->qsoCount(), 1);
}

TEST_F(LogStoreTest, CloseConfirmationNoKeepsTheLogOpen)
{
    auto log = newLog();
    EXPECT_TRUE(log->canClose());
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
    UserDefaults::standard().setBool(QStringLiteral("ConfirmCloseLog"), true);
    profile.alerts().answerNext(1); // "No"
    EXPECT_FALSE(log->canClose());
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts.first().messageText,
              QStringLiteral("Do you really want to close the log?"));
    EXPECT_EQ(profile.alerts().alerts.first().buttons, (QStringList{"Yes", "No"}));
    EXPECT_TRUE(log->store().isOpen());
    profile.alerts().answerNext(0);
    EXPECT_TRUE(log->canClose());
}

// Each bad file is refused with the reason it is bad, and left as it was, with no journal or
// index beside it.
TEST_F(LogStoreTest, BadFilesAreRefusedAndLeftUntouched)
{
    // A healthy log to cut and alter.
    const QString good = path(QStringLiteral("good.ql-binary"));
    {
        auto log = newLog(QStringLiteral("good.ql-binary"));
        fillLog(*log, 400);
    }
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = g.readAll();
    g.close();

    struct Case {
        QString name;
        std::function<void(const QString&)> make;
        QString reason;
    } cases[] = {
        {"text",
         [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write("QSO: 14025 CW 2026-11-28 1200 W1AW 599 1 K1ABC 599 2\n");
         },
         "is not a log file."},
        {"empty",
         [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
         },
         "is empty."},
        {"foreign",
         [this](const QString& p) {
             rawExec(p, {"CREATE TABLE notes (body TEXT)", "INSERT INTO notes VALUES ('x')"});
         },
         "was not written by this program."},
        {"foreign with a journal like ours",
         [this](const QString& p) {
             rawExec(p, {"PRAGMA journal_mode = WAL", "PRAGMA user_version = 2", "CREATE TABLE notes (body TEXT)",
                         "PRAGMA wal_checkpoint(TRUNCATE)"});
         },
         "was not written by this program."},
        {"half",
         [&](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write(goodBytes.left(goodBytes.size() / 2));
         },
         "is damaged (truncated)."},
        {"two summaries",
         [&](const QString& p) {
             QFile::copy(good, p);
             rawExec(p, {"INSERT INTO Summary SELECT * FROM Summary", "PRAGMA wal_checkpoint(TRUNCATE)"});
         },
         "is corrupted."},
        {"no messages",
         [&](const QString& p) {
             QFile::copy(good, p);
             rawExec(p, {"DROP TABLE MorseMessage", "PRAGMA wal_checkpoint(TRUNCATE)"});
         },
         "is damaged (missing MorseMessage records)."},
        {"newer",
         [&](const QString& p) {
             QFile::copy(good, p);
             rawExec(p, {"PRAGMA user_version = 99", "PRAGMA wal_checkpoint(TRUNCATE)"});
         },
         "was written by a newer version of this program. Update the program to open it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = path(c.name + ".ql-binary");
        c.make(file);
        QFile::remove(file + "-wal");
        QFile::remove(file + "-shm");
        const QByteArray digest = sha256(file);
        QLError e;
        LogSession log = Log::openFile(file, env(), &e);
        EXPECT_FALSE(log);
        EXPECT_EQ(e.domain, AppInfo::errorDomain());
        EXPECT_EQ(e.domain, e.domain.toLower());
        EXPECT_FALSE(e.description.isEmpty());
        EXPECT_EQ(e.recoverySuggestion, QStringLiteral("The log %1.ql-binary %2 Quit and restart with another log.")
                                            .arg(c.name, c.reason));
        EXPECT_EQ(sha256(file), digest);
        EXPECT_FALSE(QFile::exists(file + "-wal"));
        EXPECT_FALSE(QFile::exists(file + "-shm"));
    }
    // The program runs on: the healthy log still opens.
    QLError e;
    EXPECT_TRUE(Log::openFile(good, env(), &e));
}

// Each kind of write is prepared once per connection and then only bound and run: a second
// connection prepares its own, and what the reused statements wrote reads back whole.
TEST_F(LogStoreTest, WritesReuseOneStatementPerConnection)
{
    auto log = newLog();
    LogStore& store = log->store();
    const int before = LogStore::statementsPrepared();
    fillLog(*log, 50);
    EXPECT_EQ(LogStore::statementsPrepared(), before + 1);

    QList<PersistentQso> rows;
    QLError e;
    ASSERT_TRUE(store.loadQsos(rows, &e));
    ASSERT_EQ(rows.size(), 50);
    ASSERT_TRUE(store.begin(&e));
    for (int i = 0; i < 10; ++i) {
        rows[i].notes = QStringLiteral("edited %1").arg(i);
        ASSERT_TRUE(store.updateQso(rows[i], &e));
        ASSERT_TRUE(store.deleteQso(rows[49 - i].rowId, &e));
    }
    Summary summary;
    summary.contestName = QStringLiteral("CQ-WW-CW");
    summary.nextSerialNumber = 41;
    ASSERT_TRUE(store.writeSummary(summary, &e));
    summary.nextSerialNumber = 42;
    ASSERT_TRUE(store.writeSummary(summary, &e));
    ASSERT_TRUE(store.commit(&e));
    EXPECT_EQ(LogStore::statementsPrepared(), before + 4);

    const QString file = store.path();
    store.close();
    ASSERT_TRUE(store.open(file, &e));
    PersistentQso extra = rows[0];
    extra.identifier = QUuid::createUuid();
    extra.timeStamp = rows[49].timeStamp.addSecs(60);
    ASSERT_TRUE(store.begin(&e));
    ASSERT_TRUE(store.insertQso(extra, &e));
    ASSERT_TRUE(store.commit(&e));
    EXPECT_EQ(LogStore::statementsPrepared(), before + 5);

    QList<PersistentQso> back;
    ASSERT_TRUE(store.loadQsos(back, &e));
    ASSERT_EQ(back.size(), 41);
    EXPECT_EQ(back[3].notes, QStringLiteral("edited 3"));
    EXPECT_EQ(back[3].receivedExchange.name(), rows[3].receivedExchange.name());
    EXPECT_EQ(back[20].notes, rows[20].notes);
    Summary read;
    ASSERT_TRUE(store.loadSummary(read));
    EXPECT_EQ(read.nextSerialNumber, 42);
}

// The full page check is the slow part of opening a large log: it runs only for a file left
// with its journal beside it (the program did not close it), and then still refuses a damaged one.
TEST_F(LogStoreTest, PageCheckRunsOnlyForAFileNotClosedCleanly)
{
    const QString good = path(QStringLiteral("clean.ql-binary"));
    {
        auto log = newLog(QStringLiteral("clean.ql-binary"));
        fillLog(*log, 300);
    }
    ASSERT_TRUE(LogStore::wasClosedCleanly(good));
    QLError e;
    int checks = LogStore::pageChecksRun();
    EXPECT_TRUE(Log::openFile(good, env(), &e));
    EXPECT_EQ(LogStore::pageChecksRun(), checks);

    // A crash leaves the journal: the next open checks every page.
    const QString crashed = path(QStringLiteral("crashed.ql-binary"));
    ASSERT_TRUE(QFile::copy(good, crashed));
    QFile wal(crashed + "-wal");
    ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
    wal.close();
    EXPECT_FALSE(LogStore::wasClosedCleanly(crashed));
    checks = LogStore::pageChecksRun();
    {
        LogSession log = Log::openFile(crashed, env(), &e);
        EXPECT_TRUE(log);
        EXPECT_EQ(log->persistentQsos().size(), 300);
    }
    EXPECT_EQ(LogStore::pageChecksRun(), checks + 1);
    EXPECT_TRUE(LogStore::wasClosedCleanly(crashed)) << "a clean close removes the journal";

    // The same crash over a file with a page overwritten: refused, the file left as it was.
    const QString damaged = path(QStringLiteral("damaged.ql-binary"));
    ASSERT_TRUE(QFile::copy(good, damaged));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        ASSERT_GT(size, 8 * 4096);
        f.seek(size - 3 * 4096);
        f.write(QByteArray(4096, '\x5a'));
    }
    QFile dwal(damaged + "-wal");
    ASSERT_TRUE(dwal.open(QIODevice::WriteOnly));
    dwal.close();
    const QByteArray digest = sha256(damaged);
    checks = LogStore::pageChecksRun();
    EXPECT_FALSE(Log::openFile(damaged, env(), &e));
    EXPECT_EQ(LogStore::pageChecksRun(), checks + 1);
    EXPECT_TRUE(e.recoverySuggestion.contains(QStringLiteral("damaged"))) << e.recoverySuggestion.toStdString();
    EXPECT_EQ(sha256(damaged), digest);
}

// A file closed cleanly is not read page by page before it opens, and counting its QSOs reads an
// index, not the rows: a row on a damaged page is found when the rows are read. They are read
// before anything is written to the log, so it is refused with the repairs it would have had (a
// missing operator, an old category band) not made: the file is as it was.
// A clean file another program switched to a rollback journal would have its header written
// back to the write-ahead journal as it opens: it is read page by page first, and refused then.
TEST_F(LogStoreTest, ADamagedQsoPageInACleanFileIsRefusedBeforeAnyRepair)
{
    struct Case {
        const char* name;
        QString file;
        QStringList journal; // what another program did to the file's journal
        QString description;
        QString reason;
        int pageChecks;
    };
    const Case cases[] = {
        {"write-ahead journal", QStringLiteral("damaged-clean.ql-binary"), {},
         QStringLiteral("Unable to read every QSO of your log"),
         QStringLiteral("Your log is probably damaged"), 0},
        {"rollback journal", QStringLiteral("damaged-rollback.ql-binary"), {QStringLiteral("PRAGMA journal_mode = DELETE")},
         QStringLiteral("Unable to open the log"),
         QStringLiteral("is damaged."), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString& name = c.file;
        {
            auto log = newLog(name);
            fillLog(*log, 300);
        }
        QString identifier;
        {
            LogStore store;
            QLError e;
            ASSERT_TRUE(store.open(path(name), &e));
            QList<PersistentQso> rows;
            ASSERT_TRUE(store.loadQsos(rows, &e));
            ASSERT_EQ(rows.size(), 300);
            identifier = rows.at(290).identifier.toString(QUuid::WithoutBraces);
        }
        rawExec(path(name), QStringList{QStringLiteral("DELETE FROM Operator"),
                                        QStringLiteral("UPDATE Category SET band = 'HF'")} +
                                c.journal);
        ASSERT_TRUE(LogStore::wasClosedCleanly(path(name)));
        // The pages that hold one of the last rows (the table's, and the identifier index's),
        // found by the row's stored identifier.
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        const qint64 pageSize = (quint8(bytes.at(16)) << 8) | quint8(bytes.at(17));
        ASSERT_EQ(bytes.at(18), c.journal.isEmpty() ? 2 : 1) << "the journal the header names";
        int damaged = 0;
        for (qsizetype at = bytes.indexOf(identifier.toUtf8()); at >= 0;
             at = bytes.indexOf(identifier.toUtf8(), at + 1)) {
            ASSERT_GE(at, pageSize) << "not the file's first page";
            ASSERT_TRUE(f.seek(at / pageSize * pageSize));
            f.write(QByteArray(int(pageSize), '\x5a'));
            ++damaged;
        }
        f.close();
        ASSERT_GT(damaged, 0) << identifier.toStdString();
        ASSERT_TRUE(LogStore::wasClosedCleanly(path(name)));
        const QByteArray digest = sha256(path(name));
        const int checks = LogStore::pageChecksRun();
        QLError e;
        EXPECT_FALSE(Log::openFile(path(name), env(), &e));
        EXPECT_EQ(LogStore::pageChecksRun(), checks + c.pageChecks);
        EXPECT_EQ(e.description, c.description);
        EXPECT_TRUE(e.recoverySuggestion.contains(c.reason)) << e.recoverySuggestion.toStdString();
        EXPECT_EQ(sha256(path(name)), digest);
        EXPECT_TRUE(LogStore::wasClosedCleanly(path(name)));
    }
}

// A whole log another program switched to a rollback journal opens after its pages are checked,
// with every QSO, and is back on the write-ahead journal.
TEST_F(LogStoreTest, ALogOnARollbackJournalOpensAfterAPageCheck)
{
    const QString name = QStringLiteral("rollback.ql-binary");
    {
        auto log = newLog(name);
        fillLog(*log, 40);
    }
    rawExec(path(name), {QStringLiteral("PRAGMA journal_mode = DELETE")});
    const auto journalByte = [&] {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.read(19).at(18) : char(0);
    };
    ASSERT_EQ(journalByte(), 1);
    const int checks = LogStore::pageChecksRun();
    QLError e;
    auto log = Log::openFile(path(name), env(), &e);
    ASSERT_TRUE(log) << e.recoverySuggestion.toStdString();
    EXPECT_EQ(LogStore::pageChecksRun(), checks + 1);
    EXPECT_EQ(log->qsoCount(), 40);
    log.reset();
    EXPECT_EQ(journalByte(), 2);
}

// A file closed cleanly skips the page check, which does not compare an index with its table:
// a time index that lost a row must not hide that QSO.
// The rows are read in the table's order and put in the log's: by time, QSOs of the same time in
// the order they were stored, as the file's own ORDER BY gives them. Texts repeated from one row
// to the next are held once.
TEST_F(LogStoreTest, RowsStoredOutOfTimeOrderLoadInTheLogsOrder)
{
    auto log = newLog();
    const QDateTime start = profile.clock().now();
    QLError e;
    ASSERT_TRUE(log->store().begin(&e));
    const int offsets[] = {30, 10, 20, 10, 0, 30, 5};
    for (int i = 0; i < int(std::size(offsets)); ++i) {
        PersistentQso q;
        q.identifier = QUuid::createUuid();
        q.timeStamp = start.addSecs(offsets[i]);
        q.setTransmitFrequency(frequencyForBand(20));
        q.setModeKeepingReports(QStringLiteral("CW"));
        q.receivedExchange.setCall(QStringLiteral("K%1").arg(i));
        q.receivedExchange.setReport(QStringLiteral("599"));
        q.sentExchange.setReport(QStringLiteral("599"));
        q.stationName = station;
        ASSERT_TRUE(log->store().insertQso(q, &e));
    }
    ASSERT_TRUE(log->store().commit(&e));

    // The order the file itself gives, read on a connection of its own.
    QStringList expected;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("order"));
        db.setDatabaseName(path());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT receivedExchange FROM PersistentQso ORDER BY timeStamp, rowid")));
        while (q.next())
            expected << Exchange(q.value(0).toByteArray()).call();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("order"));
    ASSERT_EQ(expected.size(), int(std::size(offsets)));
    QList<PersistentQso> rows;
    ASSERT_TRUE(log->store().loadQsos(rows, &e));
    QStringList calls;
    for (const PersistentQso& q : std::as_const(rows))
        calls << q.receivedExchange.call();
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(calls, (QStringList{"K4", "K6", "K1", "K3", "K2", "K0", "K5"}));

    // Neighbouring rows share their repeated texts; an edit of one stays its own.
    ASSERT_EQ(rows.at(1).mode(), QStringLiteral("CW"));
    EXPECT_EQ(rows.at(1).mode().constData(), rows.at(0).mode().constData());
    EXPECT_EQ(rows.at(1).stationName.constData(), rows.at(0).stationName.constData());
    EXPECT_EQ(rows.at(1).sentExchange.report().constData(), rows.at(0).sentExchange.report().constData());
    rows[1].receivedExchange.setReport(QStringLiteral("339"));
    EXPECT_EQ(rows.at(0).receivedExchange.report(), QStringLiteral("599"));
    EXPECT_EQ(rows.at(2).receivedExchange.report(), QStringLiteral("599"));
}

TEST_F(LogStoreTest, AnIndexMissingARowHidesNoQso)
{
    const QString file = path(QStringLiteral("index.ql-binary"));
    {
        auto log = newLog(QStringLiteral("index.ql-binary"));
        fillLog(*log, 3);
    }
    // Rebuild the time index over the first row only, then make the schema call it whole.
    rawExec(file, {QStringLiteral("DROP INDEX PersistentQsoTime"),
                   QStringLiteral("CREATE INDEX PersistentQsoTime ON PersistentQso (timeStamp) WHERE rowid = 1"),
                   QStringLiteral("PRAGMA writable_schema = ON"),
                   QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE INDEX PersistentQsoTime ON "
                                  "PersistentQso (timeStamp)' WHERE name = 'PersistentQsoTime'"),
                   QStringLiteral("PRAGMA writable_schema = OFF")});
    ASSERT_TRUE(LogStore::wasClosedCleanly(file));
    QLError e;
    LogSession log = Log::openFile(file, env(), &e);
    ASSERT_TRUE(log) << e.recoverySuggestion.toStdString();
    QStringList calls;
    for (const PersistentQso& q : log->persistentQsos())
        calls << q.receivedExchange.call();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("K0"), QStringLiteral("K1"), QStringLiteral("K2")}));
}

TEST_F(LogStoreTest, ExchangeTextsNeverCarryTheSeparatorIntoTheFile)
{
    // The stored form has no escape for "^": an exchange drops it from every text it is given,
    // so what reaches the file always reads back as the same twelve texts.
    auto log = newLog();
    QLError e;
    Exchange sent;
    sent.setInfo(QStringLiteral("A^B"));
    ASSERT_TRUE(log->setCategorySentExchange(sent, &e));
    TransientQso peer;
    peer.receivedExchange.setCall(QStringLiteral("K1^X"));
    peer.timeStamp = profile.clock().now();
    ASSERT_TRUE(log->addPeerQso(peer, &e));
    log->close();

    LogSession reopened = Log::openFile(path(), env(), &e);
    ASSERT_TRUE(reopened) << e.recoverySuggestion.toStdString();
    EXPECT_EQ(reopened->category().sentExchange.info(), QStringLiteral("AB"));
    ASSERT_EQ(reopened->qsoCount(), 1);
    EXPECT_EQ(reopened->persistentQsos().first().receivedExchange.call(), QStringLiteral("K1X"));
    EXPECT_EQ(reopened->persistentQsos().first().receivedExchange.exchangeAsData().count('^'), 11);
}

TEST_F(LogStoreTest, AnExchangeThatIsNotUtf8IsReadAsFarAsItCanAndKeptUntilEdited)
{
    {
        auto log = newLog();
        fillLog(*log, 3);
        log->close();
    }
    // Row 2's received exchange: the name field holds one byte that is no UTF-8.
    const QByteArray bad = QByteArray("K2^^^^^^Jo\xE9^^^599^^");
    const auto storedBytes = [this](qint64 row) {
        QByteArray bytes;
        const QString name = QStringLiteral("peek");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path());
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT receivedExchange FROM PersistentQso WHERE rowid=%1")
                                   .arg(row)) &&
                        q.next());
            bytes = q.value(0).toByteArray();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return bytes;
    };
    rawExec(path(), {QStringLiteral("UPDATE PersistentQso SET receivedExchange=X'%1' WHERE rowid=2")
                         .arg(QString::fromLatin1(bad.toHex()))});

    StatusLog::shared().clear();
    QLError e;
    LogSession log = Log::openFile(path(), env(), &e);
    ASSERT_TRUE(log) << e.recoverySuggestion.toStdString();
    QCoreApplication::processEvents();
    ASSERT_EQ(log->qsoCount(), 3);
    const QStringList status = StatusLog::shared().lines().filter(QStringLiteral("not UTF-8"));
    ASSERT_EQ(status.size(), 1) << StatusLog::shared().text().toStdString();
    EXPECT_TRUE(status.first().contains(QStringLiteral("QSO row 2"))) << status.first().toStdString();

    PersistentQso damaged;
    for (const PersistentQso& q : log->persistentQsos())
        if (q.rowId == 2)
            damaged = q;
    ASSERT_EQ(damaged.rowId, 2);
    EXPECT_EQ(damaged.receivedExchange.call(), QStringLiteral("K2"));
    EXPECT_EQ(damaged.receivedExchange.report(), QStringLiteral("599"));
    EXPECT_EQ(damaged.receivedExchange.name(), QStringLiteral("Jo") + QChar(QChar::ReplacementCharacter));
    EXPECT_EQ(log->persistentQsos().at(0).receivedExchange.call(), QStringLiteral("K0"));

    // Write-backs that leave the exchange alone keep the stored bytes.
    log->rescoreLog();
    PersistentQso notesOnly = damaged;
    notesOnly.notes = QStringLiteral("checked");
    ASSERT_TRUE(log->changeQso(notesOnly, false, &e));
    EXPECT_EQ(storedBytes(2), bad);

    // An edit of the exchange stores the edited texts.
    PersistentQso edited = damaged;
    edited.receivedExchange.setName(QStringLiteral("José"));
    ASSERT_TRUE(log->changeQso(edited, false, &e));
    EXPECT_EQ(storedBytes(2), QStringLiteral("K2^^^^^^José^^^599^^").toUtf8());
}

TEST_F(LogStoreTest, TextColumnsAreReadAsTheDriverReadsThem)
{
    // Stored bytes of the notes, operator and station columns: UTF-8 and what is not.
    struct Case {
        const char* name;
        const char* hex;
    };
    const Case cases[] = {
        {"ASCII", "4B31414243"},
        {"empty", ""},
        {"two- and three-byte UTF-8", "C39C20E697A5E69CAC"},
        {"four-byte UTF-8", "F09F93BB"},
        {"a Latin-1 byte", "4A6FE9"},
        {"a sequence cut short", "41E697"},
        {"an encoded surrogate", "EDA080"},
        {"an overlong slash", "C0AF"},
        {"a byte beyond Unicode", "F5808080"},
    };
    const int n = int(std::size(cases));
    {
        auto log = newLog();
        fillLog(*log, n);
        log->close();
    }
    QStringList updates;
    for (int i = 0; i < n; ++i) {
        const QString value = QStringLiteral("CAST(X'%1' AS TEXT)").arg(QLatin1String(cases[i].hex));
        updates << QStringLiteral("UPDATE PersistentQso SET notes=%1, operatorCall=%1, stationName=%1 WHERE rowid=%2")
                       .arg(value)
                       .arg(i + 1);
    }
    rawExec(path(), updates);

    // What the Qt driver reads of each row.
    QHash<qint64, QStringList> driver;
    {
        const QString name = QStringLiteral("driver");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT rowid, notes, operatorCall, stationName FROM PersistentQso")));
            while (q.next())
                driver.insert(q.value(0).toLongLong(),
                              {q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    LogStore store;
    QLError e;
    ASSERT_TRUE(store.open(path(), &e)) << e.recoverySuggestion.toStdString();
    QList<PersistentQso> read;
    ASSERT_TRUE(store.loadQsos(read, &e));
    ASSERT_EQ(read.size(), n);
    for (const PersistentQso& q : std::as_const(read)) {
        ASSERT_TRUE(driver.contains(q.rowId));
        const QStringList& want = driver.value(q.rowId);
        const char* name = cases[q.rowId - 1].name;
        int column = 0;
        for (const QString* got : {&q.notes, &q.operatorCall, &q.stationName}) {
            EXPECT_EQ(*got, want.at(column)) << name << " column " << column;
            EXPECT_EQ(got->isNull(), want.at(column).isNull()) << name << " column " << column;
            ++column;
        }
    }
    // The cases read as they should: a text column never fails a row.
    EXPECT_EQ(read.at(0).notes, QStringLiteral("K1ABC"));
}

// Every value of a QSO, compared field by field (absent and empty texts alike).
void expectSameQso(const TransientQso& got, const TransientQso& want, const std::string& name)
{
    SCOPED_TRACE(name);
    EXPECT_EQ(got.identifier, want.identifier);
    EXPECT_EQ(got.timeStamp, want.timeStamp);
    EXPECT_EQ(got.mainReceiveFrequency, want.mainReceiveFrequency);
    EXPECT_EQ(got.subReceiveFrequency, want.subReceiveFrequency);
    EXPECT_EQ(got.transmitFrequency(), want.transmitFrequency());
    EXPECT_EQ(got.band(), want.band());
    EXPECT_EQ(got.mode(), want.mode());
    EXPECT_EQ(got.sentExchange.texts(), want.sentExchange.texts());
    EXPECT_EQ(got.receivedExchange.texts(), want.receivedExchange.texts());
    EXPECT_EQ(got.notes, want.notes);
    EXPECT_EQ(got.operatorCall, want.operatorCall);
    EXPECT_EQ(got.stationName, want.stationName);
    EXPECT_EQ(got.flags, want.flags);
    EXPECT_EQ(got.qsoHash(), want.qsoHash());
}

// The rows are copied from the file in chunks and made into records on other threads: whatever
// the chunk size, the list holds every row once, in the log's order (rows stored out of time
// order sorted across chunks), each record whole, and the rows that cannot be read fully are
// reported once each, in the log's order, as a single-chunk read reports them.
TEST_F(LogStoreTest, RowsReadInChunksComeBackInTheLogsOrderWhateverTheChunkSize)
{
    struct Restore {
        ~Restore() { LogStore::setRowsPerReadChunk(0); }
    } restore;
    const int logSizes[] = {0, 1, 2, 7, 64};
    const int chunkSizes[] = {1, 2, 3, 7, 1000};
    for (const int n : logSizes) {
        SCOPED_TRACE(n);
        const QString name = QStringLiteral("chunks-%1.ql-binary").arg(n);
        {
            auto log = newLog(name);
            fillLog(*log, n);
            log->close();
        }
        QStringList damage;
        // Out of time order: the third row before the first, the last before the second.
        if (n >= 3)
            damage << QStringLiteral("UPDATE PersistentQso SET timeStamp = timeStamp - 10000 WHERE rowid = 3");
        if (n >= 7) {
            damage << QStringLiteral("UPDATE PersistentQso SET timeStamp = (SELECT timeStamp FROM PersistentQso "
                                     "WHERE rowid = 2) WHERE rowid = %1")
                          .arg(n)
                   << QStringLiteral("UPDATE PersistentQso SET flags = -5 WHERE rowid IN (2, %1)").arg(n - 1)
                   << QStringLiteral("UPDATE PersistentQso SET receivedExchange = X'4B31E95E' WHERE rowid = 5");
        }
        if (!damage.isEmpty())
            rawExec(path(name), damage);

        LogStore store;
        QLError e;
        ASSERT_TRUE(store.open(path(name), &e)) << e.recoverySuggestion.toStdString();
        // The reference: the whole log in one chunk, made on the reading thread.
        LogStore::setRowsPerReadChunk(1 << 30);
        StatusLog::shared().clear();
        QList<PersistentQso> whole;
        ASSERT_TRUE(store.loadQsos(whole, &e));
        QCoreApplication::processEvents();
        const QStringList wholeReports = StatusLog::shared().lines();
        ASSERT_EQ(whole.size(), n);
        if (n >= 7) {
            EXPECT_EQ(whole.at(0).rowId, 3);
            EXPECT_EQ(whole.at(2).rowId, 2); // same time as the last row, stored first
            EXPECT_EQ(whole.at(3).rowId, n);
            EXPECT_EQ(wholeReports.filter(QStringLiteral("flags that cannot be read")).size(), 2);
            EXPECT_EQ(wholeReports.filter(QStringLiteral("not UTF-8")).size(), 1);
        }
        for (const int chunk : chunkSizes) {
            SCOPED_TRACE(chunk);
            LogStore::setRowsPerReadChunk(chunk);
            StatusLog::shared().clear();
            QList<PersistentQso> read;
            ASSERT_TRUE(store.loadQsos(read, &e));
            QCoreApplication::processEvents();
            EXPECT_EQ(StatusLog::shared().lines(), wholeReports);
            ASSERT_EQ(read.size(), n);
            EXPECT_EQ(read.capacity(), n == 0 ? read.capacity() : n);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(read.at(i).rowId, whole.at(i).rowId) << i;
                expectSameQso(read.at(i), whole.at(i), std::to_string(i));
                EXPECT_EQ(read.at(i).unreadFlags, whole.at(i).unreadFlags) << i;
                EXPECT_EQ(read.at(i).receivedExchange.wasNotUtf8(), whole.at(i).receivedExchange.wasNotUtf8()) << i;
                EXPECT_EQ(read.at(i).receivedExchange.storedBytes(), whole.at(i).receivedExchange.storedBytes()) << i;
            }
        }
        store.close();
    }
}

TEST_F(LogStoreTest, EveryFieldOfAQsoComesBackFromTheStoreAsWritten)
{
    const QDateTime t0(QDate(2024, 11, 23), QTime(12, 34, 56, 789), Qt::UTC);
    struct Case {
        const char* name;
        std::function<void(TransientQso&)> fill;
    };
    const Case cases[] = {
        {"new QSO, absent texts", [](TransientQso&) {}},
        {"every text set, non-ASCII included",
         [](TransientQso& q) {
             for (int i = 0; i < Exchange::kFieldCount; ++i) {
                 q.sentExchange.setText(Exchange::Field(i), QStringLiteral("s%1 Ü").arg(i));
                 q.receivedExchange.setText(Exchange::Field(i), QStringLiteral("r%1 日本").arg(i));
             }
             q.notes = QStringLiteral("«note» \t tab");
             q.operatorCall = QStringLiteral("W1AW/7");
             q.stationName = QStringLiteral("Station Ø");
         }},
        {"empty texts, not absent ones",
         [](TransientQso& q) {
             q.receivedExchange.setCall(QLatin1String(""));
             q.notes = QLatin1String("");
             q.operatorCall = QLatin1String("");
         }},
        {"222 MHz", [](TransientQso& q) { q.setTransmitFrequency(222100000); }},
        {"receivers below the transmitter, and the top of the 5.9 GHz band",
         [](TransientQso& q) {
             q.setTransmitFrequency(5925000000ull);
             q.mainReceiveFrequency = 5924999000ull;
             q.subReceiveFrequency = 1;
         }},
        {"split down on 20 m",
         [](TransientQso& q) {
             q.setTransmitFrequency(14195000);
             q.mainReceiveFrequency = 14190000;
             q.subReceiveFrequency = 14185000;
         }},
        {"out of every band", [](TransientQso& q) { q.setTransmitFrequency(15000000); }},
        {"before 1970", [](TransientQso& q) { q.timeStamp = QDateTime(QDate(1969, 7, 20), QTime(20, 17, 40, 5), Qt::UTC); }},
        {"every flag bit", [](TransientQso& q) { q.flags = 0xFFFFFFu; }},
        {"the unused bit alone", [](TransientQso& q) { q.flags = 1u << 11; }},
        {"the highest bit of the word", [](TransientQso& q) { q.flags = 0x80000000u; }},
        // Reading gives back the reports as stored: a phone QSO with a three-digit report stays
        // as it is, and so does an empty mode.
        {"phone QSO with CW reports",
         [](TransientQso& q) {
             q.setModeKeepingReports(QStringLiteral("SSB"));
             q.sentExchange.setReport(QStringLiteral("599"));
             q.receivedExchange.setReport(QStringLiteral("5"));
         }},
        {"no mode name",
         [](TransientQso& q) {
             q.setModeKeepingReports(QLatin1String(""));
             q.receivedExchange.setReport(QStringLiteral("57"));
         }},
    };
    auto log = newLog();
    QList<TransientQso> written;
    QLError e;
    ASSERT_TRUE(log->store().begin(&e));
    int n = 0;
    for (const Case& c : cases) {
        PersistentQso q;
        q.identifier = QUuid::createUuid();
        q.timeStamp = t0.addSecs(n++);
        c.fill(q);
        ASSERT_TRUE(log->store().insertQso(q, &e)) << c.name;
        written.append(q.transientCopy());
    }
    ASSERT_TRUE(log->store().commit(&e));
    log->close();

    LogStore store;
    ASSERT_TRUE(store.open(path(), &e)) << e.recoverySuggestion.toStdString();
    QList<PersistentQso> read;
    ASSERT_TRUE(store.loadQsos(read, &e));
    ASSERT_EQ(read.size(), written.size());
    // The store gives the QSOs in time order; match them by identity.
    for (const TransientQso& want : std::as_const(written)) {
        const auto it = std::find_if(read.cbegin(), read.cend(),
                                     [&](const PersistentQso& q) { return q.identifier == want.identifier; });
        ASSERT_NE(it, read.cend());
        const qsizetype i = &want - written.constData();
        expectSameQso(*it, want, cases[i].name);
        EXPECT_FALSE(it->unreadFlags.isValid());
    }
}

TEST_F(LogStoreTest, FlagsThatCannotBeReadAreReportedOnceAndKeptUntilTheQsoIsEdited)
{
    {
        auto log = newLog();
        fillLog(*log, 4);
        log->close();
    }
    rawExec(path(), {QStringLiteral("UPDATE PersistentQso SET flags='not a word' WHERE rowid=2"),
                     QStringLiteral("UPDATE PersistentQso SET flags=-5 WHERE rowid=3"),
                     QStringLiteral("UPDATE PersistentQso SET flags=X'0102' WHERE rowid=4")});
    const auto storedFlags = [this](qint64 row) {
        QString value;
        const QString name = QStringLiteral("peek");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path());
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("SELECT typeof(flags) || ':' || quote(flags) FROM PersistentQso "
                                              "WHERE rowid=%1")
                                   .arg(row)) &&
                        q.next());
            value = q.value(0).toString();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return value;
    };

    StatusLog::shared().clear();
    QLError e;
    LogSession log = Log::openFile(path(), env(), &e);
    ASSERT_TRUE(log) << e.recoverySuggestion.toStdString();
    QCoreApplication::processEvents();
    ASSERT_EQ(log->qsoCount(), 4);
    const QStringList status = StatusLog::shared().lines().filter(QStringLiteral("flags that cannot be read"));
    ASSERT_EQ(status.size(), 3) << StatusLog::shared().text().toStdString();
    for (int row : {2, 3, 4})
        EXPECT_EQ(status.filter(QStringLiteral("QSO row %1 ").arg(row)).size(), 1) << row;

    // The rest of the QSO opened.
    PersistentQso damaged;
    for (const PersistentQso& q : log->persistentQsos())
        if (q.rowId == 2)
            damaged = q;
    ASSERT_EQ(damaged.rowId, 2);
    EXPECT_EQ(damaged.receivedExchange.call(), QStringLiteral("K1"));
    EXPECT_TRUE(damaged.unreadFlags.isValid());

    // Rescoring writes nothing over the stored values; the good rows get their flags.
    log->rescoreLog();
    EXPECT_EQ(storedFlags(2), QStringLiteral("text:'not a word'"));
    EXPECT_EQ(storedFlags(3), QStringLiteral("integer:-5"));
    EXPECT_EQ(storedFlags(4), QStringLiteral("blob:X'0102'"));
    EXPECT_TRUE(storedFlags(1).startsWith(QStringLiteral("integer:")));

    // An edit of the QSO stores the log's flags.
    PersistentQso edited = damaged;
    edited.notes = QStringLiteral("checked");
    ASSERT_TRUE(log->changeQso(edited, false, &e));
    EXPECT_EQ(storedFlags(2), QStringLiteral("integer:%1").arg(damaged.flags));
    EXPECT_EQ(storedFlags(3), QStringLiteral("integer:-5"));
    log->close();

    // Opened again, only the rows still unread are reported.
    StatusLog::shared().clear();
    log = Log::openFile(path(), env(), &e);
    ASSERT_TRUE(log);
    QCoreApplication::processEvents();
    EXPECT_EQ(StatusLog::shared().lines().filter(QStringLiteral("flags that cannot be read")).size(), 2);
}

// Logging writes each column in the kind the log has always held: texts as text (an absent one
// as the empty text), exchanges as blobs, numbers as integers; the summary keeps an absent text
// as NULL. A change rolled back on the same path leaves nothing, and the next one commits.
TEST_F(LogStoreTest, TheLoggingPathStoresEachColumnInItsKind)
{
    auto log = newLog();
    LogStore& store = log->store();
    QLError e;
    struct Case {
        const char* name;
        QString notes, operatorCall;
        QStringList expected; // mode, notes, operatorCall, stationName, received, flags, time
    };
    const QList<Case> cases = {
        {"absent texts", QString(), QString(),
         {"text:'CW'", "text:''", "text:''", "text:'Bench'", "blob", "integer", "integer"}},
        {"other scripts", QStringLiteral("«n» ü 日本"), QStringLiteral("DL1ÄB"),
         {"text:'CW'", "text:'«n» ü 日本'", "text:'DL1ÄB'", "text:'Bench'", "blob", "integer", "integer"}},
    };
    for (const Case& c : cases) {
        PersistentQso q;
        q.identifier = QUuid::createUuid();
        q.timeStamp = profile.clock().now();
        q.setTransmitFrequency(frequencyForBand(20));
        q.setModeKeepingReports(QStringLiteral("CW"));
        q.receivedExchange.setCall(QStringLiteral("K1ABC"));
        q.notes = c.notes;
        q.operatorCall = c.operatorCall;
        q.stationName = QStringLiteral("Bench");
        q.flags = 5;
        ASSERT_TRUE(store.begin(&e));
        ASSERT_TRUE(store.insertQso(q, &e)) << c.name;
        ASSERT_TRUE(store.commit(&e)) << c.name;
        const QStringList row = peek(
            QStringLiteral("SELECT typeof(mode) || ':' || quote(mode), typeof(notes) || ':' || quote(notes), "
                           "typeof(operatorCall) || ':' || quote(operatorCall), typeof(stationName) || ':' || "
                           "quote(stationName), typeof(receivedExchange), typeof(flags), typeof(timeStamp), "
                           "identifier, flags FROM PersistentQso WHERE rowid=%1")
                .arg(q.rowId));
        ASSERT_EQ(row.size(), 9) << c.name;
        EXPECT_EQ(row.mid(0, 7), c.expected) << c.name;
        EXPECT_EQ(row.at(7), q.identifier.toString(QUuid::WithoutBraces)) << c.name;
        EXPECT_EQ(row.at(8), QStringLiteral("5")) << c.name;
    }

    Summary summary = log->summary();
    summary.contestName = QStringLiteral("CQ-WW-CW");
    summary.soapbox = QString();
    summary.nextSerialNumber = 77;
    ASSERT_TRUE(store.begin(&e));
    ASSERT_TRUE(store.writeSummary(summary, &e));
    ASSERT_TRUE(store.commit(&e));
    EXPECT_EQ(peek(QStringLiteral("SELECT quote(contestName), quote(soapbox), nextSerialNumber FROM Summary")),
              (QStringList{"'CQ-WW-CW'", "NULL", "77"}));

    const qint64 before = store.count(QStringLiteral("PersistentQso"));
    PersistentQso dropped;
    dropped.identifier = QUuid::createUuid();
    dropped.timeStamp = profile.clock().now();
    ASSERT_TRUE(store.begin(&e));
    ASSERT_TRUE(store.insertQso(dropped, &e));
    store.rollback();
    EXPECT_EQ(store.count(QStringLiteral("PersistentQso")), before);
    dropped.identifier = QUuid::createUuid();
    ASSERT_TRUE(store.begin(&e));
    ASSERT_TRUE(store.insertQso(dropped, &e));
    ASSERT_TRUE(store.commitWithoutWaiting(&e));
    ASSERT_TRUE(store.waitUntilDurable(&e));
    EXPECT_EQ(store.count(QStringLiteral("PersistentQso")), before + 1);
}

// The journal of a logged QSO is written beside the log's own work after it, and the QSO
// reaches the peers only once its flush is done; every other change is flushed before its
// commit returns.
TEST_F(LogStoreTest, ALoggedQsoReachesThePeersOnlyOnceItIsOnTheDisk)
{
    class FlushWatchingPeers : public RecordingPeers {
    public:
        void broadcastAddQso(const TransientQso& q) override
        {
            flushesAtBroadcast.append(LogStore::journalFlushes());
            RecordingPeers::broadcastAddQso(q);
        }
        QList<int> flushesAtBroadcast;
    };
    auto watching = std::make_shared<FlushWatchingPeers>();
    peers = watching;
    auto log = newLog();
    for (const QString& call : {QStringLiteral("K1ABC"), QStringLiteral("W2XYZ")}) {
        const int before = LogStore::journalFlushes();
        logQso(*log, call);
        ASSERT_EQ(watching->flushesAtBroadcast.size(), watching->added.size());
        EXPECT_GT(watching->flushesAtBroadcast.last(), before) << call.toStdString();
        EXPECT_EQ(watching->added.last().receivedExchange.call(), call);
    }
    // A change of the log's own records waits for its flush too.
    const int before = LogStore::journalFlushes();
    Summary s = log->summary();
    s.soapbox = QStringLiteral("flushed");
    QLError e;
    ASSERT_TRUE(log->setSummary(s, &e));
    EXPECT_GT(LogStore::journalFlushes(), before);
    // Logging straight through the log (no entry line) returns once the QSO is on the disk.
    TransientQso q;
    q.receivedExchange.setCall(QStringLiteral("N3QQ"));
    q.setTransmitFrequency(frequencyForBand(20));
    const int beforeDirect = LogStore::journalFlushes();
    ASSERT_TRUE(log->logQso(q, false, &e));
    EXPECT_GT(LogStore::journalFlushes(), beforeDirect);
    EXPECT_EQ(watching->added.size(), 3);
}

// A disk that refuses the flush of a logged QSO: the operator is told once, the QSO stays in
// the log as the file's journal holds it, and the next QSO is logged as usual.
TEST_F(LogStoreTest, AFlushTheDiskRefusesIsReportedAndTheNextQsoIsLogged)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K1ABC"));
    const qsizetype errorsBefore = profile.alerts().errors.size();
    LogStore::setFailNextFlushForTesting(true);
    logQso(*log, QStringLiteral("W2XYZ"));
    ASSERT_EQ(profile.alerts().errors.size(), errorsBefore + 1);
    EXPECT_TRUE(profile.alerts().errors.last().recoverySuggestion.contains(QStringLiteral("could not be written to the disk")))
        << profile.alerts().errors.last().recoverySuggestion.toStdString();
    EXPECT_EQ(log->qsoCount(), 2);
    logQso(*log, QStringLiteral("N3QQ"));
    EXPECT_EQ(profile.alerts().errors.size(), errorsBefore + 1);
    EXPECT_EQ(log->qsoCount(), 3);
    QLError e;
    Summary s = log->summary();
    s.soapbox = QStringLiteral("after");
    EXPECT_TRUE(log->setSummary(s, &e)) << e.recoverySuggestion.toStdString();
    log.reset();
    auto reopened = Log::openFile(path(), env(), &e);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->qsoCount(), 3);
}

// What a logging tells, in the order the rest of the program relies on: the table's row, the
// log's change, the wiped line, then (only once the flush of the commit is done) the peers, and
// the score after. The table, the log and the line are told before the flush, which ends
// before the peers hear of the QSO. A flush the disk refuses is still told once to the
// operator, after the same events, and the QSO stays as the journal holds it.
TEST_F(LogStoreTest, ALoggingsEventsKeepTheirOrderAndOnlyFollowTheFlushOnceItIsDone)
{
    struct Event {
        QString what;
        int flushes;
        bool operator==(const Event&) const = default;
    };
    QList<Event> events;
    class OrderedPeers : public RecordingPeers {
    public:
        explicit OrderedPeers(QList<Event>& events) : m_events(events) {}
        void broadcastAddQso(const TransientQso& q) override
        {
            m_events.append({QStringLiteral("peers"), LogStore::journalFlushes()});
            RecordingPeers::broadcastAddQso(q);
        }

    private:
        QList<Event>& m_events;
    };
    peers = std::make_shared<OrderedPeers>(events);
    auto log = newLog();
    QObject owner;
    auto note = [&](const QString& what) { events.append({what, LogStore::journalFlushes()}); };
    QObject::connect(log.get(), &Log::qsoInserted, &owner, [&] { note(QStringLiteral("row")); });
    QObject::connect(log.get(), &Log::qsosChanged, &owner, [&] { note(QStringLiteral("log")); });
    QObject::connect(positionOf(log)->entryControllerForRun(), &QsoEntryController::wiped, &owner,
                     [&] { note(QStringLiteral("line")); });
    QObject::connect(log->score(), &Score::updated, &owner, [&] { note(QStringLiteral("score")); });
    settle(); // what opening the log queued
    const struct {
        QString call;
        bool failFlush;
    } cases[] = {{QStringLiteral("K1ABC"), false}, {QStringLiteral("W2XYZ"), true}, {QStringLiteral("N3QQ"), false}};
    for (const auto& c : cases) {
        events.clear();
        const qsizetype errorsBefore = profile.alerts().errors.size();
        const int before = LogStore::journalFlushes();
        LogStore::setFailNextFlushForTesting(c.failFlush);
        logQso(*log, c.call);
        settle();
        // A refused flush counts no flush; the peers then hear of the QSO the journal holds.
        const int after = c.failFlush ? before : before + 1;
        const QList<Event> expected = {{QStringLiteral("row"), before},  {QStringLiteral("log"), before},
                                       {QStringLiteral("line"), before}, {QStringLiteral("peers"), after},
                                       {QStringLiteral("score"), after}};
        ASSERT_EQ(events.size(), expected.size()) << c.call.toStdString();
        for (qsizetype i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(events.at(i).what, expected.at(i).what) << c.call.toStdString() << " event " << i;
            EXPECT_EQ(events.at(i).flushes, expected.at(i).flushes) << c.call.toStdString() << " event " << i;
        }
        EXPECT_EQ(profile.alerts().errors.size(), errorsBefore + (c.failFlush ? 1 : 0)) << c.call.toStdString();
    }
    EXPECT_EQ(log->qsoCount(), 3);
}

// Commits that do not wait for the disk, one after another as fast as they come: each wait
// returns once its flush is done, a refused flush is told to its own wait only, and a flush
// nobody waited for is ended by the next commit, which fails in its place when the disk
// refused it.
TEST_F(LogStoreTest, EveryCommitWithoutWaitingIsFlushedAndItsFailureToldOnce)
{
    auto log = newLog();
    LogStore& store = log->store();
    const qint64 rowsBefore = store.count(QStringLiteral("PersistentQso"));
    auto stage = [&](int i) {
        PersistentQso q;
        q.identifier = QUuid::createUuid();
        q.timeStamp = profile.clock().now().addSecs(i);
        q.receivedExchange.setCall(QStringLiteral("K%1ABC").arg(i % 10));
        QLError e;
        return store.begin(&e) && store.insertQso(q, &e);
    };
    constexpr int kCommits = 200;
    for (int i = 0; i < kCommits; ++i) {
        ASSERT_TRUE(stage(i)) << i;
        const int before = LogStore::journalFlushes();
        const bool refused = i % 50 == 25;
        LogStore::setFailNextFlushForTesting(refused);
        QLError e;
        ASSERT_TRUE(store.commitWithoutWaiting(&e)) << i;
        EXPECT_EQ(store.waitUntilDurable(&e), !refused) << i;
        EXPECT_EQ(LogStore::journalFlushes(), refused ? before : before + 1) << i;
        EXPECT_TRUE(store.waitUntilDurable(&e)) << i << ": a failure is told once";
    }
    // Not waited for: the next commit waits, and stores nothing when that flush was refused.
    ASSERT_TRUE(stage(kCommits));
    LogStore::setFailNextFlushForTesting(true);
    QLError e;
    ASSERT_TRUE(store.commitWithoutWaiting(&e));
    ASSERT_TRUE(stage(kCommits + 1));
    EXPECT_FALSE(store.commit(&e));
    EXPECT_TRUE(e.recoverySuggestion.contains(QStringLiteral("could not be written to the disk")))
        << e.recoverySuggestion.toStdString();
    EXPECT_FALSE(store.inTransaction());
    EXPECT_EQ(store.count(QStringLiteral("PersistentQso")), rowsBefore + kCommits + 1);
    ASSERT_TRUE(stage(kCommits + 2));
    ASSERT_TRUE(store.commitWithoutWaiting(&e));
    EXPECT_TRUE(store.waitUntilDurable(&e));
    EXPECT_EQ(store.count(QStringLiteral("PersistentQso")), rowsBefore + kCommits + 2);
}

TEST_F(LogStoreTest, ALoggedQsoIsVisibleToASecondConnectionBeforeTheEntryClears)
{
    auto log = newLog();
    qint64 seenAtWipe = -1;
    QObject::connect(positionOf(log)->entryControllerForRun(), &QsoEntryController::wiped, [&] {
        const QString name = QStringLiteral("second");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path());
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM PersistentQso")) && q.next());
            seenAtWipe = q.value(0).toLongLong();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    logQso(*log, QStringLiteral("K1ABC"));
    EXPECT_EQ(seenAtWipe, 1);
}

// Qt closes every connection itself when the application object goes, which can come before the
// log is closed (a log held until the program's very end). SQLite refuses that close while the
// store's own statements are prepared; the store's close must then close the connection itself,
// or the file stays open, its journal beside it, for as long as the process lives.
TEST_F(LogStoreTest, AConnectionQtFailedToCloseIsClosedWithTheStore)
{
    auto log = newLog();
    ASSERT_TRUE(log);
    fillLog(*log, 3);
    QString connection;
    for (const QString& name : QSqlDatabase::connectionNames())
        if (QSqlDatabase::database(name, false).databaseName() == path())
            connection = name;
    ASSERT_FALSE(connection.isEmpty());
    QSqlDatabase::database(connection, false).close(); // as the application object's end does
    log.reset(); // the log goes: its store closes
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral("-wal")))
        << "the connection was left open: its write-ahead journal is still there";
}

} // namespace
