#pragma once
// One K4 panadapter packet as the K4 driver and its windows see it: checked with the packet
// codec (each failed check logged in its own words) and turned into a frame.
#include <QByteArrayView>
#include <QString>

#include "io/K4Packet.h"
#include "radio/panadapter/PanadapterData.h"

class K4DbBinPacket {
public:
    static constexpr qsizetype packetSize() { return K4Packet::kPacketSize; }
    // The same type when it is "A", "B", "Y" or "Z", else 0.
    static char16_t k4PanadapterType(char16_t type);
    static char16_t panadapterType(char16_t type) { return k4PanadapterType(type); }

    // Copies and checks one packet's bytes.
    K4DbBinPacket(QByteArrayView bytes, const PanadapterDataAdjuster* radio);

    bool valid() const { return m_verdict.ok(); }
    const K4Packet::Verdict& verdict() const { return m_verdict; }
    char16_t packetType() const { return char16_t(uchar(m_header.type)); }
    bool isMainPanA() const { return packetType() == u'A'; }
    bool isMainPanB() const { return packetType() == u'B'; }
    bool isMiniPanA() const { return packetType() == u'Y'; }
    bool isMiniPanB() const { return packetType() == u'Z'; }
    qint64 span() const { return m_header.sampleRate; }
    qint64 centerFreq() const { return m_header.center; }
    double autoref() const; // 0 for the mini displays
    PanadapterData panadapterData() const;

    // The process-wide once-only guards of the sync and version messages (tests).
    static void resetLogGuards();

private:
    QByteArray m_bytes;
    K4Packet::Verdict m_verdict;
    K4Packet::Header m_header;
    const PanadapterDataAdjuster* m_radio;
};
