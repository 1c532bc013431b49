/*
 * Turns a band map's entries into table rows and narrows them to those the chosen need and mode
 * filters let through. The source model merges each newly delivered set into the rows it already
 * has; the proxy model on top asks the filter functions about each row and sorts by the raw values
 * behind the displayed text. Rows and their decorations live in two parallel lists, so a change to
 * one has to be made to the other at the same position. Row numbers differ between the two models,
 * and the proxy's lookups translate them.
 */
#include "bandmap/ActivityTable.h"

#include <cmath>
#include <optional>

namespace ActivityFilter {

const QList<Item>& needItems()
{
    static const QList<Item> items = {
        {0, QStringLiteral("All Activity")},     {1, QStringLiteral("Needed QSOs")},
        {2, QStringLiteral("Needed Multipliers")}, {3, QStringLiteral("Spotted by Me")},
        {4, QStringLiteral("Buddies Only")},
    };
    return items;
}

const QList<Item>& modeItems()
{
    static const QList<Item> items = {
        {0, QStringLiteral("All Modes")}, {1, QStringLiteral("CW")},   {2, QStringLiteral("SSB")},
        {3, QStringLiteral("CW and SSB")}, {4, QStringLiteral("FSK")}, {5, QStringLiteral("PSK")},
        {6, QStringLiteral("Data")},      {7, QStringLiteral("FM")},
    };
    return items;
}

int tagForTitle(const QList<Item>& items, const QString& title)
{
    for (const Item& i : items)
        if (i.title == title)
            return i.tag;
    return -1;
}

QString titleForTag(const QList<Item>& items, int tag)
{
    for (const Item& i : items)
        if (i.tag == tag)
            return i.title;
    // An unknown tag gives an empty title.
    return QString();
}

namespace {
// The need predicate of a tag; none (nullopt) for 4 and above.
std::optional<bool> need(const Activity& a, int tag)
{
    switch (tag) {
    case 0: return true;
    // A rover passes even when its QSO is not flagged as needed.
    case 1: return a.isNeededQso() || a.isRover();
    case 2: return a.isNeededMultiplier() || a.isPossibleMultiplier();
    case 3: return a.spottedByMe;
    // A negative tag filters nothing, while nullopt makes the entry depend on the buddy list and
    // the marker calls in accepts.
    default: return tag < 0 ? std::optional<bool>(true) : std::nullopt;
    }
}

// Gives nullopt for tag 0 and for every tag outside 1 to 7, which accepts takes as no mode filter.
std::optional<bool> mode(const Activity& a, int tag)
{
    const QString& m = a.mode();
    switch (tag) {
    case 1: return m == u"CW";
    case 2: return m == u"SSB";
    case 3: return m == u"CW" || m == u"SSB";
    case 4: return m == u"FSK";
    case 5: return m == u"PSK";
    case 6: return m == u"Data";
    case 7: return m == u"FM";
    default: return std::nullopt;
    }
}
} // namespace

bool accepts(const Activity& a, int needTag, int modeTag, const QSet<QString>& buddies)
{
    const QString& call = a.receivedExchange.call();
    // The radio markers are treated as buddies, so the operator's own position stays in the table
    // under a need filter.
    const bool buddy = buddies.contains(call) || call == u"<rx>" || call == u"<subrx>";
    const std::optional<bool> n = need(a, needTag);
    const std::optional<bool> m = mode(a, modeTag);
    if (n && !m)
        return buddy || *n;
    if (n && m)
        return buddy || (*n && *m);
    if (!n && !m)
        return buddy;
    // Only a need tag of 4 or more with a mode chosen gets here, so m holds a value. A buddy has
    // to match the mode as well: a buddy's SSB entry is refused with need 4 and mode 1 (CW), yet
    // passes with need 1 and mode 1, where being a buddy is enough.
    return buddy && *m;
}
} // namespace ActivityFilter

// ---- rows -------------------------------------------------------------------------------------

ActivityTableModel::ActivityTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int ActivityTableModel::columnForTag(int tag)
{
    // Tag 2 names no column, and the call column has no tag, so neither can be reached from here.
    switch (tag) {
    case 0: return AgeColumn;
    case 1: return ByMeColumn;
    case 3: return FrequencyColumn;
    case 4: return InfoColumn;
    case 5: return ModeColumn;
    case 6: return SourceColumn;
    case 7: return BearingColumn;
    default: return -1;
    }
}

QString ActivityTableModel::columnIdentifier(int column)
{
    // The order must follow the Column enum, whose values index this array; the titles in
    // headerData depend on it in the same way.
    static const char* ids[] = {"call", "age", "byme", "frequency", "info", "mode", "sourceCall", "bearing"};
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(ids[column]) : QString();
}

// Decorations are cached, so a new decorator has to be run over the existing rows at once. An
// empty function brings back the plain call with default font and colour.
void ActivityTableModel::setDecorator(std::function<ActivityDecoration(const Activity&)> decorator)
{
    m_decorator = std::move(decorator);
    for (int r = 0; r < m_rows.size(); ++r)
        m_decorations[r] = p_decorate(m_rows.at(r));
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

ActivityDecoration ActivityTableModel::p_decorate(const Activity& a) const
{
    if (m_decorator)
        return m_decorator(a);
    return {a.receivedExchange.call(), QFont(), QColor()};
}

int ActivityTableModel::rowOf(const Activity& a) const
{
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows.at(r) == a)
            return r;
    return -1;
}

