#pragma once
// An immutable set of calls. The partial-call database's full set is also laid out as one
// block of case-folded text, a call per line, so a keystroke's contains search runs over
// contiguous memory instead of visiting tens of thousands of separately allocated strings.
#include <initializer_list>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

class CallSet {
public:
    using const_iterator = QSet<QString>::const_iterator;
    using iterator = const_iterator;
    using value_type = QString;
    enum class Layout { SetOnly, WithSearchText };

    CallSet() = default;
    CallSet(std::initializer_list<QString> calls) : m_set(calls) {}
    explicit CallSet(QSet<QString> calls, Layout layout = Layout::SetOnly);

    bool contains(const QString& call) const { return m_set.contains(call); }
    qsizetype size() const { return m_set.size(); }
    bool isEmpty() const { return m_set.isEmpty(); }
    const_iterator begin() const { return m_set.cbegin(); }
    const_iterator end() const { return m_set.cend(); }
    const QSet<QString>& asSet() const { return m_set; }
    friend bool operator==(const CallSet& a, const CallSet& b) { return a.m_set == b.m_set; }

    // The search text: every call in the set's own order, ASCII upper case folded to lower
    // case, each followed by a line feed. Empty unless built with it and every call is ASCII
    // without a line feed; callers then visit the set instead.
    bool hasSearchText() const { return !m_text.isEmpty(); }
    const QByteArray& searchText() const { return m_text; }
    // The call whose line holds the text's byte at `offset`, and where the next line starts.
    const QString& callAt(qsizetype offset, qsizetype* nextLine) const;
    // Whether upper-casing a line's letters gives its call back (no call holds a lower-case
    // ASCII letter), so a reader may take a call's characters from the text.
    bool linesSpellCalls() const { return m_linesSpellCalls; }
    // The call of the text's line `index`, counted from 0.
    const QString& callOfLine(qsizetype index) const { return m_calls[index]; }

private:
    QSet<QString> m_set;
    QList<QString> m_calls;     // the set's calls in the search text's order
    QList<qsizetype> m_starts;  // where each call's line starts
    QByteArray m_text;
    bool m_linesSpellCalls = false;
};
