#pragma once
#include "contest/regions/RegionTable.h"

// The counties of Serbia, titled "Serbia Counties"; names keep their decomposed letters.
// Built once, on first use from any thread, and the same table for the life of the process.
class SerbianCounties {
public:
    SerbianCounties() = delete;
    static const RegionTable& counties();
    static RegionTable build(); // a new table on every call (benchmarks)
};
