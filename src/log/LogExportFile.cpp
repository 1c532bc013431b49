/*
 * Gives the exports and imports of a log one way to name a file, to ask for it and to write it.
 * The chooser functions propose a name made from the log's own file name and return the
 * presenter's answer unchanged. Writing goes through a temporary file, so a failure leaves an
 * existing target as it was. A failed write has already been shown to the operator when it
 * returns, so callers need not show it again.
 */
#include "log/LogExportFile.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QUrl>

#include "log/Log.h"
#include "platform/AlertPresenter.h"
#include "platform/Error.h"

Q_LOGGING_CATEGORY(lcLogExport, "ql.log.export")

namespace LogExportFile {

QString displayName(const Log& log)
{
    const QString path = log.filePath();
    return path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName();
}

QString proposedName(const Log& log)
{
    QString name = displayName(log);
    const QString suffix = QStringLiteral(".") + QString::fromLatin1(Log::kFileSuffix);
    // The cut is made at the first place the suffix occurs, not just at the end: "June.ql-binary"
    // and "June.ql-binary copy" both propose "June".
    const qsizetype at = name.indexOf(suffix);
    if (at >= 0)
        name.truncate(at);
    return name;
}

QString chooseSaveFile(const Log& log, const QString& title, const QString& suffix)
{
    FileChoice choice;
    choice.kind = FileChoice::Kind::Save;
    choice.title = title;
    choice.proposedName = proposedName(log);
    choice.allowedSuffixes = {suffix};
    return AlertPresenter::shared().chooseFile(choice);
}

QString chooseOpenFile(const Log& log, const QString& title, const QStringList& suffixes)
{
    FileChoice choice;
    choice.kind = FileChoice::Kind::Open;
    choice.title = title;
    choice.proposedName = proposedName(log);
    choice.allowedSuffixes = suffixes;
    return AlertPresenter::shared().chooseFile(choice);
}

bool writeAtomically(const QString& path, const QByteArray& bytes, const QString& kind, QLError* error)
{
    QSaveFile file(path);
    // Each step runs only if the one before it succeeded, and the failing one supplies the reason.
    // It is read before cancelWriting so that it describes that step.
    QString reason;
    if (!file.open(QIODevice::WriteOnly))
        reason = file.errorString();
    else if (file.write(bytes) != bytes.size())
        reason = file.errorString();
    else if (!file.commit())
        reason = file.errorString();
    else
        return true;
    file.cancelWriting();
    const QString url = QUrl::fromLocalFile(path).toString();
    qCWarning(lcLogExport, "Error writing %s file: %s\n%s", qUtf8Printable(kind), qUtf8Printable(url),
              qUtf8Printable(reason));
    QLError shown = QLError::make(QStringLiteral("Error writing %1 file").arg(kind),
                                  QStringLiteral("The file %1 could not be written: %2").arg(path, reason));
    AlertPresenter::shared().showError(shown);
    // The caller may pass null; the alert has been shown either way.
    if (error)
        *error = shown;
    return false;
}

} // namespace LogExportFile
