/*
 * Holds the latest record of each station and turns it into the cells, colours and tool tips a Qt
 * view asks for. store() replaces or appends a row, then refresh() runs p_judge() over every row,
 * because the rows share one mismatch time and one record can change the verdict on others. data()
 * and text() only read what p_judge() left in the row, so a mark changes when a record is judged,
 * not with passing time.
 */
#include "net/QuorvelNetPeerTable.h"

namespace {
QString dateText(const QDateTime& date)
{
    return date.isValid() ? date.toString() : QString();
}
} // namespace

QuorvelNetPeerTable::QuorvelNetPeerTable(QObject* parent)
    : QAbstractTableModel(parent)
{
}

QString QuorvelNetPeerTable::columnIdentifier(int column)
{
    switch (column) {
    case NameColumn:
        return QStringLiteral("name");
    case RunColumn:
        return QStringLiteral("Run");
    case PounceColumn:
        return QStringLiteral("Pounce");
    case RateColumn:
        return QStringLiteral("QSOsPerHour");
    case PointRateColumn:
        return QStringLiteral("QSOPointsPerHour");
    default:
        return {};
    }
}

QString QuorvelNetPeerTable::formatFrequency(quint64 hz)
{
    QString digits = QString::number(hz);
    // Works from the right so that the positions still to come stay correct: 14025000 becomes
    // 14025.000 at i = 5, then 14.025.000 at i = 2. The test i > 0 keeps a number of three or six
    // digits from getting a leading dot.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u'.');
    return digits;
}

std::optional<int> QuorvelNetPeerTable::rowOf(const QString& name) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).record.peerHostName == name)
            return i;
    return std::nullopt;
}

void QuorvelNetPeerTable::store(const PeerInformation& record, const PeerInformation& own)
{
    if (const auto row = rowOf(record.peerHostName)) {
        m_rows[*row].record = record;
        // Any column may show something from the new record, so the whole row is announced. The
        // row still has its old mark here; refresh() below judges it again.
        emit dataChanged(index(*row, 0), index(*row, ColumnCount - 1));
    } else {
        // Qt needs the announcement before the list grows. First and last are both the index the
        // new row will get: with two rows present, 2 and 2.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
        m_rows.append(Row{record, {}, {}, {}});
        endInsertRows();
    }
    refresh(own);
}

void QuorvelNetPeerTable::refresh(const PeerInformation& own)
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (p_judge(m_rows[i], own))
            emit dataChanged(index(i, NameColumn), index(i, NameColumn));
}

void QuorvelNetPeerTable::removeStation(const QString& name)
{
    const auto row = rowOf(name);
    if (!row)
        return;
    beginRemoveRows({}, *row, *row);
    m_rows.removeAt(*row);
    endRemoveRows();
}

void QuorvelNetPeerTable::clear()
{
    // The time is tested too because removeStation() leaves it set, even when it removes the last
    // row.
    if (m_rows.isEmpty() && !m_mismatchSince)
        return;
    beginResetModel();
    m_rows.clear();
    m_mismatchSince.reset();
    endResetModel();
}

bool QuorvelNetPeerTable::contestsDiffer(const PeerInformation& a, const PeerInformation& b)
{
    return a.contestName != b.contestName || a.contestStartTime != b.contestStartTime ||
           a.contestEndTime != b.contestEndTime;
}

QString QuorvelNetPeerTable::contestToolTip(const PeerInformation& peer, const PeerInformation& own)
{
    // Both names are padded to the longer one, and the blank stands in for the name on the date
    // lines, so "Start" and "End" begin under the contest name in a fixed-width font.
    const qsizetype w = std::max(peer.peerHostName.size(), own.peerHostName.size());
    const QString blank(w, u' ');
    // The first arg() call fills %1 to %9 and the second %10 to %13, as arg() takes the lowest
    // markers left. Adding a marker means moving the split with care.
    return QStringLiteral("QuorvelNet client %1 has different contest settings than this instance:\n"
                          "%2: %3\n%4  Start: %5\n%6  End  : %7\n%8: %9\n%10  Start: %11\n%12  End  : %13\n")
        .arg(peer.peerHostName, peer.peerHostName.leftJustified(w, u' '), peer.contestName, blank,
             dateText(peer.contestStartTime), blank, dateText(peer.contestEndTime),
             own.peerHostName.leftJustified(w, u' '), own.contestName)
        .arg(blank, dateText(own.contestStartTime), blank, dateText(own.contestEndTime));
}

