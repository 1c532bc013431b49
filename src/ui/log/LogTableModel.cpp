/*
 * Serves the log's QSOs to a table view as rows and turns cell edits back into changes of the log.
 * The log's signals drive the p_ slots, which compare the log's list with m_shownCount and either
 * report one precise row change or reset the model. Reading goes from a row through p_logIndex and
 * qsoAtRow to a stored QSO, then through cellText by column identifier. Writing goes the other way
 * in setData, which edits a copy and hands it to the log; the table changes when the log announces
 * the result. The proxy below asks qsoAtRow for the QSO behind a row and filters on it.
 */
#include "ui/log/LogTableModel.h"

#include "ui/ValueTransformers.h"

#include "log/Log.h"
#include "ui/log/LogTableColumns.h"
#include "platform/AlertPresenter.h"
#include "platform/Error.h"
#include "platform/StatusLog.h"

namespace {
// Hertz to kilohertz with one decimal: 14025300 gives "14025.3". Zero means no frequency is known
// and gives an empty cell.
QString frequencyText(quint64 hz)
{
    return hz == 0 ? QString() : QString::number(double(hz) / 1000.0, 'f', 1);
}
QString mark(bool on)
{
    return BoolToCheckMarkValueTransformer::checkMark(on);
}

// The value an editable column writes: a text of one of the exchanges, or the notes.
struct EditableField {
    // With both pointers null the column is not editable. Otherwise one of them points into the
    // QSO given to exchangeField, so the field must not outlive that QSO.
    Exchange* exchange = nullptr;
    Exchange::Field field = Exchange::Call;
    QString* notes = nullptr;

    bool isValid() const { return exchange || notes; }
    // Call only when isValid(): without an exchange the notes pointer is dereferenced unchecked.
    QString value() const { return exchange ? exchange->text(field) : *notes; }
    void setValue(const QString& text)
    {
        if (exchange)
            exchange->setText(field, text);
        else
            *notes = text;
    }
};

// The exchange text an editable column shows and writes.
struct ExchangeColumn {
    const char* id;
    bool sent;
    Exchange::Field field;
};
// One table serves reading in cellText, writing in exchangeField and the test in
// isEditableIdentifier, so a column added here is shown and editable at once. The returned pointer
// is into static storage and stays valid.
const ExchangeColumn* exchangeColumn(const QString& id)
{
    static const ExchangeColumn kColumns[] = {
        {"call", false, Exchange::Call},       {"RST", false, Exchange::Report},
        {"serial", false, Exchange::Serial},   {"zone", false, Exchange::Zone},
        {"info", false, Exchange::Info},       {"precedence", false, Exchange::Precedence},
        {"check", false, Exchange::Check},     {"name", false, Exchange::Name},
        {"power", false, Exchange::Power},     {"clubStatus", false, Exchange::ClubStatus},
        {"clubName", false, Exchange::ClubName}, {"grid", false, Exchange::Grid},
        {"sentReport", true, Exchange::Report}, {"sentSerial", true, Exchange::Serial},
    };
    for (const ExchangeColumn& c : kColumns)
        if (id == QLatin1String(c.id))
            return &c;
    return nullptr;
}

// The field an editable column writes; invalid for the others.
EditableField exchangeField(PersistentQso& q, const QString& id)
{
    if (const ExchangeColumn* c = exchangeColumn(id))
        return {c->sent ? &q.sentExchange : &q.receivedExchange, c->field, nullptr};
    if (id == QLatin1String("notes"))
        return {nullptr, Exchange::Call, &q.notes};
    return {};
}
} // namespace

// Without a log the model stays an empty table and connects to nothing. The row count is kept in
// m_shownCount rather than asked of the log, because the log's list has already changed when its
// signal arrives and the view must first be told.
LogTableModel::LogTableModel(Log* log, QObject* parent) : QAbstractTableModel(parent), m_log(log)
{
    m_shownCount = log ? log->qsoCount() : 0;
    if (!log)
        return;
    connect(log, &Log::qsoInserted, this, &LogTableModel::p_qsoInserted);
    connect(log, &Log::qsoChanged, this, &LogTableModel::p_qsoChanged);
    connect(log, &Log::qsosRemoved, this, &LogTableModel::p_qsosRemoved);
    connect(log, &Log::qsosReset, this, &LogTableModel::p_qsosReset);
}

int LogTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_shownCount;
}

int LogTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(LogTableColumns::identifiers().size());
}

