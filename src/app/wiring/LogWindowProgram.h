#pragma once
// Joins the log document controller to the program: the File and Edit commands that make,
// open and log into a log, the contest chooser for a new log, the window each current log
// gets, and what every log is told of the rest of the program.
class ApplicationWindow;

namespace LogWindowProgram {
// Each log that becomes current gets a log window; New Log runs the contest chooser.
void installLogCommands();
// The same commands with the small placeholder window for each log.
void installPlaceholderCommands();
// The application window's hint names the current log while one is open.
void followCurrentLog(ApplicationWindow& window);
} // namespace LogWindowProgram
