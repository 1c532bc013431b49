/*
 * Builds the widgets of the score, pass information, rate, time and check sheet windows, each made
 * by its controller's makeWindow. A window connects to the signals of its controller, model or
 * sheet in the constructor and then reads the shown values afresh in reload. User input runs the
 * other way: buttons and combo boxes call the controller or sheet, whose signals lead back to a
 * reload. Small helpers at the top make table cells, durations and level colours.
 */
#include "ui/log/TrackingWindows.h"

#include <algorithm>
#include <cmath>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "log/CheckSheet.h"
#include "ui/log/ChecksheetWindowController.h"
#include "log/Log.h"
#include "ui/log/PassInformation.h"
#include "ui/log/ScorePanel.h"
#include "ui/log/TimeRatePanels.h"
#include "model/Bands.h"
#include "platform/UserDefaults.h"

namespace {

// Widens every column whose title would be cut; answers the columns' total width.
int fitColumnTitles(QTableWidget* table)
{
    QHeaderView* header = table->horizontalHeader();
    int total = 0;
    for (int c = 0; c < table->columnCount(); ++c) {
        // The hint comes from the title, so callers set the header labels first. A column that is
        // already wide enough keeps its width.
        const int needed = header->sectionSizeHint(c);
        if (table->columnWidth(c) < needed)
            table->setColumnWidth(c, needed);
        total += table->columnWidth(c);
    }
    return total;
}

QTableWidgetItem* item(const QString& text, Qt::Alignment alignment)
{
    // The caller receives ownership; in the code below each item goes straight to setItem, which
    // hands it to the table.
    auto* i = new QTableWidgetItem(text);
    // Callers give only the horizontal part of the alignment.
    i->setTextAlignment(alignment | Qt::AlignVCenter);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

QString hoursMinutes(double seconds)
{
    // The cast drops part minutes towards zero, so 3725 s becomes 62 minutes and reads 1:02.
    const qint64 minutes = qint64(seconds / 60.0);
    // The sign is kept apart because the hours alone could lose it: -90 s is -1 minute, whose hour
    // part is 0, and it reads -0:01.
    const qint64 sign = minutes < 0 ? -1 : 1;
    return QStringLiteral("%1%2:%3")
        .arg(sign < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(minutes) / 60)
        .arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0'));
}

QColor levelColor(LevelState s)
{
    switch (s) {
    case LevelState::Critical:
        return Qt::red;
    case LevelState::Warning:
        return QColor(255, 200, 0);
    default:
        return Qt::green;
    }
}

} // namespace

// ---- score ----

QWidget* ScorePanelController::makeWindow()
{
    return new ScorePanelWindow(this);
}

ScorePanelWindow::ScorePanelWindow(ScorePanelController* controller)
    : m_controller(controller), m_table(new QTableWidget(this))
{
    setWindowTitle(tr("Score"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->addWidget(m_table);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A configured signal rebuilds columns, rows and window size, while an updated signal only
    // fills the cells again.
    connect(&controller->model(), &ScorePanelModel::configured, this, [this] { p_configure(); });
    connect(&controller->model(), &ScorePanelModel::updated, this, [this] { reload(); });
    // The model may have been configured before this window was made, so its present state is read
    // once here.
    p_configure();
}

void ScorePanelWindow::p_configure()
{
    const ScorePanelModel& m = m_controller->model();
    // This removes the header titles along with the cells, which is why they are set again below.
    m_table->clear();
    m_table->setColumnCount(int(m.columns().size()));
    m_table->setRowCount(m.numberOfRows());
    QStringList titles;
    for (int c = 0; c < m.columns().size(); ++c) {
        titles.append(m.columns().at(c).title);
        m_table->setColumnWidth(c, ScorePanelModel::kColumnWidth);
    }
    m_table->setHorizontalHeaderLabels(titles);
    const int columnsWidth = fitColumnTitles(m_table);
    // The vertical header is hidden but still supplies the row height. The width comes out at 50
    // per column, whatever the real column widths are, hence the correction that follows.
    QSize table = ScorePanelModel::tableSize(int(m.columns().size()), m.numberOfRows(), 0, 0,
                                             m_table->verticalHeader()->defaultSectionSize(),
                                             m_table->horizontalHeader()->height());
    // Room for titles wider than the usual column.
    table.setWidth(std::max(table.width(), columnsWidth));
    // The table's own frame too, so no column hides behind a scroll bar.
    const int frame = 2 * m_table->frameWidth();
    // Ten columns of 50 and seven rows of 30 under a header of 24 make a table of 500 × 234 and a
    // window of 514 × 286. A frame of 1 on each side brings that to 516 × 288.
    resize(ScorePanelModel::windowSize(table) + QSize(frame, frame));
    reload();
}

void ScorePanelWindow::reload()
{
    const ScorePanelModel& m = m_controller->model();
    for (int r = 0; r < m.numberOfRows(); ++r)
        for (int c = 0; c < m.columns().size(); ++c) {
            const auto& col = m.columns().at(c);
            // The table deletes the item that a new one replaces, so repeated reloads do not pile
            // up items.
            m_table->setItem(
                r, c, item(m.cell(r, col.identifier), col.centered ? Qt::AlignHCenter : Qt::AlignRight));
        }
}

// ---- pass information ----

QWidget* PassInformationPanelController::makeWindow()
{
    return new PassInformationWindow(this);
}

PassInformationWindow::PassInformationWindow(PassInformationPanelController* controller)
    : m_controller(controller), m_call(new QLabel(this)), m_table(new QTableWidget(this))
{
    setWindowTitle(tr("Pass Information"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->addWidget(m_call);
    layout->addWidget(m_table);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(&controller->model(), &PassInformationModel::changed, this, [this] { reload(); });
    // Shows whatever the model already holds, without waiting for its next change.
    reload();
}

void PassInformationWindow::reload()
{
    const PassInformationModel& m = m_controller->model();
    m_call->setText(m.callsign());
    m_table->setColumnCount(int(m.columnIdentifiers().size()));
    m_table->setRowCount(m.numberOfRows());
    m_table->setHorizontalHeaderLabels(m.columnTitles());
    m_table->setToolTip(m.toolTip());
    for (int r = 0; r < m.numberOfRows(); ++r)
        for (int c = 0; c < m.columnIdentifiers().size(); ++c) {
            // Widths go back to the usual value before fitColumnTitles widens them, or a column
            // widened for an earlier title would stay broad. This sits in the row loop, so with no
            // rows the widths are left alone.
            m_table->setColumnWidth(c, PassInformationModel::kColumnWidth);
            m_table->setItem(r, c, item(m.cell(r, m.columnIdentifiers().at(c)), Qt::AlignHCenter));
        }
    fitColumnTitles(m_table);
}

// ---- rate ----

QWidget* RateTrackerPanelController::makeWindow()
{
    return new RateTrackerWindow(this);
}

RateTrackerWindow::RateTrackerWindow(RateTrackerPanelController* controller)
    : m_controller(controller), m_box(new QWidget(this)),
      m_disclose(new QPushButton(tr("Cumulative Rates"), this))
{
    setWindowTitle(tr("Rate"));
    auto* layout = new QVBoxLayout(this);
    // The order is shared with the values array in reload: three QSO rates, three point rates,
    // then the minutes. A title moved here must be moved there too.
    static const char* titles[] = {"Current",     "Last 10",      "Last 100", "Current Pts",
                                   "Last 10 Pts", "Last 100 Pts", "Minutes"};
    for (const char* t : titles) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(tr(t), this);
        auto* bar = new QProgressBar(this);
        bar->setTextVisible(false);
        auto* value = new QLabel(this);
        value->setMinimumWidth(50);
        row->addWidget(label);
        row->addWidget(bar, 1);
        row->addWidget(value);
        layout->addLayout(row);
        m_indicators.append(bar);
        m_values.append(value);
    }
    m_disclose->setCheckable(true);
    layout->addWidget(m_disclose);
    layout->addWidget(m_box);
    // Widgets are made once for each band the tracker accumulates; p_layout later only places,
    // shows or hides them. The box has no layout of its own, so their positions are set by hand.
    for (uint band : RateTracker::cumulativeBands()) {
        auto* label = new QLabel(Bands::bandNameForBand(band), m_box);
        auto* level = new QProgressBar(m_box);
        level->setTextVisible(false);
        auto* value = new QLabel(m_box);
        m_bandLabels.insert(band, label);
        m_bandLevels.insert(band, level);
        m_bandValues.insert(band, value);
    }
    // A click does not show the box directly. toggleDisclose stores the choice and signals
    // layoutChanged, and p_layout then shows or hides the box.
    connect(m_disclose, &QPushButton::toggled, controller, &RateTrackerPanelController::toggleDisclose);
    connect(controller, &RateTrackerPanelController::layoutChanged, this, [this] { p_layout(); });
    connect(controller, &RateTrackerPanelController::levelsChanged, this, [this] { reload(); });
    connect(controller, &RateTrackerPanelController::ratesChanged, this, [this] { reload(); });
    p_layout();
}

void RateTrackerWindow::p_layout()
{
    const int h = m_controller->cumulativeBoxHeight();
    m_box->setFixedHeight(h);
    for (uint band : RateTracker::cumulativeBands()) {
        // All bands are hidden first, because one shown before may be absent from the new rows.
        m_bandLabels.value(band)->hide();
        m_bandLevels.value(band)->hide();
        m_bandValues.value(band)->hide();
    }
    // Rows are counted from the bottom of the box.
    for (const auto& [band, row] : m_controller->shownRows()) {
        // Since y grows downwards, the row's offset and height are taken off the box height. With
        // five bands the height is 164, so row 0 lies at 164 - 4 - 19 = 141 and row 4 at 164 - 80
        // - 19 = 65.
        const int y = h - RatePanelLayout::rowY(row) - RatePanelLayout::kRowHeight;
        m_bandLabels.value(band)->setGeometry(4, y, 50, 17);
        m_bandLevels.value(band)->setGeometry(58, y, 160, 17);
        // valueY is 2 more than rowY, so the text sits 2 pixels above the bar's top edge: 139
        // against 141 for row 0.
        m_bandValues.value(band)->setGeometry(
            222, h - RatePanelLayout::valueY(row) - RatePanelLayout::kRowHeight, 60, 17);
        m_bandLabels.value(band)->show();
        m_bandLevels.value(band)->show();
        m_bandValues.value(band)->show();
    }
    // If the button differs from the controller, this raises toggled and leads back into p_layout
    // through toggleDisclose. By then the two agree, setChecked sends nothing, and the round ends.
    m_disclose->setChecked(m_controller->isDisclosed());
    m_box->setVisible(m_controller->isDisclosed());
    reload();
}

void RateTrackerWindow::reload()
{
    const RateTracker* r = m_controller->rateTracker();
    const RateTrackerPanelController::Levels l = m_controller->levels();
    UserDefaults& d = UserDefaults::standard();
    // Without a tracker all seven values are 0, so the rows stay in place and show 0.0.
    const double values[] = {r ? r->instantaneousRate() : 0,   r ? r->lastTenRate() : 0,
                             r ? r->lastHundredRate() : 0,     r ? r->instantaneousQsoPointRate() : 0,
                             r ? r->lastTenQsoPointRate() : 0, r ? r->lastHundredQsoPointRate() : 0,
                             r ? r->minutesSinceLastQso() : 0};
    for (int i = 0; i < 7; ++i) {
        // Rows 0 to 2 are QSO rates and 3 to 5 point rates, which leaves row 6 for the minutes.
        // The three groups differ in their levels and in the key of their maximum.
        const bool qso = i < 3, points = i >= 3 && i < 6;
        const double warning = qso ? l.qsoWarning : points ? l.pointsWarning : l.elapsedWarning;
        const double critical = qso ? l.qsoCritical : points ? l.pointsCritical : l.elapsedCritical;
        const QString maxKey = qso      ? QStringLiteral("MaximumQsosPerHour")
                               : points ? QStringLiteral("QSOPointsPerHourMaximum")
                                        : QStringLiteral("MaximumElapsedMinutesLevelMeter");
        // A maximum that is not stored falls back to 10 for the minutes and 200 for the rates.
        const double maximum = d.value(maxKey).isValid() ? d.doubleValue(maxKey) : (i == 6 ? 10.0 : 200.0);
        QProgressBar* bar = m_indicators.at(i);
        // Progress bars take whole numbers, so the scale is in tenths: a maximum of 200 gives a
        // range of 2000, and 85.5 sits at 855. The lower limit of 1 matters because a range of 0
        // to 0 turns a QProgressBar into a busy indicator.
        bar->setRange(0, std::max(1, int(maximum * 10)));
        // Beyond the maximum the bar just stays full, since setValue ignores values out of range;
        // the text beside it still gives the true figure.
        bar->setValue(std::clamp(int(values[i] * 10), 0, bar->maximum()));
        QPalette p = bar->palette();
        p.setColor(QPalette::Highlight, levelColor(levelState(values[i], warning, critical)));
        bar->setPalette(p);
        m_values.at(i)->setText(QString::number(values[i], 'f', 1));
        // Only the three QSO rates take a text colour from the tracker, so there must be one to
        // ask.
        if (qso && r) {
            const QColor c = i == 0   ? r->instantaneousRateLabelColor()
                             : i == 1 ? r->lastTenRateLabelColor()
                                      : r->lastHundredRateLabelColor();
            if (c.isValid())
                m_values.at(i)->setStyleSheet(QStringLiteral("color: %1").arg(c.name()));
        }
    }
    // One maximum serves all the bands, which keeps their bars comparable.
    const double cumulativeMax = d.value(QStringLiteral("MaximumCumulativeRateLevelMeter")).isValid()
                                     ? d.doubleValue(QStringLiteral("MaximumCumulativeRateLevelMeter"))
                                     : 100.0;
    // Bands without a shown row are filled as well. Their bars use the same tenths as above but
    // take no level colour.
    for (uint band : RateTracker::cumulativeBands()) {
        const double v = r ? r->cumulativeQsoRateForBand(band) : 0;
        QProgressBar* level = m_bandLevels.value(band);
        level->setRange(0, std::max(1, int(cumulativeMax * 10)));
        level->setValue(std::clamp(int(v * 10), 0, level->maximum()));
        m_bandValues.value(band)->setText(QString::number(v, 'f', 1));
    }
}

// ---- time ----

QWidget* TimeTrackerPanelController::makeWindow()
{
    auto* w = new TimeTrackerWindow(this);
    // Called once the window exists and listens, so the signal it sends reaches the table. It also
    // starts the 60 s refresh, or restarts it.
    updateOffTimeDisplay();
    return w;
}

TimeTrackerWindow::TimeTrackerWindow(TimeTrackerPanelController* controller)
    : m_controller(controller), m_values(new QLabel(this)), m_due(new QLabel(this)),
      m_events(new QComboBox(this)), m_disclose(new QPushButton(tr("Off Periods"), this)),
      m_table(new QTableWidget(this))
{
    setWindowTitle(tr("Time"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_events);
    layout->addWidget(m_values);
    layout->addWidget(m_due);
    layout->addWidget(m_disclose);
    layout->addWidget(m_table);
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels({tr("Begin"), tr("End"), tr("Minutes")});
    fitColumnTitles(m_table);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setFixedHeight(TimeTrackerPanelController::kDisclosedHeight);
    m_disclose->setCheckable(true);
    // The stored choice is applied before toggled is connected, so restoring it neither writes the
    // setting back nor resizes the window.
    const bool shown = UserDefaults::standard().boolean(QStringLiteral("TimeTrackerOfftimesDisclosed"));
    m_disclose->setChecked(shown);
    m_table->setVisible(shown);
    connect(m_disclose, &QPushButton::toggled, this, [this](bool on) {
        m_controller->toggleDisclose(on);
        m_table->setVisible(on);
        // Lets the window shrink or grow to fit once the table has been hidden or shown.
        adjustSize();
    });
    // The activated signal comes only from a choice by the user. Refilling the box below therefore
    // cannot change the log's event.
    connect(m_events, QOverload<int>::of(&QComboBox::activated), controller,
            &TimeTrackerPanelController::changeContestEvent);
    connect(controller, &TimeTrackerPanelController::offPeriodsChanged, this, [this] { reload(); });
    connect(controller, &TimeTrackerPanelController::configured, this, [this] {
        // Emptying and refilling the box makes its first entry current again, which is where
        // configure puts the log's own event.
        m_events->clear();
        m_events->addItems(m_controller->eventTitles());
        reload();
    });
    m_events->addItems(controller->eventTitles());
    reload();
}

void TimeTrackerWindow::reload()
{
    const QList<QStringList> rows = m_controller->offPeriodRows();
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c)
            m_table->setItem(r, c, item(rows.at(r).value(c), c == 2 ? Qt::AlignRight : Qt::AlignLeft));
    m_due->setText(
        tr("Log due: %1").arg(m_controller->logDueDate().toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    Log* log = m_controller->log();
    // Without a log the table and the due date are still brought up to date; only the time figures
    // are cleared.
    if (!log) {
        m_values->clear();
        return;
    }
    const TimeTracker& t = log->timeTracker();
    // Each arg call fills the lowest numbered places still left: the five strings take %1 to %5,
    // the count takes %6 and the last two strings %7 and %8. The order of the calls must follow
    // the numbers in the text.
    m_values->setText(tr("%1\nOn time %2  remaining %3\nOff time %4  remaining %5  periods %6\n"
                         "Time remaining %7  since last QSO %8")
                          .arg(t.timeTrackerStatus(), hoursMinutes(t.onTime()),
                               hoursMinutes(t.onTimeRemaining()), hoursMinutes(t.offTime()),
                               hoursMinutes(t.offTimeRemaining()))
                          .arg(t.offIntervalCount())
                          .arg(hoursMinutes(t.timeRemaining()), hoursMinutes(t.timeSinceLastQso())));
}

// ---- check sheets ----

QWidget* ChecksheetWindowController::makeWindow()
{
    // With no sheet there is nothing to build a window around, so the result is null.
    if (!m_sheet)
        return nullptr;
    auto* w = new ChecksheetWindow(m_sheet);
    // The window has connected to the sheet by now, so it hears of changes made during this call.
    // The reload after it fills the table even if no signal came.
    m_sheet->windowDidLoad(m_categoryMode);
    w->reload();
    return w;
}

ChecksheetWindow::ChecksheetWindow(ChecksheetController* sheet)
    : m_sheet(sheet), m_mode(new QComboBox(this)), m_status(new QComboBox(this)),
      m_table(new QTableWidget(this))
{
    setWindowTitle(sheet->windowNibName());
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    controls->addWidget(m_mode);
    controls->addWidget(m_status);
    // The number stored with each entry is what chooseStatus receives, so the entries do not
    // depend on their position in the box.
    m_status->addItem(tr("All"), 0);
    m_status->addItem(tr("Worked"), 1);
    m_status->addItem(tr("Not Worked"), 2);
    static const char* continents[] = {"All", "AF", "AS", "EU", "NA", "OC", "SA"};
    for (int tag = 0; tag < 7; ++tag) {
        auto* b = new QPushButton(QString::fromLatin1(continents[tag]), this);
        // The tag is the position in the array, so EU sends 3. It is captured by value because the
        // loop variable is gone by the time of a click, and the sheet as context ends the
        // connection when the sheet is destroyed.
        connect(b, &QPushButton::clicked, sheet, [sheet, tag] { sheet->filterOnContinent(tag); });
        controls->addWidget(b);
    }
    // The area box is made only for region sheets, which is why reload tests m_area before using
    // it.
    if (sheet->kind() == ChecksheetRules::Region) {
        m_area = new QComboBox(this);
        controls->addWidget(m_area);
        connect(m_area, &QComboBox::textActivated, sheet, &ChecksheetController::filterOnArea);
    }
    layout->addLayout(controls);
    layout->addWidget(m_table);
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // textActivated, like activated, answers only the user, so refilling the box in reload does
    // not choose a mode.
    connect(m_mode, &QComboBox::textActivated, sheet, &ChecksheetController::chooseMode);
    connect(m_status, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { m_sheet->chooseStatus(m_status->itemData(i).toInt()); });
    connect(sheet, &ChecksheetController::rowsChanged, this, [this] { reload(); });
    connect(sheet, &ChecksheetController::columnsChanged, this, [this] { reload(); });
}

void ChecksheetWindow::reload()
{
    if (!m_sheet)
        return;
    // Refilling would put the selection back to the first entry. It is done only when the number
    // of titles differs, so the reload that follows a choice keeps that choice on show.
    if (m_mode->count() != m_sheet->modeTitles().size()) {
        m_mode->clear();
        m_mode->addItems(m_sheet->modeTitles());
    }
    // The same care keeps the chosen area selected.
    if (m_area && m_area->count() != m_sheet->areas().size()) {
        m_area->clear();
        m_area->addItems(m_sheet->areas());
    }
    const QList<uint> bands = m_sheet->visibleBands();
    const bool zone = m_sheet->kind() == ChecksheetRules::Zone;
    const bool grid = m_sheet->kind() == ChecksheetRules::Grid;
    // Two fixed columns stand before the bands, hence the c + 2 further down: with three visible
    // bands there are five columns, and the first band is column 2.
    QStringList headers = {zone ? m_sheet->zoneColumnTitle() : grid ? tr("Grid") : tr("Code"), tr("Name")};
    for (uint b : bands)
        headers.append(Bands::bandNameForBand(b));
    const QList<const ChecksheetItem*> rows = m_sheet->shownItems();
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    fitColumnTitles(m_table);
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const ChecksheetItem* i = rows.at(r);
        // The kind of sheet decides which field identifies a row: the zone number, the grid
        // locator, the prefix or, for the other kinds, the code.
        const QString key = zone                                         ? QString::number(i->zoneInteger)
                            : grid                                       ? i->locator
                            : m_sheet->kind() == ChecksheetRules::Prefix ? i->prefix
                                                                         : i->code;
        m_table->setItem(r, 0, item(key, Qt::AlignLeft));
        m_table->setItem(r, 1, item(i->name, Qt::AlignLeft));
        for (int c = 0; c < bands.size(); ++c) {
            const quint64 n = i->workedCountForBand(int(bands.at(c)));
            // A count of zero is left blank, so that worked bands stand out.
            m_table->setItem(r, c + 2, item(n ? QString::number(n) : QString(), Qt::AlignHCenter));
        }
    }
}
