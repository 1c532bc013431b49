/*
 * Turns the county tables and a county adjacency text into lists of county lines, meaning groups
 * of counties that touch one another. buildStateToCountyMap makes the counties of each state and
 * merges in the regional party records; parseCountyData then reads the neighbours and reuses those
 * county objects. p_index gives each county in the adjacency map a dense integer id, and the
 * searches work on these ids. The order is fixed: state lists, parsing, index, then
 * p_refuseOversizedGroups, which reads the index and may empty the adjacency map.
 * adjacentCountiesToCounty finally combines a county with its neighbours and removes duplicate
 * lines.
 */
#include "contest/regions/AdjacentCounties.h"

#include <algorithm>
#include <functional>
#include <QLoggingCategory>
#include <set>

#include "contest/regions/RegionDataFile.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "platform/StatusLog.h"

Q_LOGGING_CATEGORY(lcCounties, "quorvel.regions.counties")

namespace {
const QString kFileName = QStringLiteral("county_adjacency.txt");

// Strips spaces, tabs, line ends and double quotes from both ends and leaves the inside alone.
// Quotes must go because a quoted "Name County, ST" is cut at its comma, leaving one quote on each
// half.
QString trimCountyText(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto strip = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'"'; };
    while (begin < end && strip(text[begin]))
        ++begin;
    while (end > begin && strip(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

// Removes the first match wherever it stands, not only at the end, and case matters: " city"
// leaves " City" alone.
void removeFirst(QString& text, QLatin1StringView what)
{
    const qsizetype at = text.indexOf(what);
    if (at >= 0)
        text.remove(at, what.size());
}
} // namespace

// ---- AdjacentCountyInfo ----

AdjacentCountyInfo::AdjacentCountyInfo(const QString& countyText, MultiplierInfoPtr record)
    : info(std::move(record))
{
    // Splits "Name County, ST" at the first comma into the bare name and the state. File lines and
    // table records both pass through here, so they lose the same suffixes and can be matched by
    // name.
    const qsizetype comma = countyText.indexOf(QLatin1Char(','));
    if (comma < 0) {
        county = trimCountyText(countyText);
        removeFirst(county, QLatin1StringView(" County"));
        removeFirst(county, QLatin1StringView(" Parish"));
        removeFirst(county, QLatin1StringView(" city"));
        return; // no state: not a usable county
    }
    county = trimCountyText(QStringView(countyText).left(comma));
    removeFirst(county, QLatin1StringView(" County"));
    removeFirst(county, QLatin1StringView(" Parish"));
    removeFirst(county, QLatin1StringView(" city"));
    QStringView rest = QStringView(countyText).mid(comma + 1);
    // Text after a second comma is dropped, so "Name, ST, more" still gives the state "ST".
    const qsizetype second = rest.indexOf(QLatin1Char(','));
    if (second >= 0)
        rest = rest.left(second);
    usState = trimCountyText(rest);
}

// A second regional record replaces the first, with a warning in the log.
void AdjacentCountyInfo::addInfoForRegionalParty(MultiplierInfoPtr regional)
{
    if (regionalInfo)
        qCWarning(lcCounties, "WARNING: Adding regionalInfo=%s, but county already has regional info=%s",
                  qUtf8Printable(regional ? regional->description() : QStringLiteral("nil")),
                  qUtf8Printable(regionalInfo->description()));
    regionalInfo = std::move(regional);
}

// Format 0 puts the state before the code, format 1 after it, and other values give the code of
// the state record alone. A null string means that a needed record is absent, and callers test for
// it with isNull.
QString AdjacentCountyInfo::countyCode(int format) const
{
    switch (format) {
    case 0:
        // A regional code begins with its two-letter state, so "XXABC" gives "ABC". Unlike the
        // branch below, the result carries no state, and p_bareCode relies on that difference.
        if (regionalInfo)
            return regionalInfo->code.mid(2);
        if (info)
            return usState + info->code;
        return {};
    case 1:
        if (regionalInfo) {
            if (!info)
                return {};
            return regionalInfo->code.left(std::max<qsizetype>(0, info->code.size() - 2));
        }
        if (info)
            return info->code + usState;
        return {};
    default:
        return info ? info->code : QString();
    }
}

QString AdjacentCountyInfo::description() const
{
    const QString code = countyCode(2);
    return QStringLiteral("%1, %2 [%3] (regional=%4)")
        .arg(county, usState, code.isNull() ? QStringLiteral("(null)") : code,
             regionalInfo ? regionalInfo->code : QStringLiteral("nil"));
}

// Orders by county name first and by state only for equal names, so lists that mix states are
// sorted by name. The records play no part.
int AdjacentCountyInfo::compare(const AdjacentCountyInfo& other) const
{
    int c = county.compare(other.county);
    if (c == 0)
        c = usState.compare(other.usState);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Copies the name and state without the records. Hashing reads only these two fields, so a key
// made this way finds a county whatever records it holds.
AdjacentCountyInfo AdjacentCountyInfo::keyCopy() const
{
    AdjacentCountyInfo k;
    k.county = county;
    k.usState = usState;
    return k;
}

// Only the state and the name are hashed, so neither may change while a county serves as a key.
size_t qHash(const AdjacentCountyInfo& county, size_t seed)
{
    return qHash(county.usState, seed) ^ qHash(county.county, seed);
}

// ---- county tables ----

CountyTableRegistry CountyTableRegistry::standard()
{
    CountyTableRegistry r;
    r.tableForState = [](const QString& stateCode, const QString& stateName) -> const RegionTable* {
        // Maryland's table also holds the District of Columbia and is named for both.
        if (stateCode == QStringLiteral("MD"))
            return UnitedStatesCounties::tableNamed(u"marylandDCCounties");
        QString base = stateName;
        base.remove(QLatin1Char(' '));
        // Without this check the next line would index into an empty string.
        if (base.isEmpty())
            return nullptr;
        base[0] = base[0].toLower();
        // The name is built from the state's: "New York" becomes "newYork" and then
        // "newYorkCounties".
        const RegionTable* found =
            UnitedStatesCounties::tableNamed(QString(base + QStringLiteral("Counties")));
        // A parishes table, where there is one, takes precedence over a counties table.
        if (const RegionTable* parishes =
                UnitedStatesCounties::tableNamed(QString(base + QStringLiteral("Parishes"))))
            found = parishes;
        return found;
    };
    r.seventhCallArea = &UnitedStatesCounties::seventhCallAreaCounties();
    r.newEngland = &UnitedStatesCounties::neqpCounties();
    return r;
}

AdjacentCounties::StateToCountyMap
AdjacentCounties::buildStateToCountyMap(const CountyTableRegistry& registry)
{
    using Mutable = std::shared_ptr<AdjacentCountyInfo>;
    // The counties stay mutable here because regional records are added after they are made. The
    // finished map hands them out as pointers to const.
    QHash<QString, QList<Mutable>> lists;
    const RegionTable& states = UnitedStatesStates::fiftyStates();
    for (const auto& state : states) {
        // Creates the entry even when the state has no table, so a lookup then finds an empty list
        // and not a null pointer.
        QList<Mutable>& list = lists[state->code];
        const RegionTable* table =
            registry.tableForState ? registry.tableForState(state->code, state->name) : nullptr;
        if (!table)
            continue;
        list.clear();
        list.reserve(table->size());
        for (const auto& record : *table)
            list.append(std::make_shared<AdjacentCountyInfo>(
                QStringLiteral("%1, %2").arg(record->name, state->code), record));
    }

    // Attaches a regional record to the county of the same name and state, or adds a new county if
    // there is none. A county added this way has no state record, so formats that need one return
    // a null code.
    auto addRegional = [&](const MultiplierInfoPtr& record, const QString& countyName,
                           const QString& stateCode) {
        QList<Mutable>& list = lists[stateCode];
        auto county = std::make_shared<AdjacentCountyInfo>(
            QStringLiteral("%1, %2").arg(countyName, stateCode), MultiplierInfoPtr());
        for (const Mutable& existing : list)
            if (*existing == *county) {
                existing->addInfoForRegionalParty(record);
                return;
            }
        county->addInfoForRegionalParty(record);
        list.append(county);
    };
    // The first two characters of a record's code name its state.
    if (registry.seventhCallArea)
        for (const auto& record : *registry.seventhCallArea)
            addRegional(record, record->name, record->code.left(2));
    if (registry.newEngland)
        for (const auto& record : *registry.newEngland) {
            const QString stateCode = record->code.left(2);
            const auto state = states.value(stateCode);
            if (!state || state->name.isEmpty()) {
                qCWarning(lcCounties,
                          "ERROR: Unable to determine state name for %s when modifying county: %s",
                          qUtf8Printable(stateCode), qUtf8Printable(record->description()));
                // Leaves an empty list for the code and skips the record, since its county name
                // cannot be worked out without the state's name.
                lists[stateCode];
                continue;
            }
            // Takes the state name out of the county name, so that "Essex Vermont" in VT becomes
            // "Essex" and can match the county from the state table.
            QString name = record->name;
            name.remove(QLatin1Char(' ') + state->name);
            addRegional(record, name, stateCode);
        }

    StateToCountyMap out;
    out.reserve(lists.size());
    for (auto it = lists.begin(); it != lists.end(); ++it) {
        // Sorted only now, because the regional pass may have appended counties at the end of a
        // list.
        std::sort(it->begin(), it->end(),
                  [](const Mutable& a, const Mutable& b) { return a->compare(*b) < 0; });
        QList<AdjacentCountyPtr>& target = out[it.key()];
        target.reserve(it->size());
        for (const Mutable& c : std::as_const(*it))
            target.append(c);
    }
    return out;
}

const AdjacentCounties::StateToCountyMap& AdjacentCounties::stateToCountyMap()
{
    // Built once, on first use; C++ makes other threads wait while a local static is being
    // initialised.
    static const StateToCountyMap map = buildStateToCountyMap(CountyTableRegistry::standard());
    return map;
}

// Null means an unknown state code, while an empty list means a known state without counties. The
// pointer refers to the static map and stays valid.
const QList<AdjacentCountyPtr>* AdjacentCounties::countiesForState(const QString& stateCode)
{
    const StateToCountyMap& map = stateToCountyMap();
    auto it = map.constFind(stateCode);
    return it == map.cend() ? nullptr : &it.value();
}

// Reads this object's own lists, which may come from another registry. The pointer is valid only
// as long as the object lives.
const QList<AdjacentCountyPtr>* AdjacentCounties::countiesOfState(const QString& stateCode) const
{
    auto it = m_states.constFind(stateCode);
    return it == m_states.cend() ? nullptr : &it.value();
}

// ---- the adjacency file ----

AdjacentCounties::AdjacentCounties() = default;

AdjacentCounties::AdjacentCounties(const CountyTableRegistry& registry, const QString& fileText)
    : m_states(buildStateToCountyMap(registry))
{
    // Parsing needs m_states, which the initialiser has filled, so that neighbours are the same
    // objects as the counties of the state lists.
    m_countyMap = parseCountyData(fileText);
    p_index();
    p_refuseOversizedGroups();
}

AdjacentCounties& AdjacentCounties::sharedAdjacentCounties()
{
    // The instance is never deleted, so references to it stay valid until the process ends. The
    // steps run in the same order as in the constructor above.
    static AdjacentCounties* instance = [] {
        auto* a = new AdjacentCounties();
        a->m_states = stateToCountyMap();
        a->p_loadAdjacentCounties();
        a->p_index();
        a->p_refuseOversizedGroups();
        return a;
    }();
    return *instance;
}

// When the file is missing or unreadable, the adjacency map stays empty and the user is told. The
// state lists are already in place, so single counties can still be drawn.
void AdjacentCounties::p_loadAdjacentCounties()
{
    const RegionDataFile::Contents contents = RegionDataFile::read(kFileName);
    const QString consequence =
        QStringLiteral("US county lines are not available (QSO-party practice uses single counties) until "
                       "the file is installed.");
    if (contents.status == RegionDataFile::Contents::Missing) {
        qCWarning(
            lcCounties, "%s: Unable to find county_adjacency.txt, error was: %s",
            "-[AdjacentCounties loadAdjacentCounties]",
            qUtf8Printable(QStringLiteral("not in ") + contents.foldersSearched.join(QStringLiteral(", "))));
        StatusLog::shared().informUser(RegionDataFile::statusLine(kFileName, contents, consequence));
        return;
    }
    if (contents.status == RegionDataFile::Contents::Unreadable) {
        qCWarning(lcCounties, "%s: Unable to load county_adjacency.txt, error was: %s",
                  "-[AdjacentCounties loadAdjacentCounties]", qUtf8Printable(contents.error));
        StatusLog::shared().informUser(RegionDataFile::statusLine(kFileName, contents, consequence));
        return;
    }
    m_countyMap = parseCountyData(contents.text);
}

// Reads tab-separated lines: the first field names a base county and the third one of its
// neighbours. Neighbours are recorded only in the direction the text gives; A listing B does not
// make B list A.
AdjacentCounties::CountyMap AdjacentCounties::parseCountyData(const QString& text) const
{
    // Maps name and state to the one object that stands for the county, starting with the state
    // lists, whose objects carry the records needed for codes.
    QHash<AdjacentCountyInfo, AdjacentCountyPtr> canonical;
    for (const auto& list : m_states)
        for (const AdjacentCountyPtr& c : list)
            canonical.insert(c->keyCopy(), c);

    // Returns the known object for a county, or makes one without records, which later mentions
    // then share.
    auto intern = [&](const AdjacentCountyInfo& county) {
        auto it = canonical.constFind(county);
        if (it != canonical.cend())
            return it.value();
        auto made = std::make_shared<const AdjacentCountyInfo>(county.keyCopy());
        canonical.insert(county.keyCopy(), made);
        return AdjacentCountyPtr(made);
    };

    const QString enye = QString(QChar(0x00F1));
    const QString plusMinus = QString(QChar(0x00B1));
    CountyMap result;
    QString currentBase;
    for (QStringView raw : QStringTokenizer(text, u'\n')) {
        if (raw.isEmpty())
            continue;
        QString line = raw.toString();
        // Done on the whole line before it is split, so base and neighbour names are corrected
        // alike and still match each other.
        line.replace(plusMinus, enye);
        // Shannon County was renamed Oglala Lakota County; without this the old spelling would
        // form a county of its own.
        line.replace(QLatin1StringView("Shannon County, SD"), QLatin1StringView("Oglala Lakota County, SD"));
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A blank first field means that the line continues the last base county. The base is set
        // before the field count is checked, so a short line can still start a new block.
        if (!trimCountyText(fields.value(0)).isEmpty()) {
            currentBase = fields.value(0);
        } else if (currentBase.isEmpty()) {
            qCWarning(lcCounties, "ERROR: curCounty should never be nil here");
            continue;
        }
        if (fields.size() < 3)
            continue;
        const AdjacentCountyInfo base(currentBase, {});
        const AdjacentCountyInfo neighbour(fields.at(2), {});
        // Skips names without a usable state, and a county listed as its own neighbour, which
        // would otherwise count as touching itself.
        if (!base.isValid() || !neighbour.isValid() || base == neighbour)
            continue;
        QList<AdjacentCountyPtr>& list = result[base.keyCopy()];
        const AdjacentCountyPtr n = intern(neighbour);
        // A neighbour repeated in the text is kept once, and the first mention fixes its position.
        if (!std::any_of(list.cbegin(), list.cend(), [&](const AdjacentCountyPtr& c) { return *c == *n; }))
            list.append(n);
        // Registers the base as well, so a later line that names it as a neighbour gets this same
        // object.
        intern(base);
    }
    return result;
}

// Rebuilds all the tables from m_countyMap and m_states, so it must run after each change to the
// adjacency map. With an empty map all the tables are empty, and no county has an id.
void AdjacentCounties::p_index()
{
    m_ids.clear();
    m_nodes.clear();
    // Gives out ids 0, 1, 2 and so on at first sight, so an id is also the index into m_nodes and
    // the tables of the same size.
    auto idOf = [&](const AdjacentCountyPtr& c) {
        auto it = m_ids.constFind(*c);
        if (it != m_ids.cend())
            return it.value();
        const int id = int(m_nodes.size());
        m_nodes.push_back(c);
        m_ids.insert(c->keyCopy(), id);
        return id;
    };
    // Base counties take the objects of the state lists where there are such.
    QHash<AdjacentCountyInfo, AdjacentCountyPtr> known;
    for (const auto& list : std::as_const(m_states))
        for (const AdjacentCountyPtr& c : list)
            known.insert(c->keyCopy(), c);
    // A first pass gives ids to bases and neighbours alike. The adjacency pass below can then look
    // each one up, and a county seen only as a neighbour gets an empty list.
    for (auto it = m_countyMap.cbegin(); it != m_countyMap.cend(); ++it) {
        AdjacentCountyPtr base = known.value(it.key());
        if (!base)
            base = std::make_shared<const AdjacentCountyInfo>(it.key());
        idOf(base);
        for (const AdjacentCountyPtr& n : it.value())
            idOf(n);
    }
    m_adjacency.assign(m_nodes.size(), {});
    for (auto it = m_countyMap.cbegin(); it != m_countyMap.cend(); ++it) {
        std::vector<int>& list = m_adjacency[size_t(m_ids.value(it.key()))];
        for (const AdjacentCountyPtr& n : it.value())
            list.push_back(m_ids.value(*n));
    }
    // The unsorted lists keep the order of the text; the sorted copies serve the binary search in
    // p_adjacent.
    m_sortedAdjacency = m_adjacency;
    for (auto& v : m_sortedAdjacency)
        std::sort(v.begin(), v.end());

    m_stateIds.clear();
    // States get dense numbers too, so a state filter becomes one array lookup per county.
    m_stateOf.assign(m_nodes.size(), 0);
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const QString& state = m_nodes[i]->usState;
        auto it = m_stateIds.constFind(state);
        if (it == m_stateIds.cend())
            it = m_stateIds.insert(state, int(m_stateIds.size()));
        m_stateOf[i] = it.value();
    }
    // Ids follow the iteration order of a hash, which is not defined, so m_rank holds each
    // county's place in name order. If the sorted ids are 2, 0, 1, the ranks of ids 0, 1, 2 are 1,
    // 2, 0.
    std::vector<int> order(m_nodes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return m_nodes[size_t(a)]->compare(*m_nodes[size_t(b)]) < 0; });
    m_rank.assign(m_nodes.size(), 0);
    for (size_t pos = 0; pos < order.size(); ++pos)
        m_rank[size_t(order[pos])] = int(pos);
}

void AdjacentCounties::p_refuseOversizedGroups()
{
    // Grows groups of counties that all touch one another, members in ascending id order, until
    // one holds more than the largest county line. Each step keeps only the counties that touch
    // the whole group, and the depth is bounded, so the search stays small on a map.
    std::vector<int> group;
    // Returns true as soon as a group is too large and leaves its members in group, where the
    // message below picks up their names.
    std::function<bool(const std::vector<int>&)> grow = [&](const std::vector<int>& candidates) {
        if (int(group.size()) > kLargestCountyLine)
            return true;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const int c = candidates[i];
            std::vector<int> next;
            for (size_t j = i + 1; j < candidates.size(); ++j)
                if (p_touch(c, candidates[j]))
                    next.push_back(candidates[j]);
            // Even if all remaining candidates joined, the group would not exceed the limit, so
            // the branch is dropped. With a limit of 4, a group of 1 plus c and 2 candidates makes
            // 4 and is not pursued.
            if (int(group.size() + 1 + next.size()) <= kLargestCountyLine)
                continue;
            group.push_back(c);
            if (grow(next))
                return true;
            group.pop_back();
        }
        return false;
    };
    for (int v = 0; v < int(m_nodes.size()); ++v) {
        std::vector<int> candidates;
        // Only higher ids are taken, so each group is searched from its lowest member and not once
        // per member.
        for (int n : m_sortedAdjacency[size_t(v)])
            if (n > v && p_touch(v, n))
                candidates.push_back(n);
        group.assign(1, v);
        if (!grow(candidates))
            continue;
        QStringList names;
        for (int id : group)
            names << m_nodes[size_t(id)]->county + QStringLiteral(", ") + m_nodes[size_t(id)]->usState;
        const QString line =
            QStringLiteral("%1 lists more than %2 counties that all touch one another (%3); the file is not "
                           "used and US county lines are not available (QSO-party practice uses single "
                           "counties).")
                .arg(kFileName)
                .arg(kLargestCountyLine)
                .arg(names.join(QStringLiteral("; ")));
        qCWarning(lcCounties, "%s", qUtf8Printable(line));
        StatusLog::shared().informUser(line);
        // One oversized group discards the whole adjacency map. The index must be rebuilt at once,
        // or the ids would still describe the old map, and the loop cannot continue over the
        // changed nodes.
        m_countyMap.clear();
        p_index();
        return;
    }
}

