#pragma once
// Every device class the package offers, for its registry.
#include "devices/ConnectableDevice.h"
#include "devices/accessories/Amplifier.h"
#include "devices/accessories/CTR2MIDI.h"
#include "devices/accessories/KPod.h"
#include "devices/accessories/MoasII.h"
#include "devices/elecraft/ElecraftRig.h"
#include "devices/elecraft/K4Panadapter.h"
#include "devices/elecraft/Tuner.h"
#include "devices/xk24/XK24.h"

using Corvane::KPA500;
