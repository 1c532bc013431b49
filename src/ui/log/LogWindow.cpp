/*
 * Builds the main window of an open log: score line, search field, QSO table, entry lines and
 * menus, with timers for the clock and the rates. Typed search text goes through the proxy's call
 * filter to the table, while edits go from the table through the model to the log. Column
 * visibility lives in the table's header, and two menus, found by tag, mirror it. The latest
 * window built is held as the current one, through which the LogWindowLink commands reach it.
 * Closing stops the timers by way of prepareToClose, which the destructor also calls.
 */
#include "ui/log/LogWindow.h"
#include "ui/WindowFrames.h"
#include "ui/log/RecordingIndicatorView.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/ApplicationWindow.h"
#include "contest/ContestInformation.h"
#include "entry/OperatingPosition.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "log/Score.h"
#include "ui/log/LogTableDelegate.h"
#include "ui/log/LogTableModel.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "practice/Practice.h"

Q_LOGGING_CATEGORY(lcLogWindow, "quorvellogger.log.window")

namespace {
// A QPointer, so it reads as null once the window is gone and the callers need only test for that.
QPointer<LogWindow>& currentWindow()
{
    static QPointer<LogWindow> window;
    return window;
}
// The program's own Columns menu, not owned here. It may be unset or already deleted; the
// functions that use it return early on null.
QPointer<QMenu>& applicationColumnsMenu()
{
    static QPointer<QMenu> menu;
    return menu;
}

// A row's operator cell offers the log's operators.
class OperatorChoiceDelegate : public LogTableDelegate {
public:
    // Derives from LogTableDelegate so that the operator cells are drawn like the rest of the
    // table; only the editor differs.
    OperatorChoiceDelegate(Log* log, QObject* parent) : LogTableDelegate(parent), m_log(log) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // A list of choices, not free text. Empty calls are skipped and a call listed twice
        // appears once.
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("operatorChoice"));
        if (m_log)
            for (const Operator& o : m_log->operators())
                if (!o.call.isEmpty() && box->findText(o.call) < 0)
                    box->addItem(o.call);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        const QString call = index.data(Qt::EditRole).toString();
        // A QSO may carry an operator the log doesn't list. The call is added so that opening and
        // closing the editor keeps it. An empty call finds no entry, which leaves index -1 and an
        // empty current text.
        if (!call.isEmpty() && box->findText(call) < 0)
            box->addItem(call);
        box->setCurrentIndex(box->findText(call));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // With nothing chosen nothing is written, so a row without an operator stays as it is.
        if (!box->currentText().isEmpty())
            model->setData(index, box->currentText(), Qt::EditRole);
    }

private:
    QPointer<Log> m_log;
};
} // namespace

