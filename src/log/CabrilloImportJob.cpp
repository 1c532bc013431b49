#include "log/CabrilloImportJob.h"

#include <QFutureWatcher>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include "log/CabrilloImport.h"
#include "log/Log.h"
#include "log/LogExportFile.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/StatusLog.h"

namespace {
QHash<const Log*, QPointer<CabrilloImportJob>>& running()
{
    static QHash<const Log*, QPointer<CabrilloImportJob>> jobs;
    return jobs;
}
} // namespace

CabrilloImportJob::CabrilloImportJob(Log& log, const QString& path)
    : QObject(&log), m_log(&log), m_logKey(&log), m_path(path)
{
}

CabrilloImportJob* CabrilloImportJob::runningFor(const Log& log)
{
    return running().value(&log);
}

CabrilloImportJob* CabrilloImportJob::start(Log& log, const QString& path)
{
    if (CabrilloImportJob* busy = runningFor(log)) {
        StatusLog::shared().informUser(
            QStringLiteral("A Cabrillo import into this log is already running (%1).").arg(busy->path()), true);
        return nullptr;
    }
    const QString text = CabrilloImport::readFile(path);
    if (text.isNull() || !CabrilloImport::checkContestAndVersion(log, text))
        return nullptr;
    auto* job = new CabrilloImportJob(log, path);
    running().insert(&log, job);
    job->run(text);
    return job;
}

CabrilloImportJob* CabrilloImportJob::chooseAndStart(Log& log)
{
    const QString path =
        LogExportFile::chooseOpenFile(log, QStringLiteral("Import Cabrillo"),
                                      {QStringLiteral("LOG"), QStringLiteral("log"), QStringLiteral("cbr")});
    return path.isEmpty() ? nullptr : start(log, path);
}

void CabrilloImportJob::finish(bool replaced)
{
    running().remove(m_logKey);
    emit finished(replaced);
    deleteLater();
}

void CabrilloImportJob::run(const QString& text)
{
    CabrilloImport::Setup setup = CabrilloImport::setupFor(*m_log);
    QPointer<CabrilloImportJob> self(this);
    const CabrilloImport::Progress report = [self](qsizetype done, qsizetype all) {
        Dispatch::onMain([self, done, all] {
            if (self)
                emit self->progress(done, all);
        });
    };
    auto* watcher = new QFutureWatcher<CabrilloImport::Parsed>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // The result is taken out of the future, not copied: the list of a large file is held once.
        QFuture<CabrilloImport::Parsed> future = watcher->future();
        CabrilloImport::Parsed parsed = future.takeResult();
        watcher->deleteLater();
        // The questions, the replace in memory and the rescore run in this turn of the event
        // loop: nothing can be logged between the operator's "Replace" and the replace itself.
        // The file is written on a worker; a change made meanwhile waits for it.
        const CabrilloImport::Accepted accepted =
            m_log ? CabrilloImport::acceptImport(*m_log, parsed) : CabrilloImport::Accepted();
        if (!accepted.replace) {
            finish(false);
            return;
        }
        QPointer<CabrilloImportJob> self(this);
        m_log->replaceContentsInBackground(std::move(parsed.contents),
                                           [self, accepted](bool ok, const QLError& error) {
                                               if (!self)
                                                   return;
                                               if (!ok) {
                                                   CabrilloImport::replaceFailed(error);
                                                   self->finish(false);
                                                   return;
                                               }
                                               CabrilloImport::replaced(accepted);
                                               if (self->m_log)
                                                   self->m_log->saveDocument();
                                               self->finish(true);
                                           });
    });
    watcher->setFuture(QtConcurrent::run([setup = std::move(setup), source = text, report]() mutable {
        CabrilloImport::Parsed parsed = CabrilloImport::parse(setup, source, report);
        // In time order, with identifiers, here rather than on the main thread.
        Log::orderReplacedQsos(parsed.contents.qsos);
        // The file's text goes before the result is handed over, not when the pool gets round
        // to deleting this task: the replace on the main thread must not find it still held.
        source = QString();
        return parsed;
    }));
}
