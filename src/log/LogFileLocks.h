#pragma once
#include <QString>

// Locks that keep other programs from treating an open log as closed.
//
// SQLite marks a log in use with POSIX record locks: a shared lock on the log file, and on the
// shared-memory index beside it (the "-shm" file) a lock that tells a newcomer the index is in
// use. Such locks belong to the process, and the kernel drops all of them as soon as the
// process closes any descriptor of the file, whoever opened it: a file dialog that peeks into
// the log's folder to show the files' types does exactly that. Another program that then opens
// the log (a score display reading it with SQLite) takes itself for the only user: it empties
// and rebuilds the index while this program has it mapped (a large change then dies with
// SIGBUS), or folds the journal into the log and deletes it under this program's writes.
//
// These locks are open-file-description locks on descriptors of their own: they stay until
// release(), whatever else the process opens and closes. They are read locks on the same bytes
// (the log file's shared-lock range, the index's in-use byte), so every reader still reads and
// this program's own connections go on as before; only the steps that need a log nobody else
// uses (the last close's fold and delete, the index's reset) wait for release().
class LogFileLocks {
public:
    LogFileLocks() = default;
    ~LogFileLocks() { release(); }
    LogFileLocks(const LogFileLocks&) = delete;
    LogFileLocks& operator=(const LogFileLocks&) = delete;

    // Takes the locks for the log at path, whose connection is open with its index made; false
    // when a lock could not be taken (the log is then used as before, without them).
    bool hold(const QString& path);
    void release();
    bool isHeld() const { return m_log >= 0; }

private:
    int m_log = -1;
    int m_index = -1;
};
