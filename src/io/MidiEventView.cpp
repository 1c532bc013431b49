/*
 * Translates between raw three-byte MIDI channel messages and MidiEventView. Decoding recognises
 * note on, note off and control change and leaves all else as a default view of kind other, for
 * which midiBytes returns an empty array.
 */
#include "io/MidiEventView.h"

#include "io/DeviceUtilities.h"

MidiEventView MidiEventView::of(const MidiEvent& event)
{
    MidiEventView v;
    const QByteArray& b = event.bytes;
    // MIDI data bytes keep the top bit clear; a message of another length or with that bit set is
    // not decoded.
    if (b.size() != 3 || (quint8(b[1]) & 0x80) || (quint8(b[2]) & 0x80))
        return v;
    const quint8 status = quint8(b[0]);
    // For status 0x95 the low half gives 5, so channel 6, and the high half 0x90 selects note on.
    const int channel = (status & 0x0F) + 1;
    switch (status & 0xF0) {
    case 0x80:
        v.kind = Kind::noteOff;
        break;
    case 0x90:
        v.kind = quint8(b[2]) == 0 ? Kind::noteOff : Kind::noteOn;
        break;
    case 0xB0:
        v.kind = Kind::controlChange;
        break;
    default:
        return v;
    }
    v.channel = channel;
    v.number = quint8(b[1]);
    v.value = quint8(b[2]);
    return v;
}

QString MidiEventView::text() const
{
    switch (kind) {
    case Kind::noteOn:
        return QStringLiteral("note on %1, velocity %2, channel %3").arg(number).arg(value).arg(channel);
    case Kind::noteOff:
        return QStringLiteral("note off %1, velocity %2, channel %3").arg(number).arg(value).arg(channel);
    case Kind::controlChange:
        return QStringLiteral("control change %1, value %2, channel %3").arg(number).arg(value).arg(channel);
    case Kind::other:
        break;
    }
    return QStringLiteral("other");
}

QByteArray midiBytes(const MidiEventView& v)
{
    if (v.kind == MidiEventView::Kind::other || v.channel < 1 || v.channel > 16)
        return {};
    // Note on for channel 10 gives 0x90 | 9 = 0x99. A note on with velocity 0 was decoded as note
    // off, so it is written back with 0x80.
    const quint8 high = v.kind == MidiEventView::Kind::noteOn ? 0x90 : v.kind == MidiEventView::Kind::noteOff ? 0x80 : 0xB0;
    QByteArray out;
    out.append(char(high | quint8(v.channel - 1)));
    out.append(char(v.number & 0x7F));
    out.append(char(v.value & 0x7F));
    return out;
}
