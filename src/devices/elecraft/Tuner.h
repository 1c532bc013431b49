#pragma once
// Antenna tuners as devices of the package: identity only, no command set of their own.
#include "devices/ConnectableDevice.h"

// The abstract base of every tuner.
class Tuner : public ConnectableDevice {
public:
    explicit Tuner(bool connect); // a programming error that stops the program
    const char* className() const override { return "Tuner"; }

protected:
    Tuner() = default;
    explicit Tuner(DecodingTag t) : ConnectableDevice(t) {}
};

// The Elecraft KAT500 antenna tuner.
class KAT500 : public Tuner {
public:
    KAT500();
    explicit KAT500(DecodingTag t) : Tuner(t) {}
    const char* className() const override { return "KAT500"; }
};