// The checks run in order: own row, contest, then log. A station in a different contest is
// therefore not judged by its log and neither starts nor clears the mismatch time.
bool QuorvelNetPeerTable::p_judge(Row& row, const PeerInformation& own)
{
    QString mark, toolTip;
    QColor color;
    const PeerInformation& peer = row.record;
    if (peer.peerHostName == own.peerHostName) {
        // This station's own row: never marked.
    } else if (contestsDiffer(peer, own)) {
        mark = contestMark();
        color = contestColor();
        toolTip = contestToolTip(peer, own);
    } else if (peer.hashOfQSOs == own.hashOfQSOs) {
        // Any matching log clears the mismatch time for the whole table.
        m_mismatchSince.reset();
    } else {
        if (!m_mismatchSince)
            m_mismatchSince = peer.timestamp;
        // Both times are record timestamps. If the mismatch began with a record stamped 12:00:00,
        // one stamped 12:00:09 gets no mark and one stamped 12:00:10 does (10,000 ms).
        if (peer.timestamp.isValid() && m_mismatchSince->isValid() &&
            m_mismatchSince->msecsTo(peer.timestamp) >= qint64(kMismatchGraceSeconds * 1000)) {
            mark = mismatchMark();
            color = mismatchColor();
            toolTip = mismatchToolTip();
        }
    }
    // An unchanged verdict returns false, so refresh() sends no needless repaint for the row.
    if (mark == row.mark && toolTip == row.toolTip && color == row.color)
        return false;
    row.mark = mark;
    row.toolTip = toolTip;
    row.color = color;
    return true;
}

int QuorvelNetPeerTable::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent must report zero; columnCount() does the same.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QuorvelNetPeerTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString QuorvelNetPeerTable::text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const Row& r = m_rows.at(row);
    const PeerInformation& p = r.record;
    switch (column) {
    case NameColumn:
        return r.mark + p.peerHostName;
    case RunColumn:
        // A focus of 0 ticks this column and 1 ticks the pounce column; another value ticks
        // neither.
        return (p.transmitFocus == 0 ? QStringLiteral("✔ ") : QString()) +
               QStringLiteral("%1 %2").arg(formatFrequency(p.runTransmitFrequency), p.runMode);
    case PounceColumn:
        return (p.transmitFocus == 1 ? QStringLiteral("✔ ") : QString()) +
               QStringLiteral("%1 %2").arg(formatFrequency(p.pounceTransmitFrequency), p.pounceMode);
    case RateColumn:
        return QString::number(p.lastTenRate);
    case PointRateColumn:
        return QString::number(p.lastTenQsoPointRate);
    default:
        return {};
    }
}

QVariant QuorvelNetPeerTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return {};
    const Row& r = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::ForegroundRole:
        // An invalid colour falls through to an empty variant, which leaves the view its normal
        // text colour.
        if (index.column() == NameColumn && r.color.isValid())
            return r.color;
        return {};
    case Qt::ToolTipRole:
        if (!r.toolTip.isEmpty())
            return r.toolTip;
        return {};
    default:
        return {};
    }
}

QVariant QuorvelNetPeerTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return tr("Station");
    case RunColumn:
        return tr("Run");
    case PounceColumn:
        return tr("Pounce");
    case RateColumn:
        return tr("QSOs/Hour");
    case PointRateColumn:
        return tr("Points/Hour");
    default:
        return {};
    }
}
