/*
 * Sets up the framer and offers its copying forms of feed on top of p_cut, which keeps an
 * unfinished reply in m_buffer between calls.
 */
#include "io/ReplyFramer.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFramer, "quorvel.radio.framer")

ReplyFramer::ReplyFramer(FrameRule rule, qsizetype cap) : m_rule(rule), m_cap(qMax<qsizetype>(cap, 1))
{
    // A length of 0 would keep the fixed-length loop in p_cut from advancing.
    if (m_rule.kind == FrameRule::Kind::FixedLength && m_rule.length < 1)
        m_rule.length = 1;
    m_buffer.reserve(qMin<qsizetype>(m_cap, 256));
}

void ReplyFramer::reset()
{
    m_buffer.clear();
    // Without this, the first reply after a reset could be skipped as the tail of an overflowed
    // one.
    m_discarding = false;
}

QList<QByteArray> ReplyFramer::feed(QByteArrayView bytes)
{
    QList<QByteArray> out;
    feed(bytes, [&out](const QByteArray& reply) { out.append(reply); });
    return out;
}

void ReplyFramer::p_overflow()
{
    const QString text =
        QStringLiteral("A radio reply grew past %1 bytes without its end; it is dropped").arg(m_cap);
    if (m_diagnostic)
        m_diagnostic(text);
    else
        qCWarning(lcFramer, "%s", qUtf8Printable(text));
}

void ReplyFramer::feed(QByteArrayView bytes, const std::function<void(const QByteArray&)>& fn)
{
    p_cut(bytes, [&](QByteArrayView piece, bool buffered) {
        if (buffered) {
            // p_cut relies on the buffer being emptied here before it goes on.
            fn(m_buffer);
            m_buffer.clear();
        } else {
            fn(piece.toByteArray());
        }
    });
}
