#pragma once
#include "contest/regions/RegionTable.h"

// The US states as region multipliers, titled by call area ("W1 Call Area" ... "WØ Call Area",
// Alaska and Hawaii "US Territories"), each with a point inside the state. The larger sets
// hold the very records of the smaller ones they start from; only the two "DC" records are
// separate objects.
class UnitedStatesStates {
public:
    static const RegionTable& conusStates();      // 48
    static const RegionTable& conusStatesAndDC(); // 49
    static const RegionTable& fiftyStates();      // 50
    static const RegionTable& fiftyStatesAndDC(); // 51
};