// The position must exist and have a log, since its log is taken before the body runs. The log is
// kept in a pointer that later methods test, because the window can still be there when the log is
// not.
LogWindow::LogWindow(OperatingPosition* position, MenuRouter& menus, QWidget* parent)
    : QMainWindow(parent), m_position(position), m_log(&position->log())
{
    Log* log = m_log;
    setObjectName(QStringLiteral("LogWindow"));
    // Closing only hides the window; whoever owns it deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Only the last suffix is dropped: "field.day.log" shows as "field.day".
    const QString displayName = QFileInfo(log->filePath()).completeBaseName();
    setWindowTitle(displayName);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    auto* top = new QHBoxLayout();
    m_contestName = new QLabel(central);
    m_contestName->setObjectName(QStringLiteral("contestNameTextField"));
    QFont bold = m_contestName->font();
    bold.setBold(true);
    m_contestName->setFont(bold);
    m_prompt = new QLabel(central);
    m_prompt->setObjectName(QStringLiteral("sentExchangePrompt"));
    m_clock = new QLabel(central);
    m_clock->setObjectName(QStringLiteral("utcClock"));
    // The score line: the total and its bonus, QTCs or QSOs per multiplier, after every recount.
    m_score = new QLabel(central);
    m_score->setObjectName(QStringLiteral("scoreDisplay"));
    m_score->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(m_contestName);
    top->addStretch(1);
    top->addWidget(m_prompt);
    top->addStretch(1);
    top->addWidget(m_score);
    top->addSpacing(12);
    top->addWidget(m_clock);
    m_recordingIndicator = new RecordingIndicatorView(central);
    m_recordingIndicator->setVisible(false);
    top->addWidget(m_recordingIndicator);
    column->addLayout(top);

    m_search = new QLineEdit(central);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(tr("Search calls"));
    m_search->setClearButtonEnabled(true);
    column->addWidget(m_search);

    m_model = new LogTableModel(log, this);
    m_proxy = new LogTableProxy(this);
    m_proxy->setSourceModel(m_model);
    m_table = new QTableView(central);
    m_table->setObjectName(QStringLiteral("qsoTableView"));
    // The row height is set before the rows are there: set after, it resizes every row again.
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // A shown header measures the title of every column it shows for its height. Hidden until
    // the contest's columns are hidden, it measures only the columns the window shows.
    m_table->horizontalHeader()->hide();
    m_table->setModel(m_proxy);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Each cell's text laid out once, drawn as the style draws it.
    m_table->setItemDelegate(new LogTableDelegate(m_table));
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    p_sizeTimeColumn();
    // A reset may bring the table back with a narrower time column; the width is checked again
    // each time.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { p_sizeTimeColumn(); });
    // A column's delegate takes precedence over the table's. The other columns, the notes among
    // them, keep the table-wide delegate, on which appendToLastQsoNotes relies.
    m_table->setItemDelegateForColumn(m_model->columnForIdentifier(QStringLiteral("operatorCall")),
                                      new OperatorChoiceDelegate(log, m_table));
    // The menu is filled before p_configureLogTable runs, as that call also ticks its items. The
    // header is shown only after the columns are settled.
    m_columnMenu = new QMenu(tr("Columns"), this);
    p_buildColumnMenu();
    p_configureLogTable();
    m_table->horizontalHeader()->show();
    column->addWidget(m_table, 1);
    // An edit is sent to the peers only when it is the one selected QSO's.
    m_model->setBroadcastGate([this] {
        // Open with no row or one row selected, shut from two on. The model asks this just before
        // it stores an edit.
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        return rows.size() <= 1;
    });
    connect(m_search, &QLineEdit::textChanged, m_proxy, &LogTableProxy::setCallFilter);
    // Return in an empty search field goes back to the entry line; with text in it the filter
    // stays and the focus too.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_search->text().isEmpty())
            p_select();
    });

    m_entry = new EntryLinesPane(position, central);
    m_entry->setObjectName(QStringLiteral("entryLines"));
    column->addWidget(m_entry);
    setCentralWidget(central);
    // The program's menus, as in every main window.
    setMenuBar(ApplicationWindow::makeMenuBar(menus, this));
    // The default size comes first, so that a kept frame is not overwritten by it.
    resize(1000, 680);
    // The operator's size and place of the log window, from the last time.
    WindowFrames::keep(this, QStringLiteral("LogWindow"));

    connect(m_table->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_columnMenu->popup(m_table->horizontalHeader()->mapToGlobal(p)); });

    p_connectPrompt();
    // A log may have no score; the label then stays empty, as p_showScore is not called here.
    if (Score* score = log->score()) {
        connect(score, &Score::updated, this, &LogWindow::p_showScore);
        p_showScore();
    }
    // New rules rename the window's contest.
    NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("ContestRulesDidChange"),
        [this](const Notification&) {
            // The observer can be told after the log is gone, so the pointer is tested before its
            // summary is read.
            if (!m_log)
                return;
            const QString name = m_log->summary().contestName;
            m_contestName->setText(name);
            m_contestName->setToolTip(ContestInformation::cabrilloContestNameForContestName(name));
        },
        log);
    m_table->installEventFilter(this);
    if (QWidget* viewport = m_table->viewport())
        viewport->installEventFilter(this);

    // The set-up, in order.
    const QString contest = log->summary().contestName;
    m_contestName->setText(contest);
    m_contestName->setToolTip(ContestInformation::cabrilloContestNameForContestName(contest));
    scrollToEndOfLog();
    p_configurePanels();
    // Set before the window is shown and activated, so the commands of LogWindowLink already act
    // on this window. A window built later takes its place.
    currentWindow() = this;
    show();
    makeLogWindowKey();
    StatusLog::shared().informUser(QStringLiteral("Opened log with name %1").arg(displayName), false);
    p_setUpRecording();
    QPointer<LogWindow> self(this);
    // The focus is set in a later turn of the main thread, after the window has been shown. The
    // window may be deleted by then, hence the guarded pointer instead of a plain "this".
    Dispatch::onMain([self] {
        if (self && self->m_position) {
            self->m_position->changeKeyboardFocusToRun();
            self->p_select();
        }
    });
}

