/*
 * Edits a log's category, contest period and operator list through a LogSettingsController. The
 * constructor builds the widgets and p_load fills them from the log. Category and period edits
 * then stay in the widgets until endSheet commits them, whereas operator edits go to the
 * controller at once and the table is rebuilt from it. The text fields are matched to category
 * members by position, in the same order in the constructor, p_load and p_commitFields.
 */
#include "ui/log/LogSettingsSheetDialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "log/Log.h"
#include "log/LogSettingsSheet.h"
#include "model/Bands.h"
#include "model/QLConstants.h"

namespace {
// The stored category mode of each choice: a choice per QSO mode but the catch-all, then
// "Mixed", the catch-all's category.
const QList<QPair<QString, QString>>& modeChoices()
{
    static const QList<QPair<QString, QString>> choices = [] {
        QList<QPair<QString, QString>> out;
        // The first null name ends the walk, so mode numbers must run on from 0 without a gap; a
        // mode after a gap would get no choice.
        for (quint64 mode = 0; !QLConstants::qsoModeNameFromQsoMode(mode).isNull(); ++mode) {
            const QString name = QLConstants::qsoModeNameFromQsoMode(mode);
            if (mode != QLConstants::NS)
                out.append({name, QLConstants::cabrilloModeNameFromQsoModeName(name)});
        }
        out.append({QStringLiteral("Mixed"), QStringLiteral("Mixed")});
        return out;
    }();
    return choices;
}
} // namespace

LogSettingsSheetDialog::LogSettingsSheetDialog(LogSettingsController* controller, QWidget* logWindow)
    : QDialog(logWindow), m_controller(controller)
{
    setObjectName(QStringLiteral("LogSettings"));
    setWindowTitle(tr("Log Settings"));
    setWindowModality(Qt::WindowModal);
    auto* form = new QFormLayout;
    m_mode = new QComboBox(this);
    m_band = new QComboBox(this);
    form->addRow(tr("Category mode"), m_mode);
    form->addRow(tr("Category band"), m_band);
    // This order is used by index in p_load and p_commitFields, so a field added or moved here
    // must change in both lists there. The first string is also the name that categoryField looks
    // up.
    const QList<QPair<QString, QString>> fields{
        {"operatorType", tr("Operator")},   {"power", tr("Power")},
        {"assisted", tr("Assisted")},       {"station", tr("Station")},
        {"transmitter", tr("Transmitter")}, {"time", tr("Time")},
        {"overlay", tr("Overlay")}};
    for (const auto& f : fields) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(f.first);
        form->addRow(f.second, edit);
        m_fields.append({f.first, edit});
    }
    m_start = new QDateTimeEdit(this);
    // The display format prints a literal Z, so the editor has to work in UTC for the shown time
    // to be true.
    m_start->setTimeSpec(Qt::UTC);
    m_start->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm'Z'"));
    m_hours = new QDoubleSpinBox(this);
    // The upper limit is 14 days, or 336 hours.
    m_hours->setRange(0, 24 * 14);
    m_hours->setDecimals(2);
    form->addRow(tr("Contest start"), m_start);
    form->addRow(tr("Duration (hours)"), m_hours);

    m_operators = new QTableWidget(0, 1, this);
    m_operators->setHorizontalHeaderLabels({tr("Operators")});
    m_operators->horizontalHeader()->setStretchLastSection(true);
    m_operators->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_operators->setSelectionMode(QAbstractItemView::SingleSelection);
    m_add = new QPushButton(tr("Add"), this);
    m_remove = new QPushButton(tr("Remove"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_operators);
    layout->addLayout(buttons);
    layout->addWidget(close);

    connect(m_add, &QPushButton::clicked, this, [this] {
        const int row = m_controller->addOperatorCall();
        // The reload comes first because it creates the item of the new row that is scrolled to. A
        // negative row means there is none to show.
        p_reloadOperators();
        if (row >= 0)
            m_operators->scrollToItem(m_operators->item(row, 0));
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        const QList<QTableWidgetItem*> selected = m_operators->selectedItems();
        // With nothing selected the controller is given row -1; the table is rebuilt only if it
        // reports a removal.
        if (m_controller->removeOperatorCall(selected.isEmpty() ? -1 : selected.first()->row()))
            p_reloadOperators();
    });
    connect(m_operators, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Rebuilding the table also emits itemChanged. Without this guard each reload would write
        // its rows back and start another reload.
        if (m_loading)
            return;
        m_controller->setValueForRow(item->row(), item->text());
        p_reloadOperators();
    });
    connect(close, &QDialogButtonBox::rejected, this, &LogSettingsSheetDialog::endSheet);
    p_load();
}

