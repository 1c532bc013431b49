/*
 * Turns the contest rules of a log into flags for hidden modes and bands, and passes edits of
 * operators, category and contest period on to the log. The flags are a snapshot: they start out
 * as not hidden and change only when prepareToShow or its two helpers run, so they must be set
 * again after setLog. Operator edits copy the log's list, change the copy and store it whole
 * through p_store. Failed edits reach the user as a status line. The log is held by a QPointer, so
 * the methods cope with a log that is already gone.
 */
#include "log/LogSettingsSheet.h"

#include "log/CurrentLogActions.h"
#include "log/Score.h"
#include "log/Log.h"
#include "model/Bands.h"
#include "model/QLConstants.h"
#include "platform/Error.h"
#include "platform/StatusLog.h"

LogSettingsController::LogSettingsController(Log* log, QObject* parent) : QObject(parent), m_log(log) {}

const QList<quint64>& LogSettingsController::bandsWithChoice()
{
    return Bands::contestBandsTo23cm();
}

void LogSettingsController::prepareToShow()
{
    hideInapplicableModes();
    hideInapplicableBands();
}

void LogSettingsController::hideInapplicableModes()
{
    // Starting from hidden lets a repeated call drop the modes of the previous rules. Without a
    // log or rules the list of names stays empty and every mode stays hidden, Mixed included.
    hideMorseMode = hideSSBMode = hideFSKMode = hidePSKMode = hideDataMode = hideFMMode = true;
    const ContestRulesBase* rules = m_log ? m_log->contestRules() : nullptr;
    const QStringList names = rules ? rules->contestQsoModeNames() : QStringList();
    // Mixed needs two modes to mix: a contest with only "CW" hides it, one with "CW" and "SSB"
    // shows it.
    hideMixedMode = names.size() < 2;
    for (const QString& name : names) {
        // An unknown name reads as mode 0; only a name that is that mode's own clears a flag.
        const quint64 mode = QLConstants::qsoModeFromQsoModeName(name);
        if (QLConstants::qsoModeNameFromQsoMode(mode) != name)
            continue;
        switch (mode) {
        case QLConstants::CW:
            hideMorseMode = false;
            break;
        case QLConstants::SSB:
            hideSSBMode = false;
            break;
        case QLConstants::FSK:
            hideFSKMode = false;
            break;
        case QLConstants::PSK:
            hidePSKMode = false;
            break;
        case QLConstants::Data:
            hideDataMode = false;
            break;
        case QLConstants::FM:
            hideFMMode = false;
            break;
        default:
            break;
        }
    }
}

void LogSettingsController::hideInapplicableBands()
{
    const ContestRulesBase* rules = m_log ? m_log->contestRules() : nullptr;
    const QList<uint> bands = rules ? LogContestRules::bands(*rules) : QList<uint>();
    // With two bands, hideAll is false and hideThreeBands true; without rules the count is 0, so
    // both are true and every band with a choice is hidden.
    hideAll = bands.size() < 2;
    hideThreeBands = bands.size() < 3;
    // The loop only appends, so bands hidden by an earlier call would otherwise stay hidden.
    m_hiddenBands.clear();
    for (quint64 b : bandsWithChoice())
        if (!bands.contains(uint(b)))
            m_hiddenBands.append(b);
}

// The comparison is exact and case-sensitive; a name not listed here counts as shown.
bool LogSettingsController::isModeHidden(const QString& modeName) const
{
    if (modeName == u"CW")
        return hideMorseMode;
    if (modeName == u"SSB")
        return hideSSBMode;
    if (modeName == u"FSK")
        return hideFSKMode;
    if (modeName == u"PSK")
        return hidePSKMode;
    if (modeName == u"Data")
        return hideDataMode;
    if (modeName == u"FM")
        return hideFMMode;
    if (modeName == u"Mixed")
        return hideMixedMode;
    return false;
}

// ---- Operators -----------------------------------------------------------------------------------

QList<Operator> LogSettingsController::p_operators() const
{
    return m_log ? m_log->operators() : QList<Operator>();
}

