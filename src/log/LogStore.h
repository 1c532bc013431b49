#pragma once
#include <array>
#include <memory>
// The SQLite file of one log: plain columns, exchanges in their "^" text form,
// bound parameters only. Write-ahead journal, one transaction per change, each
// commit flushed to the disk before it counts as done, checkpointed on close so
// the file alone holds the log.
#include <memory>
#include <functional>
#include <QFuture>
#include <QList>
#include <QStringList>
#include <QSqlDatabase>
#include <QString>

#include "log/LogFileLocks.h"
#include "log/LogRecords.h"
#include "log/PersistentQso.h"

struct QLError;
struct sqlite3;
struct sqlite3_stmt;

class LogStore {
public:
    static constexpr qint32 kApplicationId = 0x51564C47; // "QVLG"
    static constexpr int kSchemaVersion = 2;
    // The statements that make an empty store of a schema version (1 or 2; none otherwise).
    static QStringList schemaStatements(int version);
    // Test seams of the migration of older files: a hook run inside the migration's
    // transaction just before its commit, and a failure of that commit.
    static void setMigrationHookForTesting(std::function<void()> hook);
    static void setFailNextMigrationCommitForTesting(bool fail);
    static constexpr int kMessageCount = 67;

    LogStore();
    ~LogStore();
    LogStore(const LogStore&) = delete;
    LogStore& operator=(const LogStore&) = delete;

    // Reads the file without writing anything (no journal switch, no recovery) and
    // says whether it is a healthy log this program can open. The full page check runs only
    // when the file was not closed cleanly: a clean close folds the journal into the file and
    // removes it, so a journal left beside the file marks one the program did not close.
    static bool checkFile(const QString& path, QLError* error);
    static bool wasClosedCleanly(const QString& path);
    // How many full page checks checkFile ran in this process (tests).
    static int pageChecksRun();
    // How many write statements were prepared in this process (tests).
    static int statementsPrepared();
    // How many flushes of a journal to the disk finished in this process (tests).
    static int journalFlushes();

    // Makes a new file (replacing one that is there) holding the given records.
    bool create(const QString& path, const ContestCategory& category, const ContestEvent& event, const Me& me,
                const Summary& summary, const QList<MorseMessage>& messages, const QList<Operator>& operators,
                QLError* error);
    // Opens an existing file after checkFile said yes.
    bool open(const QString& path, QLError* error);
    void close(); // checkpoints the journal into the file
    bool isOpen() const;
    QString path() const { return m_path; }

    // Loading.
    bool loadQsos(QList<PersistentQso>& out, QLError* error) const;
    bool loadCategory(ContestCategory& out) const;
    bool loadContestEvent(ContestEvent& out) const;
    bool loadMe(Me& out) const;
    bool loadSummary(Summary& out) const;
    QList<MorseMessage> loadMessages() const;
    QList<Operator> loadOperators() const;
    // Every QTC series with its QTCs in send order; false with the error filled when the
    // store cannot list them.
    bool loadQtcSeries(QList<QtcSeriesRecord>& out, QLError* error) const;
    qint64 qtcCount() const;
    qint64 count(const QString& table) const; // table names are the fixed entity names

    // Writing, inside a transaction. commit returns once the change is on the disk.
    bool begin(QLError* error);
    bool commit(QLError* error);
    // The same commit, but it returns once the disk has started on the journal's new pages:
    // the caller goes on with work that does not need them, and nothing of the change may be
    // told to the operator or to other programs before waitUntilDurable said yes. Any later
    // commit or close waits for it first.
    bool commitWithoutWaiting(QLError* error);
    // Ends the flush of the last commitWithoutWaiting (at once when there is none): waits for its
    // pages and flushes the disk's cache; false with the error filled when the disk refused it.
    bool waitUntilDurable(QLError* error);
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    bool insertQso(PersistentQso& q, QLError* error);
    bool updateQso(const PersistentQso& q, QLError* error);
    // Many rows in one go inside the open transaction (a whole log replaced, a rescore): each row
    // is stored exactly as insertQso / updateQso store it, straight through SQLite, with room in
    // the page cache for the whole change (LogStoreBulk.cpp). insertQsos fills the row ids.
    bool insertQsos(QList<PersistentQso>& qsos, QLError* error);
    // The same with the row ids the QSOs hold (a replaced log's rows, numbered from 1 as SQLite
    // numbers the rows of an emptied table).
    bool insertQsosWithRowIds(const QList<PersistentQso>& qsos, QLError* error);
    bool updateQsos(const QList<PersistentQso>& qsos, const QList<int>& indexes, QLError* error);
    bool deleteQso(qint64 rowId, QLError* error);
    bool deleteAllQsos(QLError* error);
    bool writeSummary(const Summary& s, QLError* error);
    bool writeCategory(const ContestCategory& c, QLError* error);
    bool writeContestEvent(const ContestEvent& e, QLError* error);
    bool replaceMessages(const QList<MorseMessage>& messages, QLError* error);
    bool updateMessage(const MorseMessage& message, QLError* error); // by number (LogMessagesStore.cpp)
    bool addOperator(const Operator& op, QLError* error);
    // A consistent copy of the open file at path (which must not exist), outside any change.
    bool backupTo(const QString& path, QLError* error) const;
    bool writeMe(const Me& me, QLError* error);
    bool deleteAllOperators(QLError* error);
    // The whole operator list, in the given order (LogStoreOperators.cpp).
    bool replaceOperators(const QList<Operator>& operators, QLError* error);
    bool deleteAllQtcSeries(QLError* error);
    // A series with its QTCs (their row ids filled). A QSO reported by a stored QTC is refused
    // a second one.
    bool insertQtcSeries(QtcSeriesRecord& series, QLError* error);
    bool deleteQtcSeries(qint64 rowId, QLError* error); // with its QTCs
    int schemaVersion() const;

