/*
 * Shows the entries of one band in a table and passes the operator's clicks, menu picks and filter
 * choices on. Entries go from the store into m_model, through m_filter and to the table, so a
 * table row is a row of the filter model and must be turned into an entry there. The widgets are
 * made by makeWindow on first need; methods therefore either ask for window() first or test the
 * widget pointers for null. Actions read the selected row, leave out radio markers and hand a copy
 * of the entry to ActivityActions. Filter choices are stored per band and kept as tags in the
 * store, from which filterActivities reads them back.
 */
#include "ui/bandmap/ActivityWindowController.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include "bandmap/ActivityTable.h"
#include "entry/Buddies.h"
#include "entry/LogDocumentController.h"
#include "entry/TextAdornments.h"
#include "log/Log.h"
#include "model/Bands.h"
#include "platform/ModifierKeys.h"
#include "platform/UserDefaults.h"
#include "ui/bandmap/ActivityActions.h"

namespace {
UserDefaults& settings()
{
    return UserDefaults::standard();
}

// One index reads both arrays, so they must keep the same length and order: index 2 is tag 3,
// "Frequency". Tag 2 has no menu item.
const int kColumnTags[] = {0, 1, 3, 4, 5, 6, 7};
const char* const kColumnTitles[] = {"Age", "By Me", "Frequency", "Info", "Mode", "Source", "Bearing"};
} // namespace

ActivityWindowController::ActivityWindowController(ActivityController& store, QObject* parent)
    : AuxiliaryWindowController(QStringLiteral("Activity"), parent), m_store(store)
{
    // The models are made here and not with the window, so that activities and filters can be
    // taken before there is a table.
    m_model = new ActivityTableModel(this);
    m_filter = new ActivityFilterModel(m_model, this);
    m_model->setDecorator([this](const Activity& a) { return p_decorate(a); });
}

ActivityWindowController::~ActivityWindowController() = default;

QString ActivityWindowController::uniqueWindowNibName() const
{
    // A band named "20m" gives "20m Activity", which is also the window title until a radio is
    // added to it.
    return QStringLiteral("%1 Activity").arg(m_store.bandName());
}

QTableView* ActivityWindowController::tableView()
{
    // Called for its effect: making the window sets m_table. The two chooser getters below work
    // the same way.
    window();
    return m_table;
}

QComboBox* ActivityWindowController::filterChooserButton()
{
    window();
    return m_need;
}

QComboBox* ActivityWindowController::modeFilterChooserButton()
{
    window();
    return m_mode;
}

