// Writing many QSO rows at once: the prepared statements of LogStore.cpp run straight through
// SQLite, each column bound in the form the Qt driver binds it, so the rows are the same.
#include "log/LogStore.h"
#include "log/LogStoreRows.h"

#include <algorithm>
#include <memory>
#include <string>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QVariant>
#include <sqlite3.h>

namespace {

struct StatementCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using RawStatement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// The page cache a bulk change may use. Rows that bring identifiers of their own, in no
// particular order, touch the identifier index's pages all over; with the usual small cache
// they are read and written again and again (200,000 such rows take about twice as long). This
// much writes them as fast as four times as much did, and it is memory held while the log's
// whole QSO list is in memory too. A replaced log's new identifiers ascend and its rows come in
// time order, so its indexes grow at their end and need little of it.
constexpr int kBulkCacheKiB = 8 * 1024;

// The connection's page cache made large enough for the change, and set back after it.
class BulkCache {
public:
    explicit BulkCache(sqlite3* c) : m_connection(c)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(c, "PRAGMA cache_size", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            m_previous = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        // A negative size counts KiB, a positive one pages.
        if (m_previous < 0 && -m_previous < kBulkCacheKiB)
            set(-kBulkCacheKiB);
        else if (m_previous >= 0 && m_previous < kBulkCacheKiB / 4)
            set(-kBulkCacheKiB);
    }
    ~BulkCache()
    {
        if (m_changed)
            set(m_previous);
    }
    BulkCache(const BulkCache&) = delete;
    BulkCache& operator=(const BulkCache&) = delete;

private:
    void set(sqlite3_int64 size)
    {
        const QByteArray sql = "PRAGMA cache_size = " + QByteArray::number(size);
        m_changed = sqlite3_exec(m_connection, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK || m_changed;
    }
    sqlite3* m_connection;
    sqlite3_int64 m_previous = 0;
    bool m_changed = false;
};

RawStatement prepare(sqlite3* c, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(c, sql, -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return nullptr;
    }
    return RawStatement(s);
}

const char kInsert[] =
    "INSERT INTO PersistentQso (identifier, timeStamp, mainReceiveFrequency, subReceiveFrequency, "
    "transmitFrequency, mode, receivedExchange, sentExchange, notes, operatorCall, stationName, flags) "
    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)";
const char kUpdate[] =
    "UPDATE PersistentQso SET identifier=?, timeStamp=?, mainReceiveFrequency=?, subReceiveFrequency=?, "
    "transmitFrequency=?, mode=?, receivedExchange=?, sentExchange=?, notes=?, operatorCall=?, "
    "stationName=?, flags=? WHERE rowid=?";
// The same update of a row whose identifier and time stamp stay as stored (a rescore changes
// flags and notes only): the row is found by its rowid, and the two indexed columns, equal to
// what they hold, are not written, so neither index is touched. No row changes when either
// differs; the full update then writes the row. The parameters are numbered as in kUpdate.
const char kUpdateKeepingIndexes[] =
    "UPDATE PersistentQso SET mainReceiveFrequency=?3, subReceiveFrequency=?4, transmitFrequency=?5, "
    "mode=?6, receivedExchange=?7, sentExchange=?8, notes=?9, operatorCall=?10, stationName=?11, "
    "flags=?12 WHERE rowid=?13 AND identifier=?1 AND timeStamp=?2";

// Binds a text as the driver binds a non-null string (texts are never stored as NULL). The driver
// hands SQLite UTF-16 for it to convert; a text of plain ASCII, as nearly every one is, is its own
// UTF-8 and is handed over as that, through `keep` (which must live until the statement has run).
int bindText(sqlite3_stmt* s, int i, const QString& text, std::string& keep)
{
    const QChar* const chars = text.constData();
    const qsizetype size = text.size();
    if (std::all_of(chars, chars + size, [](QChar c) { return c.unicode() < 0x80; })) {
        keep.resize(size_t(size));
        std::transform(chars, chars + size, keep.begin(), [](QChar c) { return char(c.unicode()); });
        return sqlite3_bind_text(s, i, keep.data(), int(size), SQLITE_STATIC);
    }
    return sqlite3_bind_text16(s, i, chars, int(size * qsizetype(sizeof(char16_t))), SQLITE_STATIC);
}

// Binds an exchange's stored form (never NULL), written into `keep`.
int bindExchange(sqlite3_stmt* s, int i, const Exchange& exchange, QByteArray& keep)
{
    keep.resize(0);
    exchange.appendStoredBytes(keep);
    return sqlite3_bind_blob(s, i, keep.isNull() ? "" : keep.constData(), int(keep.size()), SQLITE_STATIC);
}

// An identifier as QUuid writes it without braces: lower-case hexadecimal digits in groups of
// 8-4-4-4-12, written into `out`.
void writeIdentifier(const QUuid& id, char (&out)[36])
{
    static const char digits[] = "0123456789abcdef";
    char* to = out;
    const auto hex = [&to](quint64 value, int count) {
        for (int k = count - 1; k >= 0; --k)
            *to++ = digits[(value >> (4 * k)) & 0xf];
    };
    hex(id.data1, 8);
    *to++ = '-';
    hex(id.data2, 4);
    *to++ = '-';
    hex(id.data3, 4);
    *to++ = '-';
    hex(quint64(id.data4[0]) << 8 | id.data4[1], 4);
    *to++ = '-';
    for (int k = 2; k < 8; ++k)
        hex(id.data4[k], 2);
}

} // namespace

