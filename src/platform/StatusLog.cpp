/*
 * Keeps a bounded list of status lines stamped in UTC. informUser() only logs and queues; append()
 * then runs on the main thread, where it stamps, stores, trims and signals, so m_lines needs no
 * lock and the stamp is the time the line arrives there.
 */
#include "platform/StatusLog.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

#include <QLoggingCategory>

// Debug level: off unless QT_LOGGING_RULES="quorvel.status.debug=true".
Q_LOGGING_CATEGORY(lcStatus, "quorvel.status", QtInfoMsg)

StatusLog& StatusLog::shared()
{
    static StatusLog* log = new StatusLog;  // lives for the process
    return *log;
}

QString StatusLog::timestamp()
{
    return Clock::shared().now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss'Z'"));
}

void StatusLog::informUser(const QString& text, bool show)
{
    qCDebug(lcStatus, "%s", qUtf8Printable(text));
    Dispatch::onMain([this, text, show] { append(text, show); });
}

void StatusLog::append(const QString& text, bool show)
{
    const QString line = timestamp() + QLatin1Char(' ') + text;
    m_lines.append(line);
    if (m_lines.size() > m_maxLines) {
        const int drop = int(m_lines.size()) - m_maxLines;
        m_lines.remove(0, drop);
        // Sent before lineAppended, so a listener mirroring the list can drop old lines first:
        // with a limit of 3, a fourth line gives drop 1.
        emit trimmed(drop);
    }
    emit lineAppended(line);
    if (show)
        emit showRequested();
}

QStringList StatusLog::lines() const { return m_lines; }

QString StatusLog::text() const
{
    QString out;
    for (const QString& l : m_lines)
        out += l + QLatin1Char('\n');
    return out;
}

void StatusLog::clear() { m_lines.clear(); }
void StatusLog::setMaximumLines(int n) { m_maxLines = std::max(1, n); }
