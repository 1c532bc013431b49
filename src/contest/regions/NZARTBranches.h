#pragma once
#include "contest/regions/RegionTable.h"

// The branches of the New Zealand national society, grouped by district; codes are branch
// numbers ("02"), "00" for the home station, "999" for a test branch and "CARDS".
// Built once, on first use from any thread, and the same table for the life of the process.
class NZARTBranches {
public:
    NZARTBranches() = delete;
    static const RegionTable& multipliers();
    static RegionTable build(); // a new table on every call (benchmarks)
};
