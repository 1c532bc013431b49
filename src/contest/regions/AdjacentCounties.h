#pragma once
#include <functional>
#include <memory>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "contest/regions/RegionTable.h"

// One US county, known by name and state ("Doña Ana", "NM"), with the record of its state's
// county table and, for the regional parties (seventh call area, New England), the record of
// the party's table. Identity and order go by name and state only.
class AdjacentCountyInfo {
public:
    AdjacentCountyInfo() = default;
    // countyText: a name, a comma, a state code ("Autauga County, AL"), optionally quoted.
    // The name loses " County", " Parish" and " city" (first occurrence each).
    AdjacentCountyInfo(const QString& countyText, MultiplierInfoPtr info);

    QString usState;
    QString county;
    MultiplierInfoPtr info;
    MultiplierInfoPtr regionalInfo;

    bool isValid() const { return !county.isEmpty() && !usState.isEmpty(); }
    void addInfoForRegionalParty(MultiplierInfoPtr regional);
    // The county's code in an exchange: 0 the regional code without its state (or state +
    // table code), 1 the table code + state (or the regional code cut to the table code's
    // length), other values the table code. Null when the record the format needs is missing.
    QString countyCode(int format) const;
    QString description() const;

    bool operator==(const AdjacentCountyInfo& other) const
    {
        return county == other.county && usState == other.usState;
    }
    // By county name, then by state; -1, 0 or 1.
    int compare(const AdjacentCountyInfo& other) const;
    // Name and state only, no records: the form used as an adjacency key.
    AdjacentCountyInfo keyCopy() const;
};
size_t qHash(const AdjacentCountyInfo& county, size_t seed = 0);

using AdjacentCountyPtr = std::shared_ptr<const AdjacentCountyInfo>;
using CountyLine = QList<AdjacentCountyPtr>;

// Where the county records come from: each state's own table and the two regional tables.
struct CountyTableRegistry {
    std::function<const RegionTable*(const QString& stateCode, const QString& stateName)> tableForState;
    const RegionTable* seventhCallArea = nullptr;
    const RegionTable* newEngland = nullptr;
    // The program's county tables ("<state>Counties", "<state>Parishes"; Maryland's is the
    // table of Maryland with the District of Columbia).
    static CountyTableRegistry standard();
};

// The US county adjacency list ("county_adjacency.txt", delivered beside the program) and the
// county lines (sets of mutually neighbouring counties) a QSO-party station can sit on.
class AdjacentCounties {
public:
    using StateToCountyMap = QHash<QString, QList<AdjacentCountyPtr>>;
    using CountyMap = QHash<AdjacentCountyInfo, QList<AdjacentCountyPtr>>;
    // The most counties one county line holds: a county and at most four neighbours that all
    // touch one another (the counties around Lake Okeechobee, in the public adjacency list).
    // The search stops there, and a file with a larger group of counties that all touch one
    // another is refused with a status line: no county lines.
    static constexpr int kLargestCountyLine = 5;

    // The shared instance: reads the file once, on first use. Without the file it has no
    // neighbours for the rest of the run (one status line says so).
    static AdjacentCounties& sharedAdjacentCounties();
    // The program's state-to-county map (every one of the fifty states, possibly empty).
    static const StateToCountyMap& stateToCountyMap();
    // The state's counties, or null for a code that is not one of the fifty states.
    static const QList<AdjacentCountyPtr>* countiesForState(const QString& stateCode);

    // An instance over other county tables, parsing the given text (tests, measurements).
    AdjacentCounties(const CountyTableRegistry& registry, const QString& fileText);

    static StateToCountyMap buildStateToCountyMap(const CountyTableRegistry& registry);
    const StateToCountyMap& states() const { return m_states; }
    const QList<AdjacentCountyPtr>* countiesOfState(const QString& stateCode) const;

    // The adjacency read from the file: every base county to its neighbours in file order.
    const CountyMap& countyMap() const { return m_countyMap; }
    CountyMap parseCountyData(const QString& text) const;
    QList<AdjacentCountyPtr> neighbours(const AdjacentCountyInfo& county) const;

    // The county lines through the county within the given states (the county's own state
    // when empty): each line holds the county and one or more neighbours that all touch one
    // another, sorted by name then state; no two lines are equal; outer order unspecified.
    QList<CountyLine> adjacentCountiesToCounty(const AdjacentCountyPtr& county,
                                               const QStringList& states) const;
    // The sets of the base's neighbours in the states, reached through the candidate, that
    // all touch one another (shorter sets first).
    QList<CountyLine> generateCombinationsForCountyCandidate(const AdjacentCountyPtr& candidate,
                                                             const QStringList& states,
                                                             const AdjacentCountyInfo& baseCounty) const;
    template <typename T> static QList<QList<T>> makeCombinations(const QList<T>& list, int length);

private:
    AdjacentCounties();
    void p_loadAdjacentCounties();
    void p_index();
    // Refuses the adjacency (empties it, with a status line) when more than kLargestCountyLine
    // counties all touch one another.
    void p_refuseOversizedGroups();
    bool p_touch(int a, int b) const { return p_adjacent(a, b) && p_adjacent(b, a); }
    int p_id(const AdjacentCountyInfo& county) const { return m_ids.value(county, -1); }
    bool p_adjacent(int a, int b) const; // b is in a's neighbour list
    std::vector<char> p_allowedStates(const QStringList& states) const;
    // The cliques among the base's neighbours reached through the candidate, as id lists in
    // candidate order, shorter first.
    void p_combinations(int candidate, int base, const std::vector<char>& allowed,
                        std::vector<std::vector<int>>& out) const;
    template <typename T>
    static void comboUtil(const QList<T>& list, QList<T>& tmp, int start, int end, int index, int length,
                          QList<QList<T>>& out);

    StateToCountyMap m_states;
    CountyMap m_countyMap;
    // The same adjacency as numbers, for the county-line search.
    QHash<AdjacentCountyInfo, int> m_ids;
    std::vector<AdjacentCountyPtr> m_nodes;
    std::vector<std::vector<int>> m_adjacency;       // file order
    std::vector<std::vector<int>> m_sortedAdjacency; // ascending, for lookups
    std::vector<int> m_stateOf;                      // index into m_stateIds
    std::vector<int> m_rank;                         // position in name-then-state order
    QHash<QString, int> m_stateIds;
};

template <typename T> QList<QList<T>> AdjacentCounties::makeCombinations(const QList<T>& list, int length)
{
    QList<QList<T>> out;
    QList<T> tmp(length > 0 ? length : 0);
    comboUtil(list, tmp, 0, int(list.size()) - 1, 0, length, out);
    return out;
}

template <typename T>
void AdjacentCounties::comboUtil(const QList<T>& list, QList<T>& tmp, int start, int end, int index,
                                 int length, QList<QList<T>>& out)
{
    if (index == length) {
        out.append(tmp.mid(0, length));
        return;
    }
    for (int i = start; i <= end && end - i + 1 >= length - index; ++i) {
        tmp[index] = list.at(i);
        comboUtil(list, tmp, i + 1, end, index + 1, length, out);
    }
}
