/*
 * Provides four tables of US states that grow out of one another. conusStates() is built from
 * rows; fiftyStates() and conusStatesAndDC() each start from a copy of it, and fiftyStatesAndDC()
 * starts from fiftyStates(). Each table is made on its first request and kept, and asking for a
 * larger one first builds those it rests on. The calls must keep running in that one direction,
 * because a static that needs itself during its own initialisation is undefined behaviour.
 */
#include "contest/regions/UnitedStatesStates.h"

namespace {
// Coordinates are in degrees with north and east positive, which is why the longitudes here are
// negative.
struct StateRow {
    const char16_t* code;
    const char16_t* name;
    const char16_t* area;
    double latitude;
    double longitude;
};

// Makes one record from a row and puts it into the given table. The coordinates are set after
// makeRecord(), which takes only the texts, and before the record is handed over.
void add(RegionTable& dict, const StateRow& row)
{
    auto r = RegionTables::makeRecord(QString::fromUtf16(row.code), QString::fromUtf16(row.name),
                                      QString::fromUtf16(row.area));
    r->latitude = row.latitude;
    r->longitude = row.longitude;
    RegionTables::insert(dict, std::move(r));
}

// Grouped by call area, with the area of the zero last. Its title is written with the letter
// U+00D8, not the digit 0, so a comparison with "W0 Call Area" typed with a digit finds nothing.
constexpr StateRow kConus[] = {
    {u"CT", u"Connecticut", u"W1 Call Area", 41.647811, -72.641075},
    {u"ME", u"Maine", u"W1 Call Area", 45.367584, -68.972168},
    {u"MA", u"Massachusetts", u"W1 Call Area", 42.259, -71.808},
    {u"NH", u"New Hampshire", u"W1 Call Area", 43.452492, -71.563896},
    {u"RI", u"Rhode Island", u"W1 Call Area", 41.680893, -71.51178},
    {u"VT", u"Vermont", u"W1 Call Area", 44.045876, -72.710686},
    {u"NJ", u"New Jersey", u"W2 Call Area", 40.298904, -74.521011},
    {u"NY", u"New York", u"W2 Call Area", 42.165726, -74.948051},
    {u"DE", u"Delaware", u"W3 Call Area", 39.051475, -75.41601},
    {u"MD", u"Maryland", u"W3 Call Area", 39.063946, -76.802101},
    {u"PA", u"Pennsylvania", u"W3 Call Area", 40.590752, -77.209755},
    {u"AL", u"Alabama", u"W4 Call Area", 32.806671, -86.79113},
    {u"FL", u"Florida", u"W4 Call Area", 27.766279, -81.686783},
    {u"GA", u"Georgia", u"W4 Call Area", 33.040619, -83.643074},
    {u"KY", u"Kentucky", u"W4 Call Area", 37.66814, -84.670067},
    {u"NC", u"North Carolina", u"W4 Call Area", 35.630066, -79.806419},
    {u"SC", u"South Carolina", u"W4 Call Area", 33.856892, -80.945007},
    {u"TN", u"Tennessee", u"W4 Call Area", 35.747845, -86.692345},
    {u"VA", u"Virginia", u"W4 Call Area", 37.769337, -78.169968},
    {u"AR", u"Arkansas", u"W5 Call Area", 34.969704, -92.373123},
    {u"LA", u"Louisiana", u"W5 Call Area", 31.169546, -91.867805},
    {u"MS", u"Mississippi", u"W5 Call Area", 32.741646, -89.678696},
    {u"NM", u"New Mexico", u"W5 Call Area", 34.840515, -106.248482},
    {u"OK", u"Oklahoma", u"W5 Call Area", 35.565342, -96.928917},
    {u"TX", u"Texas", u"W5 Call Area", 31.054487, -97.563461},
    {u"CA", u"California", u"W6 Call Area", 37.133742, -120.286405},
    {u"AZ", u"Arizona", u"W7 Call Area", 33.729759, -111.431221},
    {u"ID", u"Idaho", u"W7 Call Area", 44.240459, -114.478828},
    {u"MT", u"Montana", u"W7 Call Area", 46.921925, -110.454353},
    {u"NV", u"Nevada", u"W7 Call Area", 38.313515, -117.055374},
    {u"OR", u"Oregon", u"W7 Call Area", 44.572021, -122.070938},
    {u"UT", u"Utah", u"W7 Call Area", 40.150032, -111.862434},
    {u"WA", u"Washington", u"W7 Call Area", 47.400902, -121.490494},
    {u"WY", u"Wyoming", u"W7 Call Area", 42.755966, -107.30249},
    {u"MI", u"Michigan", u"W8 Call Area", 43.326618, -84.536095},
    {u"OH", u"Ohio", u"W8 Call Area", 40.388783, -82.764915},
    {u"WV", u"West Virginia", u"W8 Call Area", 38.491226, -80.954453},
    {u"IL", u"Illinois", u"W9 Call Area", 40.349457, -88.986137},
    {u"IN", u"Indiana", u"W9 Call Area", 39.849426, -86.258278},
    {u"WI", u"Wisconsin", u"W9 Call Area", 44.268543, -89.616508},
    {u"CO", u"Colorado", u"W\u00D8 Call Area", 39.059811, -105.311104},
    {u"IA", u"Iowa", u"W\u00D8 Call Area", 42.011539, -93.210526},
    {u"KS", u"Kansas", u"W\u00D8 Call Area", 38.5266, -96.726486},
    {u"MN", u"Minnesota", u"W\u00D8 Call Area", 45.694454, -93.900192},
    {u"MO", u"Missouri", u"W\u00D8 Call Area", 38.456085, -92.288368},
    {u"ND", u"North Dakota", u"W\u00D8 Call Area", 47.528912, -99.784012},
    {u"NE", u"Nebraska", u"W\u00D8 Call Area", 41.12537, -98.268082},
    {u"SD", u"South Dakota", u"W\u00D8 Call Area", 44.574788, -100.303333},
};

// These three rows stay out of the list above so that each table can add just what it needs.
// Hawaii and Alaska bring a title of their own, while the District of Columbia joins Delaware,
// Maryland and Pennsylvania under "W3 Call Area".
constexpr StateRow kHawaii = {u"HI", u"Hawaii", u"US Territories", 21.12, -157.48};
constexpr StateRow kAlaska = {u"AK", u"Alaska", u"US Territories", 61.4, -148.87};
constexpr StateRow kDistrictOfColumbia = {u"DC", u"District of Columbia", u"W3 Call Area", 38.925021,
                                          -76.999227};
} // namespace

