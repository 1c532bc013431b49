#pragma once
#include <functional>

#include "contest/regions/RegionTable.h"

// The French departments (two-character numbers, Corsica "2A"/"2B", the REF headquarters
// "00") and the overseas entities copied from the country database under their country codes
// (FG FH FK FM FO FP FR FW FY). Needs the country database loaded; kept once complete.
class FrenchDistricts {
public:
    static RegionTable multipliers();
    // A new table over the given country lookup (by country code), not kept (measurements).
    static RegionTable buildTable(const std::function<MultiplierInfoPtr(const QString&)>& countryForCode);
};
