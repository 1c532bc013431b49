/*
 * Carries edits between the sent-exchange window and a log. When the window has loaded,
 * configureWindow takes the field tags from the contest rules and has the window lay them out. A
 * finished edit comes back as a signal, is written to the log's category, summary or grid, and the
 * template shown is then refreshed. The log is looked up afresh for each operation, so the target
 * can change if no log was set.
 */
#include "ui/application/SentExchangeEditorController.h"

#include <QLoggingCategory>

#include "ui/ApplicationUi.h"
#include "log/CurrentLogActions.h"
#include "ui/application/SentExchangeEditorWindow.h"
#include "contest/ContestRulesBase.h"
#include "log/Log.h"
#include "model/EntryFieldTags.h"
#include "model/QLLocation.h"
#include "platform/Error.h"
#include "platform/Logging.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

namespace {

// These numbers are positions in the window's label list. 11 and 13 have no label there and are
// refused as fields; 12 is edited through changeGrid. 13 is also the upper bound for tags.
constexpr int kReceivedReportTag = 11;
constexpr int kGridTag = 12;
constexpr int kNotesTag = 13;
const char* const kOperation = "-[SentExchangeEditorController configureWindow]";

// The sent exchange's text a tag edits; -1 for none.
int fieldOf(int tag)
{
    return EntryTags::exchangeFieldForTag(tag);
}

} // namespace

SentExchangeEditorController::SentExchangeEditorController(QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("SentExchangeEditor"), parent)
{
    // The layout waits for windowDidLoad because it needs m_editorWindow, which makeWindow sets.
    connect(this, &AuxiliaryWindowController::windowDidLoad, this,
            &SentExchangeEditorController::configureWindow);
}

SentExchangeEditorController::~SentExchangeEditorController()
{
    // The window is made without a parent. The guarded pointer is null if it was already destroyed
    // elsewhere, so it is not deleted twice.
    if (m_editorWindow)
        delete m_editorWindow.data();
}

SentExchangeEditorController* SentExchangeEditorController::editorForLog(Log* log)
{
    if (!log)
        return nullptr;
    // Searching direct children only finds the editor made earlier for this log. The template
    // signal is connected just when an editor is created, so repeated calls do not stack up
    // connections.
    auto* editor = log->findChild<SentExchangeEditorController*>(QString(), Qt::FindDirectChildrenOnly);
    if (!editor) {
        editor = new SentExchangeEditorController(log);
        editor->setLog(log);
        connect(log, &Log::sentInfoTemplateChanged, editor, &SentExchangeEditorController::changeMorseTemplate);
    }
    return editor;
}

Log* SentExchangeEditorController::log() const
{
    // The guarded pointer also turns null when the set log is destroyed; from then on the current
    // log is used.
    if (m_log)
        return m_log.data();
    return CurrentLogActions::currentLog();
}

QString SentExchangeEditorController::fieldText(const Log* log, int tag)
{
    if (!log)
        return {};
    // A tag without an exchange field gives -1, and the answer is then an empty string, as it is
    // for a null log.
    const int field = fieldOf(tag);
    return field >= 0 ? log->category().sentExchange.text(Exchange::Field(field)) : QString();
}

void SentExchangeEditorController::configureWindow()
{
    Log* l = log();
    // Old values are cleared first, so a missing log or missing rules lays out an empty window
    // instead of the previous fields.
    m_fieldTags.clear();
    m_description.clear();
    m_template.clear();
    if (l && l->contestRules()) {
        for (int tag : l->contestRules()->activeSentExchangeFieldTags()) {
            if (tag == kReceivedReportTag) {
                qCWarning(lcApp, "%s error: active sent exchange tags array contains received report tag",
                          kOperation);
                continue;
            }
            if (tag == kNotesTag) {
                qCWarning(lcApp, "%s error: active sent exchange tags array contains notes tag", kOperation);
                continue;
            }
            // Tags outside the label range are dropped without a warning. For example, the tags 0,
            // 11, 2, 13, 20 leave 0 and 2, in that order.
            if (tag < 0 || tag > kNotesTag)
                continue;
            m_fieldTags.append(tag);
        }
        if (const ContestRulesBase* rules = CurrentLogActions::contestRulesOf(l))
            m_description = rules->sentExchangeDescription();
        m_template = l->summary().sentInfoTemplate;
    }
    if (m_editorWindow)
        m_editorWindow->layoutFields(m_fieldTags, m_description, m_template, l);
}

