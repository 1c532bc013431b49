#pragma once
// Joins the XK-24 keypad window to the running program: Window ▸ Keypad, the application's
// listen, two-transmitter, abort and keyboard-mode commands its keys reach, the audio routing
// shown on its keys (as the listening link of the application object) and the keyboard Morse
// mode shown on its key.
class XK24KeyPadWindowController;

namespace KeypadProgram {
void connect();
} // namespace KeypadProgram
