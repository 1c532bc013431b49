#pragma once
// Puts the band maps into the running program: their windows, what they read of the current
// log, the radios and the station, the Window ▸ Band Activity menu and the band-map commands,
// the worked stations of each logged QSO, and the entry lines' band-map service.
class ActivityController;
class Log;

namespace BandActivityProgram {
void connect();
// The store the band-map menu commands act on: the one whose window is key, else the one of
// the band the transmit radio listens on; null when neither exists.
ActivityController* controllerForAction();
ActivityController* controllerWithKeyWindow();
// "Window ▸ Band Activity Columns": a column of every window (parent tag 999) or of one band.
void toggleColumnVisibility(int parentTag, int columnTag, bool visible);
// Needed flags of every store, unless the sender is a log that is not stable.
void updateAllActivityNeededFlags(const Log* sender);
} // namespace BandActivityProgram
