#pragma once
// Puts the trackers' panels and the check sheets into the running program: the score, pass
// information, time and rate windows (one each, following the current log), the commands that
// show them and the sheets, and the per-log tracking made when a log becomes current.
class Log;
class PassInformationPanelController;
class RateTrackerPanelController;
class ScorePanelController;
class TimeTrackerPanelController;
class ChecksheetWindowController;

namespace TrackingProgram {
void connect();
// The panels (made by connect; null before).
ScorePanelController* scorePanel();
PassInformationPanelController* passInformationPanel();
TimeTrackerPanelController* timeTrackerPanel();
RateTrackerPanelController* rateTrackerPanel();
// The window of one of the current log's sheets (kind as ChecksheetRules::Kind); null without a log.
ChecksheetWindowController* checksheetWindow(int kind);
// Follows a log that has become current (null: none).
void attach(Log* log);
} // namespace TrackingProgram
