/*
 * Supplies the lookup table of Bulgarian districts: fixed rows go through RegionTables::build
 * once, and later callers share the result by reference.
 */
#include "contest/regions/BulgarianDistricts.h"

const RegionTable& BulgarianDistricts::multiplierInfoDict()
{
    // Built on the first call; concurrent first callers wait for that one initialisation. The
    // reference stays valid until static objects are destroyed at exit.
    static const RegionTable table = buildTable();
    return table;
}

RegionTable BulgarianDistricts::buildTable()
{
    const char16_t* t = u"Bulgarian Districts";
    // SOFIA (DISTRICT) fills all 16 characters and so sets the width; a shorter name is filled up
    // with blanks, such as ten after BURGAS.
    return RegionTables::build({
        {u"BU", u"BURGAS          ", t}, {u"BL", u"BLAGOEVGRAD     ", t}, {u"VN", u"VARNA           ", t},
        {u"VT", u"VELIKO TARNOVO  ", t}, {u"VD", u"VIDIN           ", t}, {u"VR", u"VRATSA          ", t},
        {u"GA", u"GABROVO         ", t}, {u"DO", u"DOBRICH         ", t}, {u"KA", u"KARDZHALI       ", t},
        {u"KD", u"KYUSTENDIL      ", t}, {u"LV", u"LOVECH          ", t}, {u"MN", u"MONTANA         ", t},
        {u"PA", u"PAZARDZHIK      ", t}, {u"PK", u"PERNIK          ", t}, {u"PL", u"PLEVEN          ", t},
        {u"PD", u"PLOVDIV         ", t}, {u"RZ", u"RAZGRAD         ", t}, {u"RS", u"RUSE            ", t},
        {u"SS", u"SILISTRA        ", t}, {u"SL", u"SLIVEN          ", t}, {u"SM", u"SMOLYAN         ", t},
        {u"SF", u"SOFIA (CITY)    ", t}, {u"SO", u"SOFIA (DISTRICT)", t}, {u"SZ", u"STARA ZAGORA    ", t},
        {u"TA", u"TARGOVISHTE     ", t}, {u"HA", u"HASKOVO         ", t}, {u"SN", u"SHUMEN          ", t},
        {u"YA", u"YAMBOL          ", t},
    });
}
