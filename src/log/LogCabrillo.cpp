/*
 * Builds Cabrillo text from the log's records through the contest rules; without rules, both
 * methods return empty text.
 */
#include "log/Log.h"

QString Log::cabrilloQsoLines() const
{
    QString text;
    if (!m_rules)
        return text;
    for (const PersistentQso& q : m_qsos)
        text += m_rules->cabrilloQsoLine(q.transientCopy());
    return text;
}

QString Log::cabrilloCategoryLines() const
{
    return m_rules ? LogContestRules::cabrilloCategoryLines(m_category) : QString();
}
