#pragma once
#include "contest/regions/RegionTable.h"

// The Italian provinces by their two-letter abbreviation, titled by call area (always three
// characters: "I1 ", "IX1", ...). Records carry no name of their own ("Unknown").
class ItalianProvinces {
public:
    static const RegionTable& multipliers();
    // A new table from the rows, not the kept one (measurements).
    static RegionTable buildTable();
    static const AlternateCodeMap& alternateCodes(); // "PU" -> "PS"
};
