/*
 * Keeps one process-wide set of call signs and mirrors it in a text file. Each query or change
 * locks m_mutex, reads the file if m_loaded is false and then works in memory, so a change reaches
 * the disk only through saveRejectList(). Calls are trimmed and upper-cased on loading, adding and
 * lookup alike, so " n0call " finds "N0CALL".
 */
#include "net/RejectedCalls.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

#include "platform/AppFolders.h"

Q_LOGGING_CATEGORY(lcRejected, "quorvellogger.net.rejected")

RejectedCalls& RejectedCalls::shared()
{
    static RejectedCalls calls;
    return calls;
}

bool RejectedCalls::isCallPattern(const QString& text)
{
    // Only upper case matches, so callers convert first. "DL/N0CALL" passes with nine characters;
    // an empty text, "N0-CALL" or 21 letters do not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9/]{1,20}$"));
    return pattern.match(text).hasMatch();
}

QString RejectedCalls::p_path() const
{
    const QString folder = AppFolders::applicationSupportFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(kFileName);
}

// The caller must already hold m_mutex, which is not recursive.
void RejectedCalls::p_ensureLoaded() const
{
    if (m_loaded)
        return;
    // Set before the early returns, so a missing file counts as an empty list and is not looked
    // for again until the flag is reset.
    m_loaded = true;
    m_calls.clear();
    const QString path = p_path();
    if (path.isEmpty())
        return;
    QFile f(path);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        qCWarning(lcRejected, "Cannot read %s: %s", qPrintable(path), qPrintable(f.errorString()));
        return;
    }
    // At most a megabyte: a list of calls is never larger.
    const QByteArray data = f.read(1 << 20);
    for (const QByteArray& line : data.split('\n')) {
        const QString call = QString::fromLatin1(line).trimmed().toUpper();
        if (isCallPattern(call))
            m_calls.insert(call);
    }
}

void RejectedCalls::load()
{
    // Loading clears the set first, so calls added since the last save are lost unless the file
    // holds them.
    QMutexLocker lock(&m_mutex);
    m_loaded = false;
    p_ensureLoaded();
}

bool RejectedCalls::reject(const QString& call)
{
    const QString upper = call.trimmed().toUpper();
    if (!isCallPattern(upper)) {
        qCWarning(lcRejected, "reject: refused \"%s\", not a call", qPrintable(call.left(40)));
        return false;
    }
    QMutexLocker lock(&m_mutex);
    p_ensureLoaded();
    m_calls.insert(upper);
    return true;
}

bool RejectedCalls::isRejected(const QString& call) const
{
    QMutexLocker lock(&m_mutex);
    p_ensureLoaded();
    return m_calls.contains(call.trimmed().toUpper());
}

QSet<QString> RejectedCalls::rejectedCalls() const
{
    QMutexLocker lock(&m_mutex);
    p_ensureLoaded();
    return m_calls;
}

bool RejectedCalls::saveRejectList() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_loaded)
        return true; // never read, never changed: the file stays as it is
    const QString path = p_path();
    if (path.isEmpty())
        return false;
    // A QSet has no fixed order; sorting makes the same set give the same file.
    QStringList calls(m_calls.cbegin(), m_calls.cend());
    std::sort(calls.begin(), calls.end());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        qCWarning(lcRejected, "Cannot write %s: %s", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    // Write results need no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves the old file in place.
    for (const QString& c : calls)
        f.write(c.toLatin1() + '\n');
    if (!f.commit()) {
        qCWarning(lcRejected, "Cannot write %s: %s", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    return true;
}

void RejectedCalls::clearForTesting()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
    m_loaded = false;
}