// Runs inside the first window() call. Code called from here must not ask for window() again, so
// the widget pointers are set before any method that tests them is called.
QWidget* ActivityWindowController::makeWindow()
{
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setObjectName(QStringLiteral("ActivityWindow"));
    w->resize(420, 520);
    auto* layout = new QVBoxLayout(w);
    auto* top = new QHBoxLayout;
    m_need = new QComboBox(w);
    m_need->setObjectName(QStringLiteral("filterChooserButton"));
    for (const ActivityFilter::Item& i : ActivityFilter::needItems())
        m_need->addItem(i.title, i.tag);
    m_mode = new QComboBox(w);
    m_mode->setObjectName(QStringLiteral("modeFilterChooserButton"));
    for (const ActivityFilter::Item& i : ActivityFilter::modeItems())
        m_mode->addItem(i.title, i.tag);
    top->addWidget(m_need);
    top->addWidget(m_mode);
    top->addStretch();
    layout->addLayout(top);

    m_table = new QTableView(w);
    m_table->setObjectName(QStringLiteral("activityTableView"));
    m_table->setModel(m_filter);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSortingEnabled(true);
    // Frequency is the starting order, and the only one in which showActivities follows the main
    // receiver.
    m_table->sortByColumn(ActivityTableModel::FrequencyColumn, Qt::AscendingOrder);
    m_table->verticalHeader()->hide();
    m_table->setContextMenuPolicy(Qt::DefaultContextMenu);
    // An item view gets its mouse events on the viewport, so a filter on the table itself would
    // miss the clicks.
    m_table->viewport()->installEventFilter(this);
    layout->addWidget(m_table);

    // The column menu, on the header.
    m_columnMenu = new QMenu(w);
    for (int i = 0; i < int(std::size(kColumnTags)); ++i) {
        QAction* a = m_columnMenu->addAction(tr(kColumnTitles[i]));
        a->setData(kColumnTags[i]);
        a->setCheckable(true);
        // The tag is captured by value because the menu outlives the loop. A checkable action
        // flips its own check mark when triggered; the toggle then sets all marks again from the
        // real column state.
        connect(a, &QAction::triggered, this, [this, tag = kColumnTags[i]] { toggleColumnVisibility(tag); });
    }
    m_table->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_columnMenu->popup(m_table->horizontalHeader()->mapToGlobal(p)); });

    // The entries' menu.
    m_rowMenu = new QMenu(w);
    // Ties a menu title to a member function without arguments; the function finds its entry
    // through the selection at the moment of the pick.
    auto add = [this](const QString& title, void (ActivityWindowController::*fn)()) {
        connect(m_rowMenu->addAction(title), &QAction::triggered, this, fn);
    };
    add(tr("Grab to Pounce"), &ActivityWindowController::grabToPounce);
    add(tr("Change Pounce"), &ActivityWindowController::changePounce);
    add(tr("Change Sub Receiver"), &ActivityWindowController::changeSubreceiver);
    add(tr("Grab to Radio 1"), &ActivityWindowController::grabToRadioOne);
    add(tr("Grab to Radio 2"), &ActivityWindowController::grabToRadioTwo);
    m_rowMenu->addSeparator();
    add(tr("Delete"), &ActivityWindowController::deleteSelectedActivity);
    add(tr("Reject"), &ActivityWindowController::rejectActivity);
    m_rowMenu->addSeparator();
    // The modes are string literals, which live as long as the program, so the lambda may keep the
    // bare pointer.
    for (const char* mode : {"CW", "SSB", "FSK", "PSK"})
        connect(m_rowMenu->addAction(tr("Change Mode to %1").arg(QLatin1String(mode))), &QAction::triggered, this,
                [this, mode] { changeModeTo(QLatin1String(mode)); });

    // The activated signal comes from the operator's pick and not from setCurrentIndex. Code that
    // sets an index must therefore call p_chooseFilter or p_chooseModeFilter itself, as the two
    // change methods do.
    connect(m_need, &QComboBox::activated, this, &ActivityWindowController::p_chooseFilter);
    connect(m_mode, &QComboBox::activated, this, &ActivityWindowController::p_chooseModeFilter);

    // Set on the widget directly, since setTitle would ask for window() while it is still being
    // made.
    w->setWindowTitle(uniqueWindowNibName());
    const QString band = m_store.bandName();
    // The stored choices come after both boxes are filled, as they are looked up by item text.
    // Each call replaces one of the store's two tags and keeps the other.
    changeFilterMenuChoice(settings().string(ActivityController::preferenceKeyForBase(QStringLiteral("ActivityFilterChoice"), band)));
    changeModeFilterMenuChoice(
        settings().string(ActivityController::preferenceKeyForBase(QStringLiteral("ActivityModeFilterChoice"), band)));
    m_store.startUpdateLoop();
    p_configureColumnVisibilityMenu();
    return w;
}

// Marks the window with the radio whose transmit frequency lies on this band. Without a frequency
// source, or with both radios elsewhere, the plain title stays.
void ActivityWindowController::p_setInitialTitle()
{
    const ActivityEnvironment& env = ActivityController::environment();
    QString title = uniqueWindowNibName();
    if (env.transmitFrequency) {
        if (Bands::bandForFrequency(env.transmitFrequency(0)) == m_store.bandNumber())
            title = uniqueWindowNibName() + QStringLiteral(" (Radio 1)");
        // Radio 2 last: its title wins when both radios are on the band.
        if (Bands::bandForFrequency(env.transmitFrequency(1)) == m_store.bandNumber())
            title = uniqueWindowNibName() + QStringLiteral(" (Radio 2)");
    }
    setTitle(title);
}

// Asking must not create the window, so isWindowLoaded is tested before window(). The casts are
// there because neither can be called on a const object.
bool ActivityWindowController::isKey() const
{
    auto* w = const_cast<ActivityWindowController*>(this)->isWindowLoaded()
                  ? const_cast<ActivityWindowController*>(this)->window()
                  : nullptr;
    return w && w->isVisible() && w->isActiveWindow();
}

void ActivityWindowController::show()
{
    // Must be read before window(), which loads the window. The radio title is set on the first
    // show only, so a title given later through setTitle survives hiding and showing.
    const bool first = !isWindowLoaded();
    QWidget* w = window();
    if (first)
        p_setInitialTitle();
    w->show();
    w->raise();
    p_configureColumnVisibilityMenu();
    // The table shows the set at once, whatever window is key.
    m_model->setActivities(m_store.activitySet());
}

void ActivityWindowController::orderFront()
{
    if (QWidget* w = window())
        w->raise();
}

