#pragma once
// A QSO row bound straight to SQLite in the form the Qt driver binds it, shared by the path that
// logs one QSO and the one that writes many.
#include <array>
#include <QByteArray>
#include <string>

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
    std::string modeText, notesText, operatorCallText, stationNameText;

    // Set by a caller that binds the rows of one list in turn, on statements it holds, while the
    // list lives unchanged. A value that is the row before's (the same number, or the very same
    // texts: shared, not only equal, as an import's rows mostly are) is then not bound again on
    // the statement that holds it still: SQLite keeps a statement's values from one run to the
    // next, and the texts and bytes they point into are unchanged.
    bool rowsOfOneList = false;
    sqlite3_stmt* boundTo = nullptr; // the statement holding the last row's values, all of them
    const PersistentQso* last = nullptr; // that row, while boundTo is set
    std::array<qint64, 5> numbers{}; // time stamp, the three frequencies and the flags bound last
};

// Binds the stored columns of a QSO in the order of the row statements (from position 1).
// Returns the next position, or 0 when the row needs the driver (a flag word kept as it was
// read) or SQLite refused a value. Unless `keep` says the rows are of one list (above), every
// position is bound again for each row; either way a statement runs with the row's values only.
int bindRow(sqlite3_stmt* s, const PersistentQso& r, BoundRow& keep);
} // namespace LogStoreRows
