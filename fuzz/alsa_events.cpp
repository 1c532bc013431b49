// What the ALSA sequencer hands the MIDI client: raw sequencer events, through the real decoder
// into MIDI messages and the decoded view. A variable-length event's data is the input's tail.
// Properties: each decoded message starts with a status byte and fits what the event can carry;
// a controller or note event decodes to its own numbers.
#include <QByteArray>

#include <alsa/asoundlib.h>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "io/AlsaMidiDecoder.h"
#include "io/MidiEventView.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < sizeof(snd_seq_event_t))
        return 0;
    snd_seq_event_t ev;
    std::memcpy(&ev, data, sizeof ev);
    const uint8_t* tail = data + sizeof ev;
    const size_t tailSize = size - sizeof ev;
    const bool variable = (ev.flags & SND_SEQ_EVENT_LENGTH_MASK) == SND_SEQ_EVENT_LENGTH_VARIABLE;
    if (variable) {
        // The sequencer's own events point at their data; here the data is the input's tail.
        ev.data.ext.ptr = const_cast<uint8_t*>(tail);
        ev.data.ext.len = unsigned(std::min<size_t>(ev.data.ext.len, tailSize));
    } else if ((ev.flags & SND_SEQ_EVENT_LENGTH_MASK) == SND_SEQ_EVENT_LENGTH_VARUSR) {
        ev.data.ext.ptr = nullptr; // user-space pointers never come from the sequencer
        ev.data.ext.len = 0;
    }
    const QList<MidiEvent> messages = midiEventsFromSequencer(ev, 7);
    FUZZ_CHECK(messages.size() <= 4, QStringLiteral("%1 messages").arg(messages.size()));
    for (const MidiEvent& m : messages) {
        FUZZ_CHECK(!m.bytes.isEmpty(), QStringLiteral("an empty message"));
        FUZZ_CHECK(quint8(m.bytes[0]) & 0x80, QString::fromLatin1(m.bytes.toHex()));
        FUZZ_CHECK(m.timestamp == 7, QStringLiteral("timestamp"));
        if (quint8(m.bytes[0]) == 0xF0)
            FUZZ_CHECK(m.bytes.size() <= qsizetype(ev.data.ext.len), QStringLiteral("%1 bytes").arg(m.bytes.size()));
        else
            FUZZ_CHECK(m.bytes.size() <= 3, QString::fromLatin1(m.bytes.toHex()));
    }
    if (messages.size() != 1)
        return 0;
    const MidiEventView view = MidiEventView::of(messages.front());
    const QString text = QString::fromLatin1(messages.front().bytes.toHex());
    if (ev.type == SND_SEQ_EVENT_CONTROLLER && ev.data.control.param < 128 && ev.data.control.value >= 0
        && ev.data.control.value < 128) {
        FUZZ_CHECK(view.kind == MidiEventView::Kind::controlChange, text);
        FUZZ_CHECK(view.number == int(ev.data.control.param) && view.value == ev.data.control.value, view.text());
        FUZZ_CHECK(view.channel == (ev.data.control.channel & 0x0F) + 1, view.text());
    }
    if (ev.type == SND_SEQ_EVENT_NOTEON && ev.data.note.velocity > 0 && ev.data.note.velocity < 128
        && ev.data.note.note < 128)
        FUZZ_CHECK(view.kind == MidiEventView::Kind::noteOn && view.number == ev.data.note.note, view.text());
    return 0;
}
