#pragma once
#include "contest/regions/RegionTable.h"

// The regions of the 27 member states of the European Union (276), titled by member state.
// Codes are the state's letters and a two-digit number ("AT01"); Luxembourg is "LX01".
class EuropeanUnionRegions {
public:
    static const RegionTable& multiplierInfoDict();
    // A new table from the rows, not the kept one (measurements).
    static RegionTable buildTable();
};