// Merges instead of resetting the model, so the views keep their place on rows that stay. Entries
// are matched by Activity's own equality and hash. With rows A, B, C and incoming C, D, A, the
// rows B and then nothing else are removed, A and C are refreshed where they stand, and D is
// appended: A, C, D.
void ActivityTableModel::setActivities(const QList<Activity>& activities)
{
    QHash<Activity, int> incoming;
    incoming.reserve(activities.size());
    for (int i = 0; i < activities.size(); ++i)
        incoming.insert(activities.at(i), i);
    // Rows of entries that went, from the end so the positions hold.
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        if (incoming.contains(m_rows.at(r)))
            continue;
        beginRemoveRows({}, r, r);
        m_rows.removeAt(r);
        m_decorations.removeAt(r);
        endRemoveRows();
    }
    QSet<Activity> kept;
    kept.reserve(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r) {
        // An equal entry may still carry newer details, so it replaces the old one. The removal
        // pass left only rows found in incoming, so the lookup cannot fall back to index 0.
        m_rows[r] = activities.at(incoming.value(m_rows.at(r)));
        m_decorations[r] = p_decorate(m_rows.at(r));
        kept.insert(m_rows.at(r));
    }
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
    QList<Activity> added;
    for (const Activity& a : activities)
        if (!kept.contains(a))
            added.append(a);
    // Without this return, beginInsertRows would be given a last row before its first.
    if (added.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(added.size()) - 1);
    for (const Activity& a : std::as_const(added)) {
        m_rows.append(a);
        m_decorations.append(p_decorate(a));
    }
    endInsertRows();
}

int ActivityTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ActivityTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ActivityTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Activity& a = m_rows.at(index.row());
    const ActivityDecoration& d = m_decorations.at(index.row());
    const int c = index.column();
    if (role == Qt::FontRole && c == CallColumn)
        return d.font;
    // An invalid colour falls through to an empty value, which leaves the view its own text
    // colour.
    if (role == Qt::ForegroundRole && c == CallColumn && d.color.isValid())
        return d.color;
    if (role == Qt::TextAlignmentRole && (c == FrequencyColumn || c == AgeColumn || c == BearingColumn))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != SortRole)
        return {};
    // SortRole hands out raw values and DisplayRole the formatted text; the info, mode and source
    // columns use the same text for both.
    const bool sort = role == SortRole;
    switch (c) {
    case CallColumn: return sort ? QVariant(a.receivedExchange.call()) : QVariant(d.callText);
    case AgeColumn: return sort ? QVariant(a.age()) : QVariant(QString::number(qint64(a.age())));
    case ByMeColumn: return sort ? QVariant(a.spottedByMe) : QVariant(a.spottedByMe ? QStringLiteral("✓") : QString());
    case FrequencyColumn: {
        if (sort)
            return QVariant::fromValue(a.mainReceiveFrequency);
        const QString khz = QString::number(double(a.mainReceiveFrequency) / 1000.0, 'f', 1);
        // A leading asterisk marks a split entry: receiving on 14025000 Hz and transmitting on
        // 14030000 shows "*14025.0". A transmit frequency of 0 does not count as split.
        const bool split = a.transmitFrequency() != 0 && a.transmitFrequency() != a.mainReceiveFrequency;
        return split ? QStringLiteral("*") + khz : khz;
    }
    case InfoColumn: return a.info.value_or(QString());
    case ModeColumn: return a.mode();
    case SourceColumn: return a.sourceCall.value_or(QString());
    case BearingColumn:
        // A missing bearing is shown and sorted as 0.
        return sort ? QVariant(a.bearing.value_or(0)) : QVariant(QString::number(qRound(a.bearing.value_or(0))));
    default: return {};
    }
}

QVariant ActivityTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* titles[] = {"Call", "Age", "By Me", "Frequency", "Info", "Mode", "Source", "Bearing"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

// ---- filter and sort --------------------------------------------------------------------------

ActivityFilterModel::ActivityFilterModel(ActivityTableModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
    // Sorting on displayed text would put "14025.0" before "7010.0" and move split entries
    // together because of their asterisk; the raw frequency keeps numeric order.
    setSortRole(ActivityTableModel::SortRole);
    setDynamicSortFilter(true);
    sort(ActivityTableModel::FrequencyColumn, Qt::AscendingOrder);
}

void ActivityFilterModel::setFilter(int needTag, int modeTag, const QSet<QString>& buddies)
{
    m_needTag = needTag;
    m_modeTag = modeTag;
    m_buddies = buddies;
    invalidateFilter();
}

bool ActivityFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    return ActivityFilter::accepts(m_source->activityAt(sourceRow), m_needTag, m_modeTag, m_buddies);
}

// Gives -1 both for an entry the table does not have and for one the filters hide.
int ActivityFilterModel::rowIndexForActivity(const Activity& a) const
{
    const int source = m_source->rowOf(a);
    if (source < 0)
        return -1;
    const QModelIndex i = mapFromSource(m_source->index(source, 0));
    return i.isValid() ? i.row() : -1;
}

// The pointer leads into the source model's own row list, so use it before the next setActivities
// and don't keep it.
const Activity* ActivityFilterModel::activityAtRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    const QModelIndex s = mapToSource(index(row, 0));
    return s.isValid() ? &m_source->activityAt(s.row()) : nullptr;
}