LogWindow::~LogWindow()
{
    // The timers' callbacks use this window, so they are stopped before its members go.
    prepareToClose();
    // Only its own entry is cleared: when a second window has become the current one, deleting the
    // first leaves it in place.
    if (currentWindow() == this)
        currentWindow() = nullptr;
}

LogWindow* LogWindow::current()
{
    return currentWindow().data();
}

void LogWindow::setApplicationColumnsMenu(QMenu* menu)
{
    applicationColumnsMenu() = menu;
}

// ---- the program's log commands ----

std::shared_ptr<LogWindowHooks> LogWindow::makeWindowHooks()
{
    // The hooks hold no window. They look up the current one at each call, so they can be made
    // before a window exists and outlive it.
    return std::make_shared<LogWindowLink>();
}

// ---- table ----

LogTableRules LogWindow::tableRulesForLog(const Log* log)
{
    // Without a log the defaults are returned, and without rules just the contest name from the
    // summary. The rules' own name replaces that one when they are there.
    LogTableRules rules;
    if (!log)
        return rules;
    rules.contestName = log->summary().contestName;
    if (const ContestRulesBase* r = log->contestRules()) {
        rules.contestName = r->contestName();
        rules.activeQsoEntryFieldTags = r->activeQsoEntryFieldTags();
        rules.hasRovers = r->hasRovers();
        // The position in this list is the slot in hasMultipliers, so "Zone" sets slot 5. The
        // order has to stay as it is; a type name not listed here is ignored.
        static const QStringList kinds{QStringLiteral("Country"), QStringLiteral("Grid"),
                                       QStringLiteral("Other"),   QStringLiteral("Prefix"),
                                       QStringLiteral("Region"),  QStringLiteral("Zone")};
        for (const QString& name : r->contestMultTypeNames())
            if (const int k = int(kinds.indexOf(name)); k >= 0)
                rules.hasMultipliers[k] = true;
        rules.checkIsAge = r->checkIsAge();
    }
    return rules;
}

void LogWindow::p_configureLogTable()
{
    const LogTableRules rules = tableRulesForLog(m_log);
    m_model->setCheckTitle(LogTableColumns::checkTitle(rules));
    const QStringList& ids = LogTableColumns::identifiers();
    // Only the columns that depend on the contest are set, which replaces any choice the user made
    // for them. Columns without a rule keep their state. The menus are ticked last, from the
    // result.
    for (int c = 0; c < ids.size(); ++c)
        if (LogTableColumns::hasRule(ids.at(c)))
            m_table->setColumnHidden(c, !LogTableColumns::ruleShows(ids.at(c), rules));
    p_configureVisibilityMenu(m_columnMenu);
    p_configureVisibilityMenu(applicationColumnsMenu());
}

bool LogWindow::isColumnVisible(const QString& identifier) const
{
    const int c = m_model->columnForIdentifier(identifier);
    // An unknown identifier gives column -1 and counts as not visible.
    return c >= 0 && !m_table->isColumnHidden(c);
}

