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

std::optional<MidiEvent> midiEventFromSequencer(const snd_seq_event_t& event, quint64 timestamp)
{
    thread_local Decoder decoder;
    if (!decoder.parser)
        return std::nullopt;
    const bool variable = (event.flags & SND_SEQ_EVENT_LENGTH_MASK) == SND_SEQ_EVENT_LENGTH_VARIABLE;
    if (event.type == SND_SEQ_EVENT_SYSEX && (!variable || !event.data.ext.ptr || event.data.ext.len == 0))
        return std::nullopt;
    long room = 16;
    if (variable && event.type == SND_SEQ_EVENT_SYSEX) {
        if (event.data.ext.len > unsigned(kMaxMessage))
            return std::nullopt;
        room = long(event.data.ext.len) + 16;
    }
    std::vector<unsigned char> buffer(size_t(room), 0);
    snd_midi_event_reset_decode(decoder.parser);
    const long n = snd_midi_event_decode(decoder.parser, buffer.data(), room, &event);
    if (n <= 0 || n > room)
        return std::nullopt;
    MidiEvent out;
    out.bytes = QByteArray(reinterpret_cast<const char*>(buffer.data()), qsizetype(n));
    out.timestamp = timestamp;
    return out;
}
