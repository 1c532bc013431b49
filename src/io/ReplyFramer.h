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
    // reply that came in one piece.
    void feedViews(QByteArrayView bytes, const std::function<void(QByteArrayView)>& fn);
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
