#pragma once
// The log operations the application's periphery (listening presets, the station position,
// the sent-exchange editor, the log settings sheet) asks of a log. Each is a replaceable
// function with a plain default over the log's public interface, so a richer log
// implementation can take over one operation without touching the callers.
#include <functional>
#include <QString>

class ContestRulesBase;
class Log;
class QLLocation;

namespace CurrentLogActions {

struct Actions {
    std::function<void(Log*)> focusRunQsoEntry;
    std::function<void(Log*)> focusPounceQsoEntry;
    // Sets the sent grid from a position; nothing unless the rules send a grid.
    std::function<void(Log*, const QLLocation&)> updateSentGrid;
    std::function<void(Log*)> updateSentExchanges;
    std::function<void(Log*)> updateMorseMessageExchangeTemplate;
    std::function<void(Log*)> setSentExchangePromptString;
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

inline void focusRunQsoEntry(Log* log)
{
    if (log && actions().focusRunQsoEntry)
        actions().focusRunQsoEntry(log);
}
inline void focusPounceQsoEntry(Log* log)
{
    if (log && actions().focusPounceQsoEntry)
        actions().focusPounceQsoEntry(log);
}
void updateSentGrid(Log* log, const QLLocation& location);
inline void updateSentExchanges(Log* log)
{
    if (log && actions().updateSentExchanges)
        actions().updateSentExchanges(log);
}
inline void updateMorseMessageExchangeTemplate(Log* log)
{
    if (log && actions().updateMorseMessageExchangeTemplate)
        actions().updateMorseMessageExchangeTemplate(log);
}
inline void setSentExchangePromptString(Log* log)
{
    if (log && actions().setSentExchangePromptString)
        actions().setSentExchangePromptString(log);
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
