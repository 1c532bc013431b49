#pragma once
#include <QString>

#include "io/DeviceTransport.h"

// A decoded view of a received MIDI message's bytes: what a controller's knob or button did.
struct MidiEventView {
    enum class Kind { noteOn, noteOff, controlChange, other };
    Kind kind = Kind::other;
    int channel = 0; // 1 to 16 for channel messages, 0 otherwise
    int number = 0;  // the note or controller number
    int value = 0;   // the velocity or controller value

    // A note on with velocity 0 is a note off, as the MIDI standard has it.
    static MidiEventView of(const MidiEvent& event);
    // "control change 100, value 70, channel 1", "note on 60, velocity 100, channel 10", "other".
    QString text() const;
    bool operator==(const MidiEventView&) const = default;
};

// The bytes of a view's message, for the knob controller's own output.
QByteArray midiBytes(const MidiEventView& view);