int LogStoreRows::bindRow(sqlite3_stmt* s, const PersistentQso& r, BoundRow& keep)
{
    if (r.unreadFlags.isValid())
        return 0;
    writeIdentifier(r.identifier, keep.identifier);
    int i = 1;
    bool ok = sqlite3_bind_text(s, i++, keep.identifier, int(sizeof keep.identifier), SQLITE_STATIC) == SQLITE_OK;
    ok = ok && sqlite3_bind_int64(s, i++, r.timeStamp.toMSecsSinceEpoch()) == SQLITE_OK;
    ok = ok && sqlite3_bind_int64(s, i++, qint64(r.mainReceiveFrequency)) == SQLITE_OK;
    ok = ok && sqlite3_bind_int64(s, i++, qint64(r.subReceiveFrequency)) == SQLITE_OK;
    ok = ok && sqlite3_bind_int64(s, i++, qint64(r.transmitFrequency())) == SQLITE_OK;
    ok = ok && bindText(s, i++, r.mode(), keep.mode) == SQLITE_OK;
    ok = ok && bindExchange(s, i++, r.receivedExchange, keep.received) == SQLITE_OK;
    ok = ok && bindExchange(s, i++, r.sentExchange, keep.sent) == SQLITE_OK;
    ok = ok && bindText(s, i++, r.notes, keep.notes) == SQLITE_OK;
    ok = ok && bindText(s, i++, r.operatorCall, keep.operatorCall) == SQLITE_OK;
    ok = ok && bindText(s, i++, r.stationName, keep.stationName) == SQLITE_OK;
    ok = ok && sqlite3_bind_int64(s, i++, qint64(r.flags)) == SQLITE_OK;
    return ok ? i : 0;
}

bool LogStore::insertQsos(QList<PersistentQso>& qsos, QLError* error)
{
    sqlite3* c = LogStoreRows::sqliteHandle(db());
    const RawStatement insert = c ? prepare(c, kInsert) : nullptr;
    if (!insert) {
        for (PersistentQso& q : qsos)
            if (!insertQso(q, error))
                return false;
        return true;
    }
    BulkCache cache(c);
    LogStoreRows::BoundRow keep;
    for (PersistentQso& q : qsos) {
        sqlite3_stmt* s = insert.get();
        const bool done = LogStoreRows::bindRow(s, q, keep) > 0 && sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        if (done) {
            q.rowId = sqlite3_last_insert_rowid(c);
            continue;
        }
        // A row the driver must bind, or one SQLite refused: the driver's way stores it or
        // names the failure as a single insert does.
        if (!insertQso(q, error))
            return false;
    }
    return true;
}

const char LogStore::kInsertWithRowId[] =
    "INSERT INTO PersistentQso (identifier, timeStamp, mainReceiveFrequency, subReceiveFrequency, "
    "transmitFrequency, mode, receivedExchange, sentExchange, notes, operatorCall, stationName, flags, rowid) "
    "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";

bool LogStore::insertQsosWithRowIds(const QList<PersistentQso>& qsos, QLError* error)
{
    sqlite3* c = LogStoreRows::sqliteHandle(db());
    const RawStatement insert = c ? prepare(c, kInsertWithRowId) : nullptr;
    if (!insert) {
        for (const PersistentQso& q : qsos)
            if (!p_insertQsoWithRowId(q, error))
                return false;
        return true;
    }
    BulkCache cache(c);
    LogStoreRows::BoundRow keep;
    for (const PersistentQso& q : qsos) {
        sqlite3_stmt* s = insert.get();
        const int next = LogStoreRows::bindRow(s, q, keep);
        const bool done =
            next > 0 && sqlite3_bind_int64(s, next, q.rowId) == SQLITE_OK && sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        if (!done && !p_insertQsoWithRowId(q, error))
            return false;
    }
    return true;
}

bool LogStore::updateQsos(const QList<PersistentQso>& qsos, const QList<int>& indexes, QLError* error)
{
    sqlite3* c = LogStoreRows::sqliteHandle(db());
    const RawStatement update = c ? prepare(c, kUpdate) : nullptr;
    const RawStatement keeping = c ? prepare(c, kUpdateKeepingIndexes) : nullptr;
    if (!update || !keeping) {
        for (int i : indexes)
            if (!updateQso(qsos.at(i), error))
                return false;
        return true;
    }
    BulkCache cache(c);
    LogStoreRows::BoundRow keep;
    const auto run = [&](sqlite3_stmt* s, const PersistentQso& q) {
        const int next = LogStoreRows::bindRow(s, q, keep);
        const bool done = next > 0 && sqlite3_bind_int64(s, next, q.rowId) == SQLITE_OK &&
                          sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return done;
    };
    for (int i : indexes) {
        const PersistentQso& q = qsos.at(i);
        if (run(keeping.get(), q) && sqlite3_changes(c) == 1)
            continue;
        if (!run(update.get(), q) && !updateQso(q, error))
            return false;
    }
    return true;
}
