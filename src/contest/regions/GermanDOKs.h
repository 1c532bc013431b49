#pragma once
#include "contest/regions/RegionTable.h"

// The German district letters (the first letter of a local-club DOK), title "Ortsverbände".
class GermanDOKs {
public:
    static const RegionTable& germanDOKs();
    // A new table from the rows, not the kept one (measurements).
    static RegionTable buildTable();
};
