/*
 * Keeps one table of multiplier rows per kind (country, grid, region, zone and so on), counting
 * each row's QSOs by band, and shows or reports those tables. LogChecksheets::feed filters a QSO,
 * asks the rules for its multiplier codes and passes each to the sheet of that kind. The sheet
 * counts it in the "All" list and in the list of the QSO's mode, finding rows through an index
 * kept beside the items. The view sees only what rearrange() copies out after sorting and
 * filtering, so it must run after rows change. The HTML report reads the lists directly and
 * ignores the view's filter.
 */
#include "log/CheckSheet.h"

#include <algorithm>
#include <cmath>
#include <QCollator>
#include <QLoggingCategory>

#include "model/Bands.h"
#include "model/QLConstants.h"
#include "model/QLLocation.h"

// The threshold is warning, so the info message about a null record stays silent unless this
// category is switched on.
Q_LOGGING_CATEGORY(lcChecksheets, "quorvel.checksheets", QtWarningMsg)

namespace {

// Serves both as the key of the list that counts every mode and as the "no restriction" entry
// among the areas, so comparisons with it appear in both roles.
const QString kAll = QStringLiteral("All");

// Case-insensitive, digits by value; ties broken by plain comparison so the order is total.
bool naturalLess(const QString& a, const QString& b)
{
    // Built once, since setting up a collator is costly, and with a fixed locale, so the row order
    // does not change with the user's system language.
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::English, QLocale::UnitedStates)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    // Numeric mode puts "K2" before "K10", where plain comparison would put "K10" first. "K7" and
    // "K07" can tie in the collator, and the plain comparison then decides.
    const int r = collator.compare(a, b);
    return r != 0 ? r < 0 : a < b;
}

QString cell(quint64 n)
{
    return QStringLiteral("<td>%1</td>").arg(n);
}

} // namespace

// Takes over the record's data but starts with empty counts. A null record is accepted: the row
// then carries only what the caller writes into it afterwards, such as the prefix, locator or
// zone.
ChecksheetItem::ChecksheetItem(const MultiplierInfo* info)
{
    if (!info) {
        qCInfo(lcChecksheets, "ChecksheetItem nil info");
        name.clear();
        continent.clear();
        return;
    }
    static_cast<MultiplierInfo&>(*this) = info->copy();
    workedCounts = {};
}

// These are the keys of m_lists, one list per entry. A QSO whose mode is not among them is counted
// under "All" only.
const QStringList& ChecksheetController::modeKeys()
{
    static const QStringList keys = {kAll,
                                     QStringLiteral("CW"),
                                     QStringLiteral("FM"),
                                     QStringLiteral("FSK"),
                                     QStringLiteral("PSK"),
                                     QStringLiteral("SSB"),
                                     QStringLiteral("Data"),
                                     QStringLiteral("NS")};
    return keys;
}

const QList<uint>& ChecksheetController::countedBands()
{
    static const QList<uint> bands(Bands::contestBands().cbegin(), Bands::contestBands().cend());
    return bands;
}

// The two passes must agree on each character's growth, because the second writes through a bare
// pointer with no bounds check. An ampersand becomes five characters, so it adds 4; "A&B"
// therefore needs 3 + 4 = 7. A new entity has to be added to both switches.
QString ChecksheetController::escapeHtml(const QString& text)
{
    // One pass to size the result, one to fill it; a text without markup characters is shared.
    qsizetype extra = 0;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            extra += 4;
            break;
        case '<':
        case '>':
            extra += 3;
            break;
        case '"':
            extra += 5;
            break;
        default:
            break;
        }
    }
    if (extra == 0)
        return text;
    // The buffer starts with undefined contents, so the loop below has to fill exactly the size
    // computed above.
    QString out(text.size() + extra, Qt::Uninitialized);
    QChar* o = out.data();
    const auto put = [&o](const char* entity) {
        while (*entity)
            *o++ = QLatin1Char(*entity++);
    };
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            put("&amp;");
            break;
        case '<':
            put("&lt;");
            break;
        case '>':
            put("&gt;");
            break;
        case '"':
            put("&quot;");
            break;
        default:
            *o++ = c;
        }
    }
    return out;
}

