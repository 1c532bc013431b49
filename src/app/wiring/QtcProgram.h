#pragma once
// Puts the QTC window of WAE logs and the section check-off of section contests into the
// running program: made for the current log when it becomes current, the log's begin commands
// and the window commands in the menus.
class Log;
class QtcSeriesToolController;
class QtcSeriesWindowController;
class SectionCheckoffWindowController;

namespace QtcProgram {
void connect();
// Follows a log that has become current (null: none).
void attach(Log* log);
// Those of the current log; null when it has none.
QtcSeriesWindowController* qtcController();
QtcSeriesToolController* qtcWindow();
SectionCheckoffWindowController* sectionCheckoffWindow();
// The log's commands: the transmit radio is chosen, the window shown and a series begun.
void beginQtcSeries();
void hisCallAndBeginQtcSeries();
} // namespace QtcProgram
