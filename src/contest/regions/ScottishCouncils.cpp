/*
 * Keeps the council areas as constant rows and turns them into a hash table keyed by the
 * two-letter code. multiplierInfoDict makes one such table through build and returns it by
 * reference from then on, while a direct call of build pays for a new one. The order of the rows
 * has no effect on the table. The title is matched as exact text when records are grouped, so it
 * must be the same in every row to keep them together.
 */
#include "contest/regions/ScottishCouncils.h"

namespace {
// clang-format off
constexpr RegionRow kRows[] = {
    {u"CA", u"City of Aberdeen", u"Scotish Council Areas"},
    {u"AD", u"Aberdeenshire", u"Scotish Council Areas"},
    {u"AN", u"Angus", u"Scotish Council Areas"},
    {u"AB", u"Argyll & Bute", u"Scotish Council Areas"},
    {u"CL", u"Clackmannanshire", u"Scotish Council Areas"},
    {u"DG", u"Dumfries & Galloway", u"Scotish Council Areas"},
    {u"CD", u"City of Dundee", u"Scotish Council Areas"},
    {u"EA", u"East Ayrshire", u"Scotish Council Areas"},
    {u"ED", u"East Dunbartonshire", u"Scotish Council Areas"},
    {u"EL", u"East Lothian", u"Scotish Council Areas"},
    {u"ER", u"East Renfrewshire", u"Scotish Council Areas"},
    {u"CE", u"City of Edinburgh", u"Scotish Council Areas"},
    {u"OH", u"Outer Hebrides", u"Scotish Council Areas"},
    {u"FK", u"Falkirk", u"Scotish Council Areas"},
    {u"FI", u"Fife", u"Scotish Council Areas"},
    {u"CG", u"City of Glasgow", u"Scotish Council Areas"},
    {u"HI", u"Highland", u"Scotish Council Areas"},
    {u"IC", u"Inverclyde", u"Scotish Council Areas"},
    {u"ML", u"Midlothian", u"Scotish Council Areas"},
    {u"MO", u"Moray", u"Scotish Council Areas"},
    {u"NA", u"North Ayrshire", u"Scotish Council Areas"},
    {u"NL", u"North Lanarkshire", u"Scotish Council Areas"},
    {u"OR", u"Orkney", u"Scotish Council Areas"},
    {u"PK", u"Perth & Kinross", u"Scotish Council Areas"},
    {u"RE", u"Renfrewshire", u"Scotish Council Areas"},
    {u"SB", u"Scottish Borders", u"Scotish Council Areas"},
    {u"SH", u"Shetland", u"Scotish Council Areas"},
    {u"SA", u"South Ayrshire", u"Scotish Council Areas"},
    {u"SL", u"South Lanarkshire", u"Scotish Council Areas"},
    {u"ST", u"Stirling", u"Scotish Council Areas"},
    {u"WD", u"West Dunbartonshire", u"Scotish Council Areas"},
    {u"WL", u"West Lothian", u"Scotish Council Areas"},
};
// clang-format on
} // namespace

const RegionTable& ScottishCouncils::multiplierInfoDict()
{
    // Initialising a local static is thread-safe: threads that arrive during the first call wait
    // until the table is complete.
    static const RegionTable table = build();
    return table;
}

RegionTable ScottishCouncils::build()
{
    // The span takes its length from the array, so a row can be added without changing a count.
    return RegionTables::build(std::span(kRows));
}
