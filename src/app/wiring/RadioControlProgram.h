#pragma once

class TextDecodePanelController;

// Joins radio control to the program's start-up: at the serial-port step of the launch the
// port list is built and watched, and the Radios window, the Radio menu, the decoded-text
// panel, the frequency editor and the port-name editor are installed (once per application
// object). A log's transmit focus reaches the transmitting radio.
namespace RadioControlProgram {
void connect();
// The decoded-text panel of the running program (null before the launch installed it).
TextDecodePanelController* textDecodePanel();
bool textDecodeWindowIsVisible();
} // namespace RadioControlProgram
