#pragma once
#include <alsa/asoundlib.h>

#include <optional>

#include "io/DeviceTransport.h"

#include <QList>

// The MIDI messages of one ALSA sequencer event, each with its status byte written (no running
// status): one for most events, two for a 14-bit controller, four for a (non-)registered
// parameter. None for an event that carries no MIDI message (the system's announcements, a
// system-exclusive block without its data, not starting with 0xF0 or longer than 64 KB).
QList<MidiEvent> midiEventsFromSequencer(const snd_seq_event_t& event, quint64 timestamp);
