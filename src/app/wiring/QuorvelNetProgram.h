#pragma once
// The multi-operator network in the running program: every log reports its changes to the
// network controller, the band maps send their own entries and take the peers', the run
// line's call reaches a partner, the controller reads the entry lines and the keyer, and
// "Window ▸ QuorvelNet" shows its window.
class QuorvelNetWindowController;

namespace QuorvelNetProgram {
void connect();
// The window's controller of the running program (tests).
QuorvelNetWindowController* windowController();
} // namespace QuorvelNetProgram
