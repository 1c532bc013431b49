#pragma once
#include "contest/regions/RegionTable.h"

// The provinces and territories of Canada in the five ways contests count them. Each set is
// built on first use and kept; the sets share no records.
class CanadianProvinces {
public:
    static const RegionTable& provinces();         // 13: NL joined, NT/NU/YT separate
    static const RegionTable& fourteenProvinces(); // 14: NF and LB separate
    static const RegionTable& eightProvinces();    // 8: MR for the Atlantic provinces, NT for the north
    static const RegionTable& elevenProvinces();   // 11: NT for the north
    static const RegionTable& nineProvinces();     // 9: MAR for the Maritimes, NT for the north

private:
    static void p_addVE1ToDict(RegionTable& dict);
    static void p_addVE2ToDict(RegionTable& dict);
    static void p_addVE3ToDict(RegionTable& dict);
    static void p_addVE4ToDict(RegionTable& dict);
    static void p_addVE5ToDict(RegionTable& dict);
    static void p_addVE6ToDict(RegionTable& dict);
    static void p_addVE7ToDict(RegionTable& dict);
    static void p_addVE8ToDict(RegionTable& dict);
    static void p_addVE9ToDict(RegionTable& dict);
    static void p_addVO1ToDict(RegionTable& dict);
    static void p_addVO2ToDict(RegionTable& dict);
    static void p_addVO1AndVO2ToDict(RegionTable& dict);
    static void p_addVY0ToDict(RegionTable& dict);
    static void p_addVY1ToDict(RegionTable& dict);
    static void p_addVY2ToDict(RegionTable& dict);
    static void p_addMaritimesToDict(RegionTable& dict);
    static void p_addMaritimesAndNLToDict(RegionTable& dict);
    static void p_addTerritoriesToDict(RegionTable& dict);
};