int LogTableModel::p_logIndex(int row) const
{
    // Rows run against the list: with 10 QSOs row 0 is position 9. While positions 2 to 4 are
    // being removed (first 2, shift -3), row 6 gives 3, which lies below 2 + 3 and so is gone, and
    // row 4 gives 5, which the log now holds at 2. While one is being inserted at 2 (shift 1), an
    // old position 2 is found at 3 and the -1 branch cannot be met.
    int index = m_shownCount - 1 - row;
    if (m_pendingShift != 0 && index >= m_pendingFirst) {
        if (index < m_pendingFirst - m_pendingShift)
            return -1;
        index += m_pendingShift;
    }
    return index;
}

// The pointer leads into the log's own list, so use it at once and don't keep it across a change
// of the log. The position is checked against the log's count as well as the shown count, since
// the two differ while a change is being followed.
const PersistentQso* LogTableModel::qsoAtRow(int row) const
{
    if (!m_log || row < 0 || row >= m_shownCount)
        return nullptr;
    const int index = p_logIndex(row);
    if (index < 0 || index >= m_log->qsoCount())
        return nullptr;
    return &m_log->persistentQsos().at(index);
}

int LogTableModel::rowForIdentifier(const QUuid& id) const
{
    // Searches from the newest row down, so a recent QSO is found after few steps. Rows without a
    // QSO are passed over.
    for (int row = 0; row < m_shownCount; ++row)
        if (const PersistentQso* q = qsoAtRow(row); q && q->identifier == id)
            return row;
    return -1;
}

QString LogTableModel::cellText(const PersistentQso& q, const QString& id)
{
    const Exchange& r = q.receivedExchange;
    if (id == QLatin1String("timeStamp"))
        return !q.timeStamp.isValid() ? QString() : q.timeStamp.toUTC().toString(QStringLiteral("yyyy-MM-dd ")) +
               SecondsToHourMinuteSecondTransformer::hoursMinutesSeconds(
                   q.timeStamp.toUTC().time().msecsSinceStartOfDay() / 1000);
    if (id == QLatin1String("band"))
        return q.bandName();
    if (id == QLatin1String("mode"))
        return q.mode();
    if (id == QLatin1String("txfreq"))
        return frequencyText(q.transmitFrequency());
    if (id == QLatin1String("rxfreq"))
        return frequencyText(q.mainReceiveFrequency);
    // The sent exchange in one cell: its non-empty texts joined by single spaces, so an unused
    // field leaves no gap.
    if (id == QLatin1String("sent")) {
        QStringList parts;
        for (const QString& t : q.sentExchange.texts())
            if (!t.isEmpty())
                parts << t;
        return parts.join(u' ');
    }
    if (id == QLatin1String("rover"))
        return mark(q.isRover());
    if (id == QLatin1String("isDuplicateQso"))
        return mark(q.isDuplicateQso());
    if (id == QLatin1String("isSuspectQso"))
        return mark(q.isSuspectQso());
    if (id == QLatin1String("operatorCall"))
        return q.operatorCall;
    if (id == QLatin1String("stationName"))
        return q.stationName;
    // The order matters: the position in this list is the number given to multFlag, so
    // "isPrefixMultiplier" asks for flag 3.
    static const QStringList mults{
        QStringLiteral("isCountryMultiplier"), QStringLiteral("isLocatorMultiplier"),
        QStringLiteral("isOtherMultiplier"),   QStringLiteral("isPrefixMultiplier"),
        QStringLiteral("isRegionMultiplier"),  QStringLiteral("isZoneMultiplier")};
    if (const int kind = int(mults.indexOf(id)); kind >= 0)
        return mark(q.testFlag(QsoFlag::multFlag(kind)));
    // An editable column shows the text it writes, read in place.
    if (const ExchangeColumn* c = exchangeColumn(id))
        return (c->sent ? q.sentExchange : r).text(c->field);
    if (id == QLatin1String("notes"))
        return q.notes;
    return {};
}

bool LogTableModel::isEditableIdentifier(const QString& identifier)
{
    return exchangeColumn(identifier) || identifier == QLatin1String("notes");
}

// Shared by data and multiData, so both give a cell the same answers. The rover column answers
// with a mark as text and also with a check state, which flags() makes the user able to change.
QVariant LogTableModel::p_data(const PersistentQso& q, const QString& id, int role)
{
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellText(q, id);
    if (role == Qt::CheckStateRole && id == QLatin1String("rover"))
        return q.isRover() ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ToolTipRole && id == QLatin1String("notes"))
        return q.notes;
    return {};
}