// Empty before the window is made, and asking does not make it; setTitle, in contrast, does.
QString ActivityWindowController::title() const
{
    auto* self = const_cast<ActivityWindowController*>(this);
    return self->isWindowLoaded() ? self->window()->windowTitle() : QString();
}

void ActivityWindowController::setTitle(const QString& title)
{
    if (QWidget* w = window())
        w->setWindowTitle(title);
}

void ActivityWindowController::showActivities(const QList<Activity>& activities)
{
    // The model takes the entries even without a table, so a window made later starts from them.
    m_model->setActivities(activities);
    if (!m_table)
        return;
    // Keeps the view steady after a refresh: the selected row comes first, and only without one
    // does the table follow the main receiver. That is done in frequency order alone, where the
    // rows around the receiver are its neighbours on the band.
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (!selected.isEmpty()) {
        m_table->scrollTo(selected.first());
    } else if (const std::optional<Activity> rx = m_store.mainReceiverActivity();
               rx && m_filter->sortColumn() == ActivityTableModel::FrequencyColumn) {
        const int row = m_filter->rowIndexForActivity(*rx);
        // A negative row means that the entry has no row in the filtered table; the scroll
        // position then stays.
        if (row >= 0)
            m_table->scrollTo(m_filter->index(row, 0));
    }
}

int ActivityWindowController::rowIndexForActivity(const Activity& a) const
{
    return m_filter->rowIndexForActivity(a);
}

void ActivityWindowController::selectActivity(const Activity& activity)
{
    if (!m_table)
        return;
    // The entry may not be in the table yet: the table takes the published set first.
    if (m_model->rowOf(activity) < 0)
        m_model->setActivities(m_store.activitySet());
    // The entry can be in the model and still be hidden by a filter. The row is then negative and
    // the previous selection stays.
    const int row = rowIndexForActivity(activity);
    if (row >= 0)
        m_table->selectRow(row);
}

void ActivityWindowController::deselectAll()
{
    if (m_table)
        m_table->clearSelection();
}

void ActivityWindowController::focusTable()
{
    if (QTableView* t = tableView())
        t->setFocus();
}

// Gives a copy, not a pointer into the model, so the entry stays valid while an action removes it
// from the store and the table is refreshed. With single selection the first row is the only one.
// A selected radio marker counts as no selection unless the caller asks for it.
std::optional<Activity> ActivityWindowController::selectedActivityIncludingRadio(bool includingRadio) const
{
    if (!m_table)
        return std::nullopt;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    const Activity* a = m_filter->activityAtRow(rows.first().row());
    if (!a || (!includingRadio && ActivityController::isRadioMarker(*a)))
        return std::nullopt;
    return *a;
}

// ---- filters ----------------------------------------------------------------------------------

namespace {
// The item of the title; the default item for a missing or empty title; none (-1) for a title
// that names no item.
int indexForTitle(QComboBox* box, const QString& title, const QString& fallback)
{
    return box->findText(title.isEmpty() ? fallback : title);
}
} // namespace

// Takes the item's title, as stored in the settings. If the window is not there yet, making it
// applies the stored choice first and this title then replaces it.
void ActivityWindowController::changeFilterMenuChoice(const QString& title)
{
    if (!m_need)
        window();
    // An empty title becomes "Needed QSOs", and since p_chooseFilter saves the item's text, the
    // default is stored as well.
    const int index = indexForTitle(m_need, title, QStringLiteral("Needed QSOs"));
    if (index < 0) {
        // A stored title that names no item: every entry, and the stored title goes.
        m_need->setCurrentIndex(-1);
        settings().removeValue(ActivityController::preferenceKeyForBase(QStringLiteral("ActivityFilterChoice"), m_store.bandName()));
        // setFilterTags takes both tags, so the mode tag is passed back unchanged.
        m_store.setFilterTags(0, m_store.modeFilterTag());
        filterActivities();
        return;
    }
    m_need->setCurrentIndex(index);
    p_chooseFilter(index);
}

// Works as changeFilterMenuChoice does, with "All Modes" for an empty title. An unknown title
// clears the box and the stored value and sets mode tag 0, while the need tag stays.
void ActivityWindowController::changeModeFilterMenuChoice(const QString& title)
{
    if (!m_mode)
        window();
    const int index = indexForTitle(m_mode, title, QStringLiteral("All Modes"));
    if (index < 0) {
        m_mode->setCurrentIndex(-1);
        settings().removeValue(
            ActivityController::preferenceKeyForBase(QStringLiteral("ActivityModeFilterChoice"), m_store.bandName()));
        m_store.setFilterTags(m_store.filterTag(), 0);
        filterActivities();
        return;
    }
    m_mode->setCurrentIndex(index);
    p_chooseModeFilter(index);
}

