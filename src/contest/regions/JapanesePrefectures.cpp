/*
 * Supplies the Japanese prefectures and islands as a region table of 50 records, each with a
 * two-digit code, a name and a call area as title. The rows go through the shared builder, and the
 * accessor keeps the one table it made on its first call.
 */
#include "contest/regions/JapanesePrefectures.h"

const RegionTable& JapanesePrefectures::japanesePrefectures()
{
    static const RegionTable table = buildTable();
    return table;
}

RegionTable JapanesePrefectures::buildTable()
{
    // The rows stand in groups by call area, not by number: 48 to 50 follow 17, and 01 comes after
    // 07. The codes are texts, so the leading zero belongs to them and "1" does not find Hokkaido.
    // Okinawa, 47, follows the JA6 rows but has the title JS7.
    return RegionTables::build({
        {u"10", u"Tokyo", u"JA1"},
        {u"11", u"Kanagawa", u"JA1"},
        {u"12", u"Chiba", u"JA1"},
        {u"13", u"Saitama", u"JA1"},
        {u"14", u"Ibaraki", u"JA1"},
        {u"15", u"Tochigi", u"JA1"},
        {u"16", u"Gumma", u"JA1"},
        {u"17", u"Yamanashi", u"JA1"},
        {u"48", u"Ogasawara", u"JD1"},
        {u"49", u"Minamitorishima", u"JD1"},
        {u"50", u"Okinotorishima", u"JD1"},
        {u"18", u"Shizuoka", u"JA2"},
        {u"19", u"Gifu", u"JA2"},
        {u"20", u"Aichi", u"JA2"},
        {u"21", u"Mie", u"JA2"},
        {u"22", u"Kyoto", u"JA3"},
        {u"23", u"Shiga", u"JA3"},
        {u"24", u"Nara", u"JA3"},
        {u"25", u"Osaka", u"JA3"},
        {u"26", u"Wakayama", u"JA3"},
        {u"27", u"Hyogo", u"JA3"},
        {u"31", u"Okayama", u"JA4"},
        {u"32", u"Shimane", u"JA4"},
        {u"33", u"Yamaguchi", u"JA4"},
        {u"34", u"Tottori", u"JA4"},
        {u"35", u"Hiroshima", u"JA4"},
        {u"36", u"Kagawa", u"JA5"},
        {u"37", u"Tokushima", u"JA5"},
        {u"38", u"Ehime", u"JA5"},
        {u"39", u"Kochi", u"JA5"},
        {u"40", u"Fukuoka", u"JA6"},
        {u"41", u"Saga", u"JA6"},
        {u"42", u"Nagasaki", u"JA6"},
        {u"43", u"Kumamoto", u"JA6"},
        {u"44", u"Oita", u"JA6"},
        {u"45", u"Miyazaki", u"JA6"},
        {u"46", u"Kagoshima", u"JA6"},
        {u"47", u"Okinawa", u"JS7"},
        {u"02", u"Aomori", u"JA7"},
        {u"03", u"Iwate", u"JA7"},
        {u"04", u"Akita", u"JA7"},
        {u"05", u"Yamagata", u"JA7"},
        {u"06", u"Miyagi", u"JA7"},
        {u"07", u"Fukushima", u"JA7"},
        {u"01", u"Hokkaido", u"JA8"},
        {u"28", u"Toyama", u"JA9"},
        {u"29", u"Fukui", u"JA9"},
        {u"30", u"Ishikawa", u"JA9"},
        {u"08", u"Niigata", u"JA0"},
        {u"09", u"Nagano", u"JA0"},
    });
}
