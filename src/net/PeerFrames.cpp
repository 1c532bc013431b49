#include "net/PeerFrames.h"

#include <QtEndian>
#include <openssl/evp.h>
#include <openssl/hmac.h>

// HMAC-SHA256 and PBKDF2 come from libcrypto: its SHA-256 uses the processor's instructions and
// is several times faster than Qt's portable one, which would make a large packet (a merge
// reply of a whole log) cost tens of milliseconds on the main thread.
namespace PeerFrames {
namespace {
QByteArray hmac(const QByteArray& key, const char* data, qsizetype size)
{
    QByteArray out(kMacBytes, Qt::Uninitialized);
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(data), size_t(size),
         reinterpret_cast<unsigned char*>(out.data()), &length);
    out.resize(length);
    return out;
}
} // namespace

QByteArray frame(const QByteArray& body)
{
    QByteArray out(kHeaderBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    out.append(body);
    return out;
}

bool Reader::feed(const QByteArray& bytes)
{
    if (m_failed)
        return false;
    if (m_offset > 0 && m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    }
    m_buffer.append(bytes);
    // The length is checked as soon as it has arrived, before the body is waited for.
    if (bufferedBytes() >= kHeaderBytes) {
        const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
        if (qsizetype(length) > m_max) {
            m_failed = true;
            m_buffer.clear();
            m_offset = 0;
        }
    }
    return !m_failed;
}

std::optional<QByteArray> Reader::next()
{
    if (m_failed || bufferedBytes() < kHeaderBytes)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData() + m_offset);
    if (qsizetype(length) > m_max) {
        m_failed = true;
        return std::nullopt;
    }
    if (bufferedBytes() < kHeaderBytes + qsizetype(length))
        return std::nullopt;
    QByteArray body = m_buffer.mid(m_offset + kHeaderBytes, length);
    m_offset += kHeaderBytes + length;
    // Drop what has been read once it is most of the buffer, so a long stream does not grow it.
    if (m_offset == m_buffer.size()) {
        m_buffer.clear();
        m_offset = 0;
    } else if (m_offset > 65536 && m_offset * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    // The next length is checked at once too.
    if (bufferedBytes() >= kHeaderBytes &&
        qsizetype(qFromBigEndian<quint32>(m_buffer.constData() + m_offset)) > m_max)
        m_failed = true;
    return body;
}

QByteArray contestKey(const QString& passphrase, const QString& contestName, const QDateTime& contestStart,
                      int iterations)
{
    QByteArray salt("QuorvelNet contest key\0", 23);
    salt += contestName.toUtf8();
    salt += '\0';
    salt += contestStart.isValid() ? contestStart.toUTC().toString(Qt::ISODateWithMs).toUtf8() : QByteArray();
    const QByteArray secret = passphrase.toUtf8();
    QByteArray key(32, Qt::Uninitialized);
    PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                      int(salt.size()), iterations, EVP_sha256(), int(key.size()),
                      reinterpret_cast<unsigned char*>(key.data()));
    return key;
}

QByteArray mac(const QByteArray& key, const QList<QByteArray>& parts)
{
    QByteArray joined;
    for (const QByteArray& p : parts) {
        // Each part with its length, so that no two lists of parts give the same bytes.
        QByteArray length(4, Qt::Uninitialized);
        qToBigEndian<quint32>(quint32(p.size()), length.data());
        joined += length;
        joined += p;
    }
    return hmac(key, joined.constData(), joined.size());
}

bool sameMac(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QByteArray Sealer::seal(const QByteArray& packet)
{
    QByteArray body;
    body.reserve(kSequenceBytes + packet.size() + kMacBytes);
    body.resize(kSequenceBytes);
    qToBigEndian<quint64>(m_sequence++, body.data());
    body.append(packet);
    body.append(hmac(m_key, body.constData(), body.size()));
    return body;
}

std::optional<QByteArray> Sealer::open(const QByteArray& body)
{
    if (body.size() < kSequenceBytes + kMacBytes)
        return std::nullopt;
    const QByteArray expected = hmac(m_key, body.constData(), body.size() - kMacBytes);
    if (!sameMac(expected, body.right(kMacBytes)))
        return std::nullopt;
    if (qFromBigEndian<quint64>(body.constData()) != m_sequence)
        return std::nullopt;
    ++m_sequence;
    return body.mid(kSequenceBytes, body.size() - kSequenceBytes - kMacBytes);
}
} // namespace PeerFrames