// Saves the item's text rather than its index or tag. Items may thus be reordered without
// upsetting a stored choice, but a renamed item is no longer found and ends in the unknown-title
// branch above. An index of -1, a box without a current item, changes nothing.
void ActivityWindowController::p_chooseFilter(int index)
{
    if (index < 0)
        return;
    settings().setString(ActivityController::preferenceKeyForBase(QStringLiteral("ActivityFilterChoice"), m_store.bandName()),
                         m_need->itemText(index));
    // The store must have the new tags before filterActivities runs, because that reads them from
    // the store and not from the boxes.
    m_store.setFilterTags(m_need->itemData(index).toInt(), m_store.modeFilterTag());
    filterActivities();
}

void ActivityWindowController::p_chooseModeFilter(int index)
{
    if (index < 0)
        return;
    settings().setString(
        ActivityController::preferenceKeyForBase(QStringLiteral("ActivityModeFilterChoice"), m_store.bandName()),
        m_mode->itemText(index));
    // Only the mode tag is replaced; the need tag goes back as the store holds it.
    m_store.setFilterTags(m_store.filterTag(), m_mode->itemData(index).toInt());
    filterActivities();
}

// Empty when there is no window yet and also when an unknown title has left the box without a
// current item. The mode title below behaves alike.
QString ActivityWindowController::filterMenuChoiceTitle() const
{
    return m_need ? m_need->currentText() : QString();
}

QString ActivityWindowController::modeFilterMenuChoiceTitle() const
{
    return m_mode ? m_mode->currentText() : QString();
}

// Hands both tags and the buddy calls to the filter model. The buddies are copied into a set at
// each call, so a change in them reaches the table only when this runs again.
void ActivityWindowController::filterActivities()
{
    const QStringList buddies = Buddies::sharedInstance().buddyCallArray();
    m_filter->setFilter(m_store.filterTag(), m_store.modeFilterTag(), QSet<QString>(buddies.cbegin(), buddies.cend()));
}

// ---- columns ----------------------------------------------------------------------------------

void ActivityWindowController::toggleColumnVisibility(int tag)
{
    const int column = ActivityTableModel::columnForTag(tag);
    if (column < 0)
        return;
    changeColumnVisibility(tag, !isColumnVisible(tag));
}

// Makes the window if needed, since the hidden state lives in the table itself, and then brings
// the check marks in line.
void ActivityWindowController::changeColumnVisibility(int tag, bool visible)
{
    const int column = ActivityTableModel::columnForTag(tag);
    if (column < 0 || !tableView())
        return;
    m_table->setColumnHidden(column, !visible);
    p_configureColumnVisibilityMenu();
}

// Says false while there is no window, without making one. A toggle at that point therefore makes
// the window and shows the column.
bool ActivityWindowController::isColumnVisible(int tag) const
{
    const int column = ActivityTableModel::columnForTag(tag);
    return column >= 0 && m_table && !m_table->isColumnHidden(column);
}

// Reads each mark from the table by the action's tag, so the menu has no state of its own to go
// stale.
void ActivityWindowController::p_configureColumnVisibilityMenu()
{
    if (!m_columnMenu)
        return;
    for (QAction* a : m_columnMenu->actions())
        a->setChecked(isColumnVisible(a->data().toInt()));
}

// ---- cells ------------------------------------------------------------------------------------

ActivityDecoration ActivityWindowController::p_decorate(const Activity& a) const
{
    // Chooses the call's text, font and color by the first rule that fits: radio marker, then
    // rover, then the flags of the QSO. The text is set at the start so that the early returns
    // carry it too.
    ActivityDecoration d;
    const QString& call = a.receivedExchange.call();
    d.callText = call;
    const TextAdornments& t = TextAdornments::sharedTextAdornments();
    if (ActivityController::isRadioMarker(a)) {
        d.font = t.familyFont(TextAdornments::ZeroPointFamily, 1);
        d.color = t.zeroPointQsoColor();
        return d;
    }
    const ActivityEnvironment& env = ActivityController::environment();
    Log* log = env.currentLog ? env.currentLog() : nullptr;
    // In a WAEDC contest a refused call gets its sign even if the entry could do QTCs, because
    // that test comes first. The prefix changes only the shown text, not the entry's call.
    if (log && log->isWAEDCContest()) {
        if (log->refusedQtcCallSet().contains(call))
            d.callText = QStringLiteral("🚫") + call;
        else if (a.canDoQtcs())
            d.callText = QStringLiteral("#") + call;
    }
    // The rover look goes before the judged flags, but the prefix set above is kept.
    if (a.isRover()) {
        d.font = t.familyFont(TextAdornments::PossibleMultiplierFamily, 1);
        d.color = t.possibleMultiplierColor();
        return d;
    }
    // A pre-filled copy with its flags as the log judges them now; the entry stays as it is.
    TransientQso copy = a;
    // Without a log or its rules the copy keeps the flags it came with, and the look follows
    // those.
    if (log && log->contestRules()) {
        ActivityController::prefillActivityReceivedExchange(copy, *log->contestRules());
        // The shared pointer keeps this context alive until the flags are done, even if the log
        // publishes another meanwhile.
        if (const std::shared_ptr<const FlagContext> context = log->publishedContext())
            Log::updateQsoFlags(copy, *log->contestRules(), *context);
    }
    d.font = t.fontForQso(copy, 1);
    d.color = t.colorForQso(copy);
    return d;
}

