#include "log/LogStore.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>
#include <QHash>

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtEndian>
#include <QTimeZone>
#include <QUrl>
#include <QVariant>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

#include "log/LogStoreRows.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/StatusLog.h"

namespace {

std::atomic<int> g_journalFlushes{0};
std::atomic<bool> g_failNextFlush{false};

const QString kUnableToOpen = QStringLiteral("Unable to open the log");


bool refuse(QLError* error, const QString& path, const QString& why)
{
    const QString name = QFileInfo(path).fileName();
    return failWith(error, kUnableToOpen,
                    QStringLiteral("The log %1 %2 Quit and restart with another log.").arg(name, why));
}

QVariant dateValue(const QDateTime& d)
{
    return d.isValid() ? QVariant(d.toMSecsSinceEpoch()) : QVariant(QMetaType(QMetaType::LongLong));
}

QDateTime dateFrom(const QVariant& v)
{
    if (v.isNull())
        return {};
    return QDateTime::fromMSecsSinceEpoch(v.toLongLong(), Qt::UTC);
}

// The stored form of an exchange: the bytes it was read from while its texts are unchanged.
QByteArray exchangeBytes(const Exchange& e)
{
    return e.storedBytes();
}

// One status line for a stored exchange that is not UTF-8 text.
void reportUnreadExchange(const QString& where)
{
    StatusLog::shared().informUser(
        QStringLiteral("%1 of the log holds an exchange that is not UTF-8 text. It is shown as far as it can "
                       "be read and kept as stored until you edit it.")
            .arg(where),
        true);
}

// One status line for a stored QSO whose flag word cannot be read.
void reportUnreadFlags(qint64 rowId, const QVariant& stored)
{
    StatusLog::shared().informUser(
        QStringLiteral("QSO row %1 of the log holds flags that cannot be read (%2). The QSO is scored afresh "
                       "and its stored flags are kept as they are until you edit it.")
            .arg(rowId)
            .arg(stored.toString().left(40)),
        true);
}

// The stored flag word: a whole number of at most 32 bits. SQLite keeps whatever a column was
// given, so a damaged or foreign file may hold text, a real number or a blob there.
std::optional<quint32> flagWordFrom(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong word = v.toLongLong(&ok);
        if (!ok || word < 0 || word > qlonglong(0xFFFFFFFFu))
            return std::nullopt;
        return quint32(word);
    }
    default:
        return std::nullopt;
    }
}

// Texts are never stored as NULL: an absent text reads back as the empty text.
QVariant text(const QString& s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

const char* const kSchema[] = {
    "CREATE TABLE PersistentQso (rowid INTEGER PRIMARY KEY, identifier TEXT NOT NULL UNIQUE, "
    "timeStamp INTEGER NOT NULL, mainReceiveFrequency INTEGER NOT NULL, subReceiveFrequency INTEGER NOT "
    "NULL, "
    "transmitFrequency INTEGER NOT NULL, mode TEXT NOT NULL, receivedExchange BLOB NOT NULL, sentExchange "
    "BLOB NOT "
    "NULL, notes TEXT NOT NULL, operatorCall TEXT NOT NULL, stationName TEXT NOT NULL, flags INTEGER NOT "
    "NULL)",
    "CREATE INDEX PersistentQsoTime ON PersistentQso (timeStamp)",
    "CREATE TABLE Category (assisted TEXT, band TEXT, mode TEXT, hostCall TEXT, operatorType TEXT, overlay "
    "TEXT, "
    "power TEXT, sentExchange BLOB, station TEXT, time TEXT, transmitter TEXT)",
    "CREATE TABLE ContestEvent (eventIndex INTEGER, startDate INTEGER, duration REAL, minimumOffTime REAL, "
    "maximumOnTime REAL, categoryMode TEXT, categoryBand TEXT)",
    "CREATE TABLE Me (address TEXT, call TEXT, city TEXT, clubName TEXT, country TEXT, email TEXT, location "
    "TEXT, "
    "name TEXT, postalCode TEXT, state TEXT)",
    "CREATE TABLE Summary (certificate INTEGER, contestName TEXT, sentInfoTemplate TEXT, soapbox TEXT, "
    "nextSerialNumber INTEGER, nextQtcSeriesNumber INTEGER)",
    "CREATE TABLE MorseMessage (number INTEGER, label TEXT, content TEXT)",
    "CREATE TABLE Operator (call TEXT)",
};

// The QTC tables as version 1 had them (a series' time and the QSO a QTC reports).
const char* const kQtcSchemaV1[] = {
    "CREATE TABLE QtcSeries (rowid INTEGER PRIMARY KEY, timeStamp INTEGER)",
    "CREATE TABLE Qtc (rowid INTEGER PRIMARY KEY, series INTEGER, qsoIdentifier TEXT)",
};

// Version 2: every field of a series and of a QTC; a QTC's position keeps the send order, and
// a QSO is reported by at most one QTC.
const char* const kQtcSchemaV2[] = {
    "CREATE TABLE QtcSeries (rowid INTEGER PRIMARY KEY, timeStamp INTEGER, frequency INTEGER, mode TEXT, "
    "receivedByCall TEXT, sentByCall TEXT, seriesCount INTEGER, seriesNumber INTEGER)",
    "CREATE TABLE Qtc (rowid INTEGER PRIMARY KEY, series INTEGER, qsoIdentifier TEXT, qsoCall TEXT, "
    "qsoHourMinute INTEGER, qsoSerial INTEGER, position INTEGER)",
    "CREATE INDEX QtcOfSeries ON Qtc (series, position)",
    "CREATE UNIQUE INDEX QtcOfQso ON Qtc (qsoIdentifier) WHERE qsoIdentifier IS NOT NULL",
};

// Version 1 to 2, in place: the old rows stay with empty new fields. A QSO that an old file
// names in two QTCs keeps its first one; the later ones become QTCs without a QSO.
const char* const kMigrationToV2[] = {
    "ALTER TABLE QtcSeries ADD COLUMN frequency INTEGER",
    "ALTER TABLE QtcSeries ADD COLUMN mode TEXT",
    "ALTER TABLE QtcSeries ADD COLUMN receivedByCall TEXT",
    "ALTER TABLE QtcSeries ADD COLUMN sentByCall TEXT",
    "ALTER TABLE QtcSeries ADD COLUMN seriesCount INTEGER",
    "ALTER TABLE QtcSeries ADD COLUMN seriesNumber INTEGER",
    "ALTER TABLE Qtc ADD COLUMN qsoCall TEXT",
    "ALTER TABLE Qtc ADD COLUMN qsoHourMinute INTEGER",
    "ALTER TABLE Qtc ADD COLUMN qsoSerial INTEGER",
    "ALTER TABLE Qtc ADD COLUMN position INTEGER",
    "UPDATE Qtc SET qsoIdentifier = NULL WHERE qsoIdentifier = ''",
    "UPDATE Qtc SET qsoIdentifier = NULL WHERE rowid NOT IN (SELECT min(rowid) FROM Qtc WHERE qsoIdentifier IS "
    "NOT NULL GROUP BY qsoIdentifier)",
    "UPDATE Qtc SET position = rowid",
    "CREATE INDEX QtcOfSeries ON Qtc (series, position)",
    "CREATE UNIQUE INDEX QtcOfQso ON Qtc (qsoIdentifier) WHERE qsoIdentifier IS NOT NULL",
    "PRAGMA user_version = 2",
};

std::function<void()>& migrationHook()
{
    static std::function<void()> hook;
    return hook;
}
bool g_failNextMigrationCommit = false;

const QStringList& tableNames()
{
    static const QStringList names = {"PersistentQso", "Category", "ContestEvent", "Me", "Summary",
                                      "MorseMessage",  "Operator", "QtcSeries",    "Qtc"};
    return names;
}

// The parts of the SQLite file header that tell a whole file from a cut one, and whether it
// names a rollback journal (this program keeps the write-ahead one; another may have switched it).
bool headerLooksWhole(const QString& path, QString* why, bool* rollbackJournal)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot be read.");
        return false;
    }
    const qint64 size = f.size();
    if (size == 0) {
        *why = QStringLiteral("is empty.");
        return false;
    }
    const QByteArray header = f.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16))) {
        *why = QStringLiteral("is not a log file.");
        return false;
    }
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    quint32 pageSize = qFromBigEndian<quint16>(h + 16);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pageCount = qFromBigEndian<quint32>(h + 28);
    const quint32 changeCounter = qFromBigEndian<quint32>(h + 24);
    const quint32 validFor = qFromBigEndian<quint32>(h + 92);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || size % pageSize != 0) {
        *why = QStringLiteral("is damaged (truncated).");
        return false;
    }
    if (validFor == changeCounter && qint64(pageCount) * pageSize > size) {
        *why = QStringLiteral("is damaged (truncated).");
        return false;
    }
    *rollbackJournal = h[18] != 2 || h[19] != 2;
    return true;
}

} // namespace

