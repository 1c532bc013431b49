/*
 * Checks the national subdivision tables: sizes, titles, exact names, fixed name widths and codes
 * that must not be found. Most case lists store the accessor function of a table, so one loop can
 * serve many tables and can also call the accessor twice to compare addresses. Padding spaces
 * count as data here, and the tests that compare place names trim them first. The last two tests
 * relate the UK and Ireland table to the Irish counties and to the separate UK table.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "contest/regions/BulgarianDistricts.h"
#include "contest/regions/ChineseProvinces.h"
#include "contest/regions/EuropeanUnionRegions.h"
#include "contest/regions/GermanDOKs.h"
#include "contest/regions/IrishCounties.h"
#include "contest/regions/ItalianProvinces.h"
#include "contest/regions/JapanesePrefectures.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/OK_OMDistricts.h"
#include "contest/regions/UBASections.h"
#include "contest/regions/UKEIDistricts.h"

namespace {
// Gathers the distinct areas. An empty area counts as one title, so the UK and Ireland table,
// whose areas are all empty, has 1 here, while RegionTables::groupTitles() leaves the empty title
// out.
QSet<QString> titles(const RegionTable& t)
{
    QSet<QString> s;
    for (const auto& r : t)
        s.insert(r->area);
    return s;
}
QString u16(const char16_t* s)
{
    return QString::fromUtf16(s);
}
} // namespace

TEST(NationalTables, SizesTitlesAndKeysOfEveryLiteralTable)
{
    struct Case {
        const char* table;
        // A pointer to the accessor instead of a reference to the table, so the loop can call it
        // twice and check that both calls give the same object.
        const RegionTable& (*get)();
        qsizetype records;
        qsizetype titles; // distinct areas, the empty area counted
    } cases[] = {
        {"China", &ChineseProvinces::chineseProvinces, 34, 1},
        {"Japan", &JapanesePrefectures::japanesePrefectures, 50, 12},
        {"UK and Ireland", &UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, 155, 1},
        {"Irish counties", &IrishCounties::irishCounties, 32, 1},
        {"European Union", &EuropeanUnionRegions::multiplierInfoDict, 276, 27},
        {"OK-OM", &OK_OMDistricts::multiplierInfoDict, 165, 16},
        {"Italy", &ItalianProvinces::multipliers, 110, 14},
        {"UBA", &UBASections::multipliers, 88, 1},
        {"Germany", &GermanDOKs::germanDOKs, 26, 1},
        {"Bulgaria", &BulgarianDistricts::multiplierInfoDict, 28, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const RegionTable& t = c.get();
        EXPECT_EQ(&t, &c.get()) << "every call returns the one table";
        EXPECT_EQ(t.size(), c.records);
        EXPECT_EQ(titles(t).size(), c.titles);
        for (auto it = t.cbegin(); it != t.cend(); ++it) {
            EXPECT_EQ(it.key(), it.value()->code);
            EXPECT_EQ(it.value()->continent, QStringLiteral("Unknown"));
            EXPECT_EQ(it.value()->latitude, 0);
            // The prefix must be null, not merely empty, so these records cannot be found by
            // country prefix.
            EXPECT_TRUE(it.value()->prefix.isNull());
        }
    }
}

// Names and areas are compared in full, with trailing spaces, doubled spaces, accents and
// typographic quotes. Tidying a name in a table, even by trimming it, fails this test and the
// width checks further down.
TEST(NationalTables, ExactTextIsKeptCharacterForCharacter)
{
    struct Case {
        const RegionTable& (*get)();
        const char16_t* code;
        const char16_t* name;
        const char16_t* area;
    } cases[] = {
        {&ChineseProvinces::chineseProvinces, u"XZ", u"Xizang Zizhiqu(Tibet)", u"Chinese Provinces"},
        {&ChineseProvinces::chineseProvinces, u"HK", u"Hongkong Tebiexingzhengqu", u"Chinese Provinces"},
        {&JapanesePrefectures::japanesePrefectures, u"01", u"Hokkaido", u"JA8"},
        {&JapanesePrefectures::japanesePrefectures, u"16", u"Gumma", u"JA1"},
        {&JapanesePrefectures::japanesePrefectures, u"47", u"Okinawa", u"JS7"},
        {&JapanesePrefectures::japanesePrefectures, u"09", u"Nagano", u"JA0"},
        {&UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, u"NE", u"Newcastle upon Tyne - G", u""},
        {&UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, u"AB", u"Aberdeen - GM          ", u""},
        {&UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, u"TD", u"Tweed - G/GM           ", u""},
        {&UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, u"EC", u"London EC1-4           ", u""},
        {&UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, u"NK", u"Norwich - G            ", u""},
        {&UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, u"HS", u"Outer Hebrides - GM    ", u""},
        {&UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, u"IM", u"Isle of Man - GD       ", u""},
        {&UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, u"KT", u"Kingston on Thames - G ", u""},
        {&UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, u"WI", u"Wicklow - EI           ", u""},
        {&IrishCounties::irishCounties, u"DER", u"Derry/Londonderry", u"Ireland Counties"},
        {&IrishCounties::irishCounties, u"WIC", u"Wicklowa         ", u"Ireland Counties"},
        {&EuropeanUnionRegions::multiplierInfoDict, u"AT01", u"Vienna", u"European Union Austria Regions"},
        {&EuropeanUnionRegions::multiplierInfoDict, u"LX01", u"Luxembourg",
         u"European Union Luxembourg Regions"},
        {&EuropeanUnionRegions::multiplierInfoDict, u"LV03", u"Unknown", u"European Union Latvia"},
        {&EuropeanUnionRegions::multiplierInfoDict, u"FR13", u"Provence-Alpes-C\u00F4te d\u2019Azur",
         u"European Union France Regions"},
        {&EuropeanUnionRegions::multiplierInfoDict, u"LT05",
         u"South ( Marijampol\u0117 County,  Alytus County)", u"European Union Lithuania Regions"},
        {&EuropeanUnionRegions::multiplierInfoDict, u"RO08",
         u"Bucure\u0219ti \u2013 Ilfov development region", u"European Union Romania Regions"},
        {&EuropeanUnionRegions::multiplierInfoDict, u"PL04", u"\u0141\u00F3d\u017A",
         u"European Union Poland Regions"},
        {&EuropeanUnionRegions::multiplierInfoDict, u"SE21", u"Norrbotten", u"European Union Sweden Regions"},
        {&OK_OMDistricts::multiplierInfoDict, u"APA", u"Praha 1", u"Praha"},
        {&OK_OMDistricts::multiplierInfoDict, u"APJ", u"Praha 10", u"Praha"},
        {&OK_OMDistricts::multiplierInfoDict, u"BBN", u"Benesov       ", u"Central Bohemia"},
        {&OK_OMDistricts::multiplierInfoDict, u"CJH", u"Jindrichuv Hradec", u"Southern Bohemia"},
        {&OK_OMDistricts::multiplierInfoDict, u"HFM", u"Frydek - Mistek", u"Northern Moravia"},
        {&OK_OMDistricts::multiplierInfoDict, u"NMV", u"Nove Mesto n. Vah ", u"Trencin, prefix OM4"},
        {&OK_OMDistricts::multiplierInfoDict, u"TTE", u"Turcianske Teplice", u"Zilina, prefix OM6"},
        {&OK_OMDistricts::multiplierInfoDict, u"MED", u"Medzilaborce      ", u"Presov, prefix OM0"},
        {&ItalianProvinces::multipliers, u"AL", u"Unknown", u"I1 "},
        {&ItalianProvinces::multipliers, u"PS", u"Unknown", u"I6 "},
        {&ItalianProvinces::multipliers, u"AO", u"Unknown", u"IX1"},
        {&UBASections::multipliers, u"LGE", u"Li\u00E8ge", u"UBA Sections"},
        {&UBASections::multipliers, u"TWS", u"Together We\u2019re Strong", u"UBA Sections"},
        {&UBASections::multipliers, u"ACC", u"Undefined", u"UBA Sections"},
        {&UBASections::multipliers, u"XXX", u"Not member of UBA", u"UBA Sections"},
        {&GermanDOKs::germanDOKs, u"G", u"K\u00F6ln-Aachen", u"Ortsverb\u00E4nde"},
        {&GermanDOKs::germanDOKs, u"Z", u"VFDB", u"Ortsverb\u00E4nde"},
        {&BulgarianDistricts::multiplierInfoDict, u"RS", u"RUSE            ", u"Bulgarian Districts"},
        {&BulgarianDistricts::multiplierInfoDict, u"SO", u"SOFIA (DISTRICT)", u"Bulgarian Districts"},
        {&BulgarianDistricts::multiplierInfoDict, u"SF", u"SOFIA (CITY)    ", u"Bulgarian Districts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u16(c.code).toStdString());
        const auto r = c.get().value(u16(c.code));
        // Ends the whole test at the first missing code, since the lines below read the record.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->name, u16(c.name));
        EXPECT_EQ(r->area, u16(c.area));
    }
}

// Each row is a near miss that must not match. Among them are at01, AT1 and AT001 beside the real
// AT01, 1 beside 01, and BBN with a trailing space beside BBN.
TEST(NationalTables, CodesAreExactAndCaseSensitive)
{
    struct Case {
        const RegionTable& (*get)();
        const char* code;
    } absent[] = {
        {&EuropeanUnionRegions::multiplierInfoDict, "LU01"},
        {&EuropeanUnionRegions::multiplierInfoDict, "at01"},
        {&EuropeanUnionRegions::multiplierInfoDict, "AT1"},
        {&EuropeanUnionRegions::multiplierInfoDict, "AT001"},
        {&JapanesePrefectures::japanesePrefectures, "1"},
        {&UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, "BT"},
        {&UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, "NR"},
        {&UKEIDistricts::unitedKingdomAndIrelandDistrictCodes, "ne"},
        {&IrishCounties::irishCounties, "WI"},
        {&OK_OMDistricts::multiplierInfoDict, "APK"},
        {&OK_OMDistricts::multiplierInfoDict, "bbn"},
        {&OK_OMDistricts::multiplierInfoDict, "BBN "},
        {&ItalianProvinces::multipliers, "PU"},
        {&GermanDOKs::germanDOKs, "a"},
    };
    for (const Case& c : absent)
        EXPECT_FALSE(c.get().contains(QString::fromLatin1(c.code))) << c.code;

    // PU resolves through the alternate map to PS.
    const MultiplierInfo* ps =
        RegionTables::resolve(ItalianProvinces::multipliers(), &ItalianProvinces::alternateCodes(), "PU");
    // resolve() returns a plain pointer, so it is checked before use. The table itself has no PU,
    // as the list above shows; only the alternate map makes this lookup succeed.
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->code, QStringLiteral("PS"));
    // The stored title is I1 followed by a space, which makes it as wide as IX1. A filter that
    // compares with the bare two letters would find no province.
    EXPECT_NE(QStringLiteral("I1"), ItalianProvinces::multipliers().value("AL")->area);
}

TEST(NationalTables, FixedWidthNamesAndTitleSets)
{
    for (const auto& r : UKEIDistricts::unitedKingdomAndIrelandDistrictCodes()) {
        // The longest names set the width: Newcastle upon Tyne - G fills all 23 characters, and
        // shorter names are padded with spaces to match. A new name has to be padded too.
        EXPECT_EQ(r->name.size(), 23) << r->code.toStdString();
        EXPECT_TRUE(r->area.isEmpty());
    }
    for (const auto& r : IrishCounties::irishCounties())
        EXPECT_EQ(r->name.size(), 17) << r->code.toStdString();
    for (const auto& r : BulgarianDistricts::multiplierInfoDict())
        EXPECT_EQ(r->name.size(), 16) << r->code.toStdString();

    // OK-OM: every group but Praha is padded to one width; the Slovak regions from Trnava on to 18.
    QHash<QString, QSet<qsizetype>> widths;
    int czech = 0;
    for (const auto& r : OK_OMDistricts::multiplierInfoDict()) {
        widths[r->area].insert(r->name.size());
        // The Slovak areas carry their prefix in the title, so a title without that text counts as
        // Czech. The 86 found leave 79 of the 165 records for Slovakia.
        if (!r->area.contains(QStringLiteral("prefix OM")))
            ++czech;
    }
    EXPECT_EQ(czech, 86);
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        if (it.key() != QStringLiteral("Praha")) {
            EXPECT_EQ(it.value().size(), 1) << it.key().toStdString();
        }
    // The loop above expects a single width per group, so the first element is the group's width.
    // Benesov, for one, has 7 letters and 7 spaces.
    EXPECT_EQ(*widths.value("Central Bohemia").begin(), 14);
    EXPECT_EQ(*widths.value("Kosice, prefix OM8").begin(), 18);

    // Japan: twelve call-area titles, shown sorted after "All".
    const QStringList japan = RegionTables::groupTitles(JapanesePrefectures::japanesePrefectures());
    EXPECT_EQ(japan, QStringList({"All", "JA0", "JA1", "JA2", "JA3", "JA4", "JA5", "JA6", "JA7", "JA8", "JA9",
                                  "JD1", "JS7"}));
    // UK+Ireland has no title: the check sheet shows it as "All" only.
    EXPECT_EQ(RegionTables::groupTitles(UKEIDistricts::unitedKingdomAndIrelandDistrictCodes()),
              QStringList{"All"});

    // EU: 27 titles, Latvia without " Regions".
    const QSet<QString> eu = titles(EuropeanUnionRegions::multiplierInfoDict());
    EXPECT_TRUE(eu.contains("European Union Latvia"));
    EXPECT_FALSE(eu.contains("European Union Latvia Regions"));
}

// Counts the UK and Ireland records by the country tag at the end of each name. The expected
// counts add up to 155, the size of the table, so a mistyped tag shows up as a new key and as a
// lower count elsewhere.
TEST(NationalTables, UkAndIrelandTagsMatchTheirCountries)
{
    QHash<QString, int> perTag;
    for (const auto& r : UKEIDistricts::unitedKingdomAndIrelandDistrictCodes()) {
        // Without trimming, the padding would stay attached to the tag, and names of different
        // lengths would give different keys for one country.
        const QString trimmed = r->name.trimmed();
        // Looks for a hyphen with a space on either side. Aberdeen - GM splits at position 8, and
        // mid(11) leaves GM. London EC1-4 has only a bare hyphen, so the search gives -1 and the
        // record is counted under London.
        const qsizetype dash = trimmed.lastIndexOf(QStringLiteral(" - "));
        perTag[dash < 0 ? QStringLiteral("London") : trimmed.mid(dash + 3)]++;
    }
    const QHash<QString, int> expected = {{"G", 91}, {"GM", 15}, {"GW", 5},   {"GI", 6},  {"GD", 1},
                                          {"GJ", 1}, {"GU", 1},  {"G/GM", 1}, {"EI", 26}, {"London", 8}};
    EXPECT_EQ(perTag, expected);
    // Each Irish county appears in both tables under its own code space.
    for (const auto& r : IrishCounties::irishCounties())
        EXPECT_FALSE(UKEIDistricts::unitedKingdomAndIrelandDistrictCodes().contains(r->code));
}

// Compares the two tables code by code. They differ in membership, in padding and in the country
// tag, so a name is reduced to its place before it is compared.
TEST(NationalTables, UkAndIrelandDistrictsAgreeWithTheUkDistrictTable)
{
    const RegionTable& ukei = UKEIDistricts::unitedKingdomAndIrelandDistrictCodes();
    const RegionTable& uk = Multipliers::unitedKingdomDistrictCodes();
    EXPECT_TRUE(uk.contains("BT"));
    EXPECT_FALSE(ukei.contains("BT"));
    EXPECT_TRUE(ukei.contains("FE"));
    EXPECT_FALSE(uk.contains("FE"));
    // NR is not a record here; the UK table's alternate map is where that code is listed.
    EXPECT_FALSE(ukei.contains("NR"));

    int shared = 0;
    QStringList differing;
    for (auto it = uk.cbegin(); it != uk.cend(); ++it) {
        // A code found only in the UK table gives a null record and is skipped. That happens once:
        // 129 UK codes less BT leave the 128 shared ones.
        const auto mine = ukei.value(it.key());
        if (!mine)
            continue;
        ++shared;
        // Equal codes do not mean a shared record: each table has its own objects, so their names
        // can differ.
        EXPECT_NE(mine.get(), it.value().get());
        QString place = mine->name.trimmed();
        const qsizetype dash = place.lastIndexOf(QStringLiteral(" - "));
        // London names have no tag and are compared whole after trimming.
        if (dash >= 0)
            place.truncate(dash);
        if (place != it.value()->name)
            differing << it.key();
    }
    // Sorted because the codes were collected in the table's own iteration order.
    differing.sort();
    EXPECT_EQ(shared, 128);
    // The places that are worded differently in the two tables. KT is Kingston on Thames here and
    // Kingston upon Thames in the UK table, so correcting either name changes this list.
    EXPECT_EQ(differing, QStringList({"HS", "IM", "KT", "KW", "ZE"}));
}