// 25 of 200 QSOs gives 12.5. With no QSOs the floating-point division yields infinity or NaN
// instead of trapping, and both are turned into 0.
double ChecksheetController::percentage(quint64 total, qint64 qsos)
{
    const double p = double(total) * 100.0 / double(qsos);
    return std::isfinite(p) ? p : 0.0;
}

// Creates an empty list for each mode key up front, so updates and table filling can rely on the
// lists being there.
ChecksheetController::ChecksheetController(Kind kind, QObject* parent) : QObject(parent), m_kind(kind)
{
    for (const QString& key : modeKeys())
        m_lists.insert(key, ItemList());
}

QString ChecksheetController::windowNibName() const
{
    switch (m_kind) {
    case Kind::Country:
        return QStringLiteral("CountryChecksheet");
    case Kind::Grid:
        return QStringLiteral("GridChecksheet");
    case Kind::Other:
        return QStringLiteral("OtherChecksheet");
    case Kind::Prefix:
        return QStringLiteral("PrefixChecksheet");
    case Kind::Region:
        return QStringLiteral("RegionChecksheet");
    case Kind::Zone:
        return QStringLiteral("ZoneChecksheet");
    }
    return {};
}

// Names the field that p_value() reads for the same kind; the two switches have to be changed
// together.
QString ChecksheetController::itemMatchingKey() const
{
    switch (m_kind) {
    case Kind::Grid:
        return QStringLiteral("locator");
    case Kind::Prefix:
        return QStringLiteral("prefix");
    case Kind::Zone:
        return QStringLiteral("zone");
    default:
        return QStringLiteral("code");
    }
}

// Empties the rows but leaves the chosen mode and filter as they were. Country rows (once the
// window is loaded) and region rows are then filled in again from the rules, with zero counts.
void ChecksheetController::reset()
{
    // Cleared first because it refers to rows inside the lists that the loop is about to replace.
    m_shown.clear();
    for (ItemList& list : m_lists)
        list = ItemList();
    configureTableColumnsForRules();
}

// The flag has to be set before the two calls: without it rearrange() returns at once and the
// country sheet neither announces its columns nor fills its rows.
void ChecksheetController::windowDidLoad(const QString& categoryMode)
{
    m_windowLoaded = true;
    configureChecksheetModesWithRules(categoryMode);
    rearrange();
}

// A "Mixed" entry offers "All" and the contest's modes; a single-mode entry offers just its own
// mode. The first title becomes the selected one.
void ChecksheetController::configureChecksheetModesWithRules(const QString& categoryMode)
{
    m_modeTitles.clear();
    if (categoryMode == u"Mixed") {
        // Only the contest's modes are sorted; "All" is put in front of them afterwards so that it
        // is the one selected.
        QStringList modes = m_rules ? m_rules->contestQsoModeNames() : QStringList();
        std::sort(modes.begin(), modes.end());
        m_modeTitles << kAll << modes;
    } else {
        // Any other category gives the catch-all mode, which has no column of its own.
        const QString single = QLConstants::qsoModeNameFromCabrilloCategoryModeName(categoryMode);
        if (single != QLatin1String("NS"))
            m_modeTitles << single;
        else
            qWarning("configureChecksheetModesWithRules unhandled CabrilloCategoryModeName %s",
                     qUtf8Printable(categoryMode));
    }
    // With no title the selected mode is empty, which matches no list, so rearrange() shows no
    // rows.
    m_selectedMode = m_modeTitles.isEmpty() ? QString() : m_modeTitles.first();
    configureTableColumnsForRules();
}

// Keeps the contest's own band order but drops bands outside countedBands(), since p_updateItem()
// never counts those and their columns would stay at zero.
QList<uint> ChecksheetController::visibleBands() const
{
    QList<uint> out;
    if (m_rules)
        for (uint b : m_rules->contestBands())
            if (countedBands().contains(b))
                out.append(b);
    return out;
}

