#pragma once
// A Cabrillo import that reads the file's lines on a worker thread, so that a large file keeps
// the program answering; the checks, the operator's questions, the replace in memory and the
// rescore run on the main thread when the reading is done, and the file is written on a worker
// again (a change made meanwhile waits for it). The job deletes itself after finished().
#include <QObject>
#include <QPointer>
#include <QString>

class Log;

class CabrilloImportJob : public QObject {
    Q_OBJECT
public:
    // Reads the file and starts the import; null when the file was refused at once (unreadable,
    // another contest, an old version: the alert has been shown).
    static CabrilloImportJob* start(Log& log, const QString& path);
    // The menu command: asks for the file, then starts; null when cancelled or refused.
    static CabrilloImportJob* chooseAndStart(Log& log);
    // The job running for a log, if any (one at a time per log).
    static CabrilloImportJob* runningFor(const Log& log);

    const QString& path() const { return m_path; }

signals:
    // Lines read so far and all lines of the file.
    void progress(qint64 linesRead, qint64 lines);
    // After the replace, the rescore and the save (true), or after a refusal, a "No" or a
    // failed write (false).
    void finished(bool replaced);

private:
    CabrilloImportJob(Log& log, const QString& path);
    void run(const QString& text);
    void finish(bool replaced);

    QPointer<Log> m_log;
    const Log* m_logKey; // the log's entry in the running jobs, also once the log is gone
    QString m_path;
};