LogStore::LogStore()
    : m_connection(QStringLiteral("log-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

LogStore::~LogStore()
{
    close();
}

bool LogStore::p_flushJournal(QString* failure) const
{
    // The write-ahead journal holds every commit until a checkpoint, which flushes it before it
    // copies pages into the file; a store without a journal file has its changes in the file.
    if (g_failNextFlush.exchange(false)) {
        if (failure)
            *failure = QString::fromLocal8Bit(std::strerror(EIO));
        return false;
    }
    const auto sync = [failure](int fd) {
        int result;
        do
            result = ::fdatasync(fd);
        while (result != 0 && errno == EINTR);
        if (result == 0)
            ++g_journalFlushes;
        else if (failure)
            *failure = QString::fromLocal8Bit(std::strerror(errno));
        return result == 0;
    };
    if (!p_openJournal(failure))
        return false;
    if (m_journalFd >= 0)
        return sync(m_journalFd);
    const QByteArray file = QFile::encodeName(m_path);
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        if (failure)
            *failure = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const bool ok = sync(fd);
    ::close(fd);
    return ok;
}

bool LogStore::p_openJournal(QString* failure) const
{
    // The journal kept open from the flush before, unless it was removed since (a descriptor
    // of a removed file would flush pages nobody reads again).
    struct stat status;
    if (m_journalFd >= 0 && (::fstat(m_journalFd, &status) != 0 || status.st_nlink == 0))
        p_closeJournal();
    if (m_journalFd < 0) {
        const QByteArray journal = QFile::encodeName(m_path + QStringLiteral("-wal"));
        m_journalFd = ::open(journal.constData(), O_RDONLY | O_CLOEXEC);
        if (m_journalFd < 0 && errno != ENOENT) {
            if (failure)
                *failure = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    return true;
}

void LogStore::p_startJournalWrite() const
{
    // Only the start: a failure shows in the flush that follows, which writes what is left.
    if (p_openJournal(nullptr) && m_journalFd >= 0)
        ::sync_file_range(m_journalFd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void LogStore::p_closeJournal() const
{
    if (m_journalFd >= 0)
        ::close(m_journalFd);
    m_journalFd = -1;
}

QSqlDatabase LogStore::db() const
{
    waitForBackgroundChange();
    return QSqlDatabase::database(m_connection, false);
}

bool LogStore::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

namespace {
std::atomic<bool> g_failNextBackgroundChange{false};
}

void LogStore::setFailNextBackgroundChangeForTesting(bool fail)
{
    g_failNextBackgroundChange = fail;
}

void LogStore::waitForBackgroundChange() const
{
    if (m_background.isValid()) {
        m_background.waitForFinished();
        m_background = QFuture<void>(); // every later use of the connection goes straight on
    }
}

void LogStore::changeInBackground(std::function<bool(LogStore&, QLError*)> change,
                                  std::function<void(bool, const QLError&)> done)
{
    waitForBackgroundChange();
    m_background = QtConcurrent::run([path = m_path, change = std::move(change), done = std::move(done)] {
        QLError error;
        bool ok = false;
        {
            LogStore store;
            // The program's own connection folds the journal into the file when it closes.
            store.m_checkpointOnClose = false;
            ok = store.open(path, &error) && store.begin(&error);
            if (ok && g_failNextBackgroundChange.exchange(false))
                store.setFailNextCommitForTesting(true);
            ok = ok && change(store, &error) && store.commit(&error);
            if (!ok)
                store.rollback();
        }
        Dispatch::onMain([done, ok, error] { done(ok, error); });
    });
}

bool LogStore::p_fail(QLError* error, const QString& what) const
{
    const QString name = QFileInfo(m_path).fileName();
    const QString detail = db().lastError().text();
    return failWith(error, QStringLiteral("Unable to save the log"),
                    QStringLiteral("%1 failed for the log %2: %3").arg(what, name, detail));
}

bool LogStore::p_exec(const QString& sql, QLError* error)
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        return p_fail(error, QStringLiteral("Writing"));
    return true;
}

namespace {
std::atomic<int> g_pageChecks{0};
std::atomic<int> g_statementsPrepared{0};
}

void LogStore::setFailNextFlushForTesting(bool fail)
{
    g_failNextFlush = fail;
}

int LogStore::journalFlushes()
{
    return g_journalFlushes.load();
}

int LogStore::statementsPrepared()
{
    return g_statementsPrepared.load();
}

bool LogStore::wasClosedCleanly(const QString& path)
{
    return !QFileInfo::exists(path + QStringLiteral("-wal")) && !QFileInfo::exists(path + QStringLiteral("-shm"));
}

int LogStore::pageChecksRun()
{
    return g_pageChecks.load();
}

bool LogStore::checkFile(const QString& path, QLError* error)
{
    bool pageCheck = !wasClosedCleanly(path);
    QString why;
    if (!QFileInfo::exists(path))
        return refuse(error, path, QStringLiteral("does not exist."));
    bool rollbackJournal = false;
    if (!headerLooksWhole(path, &why, &rollbackJournal))
        return refuse(error, path, why);
    // A log on a rollback journal is switched back to the write-ahead one as it opens, which
    // writes its header before a row is read: its pages are checked first. Not with a journal
    // left beside it by a crash: the file's pages are as the crash left them until the open puts
    // them back from it.
    if (rollbackJournal && !QFileInfo::exists(path + QStringLiteral("-journal")))
        pageCheck = true;

    const QString connection = QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Immutable read: no locks, no journal, no recovery, nothing written.
        check.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        check.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
            QStringLiteral("?immutable=1"));
        if (!check.open()) {
            why = QStringLiteral("cannot be read.");
        } else {
            QSqlQuery q(check);
            auto scalar = [&q](const QString& sql, QVariant* out) {
                if (!q.exec(sql) || !q.next())
                    return false;
                *out = q.value(0);
                return true;
            };
            QVariant v;
            if (!scalar(QStringLiteral("PRAGMA application_id"), &v)) {
                why = QStringLiteral("is damaged.");
            } else if (v.toInt() != kApplicationId) {
                why = QStringLiteral("was not written by this program.");
            } else if (!scalar(QStringLiteral("PRAGMA user_version"), &v) || v.toInt() < 1) {
                why = QStringLiteral("is damaged.");
            } else if (v.toInt() > kSchemaVersion) {
                why = QStringLiteral(
                    "was written by a newer version of this program. Update the program to open it.");
            } else if (pageCheck && (++g_pageChecks, !scalar(QStringLiteral("PRAGMA quick_check"), &v) ||
                                                    v.toString() != QLatin1String("ok"))) {
                why = QStringLiteral("is damaged.");
            } else {
                ok = true;
                for (const QString& table : tableNames()) {
                    if (!scalar(QStringLiteral("SELECT count(*) FROM ") + table, &v)) {
                        ok = false;
                        why = QStringLiteral("is damaged (missing %1 records).").arg(table);
                        break;
                    }
                    const qint64 n = v.toLongLong();
                    const bool single = table == u"Category" || table == u"ContestEvent" || table == u"Me" ||
                                        table == u"Summary";
                    if (single && n != 1) {
                        qWarning("Unexpected count for %s entities: %lld", qPrintable(table), n);
                        ok = false;
                        why = QStringLiteral("is corrupted.");
                        break;
                    }
                }
            }
            q.finish();
            check.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok)
        return refuse(error, path, why);
    return true;
}

bool LogStore::create(const QString& path, const ContestCategory& category, const ContestEvent& event,
                      const Me& me, const Summary& summary, const QList<MorseMessage>& messages,
                      const QList<Operator>& operators, QLError* error)
{
    close();
    m_path = path;
    // Write the new log beside the target and move it in place when whole.
    const QString temp = path + QStringLiteral(".new");
    for (const QString& p : {temp, temp + "-wal", temp + "-shm", temp + "-journal"})
        QFile::remove(p);
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        d.setDatabaseName(temp);
        if (!d.open()) {
            QSqlDatabase::removeDatabase(m_connection);
            return failWith(
                error, QStringLiteral("Unable to create the log"),
                QStringLiteral("The log %1 could not be created.").arg(QFileInfo(path).fileName()));
        }
    }
    bool ok = p_exec(QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId), error) &&
              p_exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion), error) && begin(error) &&
              p_createSchema(error);
    if (ok) {
        QSqlQuery q(db());
        auto run = [&](const QString& sql, const QVariantList& values) {
            if (!ok)
                return;
            q.prepare(sql);
            for (const QVariant& v : values)
                q.addBindValue(v);
            if (!q.exec())
                ok = p_fail(error, QStringLiteral("Creating"));
        };
        run(QStringLiteral("INSERT INTO Category VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
            {category.assisted, category.band, category.mode, category.hostCall, category.operatorType,
             category.overlay, category.power, exchangeBytes(category.sentExchange), category.station,
             category.time, category.transmitter});
        run(QStringLiteral("INSERT INTO ContestEvent VALUES (?,?,?,?,?,?,?)"),
            {event.eventIndex, dateValue(event.startDate), event.duration, event.minimumOffTime,
             event.maximumOnTime, event.categoryMode, event.categoryBand});
        run(QStringLiteral("INSERT INTO Me VALUES (?,?,?,?,?,?,?,?,?,?)"),
            {me.address, me.call, me.city, me.clubName, me.country, me.email, me.location, me.name,
             me.postalCode, me.state});
        run(QStringLiteral("INSERT INTO Summary VALUES (?,?,?,?,?,?)"),
            {summary.certificate ? 1 : 0, summary.contestName, summary.sentInfoTemplate, summary.soapbox,
             summary.nextSerialNumber, summary.nextQtcSeriesNumber});
        for (const MorseMessage& m : messages)
            run(QStringLiteral("INSERT INTO MorseMessage VALUES (?,?,?)"), {m.number, m.label, m.content});
        for (const Operator& o : operators)
            run(QStringLiteral("INSERT INTO Operator VALUES (?)"), {o.call});
        ok = ok && commit(error);
    }
    if (ok)
        ok = p_exec(QStringLiteral("PRAGMA journal_mode = WAL"), error);
    {
        if (QSqlDatabase::contains(m_connection))
            db().close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    if (ok) {
        for (const QString& p : {path, path + "-wal", path + "-shm"})
            QFile::remove(p);
        ok = QFile::rename(temp, path);
        if (!ok)
            failWith(error, QStringLiteral("Unable to create the log"),
                     QStringLiteral("The log %1 could not be written.").arg(QFileInfo(path).fileName()));
    }
    QFile::remove(temp + "-wal");
    QFile::remove(temp + "-shm");
    if (!ok) {
        QFile::remove(temp);
        return false;
    }
    return open(path, error);
}

QStringList LogStore::schemaStatements(int version)
{
    if (version != 1 && version != 2)
        return {};
    QStringList out;
    for (const char* sql : kSchema)
        out.append(QString::fromLatin1(sql));
    if (version == 1)
        for (const char* sql : kQtcSchemaV1)
            out.append(QString::fromLatin1(sql));
    else
        for (const char* sql : kQtcSchemaV2)
            out.append(QString::fromLatin1(sql));
    return out;
}

void LogStore::setMigrationHookForTesting(std::function<void()> hook)
{
    migrationHook() = std::move(hook);
}

void LogStore::setFailNextMigrationCommitForTesting(bool fail)
{
    g_failNextMigrationCommit = fail;
}

int LogStore::schemaVersion() const
{
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool LogStore::p_createSchema(QLError* error)
{
    for (const QString& sql : schemaStatements(kSchemaVersion))
        if (!p_exec(sql, error))
            return false;
    return true;
}

bool LogStore::p_migrate(int from, QLError* error)
{
    if (from != 1)
        return failWith(error, QStringLiteral("Unable to open the log"),
                        QStringLiteral("The log %1 has a schema this program cannot read.")
                            .arg(QFileInfo(m_path).fileName()));
    if (!begin(error))
        return false;
    for (const char* sql : kMigrationToV2) {
        if (!p_exec(QString::fromLatin1(sql), error)) {
            rollback();
            return false;
        }
    }
    if (migrationHook())
        migrationHook()();
    if (g_failNextMigrationCommit) {
        g_failNextMigrationCommit = false;
        m_failNextCommit = true;
    }
    return commit(error);
}

bool LogStore::open(const QString& path, QLError* error)
{
    close();
    m_path = path;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        d.setDatabaseName(path);
        if (!d.open()) {
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            return refuse(error, path, QStringLiteral("cannot be opened."));
        }
    }
    // Each commit flushes the journal itself (commit, commitWithoutWaiting): SQLite's own flush
    // at a commit would hold the caller until the disk is done.
    if (!p_exec(QStringLiteral("PRAGMA journal_mode = WAL"), error) ||
        !p_exec(QStringLiteral("PRAGMA synchronous = NORMAL"), error)) {
        close();
        return false;
    }
    // An older file is brought to this version in place, in one transaction: a failure or a
    // crash leaves it as it was.
    const int version = schemaVersion();
    if (version > kSchemaVersion) {
        close();
        return refuse(error, path,
                      QStringLiteral("was written by a newer version of this program. Update the program to open it."));
    }
    if (version < kSchemaVersion && !p_migrate(version, error)) {
        close();
        return false;
    }
    if (m_checkpointOnClose && !m_locks.hold(path))
        qWarning("The log %s could not be marked in use for other programs.", qUtf8Printable(path));
    m_sqlite = LogStoreRows::sqliteHandle(db());
    return true;
}

void LogStore::close()
{
    waitUntilDurable(nullptr);
    p_closeJournal();
    for (auto& statement : m_statements)
        statement.reset();
    // Qt closes its connections itself when the application object goes; while statements of
    // our own are prepared on it, SQLite refuses that close and Qt lets the connection go open.
    // Once they are finalized the connection is closed here, or it would stay open for good.
    sqlite3* const handle = m_sqlite;
    const bool ownStatements = std::any_of(m_raw.begin(), m_raw.end(), [](sqlite3_stmt* s) { return s; });
    p_finalizeRaw();
    const bool qtHoldsIt = QSqlDatabase::contains(m_connection) && db().isOpen();
    if (handle && ownStatements && !qtHoldsIt) {
        // This program's own marks go first, as below, so the close can fold the journal in.
        m_locks.release();
        sqlite3_close(handle);
    }
    if (!QSqlDatabase::contains(m_connection)) {
        m_locks.release();
        return;
    }
    {
        QSqlDatabase d = db();
        if (d.isOpen()) {
            if (m_inTransaction)
                d.rollback();
            m_inTransaction = false;
            if (m_checkpointOnClose) {
                QSqlQuery q(d);
                q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                q.finish();
            }
            // The last close folds the journal in and removes it and the index once no other
            // program uses the log: this program's own marks must be gone by then.
            m_locks.release();
            d.close();
        }
    }
    m_locks.release();
    QSqlDatabase::removeDatabase(m_connection);
}

sqlite3_stmt* LogStore::p_raw(Raw which)
{
    waitForBackgroundChange();
    if (!m_sqlite)
        return nullptr;
    sqlite3_stmt*& slot = m_raw[size_t(which)];
    if (slot)
        return slot;
    static const char* const sql[] = {
        "BEGIN",
        "COMMIT",
        "ROLLBACK",
        "INSERT INTO PersistentQso (identifier, timeStamp, mainReceiveFrequency, subReceiveFrequency, "
        "transmitFrequency, mode, receivedExchange, sentExchange, notes, operatorCall, stationName, flags) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
        "UPDATE Summary SET certificate=?, contestName=?, sentInfoTemplate=?, soapbox=?, nextSerialNumber=?, "
        "nextQtcSeriesNumber=?",
    };
    if (sqlite3_prepare_v3(m_sqlite, sql[size_t(which)], -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(slot);
        slot = nullptr;
        return nullptr;
    }
    if (which == Raw::InsertQso || which == Raw::WriteSummary)
        ++g_statementsPrepared;
    return slot;
}

bool LogStore::p_runRaw(Raw which, QString* failure)
{
    sqlite3_stmt* s = p_raw(which);
    if (!s) {
        *failure = m_sqlite ? QString::fromUtf8(sqlite3_errmsg(m_sqlite)) : QString();
        return false;
    }
    const int step = sqlite3_step(s);
    const bool ok = step == SQLITE_DONE || step == SQLITE_ROW;
    if (!ok)
        *failure = QString::fromUtf8(sqlite3_errmsg(m_sqlite));
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return ok;
}

void LogStore::p_finalizeRaw()
{
    for (sqlite3_stmt*& s : m_raw) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    m_sqlite = nullptr;
}

namespace {
bool saveFailed(QLError* error, const QString& path, const QString& what, const QString& detail)
{
    return failWith(error, QStringLiteral("Unable to save the log"),
                    QStringLiteral("%1 failed for the log %2: %3").arg(what, QFileInfo(path).fileName(), detail));
}
} // namespace

bool LogStore::begin(QLError* error)
{
    if (m_inTransaction)
        return true;
    QString failure;
    if (m_sqlite ? !p_runRaw(Raw::Begin, &failure) : !db().transaction())
        return m_sqlite ? saveFailed(error, m_path, QStringLiteral("Starting a change"), failure)
                        : p_fail(error, QStringLiteral("Starting a change"));
    m_inTransaction = true;
    return true;
}

bool LogStore::p_commitToJournal(QLError* error)
{
    if (m_failNextCommit) {
        m_failNextCommit = false;
        rollback();
        return failWith(error, QStringLiteral("Unable to save the log"),
                        QStringLiteral("The change could not be written to the log %1.")
                            .arg(QFileInfo(m_path).fileName()));
    }
    QString failure;
    if (m_sqlite ? !p_runRaw(Raw::Commit, &failure) : !db().commit()) {
        if (m_sqlite)
            saveFailed(error, m_path, QStringLiteral("Saving"), failure);
        else
            p_fail(error, QStringLiteral("Saving"));
        rollback();
        return false;
    }
    m_inTransaction = false;
    return true;
}

bool LogStore::commit(QLError* error)
{
    return p_commit(true, error);
}

bool LogStore::commitWithoutWaiting(QLError* error)
{
    return p_commit(false, error);
}

bool LogStore::p_commit(bool waitForDisk, QLError* error)
{
    if (!m_inTransaction)
        return true;
    // The flush of an earlier commit first: its failure belongs to that change.
    if (!waitUntilDurable(error)) {
        rollback();
        return false;
    }
    if (!p_commitToJournal(error))
        return false;
    if (!waitForDisk) {
        // The disk starts on the journal's new pages at once, while the caller goes on with
        // work that does not need them; waitUntilDurable waits for them and flushes the rest.
        p_startJournalWrite();
        m_flushPending = true;
        return true;
    }
    QString failure;
    if (p_flushJournal(&failure))
        return true;
    return p_flushFailed(error, failure);
}

bool LogStore::p_flushFailed(QLError* error, const QString& failure) const
{
    return failWith(error, QStringLiteral("Unable to save the log"),
                    QStringLiteral("The log %1 could not be written to the disk: %2")
                        .arg(QFileInfo(m_path).fileName(), failure));
}

bool LogStore::waitUntilDurable(QLError* error)
{
    if (!m_flushPending)
        return true;
    m_flushPending = false;
    QString failure;
    return p_flushJournal(&failure) || p_flushFailed(error, failure);
}

void LogStore::rollback()
{
    if (!m_inTransaction)
        return;
    QString failure;
    if (!m_sqlite || !p_runRaw(Raw::Rollback, &failure))
        db().rollback();
    m_inTransaction = false;
}

namespace {
// Binds the stored columns of a QSO in their order in the statements below; returns the next
// position.
int bindQso(QSqlQuery& q, const PersistentQso& r)
{
    const QVariant values[] = {r.identifier.toString(QUuid::WithoutBraces),
                               r.timeStamp.toMSecsSinceEpoch(),
                               qint64(r.mainReceiveFrequency),
                               qint64(r.subReceiveFrequency),
                               qint64(r.transmitFrequency()),
                               text(r.mode()),
                               exchangeBytes(r.receivedExchange),
                               exchangeBytes(r.sentExchange),
                               text(r.notes),
                               text(r.operatorCall),
                               text(r.stationName),
                               r.unreadFlags.isValid() ? r.unreadFlags : QVariant(qint64(r.flags))};
    int i = 0;
    for (const QVariant& v : values)
        q.bindValue(i++, v);
    return i;
}
} // namespace

QSqlQuery* LogStore::p_statement(Statement which, QLError* error)
{
    auto& slot = m_statements[size_t(which)];
    if (slot)
        return slot.get();
    static const char* const sql[] = {
        "INSERT INTO PersistentQso (identifier, timeStamp, mainReceiveFrequency, subReceiveFrequency, "
        "transmitFrequency, mode, receivedExchange, sentExchange, notes, operatorCall, stationName, flags) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
        "UPDATE PersistentQso SET identifier=?, timeStamp=?, mainReceiveFrequency=?, subReceiveFrequency=?, "
        "transmitFrequency=?, mode=?, receivedExchange=?, sentExchange=?, notes=?, operatorCall=?, "
        "stationName=?, flags=? WHERE rowid=?",
        "DELETE FROM PersistentQso WHERE rowid=?",
        "UPDATE Summary SET certificate=?, contestName=?, sentInfoTemplate=?, soapbox=?, nextSerialNumber=?, "
        "nextQtcSeriesNumber=?",
    };
    auto q = std::make_unique<QSqlQuery>(db());
    if (!q->prepare(QString::fromLatin1(sql[size_t(which)]))) {
        p_fail(error, QStringLiteral("Preparing a change"));
        return nullptr;
    }
    ++g_statementsPrepared;
    slot = std::move(q);
    return slot.get();
}

namespace {
std::function<void(const PersistentQso&)>& insertObserver()
{
    static std::function<void(const PersistentQso&)> observer;
    return observer;
}
} // namespace

void LogStore::setInsertObserverForTesting(std::function<void(const PersistentQso&)> observer)
{
    insertObserver() = std::move(observer);
}

namespace {
// Texts as the driver binds them: UTF-16, an absent text as NULL.
int bindText(sqlite3_stmt* s, int i, const QString& text)
{
    if (text.isNull())
        return sqlite3_bind_null(s, i);
    return sqlite3_bind_text16(s, i, text.utf16(), int(text.size() * qsizetype(sizeof(char16_t))), SQLITE_STATIC);
}
} // namespace

bool LogStore::insertQso(PersistentQso& r, QLError* error)
{
    if (insertObserver())
        insertObserver()(r);
    // A flag word kept as it was read goes through the driver, which stores any kind of value.
    if (sqlite3_stmt* s = r.unreadFlags.isValid() ? nullptr : p_raw(Raw::InsertQso)) {
        // The bound texts and bytes live until the statement has run; the buffers are reused.
        thread_local LogStoreRows::BoundRow keep;
        const bool allBound = LogStoreRows::bindRow(s, r, keep) > 0;
        const int step = allBound ? sqlite3_step(s) : SQLITE_MISUSE;
        const QString failure = step == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_sqlite));
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (step != SQLITE_DONE)
            return failWith(error, QStringLiteral("Unable to save the log"),
                            QStringLiteral("Storing a QSO failed for the log %1: %2")
                                .arg(QFileInfo(m_path).fileName(), failure));
        r.rowId = sqlite3_last_insert_rowid(m_sqlite);
        return true;
    }
    QSqlQuery* q = p_statement(Statement::InsertQso, error);
    if (!q)
        return false;
    bindQso(*q, r);
    if (!q->exec()) {
        return failWith(error, QStringLiteral("Unable to save the log"),
                        QStringLiteral("Storing a QSO failed for the log %1: %2")
                            .arg(QFileInfo(m_path).fileName(), q->lastError().text()));
    }
    r.rowId = q->lastInsertId().toLongLong();
    q->finish();
    return true;
}

bool LogStore::p_insertQsoWithRowId(const PersistentQso& r, QLError* error)
{
    QSqlQuery q(db());
    q.prepare(QString::fromLatin1(kInsertWithRowId));
    q.bindValue(bindQso(q, r), r.rowId);
    if (!q.exec())
        return failWith(error, QStringLiteral("Unable to save the log"),
                        QStringLiteral("Storing a QSO failed for the log %1: %2")
                            .arg(QFileInfo(m_path).fileName(), q.lastError().text()));
    return true;
}

bool LogStore::updateQso(const PersistentQso& r, QLError* error)
{
    QSqlQuery* q = p_statement(Statement::UpdateQso, error);
    if (!q)
        return false;
    q->bindValue(bindQso(*q, r), r.rowId);
    const bool ok = q->exec();
    q->finish();
    return ok || p_fail(error, QStringLiteral("Changing a QSO"));
}

bool LogStore::deleteQso(qint64 rowId, QLError* error)
{
    QSqlQuery* q = p_statement(Statement::DeleteQso, error);
    if (!q)
        return false;
    q->bindValue(0, rowId);
    const bool ok = q->exec();
    q->finish();
    return ok || p_fail(error, QStringLiteral("Deleting a QSO"));
}

bool LogStore::deleteAllQsos(QLError* error)
{
    return p_exec(QStringLiteral("DELETE FROM PersistentQso"), error);
}

bool LogStore::deleteAllQtcSeries(QLError* error)
{
    return p_exec(QStringLiteral("DELETE FROM Qtc"), error) &&
           p_exec(QStringLiteral("DELETE FROM QtcSeries"), error);
}

bool LogStore::writeSummary(const Summary& s, QLError* error)
{
    if (sqlite3_stmt* raw = p_raw(Raw::WriteSummary)) {
        const bool bound = sqlite3_bind_int64(raw, 1, s.certificate ? 1 : 0) == SQLITE_OK &&
                           bindText(raw, 2, s.contestName) == SQLITE_OK &&
                           bindText(raw, 3, s.sentInfoTemplate) == SQLITE_OK &&
                           bindText(raw, 4, s.soapbox) == SQLITE_OK &&
                           sqlite3_bind_int64(raw, 5, s.nextSerialNumber) == SQLITE_OK &&
                           sqlite3_bind_int64(raw, 6, s.nextQtcSeriesNumber) == SQLITE_OK;
        QString failure = QStringLiteral("a value could not be bound");
        if (bound && p_runRaw(Raw::WriteSummary, &failure))
            return true;
        sqlite3_reset(raw);
        sqlite3_clear_bindings(raw);
        return saveFailed(error, m_path, QStringLiteral("Saving the summary"), failure);
    }
    QSqlQuery* q = p_statement(Statement::WriteSummary, error);
    if (!q)
        return false;
    int i = 0;
    for (const QVariant& v : {QVariant(s.certificate ? 1 : 0), QVariant(s.contestName), QVariant(s.sentInfoTemplate),
                              QVariant(s.soapbox), QVariant(s.nextSerialNumber), QVariant(s.nextQtcSeriesNumber)})
        q->bindValue(i++, v);
    const bool ok = q->exec();
    q->finish();
    return ok || p_fail(error, QStringLiteral("Saving the summary"));
}

bool LogStore::writeCategory(const ContestCategory& c, QLError* error)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral(
        "UPDATE Category SET assisted=?, band=?, mode=?, hostCall=?, operatorType=?, overlay=?, "
        "power=?, sentExchange=?, station=?, time=?, transmitter=?"));
    for (const QVariant& v :
         QVariantList{c.assisted, c.band, c.mode, c.hostCall, c.operatorType, c.overlay, c.power,
                      exchangeBytes(c.sentExchange), c.station, c.time, c.transmitter})
        q.addBindValue(v);
    if (!q.exec())
        return p_fail(error, QStringLiteral("Saving the category"));
    return true;
}