void LogWindow::p_buildColumnMenu()
{
    for (int tag : LogTableColumns::menuTags()) {
        const QString id = LogTableColumns::identifierForMenuTag(tag);
        QAction* item = m_columnMenu->addAction(LogTableColumns::defaultTitle(id));
        item->setCheckable(true);
        // The tag stored in the item is how p_configureVisibilityMenu and itemWithTag find it
        // again, in this menu as in the program's.
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { toggleColumnVisibility(tag); });
    }
}

void LogWindow::p_configureVisibilityMenu(QMenu* menu)
{
    if (!menu)
        return;
    for (QAction* item : menu->actions()) {
        bool ok = false;
        const int tag = item->data().toInt(&ok);
        // Separators and items without a known column tag are passed over, so the menu may hold
        // other entries.
        const QString id = ok ? LogTableColumns::identifierForMenuTag(tag) : QString();
        if (id.isEmpty())
            continue;
        // Made checkable first, as only a checkable item can carry a tick. Setting the tick emits
        // toggled, not triggered, so it does not call toggleColumnVisibility.
        item->setCheckable(true);
        item->setChecked(isColumnVisible(id));
    }
}

namespace {
QAction* itemWithTag(QMenu* menu, int tag)
{
    if (!menu)
        return nullptr;
    for (QAction* item : menu->actions())
        if (item->data().isValid() && item->data().toInt() == tag)
            return item;
    return nullptr;
}
} // namespace

// Sets the state it is given, where toggleColumnVisibility flips the present one, so repeating a
// call changes nothing more. An unknown tag is logged and otherwise ignored.
void LogWindow::changeColumnVisibility(int tag, bool on)
{
    const QString id = LogTableColumns::identifierForMenuTag(tag);
    if (id.isEmpty()) {
        qCInfo(lcLogWindow, "%s Unhandled tag %d", Q_FUNC_INFO, tag);
        return;
    }
    m_table->setColumnHidden(m_model->columnForIdentifier(id), !on);
    if (QAction* item = itemWithTag(m_columnMenu, tag))
        item->setChecked(on);
}

void LogWindow::toggleColumnVisibility(int tag)
{
    const QString id = LogTableColumns::identifierForMenuTag(tag);
    if (id.isEmpty()) {
        qCInfo(lcLogWindow, "%s Unhandled tag %d", Q_FUNC_INFO, tag);
        return;
    }
    // The new state comes from the table, not from the item: Qt has already flipped the tick of a
    // clicked item. Both menus are then set to the same state, whichever of them was used.
    const bool on = !isColumnVisible(id);
    m_table->setColumnHidden(m_model->columnForIdentifier(id), !on);
    if (QAction* item = itemWithTag(m_columnMenu, tag))
        item->setChecked(on);
    if (QAction* item = itemWithTag(applicationColumnsMenu(), tag))
        item->setChecked(on);
}

void LogWindow::scrollToEndOfLog()
{
    // The end of the log is the top of the table, as the newest QSO is row 0.
    m_table->scrollToTop();
}

void LogWindow::setQsosFilter(std::function<bool(const PersistentQso&)> filter)
{
    m_proxy->setQsosFilter(std::move(filter));
}

void LogWindow::wipeAndUnfilterLog()
{
    // The entry line with the focus is wiped whether or not a filter is set.
    if (m_log)
        if (QsoEntryController* line = m_position->entryControllerWithKeyboardFocus())
            line->wipe();
    if (m_proxy->hasFilter()) {
        // Clearing the field already drops the call filter through textChanged. removeFilters then
        // takes off the other filter, if there is one.
        m_search->clear();
        m_proxy->removeFilters();
    }
}

void LogWindow::makeLogWindowKey()
{
    // On an active window this acts as "back to the entry line": the search is emptied and the
    // call field takes the focus. An inactive window is only brought forward, with its search and
    // focus left alone.
    if (isActiveWindow()) {
        raise();
        m_search->clear();
        p_select();
        return;
    }
    activateWindow();
    raise();
}