// Announces the columns and fills in the rows that are known before a QSO is worked. It may run
// repeatedly (on loading, on a mode change, on reset), so each filling step first checks what is
// already there.
void ChecksheetController::configureTableColumnsForRules()
{
    if (m_kind == Kind::Country) {
        if (!m_windowLoaded)
            return;
        emit columnsChanged();
        if (!m_rules)
            return;
        // The check looks at the "All" list, but a missing country is added to each mode's list.
        // Skipping known codes keeps a repeated call from adding second rows, which would turn
        // their index entries into kSeveralRows.
        for (const MultiplierInfoPtr& info : m_rules->countryMultiplierInfos()) {
            if (rowForCodeExists(info->code))
                continue;
            for (ItemList& list : m_lists)
                p_append(list, ChecksheetItem(info.get()));
        }
        return;
    }
    if (m_windowLoaded)
        emit columnsChanged();
    // Region rows must exist before QSOs are fed: LogChecksheets::feed passes create as false for
    // this sheet, so a region without a row is not counted.
    if (m_kind == Kind::Region && m_rules) {
        // Every list gets the same rows: built once, then copied (the index is shared until it changes).
        if (!m_regionPrototype) {
            const QList<MultiplierInfoPtr> infos = m_rules->regionMultiplierInfos();
            auto proto = std::make_shared<ItemList>();
            proto->items.reserve(size_t(infos.size()));
            proto->index.reserve(infos.size());
            for (const MultiplierInfoPtr& info : infos)
                p_append(*proto, ChecksheetItem(info.get()));
            m_regionPrototype = proto;
        }
        // Only empty lists are filled, so a later call does not wipe counts already made.
        for (ItemList& list : m_lists)
            if (list.items.empty())
                list = *m_regionPrototype;
        p_configureAreas();
    }
    // A zone kind other than 0 or 1 leaves the title as it was.
    if (m_kind == Kind::Zone && m_rules) {
        if (m_rules->zoneKind() == 0)
            m_zoneTitle = QStringLiteral("CQ");
        else if (m_rules->zoneKind() == 1)
            m_zoneTitle = QStringLiteral("ITU");
        rearrange();
    }
}

// Gathers the distinct areas of the rows. The same region stands in several mode lists, hence the
// set of areas already seen. "All" is prepended after the sort so that it stays first.
void ChecksheetController::p_configureAreas()
{
    QSet<QString> seen;
    QStringList areas;
    for (const ItemList& list : std::as_const(m_lists))
        for (const ChecksheetItem& item : list.items)
            if (!item.area.isEmpty() && !seen.contains(item.area)) {
                seen.insert(item.area);
                areas.append(item.area);
            }
    std::sort(areas.begin(), areas.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    areas.prepend(kAll);
    m_areas = areas;
}

// Returns pointers into the given vector, valid only until that vector changes. Zones go by
// number, other kinds by the natural order of p_value(); rows with equal keys keep the order in
// which they were added.
std::vector<const ChecksheetItem*>
ChecksheetController::p_sorted(const std::vector<ChecksheetItem>& items) const
{
    std::vector<const ChecksheetItem*> out;
    out.reserve(items.size());
    for (const ChecksheetItem& i : items)
        out.push_back(&i);
    if (m_kind == Kind::Zone) {
        std::stable_sort(out.begin(), out.end(), [](const ChecksheetItem* a, const ChecksheetItem* b) {
            return a->zoneInteger < b->zoneInteger;
        });
    } else {
        // Compare keys once each: the collator is the costly part.
        std::vector<std::pair<QString, const ChecksheetItem*>> keyed;
        keyed.reserve(out.size());
        for (const ChecksheetItem* i : out)
            keyed.emplace_back(p_value(*i), i);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return naturalLess(a.first, b.first); });
        for (size_t k = 0; k < keyed.size(); ++k)
            out[k] = keyed[k].second;
    }
    return out;
}

// Rebuilds the visible rows from the selected mode's list. An append may move the items in memory,
// so this has to run after rows are added and before the shown rows are read again. The signal
// goes out even when no list matches, so that the view empties.
void ChecksheetController::rearrange()
{
    if (!m_windowLoaded)
        return;
    m_shown.clear();
    auto it = m_lists.constFind(m_selectedMode);
    if (it != m_lists.constEnd())
        for (const ChecksheetItem* item : p_sorted(it->items))
            if (!m_filter || m_filter(*item))
                m_shown.append(item);
    emit rowsChanged();
}

// Gives null for an unknown mode key. The pointer leads to the live list, not to a copy.
const std::vector<ChecksheetItem>* ChecksheetController::checksheetItemsForQsoMode(const QString& key) const
{
    auto it = m_lists.constFind(key);
    return it == m_lists.constEnd() ? nullptr : &it->items;
}