bool LogStore::writeContestEvent(const ContestEvent& e, QLError* error)
{
    QSqlQuery q(db());
    q.prepare(
        QStringLiteral("UPDATE ContestEvent SET eventIndex=?, startDate=?, duration=?, minimumOffTime=?, "
                       "maximumOnTime=?, categoryMode=?, categoryBand=?"));
    for (const QVariant& v : QVariantList{e.eventIndex, dateValue(e.startDate), e.duration, e.minimumOffTime,
                                          e.maximumOnTime, e.categoryMode, e.categoryBand})
        q.addBindValue(v);
    if (!q.exec())
        return p_fail(error, QStringLiteral("Saving the contest event"));
    return true;
}

bool LogStore::replaceMessages(const QList<MorseMessage>& messages, QLError* error)
{
    if (!p_exec(QStringLiteral("DELETE FROM MorseMessage"), error))
        return false;
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO MorseMessage VALUES (?,?,?)"));
    for (const MorseMessage& m : messages) {
        q.addBindValue(m.number);
        q.addBindValue(m.label);
        q.addBindValue(m.content);
        if (!q.exec())
            return p_fail(error, QStringLiteral("Saving the messages"));
    }
    return true;
}

bool LogStore::addOperator(const Operator& op, QLError* error)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO Operator VALUES (?)"));
    q.addBindValue(op.call);
    if (!q.exec())
        return p_fail(error, QStringLiteral("Saving an operator"));
    return true;
}