void LogWindow::p_select()
{
    // Emptying the search also shows the rows it had hidden, so callers that want a search text
    // must set it after this.
    m_search->clear();
    if (!m_log || !m_entry)
        return;
    // Keyboard focus 1 stands for the pounce line; any other value falls to the run line.
    QsoEntryLineView* line = m_position->keyboardFocus() == 1 ? m_entry->pounceLine() : m_entry->runLine();
    if (QsoEntryTextField* call = line->field(0))
        call->setFocus(Qt::OtherFocusReason);
    if (QsoEntryController* c = line->controller())
        c->select();
}

void LogWindow::focusLogTable()
{
    // Must come first: on an active window it moves the focus to the entry line, which would undo
    // the focus set below.
    makeLogWindowKey();
    m_table->setFocus(Qt::OtherFocusReason);
    // The row at the top edge of the visible part, which need not be row 0 when the table is
    // scrolled. An empty table gives -1. scrollTo then brings a partly hidden row fully into view.
    const int row = m_table->rowAt(0);
    if (row < 0)
        return;
    m_table->selectRow(row);
    m_table->scrollTo(m_proxy->index(row, 0));
}

void LogWindow::focusLogSearchField()
{
    // Called before the text is set, since it may clear the search field.
    makeLogWindowKey();
    m_search->setFocus(Qt::OtherFocusReason);
    if (!m_log)
        return;
    const QString call = m_position->entryControllerWithKeyboardFocus()
                             ? m_position->entryControllerWithKeyboardFocus()->hisCall()
                             : QString();
    // Setting the text filters the table at once through textChanged. An empty call leaves the
    // field as it is.
    if (!call.isEmpty())
        m_search->setText(call);
}

// ---- appending to the newest QSO's notes ----

void LogWindow::appendToLastQsoNotes()
{
    if (!m_log || m_model->rowCount() == 0)
        return;
    // Noted before the table takes the focus, so p_finishNotesAppend can give it back.
    m_appendPrevFocus = QApplication::focusWidget();
    const PersistentQso* last = m_log->mostRecentQso();
    const int sourceRow = last ? m_model->rowForIdentifier(last->identifier) : -1;
    // A QSO that isn't found gives row -1 and so an invalid index. A QSO hidden by a filter has a
    // source index but none in the proxy. Both end in the warning below, before anything is
    // changed.
    const QModelIndex sourceIndex =
        m_model->index(sourceRow, m_model->columnForIdentifier(QStringLiteral("notes")));
    const QModelIndex shown = m_proxy->mapFromSource(sourceIndex);
    if (!shown.isValid()) {
        qCWarning(lcLogWindow, "Warning: Unable to find persistent QSO in log: %s",
                  last ? qUtf8Printable(last->receivedExchange.call()) : "");
        return;
    }
    if (!last->notes.isEmpty()) {
        PersistentQso edited = *last;
        // Leaves exactly one space after the old notes, so typing starts a new word: "good signal"
        // and "good signal  " both become "good signal ". Empty notes are left empty. This
        // preparing change is not broadcast; the edit that follows may be.
        edited.notes = last->notes.trimmed() + u' ';
        if (edited.notes != last->notes) {
            QLError error;
            m_log->changeQso(edited, false, &error);
        }
    }
    // Both are set before the editor opens, as p_finishNotesAppend undoes them when it closes and
    // does nothing while m_appending is false.
    m_appending = true;
    m_log->setDeferDocumentSaves(true);
    activateWindow();
    raise();
    // A hidden notes column has to be shown for the edit. It stays visible afterwards.
    m_table->setColumnHidden(shown.column(), false);
    // Leaves this row as the only one selected, which also keeps the broadcast gate open for the
    // edit.
    m_table->selectionModel()->clearSelection();
    m_table->selectRow(shown.row());
    m_table->setCurrentIndex(shown);
    m_table->edit(shown);
    // The view opens a text editor with its text selected, and the first key would replace the
    // notes. The selection is dropped and the cursor put at the end.
    if (auto* editor = m_table->viewport()->findChild<QLineEdit*>()) {
        editor->setFocus(Qt::OtherFocusReason);
        editor->deselect();
        editor->end(false);
    }
    // The connection stays for the life of the window and is made once however often this runs. It
    // therefore also reports ordinary edits, which m_appending filters out.
    connect(m_table->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            &LogWindow::p_finishNotesAppend, Qt::UniqueConnection);
}