// The signal goes out only after the log has accepted the list, so listeners that read the rows
// again find the new ones.
bool LogSettingsController::p_store(const QList<Operator>& operators)
{
    if (!m_log)
        return false;
    QLError error;
    if (!m_log->setOperators(operators, &error)) {
        StatusLog::shared().informUser(error.description + u' ' + error.recoverySuggestion, true);
        return false;
    }
    emit operatorsChanged();
    return true;
}

int LogSettingsController::numberOfRows() const
{
    return int(p_operators().size());
}

QString LogSettingsController::valueForRow(int row) const
{
    const QList<Operator> ops = p_operators();
    return row >= 0 && row < ops.size() ? ops.at(row).call : QString();
}

void LogSettingsController::setValueForRow(int row, const QVariant& value)
{
    // Checked by type, not by convertibility: a number is ignored although QVariant could turn it
    // into text.
    if (value.typeId() != QMetaType::QString)
        return;
    QList<Operator> ops = p_operators();
    if (row < 0 || row >= ops.size())
        return;
    ops[row].call = value.toString().toUpper();
    p_store(ops);
}

// The placeholder is stored in lower case as it stands, since only setValueForRow converts to
// upper case. With two operators before the call, the list grows to three and the answer is row 2.
int LogSettingsController::addOperatorCall()
{
    QList<Operator> ops = p_operators();
    ops.append(Operator{QStringLiteral("new operator call")});
    return p_store(ops) ? int(ops.size()) - 1 : -1;
}

bool LogSettingsController::removeOperatorCall(int selectedRow)
{
    QList<Operator> ops = p_operators();
    if (selectedRow < 0 || selectedRow >= ops.size())
        return false;
    // Log::setOperators would refuse the empty list too; testing here gives the user this notice
    // instead of a failure message.
    if (ops.size() == 1) {
        StatusLog::shared().informUser(QStringLiteral("The last operator of a log cannot be removed"), false);
        return false;
    }
    ops.removeAt(selectedRow);
    return p_store(ops);
}

// ---- Category and period ---------------------------------------------------------------------------

bool LogSettingsController::changeCategory(const ContestCategory& category)
{
    if (!m_log)
        return false;
    QLError error;
    // Log::setCategory replaces its category only after a successful write, so after a failure the
    // log still has the old one.
    if (m_log->setCategory(category, &error))
        return true;
    StatusLog::shared().informUser(error.description + u' ' + error.recoverySuggestion, true);
    return false;
}

bool LogSettingsController::changeContestEvent(const ContestEvent& event)
{
    if (!m_log)
        return false;
    QLError error;
    if (m_log->setContestEvent(event, &error))
        return true;
    StatusLog::shared().informUser(error.description + u' ' + error.recoverySuggestion, true);
    return false;
}

// ---- Closing ---------------------------------------------------------------------------------------

void LogSettingsController::sheetDidEnd()
{
    // Cleared before the log is checked, so closing without a log leaves an empty list and not the
    // steps of an earlier close.
    m_closeSteps.clear();
    Log* log = m_log.data();
    if (!log)
        return;
    // Each name is noted before its step runs, and also when the step is then skipped:
    // "configureScore" is listed even for a log without a score or rules.
    m_closeSteps << QStringLiteral("configureOperatorsMenu");
    CurrentLogActions::configureOperatorsMenu(log);
    m_closeSteps << QStringLiteral("rescoreLog");
    log->rescoreLog();
    m_closeSteps << QStringLiteral("configureScore");
    if (log->score() && log->contestRules())
        log->score()->configure(*log->contestRules());
    m_closeSteps << QStringLiteral("configurePanels");
    CurrentLogActions::configurePanels(log);
    m_closeSteps << QStringLiteral("saveDocument");
    log->saveDocument();
    m_closeSteps << QStringLiteral("updateScore");
    if (log->score())
        log->score()->update(*log);
    m_closeSteps << QStringLiteral("select");
    log->window().select();
}