namespace {
// The rows themselves, not the time index: an index that lost an entry (which the quick page
// check does not see) would otherwise hide that QSO without an error.
#define QL_QSO_COLUMNS                                                                                 \
    "SELECT rowid, identifier, timeStamp, mainReceiveFrequency, subReceiveFrequency, "                 \
    "transmitFrequency, mode, receivedExchange, sentExchange, notes, operatorCall, "                  \
    "stationName, flags FROM PersistentQso NOT INDEXED"
// The log's order: by time, QSOs of the same second in the order they were stored.
const char kQsoColumns[] = QL_QSO_COLUMNS " ORDER BY timeStamp, rowid";
// The rows as the table holds them; read so, they are put in the log's order after the walk
// (usually they are in it already, logged one after another).
const char kQsoColumnsUnsorted[] = QL_QSO_COLUMNS;
#undef QL_QSO_COLUMNS

// A walked row's 13 columns, each taken from the statement once: the values are read where
// they lie (the walk's thread alone uses the log's connection while it goes on).
struct RowValues {
    sqlite3_value* column[13];
    explicit RowValues(sqlite3_stmt* s)
    {
        for (int c = 0; c < 13; ++c)
            column[c] = sqlite3_column_value(s, c);
    }
};

// The column types a row written by this program holds: whole numbers, texts (or none), exchange
// blobs and the flag word. A row of any other shape is read through the Qt driver, whose
// conversions the log has always used.
bool rowHasOwnShape(const RowValues& row)
{
    static constexpr int kExpected[13] = {SQLITE_INTEGER, SQLITE_TEXT,    SQLITE_INTEGER, SQLITE_INTEGER, SQLITE_INTEGER,
                                          SQLITE_INTEGER, SQLITE_TEXT,    SQLITE_BLOB,    SQLITE_BLOB,    SQLITE_TEXT,
                                          SQLITE_TEXT,    SQLITE_TEXT,    SQLITE_INTEGER};
    for (int c = 0; c < 13; ++c) {
        const int type = sqlite3_value_type(row.column[c]);
        if (type != kExpected[c] && !(type == SQLITE_NULL && kExpected[c] == SQLITE_TEXT))
            return false;
    }
    return true;
}

// The rows read through the Qt driver.
bool loadQsosThroughDriver(const QSqlDatabase& db, QList<PersistentQso>& out, QLError* error)
{
    out.clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Room for every row at once: the list never grows while it is filled.
    if (q.exec(QStringLiteral("SELECT count(*) FROM PersistentQso")) && q.next())
        out.reserve(qsizetype(q.value(0).toLongLong()));
    q.finish();
    if (!q.exec(QString::fromLatin1(kQsoColumns)))
        return failWith(error, QStringLiteral("Unable to fetch items named PersistentQso from your log"),
                        QStringLiteral("This should never happen and your log is probably damaged."));
    while (q.next()) {
        // Filled in place in the room reserved above.
        PersistentQso& r = out.emplaceBack();
        r.rowId = q.value(0).toLongLong();
        r.identifier = QUuid::fromString(q.value(1).toString());
        r.timeStamp = QDateTime::fromMSecsSinceEpoch(q.value(2).toLongLong(), Qt::UTC);
        r.mainReceiveFrequency = quint64(q.value(3).toLongLong());
        r.subReceiveFrequency = quint64(q.value(4).toLongLong());
        r.setTransmitFrequency(quint64(q.value(5).toLongLong()));
        r.setModeKeepingReports(q.value(6).toString());
        r.receivedExchange = Exchange::fromStoredBytes(q.value(7).toByteArray());
        r.sentExchange = Exchange::fromStoredBytes(q.value(8).toByteArray());
        r.notes = q.value(9).toString();
        r.operatorCall = q.value(10).toString();
        r.stationName = q.value(11).toString();
        const QVariant storedFlags = q.value(12);
        if (const auto word = flagWordFrom(storedFlags)) {
            r.flags = *word;
        } else {
            r.flags = 0;
            r.unreadFlags = storedFlags.isNull() ? QVariant(QMetaType(QMetaType::LongLong)) : storedFlags;
            reportUnreadFlags(r.rowId, storedFlags);
        }
        if (r.receivedExchange.wasNotUtf8() || r.sentExchange.wasNotUtf8())
            reportUnreadExchange(QStringLiteral("QSO row %1").arg(r.rowId));
    }
    // A damaged page or index ends the walk early with an error; a log opened with part of its
    // QSOs would score and export as if the rest had never been worked.
    if (q.lastError().isValid()) {
        out.clear();
        return failWith(error, QStringLiteral("Unable to read every QSO of your log"),
                        QStringLiteral("Your log is probably damaged (%1).").arg(q.lastError().text()));
    }
    return true;
}

// Puts rows read in the table's order into the log's: by their stored time, then by row.
void sortByTimeAndRow(QList<PersistentQso>& rows, const std::vector<qint64>& storedTimes)
{
    std::vector<std::tuple<qint64, qint64, qsizetype>> order;
    order.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        order.emplace_back(storedTimes[size_t(i)], rows.at(i).rowId, i);
    std::sort(order.begin(), order.end());
    QList<PersistentQso> sorted;
    sorted.reserve(rows.size());
    for (const auto& [time, row, index] : order)
        sorted.append(std::move(rows[index]));
    rows = std::move(sorted);
}

struct StatementCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// How many rows the walk of loadQsos copies before it hands them to be made into records.
constexpr int kDefaultRowsPerReadChunk = 512;
std::atomic<int> g_rowsPerReadChunk{kDefaultRowsPerReadChunk};

// A stored QSO row's columns as the walk found them, copied out of SQLite: the numbers as they
// are, each text or blob as bytes with how it reads.
struct RowChunk {
    enum Kind : quint8 {
        None,  // no value: SQL NULL, or a blob of no bytes (SQLite gives no pointer for it)
        Bytes, // the stored bytes: a blob, the identifier's UTF-8, or a plain ASCII text
        Utf16, // a text of other characters, in UTF-16 as SQLite converts it for the driver
    };
    struct Field {
        quint32 offset = 0;
        quint32 size = 0;
        Kind kind = None;
    };
    static constexpr int kNumbers = 6; // row id, time, receive, sub receive, transmit, flag word
    static constexpr int kFields = 7;  // identifier, mode, exchanges, notes, operator, station
    static constexpr int kFieldColumns[kFields] = {1, 6, 7, 8, 9, 10, 11};

