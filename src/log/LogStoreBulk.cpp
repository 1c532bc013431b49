// Writing many QSO rows at once: the prepared statements of LogStore.cpp run straight through
// SQLite, each column bound in the form the Qt driver binds it, so the rows are the same.
#include "log/LogStore.h"
#include "log/LogStoreRows.h"
#include "model/Exchange.h"
#include "model/QsoWalk.h"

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

// The very same text as the one bound before (or both empty): its characters are the ones the
// statement holds.
inline bool sameBoundText(const QString& bound, const QString& text)
{
    return bound.size() == text.size() && (text.isEmpty() || bound.constData() == text.constData());
}

// Binds a number unless the statement holds it already.
int bindNumber(sqlite3_stmt* s, int i, qint64 value, qint64& last, bool again)
{
    if (again && last == value)
        return SQLITE_OK;
    last = value;
    return sqlite3_bind_int64(s, i, value);
}

// Binds a text unless the statement holds the very text already (`bound`, the row before's).
int bindTextAgain(sqlite3_stmt* s, int i, const QString& text, std::string& keep, const QString* bound)
{
    if (bound && sameBoundText(*bound, text))
        return SQLITE_OK;
    return bindText(s, i, text, keep);
}

// Binds an exchange's stored form unless the statement holds the stored form of the very same
// texts already (`bound`, the row before's exchange). An exchange read from bytes that were not
// UTF-8 is always bound anew, and so is the one after it.
int bindExchangeAgain(sqlite3_stmt* s, int i, const Exchange& exchange, QByteArray& keep, const Exchange* bound)
{
    if (bound && !bound->wasNotUtf8() && !exchange.wasNotUtf8()) {
        // Texts of one block are the same texts. Otherwise the first text (the call worked)
        // differs on most rows, and a serial number, near the end, on most of the rest: they are
        // compared first.
        const auto sameAt = [&](int f) {
            return sameBoundText(bound->text(Exchange::Field(f)), exchange.text(Exchange::Field(f)));
        };
        bool same = exchange.sharesTextsWith(*bound);
        if (!same) {
            same = sameAt(0);
            for (int f = Exchange::kFieldCount - 1; same && f > 0; --f)
                same = sameAt(f);
        }
        if (same)
            return SQLITE_OK;
    }
    keep.resize(0);
    exchange.appendStoredBytes(keep);
    return sqlite3_bind_blob(s, i, keep.isNull() ? "" : keep.constData(), int(keep.size()), SQLITE_STATIC);
}

} // namespace

int LogStoreRows::bindRow(sqlite3_stmt* s, const PersistentQso& r, BoundRow& keep)
{
    if (r.unreadFlags.isValid())
        return 0;
    // The statement holds every value of the row bound before on it.
    const bool again = keep.rowsOfOneList && keep.boundTo == s && keep.last;
    const PersistentQso* const last = again ? keep.last : nullptr;
    keep.boundTo = nullptr; // until every position of this row is bound
    keep.last = nullptr;
    writeIdentifier(r.identifier, keep.identifier);
    int i = 1;
    bool ok = sqlite3_bind_text(s, i++, keep.identifier, int(sizeof keep.identifier), SQLITE_STATIC) == SQLITE_OK;
    ok = ok && bindNumber(s, i++, r.timeStamp.toMSecsSinceEpoch(), keep.numbers[0], again) == SQLITE_OK;
    ok = ok && bindNumber(s, i++, qint64(r.mainReceiveFrequency), keep.numbers[1], again) == SQLITE_OK;
    ok = ok && bindNumber(s, i++, qint64(r.subReceiveFrequency), keep.numbers[2], again) == SQLITE_OK;
    ok = ok && bindNumber(s, i++, qint64(r.transmitFrequency()), keep.numbers[3], again) == SQLITE_OK;
    ok = ok && bindTextAgain(s, i++, r.mode(), keep.modeText, last ? &last->mode() : nullptr) == SQLITE_OK;
    ok = ok && bindExchangeAgain(s, i++, r.receivedExchange, keep.received,
                                 last ? &last->receivedExchange : nullptr) == SQLITE_OK;
    ok = ok && bindExchangeAgain(s, i++, r.sentExchange, keep.sent, last ? &last->sentExchange : nullptr) ==
                   SQLITE_OK;
    ok = ok && bindTextAgain(s, i++, r.notes, keep.notesText, last ? &last->notes : nullptr) == SQLITE_OK;
    ok = ok && bindTextAgain(s, i++, r.operatorCall, keep.operatorCallText, last ? &last->operatorCall : nullptr) ==
                   SQLITE_OK;
    ok = ok && bindTextAgain(s, i++, r.stationName, keep.stationNameText, last ? &last->stationName : nullptr) ==
                   SQLITE_OK;
    ok = ok && bindNumber(s, i++, qint64(r.flags), keep.numbers[4], again) == SQLITE_OK;
    if (ok && keep.rowsOfOneList) {
        keep.boundTo = s;
        keep.last = &r;
    }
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
    keep.rowsOfOneList = true;
    // The texts of the rows a few ahead are asked for while a row is written: a row's exchanges
    // are reached through their blocks, and a list the size of a log is not in the cache.
    const QList<PersistentQso>& rows = qsos;
    QsoWalk::prefetchStart(rows, rows.size());
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        QsoWalk::prefetchAhead(rows, i, rows.size());
        PersistentQso& q = qsos[i];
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
    keep.rowsOfOneList = true;
    QsoWalk::prefetchStart(qsos, qsos.size());
    for (qsizetype i = 0; i < qsos.size(); ++i) {
        QsoWalk::prefetchAhead(qsos, i, qsos.size());
        const PersistentQso& q = qsos.at(i);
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
    keep.rowsOfOneList = true;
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
