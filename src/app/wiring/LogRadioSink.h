#pragma once
// Radio events of the program go straight to the current log's operating position: the
// position's sink is the radio hub's while its log is current, and the hub has none while no
// log is open.

namespace LogRadioSink {
// Installs the current log's sink now and on every change of the current log.
void installIntoProgram();
} // namespace LogRadioSink