// The text that identifies a row: its default index key and, except for zones, its sort key.
QString ChecksheetController::p_value(const ChecksheetItem& item) const
{
    switch (m_kind) {
    case Kind::Grid:
        return item.locator;
    case Kind::Prefix:
        return item.prefix;
    case Kind::Zone:
        return QString::number(item.zoneInteger);
    default:
        return item.code;
    }
}

// Adds a row and records where it stands. A null key means the row is indexed by its own
// p_value(); p_countIn() passes the value it searched for instead.
void ChecksheetController::p_append(ItemList& list, ChecksheetItem item, const QString& key)
{
    // Taken before the push, so it is the position the new item will get: with 12 items present,
    // the new one is row 12.
    const int row = int(list.items.size());
    if (m_kind == Kind::Zone) {
        if (!list.zoneIndex.contains(item.zoneInteger)) // the first row of a zone is the one counted
            list.zoneIndex.insert(item.zoneInteger, row);
    } else {
        const QString k = key.isNull() ? p_value(item) : key;
        auto it = list.index.find(k);
        // When a second row arrives under the same key, the entry no longer names a single row but
        // holds kSeveralRows. The key still counts as present for rowForCodeExists().
        if (it == list.index.end())
            list.index.insert(k, row);
        else
            *it = kSeveralRows;
    }
    list.items.push_back(std::move(item));
}

// A QSO on a band outside countedBands() changes no count, though the caller may still have made a
// row for it.
void ChecksheetController::p_updateItem(ChecksheetItem& item, const TransientQso& q)
{
    if (countedBands().contains(q.band()))
        item.incrementWorkedCountForBand(int(q.band()));
}

// Prefix and grid rows take their identity from the QSO's value, since the record describes the
// station more broadly; other kinds keep the record's code.
ChecksheetItem ChecksheetController::p_newItem(const TransientQso& q, const MultiplierInfo* info,
                                               const QString& value) const
{
    ChecksheetItem item(info);
    switch (m_kind) {
    case Kind::Prefix:
        item.prefix = value;
        break;
    case Kind::Grid: {
        item.locator = value;
        // A two-character value is too coarse to measure to, so the received grid is used: for
        // "FN" with "FN42" received, the distance is that to "FN42".
        const QString reference = value.size() == 2 ? q.receivedExchange.grid() : value;
        if (m_rules && QLLocation::isValidLocator(reference))
            if (const auto me = m_rules->myLocation()) {
                // Divided by 1000 to give the kilometres the report prints. Distance and bearing
                // are set only here, so a row keeps those of the QSO that created it.
                item.distance = me->arcLengthToLocator(reference) / 1000.0;
                item.bearing = me->bearingToLocator(reference);
            }
        break;
    }
    default:
        break;
    }
    return item;
}

// Finds the row by value and counts the QSO in it. If there is none, create decides between making
// a row and ignoring the QSO.
void ChecksheetController::p_countIn(ItemList& list, const TransientQso& q, const MultiplierInfo* info,
                                     const QString& value, bool create)
{
    // Values match exactly: "*" and "?" in a code are plain characters.
    const int row = list.index.value(value, -1);
    if (row >= 0) {
        p_updateItem(list.items[size_t(row)], q);
    } else if (create) {
        ChecksheetItem item = p_newItem(q, info, value);
        // Counted before the append, because the item is moved into the list there.
        p_updateItem(item, q);
        // Found again by the value it was made for, even when its record's code differs
        // (a row per QSO otherwise).
        p_append(list, std::move(item), value);
    }
}

// A CW QSO is counted twice, once in "All" and once in "CW". Callers feeding many QSOs can pass
// rearrangeAfter as false and rearrange once at the end, saving a sort per QSO.
void ChecksheetController::updateCountWithQso(const TransientQso& q, const MultiplierInfo* info,
                                              const QString& value, bool create, bool rearrangeAfter)
{
    p_countIn(m_lists[kAll], q, info, value, create);
    auto it = m_lists.find(q.mode());
    // The second test keeps a QSO whose mode is literally "All" from being counted twice in the
    // same list.
    if (it != m_lists.end() && q.mode() != kAll)
        p_countIn(*it, q, info, value, create);
    if (rearrangeAfter)
        rearrange();
}

