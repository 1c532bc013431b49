/*
 * Copies one packet's bytes, checks them, reads the header and, on request, builds the frame a
 * display draws. A failed check is logged but does not stop construction, so callers ask valid()
 * before relying on the header or samples. The sync and version messages share process-wide flags,
 * which keeps a stream of bad packets from filling the log.
 */
#include "radio/panadapter/K4DbBinPacket.h"

#include "platform/Logging.h"

#include <QLoggingCategory>
#include <atomic>

namespace {
std::atomic_bool g_syncLogged{false};
std::atomic_bool g_versionLogged{false};
} // namespace

char16_t K4DbBinPacket::k4PanadapterType(char16_t type)
{
    return (type == u'A' || type == u'B' || type == u'Y' || type == u'Z') ? type : char16_t(0);
}

void K4DbBinPacket::resetLogGuards()
{
    g_syncLogged = false;
    g_versionLogged = false;
}

// Bytes beyond one packet are cut off before the copy; shorter input is copied as it is and left
// to the verdict.
K4DbBinPacket::K4DbBinPacket(QByteArrayView bytes, const PanadapterDataAdjuster* radio)
    : m_bytes(bytes.first(qMin(bytes.size(), K4Packet::kPacketSize)).toByteArray()), m_radio(radio)
{
    m_verdict = K4Packet::verify(m_bytes);
    m_header = K4Packet::header(m_bytes);
    switch (m_verdict.check) {
    case K4Packet::Check::Ok:
    case K4Packet::Check::TooShort: break;
    case K4Packet::Check::SyncMarker:
        // exchange returns the old value, so when two threads meet the first bad marker only one
        // of them logs it.
        if (!g_syncLogged.exchange(true))
            qCWarning(lcRadioBase, "Error: Invalid sync marker 0x%x. Expected 0x%x", m_verdict.syncMarker,
                      K4Packet::kSyncMarker);
        break;
    case K4Packet::Check::StreamVersion:
        if (!g_versionLogged.exchange(true))
            qCWarning(lcRadioBase, "Error: Invalid stream version %d. Expected 2", m_verdict.streamVersion);
        break;
    case K4Packet::Check::HeaderSum:
        qCWarning(lcRadioBase, "Header checksum mismatch. Actual: 0x%x, Expected: 0", m_verdict.headerSum);
        break;
    case K4Packet::Check::PacketCrc:
        qCWarning(lcRadioBase, "Packet checksum mismatch. Actual: 0x%x, Expected: 0x%x", m_verdict.crcComputed,
                  m_verdict.crcReceived);
        break;
    }
}

double K4DbBinPacket::autoref() const
{
    return (isMiniPanA() || isMiniPanB()) ? 0.0 : m_header.reference;
}

PanadapterData K4DbBinPacket::panadapterData() const
{
    PanadapterData d;
    d.type = k4PanadapterType(packetType());
    // Main and mini display of one VFO share its number: "A" and "Y" give 1, whatever else arrives
    // gives 2, including the 0 of an unsupported type.
    d.vfo = (d.type == u'A' || d.type == u'Y') ? 1 : 2;
    d.sequenceID = m_header.sequence;
    d.rawCenter = m_header.center;
    d.rawSpan = m_header.sampleRate;
    d.referenceLevel = autoref();
    d.radio = m_radio;
    d.samples = K4Packet::samples(m_bytes);
    return d;
}
