#pragma once
// Joins the SO2R controller to the running program: the application's listening reaches the
// switch box through it, radio control's transmit focus goes to it, it calls the
// application's listening and routing set-up, the SO2R window is in the Window menu and
// remembered at quit.
class So2rWindowController;

namespace So2rProgram {
void connect();
// The window's controller; created by connect().
So2rWindowController* window();
} // namespace So2rProgram