    qsizetype first = 0; // the list index of the chunk's first row
    int count = 0;
    std::vector<qint64> numbers;
    std::vector<Field> fields;
    // Plain bytes: a copy into room reserved is a bare copy, with no check of where they come from.
    std::vector<char> bytes;

    void add(const RowValues& row)
    {
        for (int c : {0, 2, 3, 4, 5, 12})
            numbers.push_back(sqlite3_value_int64(row.column[c]));
        for (int c : kFieldColumns) {
            sqlite3_value* const v = row.column[c];
            Field f;
            const char* data = nullptr;
            qsizetype size = 0;
            if (c == 7 || c == 8) {
                data = static_cast<const char*>(sqlite3_value_blob(v));
                size = sqlite3_value_bytes(v);
            } else if (const auto* utf8 = reinterpret_cast<const char*>(sqlite3_value_text(v))) {
                data = utf8;
                size = sqlite3_value_bytes(v);
                if (c != 1 && !std::all_of(utf8, utf8 + size, [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
                    data = static_cast<const char*>(sqlite3_value_text16(v));
                    size = data ? sqlite3_value_bytes16(v) : 0;
                    f.kind = Utf16;
                }
            } else if (c != 1) {
                // As the driver reads a text SQLite gives no UTF-8 for.
                data = static_cast<const char*>(sqlite3_value_text16(v));
                size = data ? sqlite3_value_bytes16(v) : 0;
                f.kind = Utf16;
            }
            if (!data)
                f.kind = None;
            else if (f.kind != Utf16)
                f.kind = Bytes;
            f.offset = quint32(bytes.size());
            f.size = quint32(size);
            if (data)
                bytes.insert(bytes.end(), data, data + size);
            fields.push_back(f);
        }
        ++count;
    }

    const char* data(const Field& f) const { return f.kind == None ? nullptr : bytes.data() + f.offset; }

    // A text column. Plain ASCII, as most stored texts are, is widened straight into the
    // string; a text equal to `previous` (the same column of the row before) shares its
    // storage: station, operator and mode repeat from row to row.
    QString text(const Field& f, const QString* previous) const
    {
        if (f.kind == Utf16) {
            QString t(qsizetype(f.size / sizeof(QChar)), Qt::Uninitialized);
            std::memcpy(t.data(), data(f), size_t(t.size()) * sizeof(QChar));
            return t;
        }
        if (f.kind == None)
            return QString();
        const QLatin1StringView t(data(f), qsizetype(f.size));
        if (previous && !t.isEmpty() && *previous == t)
            return *previous;
        return QString(t);
    }

    // An exchange read from the bytes in place; one that is not UTF-8 keeps a copy of its bytes.
    Exchange exchange(const Field& f, const Exchange* previous) const
    {
        const char* blob = data(f);
        Exchange e = Exchange::fromStoredBytes(QByteArray::fromRawData(blob, qsizetype(f.size)), previous);
        if (e.wasNotUtf8())
            e = Exchange::fromStoredBytes(QByteArray(blob, qsizetype(f.size)));
        return e;
    }

    // Makes the chunk's records in the slots from `slot` on.
    void makeRecords(PersistentQso* slot) const
    {
        for (int i = 0; i < count; ++i) {
            const qint64* n = numbers.data() + i * kNumbers;
            const Field* f = fields.data() + i * kFields;
            PersistentQso& r = *new (slot + i) PersistentQso(QDateTime::fromMSecsSinceEpoch(n[1], Qt::UTC));
            const PersistentQso* before = i > 0 ? slot + i - 1 : nullptr;
            r.rowId = n[0];
            r.identifier = QUuid::fromString(QUtf8StringView(data(f[0]), qsizetype(f[0].size)));
            r.mainReceiveFrequency = quint64(n[2]);
            r.subReceiveFrequency = quint64(n[3]);
            r.setTransmitFrequency(quint64(n[4]));
            r.setModeKeepingReports(text(f[1], before ? &before->mode() : nullptr));
            r.receivedExchange = exchange(f[2], before ? &before->receivedExchange : nullptr);
            r.sentExchange = exchange(f[3], before ? &before->sentExchange : nullptr);
            r.notes = text(f[4], nullptr);
            r.operatorCall = text(f[5], before ? &before->operatorCall : nullptr);
            r.stationName = text(f[6], before ? &before->stationName : nullptr);
            const QVariant storedFlags = qlonglong(n[5]);
            if (const auto word = flagWordFrom(storedFlags)) {
                r.flags = *word;
            } else {
                r.flags = 0;
                r.unreadFlags = storedFlags;
            }
        }
    }
};

// The rows of a walk made into records on more than one thread. The walk adds rows, which
// are handed on a chunk at a time; helper threads and, once the walk is done, the walking
// thread take the chunks in turn and make each into its own slots of a list with room for
// every counted row. finish() returns the records in the walk's order.
class ChunkedRowReader {
public:
    ChunkedRowReader(qsizetype expected, int rowsPerChunk)
        : m_capacity(std::max<qsizetype>(expected, 0)), m_rowsPerChunk(std::max(rowsPerChunk, 1))
    {
        if (m_capacity == 0)
            return;
        m_list = QArrayDataPointer<PersistentQso>(QTypedArrayData<PersistentQso>::allocate(m_capacity));
        const qsizetype chunks = (m_capacity + m_rowsPerChunk - 1) / m_rowsPerChunk;
        const int helpers = int(std::min<qsizetype>({3, std::max(QThread::idealThreadCount() - 1, 0), chunks - 1}));
        for (int i = 0; i < helpers; ++i)
            m_helpers.append(QtConcurrent::run([this] { p_makeRecords(); }));
    }
    ~ChunkedRowReader() { finish(false); }
    ChunkedRowReader(const ChunkedRowReader&) = delete;
    ChunkedRowReader& operator=(const ChunkedRowReader&) = delete;

    // Copies the walked row; false when there is no room left for it.
    bool add(const RowValues& row)
    {
        if (m_walked == m_capacity)
            return false;
        if (!m_filling) {
            m_filling = std::make_unique<RowChunk>();
            m_filling->first = m_walked;
            const size_t rows = size_t(std::min<qsizetype>(m_rowsPerChunk, m_capacity - m_walked));
            m_filling->numbers.reserve(rows * RowChunk::kNumbers);
            m_filling->fields.reserve(rows * RowChunk::kFields);
            m_filling->bytes.reserve(rows * size_t(m_bytesPerRow));
        }
        m_filling->add(row);
        ++m_walked;
        if (m_filling->count == m_rowsPerChunk) {
            // The next chunk has room for rows as long as these.
            m_bytesPerRow = std::max<qsizetype>(m_bytesPerRow, qsizetype(m_filling->bytes.size()) / m_filling->count + 16);
            p_handOn();
        }
        return true;
    }

    // Ends the walk: every row added is made into its record, and the helpers are done. The
    // list of the records when keep, else an empty list (the records made are freed).
    QList<PersistentQso> finish(bool keep)
    {
        if (m_finished)
            return {};
        m_finished = true;
        if (m_filling)
            p_handOn();
        {
            const std::lock_guard lock(m_mutex);
            m_walkDone = true;
        }
        m_handedOn.notify_all();
        p_makeRecords();
        // A helper the pool has not started yet is run here (or finds nothing left to do).
        for (QFuture<void>& helper : m_helpers)
            helper.waitForFinished();
        m_list.size = m_walked;
        if (!keep || m_walked == 0)
            return {};
        return QList<PersistentQso>(std::move(m_list));
    }

private:
    void p_handOn()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_chunks.push_back(std::move(m_filling));
        }
        m_handedOn.notify_one();
    }

