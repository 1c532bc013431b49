#pragma once
#include <functional>

#include "contest/regions/RegionTable.h"

// The Portuguese districts and the island municipalities of Madeira and the Azores (48),
// titled "Portugal", "Madeira Island", "Azores Island"; each record a copy of its entity's
// country record. Needs the country database loaded; kept once complete.
class PortugueseDistricts {
public:
    static RegionTable multiplierInfoDict();
    // A new table over the given country lookup (by call), not kept (measurements).
    static RegionTable buildTable(const std::function<MultiplierInfoPtr(const QString&)>& countryForCall);
};
