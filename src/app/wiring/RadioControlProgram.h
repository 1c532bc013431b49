#pragma once

// Joins radio control to the program's start-up: at the serial-port step of the launch the
// port list is built and watched, and the Radios window and the Radio menu are installed on
// the application's menus (once per application object).
namespace RadioControlProgram {
void connect();
} // namespace RadioControlProgram