    // Takes chunks until the walk is done and none is left.
    void p_makeRecords()
    {
        for (;;) {
            const RowChunk* chunk = nullptr;
            {
                std::unique_lock lock(m_mutex);
                m_handedOn.wait(lock, [this] { return m_taken < m_chunks.size() || m_walkDone; });
                if (m_taken == m_chunks.size())
                    return;
                chunk = m_chunks[m_taken++].get();
            }
            chunk->makeRecords(m_list.data() + chunk->first);
        }
    }

    const qsizetype m_capacity;
    const int m_rowsPerChunk;
    QArrayDataPointer<PersistentQso> m_list;
    qsizetype m_walked = 0;
    qsizetype m_bytesPerRow = 128;
    std::unique_ptr<RowChunk> m_filling;
    std::mutex m_mutex;
    std::condition_variable m_handedOn;
    std::vector<std::unique_ptr<RowChunk>> m_chunks; // grows under m_mutex; chunks stay in place
    size_t m_taken = 0;
    bool m_walkDone = false;
    bool m_finished = false;
    QList<QFuture<void>> m_helpers;
};
} // namespace

bool LogStore::loadQsos(QList<PersistentQso>& out, QLError* error) const
{
    // The rows are walked straight from SQLite on the log's own connection, in one read of the
    // file; each column is taken in the form it is kept. The walk copies the rows' bytes in
    // chunks, and the records are made from them on helper threads while the walk goes on,
    // each chunk into its own slots of the list: the list holds the rows in the walk's order
    // whoever made them. A file of another shape goes the general way below.
    sqlite3* connection = LogStoreRows::sqliteHandle(db());
    if (!connection)
        return loadQsosThroughDriver(db(), out, error);
    out.clear();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(connection, kQsoColumnsUnsorted, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return loadQsosThroughDriver(db(), out, error);
    }
    const std::unique_ptr<sqlite3_stmt, StatementCloser> statement(raw);
    int step = sqlite3_step(raw);
    // Counted while the walk's statement is active: the same read of the file, so no row
    // comes or goes between the count and the walk.
    sqlite3_int64 rows = 0;
    if (step == SQLITE_ROW) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(connection, "SELECT count(*) FROM PersistentQso", -1, &count, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(count) == SQLITE_ROW)
            rows = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        if (rows <= 0)
            return loadQsosThroughDriver(db(), out, error);
    }
    ChunkedRowReader reader(qsizetype(rows), g_rowsPerReadChunk.load());
    bool otherShape = false;
    bool inOrder = true;
    std::vector<qint64> storedTimes;
    storedTimes.reserve(size_t(rows));
    qint64 lastRowId = 0;
    for (; step == SQLITE_ROW; step = sqlite3_step(raw)) {
        // A row of another shape, or more rows than counted, starts the walk again the general way.
        const RowValues row(raw);
        if (!rowHasOwnShape(row) || !reader.add(row)) {
            otherShape = true;
            break;
        }
        const qint64 msecs = sqlite3_value_int64(row.column[2]);
        const qint64 rowId = sqlite3_value_int64(row.column[0]);
        if (!storedTimes.empty() && std::pair(msecs, rowId) < std::pair(storedTimes.back(), lastRowId))
            inOrder = false;
        storedTimes.push_back(msecs);
        lastRowId = rowId;
    }
    const bool walked = !otherShape && step == SQLITE_DONE;
    QList<PersistentQso> made = reader.finish(walked);
    if (otherShape)
        return loadQsosThroughDriver(db(), out, error);
    // A damaged page or index ends the walk early with an error; a log opened with part of its
    // QSOs would score and export as if the rest had never been worked.
    if (!walked)
        return failWith(error, QStringLiteral("Unable to read every QSO of your log"),
                        QStringLiteral("Your log is probably damaged (%1).")
                            .arg(QString::fromUtf8(sqlite3_errmsg(connection))));
    out = std::move(made);
    if (!inOrder)
        sortByTimeAndRow(out, storedTimes);
    // Unreadable rows are reported once the walk is done, in the log's order.
    for (const PersistentQso& r : std::as_const(out)) {
        if (r.unreadFlags.isValid())
            reportUnreadFlags(r.rowId, r.unreadFlags);
        if (r.receivedExchange.wasNotUtf8() || r.sentExchange.wasNotUtf8())
            reportUnreadExchange(QStringLiteral("QSO row %1").arg(r.rowId));
    }
    return true;
}

