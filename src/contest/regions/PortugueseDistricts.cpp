/*
 * Hands the included district groups to the shared country-record builder, either behind one
 * holder that serves every call or as a new table over a lookup the caller supplies.
 */
#include "contest/regions/PortugueseDistricts.h"

#include "contest/regions/CountryRecordCopies.h"

namespace {
using CountryRecordCopies::Group;
#include "contest/regions/PortugueseDistrictsData.inc"
} // namespace

RegionTable PortugueseDistricts::multiplierInfoDict()
{
    static CountryRecordCopies::KeptTable kept("Portuguese districts");
    return kept.get([] {
        return CountryRecordCopies::build(kPortugueseGroups, std::size(kPortugueseGroups),
                                          CountryRecordCopies::countryForCall());
    });
}

RegionTable
PortugueseDistricts::buildTable(const std::function<MultiplierInfoPtr(const QString&)>& countryForCall)
{
    // Takes only the table from the build result; the holder above receives the whole result.
    return CountryRecordCopies::build(kPortugueseGroups, std::size(kPortugueseGroups), countryForCall).table;
}