QVariant LogTableModel::data(const QModelIndex& index, int role) const
{
    const PersistentQso* q = qsoAtRow(index.row());
    if (!q)
        return {};
    return p_data(*q, identifierForColumn(index.column()), role);
}

void LogTableModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const
{
    // A row without a QSO still has every requested role set, to an empty value, so nothing left
    // in the caller's span is taken for this cell's data.
    const PersistentQso* q = qsoAtRow(index.row());
    const QString id = q ? identifierForColumn(index.column()) : QString();
    for (QModelRoleData& roleData : roleDataSpan)
        roleData.setData(q ? p_data(*q, id, roleData.role()) : QVariant());
}

QVariant LogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString id = identifierForColumn(section);
    // Only the "check" column's title varies with the contest; setCheckTitle supplies it.
    return id == QLatin1String("check") ? m_checkTitle : LogTableColumns::defaultTitle(id);
}

Qt::ItemFlags LogTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const QString id = index.isValid() ? identifierForColumn(index.column()) : QString();
    // The operator column is named apart because isEditableIdentifier covers only the columns
    // exchangeField can write; setData has its own branch for it.
    if (isEditableIdentifier(id) || id == QLatin1String("operatorCall"))
        f |= Qt::ItemIsEditable;
    if (id == QLatin1String("rover"))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Returns true only when the log took the change. Nothing is written to the shown QSO here; the
// log's qsoChanged signal brings the new text to the view.
bool LogTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_log)
        return false;
    const PersistentQso* shown = qsoAtRow(index.row());
    const QString id = identifierForColumn(index.column());
    if (!shown)
        return false;
    if (role == Qt::CheckStateRole && id == QLatin1String("rover"))
        return m_log->changeIsRover(shown->rowId, value.toInt() == Qt::Checked);
    if (role != Qt::EditRole)
        return false;
    // The operator goes through changeOperator, not through a changed copy of the QSO. The signal
    // follows only a change the log accepted.
    if (id == QLatin1String("operatorCall")) {
        const QString call = value.toString().trimmed().toUpper();
        if (call.isEmpty() || !m_log->changeOperator(shown->rowId, call))
            return false;
        emit operatorChosen(call);
        return true;
    }
    // The edit is made on a copy, so a refused change leaves the stored QSO as it was. The field
    // points into this copy.
    PersistentQso edited = *shown;
    EditableField field = exchangeField(edited, id);
    if (!field.isValid())
        return false;
    QString text = value.toString();
    // Exchange texts are stored trimmed and in capitals: " k1abc " becomes "K1ABC". Notes are kept
    // exactly as typed, trailing spaces included.
    if (id != QLatin1String("notes"))
        text = text.trimmed().toUpper();
    // An editor closed without a real change ends here, so nothing is stored, sent or rescored.
    if (field.value() == text)
        return false;
    QLError error;
    // The stored form of an exchange has no escape for "^": refuse the edit rather than
    // store something other than what was typed.
    if (field.exchange && text.contains(u'^')) {
        failWith(&error, QStringLiteral("QSO not changed:"), QStringLiteral("An exchange text may not hold \"^\"."));
        StatusLog::shared().informUser(error.description + u' ' + error.recoverySuggestion, true);
        AlertPresenter::shared().showError(error);
        return false;
    }
    field.setValue(text);
    // Without a gate each edit may be broadcast.
    const bool broadcast = !m_broadcastGate || m_broadcastGate();
    if (!m_log->changeQso(edited, broadcast, &error)) {
        StatusLog::shared().informUser(error.description + u' ' + error.recoverySuggestion, true);
        AlertPresenter::shared().showError(error);
        return false;
    }
    return true;
}

int LogTableModel::columnForIdentifier(const QString& identifier) const
{
    return int(LogTableColumns::identifiers().indexOf(identifier));
}

QString LogTableModel::identifierForColumn(int column) const
{
    const QStringList& ids = LogTableColumns::identifiers();
    return column >= 0 && column < ids.size() ? ids.at(column) : QString();
}

void LogTableModel::setCheckTitle(const QString& title)
{
    // An unchanged title sends no signal, so the header is not measured again for nothing.
    if (title == m_checkTitle)
        return;
    m_checkTitle = title;
    const int c = columnForIdentifier(QStringLiteral("check"));
    emit headerDataChanged(Qt::Horizontal, c, c);
}

