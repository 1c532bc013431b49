#pragma once

// Joins the application's periphery to the running program: the value transformers, the
// preferences window, two-radio listening (radio control as the radio side), the speech
// synthesiser, the station position, and the menu commands of the preferences, the log
// settings sheet, the sent-exchange editor, listening and spoken status.
namespace PeripheryProgram {
void connect();
} // namespace PeripheryProgram
