#pragma once
// The simulated band in the running program. Switching practice on resets the band and its
// station manager, makes the operator's station for the radios and fills their bands with
// computer-operated runners and callers; the radio hub's frequency reports move the stations
// with the radios; switching practice off clears them. The band's scheduler is served from the
// main thread: a pace timer renders the band for the time passed since its last tick.
#include <QtGlobal>

#include "practice/PracticeEnvironment.h"

class PracticeSoundOutput;

namespace PracticeBandProgram {
void connect();
// Renders `seconds` of the band at once (what the pace timer does with the time since its
// last tick); nothing while practice is off.
void runFor(double seconds);
// Where the band's audio goes; with an output that plays, the pace timer renders as far as the
// output has pulled (the band's clock follows the sound card or the null sink).
void setSoundOutput(PracticeSoundOutput* output);
// Practice is on and the band is filled.
bool isRunning();
// The QSOs completed by the runners now on the band.
quint64 completedQsos();
// A radio of the radio hub as the simulator reads it (0 or 1); not enabled when it is absent.
PracticeRadioState radioState(int radio);
} // namespace PracticeBandProgram
