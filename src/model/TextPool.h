#pragma once
// Equal texts made once. A log read row after row, or a file read line after line, repeats a few
// texts (reports, zones, sections, modes, the sent exchange, calls worked again) thousands of
// times: each is built the first time and shared after that, so a large log holds it once and
// reading it builds it once.
#include <QLatin1StringView>
#include <QSet>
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

    qsizetype size() const { return m_texts.size(); }
    // Room for this many texts without growing.
    void reserve(qsizetype count) { m_texts.reserve(count); }

private:
    // Looked up with a text over the caller's characters, never kept; made only when new.
    QString p_text(const QString& probe);

    QSet<QString> m_texts;
    qsizetype m_limit;
    QString m_widened; // a Latin-1 view's characters, widened for the lookup
};
