/*
 * Supplies the New Zealand branches as a region table made from a constant row list. The rows are
 * grouped by title: three districts, then the branches in recess, then a single row under "Other".
 * The build function passes them to the shared builder, and the accessor calls it once and returns
 * the kept table.
 */
#include "contest/regions/NZARTBranches.h"

namespace {
// clang-format off
constexpr RegionRow kRows[] = {
    {u"02", u"Auckland Amateur Radio Club (Inc)", u"New Zealand Northern District"},
    {u"03", nullptr, u"New Zealand Northern District"},
    {u"04", nullptr, u"New Zealand Northern District"},
    {u"10", nullptr, u"New Zealand Northern District"},
    {u"12", nullptr, u"New Zealand Northern District"},
    {u"17", nullptr, u"New Zealand Northern District"},
    {u"21", nullptr, u"New Zealand Northern District"},
    {u"28", nullptr, u"New Zealand Northern District"},
    {u"29", nullptr, u"New Zealand Northern District"},
    {u"33", nullptr, u"New Zealand Northern District"},
    {u"39", nullptr, u"New Zealand Northern District"},
    {u"40", nullptr, u"New Zealand Northern District"},
    {u"41", nullptr, u"New Zealand Northern District"},
    {u"43", u"Waihi and Districts Amateur Radio Club ( 43 ) Inc.", u"New Zealand Northern District"},
    {u"51", nullptr, u"New Zealand Northern District"},
    {u"53", nullptr, u"New Zealand Northern District"},
    {u"55", nullptr, u"New Zealand Northern District"},
    {u"60", nullptr, u"New Zealand Northern District"},
    {u"65", nullptr, u"New Zealand Northern District"},
    {u"66", nullptr, u"New Zealand Northern District"},
    {u"67", nullptr, u"New Zealand Northern District"},
    {u"71", nullptr, u"New Zealand Northern District"},
    {u"72", nullptr, u"New Zealand Northern District"},
    {u"78", nullptr, u"New Zealand Northern District"},
    {u"80", nullptr, u"New Zealand Northern District"},
    {u"81", nullptr, u"New Zealand Northern District"},
    {u"83", nullptr, u"New Zealand Northern District"},
    {u"84", nullptr, u"New Zealand Northern District"},
    {u"85", nullptr, u"New Zealand Northern District"},
    {u"86", nullptr, u"New Zealand Northern District"},
    {u"88", nullptr, u"New Zealand Northern District"},
    {u"89", nullptr, u"New Zealand Northern District"},
    {u"01", u"Ashburton Amateur Radio Club", u"New Zealand Midlands District"},
    {u"05", nullptr, u"New Zealand Midlands District"},
    {u"34", nullptr, u"New Zealand Midlands District"},
    {u"49", nullptr, u"New Zealand Midlands District"},
    {u"56", nullptr, u"New Zealand Midlands District"},
    {u"62", nullptr, u"New Zealand Midlands District"},
    {u"68", nullptr, u"New Zealand Midlands District"},
    {u"CARDS", u"Canterbury Amateur Radio Development Society (Inc)", u"New Zealand Midlands District"},
    {u"08", u"Eastern Southland", u"New Zealand Southern District"},
    {u"30", nullptr, u"New Zealand Southern District"},
    {u"35", nullptr, u"New Zealand Southern District"},
    {u"37", u"NZART Southland Branch\u00A0 (Inc)", u"New Zealand Southern District"},
    {u"61", nullptr, u"New Zealand Southern District"},
    {u"64", nullptr, u"New Zealand Southern District"},
    {u"06", u"Tararua", u"Branches in Recess (Not currently active)"},
    {u"09", nullptr, u"Branches in Recess (Not currently active)"},
    {u"14", nullptr, u"Branches in Recess (Not currently active)"},
    {u"15", nullptr, u"Branches in Recess (Not currently active)"},
    {u"19", nullptr, u"Branches in Recess (Not currently active)"},
    {u"31", nullptr, u"Branches in Recess (Not currently active)"},
    {u"32", nullptr, u"Branches in Recess (Not currently active)"},
    {u"36", nullptr, u"Branches in Recess (Not currently active)"},
    {u"38", nullptr, u"Branches in Recess (Not currently active)"},
    {u"44", nullptr, u"Branches in Recess (Not currently active)"},
    {u"45", nullptr, u"Branches in Recess (Not currently active)"},
    {u"52", nullptr, u"Branches in Recess (Not currently active)"},
    {u"54", nullptr, u"Branches in Recess (Not currently active)"},
    {u"57", nullptr, u"Branches in Recess (Not currently active)"},
    {u"58", nullptr, u"Branches in Recess (Not currently active)"},
    {u"59", nullptr, u"Branches in Recess (Not currently active)"},
    {u"73", nullptr, u"Branches in Recess (Not currently active)"},
    {u"75", nullptr, u"Branches in Recess (Not currently active)"},
    {u"76", nullptr, u"Branches in Recess (Not currently active)"},
    {u"77", nullptr, u"Branches in Recess (Not currently active)"},
    {u"79", nullptr, u"Branches in Recess (Not currently active)"},
    {u"999", u"Fake Test Branch", u"Branches in Recess (Not currently active)"},
    {u"00", u"Home Station", u"Other"},
};
// clang-format on
} // namespace

// Callers get a reference to the one kept table, so they may hold on to it and to its records
// without copying. It is const, and a caller that wants to change entries has to work on a table
// of its own from build().
const RegionTable& NZARTBranches::multipliers()
{
    // A local static is initialised on the first call, not at program start, so a run that never
    // asks for the branches does not pay for the 69 records.
    static const RegionTable table = build();
    return table;
}

// Reads nothing but the constant rows, so it can run before, after or during the first call of the
// accessor without affecting the kept table.
RegionTable NZARTBranches::build()
{
    // The span takes its length from the array, so a new row needs no count to be changed. Codes
    // are texts of differing length: "02" has its leading zero, and "CARDS" is no number, so they
    // must not be converted to integers. Of the 69 rows, 60 pass nullptr as the name. The name of
    // branch 37 contains a no-break space before an ordinary one, which matters when names are
    // compared.
    return RegionTables::build(std::span(kRows));
}
