#pragma once
// Equal texts made once. A log read row after row, or a file read line after line, repeats a few
// texts (reports, zones, sections, modes, the sent exchange, calls worked again) thousands of
// times: each is built the first time and shared after that, so a large log holds it once and
// reading it builds it once.
#include <vector>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

class TextPool {
public:
    // At most `limit` different texts are kept; past that a text not kept yet is made anew.
    explicit TextPool(qsizetype limit = 1 << 16);

    // The kept text equal to `text`, kept now when it is new. An empty text is never kept: it is
    // built as QString(text) or text.toString() builds it (a null view gives the null text).
    QString text(QLatin1StringView text);
    QString text(QStringView text);

    qsizetype size() const { return m_count; }
    // Room for this many texts without growing.
    void reserve(qsizetype count);

private:
    // The kept texts in a table of their own: a text is hashed once, looked for where its hash
    // points and, when new, kept in the free slot the look ended at.
    struct Slot {
        size_t hash = 0;
        QString text; // null: a free slot (a kept text is never empty)
    };
    // Looked up with a view of the caller's characters, never kept; made only when new.
    QString p_text(QStringView probe);
    // A table of `room` slots (a power of two) holding the texts kept so far.
    void p_rehash(size_t room);
    static size_t slotsFor(qsizetype count);

    std::vector<Slot> m_slots; // a power of two of them, or none; at most three quarters used
    qsizetype m_count = 0;
    qsizetype m_limit;
    size_t m_seed;
    QString m_widened; // a Latin-1 view's characters, widened for the lookup
};
