#pragma once
// The log operations the application's periphery (listening presets, the station position,
// the sent-exchange editor, the log settings sheet) asks of a log; what they ask of the entry
// lines they ask of the log's operating position. Each is a replaceable
// function with a plain default over the log's public interface, so a richer log
// implementation can take over one operation without touching the callers.
#include <functional>
#include <QString>

class ContestRulesBase;
class Log;
class QLLocation;

namespace CurrentLogActions {

struct Actions {
    // Sets the sent grid from a position; nothing unless the rules send a grid.
    std::function<void(Log*, const QLLocation&)> updateSentGrid;
    std::function<void(Log*)> updateMorseMessageExchangeTemplate;
    // Rebuilds the application's operators menu from the log's operators.
    std::function<void(Log*)> configureOperatorsMenu;
    // Reconfigures the score and pass-information panels.
    std::function<void(Log*)> configurePanels;
};

// What the defaults ask of the program: its current log and its operators menu. The program's
// application object sets them; without them there is no current log and no menu.
struct ProgramLinks {
    std::function<Log*()> currentLog;
    std::function<void(Log*)> rebuildOperatorsMenu;
};
void setProgramLinks(ProgramLinks links);

// The current operations (defaults unless replaced).
Actions& actions();
// Puts the defaults back (tests).
void resetToDefaults();

// The contest rules object behind a log's rules, or null.
ContestRulesBase* contestRulesOf(const Log* log);
// The current log of the application, or null.
Log* currentLog();

void updateSentGrid(Log* log, const QLLocation& location);
inline void updateMorseMessageExchangeTemplate(Log* log)
{
    if (log && actions().updateMorseMessageExchangeTemplate)
        actions().updateMorseMessageExchangeTemplate(log);
}
inline void configureOperatorsMenu(Log* log)
{
    if (log && actions().configureOperatorsMenu)
        actions().configureOperatorsMenu(log);
}
inline void configurePanels(Log* log)
{
    if (log && actions().configurePanels)
        actions().configurePanels(log);
}

} // namespace CurrentLogActions
