#pragma once
// The plain references of the log's speed goals: the same work written as simply as it allows,
// in C++ without the program's strings or containers in its loops (string views, flat arrays,
// one flat hash table per kind of key). Each is built before its timing from the program's own
// data, so both sides look at the same countries and QSOs.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/Countries.h"

namespace PlainReference {

// One country of cty.dat as a plain record.
struct Country {
    int index = 0;
    int cqZone = 0;
    char continent[3] = {};
};

// One flat hash table of short keys (views into strings kept elsewhere) to numbers: open
// addressing with linear probing over a power-of-two array, FNV-1a hashes.
class FlatTable {
public:
    void reserve(size_t n)
    {
        size_t capacity = 16;
        while (capacity < 2 * n)
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
    }
    void insert(std::string_view key, int value)
    {
        for (size_t i = hash(key) & m_mask;; i = (i + 1) & m_mask) {
            Slot& s = m_slots[i];
            if (s.value < 0 || s.key == key) {
                s.key = key;
                s.value = value;
                return;
            }
        }
    }
    int find(std::string_view key) const // -1 when absent
    {
        for (size_t i = hash(key) & m_mask;; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (s.value < 0 || s.key == key)
                return s.value;
        }
    }

private:
    struct Slot {
        std::string_view key;
        int value = -1;
    };
    static size_t hash(std::string_view key)
    {
        uint32_t h = 2166136261u;
        for (char c : key)
            h = (h ^ uint8_t(c)) * 16777619u;
        return h ^ (h >> 15);
    }
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

// A longest-prefix lookup over a country file's prefixes and exact calls: an exact try, then
// the prefixes from the longest a prefix can be down to one character.
struct PrefixLookup {
    std::vector<std::string> keys;
    std::vector<Country> countries;
    FlatTable exact, prefix;
    size_t longestPrefix = 0;

    explicit PrefixLookup(const CountryTables& t)
    {
        size_t total = 0;
        for (const auto* d : {&t.waeInfoForExactMatchCallDict, &t.dxccInfoForExactMatchCallDict,
                              &t.waeInfoForCountryPrefixDict, &t.dxccInfoForCountryPrefixDict})
            total += size_t(d->size());
        keys.reserve(total); // the views below point into these strings
        exact.reserve(size_t(t.waeInfoForExactMatchCallDict.size() + t.dxccInfoForExactMatchCallDict.size()));
        prefix.reserve(size_t(t.waeInfoForCountryPrefixDict.size() + t.dxccInfoForCountryPrefixDict.size()));
        std::unordered_map<const MultiplierInfo*, int> numbers;
        auto number = [&](const MultiplierInfo* info) {
            auto [it, added] = numbers.emplace(info, int(countries.size()));
            if (added) {
                Country c;
                c.index = it->second;
                c.cqZone = int(info->cqZone);
                const QByteArray continent = info->continent.toLatin1();
                c.continent[0] = continent.size() > 0 ? continent[0] : 0;
                c.continent[1] = continent.size() > 1 ? continent[1] : 0;
                countries.push_back(c);
            }
            return it->second;
        };
        auto add = [&](FlatTable& into, const QHash<QString, MultiplierInfoPtr>& from, bool isPrefix) {
            for (auto it = from.constBegin(); it != from.constEnd(); ++it) {
                keys.push_back(it.key().toStdString());
                if (isPrefix)
                    longestPrefix = std::max(longestPrefix, keys.back().size());
                into.insert(std::string_view(keys.back()), number(it.value().get()));
            }
        };
        // Later tables win for the same key, as in the program: DXCC first, WAE over it.
        add(exact, t.dxccInfoForExactMatchCallDict, false);
        add(exact, t.waeInfoForExactMatchCallDict, false);
        add(prefix, t.dxccInfoForCountryPrefixDict, true);
        add(prefix, t.waeInfoForCountryPrefixDict, true);
    }

    const Country* find(std::string_view call) const
    {
        if (const int found = exact.find(call); found >= 0)
            return &countries[size_t(found)];
        for (size_t len = std::min(call.size(), longestPrefix); len >= 1; --len)
            if (const int found = prefix.find(call.substr(0, len)); found >= 0)
                return &countries[size_t(found)];
        return nullptr;
    }
};

// One QSO as the plain CQ World Wide pass reads it.
struct Qso {
    std::string call;
    int band = 0; // an index 0..5
    int zone = 0;
};

// CQ World Wide over plain records: the country by longest prefix, the dupe key (call and
// band), the zone and country multiplier keys per band, and the points (0 own country, 2 same
// continent for North Americans else 1, 3 other continent). Returns the score.
inline int64_t cqwwPass(const PrefixLookup& lookup, const std::vector<Qso>& qsos, const Country& own)
{
    std::unordered_set<std::string> dupes;
    std::unordered_set<int> zones, countries;
    dupes.reserve(qsos.size());
    int64_t points = 0;
    std::string key;
    for (const Qso& q : qsos) {
        key.assign(q.call);
        key.push_back(char('0' + q.band));
        if (!dupes.insert(key).second)
            continue;
        const Country* c = lookup.find(q.call);
        if (!c)
            continue;
        if (q.zone > 0)
            zones.insert(q.zone * 8 + q.band);
        countries.insert(c->index * 8 + q.band);
        const bool sameContinent = c->continent[0] == own.continent[0] && c->continent[1] == own.continent[1];
        points += c->index == own.index ? 0 : !sameContinent ? 3 : own.continent[0] == 'N' ? 2 : 1;
    }
    return points * int64_t(zones.size() + countries.size());
}

} // namespace PlainReference