// Same path as updateCountWithQso(), but rows are found by zone number instead of text.
void ChecksheetController::updateCountWithZone(const TransientQso& q, const MultiplierInfo* info, quint64 zone,
                                               bool create, bool rearrangeAfter)
{
    auto countIn = [&](ItemList& list) {
        auto found = list.zoneIndex.constFind(zone);
        if (found != list.zoneIndex.constEnd()) {
            p_updateItem(list.items[size_t(*found)], q);
        } else if (create) {
            ChecksheetItem item(info);
            // Has to be set before p_append(), which indexes the row by this number.
            item.zoneInteger = zone;
            p_updateItem(item, q);
            p_append(list, std::move(item));
        }
    };
    countIn(m_lists[kAll]);
    auto it = m_lists.find(q.mode());
    if (it != m_lists.end() && q.mode() != kAll)
        countIn(*it);
    if (rearrangeAfter)
        rearrange();
}

// Looking at "All" is enough, as updates go there as well as to the mode's list. For zones the
// text is read as a number, so "05" finds zone 5 and text that is not a number finds nothing.
bool ChecksheetController::rowForCodeExists(const QString& value) const
{
    auto it = m_lists.constFind(kAll);
    if (it == m_lists.constEnd())
        return false;
    if (m_kind == Kind::Zone) {
        bool ok = false;
        const quint64 zone = value.toULongLong(&ok);
        return ok && it->zoneIndex.contains(zone);
    }
    return it->index.contains(value);
}

// An unknown title leaves the selected mode unchanged.
void ChecksheetController::chooseMode(const QString& title)
{
    if (m_lists.contains(title))
        m_selectedMode = title;
    rearrange();
}

// Tags 1 to 6 pick from the list, so tag 4 gives index 3, "NA"; other tags remove the filter.
// There is one filter slot, so choosing a continent, status or area replaces the earlier choice
// instead of combining with it.
void ChecksheetController::filterOnContinent(int tag)
{
    static const QStringList continents = {QStringLiteral("AF"), QStringLiteral("AS"), QStringLiteral("EU"),
                                           QStringLiteral("NA"), QStringLiteral("OC"), QStringLiteral("SA")};
    if (tag >= 1 && tag <= 6) {
        const QString continent = continents.at(tag - 1);
        // The continent is captured by value because the filter is kept and used after this
        // function has returned.
        m_filter = [continent](const ChecksheetItem& i) { return i.continent == continent; };
    } else {
        m_filter = nullptr;
    }
    rearrange();
}

// 0 shows all rows, 1 those with at least one counted QSO, 2 those still to be worked.
void ChecksheetController::chooseStatus(int tag)
{
    switch (tag) {
    case 0:
        m_filter = nullptr;
        break;
    case 1:
        m_filter = [](const ChecksheetItem& i) { return i.totalWorkedCount() > 0; };
        break;
    case 2:
        m_filter = [](const ChecksheetItem& i) { return i.totalWorkedCount() == 0; };
        break;
    default:
        qWarning("Error: Unsupported checksheet status %d", tag);
        m_filter = nullptr;
    }
    rearrange();
}

void ChecksheetController::filterOnArea(const QString& title)
{
    if (title == kAll)
        m_filter = nullptr;
    else
        m_filter = [title](const ChecksheetItem& i) { return i.area == title; };
    rearrange();
}

