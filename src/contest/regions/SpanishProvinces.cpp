/*
 * Builds the table of Spanish provinces from the included group rows, either through a keeper that
 * lives in a function-local static or afresh over a caller's country lookup; both paths run the
 * same CountryRecordCopies::build.
 */
#include "contest/regions/SpanishProvinces.h"

#include "contest/regions/CountryRecordCopies.h"

namespace {
using CountryRecordCopies::Group;
#include "contest/regions/SpanishProvincesData.inc"
} // namespace

RegionTable SpanishProvinces::multiplierInfoDict()
{
    static CountryRecordCopies::KeptTable kept("Spanish provinces");
    return kept.get([] {
        return CountryRecordCopies::build(kSpanishGroups, std::size(kSpanishGroups),
                                          CountryRecordCopies::countryForCall());
    });
}

RegionTable
SpanishProvinces::buildTable(const std::function<MultiplierInfoPtr(const QString&)>& countryForCall)
{
    return CountryRecordCopies::build(kSpanishGroups, std::size(kSpanishGroups), countryForCall).table;
}
