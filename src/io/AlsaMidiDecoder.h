#pragma once
#include <alsa/asoundlib.h>

#include <optional>

#include "io/DeviceTransport.h"

// The MIDI bytes of one ALSA sequencer event, with its status byte always written (no running
// status); nothing for an event that carries no MIDI message (the system's announcements, a
// system-exclusive block without its data, one longer than 64 KB).
std::optional<MidiEvent> midiEventFromSequencer(const snd_seq_event_t& event, quint64 timestamp);
