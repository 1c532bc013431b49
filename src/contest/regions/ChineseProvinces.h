#pragma once
#include "contest/regions/RegionTable.h"

// The 34 provinces and like units of China, title "Chinese Provinces".
class ChineseProvinces {
public:
    static const RegionTable& chineseProvinces();
    // A new table from the rows, not the kept one (measurements).
    static RegionTable buildTable();
};
