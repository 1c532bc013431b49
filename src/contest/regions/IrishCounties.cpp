/*
 * Supplies the Irish counties as a region table with one record for each of 32 three-letter codes.
 * The accessor fills a local static from the build function on its first call and hands out a
 * reference to it from then on.
 */
#include "contest/regions/IrishCounties.h"

const RegionTable& IrishCounties::irishCounties()
{
    static const RegionTable table = buildTable();
    return table;
}

RegionTable IrishCounties::buildTable()
{
    const char16_t* t = u"Ireland Counties";
    // The width of 17 is that of the longest name, "Derry/Londonderry", which gets no blanks;
    // "Cork" gets 13. A new row needs the same padding, and a comparison with a plain name has to
    // trim first.
    return RegionTables::build({
        {u"ANT", u"Antrim           ", t}, {u"ARM", u"Armagh           ", t},
        {u"CAR", u"Carlow           ", t}, {u"CAV", u"Cavan            ", t},
        {u"CLA", u"Clare            ", t}, {u"COR", u"Cork             ", t},
        {u"DER", u"Derry/Londonderry", t}, {u"DON", u"Donegal          ", t},
        {u"DOW", u"Down             ", t}, {u"DUB", u"Dublin           ", t},
        {u"FER", u"Fermanagh        ", t}, {u"GAL", u"Galway           ", t},
        {u"KER", u"Kerry            ", t}, {u"KLD", u"Kildare          ", t},
        {u"KLK", u"Kilkenny         ", t}, {u"LAO", u"Laois            ", t},
        {u"LEI", u"Leitrim          ", t}, {u"LIM", u"Limerick         ", t},
        {u"LON", u"Longford         ", t}, {u"LOU", u"Louth            ", t},
        {u"MAY", u"Mayo             ", t}, {u"MEA", u"Meath            ", t},
        {u"MON", u"Monaghan         ", t}, {u"OFF", u"Offaly           ", t},
        {u"ROS", u"Roscommon        ", t}, {u"SLI", u"Sligo            ", t},
        {u"TIP", u"Tipperary        ", t}, {u"TYR", u"Tyrone           ", t},
        {u"WAT", u"Waterford        ", t}, {u"WES", u"Westmeath        ", t},
        {u"WEX", u"Wexford          ", t}, {u"WIC", u"Wicklowa         ", t},
    });
}