LogSettingsSheetDialog* LogSettingsSheetDialog::showDocumentSettingsSheet(LogSettingsController* controller,
                                                                          QWidget* logWindow)
{
    auto* sheet = new LogSettingsSheetDialog(controller, logWindow);
    // The sheet deletes itself on closing, so the returned pointer must not be used after that.
    // open() returns at once, without waiting for the user.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

QStringList LogSettingsSheetDialog::visibleModeChoices() const
{
    QStringList out;
    for (int i = 0; i < m_mode->count(); ++i)
        out << m_mode->itemText(i);
    return out;
}

QStringList LogSettingsSheetDialog::visibleBandChoices() const
{
    QStringList out;
    for (int i = 0; i < m_band->count(); ++i)
        out << m_band->itemText(i);
    return out;
}

QLineEdit* LogSettingsSheetDialog::categoryField(const QString& name) const
{
    for (const auto& f : m_fields)
        if (f.first == name)
            return f.second;
    return nullptr;
}

void LogSettingsSheetDialog::p_load()
{
    m_controller->prepareToShow();
    Log* log = m_controller->log();
    const ContestCategory c = log ? log->category() : ContestCategory();
    m_mode->clear();
    for (const auto& choice : modeChoices())
        if (!m_controller->isModeHidden(choice.first))
            m_mode->addItem(choice.first, choice.second);
    // The search is by the stored category mode, not by the shown name, and takes the first match
    // if several choices share one. When nothing matches, the box stays on its first item.
    const int modeIndex = m_mode->findData(c.mode);
    if (modeIndex >= 0)
        m_mode->setCurrentIndex(modeIndex);
    m_band->clear();
    if (!m_controller->hideAll)
        m_band->addItem(QStringLiteral("All"), QStringLiteral("All"));
    if (!m_controller->hideThreeBands)
        m_band->addItem(QStringLiteral("Three Bands"), QStringLiteral("Three Bands"));
    for (quint64 b : LogSettingsController::bandsWithChoice())
        if (!m_controller->isBandHidden(b))
            m_band->addItem(Bands::bandNameForBand(b), Bands::bandNameForBand(b));
    const int bandIndex = m_band->findData(c.band);
    if (bandIndex >= 0)
        m_band->setCurrentIndex(bandIndex);
    // Same order as m_fields, since the loop pairs them by index.
    const QStringList values{c.operatorType, c.power, c.assisted, c.station,
                             c.transmitter,  c.time,  c.overlay};
    for (int i = 0; i < m_fields.size(); ++i)
        m_fields[i].second->setText(values.value(i));
    if (log) {
        // An unset start is shown as the placeholder 2000-01-01 00:00 UTC.
        m_start->setDateTime(log->contestEvent().startDate.isValid()
                                 ? log->contestEvent().startDate
                                 : QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
        // The log keeps seconds and the box shows hours: 172800 becomes 48.00.
        m_hours->setValue(log->contestEvent().duration / 3600.0);
    }
    p_reloadOperators();
}

void LogSettingsSheetDialog::p_reloadOperators()
{
    // Marks the item changes below as the dialog's own, so the itemChanged handler ignores them.
    m_loading = true;
    const int rows = m_controller->numberOfRows();
    // The rows must exist before setItem can fill them. The table owns the items and deletes the
    // one each call replaces.
    m_operators->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        m_operators->setItem(r, 0, new QTableWidgetItem(m_controller->valueForRow(r)));
    m_loading = false;
}

void LogSettingsSheetDialog::p_commitFields()
{
    Log* log = m_controller->log();
    if (!log)
        return;
    // Starting from a copy of the log's category keeps the value of any member that has no widget
    // here.
    ContestCategory c = log->category();
    // An empty box has index -1, and the category then keeps its old mode.
    if (m_mode->currentIndex() >= 0)
        c.mode = m_mode->currentData().toString();
    if (m_band->currentIndex() >= 0)
        c.band = m_band->currentData().toString();
    // Pointers into the copy, in the order of m_fields, so the loop can write each text to its
    // member.
    QString* targets[] = {&c.operatorType, &c.power, &c.assisted, &c.station,
                          &c.transmitter,  &c.time,  &c.overlay};
    for (int i = 0; i < m_fields.size(); ++i)
        *targets[i] = m_fields[i].second->text();
    // The controller is called only if one of the nine edited values differs from the log's.
    if (c.mode != log->category().mode || c.band != log->category().band ||
        c.operatorType != log->category().operatorType || c.power != log->category().power ||
        c.assisted != log->category().assisted || c.station != log->category().station ||
        c.transmitter != log->category().transmitter || c.time != log->category().time ||
        c.overlay != log->category().overlay)
        m_controller->changeCategory(c);
    ContestEvent e = log->contestEvent();
    const QDateTime start = m_start->dateTime().toUTC();
    const double duration = m_hours->value() * 3600.0;
    // The start is compared only if the log has a valid one, so the placeholder from p_load does
    // not count as an edit. The duration passed through hours and back, so differences under one
    // second are ignored.
    if ((e.startDate.isValid() && start != e.startDate) || std::abs(duration - e.duration) >= 1.0) {
        e.startDate = start;
        e.duration = duration;
        m_controller->changeContestEvent(e);
    }
}

void LogSettingsSheetDialog::endSheet()
{
    // The commit comes first, so the log already holds the edits when the controller is told that
    // the sheet ended.
    p_commitFields();
    done(QDialog::Accepted);
    // Deletion on close is deferred to the event loop, so members can still be read after done().
    m_controller->sheetDidEnd();
}
