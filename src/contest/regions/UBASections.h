#pragma once
#include "contest/regions/RegionTable.h"

// The sections of the Belgian national society UBA, title "UBA Sections".
class UBASections {
public:
    static const RegionTable& multipliers();
    // A new table from the rows, not the kept one (measurements).
    static RegionTable buildTable();
};
