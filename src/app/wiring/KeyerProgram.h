#pragma once
// Joins the CW keyer manager to the running program: the WinKeyer behind it, the message
// engine's CW output, the radio hub's speed changes, the entry lines' keyboard keying and
// speed keys, the SO2R box, the Escape action of a paddle break-in, and the time tracker's
// question whether CW is playing.
class MorseKeyersWindowController;
class WinKeyerUSB;

namespace KeyerProgram {
void connect();
// The program's WinKeyer; created by connect().
WinKeyerUSB* winKeyer();
// The Morse Keyers window's controller; created by connect().
MorseKeyersWindowController* windowController();
} // namespace KeyerProgram
