/*
 * Turns a fixed list of section rows into a region table with one record per row. buildTable()
 * does the work and gives the caller a table of its own; multipliers() runs it once for a
 * function-local static and hands out a reference to that. The rows exist only while buildTable()
 * runs, since every text is copied into the records.
 */
#include "contest/regions/UBASections.h"

namespace {
// Each text must end in a zero character, because the conversion below gets no length and reads up
// to that end.
struct SectionRow {
    const char16_t* code;
    const char16_t* name; // nullptr: no name known here, the record keeps "Unknown"
    const char16_t* area;
};
} // namespace

const RegionTable& UBASections::multipliers()
{
    // The language runs this initialiser once, even when several threads arrive together: the late
    // ones wait until the table is complete.
    static const RegionTable table = buildTable();
    return table;
}

RegionTable UBASections::buildTable()
{
    // One title serves all rows, so a change here reaches every record.
    const char16_t* t = u"UBA Sections";
    const SectionRow rows[] = {
        {u"AAA", u"Antwerpse Actieve Amateurs", t},
        {u"ACC", u"Undefined", t},
        {u"ALT", u"Undefined", t},
        {u"ARC", nullptr, t},
        {u"AST", u"Aalst", t},
        {u"ATH", nullptr, t},
        {u"ATO", nullptr, t},
        {u"BDX", nullptr, t},
        {u"BFA", u"Undefined", t},
        {u"BLW", nullptr, t},
        {u"BRC", nullptr, t},
        {u"BSE", nullptr, t},
        {u"BTS", nullptr, t},
        {u"BXE", nullptr, t},
        {u"CDZ", nullptr, t},
        {u"CLR", u"Charleroi", t},
        {u"CPN", nullptr, t},
        {u"CRD", nullptr, t},
        {u"DNZ", nullptr, t},
        {u"DRC", nullptr, t},
        {u"DST", nullptr, t},
        {u"EKO", nullptr, t},
        {u"ERA", nullptr, t},
        {u"GBN", nullptr, t},
        {u"GBX", nullptr, t},
        {u"GDV", nullptr, t},
        {u"GNT", u"Gent", t},
        {u"GTM", nullptr, t},
        {u"HAC", nullptr, t},
        {u"HCC", nullptr, t},
        {u"HOB", nullptr, t},
        {u"HRT", nullptr, t},
        {u"IPR", u"Ieper", t},
        {u"KSD", nullptr, t},
        {u"KTK", u"Kortrijk", t},
        {u"LGE", u"Li\u00E8ge", t},
        {u"LIR", nullptr, t},
        {u"LLV", u"La Louvi\u00E8re", t},
        {u"LUS", nullptr, t},
        {u"LVN", u"Leuven", t},
        {u"MCL", u"Mechelen", t},
        {u"MLB", nullptr, t},
        {u"MNS", u"Mons", t},
        {u"MTT", nullptr, t},
        {u"MWV", nullptr, t},
        {u"NBT", nullptr, t},
        {u"NLB", nullptr, t},
        {u"NMR", u"Namur", t},
        {u"NNV", nullptr, t},
        {u"NOK", nullptr, t},
        {u"NOL", nullptr, t},
        {u"ODE", nullptr, t},
        {u"ONZ", nullptr, t},
        {u"ORA", nullptr, t},
        {u"OSA", u"Antwerpen", t},
        {u"OSB", nullptr, t},
        {u"OST", u"Oostende", t},
        {u"RAC", nullptr, t},
        {u"RAF", u"Undefined", t},
        {u"RAM", nullptr, t},
        {u"RAT", nullptr, t},
        {u"RBO", u"Eupen", t},
        {u"RCA", nullptr, t},
        {u"RCB", nullptr, t},
        {u"RCN", nullptr, t},
        {u"REM", nullptr, t},
        {u"RST", u"Undefined", t},
        {u"RSX", nullptr, t},
        {u"SBS", nullptr, t},
        {u"SNW", nullptr, t},
        {u"THN", nullptr, t},
        {u"TLS", nullptr, t},
        {u"TOR", nullptr, t},
        {u"TRA", nullptr, t},
        {u"TRC", nullptr, t},
        {u"TRK", nullptr, t},
        {u"TWS", u"Together We\u2019re Strong", t},
        {u"UBA", u"Undefined", t},
        {u"VHF", u"Antwerpen VHF", t},
        {u"WLD", nullptr, t},
        {u"WRA", u"Undefined", t},
        {u"WRC", u"West-vlaamse Radio Club", t},
        {u"WTN", nullptr, t},
        {u"WTO", nullptr, t},
        {u"XXX", u"Not member of UBA", t},
        {u"ZLB", nullptr, t},
        {u"ZLZ", nullptr, t},
        {u"ZTM", u"Zottegem", t},
    };
    RegionTable d;
    for (const SectionRow& row : rows) {
        auto r = std::make_shared<MultiplierInfo>();
        r->area = QString::fromUtf16(row.area);
        r->code = QString::fromUtf16(row.code);
        // Converting a null pointer would put an empty text over the name the record starts with.
        // Skipping the assignment keeps that default for ARC, while ACC really gets the text
        // "Undefined" from its row.
        if (row.name)
            r->name = QString::fromUtf16(row.name);
        // Set every field before this step: the pointer is handed over here and r must not be used
        // afterwards.
        RegionTables::insert(d, std::move(r));
    }
    return d;
}
