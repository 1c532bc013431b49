#pragma once
#include "contest/regions/RegionTable.h"

// The 165 districts of the Czech Republic (OK) and Slovakia (OM) in 16 regions. Names are
// plain ASCII, padded with blanks to a fixed width per region (the Prague names are not).
class OK_OMDistricts {
public:
    static const RegionTable& multiplierInfoDict();
    // A new table from the rows, not the kept one (measurements).
    static RegionTable buildTable();
};
