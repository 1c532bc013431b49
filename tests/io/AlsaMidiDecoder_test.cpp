// Raw ALSA sequencer events, as the sequencer hands them over, through the MIDI decoder.
#include <gtest/gtest.h>

#include <QList>

#include "io/AlsaMidiDecoder.h"

namespace {

// Builds a blank event of the given type. Clearing comes first because the local struct starts
// with undefined contents, and clearing after setting the type would wipe it.
snd_seq_event_t event(snd_seq_event_type_t type)
{
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    ev.type = type;
    return ev;
}

// One lower-case hex string per message, so a failed comparison shows readable bytes and also
// reveals a wrong number of messages.
QStringList hex(const QList<MidiEvent>& events)
{
    QStringList out;
    for (const MidiEvent& e : events)
        out << QString::fromLatin1(e.bytes.toHex());
    return out;
}

TEST(AlsaMidiDecoder, SequencerEventsBecomeMidiMessages)
{
    // The sysex events store a pointer to these arrays, not a copy, so the arrays have to live
    // until the decoding loop at the end.
    unsigned char sysex[] = {0xF0, 0x43, 0x10, 0x01, 0xF7};
    unsigned char notSysex[] = {0x00, 0x43, 0xF7};
    unsigned char noteAsSysex[] = {0x90, 0x43, 0x10, 0x01};
    struct Case {
        const char* name;
        snd_seq_event_t ev;
        QStringList messages;
    };
    QList<Case> cases;
    {
        auto ev = event(SND_SEQ_EVENT_CONTROLLER);
        // Controller 100 is 0x64 and value 70 is 0x46; channel 0 gives the status byte b0.
        snd_seq_ev_set_controller(&ev, 0, 100, 70);
        cases.append({"controller", ev, {"b06446"}});
    }
    {
        auto ev = event(SND_SEQ_EVENT_NOTEON);
        // Channels count from 0 in the sequencer, so 9 is the channel musicians call 10 and gives
        // status 99.
        snd_seq_ev_set_noteon(&ev, 9, 60, 100);
        cases.append({"note on, channel 10", ev, {"993c64"}});
    }
    {
        auto ev = event(SND_SEQ_EVENT_NOTEOFF);
        snd_seq_ev_set_noteoff(&ev, 0, 60, 64);
        cases.append({"note off", ev, {"803c40"}});
    }
    {
        auto ev = event(SND_SEQ_EVENT_PITCHBEND);
        // ALSA's bend is signed with 0 at the centre, while MIDI sends 14 unsigned bits centred on
        // 8192. That splits into low byte 00 and high byte 40.
        snd_seq_ev_set_pitchbend(&ev, 1, 0);
        cases.append({"pitch bend", ev, {"e10040"}});
    }
    {
        auto ev = event(SND_SEQ_EVENT_REGPARAM);
        // Both numbers are split into 7-bit halves, high half first. Parameter 0x0102 is 258 = 2 *
        // 128 + 2, sent on controllers 65 and 64 (hex); value 0x0304 is 772 = 6 * 128 + 4, sent on
        // 06 and 26.
        snd_seq_ev_set_controller(&ev, 0, 0x0102, 0x0304);
        ev.type = SND_SEQ_EVENT_REGPARAM; // the macro makes it a plain controller
        cases.append({"registered parameter: four controllers", ev, {"b06502", "b06402", "b00606", "b02604"}});
    }
    {
        auto ev = event(SND_SEQ_EVENT_SYSEX);
        snd_seq_ev_set_sysex(&ev, sizeof sysex, sysex);
        cases.append({"system exclusive", ev, {"f0431001f7"}});
    }
    {
        auto ev = event(SND_SEQ_EVENT_SYSEX);
        snd_seq_ev_set_sysex(&ev, sizeof notSysex, notSysex);
        cases.append({"a block without its status byte", ev, {}});
    }
    {
        auto ev = event(SND_SEQ_EVENT_SYSEX);
        // The block starts with a note-on status, so passing it through would turn a malformed
        // sysex into a playable note.
        snd_seq_ev_set_sysex(&ev, sizeof noteAsSysex, noteAsSysex);
        cases.append({"a block that is no system-exclusive message", ev, {}});
    }
    {
        auto ev = event(SND_SEQ_EVENT_SYSEX); // fixed length: no data to point at
        cases.append({"system exclusive without data", ev, {}});
    }
    {
        auto ev = event(SND_SEQ_EVENT_PORT_START);
        ev.data.addr.client = 20;
        cases.append({"an announcement", ev, {}});
    }
    {
        auto ev = event(SND_SEQ_EVENT_CLOCK);
        cases.append({"clock", ev, {"f8"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The timestamp is handed in by the caller, and each resulting message carries it,
        // including all four from the registered parameter.
        const QList<MidiEvent> got = midiEventsFromSequencer(c.ev, 42);
        EXPECT_EQ(hex(got), c.messages);
        for (const MidiEvent& e : got)
            EXPECT_EQ(e.timestamp, 42u);
    }
}

} // namespace
