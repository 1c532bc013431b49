/*
 * Builds a region table of district codes whose names are composed at build time from a place and
 * a country tag, then padded to one width. The static rows feed buildTable(), which returns a new
 * table on every call; the public accessor keeps the result of one such call and returns a
 * reference to it. Nothing else is shared between calls.
 */
#include "contest/regions/UKEIDistricts.h"

namespace {
// One district as raw text. Place and tag stay apart here and are joined only in buildTable(), so
// neither should carry the dash or any padding itself.
struct DistrictRow {
    const char16_t* code;
    const char16_t* place;
    const char16_t* tag; // nullptr: London, no tag
};

// All countries share one table keyed by code, so a new code must differ from those in every
// block, not just its own. The tag is plain text for display and need not be a single prefix: the
// TD row has "G/GM" and its name becomes "Tweed - G/GM" before padding.
constexpr DistrictRow kRows[] = {
    // England (G)
    {u"AL", u"St. Albans", u"G"},
    {u"BA", u"Bath", u"G"},
    {u"BB", u"Blackburn", u"G"},
    {u"BD", u"Bradford", u"G"},
    {u"BH", u"Bournemouth", u"G"},
    {u"BL", u"Bolton", u"G"},
    {u"BM", u"Birmingham", u"G"},
    {u"BN", u"Brighton", u"G"},
    {u"BR", u"Bromley", u"G"},
    {u"BS", u"Bristol", u"G"},
    {u"CA", u"Carlisle", u"G"},
    {u"CB", u"Cambridge", u"G"},
    {u"CH", u"Chester", u"G"},
    {u"CM", u"Chelmsford", u"G"},
    {u"CO", u"Colchester", u"G"},
    {u"CR", u"Croydon", u"G"},
    {u"CT", u"Canterbury", u"G"},
    {u"CV", u"Coventry", u"G"},
    {u"CW", u"Crewe", u"G"},
    {u"DA", u"Dartford", u"G"},
    {u"DE", u"Derby", u"G"},
    {u"DH", u"Durham", u"G"},
    {u"DL", u"Darlington", u"G"},
    {u"DN", u"Doncaster", u"G"},
    {u"DT", u"Dorchester", u"G"},
    {u"DY", u"Dudley", u"G"},
    {u"EN", u"Enfield", u"G"},
    {u"EX", u"Exeter", u"G"},
    {u"FY", u"Blackpool", u"G"},
    {u"GL", u"Gloucester", u"G"},
    {u"GU", u"Guildford", u"G"},
    {u"HA", u"Harrow", u"G"},
    {u"HD", u"Huddersfield", u"G"},
    {u"HG", u"Harrogate", u"G"},
    {u"HP", u"Hemel Hempstead", u"G"},
    {u"HR", u"Hereford", u"G"},
    {u"HU", u"Hull", u"G"},
    {u"HX", u"Halifax", u"G"},
    {u"IG", u"Ilford", u"G"},
    {u"IP", u"Ipswich", u"G"},
    {u"KT", u"Kingston on Thames", u"G"},
    {u"LA", u"Lancaster", u"G"},
    {u"LE", u"Leicester", u"G"},
    {u"LN", u"Lincoln", u"G"},
    {u"LP", u"Liverpool", u"G"},
    {u"LS", u"Leeds", u"G"},
    {u"LU", u"Luton", u"G"},
    {u"ME", u"Medway", u"G"},
    {u"MK", u"Milton Keynes", u"G"},
    {u"MR", u"Manchester", u"G"},
    {u"NE", u"Newcastle upon Tyne", u"G"},
    {u"NG", u"Nottingham", u"G"},
    {u"NK", u"Norwich", u"G"},
    {u"NN", u"Northampton", u"G"},
    {u"OL", u"Oldham", u"G"},
    {u"OX", u"Oxford", u"G"},
    {u"PE", u"Peterborough", u"G"},
    {u"PL", u"Plymouth", u"G"},
    {u"PO", u"Portsmouth", u"G"},
    {u"PR", u"Preston", u"G"},
    {u"RG", u"Reading", u"G"},
    {u"RH", u"Redhill", u"G"},
    {u"RM", u"Romford", u"G"},
    {u"SD", u"Sheffield", u"G"},
    {u"SG", u"Stevenage", u"G"},
    {u"SK", u"Stockport", u"G"},
    {u"SL", u"Slough", u"G"},
    {u"SM", u"Sutton", u"G"},
    {u"SN", u"Swindon", u"G"},
    {u"SO", u"Southampton", u"G"},
    {u"SP", u"Salisbury", u"G"},
    {u"SR", u"Sunderland", u"G"},
    {u"SS", u"Southend on Sea", u"G"},
    {u"ST", u"Stoke on Trent", u"G"},
    {u"SY", u"Shrewsbury", u"G"},
    {u"TA", u"Taunton", u"G"},
    {u"TF", u"Telford", u"G"},
    {u"TN", u"Tonbridge", u"G"},
    {u"TQ", u"Torquay", u"G"},
    {u"TR", u"Truro", u"G"},
    {u"TS", u"Teeside", u"G"},
    {u"TW", u"Twickenham", u"G"},
    {u"UB", u"Uxbridge", u"G"},
    {u"WA", u"Warrington", u"G"},
    {u"WD", u"Watford", u"G"},
    {u"WF", u"Wakefield", u"G"},
    {u"WN", u"Wigan", u"G"},
    {u"WR", u"Worcester", u"G"},
    {u"WS", u"Walsall", u"G"},
    {u"WV", u"Wolverhampton", u"G"},
    {u"YO", u"York", u"G"},
    // Scotland (GM)
    {u"AB", u"Aberdeen", u"GM"},
    {u"DD", u"Dundee", u"GM"},
    {u"DG", u"Dumfries", u"GM"},
    {u"EH", u"Edinburgh", u"GM"},
    {u"FK", u"Falkirk", u"GM"},
    {u"GS", u"Glasgow", u"GM"},
    {u"HS", u"Outer Hebrides", u"GM"},
    {u"IV", u"Inverness", u"GM"},
    {u"KA", u"Kilmarnock", u"GM"},
    {u"KW", u"Orkney Islands", u"GM"},
    {u"KY", u"Kirkcaldy", u"GM"},
    {u"ML", u"Motherwell", u"GM"},
    {u"PA", u"Paisley", u"GM"},
    {u"PH", u"Perth", u"GM"},
    {u"ZE", u"Shetland Islands", u"GM"},
    // Wales (GW)
    {u"CF", u"Cardiff", u"GW"},
    {u"LD", u"Llandrindod Wells", u"GW"},
    {u"LL", u"Llandudno", u"GW"},
    {u"NP", u"Newport", u"GW"},
    {u"SA", u"Swansea", u"GW"},
    // Northern Ireland (GI)
    {u"AN", u"Antrim", u"GI"},
    {u"AR", u"Armagh", u"GI"},
    {u"DR", u"Derry/Londonderry", u"GI"},
    {u"DW", u"Down", u"GI"},
    {u"FE", u"Fermanagh", u"GI"},
    {u"TY", u"Tyrone", u"GI"},
    // Isle of Man, Jersey, Guernsey, the Border
    {u"IM", u"Isle of Man", u"GD"},
    {u"JE", u"Jersey", u"GJ"},
    {u"GY", u"Guernsey", u"GU"},
    {u"TD", u"Tweed", u"G/GM"},
    // Ireland (EI)
    {u"CE", u"Clare", u"EI"},
    {u"CK", u"Cork", u"EI"},
    {u"CL", u"Carlow", u"EI"},
    {u"CN", u"Cavan", u"EI"},
    {u"DO", u"Donegal", u"EI"},
    {u"DU", u"Dublin", u"EI"},
    {u"GA", u"Galway", u"EI"},
    {u"KD", u"Kildare", u"EI"},
    {u"KE", u"Kerry", u"EI"},
    {u"KI", u"Kilkenny", u"EI"},
    {u"LF", u"Longford", u"EI"},
    {u"LH", u"Louth", u"EI"},
    {u"LI", u"Limerick", u"EI"},
    {u"LO", u"Laois", u"EI"},
    {u"LT", u"Leitrim", u"EI"},
    {u"MA", u"Mayo", u"EI"},
    {u"MO", u"Monaghan", u"EI"},
    {u"MT", u"Meath", u"EI"},
    {u"OF", u"Offaly", u"EI"},
    {u"RO", u"Roscommon", u"EI"},
    {u"SI", u"Sligo", u"EI"},
    {u"TI", u"Tipperary", u"EI"},
    {u"WI", u"Wicklow", u"EI"},
    {u"WM", u"Westmeath", u"EI"},
    {u"WT", u"Waterford", u"EI"},
    {u"WX", u"Wexford", u"EI"},
    // London: no tag
    {u"EC", u"London EC1-4", nullptr},
    {u"EL", u"London E1-18", nullptr},
    {u"NL", u"London N1-22", nullptr},
    {u"NW", u"London NW1-11", nullptr},
    {u"SE", u"London SE1-28", nullptr},
    {u"SW", u"London SW1-20", nullptr},
    {u"WC", u"London WC1-2", nullptr},
    {u"WL", u"London W1-14", nullptr},
};

// Wide enough for the longest name in the rows: "Newcastle upon Tyne" has 19 characters and " - G"
// adds 4, which makes 23 and leaves no blank. A longer place needs a larger width here if the
// names are to stay equally long.
constexpr int kNameWidth = 23;
} // namespace

