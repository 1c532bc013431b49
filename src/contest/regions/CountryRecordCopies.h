#pragma once
#include <functional>
#include <initializer_list>
#include <optional>
#include <QMutex>
#include <QStringList>

#include "contest/regions/RegionTable.h"

// Region tables whose records are copies of country records (Spanish provinces, Portuguese
// districts, the French overseas entries): each copy keeps the country's prefix, zones,
// continent and position and takes the table's code, name and title.
namespace CountryRecordCopies {
// The country record for a call (DXCC list), or for a country code; null when the country
// database has none.
using Lookup = std::function<MultiplierInfoPtr(const QString& key)>;
Lookup countryForCall(); // the program's country database
Lookup countryForCode();

struct Row {
    const char16_t* code;
    const char16_t* name; // nullptr: no name known, the record is named "Unknown"
};
struct Group {
    const char16_t* title;
    const char16_t* key;    // call or country code whose record the rows copy
    const char16_t* entity; // the country code that record must have (another entity's record
                            // means the file lacks this one); nullptr: any
    std::initializer_list<Row> rows;
};

struct Build {
    RegionTable table;
    QStringList missing; // keys without a country record: their groups are left out
};
// Copies one country record per group (looked up once per group) for each of its rows.
Build build(const Group* groups, size_t count, const Lookup& lookup, RegionTable start = {});

// A table that is kept only once it is complete: while the country database lacks a record
// it needs, every call builds again (and warns), so a later full load completes it.
class KeptTable {
public:
    explicit KeptTable(const char* what) : m_what(what) {}
    RegionTable get(const std::function<Build()>& builder);

private:
    const char* m_what;
    QMutex m_lock;
    std::optional<RegionTable> m_kept;
};
} // namespace CountryRecordCopies