// ---- clicks and actions -----------------------------------------------------------------------

bool ActivityWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Takes over the left button on the table's viewport: the press is swallowed so that the view
    // does not select by itself, and the release selects and acts. A release outside the rows is
    // swallowed without an action. Returning true ends the handling of an event; what is not taken
    // here goes to the base class.
    if (m_table && watched == m_table->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                const QModelIndex index = m_table->indexAt(e->position().toPoint());
                if (index.isValid())
                    handleClickInTable(index.row(), e->modifiers());
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton)
                return true; // the release acts
        } else if (event->type() == QEvent::ContextMenu) {
            auto* e = static_cast<QContextMenuEvent*>(event);
            // The row under the mouse alone is selected first; outside any row the selection stays.
            const QModelIndex index = m_table->indexAt(e->pos());
            if (index.isValid())
                m_table->selectRow(index.row());
            m_rowMenu->popup(e->globalPos());
            return true;
        }
    }
    return AuxiliaryWindowController::eventFilter(watched, event);
}

void ActivityWindowController::handleClickInTable(int row, Qt::KeyboardModifiers modifiers)
{
    // Rows count from 0, so in a table of 5 rows a row of 5 is ignored, as is a negative one.
    if (!tableView() || row < 0 || row >= m_filter->rowCount())
        return;
    // The row is selected first because the entry is then read from the selection. For a radio
    // marker that gives no entry, and handleClick does nothing.
    m_table->selectRow(row);
    ActivityActions::handleClick(m_store, selectedActivityIncludingRadio(false), ModifierKeys::fromQt(modifiers));
}

// Like the actions below, works on the row selected when it is called and does nothing without a
// selection or on a radio marker.
void ActivityWindowController::grabToPounce()
{
    if (const auto e = selectedActivityIncludingRadio(false))
        ActivityActions::grabToPounce(*e);
}

void ActivityWindowController::changePounce()
{
    if (const auto e = selectedActivityIncludingRadio(false))
        ActivityActions::changePounce(*e);
}

void ActivityWindowController::changeSubreceiver()
{
    if (const auto e = selectedActivityIncludingRadio(false))
        ActivityActions::changeSubreceiver(*e);
}

// Radio 1 on the screen is index 0 in the code, and Radio 2 is index 1.
void ActivityWindowController::grabToRadioOne()
{
    if (const auto e = selectedActivityIncludingRadio(false))
        ActivityActions::activityToRadio(*e, 0);
}

void ActivityWindowController::grabToRadioTwo()
{
    if (const auto e = selectedActivityIncludingRadio(false))
        ActivityActions::activityToRadio(*e, 1);
}

// Which radio this is gets decided at the call, by the radio that is the transmit radio then.
void ActivityWindowController::grabToTransmitRadio()
{
    if (const auto e = selectedActivityIncludingRadio(false))
        ActivityActions::grabToTransmitRadio(*e);
}

void ActivityWindowController::grabToNotTransmitRadio()
{
    if (const auto e = selectedActivityIncludingRadio(false))
        ActivityActions::grabToNotTransmitRadio(*e);
}

void ActivityWindowController::deleteSelectedActivity()
{
    if (const auto e = selectedActivityIncludingRadio(false))
        ActivityActions::deleteActivity(m_store, *e);
}

void ActivityWindowController::rejectActivity()
{
    if (const auto e = selectedActivityIncludingRadio(false))
        ActivityActions::rejectActivity(m_store, *e);
}

// The mode's text goes into the entry as given; the menu passes "CW", "SSB", "FSK" or "PSK".
void ActivityWindowController::changeModeTo(const QString& mode)
{
    if (const auto e = selectedActivityIncludingRadio(false))
        ActivityActions::changeMode(m_store, *e, mode);
}
