#pragma once
// A QSO row bound straight to SQLite in the form the Qt driver binds it, shared by the path that
// logs one QSO and the one that writes many.
#include <string>
#include <QByteArray>

struct sqlite3;
struct sqlite3_stmt;
class PersistentQso;
class QSqlDatabase;

namespace LogStoreRows {
// The SQLite connection under a Qt connection (null for another driver).
sqlite3* sqliteHandle(const QSqlDatabase& db);

// The texts and bytes a bound row points into: they must live until the statement has run. The
// buffers are reused row after row, so a row is bound without a memory allocation of its own.
struct BoundRow {
    char identifier[36]; // hexadecimal digits and dashes: the same text in UTF-8
    QByteArray received, sent;
    std::string mode, notes, operatorCall, stationName;
};

// Binds the stored columns of a QSO in the order of the row statements (from position 1).
// Returns the next position, or 0 when the row needs the driver (a flag word kept as it was
// read) or SQLite refused a value. Every position is bound again for each row, so a statement
// runs with no value of the row before.
int bindRow(sqlite3_stmt* s, const PersistentQso& r, BoundRow& keep);
} // namespace LogStoreRows
