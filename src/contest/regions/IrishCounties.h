#pragma once
#include "contest/regions/RegionTable.h"

// The 32 counties of the island of Ireland under three-letter codes, title "Ireland Counties";
// names padded with blanks to 17 characters.
class IrishCounties {
public:
    static const RegionTable& irishCounties();
    // A new table from the rows, not the kept one (measurements).
    static RegionTable buildTable();
};
