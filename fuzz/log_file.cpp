// A log file from arbitrary bytes opened as the Open command opens it. Properties: a log that
// opens holds as many QSOs as the file's QSO table has rows, and no QSO whose stored exchange
// holds text comes back with an empty exchange.
#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QFile>
#include <QSqlError>

#include "log/CabrilloImport.h"

#include "contest/ContestInformation.h"
#include "support/FuzzEnvironment.h"
#include "support/FuzzLogs.h"

namespace {
// Result of the independent read of the table. While read is false, count and hasText may be
// partial or empty, so the fuzz entry point skips its comparisons.
struct Rows {
    bool read = false;
    qsizetype count = 0;
    QHash<qint64, bool> hasText; // rowid: a stored exchange of the row holds a text
};

// Decides whether an exchange counts as non-empty. A caret alone is not text: "^^^" and an empty
// array give false, while "^^5^" gives true at the 5. The same test is applied to the bytes in the
// file and to those the log returns, so both sides use one definition.
bool holdsText(const QByteArray& stored)
{
    for (char c : stored)
        if (c != '^')
            return true;
    return false;
}

// The file's QSO rows, read apart from the program (read-only, nothing written).
Rows readRows(const QString& path)
{
    Rows rows;
    const QString connection = QStringLiteral("fuzz-rows");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Connect options take effect at open(), so they have to be set before it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT rowid, receivedExchange, sentExchange FROM PersistentQso"))) {
                rows.read = true;
                while (q.next()) {
                    ++rows.count;
                    // One flag covers both exchanges: a row with an empty received exchange and a
                    // sent one of "599" is stored as true.
                    rows.hasText.insert(q.value(0).toLongLong(), holdsText(q.value(1).toByteArray()) ||
                                                                     holdsText(q.value(2).toByteArray()));
                }
                // next() returns false at the end of the rows and also on an error. Without this
                // test, a damaged table that fails after 3 rows would pass for one holding exactly
                // 3.
                rows.read = !q.lastError().isValid();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}
} // namespace

namespace {
// The seed corpus: logs made by the program (QL_FUZZ_WRITE_SEEDS=folder), one of them with a
// stored exchange that is not UTF-8.
void writeSeed(const QString& folder, const QString& name, const QString& contest, const QString& cabrillo,
               const char* sql = nullptr)
{
    const QString path = FuzzEnvironment::scratchPath(name);
    {
        // The log lives in this scope, so it is destroyed before the SQL below opens the same file
        // through its own connection.
        std::unique_ptr<Log> log = FuzzLogs::create(path, contest);
        const QString file = FuzzEnvironment::scratchPath(QStringLiteral("seed.cbr"));
        FuzzEnvironment::writeFile(file, cabrillo.toUtf8());
        if (!CabrilloImport::importCabrilloFileAtPath(*log, file))
            FuzzEnvironment::failure("seed import", name);
        FuzzLogs::settle();
    }
    // Alters the finished log directly in the database, for content the Cabrillo import does not
    // produce. With a null sql the log stays as imported.
    if (sql) {
        const QString connection = QStringLiteral("fuzz-seed");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(path);
            if (!db.open() || !QSqlQuery(db).exec(QString::fromLatin1(sql)))
                FuzzEnvironment::failure("seed change", name);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    // QFile::copy() does not overwrite, so a seed left from an earlier run has to go first.
    QFile::remove(folder + u'/' + name);
    QFile::copy(path, folder + u'/' + name);
}

void writeSeeds(const QString& folder)
{
    const QString start = QStringLiteral("START-OF-LOG: 3.0\nCALLSIGN: W3HQ\n");
    writeSeed(folder, QStringLiteral("arrl10.ql-binary"), QStringLiteral("ARRL 10 Meter Contest In DX"),
              start + QStringLiteral("CONTEST: ARRL-10\n"
                                     "QSO: 28025 CW 2026-12-12 0000 W3HQ 599 001 K1AA 599 MA\n"
                                     "QSO: 28450 PH 2026-12-12 0005 W3HQ 59 002 VE3BB 59 ON\n"));
    // The update runs after the import and replaces the received exchange in the row with the
    // lowest rowid; the other row keeps its imported one. The blob literal stores the bytes as
    // they are, with no text conversion.
    writeSeed(folder, QStringLiteral("general_latin1.ql-binary"), QStringLiteral("General Logging"),
              start + QStringLiteral("CONTEST: General Logging\n"
                                     "QSO: 7025 CW 2026-12-13 1234 W3HQ 599 CT K1AA 579 MA\n"
                                     "QSO: 7025 CW 2026-12-13 1235 W3HQ 599 CT K1BB 579 ME\n"),
              "UPDATE PersistentQso SET receivedExchange = X'4B3142425E5E5E5E5E4DE45E5E5E5E3537395E5E' "
              "WHERE rowid = (SELECT MIN(rowid) FROM PersistentQso)");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    ContestInformation::sharedContestInformation();
    if (qEnvironmentVariableIsSet("QL_FUZZ_WRITE_SEEDS")) {
        writeSeeds(qEnvironmentVariable("QL_FUZZ_WRITE_SEEDS"));
        // Ends the process before fuzzing starts, so a seed-writing run tests no input.
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = FuzzEnvironment::scratchPath(QStringLiteral("open.ql-binary"));
    FuzzLogs::remove(path);
    if (!FuzzEnvironment::writeFile(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    // Taken before the log is opened, so the comparison is with the file as supplied, whatever
    // opening does to it.
    const Rows rows = readRows(path);
    QLError error;
    std::unique_ptr<Log> log = FuzzLogs::open(path, &error);
    FuzzLogs::settle();
    // Refusing a file is an accepted outcome.
    if (!log)
        return 0;
    if (rows.read) {
        FUZZ_CHECK(log->qsoCount() == rows.count,
                   QStringLiteral("the file has %1 QSO rows, the log %2").arg(rows.count).arg(log->qsoCount()));
        // Rows are matched by rowid, not by position. An id absent from the table yields false and
        // is skipped.
        for (const PersistentQso& q : log->persistentQsos())
            if (rows.hasText.value(q.rowId))
                FUZZ_CHECK(holdsText(q.receivedExchange.storedBytes()) || holdsText(q.sentExchange.storedBytes()),
                           QStringLiteral("row %1 comes back with empty exchanges").arg(q.rowId));
    }
    // The path is shared by successive inputs, so the log is released before the next call removes
    // and rewrites the file.
    log.reset();
    FuzzLogs::settle();
    return 0;
}
