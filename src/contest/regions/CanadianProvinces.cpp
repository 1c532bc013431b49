/*
 * Builds five tables of Canadian multipliers from a common stock of one-entry steps. Each step
 * adds one record with its code, name and, where given, position; each public method runs its own
 * choice of steps inside a function-local static. The tables differ in the areas they join:
 * Newfoundland with Labrador, the Atlantic provinces, the northern territories.
 */
#include "contest/regions/CanadianProvinces.h"

namespace {
const QString kTitle = QStringLiteral("Canadian Provinces");

// A new record (never shared between sets); 0/0 means no position.
void add(RegionTable& dict, const char16_t* code, const char16_t* name, double lat = 0, double lon = 0)
{
    auto r = RegionTables::makeRecord(QString::fromUtf16(code), QString::fromUtf16(name), kTitle);
    // Degrees, north and east positive: Nova Scotia's longitude of -62.9 lies west of Greenwich.
    r->latitude = lat;
    r->longitude = lon;
    // r is given up here, so every field has to be set before this line.
    RegionTables::insert(dict, std::move(r));
}
} // namespace

void CanadianProvinces::p_addVE1ToDict(RegionTable& d)
{
    add(d, u"NS", u"Nova Scotia", 45.17439, -62.909092);
}
void CanadianProvinces::p_addVE2ToDict(RegionTable& d)
{
    add(d, u"QC", u"Quebec", 53.29159, -71.516424);
}
void CanadianProvinces::p_addVE3ToDict(RegionTable& d)
{
    add(d, u"ON", u"Ontario", 50.226894, -85.945399);
}
void CanadianProvinces::p_addVE4ToDict(RegionTable& d)
{
    add(d, u"MB", u"Manitoba", 55.123244, -97.383245);
}
void CanadianProvinces::p_addVE5ToDict(RegionTable& d)
{
    add(d, u"SK", u"Saskatchewan", 54.741636, -105.9866);
}
void CanadianProvinces::p_addVE6ToDict(RegionTable& d)
{
    add(d, u"AB", u"Alberta", 55.58327, -114.948143);
}
void CanadianProvinces::p_addVE7ToDict(RegionTable& d)
{
    add(d, u"BC", u"British Columbia", 54.917034, -125.952733);
}
void CanadianProvinces::p_addVE8ToDict(RegionTable& d)
{
    add(d, u"NT", u"Northwest Territories", 64.934729, -122.206725);
}
void CanadianProvinces::p_addVE9ToDict(RegionTable& d)
{
    add(d, u"NB", u"New Brunswick", 46.600715, -66.235257);
}
// Newfoundland is the island (south-east), Labrador the mainland (north-west).
void CanadianProvinces::p_addVO1ToDict(RegionTable& d)
{
    add(d, u"NF", u"Newfoundland", 48.559263, -56.1597432);
}
void CanadianProvinces::p_addVO2ToDict(RegionTable& d)
{
    add(d, u"LB", u"Labrador", 53.640213, -60.14177);
}
void CanadianProvinces::p_addVO1AndVO2ToDict(RegionTable& d)
{
    // The joined entry takes Labrador's position, not a midpoint. A set uses either this step or
    // the VO1 and VO2 pair; with both, the same area would be listed twice.
    add(d, u"NL", u"Newfoundland and Labrador", 53.640213, -60.14177);
}
void CanadianProvinces::p_addVY0ToDict(RegionTable& d)
{
    add(d, u"NU", u"Nunavut", 66.119197, -99.544507);
}
void CanadianProvinces::p_addVY1ToDict(RegionTable& d)
{
    add(d, u"YT", u"Yukon", 64.285062, -136.197735);
}
void CanadianProvinces::p_addVY2ToDict(RegionTable& d)
{
    add(d, u"PE", u"Prince Edward Island", 46.403708, -63.32804);
}
void CanadianProvinces::p_addMaritimesToDict(RegionTable& d)
{
    // No position is passed, so latitude and longitude stay 0/0, as in the next two steps.
    add(d, u"MAR", u"Maritimes");
}
void CanadianProvinces::p_addMaritimesAndNLToDict(RegionTable& d)
{
    // Same name as the MAR entry but another code and a wider area: the set that uses it has no
    // separate entry for Newfoundland and Labrador.
    add(d, u"MR", u"Maritimes");
}
void CanadianProvinces::p_addTerritoriesToDict(RegionTable& d)
{
    // NT is also the code of the Northwest Territories step, so a set takes one or the other. The
    // sets that use this one leave out NU and YT as well.
    add(d, u"NT", u"Northern Territories");
}