    // How many rows loadQsos copies from the file before they are made into records on another
    // thread (0: the usual number). Tests read small logs in many pieces with it.
    static void setRowsPerReadChunk(int rows);

    // Test seam: the next commit fails and rolls back.
    void setFailNextCommitForTesting(bool fail) { m_failNextCommit = fail; }

    // A change written on a worker thread (a large log replaced) while the program goes on: the
    // file is opened again there, on a connection of its own, the change runs in one transaction
    // and that connection closes without a checkpoint. Until it has finished, every use of this
    // store's connection (a change, a read, the close) waits for it, so changes keep their order.
    // done runs on the main thread afterwards with the outcome.
    void changeInBackground(std::function<bool(LogStore& store, QLError* error)> change,
                            std::function<void(bool ok, const QLError& error)> done);
    // Waits until a change running in the background has been written or rolled back.
    void waitForBackgroundChange() const;
    // Test seam: the next background change fails and rolls back.
    static void setFailNextBackgroundChangeForTesting(bool fail);
    // The next flush of a journal to the disk fails as a full or broken disk makes it fail.
    static void setFailNextFlushForTesting(bool fail);
    // Test seam: called with each QSO insertQso is about to store (null: none).
    static void setInsertObserverForTesting(std::function<void(const PersistentQso&)> observer);

private:
    bool p_exec(const QString& sql, QLError* error);
    bool p_createSchema(QLError* error);
    bool p_migrate(int from, QLError* error);
    bool p_fail(QLError* error, const QString& what) const;
    // A row stored with the row id it holds, through the driver (LogStoreBulk.cpp has the statement).
    static const char kInsertWithRowId[];
    bool p_insertQsoWithRowId(const PersistentQso& q, QLError* error);
    QSqlDatabase db() const;
    // The statement for one kind of write, prepared once per connection and reused.
    enum class Statement { InsertQso, UpdateQso, DeleteQso, WriteSummary, Count };
    QSqlQuery* p_statement(Statement which, QLError* error);

    // The flush of the journal file to the disk (Linux: every descriptor of a file flushes
    // the same pages). The journal stays open between flushes.
    bool p_flushJournal(QString* failure) const;
    bool p_flushFailed(QLError* error, const QString& failure) const;
    // The journal's descriptor, opened again when the file was removed (none when there is no
    // journal); false with the reason when it cannot be opened.
    bool p_openJournal(QString* failure) const;
    // Starts writing the journal's new pages to the disk without waiting for them (the flush
    // then waits for them and flushes the rest).
    void p_startJournalWrite() const;
    void p_closeJournal() const;
    mutable int m_journalFd = -1;
    // The commit of the open change; the flush either follows at once or waits for
    // waitUntilDurable.
    bool p_commit(bool waitForDisk, QLError* error);
    bool p_commitToJournal(QLError* error);
    bool m_flushPending = false; // a commitWithoutWaiting not yet flushed

    // The statements of logging, run straight through SQLite on the open connection (the Qt
    // driver's own parse of BEGIN and COMMIT and its conversions cost as much as the insert).
    enum class Raw { Begin, Commit, Rollback, InsertQso, WriteSummary, Count };
    sqlite3_stmt* p_raw(Raw which);
    // Runs a statement without results; false when SQLite refused it (its message in failure).
    bool p_runRaw(Raw which, QString* failure);
    void p_finalizeRaw();
    sqlite3* m_sqlite = nullptr;
    std::array<sqlite3_stmt*, size_t(Raw::Count)> m_raw{};

    QString m_connection;
    // Prepared statements of the open connection; dropped before the connection closes.
    std::array<std::unique_ptr<QSqlQuery>, size_t(Statement::Count)> m_statements;
    QString m_path;
    bool m_inTransaction = false;
    bool m_failNextCommit = false;
    bool m_checkpointOnClose = true;
    // Held while the program's own connection is open (not a background change's): whatever
    // else this process opens and closes, other programs see the log in use.
    LogFileLocks m_locks;
    mutable QFuture<void> m_background;
};
