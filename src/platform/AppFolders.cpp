/*
 * Finds the program's folders and picks which copy of a data file to use. The application folder
 * is worked out once and cached, while the resource folder is looked up on each call.
 * whichDatabaseFile() joins the two: it copies a shipped file into the application folder,
 * replaces that copy when the shipped file is newer, and returns the path of the copy. The test
 * overrides and the cache are shared state behind one mutex.
 */
#include "platform/AppFolders.h"
#include "platform/AppInfo.h"
#include "Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcFolders, "quorvel.folders")

namespace {
// Guards the three strings below. It is not recursive, so code holding it must not call
// applicationSupportFolder() or resourceFolder().
QMutex g_mutex;
QString g_supportOverride;
QString g_resourceOverride;
QString g_supportCached;
} // namespace

namespace AppFolders {

void setApplicationSupportFolderForTesting(const QString& path)
{
    QMutexLocker lock(&g_mutex);
    g_supportOverride = path;
    // Without this, a folder cached earlier would be returned before the new override is looked
    // at.
    g_supportCached.clear();
}

void setResourceFolderForTesting(const QString& path)
{
    QMutexLocker lock(&g_mutex);
    g_resourceOverride = path;
}

QString applicationSupportFolder()
{
    QMutexLocker lock(&g_mutex);
    if (!g_supportCached.isEmpty())
        return g_supportCached;
    QString base;
    if (!g_supportOverride.isEmpty()) {
        base = g_supportOverride;
    } else {
        const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (dataHome.isEmpty())
            return {};
        base = dataHome + QLatin1Char('/') + QLatin1String(AppInfo::applicationName);
    }
    // mkpath() also succeeds when the folder already exists. A failure is not cached, so the next
    // call tries again.
    if (!QDir().mkpath(base))
        return {};
    // The absolute form keeps a relative override pointing at the same place if the working
    // directory changes later.
    g_supportCached = QDir(base).absolutePath();
    return g_supportCached;
}

QString applicationScriptsFolder()
{
    const QString support = applicationSupportFolder();
    if (support.isEmpty())
        return {};
    const QString scripts = support + QStringLiteral("/Scripts");
    if (!QDir().mkpath(scripts)) {
        qCWarning(lcFolders, "Error creating URL %s", qUtf8Printable(scripts));
        return {};
    }
    return scripts;
}

QString resourceFolder()
{
    {
        QMutexLocker lock(&g_mutex);
        if (!g_resourceOverride.isEmpty())
            return g_resourceOverride;
    }
    // Installed layout: <prefix>/bin/quorvellogger and <prefix>/share/quorvellogger.
    if (QCoreApplication::instance()) {
        // applicationDirPath() needs the application object, hence the check above. A program in
        // /usr/bin looks in /usr/share/quorvellogger; if that is no folder, the path set at build
        // time is used.
        const QString installed =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quorvellogger");
        if (QFileInfo(installed).isDir())
            return QDir(installed).absolutePath();
    }
    return QStringLiteral(QL_SOURCE_DATA_DIR);
}

QString resourcePath(const QString& name)
{
    const QString path = resourceFolder() + QLatin1Char('/') + name;
    return QFileInfo::exists(path) ? path : QString();
}

namespace {
void copyShipped(const QString& shipped, const QString& target)
{
    QFile source(shipped);
    // QFile::copy() never overwrites, so the target must be gone before this is called.
    if (!source.copy(target)) {
        qCWarning(lcFolders, "Yikes, error %s copying %s to %s", qUtf8Printable(source.errorString()),
                  qUtf8Printable(shipped), qUtf8Printable(target));
        return;
    }
    // The copy keeps the shipped file's time, so that the next shipped version (whose time is
    // when it was built, not when it was installed) is still recognised as newer.
    QFile copy(target);
    // setFileTime() works only on an open file, so the copy is opened although nothing is written
    // to it.
    if (!copy.open(QIODevice::ReadWrite) ||
        !copy.setFileTime(QFileInfo(shipped).lastModified(), QFileDevice::FileModificationTime))
        qCWarning(lcFolders, "Warning: cannot set the time of %s", qUtf8Printable(target));
}
} // namespace

QString whichDatabaseFile(const QString& name)
{
    const QString support = applicationSupportFolder();
    const QString target = support.isEmpty() ? QString() : support + QLatin1Char('/') + name;
    const QString shipped = resourceFolder() + QLatin1Char('/') + name;
    const QFileInfo shippedInfo(shipped);
    if (!shippedInfo.exists()) {
        qCWarning(lcFolders, "Yikes, unable to find internal database %s", qUtf8Printable(name));
        // Nothing shipped: a copy in the application folder (downloaded) is still good.
        if (!target.isEmpty() && QFileInfo::exists(target))
            return target;
        return {};
    }
    // The shipped file itself is never handed out; with no application folder to copy it to, the
    // answer is empty.
    if (target.isEmpty())
        return {};
    const QFileInfo targetInfo(target);
    if (!targetInfo.exists()) {
        copyShipped(shipped, target);
        return target;
    }
    // Linux file systems often have no creation time: compare modification times.
    if (targetInfo.lastModified() < shippedInfo.lastModified()) {
        // Only a strictly older copy is replaced. If the shipped file is from 10:00, a copy
        // stamped 10:00 stays, and so does a file downloaded at 12:00, until a shipped one later
        // than 12:00 arrives.
        QFile old(target);
        if (!old.remove()) {
            qCWarning(lcFolders, "Yikes, error %s removing old support file %s", qUtf8Printable(old.errorString()),
                      qUtf8Printable(name));
            // The old copy is still there, so it goes on being used.
            return target;
        }
        copyShipped(shipped, target);
    }
    return target;
}

QString whichDatabaseFile(const QString& name, const QString& publicName)
{
    const QString own = whichDatabaseFile(name);
    // An empty public name must stop here, since the candidate would otherwise be the application
    // folder itself. A file found under its public name is returned as it is, with no comparison
    // to a shipped one.
    if (!own.isEmpty() || publicName.isEmpty())
        return own;
    const QString support = applicationSupportFolder();
    const QString candidate = support.isEmpty() ? QString() : support + QLatin1Char('/') + publicName;
    return !candidate.isEmpty() && QFileInfo(candidate).isFile() ? candidate : QString();
}

QString modificationDate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("N/A");
    const QDateTime t = info.lastModified();
    if (!t.isValid())
        return QStringLiteral("N/A");
    // The day is the UTC one: a file changed half an hour after midnight, in a zone two hours
    // ahead of UTC, shows the previous day.
    return t.toUTC().toString(QStringLiteral("yyyy.MM.dd"));
}
} // namespace AppFolders
