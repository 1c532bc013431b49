/*
 * Expands a compact list of call areas, each with its province codes in one string, into one
 * record per province. The accessor keeps the result for the life of the process, and a small map
 * beside it leads a second abbreviation to the one in the table.
 */
#include "contest/regions/ItalianProvinces.h"

#include <QStringList>

const RegionTable& ItalianProvinces::multipliers()
{
    static const RegionTable table = buildTable();
    return table;
}

RegionTable ItalianProvinces::buildTable()
{
    const struct {
        const char16_t* area;
        const char16_t* codes;
    } groups[] = {
        {u"I1 ", u"AL AT BI CN GE IM NO SP SV TO VB VC"},
        {u"IX1", u"AO"},
        {u"I2 ", u"BG BS CO CR LC LO MB MI MN PV SO VA"},
        {u"I3 ", u"BL PD RO TV VE VI VR"},
        {u"IN3", u"BZ TN"},
        {u"IV3", u"GO PN TS UD"},
        {u"I4 ", u"BO FC FE MO PC PR RA RE RN"},
        {u"I5 ", u"AR FI GR LI LU MS PI PO PT SI"},
        {u"I6 ", u"AN AP AQ CH FM MC PE PS TE"},
        {u"I7 ", u"BA BR BT FG LE MT TA"},
        {u"I8 ", u"AV BN CB CE CS CZ IS KR NA PZ RC SA VV"},
        {u"I0 ", u"FR LT PG RI RM TR VT"},
        {u"IT9", u"AG CL CT EN ME PA RG SR TP"},
        {u"IS0", u"CA CI NU OG OR OT SS VS"},
    };
    RegionTable d;
    for (const auto& g : groups) {
        const QString area = QString::fromUtf16(g.area);
        // This split keeps empty parts, so exactly one blank may stand between codes: two in a row
        // would add a record with an empty code. "BZ TN" gives two records, both with area "IN3".
        const QStringList codes = QString::fromUtf16(g.codes).split(QLatin1Char(' '));
        for (const QString& code : codes) {
            auto r = std::make_shared<MultiplierInfo>();
            r->area = area;
            r->code = code;
            RegionTables::insert(d, std::move(r));
        }
    }
    return d;
}

const AlternateCodeMap& ItalianProvinces::alternateCodes()
{
    // PS is a row of the I6 group; PU is no row and is reached through this map alone.
    static const AlternateCodeMap map = {{QStringLiteral("PU"), QStringLiteral("PS")}};
    return map;
}
