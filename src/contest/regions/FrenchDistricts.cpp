/*
 * Joins two sources into one table: fixed rows for the metropolitan departments and clones of
 * country records for the overseas entities. Both public methods go through buildFrench;
 * multipliers() adds the program's country lookup and a KeptTable, which keeps the result only
 * when no overseas record was missing.
 */
#include "contest/regions/FrenchDistricts.h"

#include "contest/regions/CountryRecordCopies.h"

namespace {
#include "contest/regions/FrenchDistrictsData.inc"

using CountryRecordCopies::Group;
constexpr const char16_t* kOverseas = u"French Overseas Departments and Territories";
// Each overseas entity keeps the country file's own code and name: the rows name nothing.
const Group kOverseasGroups[] = {
    {kOverseas, u"FG", u"FG", {}}, {kOverseas, u"FH", u"FH", {}}, {kOverseas, u"FK", u"FK", {}},
    {kOverseas, u"FM", u"FM", {}}, {kOverseas, u"FO", u"FO", {}}, {kOverseas, u"FP", u"FP", {}},
    {kOverseas, u"FR", u"FR", {}}, {kOverseas, u"FW", u"FW", {}}, {kOverseas, u"FY", u"FY", {}},
};
} // namespace

namespace {
CountryRecordCopies::Build buildFrench(const CountryRecordCopies::Lookup& lookup)
{
    CountryRecordCopies::Build b;
    b.table = RegionTables::build(
        std::vector<RegionRow>(std::begin(kMetropolitanRows), std::end(kMetropolitanRows)));
    // CountryRecordCopies::build makes one record per row and these groups have no rows, so it
    // would add nothing; the copy is made here instead.
    for (const Group& g : kOverseasGroups) {
        const QString code = QString::fromUtf16(g.key);
        const MultiplierInfoPtr country = lookup ? lookup(code) : nullptr;
        if (!country) {
            b.missing << code;
            continue;
        }
        auto r = std::make_shared<MultiplierInfo>(country->copy());
        // Only the title changes; code and name stay the country's own.
        r->area = QString::fromUtf16(g.title);
        RegionTables::insert(b.table, std::move(r));
    }
    return b;
}
} // namespace

RegionTable FrenchDistricts::multipliers()
{
    static CountryRecordCopies::KeptTable kept("French departments");
    // If only FG is missing, the caller still gets all other entries, and the next call builds
    // again.
    return kept.get([] { return buildFrench(CountryRecordCopies::countryForCode()); });
}

RegionTable
FrenchDistricts::buildTable(const std::function<MultiplierInfoPtr(const QString&)>& countryForCode)
{
    return buildFrench(countryForCode).table;
}
