#include "contest/regions/SerbianCounties.h"

namespace {
// clang-format off
constexpr RegionRow kRows[] = {
    {u"BGD", u"Beograd", u"Serbia Counties"},
    {u"BOR", u"Borski", u"Serbia Counties"},
    {u"BRA", u"Branic\u030Cevski", u"Serbia Counties"},
    {u"JAB", u"Jablanic\u030Cki", u"Serbia Counties"},
    {u"JBB", u"Juz\u030Cnobac\u030Cki", u"Serbia Counties"},
    {u"JBN", u"Juz\u030Cnobanatski", u"Serbia Counties"},
    {u"KMO", u"Kosovsko-mitrovac\u030Cki", u"Serbia Counties"},
    {u"KOL", u"Kolubarski", u"Serbia Counties"},
    {u"KOS", u"Kosovski", u"Serbia Counties"},
    {u"KPO", u"Kosovsko-pomoravski", u"Serbia Counties"},
    {u"MAC", u"Mac\u030Cvanski", u"Serbia Counties"},
    {u"MOR", u"Moravic\u030Cki", u"Serbia Counties"},
    {u"NIS", u"Nis\u030Cavski", u"Serbia Counties"},
    {u"PCI", u"Pc\u030Cinjski", u"Serbia Counties"},
    {u"PEC", u"Pec\u0301ki", u"Serbia Counties"},
    {u"PIR", u"Pirotski", u"Serbia Counties"},
    {u"POD", u"Podunavski", u"Serbia Counties"},
    {u"POM", u"Pomoravski", u"Serbia Counties"},
    {u"PRI", u"Prizrensk i", u"Serbia Counties"},
    {u"RAN", u"Rasinski", u"Serbia Counties"},
    {u"RAS", u"Ras\u030Cki", u"Serbia Counties"},
    {u"SBB", u"Severnobac\u030Cki", u"Serbia Counties"},
    {u"SBN", u"Srednjebanatski", u"Serbia Counties"},
    {u"SBT", u"Severnobanatski", u"Serbia Counties"},
    {u"SRM", u"Sremski", u"Serbia Counties"},
    {u"SUM", u"S\u030Cumadijsk i", u"Serbia Counties"},
    {u"TOP", u"Toplic\u030Cki", u"Serbia Counties"},
    {u"ZAJ", u"Zajec\u030Carski", u"Serbia Counties"},
    {u"ZBB", u"Zapadnobac\u030Cki", u"Serbia Counties"},
    {u"ZLA", u"Zlatiborski", u"Serbia Counties"},
};
// clang-format on
} // namespace

const RegionTable& SerbianCounties::counties()
{
    // Callers share this one object by reference; to trim or extend it they need a copy.
    static const RegionTable table = build();
    return table;
}

RegionTable SerbianCounties::build()
{
    // A repeated code would not be reported: the later row would replace the earlier one.
    return RegionTables::build(std::span(kRows));
}
