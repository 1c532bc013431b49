#pragma once
#include "contest/regions/RegionTable.h"

// The 50 prefectures and islands of Japan under their two-digit numbers ("01" to "50"),
// titled by call area ("JA1" ... "JA0", "JD1", "JS7").
class JapanesePrefectures {
public:
    static const RegionTable& japanesePrefectures();
    // A new table from the rows, not the kept one (measurements).
    static RegionTable buildTable();
};