// Appends a complete table for one mode: heading, one row per worked multiplier, and a closing
// summary that depends on the kind. The column order is the contest's band order. An unknown mode
// key gives a table without multiplier rows.
void ChecksheetController::addMultiplierTableToReport(QString& report, const QString& title,
                                                      const QString& modeKey, qint64 qsoCount) const
{
    const QList<uint> bands = m_rules ? m_rules->contestBands() : QList<uint>();
    const qsizetype bandCount = bands.size();
    const std::vector<ChecksheetItem> none;
    const std::vector<ChecksheetItem>* found = checksheetItemsForQsoMode(modeKey);
    // Both branches are const objects of the same type, so this refers to the list itself and
    // copies nothing.
    const std::vector<ChecksheetItem>& items = found ? *found : none;
    const Kind k = m_kind;

    if (k == Kind::Country)
        report += QStringLiteral("<div class=\"reportcontainer\">\n<table class=\"report\">\n");
    else
        report += QStringLiteral("<div class=\"reportcontainer\"><table class=\"report\">");
    report += QStringLiteral("<thead class=\"header\">\n");
    // Bands plus code, total and percent (or distance); the kinds with a name column have one
    // more. Six bands give 9 or 10.
    const qsizetype columns = bandCount + ((k == Kind::Other || k == Kind::Region) ? 4 : 3);
    // The title is put in last, so a "%1" within it is not mistaken for a place to fill.
    report += QStringLiteral("<tr><th colspan=\"%1\">%2</th></tr>\n").arg(columns).arg(escapeHtml(title));
    switch (k) {
    case Kind::Country:
    case Kind::Prefix:
        report += QStringLiteral("<tr><th>Prefix</th>");
        break;
    case Kind::Grid:
        report += QStringLiteral("<tr><th>Grid</th>");
        break;
    case Kind::Other:
    case Kind::Region:
        report += QStringLiteral("<tr><th>Code</th><th>Name</th>");
        break;
    case Kind::Zone:
        report += QStringLiteral("<tr><th>Zone</th>");
        break;
    }
    for (uint b : bands)
        report += QStringLiteral("<th>") + escapeHtml(Bands::bandNameForBand(b)) + QStringLiteral("</th>");
    switch (k) {
    case Kind::Grid:
        report += QStringLiteral("<th>Total</th><th>Distance</th></tr>\n");
        break;
    case Kind::Prefix:
    case Kind::Region:
        report += QStringLiteral("<th>All</th><th>Percent</th></tr>\n");
        break;
    default:
        report += QStringLiteral("<th>Total</th><th>Percent</th></tr>\n");
    }
    report += QStringLiteral("</thead>\n<tbody class=\"numeric\">");

    quint64 written = 0;
    // Counts rows worked on each band, not QSOs; only the country footer prints it.
    QList<quint64> perBandRows(bandCount, 0);
    // Writes a row only if it was worked on a contest band, which leaves out the countries and
    // regions filled in beforehand. With 3 QSOs on one band and 2 on another the total is 5, which
    // is 10.0 percent of 50 QSOs; each of the two bands gains one in perBandRows, and written goes
    // up by one.
    auto writeRow = [&](const ChecksheetItem& item) {
        quint64 total = 0;
        for (uint b : bands)
            total += item.workedCountForBand(int(b));
        if (total == 0)
            return;
        const double percent = percentage(total, qsoCount);
        const QString sep = k == Kind::Country ? QStringLiteral("\n") : QString();
        switch (k) {
        case Kind::Country:
            report += QStringLiteral("<tr>\n<td class=\"cat-marker\">") + escapeHtml(item.code) +
                      QStringLiteral("</td>\n");
            break;
        case Kind::Grid:
            report += QStringLiteral("<tr><td class=\"cat-marker\">") + escapeHtml(item.locator) +
                      QStringLiteral("</td>");
            break;
        case Kind::Other:
        case Kind::Region:
            report += QStringLiteral("<tr><td class=\"cat-marker\">") + escapeHtml(item.code) +
                      QStringLiteral("</td><td class=\"cat-marker\">") + escapeHtml(item.name) +
                      QStringLiteral("</td>");
            break;
        case Kind::Prefix:
            report += QStringLiteral("<tr>\n<td class=\"cat-marker\">") + escapeHtml(item.prefix) +
                      QStringLiteral("</td>");
            break;
        case Kind::Zone:
            // Pads a one-digit zone with a blank. The cast is needed because the variadic format
            // expects exactly a long long.
            report += QStringLiteral("<tr><td class=\"cat-marker\">") +
                      QString::asprintf("%2lld", (long long)item.zoneInteger) + QStringLiteral("</td>");
            break;
        }
        for (qsizetype i = 0; i < bandCount; ++i) {
            const quint64 n = item.workedCountForBand(int(bands.at(i)));
            if (n != 0)
                perBandRows[i]++;
            report += cell(n) + sep;
        }
        report += cell(total) + sep;
        switch (k) {
        case Kind::Country:
            report += QString::asprintf("<td>%7.1f</td>\n</tr>", percent);
            break;
        case Kind::Grid:
            report += QString::asprintf("<td>%10.1f</td></tr>\n", item.distance);
            break;
        case Kind::Prefix:
            report += QString::asprintf("<td>%5.1f</td></tr>\n", percent);
            break;
        default:
            report += QString::asprintf("<td>%7.1f</td></tr>\n", percent);
        }
        written++;
    };

    if (k == Kind::Region) {
        // "All" serves as the single group only when no region has an area. With areas "All",
        // "East" and "West" it is removed, and the rows stand under two headings.
        QStringList entries = m_areas.isEmpty() ? QStringList{kAll} : m_areas;
        if (entries.size() > 1)
            entries.removeAll(kAll);
        const std::vector<const ChecksheetItem*> sorted = p_sorted(items);
        for (const QString& entry : entries) {
            report += QStringLiteral("<tr><td class=\"center\" colspan=\"%1\">%2</td></tr>\n")
                          .arg(bandCount + 4)
                          .arg(escapeHtml(entry));
            for (const ChecksheetItem* item : sorted)
                if (entry == kAll || item->area == entry)
                    writeRow(*item);
        }
    } else {
        for (const ChecksheetItem* item : p_sorted(items))
            writeRow(*item);
    }

    switch (k) {
    case Kind::Country:
        report +=
            QStringLiteral("</tbody>\n<tfoot class=\"footer\"><tr><td class=\"cat-marker\">Different</td>\n");
        // The last figure is not the sum of the band figures: a country worked on two bands counts
        // in both but is one written row.
        for (quint64 n : perBandRows)
            report += cell(n) + u'\n';
        report += cell(written) + u'\n';
        report += QStringLiteral("<td> </td></tr>\n</tfoot>\n</table>\n</div>");
        break;
    case Kind::Grid: {
        // Looks at each row of the list, including those not written for want of a QSO on a
        // contest band.
        double best = 0;
        for (const ChecksheetItem& item : items)
            best = std::max(best, item.distance);
        report += QStringLiteral("</tbody></table>");
        report += QStringLiteral("<div class=\"stat-snippet\">Number of different locators: %1</div>\n")
                      .arg(written);
        report += QString::asprintf("<div class=\"stat-snippet\">Best distance: %.1f km</div>\n", best);
        report += QStringLiteral("</div>\n");
        break;
    }
    case Kind::Other:
        report +=
            QStringLiteral("</tbody></table><div class=\"stat-snippet\"><span>Number of different other "
                           "multipliers: %1</span></div>\n</div>")
                .arg(written);
        break;
    case Kind::Prefix:
        report +=
            QStringLiteral("</tbody></table><div class=\"stat-snippet\"><span>Number of different prefixes: "
                           "%1</span></div>\n</div>")
                .arg(written);
        break;
    case Kind::Region:
        // The total is the number of rows in the list, worked or not, since region rows are filled
        // in from the rules.
        report += QStringLiteral(
                      "</tbody></table><div class=\"stat-snippet\"><span>Number of regions worked: %1 of "
                      "total: %2</span></div>\n</div>")
                      .arg(written)
                      .arg(quint64(items.size()));
        break;
    case Kind::Zone:
        report +=
            QStringLiteral("</tbody></table><div class=\"stat-snippet\"><span>Number of different zones "
                           "worked: %1</span></div>\n</div>")
                .arg(written);
        break;
    }
}

