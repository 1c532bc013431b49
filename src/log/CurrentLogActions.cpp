/*
 * Keeps two replaceable tables of functions, the log operations and the program's links, and calls
 * through them. An operation or link that is not set is skipped or gives null.
 */
#include "log/CurrentLogActions.h"

#include "contest/ContestRulesBase.h"
#include "log/LogContestRules.h"
#include "log/Log.h"
#include "model/QLLocation.h"
#include "platform/Error.h"
#include "platform/StatusLog.h"

namespace CurrentLogActions {

namespace {

ProgramLinks& program()
{
    // Created on first use, so it is ready whenever another file's start-up code asks for it.
    static ProgramLinks links;
    return links;
}

Actions makeDefaults()
{
    Actions a;
    a.updateSentGrid = [](Log* log, const QLLocation& location) { log->updateSentGrid(location); };
    a.updateMorseMessageExchangeTemplate = [](Log* log) { log->updateMorseMessageExchangeTemplate(); };
    a.configureOperatorsMenu = [](Log* log) {
        // Looked up at each call, so links set after the defaults were made still count.
        if (program().rebuildOperatorsMenu)
            program().rebuildOperatorsMenu(log);
    };
    a.configurePanels = [](Log* log) { log->window().scorePanelUpdate(); };
    return a;
}

} // namespace

Actions& actions()
{
    static Actions a = makeDefaults();
    return a;
}

void resetToDefaults()
{
    // Replaces the four operations but leaves the program links alone.
    actions() = makeDefaults();
}

ContestRulesBase* contestRulesOf(const Log* log)
{
    return log ? log->contestRules() : nullptr;
}

void setProgramLinks(ProgramLinks links)
{
    program() = std::move(links);
}

Log* currentLog()
{
    return program().currentLog ? program().currentLog() : nullptr;
}

void updateSentGrid(Log* log, const QLLocation& location)
{
    if (log && actions().updateSentGrid)
        actions().updateSentGrid(log, location);
}

} // namespace CurrentLogActions