// A county that is not a base in the map gives an empty list.
QList<AdjacentCountyPtr> AdjacentCounties::neighbours(const AdjacentCountyInfo& county) const
{
    return m_countyMap.value(county);
}

// Tells whether a's list names b, in that direction only. Both must be ids from p_index, as a is
// used as an index unchecked.
bool AdjacentCounties::p_adjacent(int a, int b) const
{
    const std::vector<int>& v = m_sortedAdjacency[size_t(a)];
    return std::binary_search(v.begin(), v.end(), b);
}

// One flag per state id. A state that has no county in the index is ignored.
std::vector<char> AdjacentCounties::p_allowedStates(const QStringList& states) const
{
    std::vector<char> allowed(size_t(m_stateIds.size()), 0);
    for (const QString& s : states) {
        const int id = m_stateIds.value(s, -1);
        if (id >= 0)
            allowed[size_t(id)] = 1;
    }
    return allowed;
}

// Appends to out the groups of mutually adjacent counties that can join the base, without the base
// itself. The candidate need not be in a group: subsets made only of its neighbours are added too,
// so calls for different candidates can yield the same group.
void AdjacentCounties::p_combinations(int candidate, int base, const std::vector<char>& allowed,
                                      std::vector<std::vector<int>>& out) const
{
    // Candidates: the candidate and its own neighbours that are neighbours of the base, in
    // the states, other than the base.
    std::vector<int> candidates;
    auto consider = [&](int c) {
        if (c == base || !allowed[size_t(m_stateOf[size_t(c)])] || !p_adjacent(base, c))
            return;
        // A county must appear once, or subsets could contain it twice.
        if (std::find(candidates.begin(), candidates.end(), c) == candidates.end())
            candidates.push_back(c);
    };
    consider(candidate);
    for (int n : m_adjacency[size_t(candidate)])
        consider(n);
    const int count = int(candidates.size());
    if (count == 0)
        return;
    // Every subset up to the largest line is tried, one length at a time, as the combinations of that length; a
    // subset counts when each member is in every other member's neighbour list.
    QList<int> positions;
    positions.reserve(count);
    for (int i = 0; i < count; ++i)
        positions.append(i);
    // The adjacency answers are worked out once per pair, since the same pairs come up again in
    // many subsets.
    std::vector<std::vector<char>> touches(size_t(count), std::vector<char>(size_t(count), 0));
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < count; ++j)
            touches[size_t(i)][size_t(j)] =
                i != j && p_adjacent(candidates[size_t(j)], candidates[size_t(i)]);
    // A line holds the base too, so at most kLargestCountyLine - 1 of these.
    for (int k = 1; k <= std::min(count, kLargestCountyLine - 1); ++k)
        for (const QList<int>& combo : makeCombinations(positions, k)) {
            // Checks each pair in both directions, so a neighbour listed on one side only breaks
            // the group. A single county passes at once and makes a pair with the base.
            bool clique = true;
            for (qsizetype i = 0; clique && i < combo.size(); ++i)
                for (qsizetype j = 0; clique && j < combo.size(); ++j)
                    if (i != j && !touches[size_t(combo[i])][size_t(combo[j])])
                        clique = false;
            if (!clique)
                continue;
            std::vector<int> ids;
            ids.reserve(size_t(combo.size()));
            for (int pos : combo)
                ids.push_back(candidates[size_t(pos)]);
            out.push_back(std::move(ids));
        }
}