// ---- the six sheets of a log ----

void SectionCheckoff::resetHighlighting()
{
    // Emptied before the signal, so a listener that reads the worked sections finds none.
    m_worked.clear();
    emit highlightingReset();
}

// A missing record or empty code is ignored. The signal is sent again for a section already
// worked.
void SectionCheckoff::didWorkSection(const MultiplierInfo* region)
{
    if (!region || region->code.isEmpty())
        return;
    m_worked.insert(region->code);
    emit sectionWorked(region->code);
}

// The sheets are created in the numeric order of the kinds and are children of this object, so Qt
// deletes them with it.
LogChecksheets::LogChecksheets(QObject* parent) : QObject(parent), m_section(new SectionCheckoff(this))
{
    for (int k = 0; k < ChecksheetRules::kKindCount; ++k)
        m_sheets.append(new ChecksheetController(ChecksheetRules::Kind(k), this));
}

// Hands the rules to the sheets and keeps the answers feed() needs for each QSO. They are not
// asked again, so rules whose answers change must be set anew. Null rules leave the answers
// cleared, and feed() then ignores every QSO.
void LogChecksheets::setRules(std::shared_ptr<const ChecksheetRules> rules)
{
    m_rules = std::move(rules);
    for (ChecksheetController* s : std::as_const(m_sheets))
        s->setRules(m_rules);
    // What every fed QSO asks, read once.
    m_bands.clear();
    for (bool& h : m_has)
        h = false;
    m_gridField = false;
    m_sections = false;
    if (m_rules) {
        m_sections = m_rules->hasSectionMultipliers();
        const QList<uint> bands = m_rules->contestBands();
        m_bands = QSet<uint>(bands.begin(), bands.end());
        for (int k = 0; k < ChecksheetRules::kKindCount; ++k)
            m_has[k] = m_rules->hasKind(k);
        m_gridField = m_rules->gridIsEntryField();
    }
}