void SentExchangeEditorController::changeSentExchangeField(int tag, const QString& text)
{
    Log* l = log();
    if (!l)
        return;
    // The grid is handled before the exchange fields because it goes to the user defaults and the
    // log's grid, not into the category's exchange.
    if (tag == kGridTag) {
        changeGrid(text);
        return;
    }
    Exchange e = l->category().sentExchange;
    const int field = fieldOf(tag);
    // editingFinished also fires when a field merely loses focus, so unchanged text must end here
    // or each visit to a field would save the log.
    if (field < 0 || e.text(Exchange::Field(field)) == text)
        return;
    QLError error;
    // The stored form of an exchange has no escape for "^": refuse it rather than store
    // something other than what was typed.
    if (text.contains(u'^')) {
        failWith(&error, QStringLiteral("Invalid exchange:"),
                 QStringLiteral("An exchange text holds \"^\", which a log cannot store."));
        StatusLog::shared().informUser(error.description + u' ' + error.recoverySuggestion, true);
        return;
    }
    // The edit is made on a copy. The log sees it only through setCategorySentExchange, and a
    // failure there returns before anything is saved.
    e.setText(Exchange::Field(field), text);
    if (!l->setCategorySentExchange(e, &error)) {
        StatusLog::shared().informUser(error.description + u' ' + error.recoverySuggestion, true);
        return;
    }
    changeSentExchange();
}

void SentExchangeEditorController::changeSentExchange()
{
    Log* l = log();
    if (!l)
        return;
    l->saveDocument();
    // The template must be updated before the summary is read below, or the window would show the
    // text from before the edit.
    CurrentLogActions::updateMorseMessageExchangeTemplate(l);
    // The template text shown follows the edit (a new check, name or section is sent from now on).
    changeMorseTemplate(l->summary().sentInfoTemplate);
}

bool SentExchangeEditorController::changeGrid(const QString& grid)
{
    if (!QLLocation::isValidLocator(grid))
        return false;
    // layoutFields reads this default back when the log has no grid text of its own.
    UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), grid);
    CurrentLogActions::updateSentGrid(log(), QLLocation(grid));
    return true;
}

void SentExchangeEditorController::changeSentExchangeMorseTemplate(const QString& text)
{
    Log* l = log();
    if (!l)
        return;
    // The whole summary is copied and set again, so its other fields keep their values.
    Summary s = l->summary();
    s.sentInfoTemplate = text.isNull() ? QStringLiteral("") : text;
    QLError error;
    if (!l->setSummary(s, &error))
        StatusLog::shared().informUser(error.description + u' ' + error.recoverySuggestion, true);
    m_template = s.sentInfoTemplate;
}

void SentExchangeEditorController::changeMorseTemplate(const QString& text)
{
    m_template = text;
    // Setting the text from code does not emit editingFinished, so this refresh does not come back
    // as an operator's edit.
    if (m_editorWindow)
        m_editorWindow->setTemplateText(text);
}

void SentExchangeEditorController::willClose()
{
    // A template edit makes no saveDocument call of its own, so closing the window saves the log
    // here.
    if (Log* l = log())
        l->saveDocument();
}

SentExchangeEditorWindow* SentExchangeEditorController::editorWindow() const
{
    return m_editorWindow.data();
}

QWidget* SentExchangeEditorController::makeWindow()
{
    auto* w = new SentExchangeEditorWindow;
    m_editorWindow = w;
    connect(w, &SentExchangeEditorWindow::fieldEdited, this,
            &SentExchangeEditorController::changeSentExchangeField);
    connect(w, &SentExchangeEditorWindow::templateEdited, this,
            &SentExchangeEditorController::changeSentExchangeMorseTemplate);
    connect(w, &SentExchangeEditorWindow::autosetGridToggled, this,
            [](bool on) {
                // Without an application object the toggle is ignored; the window has by then
                // stored the setting itself.
                if (ApplicationUi* app = ApplicationUi::instance())
                    app->toggleLocationService(on);
            });
    connect(w, &SentExchangeEditorWindow::willClose, this, &SentExchangeEditorController::willClose);
    return w;
}
