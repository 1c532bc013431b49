/*
 * Supplies the 26 German district letters as a region table that is built on first use and then
 * shared by reference. The accessor keeps one table in a local static, while the build function
 * turns the rows into a separate table on each call.
 */
#include "contest/regions/GermanDOKs.h"

const RegionTable& GermanDOKs::germanDOKs()
{
    static const RegionTable table = buildTable();
    return table;
}

RegionTable GermanDOKs::buildTable()
{
    // One title pointer serves every row, so the 26 records cannot differ in their title.
    const char16_t* t = u"Ortsverb\u00E4nde";
    return RegionTables::build({
        {u"A", u"Baden", t},
        {u"B", u"Franken", t},
        {u"C", u"Oberbayern", t},
        {u"D", u"Berlin", t},
        {u"E", u"Hamburg", t},
        {u"F", u"Hessen", t},
        {u"G", u"K\u00F6ln-Aachen", t},
        {u"H", u"Niedersachsen", t},
        {u"I", u"Nordsee", t},
        {u"J", u"Sonder DOK", t},
        {u"K", u"Rheinland-Pfalz", t},
        {u"L", u"Ruhrgebiet", t},
        {u"M", u"Schleswig-Holstein", t},
        {u"N", u"Westfalen-Nord", t},
        {u"O", u"Westfalen-S\u00FCd", t},
        {u"P", u"W\u00FCrttemberg", t},
        {u"Q", u"Saar", t},
        {u"R", u"Nordrhein", t},
        {u"S", u"Sachsen", t},
        {u"T", u"Schwaben", t},
        {u"U", u"Bayern-Ost", t},
        {u"V", u"Mecklenburg-Vorpommern", t},
        {u"W", u"Sachsen-Anhalt", t},
        {u"X", u"Th\u00FCringen", t},
        {u"Y", u"Brandenburg", t},
        {u"Z", u"VFDB", t},
    });
}