// The lines returned leave out the base county. An empty state list allows no state and so gives
// no lines, unlike in adjacentCountiesToCounty.
QList<CountyLine> AdjacentCounties::generateCombinationsForCountyCandidate(
    const AdjacentCountyPtr& candidate, const QStringList& states, const AdjacentCountyInfo& baseCounty) const
{
    QList<CountyLine> lines;
    const int base = p_id(baseCounty);
    const int c = candidate ? p_id(*candidate) : -1;
    if (base < 0 || c < 0)
        return lines;
    std::vector<std::vector<int>> combos;
    p_combinations(c, base, p_allowedStates(states), combos);
    for (const auto& combo : combos) {
        CountyLine line;
        for (int id : combo)
            line.append(m_nodes[size_t(id)]);
        lines.append(line);
    }
    return lines;
}

// Lists the county lines through a county, each including that county and at least one neighbour.
// If H has neighbours A and B that touch each other, the result is A-H, B-H and A-B-H, provided
// the size limit allows three. A county without an id gives an empty list.
QList<CountyLine> AdjacentCounties::adjacentCountiesToCounty(const AdjacentCountyPtr& county,
                                                             const QStringList& states) const
{
    QList<CountyLine> lines;
    if (!county)
        return lines;
    const int base = p_id(*county);
    if (base < 0)
        return lines;
    // Without given states, only counties in the county's own state are considered.
    const std::vector<char> allowed =
        p_allowedStates(states.isEmpty() ? QStringList{county->usState} : states);
    std::set<std::vector<int>> seen;
    std::vector<std::vector<int>> combos;
    for (int n : m_adjacency[size_t(base)]) {
        if (!allowed[size_t(m_stateOf[size_t(n)])])
            continue;
        // p_combinations appends, so the groups of the previous neighbour must be cleared first.
        combos.clear();
        p_combinations(n, base, allowed, combos);
        for (std::vector<int>& ids : combos) {
            ids.push_back(base);
            // Name order gives the same group the same sequence however it was found, which the
            // duplicate check below depends on; it is also the order of the returned line.
            std::sort(ids.begin(), ids.end(),
                      [&](int a, int b) { return m_rank[size_t(a)] < m_rank[size_t(b)]; });
            // A and B each produce the group of both, so without this check it would be listed
            // twice and drawn more often.
            if (!seen.insert(ids).second)
                continue;
            CountyLine line;
            line.reserve(qsizetype(ids.size()));
            // The base is returned as the caller's own object, with its records, and not as the
            // one held in the index.
            for (int id : ids)
                line.append(id == base ? county : m_nodes[size_t(id)]);
            lines.append(line);
        }
    }
    return lines;
}