// ---- following the log ----

void LogTableModel::p_qsoInserted(int index)
{
    // The log's count must be exactly one more than the rows shown. If several changes came before
    // this signal was handled, a single inserted row would leave the view out of step.
    if (!m_log || m_log->qsoCount() != m_shownCount + 1 || index < 0 || index > m_shownCount) {
        p_qsosReset(); // not the change this model was told of: start again from the list
        return;
    }
    // With 5 rows shown, a QSO at position 5 (the newest) becomes row 0 and one at position 2
    // becomes row 3.
    const int row = m_shownCount - index;
    // beginInsertRows lets listeners read the old rows while the log already holds the new QSO, so
    // the shift is in force just for that call. It is cleared before m_shownCount grows, from when
    // rows and list agree again.
    m_pendingFirst = index;
    m_pendingShift = 1;
    beginInsertRows({}, row, row);
    m_pendingShift = 0;
    ++m_shownCount;
    endInsertRows();
}

void LogTableModel::p_qsoChanged(int index)
{
    if (!m_log || m_log->qsoCount() != m_shownCount || index < 0 || index >= m_shownCount) {
        p_qsosReset();
        return;
    }
    const int row = m_shownCount - 1 - index;
    // The whole row is reported, as an edit or a rescoring can alter several cells, such as the
    // multiplier and duplicate marks.
    emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
}

void LogTableModel::p_qsosRemoved(int first, int last)
{
    const int count = last - first + 1;
    if (!m_log || count <= 0 || first < 0 || last >= m_shownCount ||
        m_log->qsoCount() != m_shownCount - count) {
        p_qsosReset();
        return;
    }
    // Same order as for an insertion, with a negative shift. The row range is reversed: removing
    // positions 2 to 4 of 10 removes rows 5 to 7.
    m_pendingFirst = first;
    m_pendingShift = -count;
    beginRemoveRows({}, m_shownCount - 1 - last, m_shownCount - 1 - first);
    m_pendingShift = 0;
    m_shownCount -= count;
    endRemoveRows();
}

// Also the way out for the other slots when a signal does not fit the rows shown. Views lose their
// selection and current cell in a reset.
void LogTableModel::p_qsosReset()
{
    beginResetModel();
    m_pendingShift = 0;
    m_shownCount = m_log ? m_log->qsoCount() : 0;
    endResetModel();
}

// ---- filtering ----

LogTableProxy::LogTableProxy(QObject* parent) : QSortFilterProxyModel(parent) {}

void LogTableProxy::setCallFilter(const QString& text)
{
    // Trimmed before comparing, so a space typed at either end does not filter the log again.
    const QString trimmed = text.trimmed();
    if (trimmed == m_call)
        return;
    m_call = trimmed;
    invalidateFilter();
}

void LogTableProxy::setQsosFilter(std::function<bool(const PersistentQso&)> filter)
{
    // Two functions can't be compared, so setting a filter always runs the filtering again.
    m_filter = std::move(filter);
    invalidateFilter();
}

void LogTableProxy::removeFilters()
{
    if (!hasFilter())
        return;
    // Both filters are cleared before the one invalidation, so the rows are filtered once.
    m_call.clear();
    m_filter = nullptr;
    invalidateFilter();
}

void LogTableProxy::setSourceModel(QAbstractItemModel* model)
{
    // Set before the base class takes the model, so filtering for the new source never asks the
    // old table. With any other kind of model it is null and filterAcceptsRow lets every row
    // through.
    m_table = qobject_cast<LogTableModel*>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

void LogTableProxy::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const
{
    const QModelIndex source = mapToSource(index);
    // A valid index that no longer maps to a source row gets empty roles. An invalid index goes on
    // to the source, which finds no QSO for it.
    if (index.isValid() && !source.isValid()) {
        for (QModelRoleData& roleData : roleDataSpan)
            roleData.clearData();
        return;
    }
    sourceModel()->multiData(source, roleDataSpan);
}

bool LogTableProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const LogTableModel* table = m_table.data();
    if (!table)
        return true;
    // A row whose QSO is gone is left out. The call text and the other filter must both accept a
    // row for it to show.
    const PersistentQso* q = table->qsoAtRow(sourceRow);
    if (!q)
        return false;
    if (!m_call.isEmpty() && !q->receivedExchange.call().contains(m_call, Qt::CaseInsensitive))
        return false;
    return !m_filter || m_filter(*q);
}
