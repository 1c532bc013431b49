#pragma once
// What every export and import of a log shares: the name proposed in the file chooser, the
// choice itself and the atomic write whose failure the operator sees.
#include <QByteArray>
#include <QString>
#include <QStringList>

class Log;
struct QLError;

namespace LogExportFile {
// The log's display name: its file name, "Untitled" for a log without a file.
QString displayName(const Log& log);
// The display name cut before ".ql-binary" when it holds that text.
QString proposedName(const Log& log);
// Asks for a file to write (save) or read (open); empty when the operator cancels.
QString chooseSaveFile(const Log& log, const QString& title, const QString& suffix);
QString chooseOpenFile(const Log& log, const QString& title, const QStringList& suffixes);
// Writes the bytes atomically (the target is replaced only by a complete file). On failure
// the diagnostic "Error writing <kind> file: <url>\n<reason>" is logged, the error is shown
// through the alert presenter, the error is filled and the answer is false.
bool writeAtomically(const QString& path, const QByteArray& bytes, const QString& kind,
                     QLError* error = nullptr);
} // namespace LogExportFile
