/*
 * Holds a replaceable table of functions that act on a log, together with their defaults and
 * lookups for the current log and its contest rules. By default a new grid is stored in the log's
 * category and saved, and then the message template and the entry lines are updated from it.
 * Callers can swap table entries through the reference that actions() returns.
 */
#include "app/CurrentLogActions.h"

#include "app/AppController.h"
#include "contest/ContestRulesBase.h"
#include "log/ContestRulesAdapter.h"
#include "log/Log.h"
#include "model/QLLocation.h"
#include "platform/Error.h"
#include "platform/StatusLog.h"

namespace CurrentLogActions {

namespace {

constexpr int kGridTag = 12;

void defaultUpdateSentGrid(Log* log, const QLLocation& location)
{
    LogRules* rules = log->contestRules();
    // Contests whose sent exchange has no active grid field are left untouched.
    if (!rules || !rules->activeSentExchangeFieldTags().contains(kGridTag))
        return;
    const ContestRulesBase* base = contestRulesOf(log);
    // Without contest rules behind the adapter, type 1 applies and the subsquare is used.
    const int type = base ? base->gridLocatorType() : 1;
    QString grid;
    switch (type) {
    case 0:
        grid = location.square();
        break;
    case 1:
        grid = location.subSquare();
        break;
    case 2:
        grid = location.extendedSquare();
        break;
    default:
        break;
    }
    // Edits a copy, so a refusal below ends with a message and nothing saved or passed on.
    LogExchange sent = log->category().sentExchange;
    sent.grid = grid;
    QLError error;
    if (!log->setCategorySentExchange(sent, &error)) {
        StatusLog::shared().informUser(error.localizedDescription(), true);
        return;
    }
    log->saveDocument();
    updateMorseMessageExchangeTemplate(log);
    updateSentExchanges(log);
    StatusLog::shared().informUser(QStringLiteral("Changed sent grid to %1").arg(grid), false);
}

void defaultUpdateSentExchanges(Log* log)
{
    for (QsoEntryController* line : {log->entryControllerForRun(), log->entryControllerForPounce()}) {
        if (!line)
            continue;
        line->qso().sentExchange = log->category().sentExchange;
        // Must follow the copy, which overwrites the report; each line gets the default for its
        // own mode.
        line->qso().sentExchange.report = QsoEntryController::defaultReportForQsoMode(line->qsoMode());
        emit line->displayChanged();
    }
    setSentExchangePromptString(log);
}

Actions makeDefaults()
{
    Actions a;
    a.focusRunQsoEntry = [](Log* log) {
        log->changeKeyboardFocusToRun();
        log->window().select();
    };
    a.focusPounceQsoEntry = [](Log* log) {
        log->changeKeyboardFocusToPounce();
        log->window().select();
    };
    a.updateSentGrid = defaultUpdateSentGrid;
    a.updateSentExchanges = defaultUpdateSentExchanges;
    // Empty functions keep these entries callable until others replace them.
    a.updateMorseMessageExchangeTemplate = [](Log*) {};
    a.setSentExchangePromptString = [](Log*) {};
    a.configureOperatorsMenu = [](Log*) {};
    a.configurePanels = [](Log* log) { log->window().scorePanelUpdate(); };
    return a;
}

} // namespace

Actions& actions()
{
    // Built on the first call, so it is ready whenever another part installs an entry.
    static Actions a = makeDefaults();
    return a;
}

void resetToDefaults()
{
    actions() = makeDefaults();
}

ContestRulesBase* contestRulesOf(const Log* log)
{
    if (!log)
        return nullptr;
    // Gives null both when the log has no rules and when they are not this adapter.
    auto* adapter = dynamic_cast<ContestRulesAdapter*>(log->contestRules());
    return adapter ? &adapter->rules() : nullptr;
}

Log* currentLog()
{
    return qobject_cast<Log*>(AppController::sharedInstance()->currentLog());
}

void updateSentGrid(Log* log, const QLLocation& location)
{
    if (log && actions().updateSentGrid)
        actions().updateSentGrid(log, location);
}

} // namespace CurrentLogActions