void LogStore::setRowsPerReadChunk(int rows)
{
    g_rowsPerReadChunk.store(rows > 0 ? rows : kDefaultRowsPerReadChunk);
}

bool LogStore::loadCategory(ContestCategory& c) const
{
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral(
            "SELECT assisted, band, mode, hostCall, operatorType, overlay, power, sentExchange, "
            "station, time, transmitter FROM Category")) ||
        !q.next())
        return false;
    c.assisted = q.value(0).toString();
    c.band = q.value(1).toString();
    c.mode = q.value(2).toString();
    c.hostCall = q.value(3).toString();
    c.operatorType = q.value(4).toString();
    c.overlay = q.value(5).toString();
    c.power = q.value(6).toString();
    c.sentExchange = Exchange::fromStoredBytes(q.value(7).toByteArray());
    if (c.sentExchange.wasNotUtf8())
        reportUnreadExchange(QStringLiteral("The category record"));
    c.station = q.value(8).toString();
    c.time = q.value(9).toString();
    c.transmitter = q.value(10).toString();
    return true;
}

bool LogStore::loadContestEvent(ContestEvent& e) const
{
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral(
            "SELECT eventIndex, startDate, duration, minimumOffTime, maximumOnTime, categoryMode, "
            "categoryBand FROM ContestEvent")) ||
        !q.next())
        return false;
    e.eventIndex = q.value(0).toLongLong();
    e.startDate = dateFrom(q.value(1));
    e.duration = q.value(2).toDouble();
    e.minimumOffTime = q.value(3).toDouble();
    e.maximumOnTime = q.value(4).toDouble();
    e.categoryMode = q.value(5).toString();
    e.categoryBand = q.value(6).toString();
    return true;
}