void LogWindow::p_finishNotesAppend()
{
    if (!m_appending)
        return;
    m_appending = false;
    // Taken into a guarded local pointer because the member is cleared here, while the widget may
    // be deleted before the later block runs.
    QPointer<QWidget> previous = m_appendPrevFocus;
    m_appendPrevFocus = nullptr;
    if (m_log)
        m_log->setDeferDocumentSaves(false);
    m_table->clearSelection();
    QPointer<LogWindow> self(this);
    // closeEditor arrives while the view is still finishing with the editor, so moving the focus
    // and saving are put off to a later turn of the main thread.
    Dispatch::onMain([self, previous] {
        if (!self)
            return;
        if (previous) {
            previous->activateWindow();
            previous->setFocus(Qt::OtherFocusReason);
        }
        // Makes up for a save that was asked for during the edit. The mark is removed before
        // saving; with none pending, nothing is saved.
        if (self->m_log && self->m_log->documentSavePending()) {
            self->m_log->setDocumentSavePending(false);
            self->m_log->saveDocument();
        }
    });
}

// ---- prompt ----

void LogWindow::p_connectPrompt()
{
    // Updates take two steps: a change makes the position work out its prompt, and the position's
    // signal then brings the text to the label.
    OperatingPosition* position = m_position;
    connect(position, &OperatingPosition::sentExchangePromptStringChanged, this,
            &LogWindow::setSentExchangePromptString);
    // What the prompt depends on besides the log's own changes: the serial typed in a line
    // and the simulator.
    for (QsoEntryController* line : {position->entryControllerForRun(), position->entryControllerForPounce()})
        connect(line, &QsoEntryController::displayChanged, position, &OperatingPosition::setSentExchangePromptString);
    connect(&Practice::sharedPractice(), &Practice::enabledChanged, position,
            &OperatingPosition::setSentExchangePromptString);
    // Worked out and fetched once by hand, so the label is right from the start even if no signal
    // comes.
    position->setSentExchangePromptString();
    setSentExchangePromptString(position->sentExchangePromptString());
}

void LogWindow::setSentExchangePromptString(const QString& text)
{
    if (m_prompt->text() != text)
        m_prompt->setText(text);
}

// ---- score ----

void LogWindow::p_showScore()
{
    // A missing log, score or score table and an empty text all show as "Score: 0".
    Score* score = m_log ? m_log->score() : nullptr;
    const QString text = score && score->tables() ? score->informationString() : QString();
    m_score->setText(text.isEmpty() ? QStringLiteral("Score: 0") : text);
}

// ---- panels and timers ----

void LogWindow::p_configurePanels()
{
    if (m_closed)
        return;
    // One clock per window: configuring again restarts the same timer.
    if (!m_utcTimer) {
        m_utcTimer = Clock::shared().createTimer();
        m_utcTimer->setCallback([this] { p_tickClock(); });
    }
    // Stopped and started again so that a repeated call doesn't leave two timers running. The
    // direct tick fills the clock label without waiting for the timer.
    m_utcTimer->stop();
    p_tickClock();
    m_utcTimer->start(1.0, true);

    if (!m_rateTimer) {
        m_rateTimer = Clock::shared().createTimer();
        m_rateTimer->setCallback([this] { p_refreshRates(); });
    }
    m_rateTimer->stop();
    m_rateTimer->start(5.0, true);

    // A log (or new rules) starts with the simulator off.
    if (Practice::sharedPractice().enabled())
        Practice::sharedPractice().setEnabled(false);
}

