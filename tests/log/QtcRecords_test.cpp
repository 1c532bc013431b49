/*
 * Exercises QTC series of WAE logs against real SQLite files. A test creates a log, logs QSOs
 * through the run entry controller, opens, marks and ends a series, then checks the log in memory,
 * after a reopen, or through a raw second connection. The rules template, clock and radio values
 * of the fixture are shared and read by later steps, so they are set before the step that uses
 * them. The schema tests write a version-1 file by hand and open it, some after a failed commit or
 * a killed child process. The last tests run the same migration through the program's Open Log
 * menu action.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "contest/kit/ContestKit.h"
#include "log/QtcSeriesController.h"
#include "support/DiagnosticCapture.h"
#include "LogTestSupport.h"
#include "QtcTestRules.h"

#ifndef QL_LOG_CHILD_PATH
// The build may supply the child program's path. The fallback keeps
// QStringLiteral(QL_LOG_CHILD_PATH) compiling without one; QtcCrashTest checks that a file exists
// at the path and skips if there is none.
#define QL_LOG_CHILD_PATH ""
#endif

// QTC traffic of a WAE log: the stored series and QTCs in the real log file, the schema
// migration of older files, numbering, filling, quotas and eligibility.
namespace {

// The log tests' rules with the WAE trait; "... Inside" in the name puts the entrant in Europe.
class WaeTestRules : public TestRules {
    QL_RULES_CLASS(WaeTestRules)
public:
    // The one behaviour changed from TestRules. The tests below expect a log with this trait to
    // have a QTC controller and a log of a plain contest to have a null one.
    bool isWAEDC() const override { return true; }

protected:
    WaeTestRules(RulesLogContext* log, const QString& name) : TestRules(log, name) {}
};

// Runs a statement list on a file through a connection of its own.
class RawFile {
public:
    // Qt keeps connections in a process-wide table by name, and adding a second one under a used
    // name replaces the first. The UUID gives each RawFile its own connection, apart from the
    // log's, even when several tests or scopes use the same file.
    explicit RawFile(const QString& path)
        : m_name(QStringLiteral("raw-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        d.setDatabaseName(path);
        EXPECT_TRUE(d.open());
    }
    ~RawFile()
    {
        // The temporary handle ends with this statement, so no QSqlDatabase copy of this object is
        // alive when the connection is removed. Keeping a handle as a member would make Qt warn
        // that the connection is still in use.
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Runs one statement, with the values bound to its ? marks in list order. A failure fails the
    // test but does not end it, which is why the callers here can ignore the result.
    bool exec(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        const bool ok = q.exec();
        EXPECT_TRUE(ok) << sql.toStdString();
        return ok;
    }
    // Gives the first column of the first row, or an invalid QVariant when the SQL fails or finds
    // no row. The migration tests rely on this: counting a column that the table lacks is an SQL
    // error, so isValid() tells whether the column exists.
    QVariant scalar(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        if (!q.exec(sql) || !q.next())
            return {};
        return q.value(0);
    }

private:
    QString m_name;
};

// Reads through a connection of its own, so callers use it once the log is closed or its opening
// has failed. An invalid result turns into 0, which matches neither version the tests expect.
int schemaVersionOf(const QString& path)
{
    RawFile f(path);
    return f.scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

class QtcRecordsTest : public ::testing::Test, public LogFixtureBase {
protected:
    ContestKit::KitCountries kit;
    // The controller gets these two through lambdas and not as values, so a test can retune
    // between series and the next series takes the new frequency.
    quint64 radioFrequency = 14025000;
    QString radioMode = QStringLiteral("CW");

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a failed load shows up
        // here and not as a row of wrong Europe results.
        ASSERT_TRUE(kit.loaded());
        rulesTemplate->modes = {QStringLiteral("CW")};
        rulesTemplate->bands = {40, 20};
    }
    void TearDown() override { settle(); }

    LogEnvironment waeEnv()
    {
        LogEnvironment e = env();
        auto settings = rulesTemplate;
        // Picks the rules by the name it is asked for and returns null for a name it does not
        // know. A test that opens a hand-written file therefore first sets rulesTemplate->name to
        // the contest name it writes into that file.
        e.rulesFactory = [settings](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
            if (name == settings->name)
                return TestRules::make<WaeTestRules>(log, *settings);
            if (name == u"General Logging")
                return LogContestRules::generalLogging(log);
            return nullptr;
        };
        return e;
    }

    // A WAE log with the own call; inside: the entrant is in Europe.
    LogSession waeLog(bool inside, const QString& ownCall, const QString& file = QStringLiteral("wae.ql-binary"))
    {
        // The contest name carries the entrant's side, so it must be in the template before
        // createNew uses it. The change stays after the call: the template holds the name of the
        // log made last.
        rulesTemplate->name = inside ? QStringLiteral("Test WAE Inside") : QStringLiteral("Test WAE Outside");
        QLError error;
        LogSession log = Log::createNew(path(file), rulesTemplate->name, waeEnv(), &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        if (!log)
            return nullptr;
        // Works on a copy of the category's exchange and changes only the call, so the other
        // fields keep what the new log gave them. This call later appears as sentByCall in a
        // series the entrant sends and as receivedByCall in one it receives.
        Exchange own = log->category().sentExchange;
        own.setCall(ownCall);
        EXPECT_TRUE(log->setCategorySentExchange(own, &error));
        attachRadio(*log);
        return log;
    }
    LogSession reopen(LogSession& log)
    {
        // The path is copied while the log still exists. The old session is closed and released
        // before the file is opened again, so what a test reads afterwards comes from the file and
        // not from the old objects.
        const QString file = log->filePath();
        log->close();
        log.reset();
        QLError error;
        LogSession again = Log::openFile(file, waeEnv(), &error);
        EXPECT_TRUE(again) << error.recoverySuggestion.toStdString();
        if (again)
            attachRadio(*again);
        return again;
    }
    void attachRadio(Log& log)
    {
        // A log whose contest has no QTCs has no controller, hence the check. The lambdas hold the
        // fixture's this, which outlives the logs because those are locals of the test body. Each
        // newly opened log has to be attached again.
        if (QtcSeriesController* c = log.qtcSeriesController())
            c->setTransmitRadio([this] { return radioFrequency; }, [this] { return radioMode; });
    }

    // Logs a QSO at the clock's time and moves the clock a minute on.
    void logAt(Log& log, const QString& call, const QString& serial = QStringLiteral("1"),
               const QString& mode = QStringLiteral("CW"), const QString& notes = {})
    {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        e->qso().receivedExchange.setCall(call);
        e->qso().receivedExchange.setSerial(serial);
        e->qso().notes = notes;
        e->qso().setModeKeepingReports(mode);
        // Fixed on purpose apart from radioFrequency: QSOs stay on 14025000 while a test retunes
        // the radio, so a series frequency can be told from a QSO frequency.
        e->qso().setTransmitFrequency(14025000);
        positionOf(log)->logQsoForController(e);
        // Gives each QSO its own minute. With a clock started at 00:07 the fourth logged QSO is at
        // 00:10, and the expected QTC times below are worked out this way.
        profile.clock().advance(60);
    }
    void setHisCall(Log& log, const QString& call)
    {
        // Fills the run entry's QSO without logging it. The tests then pass hisCallToSend() of the
        // same position to newQtcSeries, so this has to come first.
        positionOf(log)->entryControllerForRun()->qso().receivedExchange.setCall(call);
    }
    // Opens a series to or from `his`, marks every QTC sent and ends it.
    QtcSeriesRecord sendSeries(Log& log, const QString& his)
    {
        QtcSeriesController* qtc = log.qtcSeriesController();
        setHisCall(log, his);
        qtc->newQtcSeries(positionOf(log)->hisCallToSend(), positionOf(log)->transmitFocusQso());
        // Goes by the rows the series really has, since quota and reportable QSOs may give fewer
        // than ten. Marking matters: in the test that marks only row 0, just that row's QSO counts
        // as reported after the end.
        for (int i = 0; i < int(qtc->qtcSeries()->qtcs.size()); ++i)
            qtc->setQtcSent(i, true);
        QLError error;
        EXPECT_TRUE(qtc->endQtcSeries(&error)) << error.recoverySuggestion.toStdString();
        // An empty record stands for "nothing stored", because last() must not be called on an
        // empty list. The caller's check on qtcs.size() then fails in place of the whole test
        // program.
        return log.storedQtcSeries().isEmpty() ? QtcSeriesRecord() : log.storedQtcSeries().last();
    }
    // A received series of n typed rows from `sender`, ended.
    void receiveSeries(Log& log, const QString& sender, int n, qint64 number = 1)
    {
        QtcSeriesController* qtc = log.qtcSeriesController();
        setHisCall(log, sender);
        qtc->newQtcSeries(positionOf(log)->hisCallToSend(), positionOf(log)->transmitFocusQso());
        // The open series is edited in place, as typing would do. Its rows are resized to n
        // whatever number newQtcSeries made from the remaining quota. Row i is W<i>XX at 1200 + i
        // with serial 100 + i, so row 3 is W3XX, 1203, 103. The identifier stays null, since the
        // reported QSOs are in the sender's log.
        QtcSeriesRecord* open = qtc->qtcSeries();
        open->seriesNumber = number;
        open->qtcs.resize(n);
        for (int i = 0; i < n; ++i)
            open->qtcs[i] = QtcRecord{0, {}, QStringLiteral("W%1XX").arg(i), 1200 + i, 100 + i};
        open->seriesCount = n;
        QLError error;
        EXPECT_TRUE(qtc->endQtcSeries(&error)) << error.recoverySuggestion.toStdString();
    }
    static const PersistentQso* qsoWith(const Log& log, const QUuid& id)
    {
        for (const PersistentQso& q : log.persistentQsos())
            if (q.identifier == id)
                return &q;
        return nullptr;
    }
};

// ---- records ----

TEST_F(QtcRecordsTest, SentAndReceivedSeriesSurviveReopeningWithEveryField)
{
    // QTC times are HHMM read as a number, so 00:07 becomes 7. The three QSOs, a minute apart,
    // give the 7, 8 and 9 checked below.
    profile.clock().setNow(QDateTime(QDate(2026, 8, 8), QTime(0, 7), Qt::UTC));
    auto sender = waeLog(false, QStringLiteral("K1AA"), QStringLiteral("sender.ql-binary"));
    for (const char* call : {"K2A", "K2B", "K2C"})
        logAt(*sender, QString::fromLatin1(call), QStringLiteral("12A"));
    // Differs from the 14025000 of the QSOs, so the check after reopening shows that the series
    // stored the radio's frequency and not that of a QSO.
    radioFrequency = 14012300;
    const QDateTime opened = profile.clock().now();
    const QtcSeriesRecord sent = sendSeries(*sender, QStringLiteral("DL1AA"));
    ASSERT_EQ(sent.qtcs.size(), 3);

    auto receiver = waeLog(true, QStringLiteral("DL1AA"), QStringLiteral("receiver.ql-binary"));
    receiveSeries(*receiver, QStringLiteral("K1ZZ"), 10, 7);

    // Both logs are read again from their files, so every check below is on stored data. One holds
    // QTCs linked to its own QSOs, the other typed QTCs without such a link.
    sender = reopen(sender);
    receiver = reopen(receiver);
    ASSERT_TRUE(sender && receiver);

    ASSERT_EQ(sender->storedQtcSeries().size(), 1);
    const QtcSeriesRecord& s = sender->storedQtcSeries().first();
    EXPECT_EQ(s.frequency, 14012300u);
    EXPECT_EQ(s.mode, QStringLiteral("CW"));
    EXPECT_EQ(s.receivedByCall, QStringLiteral("DL1AA"));
    EXPECT_EQ(s.sentByCall, QStringLiteral("K1AA"));
    EXPECT_EQ(s.seriesCount, 3);
    EXPECT_EQ(s.seriesNumber, 1);
    EXPECT_EQ(s.timeStamp, opened);
    ASSERT_EQ(s.qtcs.size(), 3);
    const QList<PersistentQso>& qsos = sender->persistentQsos();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Send order is the QSOs' order; each QTC's QSO has it as its QTC (did-QTC kept).
        EXPECT_EQ(s.qtcs[i].qsoIdentifier, qsos[i].identifier);
        EXPECT_EQ(s.qtcs[i].qsoCall, qsos[i].receivedExchange.call());
        EXPECT_EQ(s.qtcs[i].qsoHourMinute, std::optional<int>(7 + i));
        // The serial was logged as the text 12A; the QTC carries only its leading number, 12.
        EXPECT_EQ(s.qtcs[i].qsoSerial, std::optional<qint64>(12));
        EXPECT_TRUE(qsos[i].didQtc());
    }
    // Counts QTCs and not series: one series of three gives 3.
    EXPECT_EQ(sender->qtcCount(), 3);

    ASSERT_EQ(receiver->storedQtcSeries().size(), 1);
    const QtcSeriesRecord& r = receiver->storedQtcSeries().first();
    EXPECT_EQ(r.receivedByCall, QStringLiteral("DL1AA"));
    EXPECT_EQ(r.sentByCall, QStringLiteral("K1ZZ"));
    EXPECT_EQ(r.seriesNumber, 7);
    EXPECT_EQ(r.seriesCount, 10);
    ASSERT_EQ(r.qtcs.size(), 10);
    for (int i = 0; i < 10; ++i) {
        // A received QTC reports a QSO that the other station made, so there is none in this log
        // to point to. The null identifier has to survive the round trip as null.
        EXPECT_TRUE(r.qtcs[i].qsoIdentifier.isNull());
        EXPECT_EQ(r.qtcs[i].qsoCall, QStringLiteral("W%1XX").arg(i));
        EXPECT_EQ(r.qtcs[i].qsoHourMinute, std::optional<int>(1200 + i));
        EXPECT_EQ(r.qtcs[i].qsoSerial, std::optional<qint64>(100 + i));
    }
}

TEST_F(QtcRecordsTest, DeletingASeriesFreesItsQsosForTheNextSeries)
{
    auto log = waeLog(false, QStringLiteral("K1AA"));
    for (const char* call : {"K2A", "K2B", "K2C", "K2D"})
        logAt(*log, QString::fromLatin1(call));
    QtcSeriesController* qtc = log->qtcSeriesController();
    const QtcSeriesRecord first = sendSeries(*log, QStringLiteral("DL1AA"));
    ASSERT_EQ(first.qtcs.size(), 4);
    EXPECT_EQ(qtc->unsentQtcsCount(), 0);

    QLError error;
    // Deletion goes by the stored row id, and it must undo both effects of the series: the did-QTC
    // flag of its four QSOs and the four QTCs counted against DL1AA's ten.
    ASSERT_TRUE(qtc->deleteStoredSeries(first.rowId, &error)) << error.recoverySuggestion.toStdString();
    EXPECT_EQ(log->qtcCount(), 0);
    for (const PersistentQso& q : log->persistentQsos())
        EXPECT_FALSE(q.didQtc()) << q.receivedExchange.call().toStdString();
    EXPECT_EQ(qtc->unsentQtcsCount(), 4);
    EXPECT_EQ(qtc->neededQtcCountForReceiver(QStringLiteral("DL1AA")), 10);

    // Opening a series to another station shows that the freed QSOs can be reported anew. It is
    // abandoned afterwards, so nothing it did may reach the file before the reopening below.
    setHisCall(*log, QStringLiteral("F1AA"));
    qtc->newQtcSeries(positionOf(log)->hisCallToSend(), positionOf(log)->transmitFocusQso());
    EXPECT_EQ(qtc->qtcSeries()->qtcs.size(), 4);
    // The freed flags are in the file too.
    qtc->abandonQtcSeries();
    log = reopen(log);
    for (const PersistentQso& q : log->persistentQsos())
        EXPECT_FALSE(q.didQtc());
}

TEST_F(QtcRecordsTest, TheStoreRefusesASecondQtcForAQso)
{
    auto log = waeLog(false, QStringLiteral("K1AA"));
    logAt(*log, QStringLiteral("K2A"));
    const QtcSeriesRecord first = sendSeries(*log, QStringLiteral("DL1AA"));
    ASSERT_EQ(first.qtcs.size(), 1);

    // The copy gets row id 0, so it is offered as a new series, and another receiver, who has a
    // full quota. What is left to refuse is the link to K2A, a QSO that already has its QTC.
    QtcSeriesRecord again = first;
    again.rowId = 0;
    again.receivedByCall = QStringLiteral("F1AA");
    QLError error;
    EXPECT_FALSE(log->storeQtcSeries(again, &error));
    EXPECT_FALSE(error.description.isEmpty());
    EXPECT_EQ(log->qtcCount(), 1);
    // The table is checked as well as the list in memory, because a refusal in the middle of
    // storing must not leave a series row without its QTC.
    EXPECT_EQ(log->store().count(QStringLiteral("QtcSeries")), 1);
    EXPECT_EQ(log->storedQtcSeries().size(), 1);
}

TEST_F(QtcRecordsTest, TruncatingDeletesEverySeriesAndEmptiesTheRefusedCalls)
{
    auto log = waeLog(true, QStringLiteral("DL1AA"));
    receiveSeries(*log, QStringLiteral("K1ZZ"), 10);
    // K1ZZ is in the set because its ten QTCs used up its quota. W9XX is put in by hand with no
    // series behind it, so dropping only the calls of deleted series would not be enough to empty
    // the set.
    log->refusedQtcCallSet().insert(QStringLiteral("W9XX"));
    ASSERT_TRUE(log->refusedQtcCallSet().contains(QStringLiteral("K1ZZ")));

    ASSERT_TRUE(log->doTruncateLog());
    EXPECT_TRUE(log->storedQtcSeries().isEmpty());
    EXPECT_EQ(log->store().count(QStringLiteral("QtcSeries")), 0);
    EXPECT_EQ(log->qtcCount(), 0);
    EXPECT_TRUE(log->refusedQtcCallSet().isEmpty());
    EXPECT_EQ(log->qtcSeriesController()->neededQtcCountForSender(QStringLiteral("K1ZZ")), 10);
    EXPECT_TRUE(log->qtcSeriesController()->canDoQtcs(QStringLiteral("K1ZZ")));
    // The emptied log keeps its radio for the next series.
    radioFrequency = 3512000;
    setHisCall(*log, QStringLiteral("K1ZZ"));
    log->qtcSeriesController()->newQtcSeries(positionOf(log)->hisCallToSend(), positionOf(log)->transmitFocusQso());
    EXPECT_EQ(log->qtcSeriesController()->qtcSeries()->frequency, 3512000u);
}

// ---- schema ----

// A version-1 log made from the version-1 schema text: three QSOs and one least series row.
void writeVersion1File(const QString& path, const QString& contestName, QList<QUuid>* ids)
{
    RawFile f(path);
    f.exec(QStringLiteral("PRAGMA application_id = %1").arg(LogStore::kApplicationId));
    // This number is what marks the file as an older one; the tests expect it to be 2 after a
    // successful opening and still 1 after a failed migration.
    f.exec(QStringLiteral("PRAGMA user_version = 1"));
    for (const QString& sql : LogStore::schemaStatements(1))
        f.exec(sql);
    Exchange own;
    own.setCall(QStringLiteral("K1AA"));
    // An INSERT without a column list depends on the column order of the version-1 statements run
    // just above, so these rows have to stay in step with that schema text and not with the newest
    // one.
    f.exec(QStringLiteral("INSERT INTO Category VALUES ('','All','CW','','','','',?,'','','')"), {own.storedBytes()});

    f.exec(QStringLiteral("INSERT INTO Me (call) VALUES ('K1AA')"));
    f.exec(QStringLiteral("INSERT INTO Summary VALUES (0, ?, '', '', 4, 0)"), {contestName});
    f.exec(QStringLiteral("INSERT INTO Operator VALUES ('K1AA')"));
    const qint64 start = QDateTime(QDate(2026, 8, 8), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    // The event row gets the time 3600000 ms before the first QSO, which is 00:00 UTC, so the QSOs
    // at 01:00, 01:01 and 01:02 come after it.
    f.exec(QStringLiteral("INSERT INTO ContestEvent VALUES (0, ?, 172800, 600, 0, 'CW', 'All')"), {start - 3600000});
    // Writes K2A, K2B and K2C with serials 10, 11 and 12, a minute apart and with no flags set.
    // The ids are appended in row order, so a test can compare ids[i] with QSO i of the opened
    // log.
    for (int i = 0; i < 3; ++i) {
        Exchange received;
        received.setCall(QStringLiteral("K2%1").arg(QChar(u'A' + i)));
        received.setSerial(QString::number(10 + i));
        const QUuid id = QUuid::createUuid();
        ids->append(id);
        f.exec(QStringLiteral("INSERT INTO PersistentQso (identifier, timeStamp, mainReceiveFrequency, "
                              "subReceiveFrequency, transmitFrequency, mode, receivedExchange, sentExchange, notes, "
                              "operatorCall, stationName, flags) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
               {id.toString(QUuid::WithoutBraces), start + i * 60000, 14025000, 0, 14025000, QStringLiteral("CW"),
                received.storedBytes(), own.storedBytes(), QString(""), QStringLiteral("K1AA"),
                QStringLiteral("Station A"), 0});
    }
    // A version-1 series row has just these two values. Whatever else a migrated series shows must
    // come from the defaults of the migration.
    f.exec(QStringLiteral("INSERT INTO QtcSeries VALUES (1, ?)"), {start});
}

TEST_F(QtcRecordsTest, NewLogsAreWrittenAtSchemaVersion2)
{
    auto log = waeLog(false, QStringLiteral("K1AA"));
    const QString file = log->filePath();
    // Closed first, so the version is read from the finished file.
    log->close();
    EXPECT_EQ(schemaVersionOf(file), 2);
}

TEST_F(QtcRecordsTest, AVersion1FileOpensMigratedWithEveryQso)
{
    rulesTemplate->name = QStringLiteral("Test WAE Outside");
    QList<QUuid> ids;
    writeVersion1File(path(), rulesTemplate->name, &ids);
    QLError error;
    LogSession log = Log::openFile(path(), waeEnv(), &error);
    ASSERT_TRUE(log) << error.recoverySuggestion.toStdString();
    ASSERT_EQ(log->qsoCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log->persistentQsos()[i].identifier, ids[i]);
        EXPECT_EQ(log->persistentQsos()[i].receivedExchange.serial(), QString::number(10 + i));
    }
    // The old row must not be dropped for being incomplete: it keeps its time, while the fields
    // that version 1 did not have read as empty or 0 and its QTC list is empty.
    ASSERT_EQ(log->storedQtcSeries().size(), 1);
    const QtcSeriesRecord& old = log->storedQtcSeries().first();
    EXPECT_EQ(old.timeStamp, QDateTime(QDate(2026, 8, 8), QTime(1, 0), Qt::UTC));
    EXPECT_TRUE(old.mode.isEmpty());
    EXPECT_TRUE(old.receivedByCall.isEmpty());
    EXPECT_EQ(old.seriesCount, 0);
    EXPECT_EQ(old.seriesNumber, 0);
    EXPECT_TRUE(old.qtcs.isEmpty());
    // The migrated file takes new records.
    attachRadio(*log);
    // The three old QSOs carry no did-QTC flag and the old series has no QTCs to count against a
    // quota, so all three go into this series. With the old row that makes two series after
    // reopening.
    EXPECT_EQ(sendSeries(*log, QStringLiteral("DL1AA")).qtcs.size(), 3);
    log = reopen(log);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->storedQtcSeries().size(), 2);
    const QString file = log->filePath();
    log->close();
    EXPECT_EQ(schemaVersionOf(file), 2);
}

TEST_F(QtcRecordsTest, AFileOfANewerVersionIsRefusedAndLeftAlone)
{
    auto log = waeLog(false, QStringLiteral("K1AA"));
    const QString file = log->filePath();
    log->close();
    {
        // The inner scope closes the raw connection before the file is hashed and opened.
        RawFile f(file);
        f.exec(QStringLiteral("PRAGMA user_version = 3"));
    }
    // Taken after the version was raised, so equal hashes mean that the refused opening wrote
    // nothing at all to the file.
    const QByteArray before = sha256(file);
    QLError error;
    EXPECT_FALSE(Log::openFile(file, waeEnv(), &error));
    EXPECT_TRUE(error.recoverySuggestion.contains(
        QStringLiteral("was written by a newer version of this program. Update the program to open it.")))
        << error.recoverySuggestion.toStdString();
    EXPECT_EQ(sha256(file), before);
}

TEST_F(QtcRecordsTest, AMigrationWhoseCommitFailsLeavesTheFileAtVersion1)
{
    rulesTemplate->name = QStringLiteral("Test WAE Outside");
    QList<QUuid> ids;
    writeVersion1File(path(), rulesTemplate->name, &ids);
    // The switch is static and thus shared by all logs of the process. Only an EXPECT stands
    // between setting and clearing it, so it is cleared even if the opening wrongly succeeds, and
    // the last opening in this test can commit.
    LogStore::setFailNextMigrationCommitForTesting(true);
    QLError error;
    EXPECT_FALSE(Log::openFile(path(), waeEnv(), &error));
    LogStore::setFailNextMigrationCommitForTesting(false);
    EXPECT_EQ(error.description, QStringLiteral("Unable to save the log"));
    EXPECT_EQ(schemaVersionOf(path()), 1);
    {
        RawFile f(path());
        EXPECT_EQ(f.scalar(QStringLiteral("SELECT count(*) FROM PersistentQso")).toInt(), 3);
        // Version 1 has no mode column, so this query has to fail. A valid count would mean that
        // columns were added while the version number stayed at 1.
        EXPECT_FALSE(f.scalar(QStringLiteral("SELECT count(mode) FROM QtcSeries")).isValid()) << "half migrated";
    }
    // Once the store can write, the same file opens migrated.
    LogSession log = Log::openFile(path(), waeEnv(), &error);
    ASSERT_TRUE(log) << error.recoverySuggestion.toStdString();
    EXPECT_EQ(log->qsoCount(), 3);
}

TEST_F(QtcRecordsTest, ADidQtcFlagWithoutAStoredQtcIsClearedOnOpen)
{
    auto log = waeLog(false, QStringLiteral("K1AA"));
    for (const char* call : {"K2A", "K2B", "K2C"})
        logAt(*log, QString::fromLatin1(call));
    setHisCall(*log, QStringLiteral("DL1AA"));
    log->qtcSeriesController()->newQtcSeries(positionOf(log)->hisCallToSend(), positionOf(log)->transmitFocusQso());
    log->qtcSeriesController()->setQtcSent(0, true); // K2A: reported, kept below
    ASSERT_TRUE(log->qtcSeriesController()->endQtcSeries(nullptr));
    const QString file = log->filePath();
    log->close();
    log.reset();
    {
        RawFile f(file); // what a crash in the middle of a series may leave: flags without QTCs
        // Bit 16 is the did-QTC flag. The OR sets it on all three QSOs and changes nothing for
        // K2A, which has it from the series just ended.
        f.exec(QStringLiteral("UPDATE PersistentQso SET flags = flags | 16"));
    }
    QLError error;
    log = Log::openFile(file, waeEnv(), &error);
    ASSERT_TRUE(log);
    const QList<PersistentQso>& q = log->persistentQsos();
    EXPECT_TRUE(q[0].didQtc());
    EXPECT_FALSE(q[1].didQtc());
    EXPECT_FALSE(q[2].didQtc());
    log->close();
    RawFile f(file);
    // Read from the file after closing, which shows that the clearing was saved and not only done
    // in memory. The one row left is K2A, whose QTC is stored.
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT count(*) FROM PersistentQso WHERE flags & 16")).toInt(), 1);
}

// ---- numbering and filling ----

TEST_F(QtcRecordsTest, SentSeriesAreNumberedAboveTheHighestStoredOne)
{
    auto log = waeLog(false, QStringLiteral("K1AA"));
    QtcSeriesController* qtc = log->qtcSeriesController();
    QList<qint64> rows;
    for (int n = 1; n <= 3; ++n) {
        // One new QSO per round, as the earlier ones are already reported; each series thus holds
        // a single QTC.
        logAt(*log, QStringLiteral("K2%1").arg(n));
        const QtcSeriesRecord s = sendSeries(*log, QStringLiteral("DL1AA"));
        EXPECT_EQ(s.seriesNumber, n);
        rows.append(s.rowId);
    }
    QLError error;
    // Removes number 2 of 1, 2 and 3. The next number is the highest stored plus one, 3 + 1 = 4;
    // counting the two remaining series would give 3 and repeat a number in use.
    ASSERT_TRUE(qtc->deleteStoredSeries(rows[1], &error));
    setHisCall(*log, QStringLiteral("F1AA"));
    qtc->newQtcSeries(positionOf(log)->hisCallToSend(), positionOf(log)->transmitFocusQso());
    EXPECT_EQ(qtc->qtcSeries()->seriesNumber, 4);

    auto europe = waeLog(true, QStringLiteral("DL1AA"), QStringLiteral("eu.ql-binary"));
    setHisCall(*europe, QStringLiteral("K1ZZ"));
    europe->qtcSeriesController()->newQtcSeries(positionOf(europe)->hisCallToSend(), positionOf(europe)->transmitFocusQso());
    // A received series has the sender's number, which is not known when the series opens, so it
    // starts at 0 until it is entered.
    EXPECT_EQ(europe->qtcSeriesController()->qtcSeries()->seriesNumber, 0);
}

TEST_F(QtcRecordsTest, ASentSeriesTakesTheOldestReportableQsos)
{
    profile.clock().setNow(QDateTime(QDate(2026, 8, 8), QTime(0, 7), Qt::UTC));
    auto log = waeLog(false, QStringLiteral("K1AA"));
    logAt(*log, QStringLiteral("K2A"), QStringLiteral("12A")); // 00:07
    logAt(*log, QStringLiteral("DL1AA"), QStringLiteral("5"));  // with the receiver
    logAt(*log, QStringLiteral("K2A"), QStringLiteral("13"));   // duplicate
    logAt(*log, QStringLiteral("K2B"), QStringLiteral("A12"));
    logAt(*log, QStringLiteral("K2S"), QStringLiteral("7"), QStringLiteral("CW"), QStringLiteral("X-QSO")); // suspect
    logAt(*log, QStringLiteral("K2C"), QStringLiteral("0099"));
    logAt(*log, QStringLiteral("K2D"), QStringLiteral("3"));
    ASSERT_TRUE(log->persistentQsos()[2].isDuplicateQso());
    ASSERT_TRUE(log->persistentQsos()[4].isSuspectQso());
    QtcSeriesController* qtc = log->qtcSeriesController();
    // Seven QSOs less the duplicate K2A and the suspect K2S leave five. No receiver is given here,
    // so the QSO with DL1AA counts although it cannot be reported to DL1AA itself.
    EXPECT_EQ(qtc->unsentQtcsCount(), 5); // the receiver's QSO counts here

    // A quota of 3 left for the receiver.
    QtcSeriesRecord earlier;
    // Seven QTCs without QSO identifiers: they use up 7 of DL1AA's ten but mark none of the QSOs
    // above as reported.
    earlier.receivedByCall = QStringLiteral("DL1AA");
    earlier.sentByCall = QStringLiteral("K1AA");
    earlier.seriesNumber = 1;
    earlier.qtcs.resize(7);
    for (QtcRecord& r : earlier.qtcs)
        r.qsoCall = QStringLiteral("W0OLD");
    QLError error;
    ASSERT_TRUE(log->storeQtcSeries(earlier, &error));

    radioFrequency = 7012000;
    radioMode = QStringLiteral("CW");
    profile.clock().setNow(QDateTime(QDate(2026, 8, 8), QTime(3, 0), Qt::UTC));
    setHisCall(*log, QStringLiteral("DL1AA"));
    qtc->newQtcSeries(positionOf(log)->hisCallToSend(), positionOf(log)->transmitFocusQso());
    const QtcSeriesRecord* s = qtc->qtcSeries();
    ASSERT_TRUE(s);
    // Four QSOs could go to DL1AA: K2A, K2B, K2C and K2D. The quota leaves 10 - 7 = 3, so the
    // oldest three are taken and K2D stays behind.
    EXPECT_EQ(s->seriesCount, 3);
    EXPECT_EQ(s->seriesNumber, 2);
    EXPECT_EQ(s->frequency, 7012000u);
    EXPECT_EQ(s->mode, QStringLiteral("CW"));
    EXPECT_EQ(s->timeStamp, QDateTime(QDate(2026, 8, 8), QTime(3, 0), Qt::UTC));
    struct Expected {
        const char* call;
        int hourMinute;
        qint64 serial;
    };
    // K2A was logged first, at 00:07, with 12A, giving 7 and 12. K2B was fourth, at 00:10, and A12
    // does not begin with a digit, giving 0. K2C was sixth, at 00:12, and 0099 loses its leading
    // zeros.
    const Expected expected[] = {{"K2A", 7, 12}, {"K2B", 10, 0}, {"K2C", 12, 99}};
    ASSERT_EQ(s->qtcs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s->qtcs[i].qsoCall, QString::fromLatin1(expected[i].call));
        EXPECT_EQ(s->qtcs[i].qsoHourMinute, std::optional<int>(expected[i].hourMinute));
        EXPECT_EQ(s->qtcs[i].qsoSerial, std::optional<qint64>(expected[i].serial));
    }
    // The open series' QTCs count while it is open.
    EXPECT_EQ(qtc->neededQtcCountForReceiver(QStringLiteral("DL1AA")), 0);
    // Of the five, three are in the open series; the QSO with DL1AA and K2D remain.
    EXPECT_EQ(qtc->unsentQtcsCount(), 2);
}

TEST_F(QtcRecordsTest, ASeriesAskedForWithNoQuotaLeftIsEmpty)
{
    auto log = waeLog(false, QStringLiteral("K1AA"));
    for (int i = 0; i < 12; ++i)
        logAt(*log, QStringLiteral("K3%1A").arg(i));
    // Ten of the twelve QSOs go out and two stay unreported, so the empty series below is due to
    // the quota and not to a lack of QSOs.
    EXPECT_EQ(sendSeries(*log, QStringLiteral("DL1AA")).qtcs.size(), 10);
    // Created just before the request under test, so it is listening when the zero-QTC message is
    // written.
    DiagnosticCapture diagnostics;
    setHisCall(*log, QStringLiteral("DL1AA"));
    QtcSeriesController* qtc = log->qtcSeriesController();
    qtc->newQtcSeries(positionOf(log)->hisCallToSend(), positionOf(log)->transmitFocusQso());
    EXPECT_TRUE(diagnostics.contains(QStringLiteral("populateSentSeriesQtcsSet got request for zero QTCs")));
    // The request still opens a series, one with no rows, so qtcSeries() can be used without a
    // null check here.
    EXPECT_EQ(qtc->qtcSeries()->seriesCount, 0);
    EXPECT_TRUE(qtc->qtcSeries()->qtcs.isEmpty());
}

// ---- quotas and eligibility ----

TEST_F(QtcRecordsTest, AStationWhoseQuotaIsUsedUpCanDoNoMoreQtcs)
{
    auto log = waeLog(true, QStringLiteral("DL1AA"));
    QtcSeriesController* qtc = log->qtcSeriesController();
    receiveSeries(*log, QStringLiteral("K1ZZ"), 7);
    // Each sender has ten QTCs towards this entrant: 10 - 7 = 3.
    EXPECT_EQ(qtc->neededQtcCountForSender(QStringLiteral("K1ZZ")), 3);
    // A received series from a sender that has sent 7: three blank rows.
    setHisCall(*log, QStringLiteral("K1ZZ"));
    qtc->newQtcSeries(positionOf(log)->hisCallToSend(), positionOf(log)->transmitFocusQso());
    ASSERT_EQ(qtc->qtcSeries()->qtcs.size(), 3);
    for (const QtcRecord& r : qtc->qtcSeries()->qtcs) {
        EXPECT_EQ(r.qsoCall, QStringLiteral(""));
        EXPECT_FALSE(r.qsoHourMinute);
        EXPECT_FALSE(r.qsoSerial);
    }
    // The three blank rows count at once, 10 - 7 - 3 = 0, although nothing is typed in them.
    // Abandoning the series gives them back, which is why K1ZZ can still do QTCs at the end of
    // this test.
    EXPECT_EQ(qtc->neededQtcCountForSender(QStringLiteral("K1ZZ")), 0) << "the open series counts";
    qtc->abandonQtcSeries();

    // 6 + 4 from another station.
    receiveSeries(*log, QStringLiteral("W1AW"), 6);
    receiveSeries(*log, QStringLiteral("W1AW"), 4);
    // The quota adds up over series: 6 + 4 = 10 leaves none.
    EXPECT_EQ(qtc->neededQtcCountForSender(QStringLiteral("W1AW")), 0);
    qtc->buildCanNotDoQTCsList();
    EXPECT_TRUE(qtc->canNotDoQTCsCalls().contains(QStringLiteral("W1AW")));
    EXPECT_TRUE(log->refusedQtcCallSet().contains(QStringLiteral("W1AW")));
    EXPECT_FALSE(qtc->canDoQtcs(QStringLiteral("W1AW")));
    EXPECT_TRUE(qtc->canDoQtcs(QStringLiteral("K1ZZ")));
    // The two directions are counted apart. W1AW has sent ten QTCs but received none, so as a
    // receiver it still has all ten.
    EXPECT_EQ(qtc->neededQtcCountForReceiver(QStringLiteral("W1AW")), 10);
}

TEST_F(QtcRecordsTest, WildcardCallsMatchOnlyThemselves)
{
    auto log = waeLog(false, QStringLiteral("K1AA"));
    for (const char* call : {"DL1AA", "DL*", "K2A", "K2B"})
        logAt(*log, QString::fromLatin1(call));
    QtcSeriesController* qtc = log->qtcSeriesController();
    // Series to "DL*": only the QSO with "DL*" itself is left out.
    setHisCall(*log, QStringLiteral("DL*"));
    qtc->newQtcSeries(positionOf(log)->hisCallToSend(), positionOf(log)->transmitFocusQso());
    QStringList calls;
    for (const QtcRecord& r : qtc->qtcSeries()->qtcs)
        calls.append(r.qsoCall);
    // If the receiver's call were taken as a pattern, DL1AA would match DL* and be left out too.
    EXPECT_EQ(calls, (QStringList{"DL1AA", "K2A", "K2B"}));
    QLError error;
    for (int i = 0; i < 3; ++i)
        qtc->setQtcSent(i, true);
    ASSERT_TRUE(qtc->endQtcSeries(&error));
    struct Case {
        const char* call;
        qint64 receiverQuota;
    };
    // Three QTCs went to DL*, so only that exact call drops to 10 - 3 = 7. Any of the others would
    // also read 7 if its *, ? or % matched the stored call. None of these calls has sent a QTC, so
    // as senders they all keep ten.
    for (const Case& c : {Case{"DL*", 7}, Case{"DL1AA", 10}, Case{"?", 10}, Case{"*", 10}, Case{"DL%", 10}}) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(qtc->neededQtcCountForReceiver(QString::fromLatin1(c.call)), c.receiverQuota);
        EXPECT_EQ(qtc->neededQtcCountForSender(QString::fromLatin1(c.call)), 10);
    }
    EXPECT_EQ(qtc->neededQtcCountForSender(QStringLiteral("K1AA")), 7);
}

TEST_F(QtcRecordsTest, CanDoQtcsNeedsAValidCallOnTheOtherSide)
{
    struct Case {
        bool entrantInEurope;
        const char* call;
        bool expected;
    };
    // QTCs pass between Europe and the rest of the world, so an entrant outside needs a European
    // call and one inside a call from elsewhere. A call that is not valid is refused whichever
    // side the entrant is on.
    const Case cases[] = {
        {false, "DL1AA", true}, {false, "G4ABC", true},  {false, "K1ZZ", false}, {false, "JA1XYZ", false},
        {false, "", false},     {false, "12345", false}, {true, "K1ZZ", true},   {true, "JA1XYZ", true},
        {true, "DL1AA", false}, {true, "F5ABC", false},  {true, "??", false},
    };
    auto outside = waeLog(false, QStringLiteral("K1AA"), QStringLiteral("out.ql-binary"));
    auto inside = waeLog(true, QStringLiteral("DL1AA"), QStringLiteral("in.ql-binary"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + (c.entrantInEurope ? " (entrant in Europe)" : ""));
        Log& log = c.entrantInEurope ? *inside : *outside;
        EXPECT_EQ(log.qtcSeriesController()->canDoQtcs(QString::fromLatin1(c.call)), c.expected);
    }
}

TEST_F(QtcRecordsTest, TheLogSetsTheCanDoQtcsFlagOnlyOnAWaeLogsQsosInTheCategoryMode)
{
    // Both modes have to be in the template before the log is created; the category is then
    // narrowed to CW, which makes the SSB QSO one of another mode.
    rulesTemplate->modes = {QStringLiteral("CW"), QStringLiteral("SSB")};
    auto mixed = waeLog(false, QStringLiteral("K1AA"), QStringLiteral("mixed.ql-binary"));
    QLError error;
    ASSERT_TRUE(mixed->setCategoryMode(QStringLiteral("CW"), &error)) << error.recoverySuggestion.toStdString();
    mixed->rescoreLog();
    logAt(*mixed, QStringLiteral("DL1AA"), QStringLiteral("1"), QStringLiteral("CW"));
    // Each refused QSO fails on one ground only: F5ABC is in Europe but on SSB, and K2A is on CW
    // but on the entrant's own side.
    logAt(*mixed, QStringLiteral("F5ABC"), QStringLiteral("1"), QStringLiteral("SSB"));
    logAt(*mixed, QStringLiteral("K2A"), QStringLiteral("1"), QStringLiteral("CW"));
    mixed->rescoreLog();
    const QList<PersistentQso>& q = mixed->persistentQsos();
    ASSERT_EQ(q.size(), 3);
    EXPECT_TRUE(q[0].canDoQtcs());
    EXPECT_FALSE(q[1].canDoQtcs()) << "another mode than the category's";
    EXPECT_FALSE(q[2].canDoQtcs()) << "both outside Europe";

    // A log of another contest never carries the flag, whatever its file says.
    rulesTemplate->name = QStringLiteral("Plain Contest");
    rulesTemplate->modes = {QStringLiteral("CW")};
    auto plain = newLog(QStringLiteral("plain.ql-binary"));
    logAt(*plain, QStringLiteral("DL1AA"));
    EXPECT_FALSE(plain->persistentQsos().first().canDoQtcs());
    EXPECT_FALSE(plain->qtcSeriesController());
}

// ---- bad input ----

TEST_F(QtcRecordsTest, AFailedSeriesFetchShowsTheLogsAlertAndEveryQuotaReadsTen)
{
    auto log = waeLog(true, QStringLiteral("DL1AA"));
    receiveSeries(*log, QStringLiteral("K1ZZ"), 10);
    QtcSeriesController* qtc = log->qtcSeriesController();
    // Shows that the ten QTCs are counted before the fetch fails, so the 10 read at the end is a
    // real change.
    ASSERT_EQ(qtc->neededQtcCountForSender(QStringLiteral("K1ZZ")), 0);
    {
        // Renames the table behind the open log through a second connection, so the log's next
        // query for QtcSeries cannot find it.
        RawFile f(log->filePath());
        f.exec(QStringLiteral("ALTER TABLE QtcSeries RENAME TO QtcSeriesGone"));
    }
    // Drops earlier alerts, so the single one expected below belongs to this fetch.
    profile.alerts().errors.clear();
    log->fetchQtcSeries();
    ASSERT_EQ(profile.alerts().errors.size(), 1);
    EXPECT_EQ(profile.alerts().errors.first().description,
              QStringLiteral("Unable to fetch items named QtcSeries from your log"));
    EXPECT_EQ(profile.alerts().errors.first().recoverySuggestion,
              QStringLiteral("This should never happen and your log is probably damaged."));
    // After the failed fetch no series is counted, so the quota is back at 10 - 0, for senders and
    // receivers alike.
    EXPECT_EQ(qtc->neededQtcCountForSender(QStringLiteral("K1ZZ")), 10);
    EXPECT_EQ(qtc->neededQtcCountForReceiver(QStringLiteral("DL1AA")), 10);
}

// ---- the rules' view ----

TEST_F(QtcRecordsTest, StoredSeriesAppearInTheRulesSnapshotInSendOrder)
{
    auto log = waeLog(false, QStringLiteral("K1AA"));
    for (const char* call : {"K2A", "K2B", "K2C"})
        logAt(*log, QString::fromLatin1(call), QStringLiteral("7"));
    profile.clock().advance(600);
    sendSeries(*log, QStringLiteral("DL1AA"));
    // Logging K2D also moves the clock on by a minute, which makes the second series later than
    // the first, as the comparison of the time stamps needs.
    logAt(*log, QStringLiteral("K2D"));
    sendSeries(*log, QStringLiteral("F1AA"));
    log->rescoreLog();

    const QList<LoggedQtcSeries> snapshot = log->contestRules()->log()->qtcSeries();
    ASSERT_EQ(snapshot.size(), 2);
    EXPECT_EQ(snapshot[0].receivedByCall, QStringLiteral("DL1AA"));
    EXPECT_EQ(snapshot[1].receivedByCall, QStringLiteral("F1AA"));
    EXPECT_LT(snapshot[0].timeStamp, snapshot[1].timeStamp);
    ASSERT_EQ(snapshot[0].qtcs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // In the rules' view a QTC points to its QSO by row id, where the stored record uses the
        // identifier.
        EXPECT_EQ(snapshot[0].qtcs[i].qsoRowId, log->persistentQsos()[i].rowId);
        EXPECT_EQ(snapshot[0].qtcs[i].qsoCall, log->persistentQsos()[i].receivedExchange.call());
        EXPECT_EQ(snapshot[0].qtcs[i].qsoSerial, std::optional<qint64>(7));
    }
    // K2A, K2B and K2C went to DL1AA, and a QSO is reported once in the whole log and not once per
    // receiver. That leaves F1AA only K2D.
    ASSERT_EQ(snapshot[1].qtcs.size(), 1);
    EXPECT_EQ(snapshot[1].qtcs[0].qsoCall, QStringLiteral("K2D"));
    EXPECT_EQ(log->qtcCount(), 4);
}

// ---- kill -9 ----

class QtcCrashTest : public QtcRecordsTest {
protected:
    void SetUp() override
    {
        QtcRecordsTest::SetUp();
        // Skipping in SetUp keeps the test body from running, but TearDown still runs, so the base
        // SetUp is done first.
        if (!QFileInfo::exists(QStringLiteral(QL_LOG_CHILD_PATH)))
            GTEST_SKIP() << "log child program not built";
    }
    // Runs the child until it prints a line starting with `until`, then kills it (SIGKILL).
    QByteArray runAndKill(const QStringList& args, const QByteArray& until)
    {
        QProcess p;
        p.start(QStringLiteral(QL_LOG_CHILD_PATH), args);
        EXPECT_TRUE(p.waitForStarted());
        // Output may come in pieces, so the marker is looked for in all that has arrived. The loop
        // also ends when the child exits by itself, which is why the callers check the returned
        // text for the marker.
        QByteArray out;
        while (!out.contains(until) && p.state() == QProcess::Running) {
            p.waitForReadyRead(30000);
            out += p.readAllStandardOutput();
        }
        p.kill();
        // The file may be opened only after the child is really gone; until then it could still
        // hold its database locks.
        p.waitForFinished();
        return out + p.readAllStandardOutput();
    }
    QByteArray run(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(QL_LOG_CHILD_PATH), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.readAllStandardOutput();
    }
    LogEnvironment childEnv()
    {
        LogEnvironment e = env();
        // The child makes its logs under the contest name of ChildWaeRules, which the factory of
        // waeEnv does not know, so opening them here needs this factory.
        e.rulesFactory = [](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
            if (name == QLatin1String(ChildWaeRules::kName))
                return ChildWaeRules::create(log, name);
            if (name == u"General Logging")
                return LogContestRules::generalLogging(log);
            return nullptr;
        };
        return e;
    }
};

TEST_F(QtcCrashTest, KilledDuringTheMigrationTheFileIsVersion1OrWhole)
{
    rulesTemplate->name = QStringLiteral("Test WAE Outside");
    QList<QUuid> ids;
    writeVersion1File(path(), rulesTemplate->name, &ids);
    // The child is killed when it reports that the migration is under way, with the changes not
    // yet committed.
    const QByteArray out = runAndKill({"migrate-pause", path()}, "migrating");
    ASSERT_TRUE(out.contains("migrating")) << out.toStdString();
    {
        // A new connection does not see an unfinished transaction, so it finds version 1, the old
        // columns and all three QSOs. The scope closes it before the log opens the file and
        // migrates it in the normal way.
        RawFile f(path());
        const int version = f.scalar(QStringLiteral("PRAGMA user_version")).toInt();
        EXPECT_EQ(version, 1);
        EXPECT_FALSE(f.scalar(QStringLiteral("SELECT count(mode) FROM QtcSeries")).isValid()) << "half migrated";
        EXPECT_EQ(f.scalar(QStringLiteral("SELECT count(*) FROM PersistentQso")).toInt(), 3);
    }
    QLError error;
    LogSession log = Log::openFile(path(), waeEnv(), &error);
    ASSERT_TRUE(log) << error.recoverySuggestion.toStdString();
    EXPECT_EQ(log->qsoCount(), 3);
    EXPECT_EQ(log->storedQtcSeries().size(), 1);
}

TEST_F(QtcCrashTest, KilledWhileASeriesIsOpenTheFileHoldsTheQsoAndNoPartOfTheSeries)
{
    ASSERT_EQ(run({"wae-create", path()}).trimmed(), QByteArray("created"));
    const QByteArray out = runAndKill({"qtc-open", path()}, "logged");
    ASSERT_TRUE(out.contains("logged 3")) << out.toStdString();
    QLError error;
    LogSession log = Log::openFile(path(), childEnv(), &error);
    ASSERT_TRUE(log) << error.recoverySuggestion.toStdString();
    // K9NEW is the fourth QSO. It has to be in the file although the open series is lost, so
    // logging a QSO must not wait for the series to end.
    ASSERT_EQ(log->qsoCount(), 4);
    EXPECT_EQ(log->persistentQsos().last().receivedExchange.call(), QStringLiteral("K9NEW"));
    EXPECT_TRUE(log->storedQtcSeries().isEmpty());
    EXPECT_EQ(log->qtcCount(), 0);
    for (const PersistentQso& q : log->persistentQsos())
        EXPECT_FALSE(q.didQtc()) << q.receivedExchange.call().toStdString();
    log->close();
    RawFile f(path());
    // Opening a log clears did-QTC flags that have no stored QTC, so the file must be free of them
    // now whether or not the child had written any.
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT count(*) FROM PersistentQso WHERE flags & 16")).toInt(), 0);
}

TEST_F(QtcCrashTest, KilledRightAfterAnEndTheSeriesIsWhole)
{
    ASSERT_EQ(run({"wae-create", path()}).trimmed(), QByteArray("created"));
    // Killed as soon as the end is reported, so the records cannot owe their place in the file to
    // a later orderly closing of the log.
    const QByteArray out = runAndKill({"qtc-end", path()}, "ended");
    ASSERT_TRUE(out.contains("ended 1")) << out.toStdString();
    QLError error;
    LogSession log = Log::openFile(path(), childEnv(), &error);
    ASSERT_TRUE(log) << error.recoverySuggestion.toStdString();
    ASSERT_EQ(log->storedQtcSeries().size(), 1);
    const QtcSeriesRecord& s = log->storedQtcSeries().first();
    EXPECT_EQ(s.receivedByCall, QStringLiteral("DL1AA"));
    EXPECT_EQ(s.sentByCall, QStringLiteral("K1AA"));
    EXPECT_EQ(s.seriesNumber, 1);
    ASSERT_EQ(s.qtcs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.qtcs[i].qsoIdentifier, log->persistentQsos()[i].identifier);
        // Opening would have cleared a flag without a stored QTC, so a flag that is still set
        // shows that QSO, QTC and series were all saved.
        EXPECT_TRUE(log->persistentQsos()[i].didQtc());
    }
}

} // namespace

// ---- the program ----

#include "LogProgramTest.h"
#include "ui/MenuRouter.h"
#include "ui/log/LogTableModel.h"
#include "support/Positions.h"

namespace {

// Repeats the migration in the running program, with file choice and alerts going through the test
// profile. The directory is a member, so it is removed only after TearDown has stopped the program
// that uses its files.
class QtcProgramTest : public LogProgramTest {
protected:
    void SetUp() override { startProgram(QDateTime(QDate(2026, 8, 8), QTime(12, 0), Qt::UTC)); }
    void TearDown() override { stopProgram(); }
    QTemporaryDir dir;
};

TEST_F(QtcProgramTest, OpenLogMigratesAVersion1FileAndKeepsItsQsos)
{
    const QString file = dir.filePath(QStringLiteral("old.ql-binary"));
    QList<QUuid> ids;
    // General Logging is used because the program runs here without the factory of waeEnv, which
    // supplies the Test WAE names.
    writeVersion1File(file, QStringLiteral("General Logging"), &ids);

    // The answer has to be waiting before the menu action is triggered, since the action asks for
    // the file.
    profile.alerts().answerNextFile(file);
    app->menuRouter().action(QStringLiteral("File"), QStringLiteral("Open Log…"))->trigger();
    LogFixtureBase::settle();
    LogWindow* w = LogWindow::current();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->log()->qsoCount(), 3);
    ASSERT_EQ(w->tableModel()->rowCount(), 3);
    QStringList calls;
    for (const PersistentQso& q : w->log()->persistentQsos())
        calls.append(q.receivedExchange.call());
    EXPECT_EQ(calls, (QStringList{"K2A", "K2B", "K2C"}));
    EXPECT_EQ(w->log()->store().schemaVersion(), 2);

    LogDocumentController::shared().closeCurrentLog();
    LogFixtureBase::settle();
    // The log is closed before this, so the new version is seen in the file itself and not only in
    // the store's own report.
    EXPECT_EQ(schemaVersionOf(file), 2);
    // The second opening meets a version-2 file. It must find the same QSOs, and neither opening
    // may have raised an alert.
    profile.alerts().answerNextFile(file);
    app->menuRouter().action(QStringLiteral("File"), QStringLiteral("Open Log…"))->trigger();
    LogFixtureBase::settle();
    ASSERT_TRUE(LogWindow::current());
    EXPECT_EQ(LogWindow::current()->log()->qsoCount(), 3);
    EXPECT_EQ(LogWindow::current()->log()->store().schemaVersion(), 2);
    EXPECT_TRUE(profile.alerts().errors.isEmpty());
}

TEST_F(QtcProgramTest, AMigrationThatCannotBeWrittenShowsTheStoresAlertAndOpensNothing)
{
    const QString file = dir.filePath(QStringLiteral("old.ql-binary"));
    QList<QUuid> ids;
    writeVersion1File(file, QStringLiteral("General Logging"), &ids);
    LogStore::setFailNextMigrationCommitForTesting(true);
    profile.alerts().answerNextFile(file);
    app->menuRouter().action(QStringLiteral("File"), QStringLiteral("Open Log…"))->trigger();
    LogFixtureBase::settle();
    // Cleared ahead of the ASSERT below. A failing ASSERT leaves the test at once and would carry
    // the switch into the tests that follow.
    LogStore::setFailNextMigrationCommitForTesting(false);
    ASSERT_EQ(profile.alerts().errors.size(), 1);
    EXPECT_EQ(profile.alerts().errors.first().description, QStringLiteral("Unable to save the log"));
    EXPECT_FALSE(LogDocumentController::shared().currentLog());
    // The file has to be left as it was, so that it can be opened and migrated later.
    EXPECT_EQ(schemaVersionOf(file), 1);
    RawFile f(file);
    EXPECT_EQ(f.scalar(QStringLiteral("SELECT count(*) FROM PersistentQso")).toInt(), 3);
}

} // namespace
