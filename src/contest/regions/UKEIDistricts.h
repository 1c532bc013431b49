#pragma once
#include "contest/regions/RegionTable.h"

// The districts of the United Kingdom, the Isle of Man and the Channel Islands with the
// counties of Ireland (155, no title). Each name is the place, " - " and the prefix of its
// country (none for the London districts), padded with blanks to 23 characters.
class UKEIDistricts {
public:
    static const RegionTable& unitedKingdomAndIrelandDistrictCodes();
    // A new table from the rows, not the kept one (measurements).
    static RegionTable buildTable();
};
