#pragma once
#include <functional>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// How a radio's replies are cut from its byte stream: at a terminator byte (kept in the
// reply), every fixed number of bytes, or not at all (each chunk as the line delivered it, for
// families that keep a parser of their own or judge a reply by its chunk).
struct FrameRule {
    enum class Kind { Terminator, FixedLength, Chunk };
    Kind kind = Kind::Terminator;
    char terminator = ';';
    int length = 0;

    static FrameRule semicolon() { return {Kind::Terminator, ';', 0}; }
    static FrameRule carriageReturn() { return {Kind::Terminator, '\r', 0}; }
    static FrameRule fixed(int bytes) { return {Kind::FixedLength, 0, bytes}; }
    static FrameRule chunks() { return {Kind::Chunk, 0, 0}; }
    bool operator==(const FrameRule&) const = default;
};

// Cuts replies out of the bytes as they arrive, in any chunking. The buffer of a reply not
// yet complete never grows past the cap: a peer that never ends its reply loses that reply
// (with one diagnostic line), and the replies after its end come out as usual.
// A plain class with no event loop: feed bytes, get replies.
class ReplyFramer {
public:
    static constexpr qsizetype kDefaultCap = 4096;

    explicit ReplyFramer(FrameRule rule = FrameRule::semicolon(), qsizetype cap = kDefaultCap);

    // The complete replies in these bytes, in order.
    QList<QByteArray> feed(QByteArrayView bytes);
    // Same, each reply handed to fn as it is cut.
    void feed(QByteArrayView bytes, const std::function<void(const QByteArray&)>& fn);
    // Same, each reply handed to fn as a view that lasts only for the call: into bytes when the
    // reply lies whole in them, else into the framer's own buffer. Nothing is copied for a
    // reply that came in one piece. fn is called directly, with no std::function in between.
    template <class Fn>
    void feedViews(QByteArrayView bytes, Fn&& fn);
    void reset();

    const FrameRule& rule() const { return m_rule; }
    qsizetype buffered() const { return m_buffer.size(); }
    qsizetype cap() const { return m_cap; }
    // Where the overflow line goes (default: the radio diagnostics category).
    void setDiagnostic(std::function<void(const QString&)> fn) { m_diagnostic = std::move(fn); }

private:
    void p_overflow();
    // Cuts the bytes: deliver(piece, false) for a reply lying whole in them, deliver({}, true)
    // for the reply now complete in m_buffer (which deliver empties).
    template <class Deliver>
    void p_cut(QByteArrayView bytes, Deliver&& deliver);

    FrameRule m_rule;
    qsizetype m_cap;
    QByteArray m_buffer;
    bool m_discarding = false; // the reply being cut overflowed: drop it up to its end
    std::function<void(const QString&)> m_diagnostic;
};

template <class Deliver>
inline void ReplyFramer::p_cut(QByteArrayView bytes, Deliver&& deliver)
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

template <class Fn>
void ReplyFramer::feedViews(QByteArrayView bytes, Fn&& fn)
{
    p_cut(bytes, [&](QByteArrayView piece, bool buffered) {
        if (buffered) {
            fn(QByteArrayView(m_buffer));
            m_buffer.resize(0); // the view is gone: keep the room for the next reply
        } else {
            fn(piece);
        }
    });
}
