#pragma once
// Joins the station's devices to the running program: the Amplifiers, Rotators and Antennas
// (SteppIR) windows in the Window menu, remembered at quit; the time tracker's answer whether a
// CW message is playing, which holds the forward-power peak; the antenna switch's port kept out
// of the other devices' port menus; the four antenna menus of the Radio menu, filled by the
// antenna switch controller on every band change; and the worked station's place handed to the
// rotators and the antenna switch as the entry line finds it.
class AmplifiersWindowController;
class AntennasWindowController;
class RotatorsWindowController;
class QMenu;

namespace StationProgram {
void connect();
// The windows' controllers; created by connect().
AmplifiersWindowController* amplifiersWindow();
RotatorsWindowController* rotatorsWindow();
AntennasWindowController* antennasWindow();
// The antenna menu of radio 0 or 1, transmit or receive; nothing before connect().
QMenu* antennaMenu(int radio, bool receive);
} // namespace StationProgram