void LogWindow::p_tickClock()
{
    ++m_clockTicks;
    m_clock->setText(Clock::shared().now().toUTC().toString(QStringLiteral("HH:mm:ss")) +
                     QStringLiteral("Z"));
}

void LogWindow::p_refreshRates()
{
    // Counts each call, also those that return without updating the rates.
    ++m_rateRefreshes;
    if (!m_log || m_log->logIsSaving())
        return;
    // The rates are recomputed only while something says it is watching them; with no such
    // function set they are left alone, as they are while the log is being saved.
    if (m_ratesWatched && m_ratesWatched())
        m_log->rateTracker().updateRatesForLog();
}

bool LogWindow::utcClockIsRunning() const
{
    return m_utcTimer && m_utcTimer->isActive();
}

bool LogWindow::rateTimerIsRunning() const
{
    return m_rateTimer && m_rateTimer->isActive();
}

void LogWindow::prepareToClose()
{
    // Besides stopping the timers, this keeps p_configurePanels from starting them again and lets
    // closeEvent pass without a question. It may be called more than once.
    m_closed = true;
    if (m_utcTimer)
        m_utcTimer->stop();
    if (m_rateTimer)
        m_rateTimer->stop();
}

void LogWindow::closeEvent(QCloseEvent* e)
{
    // The close question ("ConfirmCloseLog"); "No" keeps the window and the log open.
    if (!m_closed && m_log && !m_log->canClose()) {
        e->ignore();
        return;
    }
    prepareToClose();
    QMainWindow::closeEvent(e);
    // Sent last, when the timers are stopped and the event has been handled, so a receiver finds
    // the window finished.
    emit closed();
}

bool LogWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the table itself only while no cell is being edited (the editor has them then).
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            deleteSelectedQsos();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool LogWindow::deleteSelectedQsos()
{
    if (!m_log)
        return false;
    // The ids are collected before anything is deleted, since each removal moves the rows and
    // makes the selected indexes stale. Selected rows are the proxy's, so they are mapped to the
    // model before the QSO is read.
    QList<qint64> rowIds;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    rowIds.reserve(rows.size());
    for (const QModelIndex& shown : rows)
        if (const PersistentQso* q = m_model->qsoAtRow(m_proxy->mapToSource(shown).row()))
            rowIds.append(q->rowId);
    return m_log->deleteSelectedQsos(rowIds);
}

// ---- hooks ----

void LogWindowLink::select()
{
    if (LogWindow* w = LogWindow::current())
        w->p_select();
}

void LogWindowLink::makeLogWindowKey()
{
    if (LogWindow* w = LogWindow::current())
        w->makeLogWindowKey();
}

void LogWindowLink::resetTableFilterAndSortNewestFirst()
{
    // Like the other commands here it does nothing without a window. No sorting is needed, as the
    // model already lists the newest first and only the filters and the scroll position can hide
    // that.
    if (LogWindow* w = LogWindow::current()) {
        w->searchField()->clear();
        w->tableProxy()->removeFilters();
        w->scrollToEndOfLog();
    }
}

void LogWindow::p_sizeTimeColumn()
{
    const int col = m_model->columnForIdentifier(QStringLiteral("timeStamp"));
    if (col < 0)
        return;
    // A sample as long as a shown time, with a wide digit in each place, so that real times fit.
    // With a text of 130 and a header margin of 4 the width is 130 + 8 + 8 = 146.
    const int text = m_table->fontMetrics().horizontalAdvance(QStringLiteral("8888-88-88 88:88:88"));
    const int width = text + 2 * m_table->style()->pixelMetric(QStyle::PM_HeaderMargin) + 8;
    // Only ever widens: a column the user has made wider is kept.
    if (m_table->horizontalHeader()->sectionSize(col) < width)
        m_table->horizontalHeader()->resizeSection(col, width);
}
