#pragma once
// Joins the station's amplifiers to the running program: the Amplifiers window in the Window
// menu, remembered at quit, and the time tracker's answer whether a CW message is playing,
// which holds the forward-power peak.
class AmplifiersWindowController;

namespace StationProgram {
void connect();
// The Amplifiers window's controller; created by connect().
AmplifiersWindowController* amplifiersWindow();
} // namespace StationProgram
