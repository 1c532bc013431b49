/*
 * Builds the searchable text of a call set and maps a hit in it back to its call. The constructor
 * fills the text, the calls and their line starts in one pass, so that they share one order.
 */
#include "entry/CallSet.h"

#include <algorithm>

CallSet::CallSet(QSet<QString> calls, Layout layout) : m_set(std::move(calls))
{
    if (layout != Layout::WithSearchText || m_set.isEmpty())
        return;
    QByteArray text;
    bool lowerCase = false;
    text.reserve(m_set.size() * 8);
    m_calls.reserve(m_set.size());
    m_starts.reserve(m_set.size());
    for (const QString& call : std::as_const(m_set)) {
        m_starts.append(text.size());
        m_calls.append(call);
        for (QChar c : call) {
            const char16_t u = c.unicode();
            if (u >= 0x80 || u == u'\n') {
                m_calls.clear();
                m_starts.clear();
                // The text is still a local here, so m_text stays empty and hasSearchText answers
                // false.
                return; // the text would not say the same as the set; callers visit the set
            }
            lowerCase = lowerCase || (u >= u'a' && u <= u'z');
            text.append(char(u >= u'A' && u <= u'Z' ? u + 32 : u));
        }
        text.append('\n');
    }
    m_text = std::move(text);
    m_linesSpellCalls = !lowerCase;
}

const QString& CallSet::callAt(qsizetype offset, qsizetype* nextLine) const
{
    // Needs a search text and an offset inside it. With starts 0, 5 and 10, offset 7 finds the
    // third start, steps back to index 1 and reports 10 as the next line.
    const auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), offset);
    const qsizetype index = qsizetype(it - m_starts.cbegin()) - 1;
    *nextLine = index + 1 < m_starts.size() ? m_starts[index + 1] : m_text.size();
    return m_calls[index];
}