const RegionTable& UKEIDistricts::unitedKingdomAndIrelandDistrictCodes()
{
    // Built during the first call under the language's guard for local statics, so threads that
    // call at the same time wait for the one complete table.
    static const RegionTable table = buildTable();
    return table;
}

RegionTable UKEIDistricts::buildTable()
{
    RegionTable d;
    d.reserve(124);
    for (const DistrictRow& row : kRows) {
        // The name grows in two steps, place and then tag, and is padded only once it is whole;
        // padding earlier would put the blanks in front of the dash.
        QString name = QString::fromUtf16(row.place);
        // Without this test a London name would end in a dangling " - ". With it, "London WC1-2"
        // stays as it is.
        if (row.tag)
            name += QStringLiteral(" - ") + QString::fromUtf16(row.tag);
        // No area is assigned, so the record keeps the default of its type; that is why this table
        // has no title.
        auto r = std::make_shared<MultiplierInfo>();
        r->code = QString::fromUtf16(row.code);
        // Blanks go on the right up to the width: "Bath - G" has 8 characters and gets 15 blanks,
        // "London WC1-2" has 12 and gets 11. A text longer than the width would stay whole, as
        // leftJustified does not cut unless told to. Code that compares or shows these names must
        // allow for the trailing blanks.
        r->name = name.leftJustified(kNameWidth, QLatin1Char(' '));
        // The record goes in last, complete with code and name, and r is given away by the move.
        RegionTables::insert(d, std::move(r));
    }
    return d;
}
