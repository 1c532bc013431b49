#pragma once
#include <functional>

#include "contest/regions/RegionTable.h"

// The Spanish provinces (53), titled by call area ("EA1" ... "EA9", "Other"); each record a
// copy of the country record of its area's entity (mainland Spain, Balearics, Canaries,
// Ceuta and Melilla). Needs the country database loaded. Built once complete; while the
// country file lacks an entity its group is left out (with a warning) and the table is not kept.
class SpanishProvinces {
public:
    static RegionTable multiplierInfoDict();
    // A new table over the given country lookup (by call), not kept (measurements).
    static RegionTable buildTable(const std::function<MultiplierInfoPtr(const QString&)>& countryForCall);
};
