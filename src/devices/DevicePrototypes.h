#pragma once
// The device classes the package offers, each as far as the device registry needs it: its
// identity (kind, picture, make and model) and, for the K-Pod, its own USB HID settings. The
// drivers of these devices extend them.
#include <optional>

#include "devices/ConnectableDevice.h"
#include "devices/accessories/Amplifier.h"
#include "devices/accessories/CTR2MIDI.h"
#include "devices/accessories/KPod.h"
#include "devices/accessories/MoasII.h"

using Corvane::KPA500;

// The P.I. Engineering XK-24 keypad.
class XK24 : public ConnectableDevice {
public:
    explicit XK24(bool connect);
    explicit XK24(DecodingTag t) : ConnectableDevice(t) {}
    const char* className() const override { return "XK24"; }
};

class ElecraftKX2 : public Rig {
public:
    ElecraftKX2();
    explicit ElecraftKX2(DecodingTag t) : Rig(t) {}
    const char* className() const override { return "ElecraftKX2"; }
};

class ElecraftK4 : public Rig {
public:
    ElecraftK4();
    explicit ElecraftK4(DecodingTag t) : Rig(t) {}
    const char* className() const override { return "ElecraftK4"; }
};

class KAT500 : public ConnectableDevice {
public:
    KAT500();
    explicit KAT500(DecodingTag t) : ConnectableDevice(t) {}
    const char* className() const override { return "KAT500"; }
};