const RegionTable& CanadianProvinces::provinces()
{
    // The lambda fills a local table and returns it whole, so no caller sees it half built. Nine
    // VE steps, NL, NU, YT and PE give 13.
    static const RegionTable table = [] {
        RegionTable d;
        p_addVE1ToDict(d);
        p_addVE2ToDict(d);
        p_addVE3ToDict(d);
        p_addVE4ToDict(d);
        p_addVE5ToDict(d);
        p_addVE6ToDict(d);
        p_addVE7ToDict(d);
        p_addVE8ToDict(d);
        p_addVE9ToDict(d);
        p_addVO1AndVO2ToDict(d);
        p_addVY0ToDict(d);
        p_addVY1ToDict(d);
        p_addVY2ToDict(d);
        return d;
    }();
    return table;
}

const RegionTable& CanadianProvinces::fourteenProvinces()
{
    // The 13 entries less the joined NL, plus NF and LB, make 14.
    static const RegionTable table = [] {
        RegionTable d;
        p_addVE1ToDict(d);
        p_addVE2ToDict(d);
        p_addVE3ToDict(d);
        p_addVE4ToDict(d);
        p_addVE5ToDict(d);
        p_addVE6ToDict(d);
        p_addVE7ToDict(d);
        p_addVE8ToDict(d);
        p_addVE9ToDict(d);
        p_addVO1ToDict(d);
        p_addVO2ToDict(d);
        p_addVY0ToDict(d);
        p_addVY1ToDict(d);
        p_addVY2ToDict(d);
        return d;
    }();
    return table;
}

const RegionTable& CanadianProvinces::eightProvinces()
{
    // MR takes the place of NS, NB, PE and NL, and one NT that of NT, NU and YT: 13 - 3 - 2 = 8.
    static const RegionTable table = [] {
        RegionTable d;
        p_addMaritimesAndNLToDict(d);
        p_addVE2ToDict(d);
        p_addVE3ToDict(d);
        p_addVE4ToDict(d);
        p_addVE5ToDict(d);
        p_addVE6ToDict(d);
        p_addVE7ToDict(d);
        p_addTerritoriesToDict(d);
        return d;
    }();
    return table;
}

const RegionTable& CanadianProvinces::elevenProvinces()
{
    // Only the north is joined here: one NT replaces NT, NU and YT, so 13 - 2 = 11.
    static const RegionTable table = [] {
        RegionTable d;
        p_addVO1AndVO2ToDict(d);
        p_addVE1ToDict(d);
        p_addVE2ToDict(d);
        p_addVE3ToDict(d);
        p_addVE4ToDict(d);
        p_addVE5ToDict(d);
        p_addVE6ToDict(d);
        p_addVE7ToDict(d);
        p_addVE9ToDict(d);
        p_addTerritoriesToDict(d);
        p_addVY2ToDict(d);
        return d;
    }();
    return table;
}

const RegionTable& CanadianProvinces::nineProvinces()
{
    // MAR replaces NS, NB and PE while NL keeps its own entry, and the north is joined: 13 - 2 - 2
    // = 9.
    static const RegionTable table = [] {
        RegionTable d;
        p_addVO1AndVO2ToDict(d);
        p_addMaritimesToDict(d);
        p_addVE2ToDict(d);
        p_addVE3ToDict(d);
        p_addVE4ToDict(d);
        p_addVE5ToDict(d);
        p_addVE6ToDict(d);
        p_addVE7ToDict(d);
        p_addTerritoriesToDict(d);
        return d;
    }();
    return table;
}