bool LogStore::loadMe(Me& m) const
{
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral(
            "SELECT address, call, city, clubName, country, email, location, name, postalCode, "
            "state FROM Me")) ||
        !q.next())
        return false;
    QString* fields[] = {&m.address, &m.call,     &m.city, &m.clubName,   &m.country,
                         &m.email,   &m.location, &m.name, &m.postalCode, &m.state};
    for (int i = 0; i < 10; ++i)
        *fields[i] = q.value(i).toString();
    return true;
}

bool LogStore::loadSummary(Summary& s) const
{
    QSqlQuery q(db());
    if (!q.exec(
            QStringLiteral("SELECT certificate, contestName, sentInfoTemplate, soapbox, nextSerialNumber, "
                           "nextQtcSeriesNumber FROM Summary")) ||
        !q.next())
        return false;
    s.certificate = q.value(0).toLongLong() != 0;
    s.contestName = q.value(1).toString();
    s.sentInfoTemplate = q.value(2).toString();
    s.soapbox = q.value(3).toString();
    s.nextSerialNumber = q.value(4).toLongLong();
    s.nextQtcSeriesNumber = q.value(5).toLongLong();
    return true;
}

QList<MorseMessage> LogStore::loadMessages() const
{
    QList<MorseMessage> out;
    QSqlQuery q(db());
    if (q.exec(QStringLiteral("SELECT number, label, content FROM MorseMessage ORDER BY number")))
        while (q.next())
            out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

QList<Operator> LogStore::loadOperators() const
{
    QList<Operator> out;
    QSqlQuery q(db());
    if (q.exec(QStringLiteral("SELECT call FROM Operator")))
        while (q.next())
            out.append({q.value(0).toString()});
    return out;
}

bool LogStore::loadQtcSeries(QList<QtcSeriesRecord>& out, QLError* error) const
{
    out.clear();
    auto fail = [&](const char* entity) {
        out.clear();
        return failWith(error, QStringLiteral("Unable to fetch items named %1 from your log").arg(QLatin1String(entity)),
                        QStringLiteral("This should never happen and your log is probably damaged."));
    };
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT rowid, timeStamp, frequency, mode, receivedByCall, sentByCall, seriesCount, "
                               "seriesNumber FROM QtcSeries ORDER BY rowid")))
        return fail("QtcSeries");
    QHash<qint64, int> index;
    while (q.next()) {
        QtcSeriesRecord s;
        s.rowId = q.value(0).toLongLong();
        s.timeStamp = dateFrom(q.value(1));
        s.frequency = quint64(q.value(2).toLongLong());
        s.mode = q.value(3).toString();
        s.receivedByCall = q.value(4).toString();
        s.sentByCall = q.value(5).toString();
        s.seriesCount = q.value(6).toLongLong();
        s.seriesNumber = q.value(7).toLongLong();
        index.insert(s.rowId, int(out.size()));
        out.append(std::move(s));
    }
    if (q.lastError().isValid())
        return fail("QtcSeries");
    QSqlQuery t(db());
    t.setForwardOnly(true);
    if (!t.exec(QStringLiteral("SELECT rowid, series, qsoIdentifier, qsoCall, qsoHourMinute, qsoSerial FROM Qtc "
                               "ORDER BY series, position, rowid")))
        return fail("Qtc");
    while (t.next()) {
        const auto it = index.constFind(t.value(1).toLongLong());
        if (it == index.constEnd())
            continue; // a QTC of no series counts nowhere
        QtcRecord r;
        r.rowId = t.value(0).toLongLong();
        if (!t.value(2).isNull())
            r.qsoIdentifier = QUuid::fromString(t.value(2).toString());
        r.qsoCall = t.value(3).toString();
        if (!t.value(4).isNull())
            r.qsoHourMinute = t.value(4).toInt();
        if (!t.value(5).isNull())
            r.qsoSerial = t.value(5).toLongLong();
        out[*it].qtcs.append(std::move(r));
    }
    if (t.lastError().isValid())
        return fail("Qtc");
    return true;
}

bool LogStore::insertQtcSeries(QtcSeriesRecord& s, QLError* error)
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO QtcSeries (timeStamp, frequency, mode, receivedByCall, sentByCall, "
                             "seriesCount, seriesNumber) VALUES (?,?,?,?,?,?,?)"));
    for (const QVariant& v : QVariantList{dateValue(s.timeStamp), qint64(s.frequency), text(s.mode),
                                          text(s.receivedByCall), text(s.sentByCall), s.seriesCount, s.seriesNumber})
        q.addBindValue(v);
    if (!q.exec())
        return p_fail(error, QStringLiteral("Storing a QTC series"));
    s.rowId = q.lastInsertId().toLongLong();
    QSqlQuery t(db());
    t.prepare(QStringLiteral("INSERT INTO Qtc (series, qsoIdentifier, qsoCall, qsoHourMinute, qsoSerial, position) "
                             "VALUES (?,?,?,?,?,?)"));
    for (int i = 0; i < s.qtcs.size(); ++i) {
        QtcRecord& r = s.qtcs[i];
        t.bindValue(0, s.rowId);
        t.bindValue(1, r.qsoIdentifier.isNull() ? QVariant(QMetaType(QMetaType::QString))
                                                : QVariant(r.qsoIdentifier.toString(QUuid::WithoutBraces)));
        t.bindValue(2, text(r.qsoCall));
        t.bindValue(3, r.qsoHourMinute ? QVariant(*r.qsoHourMinute) : QVariant(QMetaType(QMetaType::Int)));
        t.bindValue(4, r.qsoSerial ? QVariant(*r.qsoSerial) : QVariant(QMetaType(QMetaType::LongLong)));
        t.bindValue(5, i);
        if (!t.exec())
            return failWith(error, QStringLiteral("Unable to save the log"),
                            QStringLiteral("Storing a QTC failed for the log %1: %2")
                                .arg(QFileInfo(m_path).fileName(), t.lastError().text()));
        r.rowId = t.lastInsertId().toLongLong();
    }
    return true;
}

bool LogStore::deleteQtcSeries(qint64 rowId, QLError* error)
{
    for (const char* sql : {"DELETE FROM Qtc WHERE series=?", "DELETE FROM QtcSeries WHERE rowid=?"}) {
        QSqlQuery q(db());
        q.prepare(QString::fromLatin1(sql));
        q.addBindValue(rowId);
        if (!q.exec())
            return p_fail(error, QStringLiteral("Deleting a QTC series"));
    }
    return true;
}

qint64 LogStore::qtcCount() const
{
    return count(QStringLiteral("Qtc"));
}

qint64 LogStore::count(const QString& table) const
{
    if (!tableNames().contains(table))
        return -1;
    QSqlQuery q(db());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ") + table) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

sqlite3* LogStoreRows::sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.constData())
               : nullptr;
}