void LogChecksheets::reset()
{
    for (ChecksheetController* s : std::as_const(m_sheets))
        s->reset();
}

void LogChecksheets::rearrange()
{
    for (ChecksheetController* s : std::as_const(m_sheets))
        s->rearrange();
}

// Counts one QSO in each sheet it matters to. Duplicates and QSOs outside the contest's bands are
// left out. When filling from a whole log, pass rearrange as false and call rearrange() once
// afterwards.
void LogChecksheets::feed(const TransientQso& q, bool rearrange)
{
    if (!m_rules || q.isDuplicateQso() || !m_bands.contains(q.band()))
        return;
    const ChecksheetRules& r = *m_rules;
    MultiplierInfoPtr info;
    bool infoDone = false;
    // Looks the record up when a sheet first needs it and at most once per QSO. The separate flag
    // matters because null is a possible answer that should not be asked for again. The pointer
    // stays valid while info lives, that is, until feed() returns.
    auto record = [&]() -> const MultiplierInfo* {
        if (!infoDone) {
            info = r.infoForQso(q);
            infoDone = true;
        }
        return info.get();
    };
    using K = ChecksheetRules::Kind;
    auto has = [&](int kind) { return m_has[kind]; };

    // Unlike the other sheets, this one does not depend on m_has. Calls ending in "/MM" are left
    // out because a station at sea counts for no country.
    if (r.couldBeMultiplier(K::Country, q)) {
        const QString code = r.multiplierCode(K::Country, q);
        if (!code.isEmpty() && !q.receivedExchange.call().endsWith(QStringLiteral("/MM"), Qt::CaseInsensitive))
            sheet(K::Country)->updateCountWithQso(q, record(), code, true, rearrange);
    }
    QString grid;
    // A contest where the grid is merely an entry field still fills the sheet, from the guess cut
    // to four characters: "FN42ab" counts as "FN42".
    if (has(K::Grid))
        grid = r.multiplierCode(K::Grid, q);
    else if (m_gridField)
        grid = r.gridGuess(q).left(4);
    if (!grid.isEmpty())
        sheet(K::Grid)->updateCountWithQso(q, record(), grid, true, rearrange);
    if (has(K::Other) && r.couldBeMultiplier(K::Other, q)) {
        const QString code = r.multiplierCode(K::Other, q);
        // This kind has a record of its own, not the shared one; without it no row is made, even
        // if there is a code.
        const MultiplierInfoPtr other = code.isEmpty() ? nullptr : r.otherInfoForQso(q);
        if (other)
            sheet(K::Other)->updateCountWithQso(q, other.get(), code, true, rearrange);
    }
    if (has(K::Prefix) && r.couldBeMultiplier(K::Prefix, q)) {
        const QString code = r.multiplierCode(K::Prefix, q);
        if (!code.isEmpty())
            sheet(K::Prefix)->updateCountWithQso(q, record(), code, true, rearrange);
    }
    if (has(K::Region) && r.couldBeMultiplier(K::Region, q)) {
        const QString code = r.multiplierCode(K::Region, q);
        if (!code.isEmpty()) {
            // create is false, so a code outside the regions filled in from the rules adds no row.
            sheet(K::Region)->updateCountWithQso(q, record(), code, false, rearrange);
            if (m_sections)
                m_section->didWorkSection(r.regionInfoForQso(q).get());
        }
    }
    if (has(K::Zone) && r.couldBeMultiplier(K::Zone, q)) {
        bool ok = false;
        const quint64 zone = r.multiplierCode(K::Zone, q).toULongLong(&ok);
        // Zones count from 1, so with a maximum of 40 both 0 and 41 are dropped, as is text that
        // is not a number.
        if (ok && zone >= 1 && zone <= r.maxZones())
            sheet(K::Zone)->updateCountWithZone(q, record(), zone, true, rearrange);
    }
}
