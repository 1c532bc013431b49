#pragma once
#include "contest/regions/RegionTable.h"

// The 32 council areas of Scotland, titled "Scotish Council Areas".
// Built once, on first use from any thread, and the same table for the life of the process.
class ScottishCouncils {
public:
    ScottishCouncils() = delete;
    static const RegionTable& multiplierInfoDict();
    static RegionTable build(); // a new table on every call (benchmarks)
};
