#include "devices/civ/CivParser.h"

#include "platform/Logging.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <utility>

namespace CIV {

namespace {
constexpr char kPreamble = char(0xfe);
constexpr char kEnd = char(0xfd);
constexpr char kJammer = char(0xfc);
constexpr int kJammerRun = 5;
constexpr qsizetype kScanLimit = 1024;
} // namespace

RespHandler::~RespHandler() = default;

void RespParser::appendData(const QByteArray& bytes)
{
    // Into an empty buffer the bytes come shared, not copied (a frame that is all of them then
    // goes on as they are); bytes that only borrow the caller's memory (no room of their own)
    // are copied.
    if (m_buffer.isEmpty() && m_head == 0 && bytes.capacity() > 0) {
        m_buffer = bytes;
        cutFrames();
        return;
    }
    appendData(bytes.constData(), bytes.size());
}

void RespParser::appendData(const char* bytes, qsizetype size)
{
    m_buffer.append(bytes, size);
    cutFrames();
}

void RespParser::cutFrames()
{
    while (m_head < m_buffer.size()) {
        const qsizetype end = nextPacketEnd();
        if (end < 0)
            break;
        // A frame that is the whole buffer takes the buffer itself: nothing is copied, and the
        // next bytes start a buffer of their own.
        QByteArray frame;
        if (m_head == 0 && end + 1 == m_buffer.size()) {
            frame = std::exchange(m_buffer, QByteArray());
            m_scanAt -= end + 1;
        } else {
            frame = m_buffer.mid(m_head, end - m_head + 1);
            m_head = end + 1;
        }
        // A range always begins with its own preamble; FE FE FD is too short to be a frame.
        if (frame.size() > 5 && frame[0] == kPreamble && frame[1] == kPreamble) {
            if (m_handler)
                m_handler->handlePacket(std::make_shared<RawPacket>(std::move(frame)));
        } else {
            qCCritical(lcCIV).noquote()
                << QStringLiteral("%1: invalid packet: %2").arg(QStringLiteral("appendData(_:)"), lengthText(frame));
        }
    }
    compact();
}

qsizetype RespParser::nextPacketEnd()
{
    const qsizetype size = m_buffer.size();
    const char* b = m_buffer.constData();
    for (;;) {
        if (!m_scanning) {
            // Drop bytes until two preamble bytes start the buffer. Of a longer run of FE
            // bytes the frame begins at the last two: the byte after them is the address.
            while (m_head + 1 < size) {
                if (b[m_head] == kPreamble && b[m_head + 1] == kPreamble) {
                    if (m_head + 2 >= size)
                        return -1; // the byte after the preamble decides; wait for it
                    if (b[m_head + 2] != kPreamble) {
                        m_scanning = true;
                        m_scanAt = m_head;
                        m_count = 2;
                        m_jammers = 0;
                        break;
                    }
                }
                ++m_head;
            }
            if (!m_scanning)
                return -1;
        }
        bool abandoned = false;
        while (m_scanAt < size) {
            // A byte that is neither an end nor a jammer only counts: a run of them is passed in
            // one step (two memchr calls), as long as the count stays below the scan limit.
            const qsizetype room = std::min(size - m_scanAt, kScanLimit - 1 - m_count);
            if (room > 1) {
                const char* from = b + m_scanAt;
                const auto* end = static_cast<const char*>(std::memchr(from, uchar(kEnd), size_t(room)));
                const qsizetype upTo = end ? end - from : room;
                const auto* jammer = static_cast<const char*>(std::memchr(from, uchar(kJammer), size_t(upTo)));
                const qsizetype plain = jammer ? jammer - from : upTo;
                if (plain > 0) {
                    m_count += plain;
                    m_scanAt += plain;
                    m_jammers = 0;
                    continue;
                }
            }
            const char c = b[m_scanAt];
            ++m_count;
            if (c == kJammer) {
                if (++m_jammers == kJammerRun) {
                    qCCritical(lcCIV).noquote() << QStringLiteral("Found %1 jammer bytes. Re-syncing").arg(kJammerRun);
                    abandoned = true;
                    break;
                }
            } else {
                m_jammers = 0;
                if (m_count > 4) {
                    if (c == kEnd) {
                        m_scanning = false;
                        return m_scanAt;
                    }
                    if (m_count >= kScanLimit) {
                        qCCritical(lcCIV).noquote()
                            << QStringLiteral("Saw %1 bytes including preamble without a postamble. Re-syncing").arg(m_count);
                        abandoned = true;
                        break;
                    }
                }
            }
            ++m_scanAt;
        }
        if (!abandoned)
            return -1; // the frame is not complete yet
        // Give up this preamble: drop its first byte and search on from the next.
        m_scanning = false;
        ++m_head;
    }
}

void RespParser::compact()
{
    if (m_head == m_buffer.size()) {
        // A buffer still shared with the bytes it was given is let go; one of its own keeps
        // its room.
        if (m_buffer.isDetached())
            m_buffer.resize(0);
        else
            m_buffer = QByteArray();
        m_scanAt -= m_head;
        m_head = 0;
        return;
    }
    if (m_head > 4096 && m_head * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_head);
        m_scanAt -= m_head;
        m_head = 0;
    }
}

} // namespace CIV