const RegionTable& UnitedStatesStates::conusStates()
{
    static const RegionTable table = [] {
        RegionTable d;
        // One slot for each row of kConus, which saves regrowth while filling.
        d.reserve(48);
        for (const StateRow& row : kConus)
            add(d, row);
        return d;
    }();
    return table;
}

const RegionTable& UnitedStatesStates::fiftyStates()
{
    static const RegionTable table = [] {
        // Copies the table but not the records: both tables point to the same 48 state records, so
        // a change to one record would show in each table that holds it.
        RegionTable d = conusStates();
        // Gives the copy storage of its own before anything is added, so the kept table behind
        // conusStates() stays at 48 entries while this one reaches 50.
        d.detach();
        add(d, kHawaii);
        add(d, kAlaska);
        return d;
    }();
    return table;
}

const RegionTable& UnitedStatesStates::conusStatesAndDC()
{
    static const RegionTable table = [] {
        // Starts from the 48 states and not from fiftyStates(), so Hawaii and Alaska stay out; the
        // result has 49 entries.
        RegionTable d = conusStates();
        d.detach();
        add(d, kDistrictOfColumbia);
        return d;
    }();
    return table;
}

const RegionTable& UnitedStatesStates::fiftyStatesAndDC()
{
    static const RegionTable table = [] {
        // Builds on the fifty states, so a first call here can set off two more builds,
        // fiftyStates() and conusStates(). The result has 51 entries, and the extra one is not
        // seen in either of those tables.
        RegionTable d = fiftyStates();
        d.detach();
        add(d, kDistrictOfColumbia);
        return d;
    }();
    return table;
}
