#pragma once
#include "contest/regions/RegionTable.h"

// The 28 Bulgarian districts, title "Bulgarian Districts"; names in capitals, padded with
// blanks to 16 characters.
class BulgarianDistricts {
public:
    static const RegionTable& multiplierInfoDict();
    // A new table from the rows, not the kept one (measurements).
    static RegionTable buildTable();
};
