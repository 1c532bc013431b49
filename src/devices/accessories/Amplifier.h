#pragma once
// Amplifiers as devices: the abstract family and the Elecraft KPA500 descriptor (identity and
// inputs only; no transport is chosen for it and it speaks no commands here).
#include "devices/ConnectableDevice.h"

// In a namespace of its own: the station layer has an Amplifier class of its own (the serial
// amplifier drivers).
namespace Corvane {

// The family of amplifiers. Making a plain Amplifier, also by reading one back, is a
// programming error that stops the program.
class Amplifier : public ConnectableDevice {
public:
    explicit Amplifier(bool connect);
    explicit Amplifier(DecodingTag tag);
    const char* className() const override { return "Amplifier"; }

protected:
    struct ConcreteTag {};
    Amplifier() = default;
    Amplifier(DecodingTag tag, ConcreteTag) : ConnectableDevice(tag) {}
};

// The Elecraft KPA500: kind Amplifier, picture "amplifier", the Macro input, no transport.
// A stored one reads back like any other device.
class KPA500 : public Amplifier {
public:
    explicit KPA500(bool connect = false);
    explicit KPA500(DecodingTag tag) : Amplifier(tag, ConcreteTag{}) {}
    const char* className() const override { return "KPA500"; }
};

} // namespace Corvane
