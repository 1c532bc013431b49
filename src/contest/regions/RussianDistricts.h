#pragma once
#include <QString>

#include "contest/regions/RegionTable.h"

// The Russian district list (RDA), read from "rda_eng.txt" delivered beside the program.
// Until the file can be read there is no table; every call tries again, so a file placed
// later is picked up. Once read, the table is kept for the life of the process.
class RussianDistricts {
public:
    // The table, or null while the file cannot be read.
    static const RegionTable* multipliers();
    // Reads the file and keeps the table; false when it cannot be read (the first failure
    // writes one status line naming the file).
    static bool loadRDAList();
    // The table made from the text of such a file.
    static RegionTable parseRDAList(const QString& text);
};
