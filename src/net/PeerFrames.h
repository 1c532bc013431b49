#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The wire of the multi-operator network: every message is a frame, a 4-byte big-endian length
// and that many bytes. After the opening exchange each frame's bytes are sealed: an 8-byte
// big-endian sequence number, the packet, and an HMAC-SHA256 over both under the key of the
// sending direction.
namespace PeerFrames {
inline constexpr qsizetype kMaxFrameBytes = qsizetype(64) * 1024 * 1024;
inline constexpr qsizetype kHeaderBytes = 4;
inline constexpr qsizetype kSequenceBytes = 8;
inline constexpr qsizetype kMacBytes = 32;
// The largest packet a sealed frame can carry.
inline constexpr qsizetype kMaxPacketBytes = kMaxFrameBytes - kSequenceBytes - kMacBytes;
// PBKDF2-HMAC-SHA256 rounds of the contest key.
inline constexpr int kKeyIterations = 60000;

// The length prefix and the bytes.
QByteArray frame(const QByteArray& body);

// Cuts a byte stream into frames. A length above the cap stops the reader for good: the
// connection must be closed.
class Reader {
public:
    explicit Reader(qsizetype maxFrameBytes = kMaxFrameBytes) : m_max(maxFrameBytes) {}
    // Adds bytes; false once a frame announced more than the cap.
    bool feed(const QByteArray& bytes);
    // The next whole frame's bytes, if any.
    std::optional<QByteArray> next();
    bool failed() const { return m_failed; }
    void setMaxFrameBytes(qsizetype max) { m_max = max; }
    qsizetype bufferedBytes() const { return m_buffer.size() - m_offset; }

private:
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    qsizetype m_max;
    bool m_failed = false;
};

// The contest key: PBKDF2-HMAC-SHA256 of the passphrase, salted with the contest's name and start.
QByteArray contestKey(const QString& passphrase, const QString& contestName, const QDateTime& contestStart,
                      int iterations = kKeyIterations);

// HMAC-SHA256 of the parts in order.
QByteArray mac(const QByteArray& key, const QList<QByteArray>& parts);
// Compares two MACs in time independent of where they differ.
bool sameMac(const QByteArray& a, const QByteArray& b);

// One direction of a connection: seals outgoing packets, or opens incoming ones in order.
class Sealer {
public:
    explicit Sealer(QByteArray key = {}) : m_key(std::move(key)) {}
    bool hasKey() const { return !m_key.isEmpty(); }
    // The frame's bytes (without the length prefix) for the next packet.
    QByteArray seal(const QByteArray& packet);
    // The packet of the next frame; nothing when the MAC does not match or the sequence number
    // is not the one expected (altered, replayed, reordered or dropped frames).
    std::optional<QByteArray> open(const QByteArray& body);
    quint64 sequence() const { return m_sequence; }

private:
    QByteArray m_key;
    quint64 m_sequence = 0;
};
} // namespace PeerFrames
