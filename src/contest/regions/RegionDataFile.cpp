/*
 * Finds a named data file in one of two folders and turns its bytes into text. read tries the
 * folders in order and returns a Contents that starts as Missing and changes only when a candidate
 * file exists. It passes the bytes through decode, and statusLine words a failed Contents for the
 * user.
 */
#include "contest/regions/RegionDataFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "platform/AppFolders.h"

namespace RegionDataFile {

QString decode(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being held for a next call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Latin-1 gives every byte a character, so this fallback cannot fail: a lone byte E9 becomes
    // "é".
    return QString::fromLatin1(bytes);
}

Contents read(const QString& fileName)
{
    Contents c;
    QStringList candidates;
    const QString resources = AppFolders::resourceFolder();
    if (!resources.isEmpty()) {
        c.foldersSearched << resources;
        candidates << resources + QLatin1Char('/') + fileName;
    }
    const QString support = AppFolders::applicationSupportFolder();
    if (!support.isEmpty()) {
        c.foldersSearched << support;
        candidates << support + QLatin1Char('/') + fileName;
    }
    for (const QString& path : std::as_const(candidates)) {
        if (!QFileInfo(path).isFile())
            continue;
        QFile file(path);
        c.path = path;
        if (!file.open(QIODevice::ReadOnly)) {
            c.status = Contents::Unreadable;
            c.error = file.errorString();
            // If no later copy opens, the result stays Unreadable with the path and error of the
            // last failure.
            continue; // another copy may still be readable
        }
        c.text = decode(file.readAll());
        c.status = Contents::Read;
        c.error.clear();
        return c;
    }
    return c;
}

QString statusLine(const QString& fileName, const Contents& contents, const QString& whatIsMissing)
{
    const QString folders = contents.foldersSearched.isEmpty()
                                ? QStringLiteral("(no folder)")
                                : contents.foldersSearched.join(QStringLiteral(", "));
    if (contents.status == Contents::Unreadable)
        return QStringLiteral("Unable to read %1 (%2: %3); looked in %4. %5")
            .arg(fileName, contents.path, contents.error, folders, whatIsMissing);
    return QStringLiteral("%1 not found; looked in %2. %3").arg(fileName, folders, whatIsMissing);
}

} // namespace RegionDataFile
