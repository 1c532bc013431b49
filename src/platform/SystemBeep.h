#pragma once
// The system alert beep as a seam: code below the windows asks for a beep here, and the
// program installs what sounds it (the desktop's beep). Without one installed, a beep is only
// counted. Tests install a recorder.
#include <functional>

namespace SystemBeep {
using Sounder = std::function<void()>;
// Sounds the alert once (from any thread; the sounder runs on the caller's thread).
void beep();
// Installs a sounder and answers the one it replaced (empty: none).
Sounder setSounder(Sounder sounder);
// Beeps asked for since the process started.
int count();
} // namespace SystemBeep
