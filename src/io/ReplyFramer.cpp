#include "io/ReplyFramer.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFramer, "quorvel.radio.framer")

ReplyFramer::ReplyFramer(FrameRule rule, qsizetype cap) : m_rule(rule), m_cap(qMax<qsizetype>(cap, 1))
{
    if (m_rule.kind == FrameRule::Kind::FixedLength && m_rule.length < 1)
        m_rule.length = 1;
    m_buffer.reserve(qMin<qsizetype>(m_cap, 256));
}

void ReplyFramer::reset()
{
    m_buffer.clear();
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
            fn(m_buffer);
            m_buffer.clear();
        } else {
            fn(piece.toByteArray());
        }
    });
}

void ReplyFramer::feedViews(QByteArrayView bytes, const std::function<void(QByteArrayView)>& fn)
{
    p_cut(bytes, [&](QByteArrayView piece, bool buffered) {
        if (buffered) {
            fn(m_buffer);
            m_buffer.resize(0); // the view is gone: keep the room for the next reply
        } else {
            fn(piece);
        }
    });
}

template <class Deliver>
void ReplyFramer::p_cut(QByteArrayView bytes, Deliver&& deliver)
{
    if (m_rule.kind == FrameRule::Kind::Chunk) {
        // Nothing is kept: a chunk past the cap is still handed on whole, for the family's own
        // bounded parser to judge.
        if (!bytes.isEmpty())
            deliver(bytes, false);
        return;
    }
    if (m_rule.kind == FrameRule::Kind::FixedLength) {
        const qsizetype n = m_rule.length;
        qsizetype at = 0;
        if (!m_buffer.isEmpty()) {
            const qsizetype take = qMin(n - m_buffer.size(), bytes.size());
            m_buffer.append(bytes.first(take));
            at = take;
            if (m_buffer.size() < n)
                return;
            deliver(QByteArrayView(), true);
        }
        for (; bytes.size() - at >= n; at += n)
            deliver(bytes.sliced(at, n), false);
        m_buffer.append(bytes.sliced(at));
        return;
    }

    const char end = m_rule.terminator;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype hit = bytes.sliced(at).indexOf(end);
        if (hit < 0) {
            // No end in the rest: keep it, within the cap.
            const QByteArrayView rest = bytes.sliced(at);
            if (m_discarding)
                return;
            if (m_buffer.size() + rest.size() > m_cap) {
                m_buffer.clear();
                m_discarding = true;
                p_overflow();
                return;
            }
            m_buffer.append(rest);
            return;
        }
        const QByteArrayView piece = bytes.sliced(at, hit + 1);
        at += hit + 1;
        if (m_discarding) {
            // The end of the reply that overflowed: it is gone, the next one starts clean.
            m_discarding = false;
            continue;
        }
        if (m_buffer.size() + piece.size() > m_cap) {
            m_buffer.clear();
            p_overflow();
            continue;
        }
        if (m_buffer.isEmpty()) {
            deliver(piece, false);
        } else {
            m_buffer.append(piece);
            deliver(QByteArrayView(), true);
        }
    }
}
