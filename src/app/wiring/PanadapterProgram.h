#pragma once
// Puts the panadapter windows into the running program: radio control binds its radios to
// them, the band maps hand them their spots, and "Radio ▸ Panadapter ▸ …" opens them.
class PanadapterRadioLink;

namespace PanadapterProgram {
void connect();
// The link the hub was given (null before connect).
PanadapterRadioLink* link();
// The menu entry titles, radio 0 then 1, types A, B, Y, Z.
const char* menuTitle(int radio, char16_t type);
} // namespace PanadapterProgram
