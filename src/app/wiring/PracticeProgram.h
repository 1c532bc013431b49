#pragma once
// The contest simulator's hub in the running program: the message engine hands its items to
// the hub while practice is on, the operator's station reads the entry line and reports its
// ends to the engine, the log has each QSO judged before it stores it, the radio hub's receive
// offsets and the application's listening actions reach the graphs, and quitting turns
// practice off. Practice plays through the system's sound output while it is on (the null
// sink, with a status line, when there is no device).
class PracticeSoundOutput;

namespace PracticeProgram {
void connect();
PracticeSoundOutput* soundOutput();
} // namespace PracticeProgram
