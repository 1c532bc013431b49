#pragma once
// Cuts the bytes received from a radio (serial line or network stream) into CI-V frames and
// hands each complete, valid frame to its handler in stream order.
#include "devices/civ/CivCommand.h"

#include <QByteArray>

namespace CIV {

// The receiver of every complete frame.
class RespHandler {
public:
    virtual ~RespHandler();
    virtual void handlePacket(const RawPacketPtr& packet) = 0;
};

class RespParser {
public:
    RespParser() = default;
    RespParser(const RespParser&) = delete;
    RespParser& operator=(const RespParser&) = delete;

    // Not owned; the rig that owns the parser sets itself here.
    void setHandler(RespHandler* handler) { m_handler = handler; }
    RespHandler* handler() const { return m_handler; }

    // Appends received bytes (cut anywhere) and hands every frame they complete to the
    // handler before it returns.
    void appendData(const QByteArray& bytes);
    void appendData(const char* bytes, qsizetype size);

    // The bytes received and not consumed yet.
    QByteArray pendingData() const { return m_buffer.mid(m_head); }

private:
    // Hands every complete frame in the buffer to the handler.
    void cutFrames();
    // The end (inclusive) of the next complete frame, which starts at m_head; -1 when there
    // is none yet. Discards bytes from the front while it searches.
    qsizetype nextPacketEnd();
    void compact();

    QByteArray m_buffer;
    qsizetype m_head = 0;
    RespHandler* m_handler = nullptr;
    // The scan of the frame that starts at m_head, kept across appends.
    bool m_scanning = false;
    qsizetype m_scanAt = 0;
    qsizetype m_count = 0;
    int m_jammers = 0;
};

} // namespace CIV
