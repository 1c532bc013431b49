#include "io/AlsaMidiDecoder.h"

#include <memory>
#include <vector>

namespace {
constexpr long kMaxMessage = 65536;

struct Decoder {
    snd_midi_event_t* parser = nullptr;
    Decoder()
    {
        if (snd_midi_event_new(16, &parser) == 0)
            snd_midi_event_no_status(parser, 1);
    }
    ~Decoder()
    {
        if (parser)
            snd_midi_event_free(parser);
    }
};
} // namespace

QList<MidiEvent> midiEventsFromSequencer(const snd_seq_event_t& event, quint64 timestamp)
{
    thread_local Decoder decoder;
    if (!decoder.parser)
        return {};
    const bool variable = (event.flags & SND_SEQ_EVENT_LENGTH_MASK) == SND_SEQ_EVENT_LENGTH_VARIABLE;
    if (event.type == SND_SEQ_EVENT_SYSEX && (!variable || !event.data.ext.ptr || event.data.ext.len == 0))
        return {};
    long room = 16;
    if (variable && event.type == SND_SEQ_EVENT_SYSEX) {
        if (event.data.ext.len > unsigned(kMaxMessage))
            return {};
        room = long(event.data.ext.len) + 16;
    }
    std::vector<unsigned char> buffer(size_t(room), 0);
    snd_midi_event_reset_decode(decoder.parser);
    const long n = snd_midi_event_decode(decoder.parser, buffer.data(), room, &event);
    // A system-exclusive block is copied as the sender gave it; one that does not start with
    // its status byte is no MIDI message.
    if (n <= 0 || n > room || !(buffer[0] & 0x80) || (event.type == SND_SEQ_EVENT_SYSEX && buffer[0] != 0xF0))
        return {};
    QList<MidiEvent> out;
    if (buffer[0] == 0xF0) { // one block, whatever it holds
        out.append(MidiEvent{QByteArray(reinterpret_cast<const char*>(buffer.data()), qsizetype(n)), timestamp});
        return out;
    }
    // Several channel messages (a 14-bit controller, a parameter number): each starts at a status byte.
    long start = 0;
    for (long i = 1; i <= n; ++i)
        if (i == n || (buffer[size_t(i)] & 0x80)) {
            out.append(MidiEvent{QByteArray(reinterpret_cast<const char*>(buffer.data() + start), qsizetype(i - start)),
                                 timestamp});
            start = i;
        }
    return out;
}
