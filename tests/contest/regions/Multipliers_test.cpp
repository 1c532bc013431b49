/*
 * Pins down the contents of the multiplier tables: record counts, titles, exact texts, alternate
 * codes and the helpers that turn country prefixes, states and provinces into multiplier codes. A
 * table maps a code to a shared record, and value() gives a null pointer for a code it lacks, so
 * the tests that loop over cases assert the record before reading it. Titles live in each record's
 * area field and are counted from there. The last test follows a call sign through the country
 * file to its society, and is skipped when that file is absent.
 */
#include "contest/regions/Multipliers.h"
#include "contest/regions/NZARTBranches.h"
#include "contest/regions/ScottishCouncils.h"
#include "contest/regions/SerbianCounties.h"
#include "model/Countries.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

namespace {

QString U(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Tallies records by their area text. operator[] starts a new title at 0, so comparing the whole
// map with an expected one catches a missing title, an extra title and a record filed under the
// wrong title in one check.
QMap<QString, int> recordsPerTitle(const RegionTable& table)
{
    QMap<QString, int> counts;
    for (const auto& r : table)
        ++counts[r->area];
    return counts;
}

} // namespace

// ---- IARU member societies ----

TEST(IaruSocieties, EachSocietyIsOneKeyUnderItsRegion)
{
    const RegionTable& t = Multipliers::iaruSocieties();
    EXPECT_EQ(t.size(), 175);
    // The three counts add up to the table size: 101 + 41 + 33 = 175. Moving a society between
    // regions changes two of them and leaves the size alone.
    const QMap<QString, int> expected{{"IARU Region 1", 101}, {"IARU Region 2", 41}, {"IARU Region 3", 33}};
    EXPECT_EQ(recordsPerTitle(t), expected);
    for (auto it = t.cbegin(); it != t.cend(); ++it)
        EXPECT_EQ(it.key(), it.value()->code);

    // Societies that share an abbreviation are separate multipliers, each in its own region.
    struct Case {
        const char* code;
        const char* name;
        const char* prefix;
        const char* area;
    };
    const Case cases[] = {
        {"GARS-9G", "Ghana Amateur Radio Society", "9G", "IARU Region 1"},
        {"GARS-ZB", "Gibraltar Amateur Radio Society", "ZB", "IARU Region 1"},
        {"MARS-3B8", "Mauritius Amateur Radio Society", "3B8", "IARU Region 1"},
        {"MARS-VP2M", "Montserrat Amateur Radio Society", "VP2M", "IARU Region 2"},
        {"EARS-ET", "Ethiopian Amateur Radio Society", "ET", "IARU Region 1"},
        {"EARS-A6", "Emirates Amateur Radio Society", "A6", "IARU Region 1"},
        {"SRAL", "Suomen Radioamatööriliitto", "OH0", "IARU Region 1"},
        {"ARCOT", "Amateur Radio Club of Tonga", "A3", "IARU Region 3"},
        {"ARAD", "Association des Radioamateurs de Djibouti", "J2", "IARU Region 1"},
        {"SVGARC", "ST. Vincent & The Grenadines", "J8", "IARU Region 2"},
        {"MRASZ", "Magyar R\u00E1di\u00F3amat\u00F5r Sz\u00F6vets\u00E9g", "HA", "IARU Region 1"},
        {"FRR", "Federa\u0163ia Rom\u00E2n\u0103 de Radioamatorism", "YO", "IARU Region 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The narrow literals above hold UTF-8, so they are decoded explicitly before the lookup
        // and the comparisons.
        const auto r = t.value(QString::fromUtf8(c.code));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->name, QString::fromUtf8(c.name));
        EXPECT_EQ(r->prefix, QString::fromUtf8(c.prefix));
        EXPECT_EQ(r->area, QString::fromUtf8(c.area));
    }
    // A bare abbreviation finds nothing, even where suffixed keys exist: GARS is absent while
    // GARS-9G and GARS-ZB are present. Code that looks up a society therefore needs the full key.
    for (const char* bare : {"GARS", "MARS", "EARS", "BARS", "CARS", "ARM", "SARA", "RCH", "RCP"})
        EXPECT_FALSE(t.contains(QString::fromUtf8(bare))) << bare;

    // The union's own bodies: Region 3 title, no prefix (absent, not empty).
    for (const char* body : {"AC", "R1", "R2", "R3", "IARU"}) {
        SCOPED_TRACE(body);
        const auto r = t.value(QString::fromUtf8(body));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->area, "IARU Region 3");
        // isNull() is stricter than isEmpty(): a prefix stored as an empty string would fail here,
        // although it compares equal to a null one.
        EXPECT_TRUE(r->prefix.isNull());
    }
}

TEST(IaruSocieties, NamesKeepSoftHyphens)
{
    const RegionTable& t = Multipliers::iaruSocieties();
    const QString s7 = t.value("SARA-S7")->name;
    // The visible name has 36 characters and the five soft hyphens bring it to 41. They are part
    // of the stored text, so a comparison with the plain spelling fails until they are removed.
    EXPECT_EQ(s7.size(), 41);
    EXPECT_EQ(s7.count(QChar(0x00AD)), 5);
    EXPECT_NE(s7, "Seychelles Amateur Radio Association");
    // remove() edits the string in place, so it works on a copy.
    EXPECT_EQ(QString(s7).remove(QChar(0x00AD)), "Seychelles Amateur Radio Association");
    EXPECT_EQ(t.value("BARS-A9")->name.count(QChar(0x00AD)), 2);
    EXPECT_EQ(t.value("SARU")->name.count(QChar(0x00AD)), 1);
    EXPECT_EQ(t.value("ARUKR")->name.count(QChar(0x00AD)), 0);
}

// Covers the step from a country prefix to a society code. The match is exact: lower case, a
// trailing space, an unknown prefix and a society code used as a prefix give a null string. A null
// or empty prefix also gives null, even though the union's own records have a null prefix that a
// careless search could match.
TEST(IaruSocieties, SocietyForCountryPrefix)
{
    struct Case {
        QString prefix;
        QString society; // null: none
    };
    const Case cases[] = {
        {"DL", "DARC"},    {"K", "ARRL"},     {"VE", "RAC"},       {"G", "RSGB"},
        {"JA", "JARL"},    {"OH", "SRAL"},    {"OH0", "SRAL"},     {"A9", "BARS-A9"},
        {"9G", "GARS-9G"}, {"ZB", "GARS-ZB"}, {"3B8", "MARS-3B8"}, {"VP2M", "MARS-VP2M"},
        {"ET", "EARS-ET"}, {"A6", "EARS-A6"}, {"A4", "ROARS"},     {"9J", "RSZ"},
        {"A3", "ARCOT"},   {"J2", "ARAD"},    {"OM", "SZR"},       {"oh", {}},
        {"dl", {}},        {"", {}},          {QString(), {}},     {"XX", {}},
        {"OH0 ", {}},      {"AC", {}},        {"IARU", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        const QString got = Multipliers::iaruSocietyCodeForDxccCode(c.prefix);
        EXPECT_EQ(got, c.society);
        // QString treats null and empty as equal, so the comparison above cannot tell them apart.
        // This line requires a true null when there is no society.
        EXPECT_EQ(got.isNull(), c.society.isNull());
        if (!got.isNull()) {
            EXPECT_TRUE(Multipliers::iaruSocieties().contains(got));
        }
    }
    // SRAL is one record, carrying the prefix of its last row.
    EXPECT_EQ(Multipliers::iaruSocieties().value("SRAL")->prefix, "OH0");
}

// Alternate codes form a separate map from a replaced code to a current one. A key must not be a
// code in the table itself, and its value must be one, so a single step through the map ends at a
// real record. Several keys may share a target, as OV and OVSV both lead to OEVSV.
TEST(IaruSocieties, AlternateCodesLeadToCurrentCodes)
{
    const AlternateCodeMap& alt = Multipliers::iaruSocietiesAlternateCodes();
    // Both calls must return the same object, so callers can hold the reference instead of copying
    // the map.
    EXPECT_EQ(&alt, &Multipliers::iaruSocietiesAlternateCodes());
    EXPECT_EQ(alt.size(), 8);
    for (auto it = alt.cbegin(); it != alt.cend(); ++it) {
        EXPECT_FALSE(Multipliers::iaruSocieties().contains(it.key())) << it.key().toStdString();
        EXPECT_TRUE(Multipliers::iaruSocieties().contains(it.value())) << it.value().toStdString();
    }
    EXPECT_EQ(alt.value("OV"), "OEVSV");
    EXPECT_EQ(alt.value("OVSV"), "OEVSV");
    EXPECT_EQ(alt.value("CRSA"), "CRAC");
    EXPECT_FALSE(alt.contains("OEVSV"));
}

// ---- ARRL and RAC sections ----

TEST(ArrlSections, SectionsUnderTwelveTitles)
{
    const RegionTable& t = Multipliers::arrlSections();
    EXPECT_EQ(t.size(), 85);
    const QMap<QString, int> expected{
        {"W1 ARRL Sections", 7},          {"W2 ARRL Sections", 6},  {"W3 ARRL Sections", 4},
        {"W4 ARRL Sections", 10},         {"W5 ARRL Sections", 8},  {"W6 ARRL Sections", 9},
        {"W7 ARRL Sections", 9},          {"W8 ARRL Sections", 3},  {"W9 ARRL Sections", 3},
        {U(u"W\u00D8 ARRL Sections"), 8}, {"VE ARRL Sections", 14}, {"Territories ARRL Sections", 4},
    };
    EXPECT_EQ(recordsPerTitle(t), expected);
    EXPECT_EQ(t.value("TER")->name, U(u"Territories (VE8 VY\u00D8 VY1)"));
    EXPECT_EQ(t.value("PE")->name, "Prince Edward Island (VY2)");
    EXPECT_EQ(t.value("PAC")->name, "Hawaii");
    for (const auto& r : t) {
        // Guards that spelling: a title typed with a digit 0 would look much the same but form a
        // different group.
        EXPECT_FALSE(r->area.contains(QLatin1Char('0'))) << r->code.toStdString();
        EXPECT_TRUE(r->prefix.isNull());
        EXPECT_EQ(r->latitude, 0.0);
    }
}

// Expansion goes through the input in order and appends the sections of each entry. Duplicates
// stay: MD and DC both give MDC, so the result holds it twice, and ON given twice yields eight
// entries. A code that is not recognised, such as lower-case ny, is passed through unchanged
// instead of being dropped.
TEST(ArrlSections, ExpansionsOfStatesAndProvinces)
{
    struct Case {
        bool provinces;
        QStringList in;
        QStringList out;
    };
    const Case cases[] = {
        {false, {"NY"}, {"ENY", "NLI", "NNY", "WNY"}},
        {false, {"CT", "MA"}, {"CT", "EMA", "WMA"}},
        {false, {"CA"}, {"EB", "LAX", "ORG", "SB", "SCV", "SDG", "SF", "SJV", "SV"}},
        {false, {"HI"}, {"PAC"}},
        {false, {"MD", "DC"}, {"MDC", "MDC"}},
        {false, {"ny"}, {"ny"}},
        {false, {}, {}},
        {true, {"ON", "ON"}, {"GH", "ONN", "ONE", "ONS", "GH", "ONN", "ONE", "ONS"}},
        {true, {"NT", "NU", "YT", "TER"}, {"TER", "TER", "TER", "TER"}},
        {true, {"NF", "LB", "NL", "PE"}, {"NL", "NL", "NL", "PE"}},
        {true, {"on"}, {"on"}},
        {true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.join(',').toStdString());
        // One flag picks the function, so states and provinces share a single list of cases.
        const QStringList got = c.provinces ? Multipliers::arrlSectionsForCanadianProvinces(c.in)
                                            : Multipliers::arrlSectionsForUsStates(c.in);
        EXPECT_EQ(got, c.out);
    }
}

TEST(ArrlSections, EveryStateAndProvinceExpandsToSections)
{
    // The list is split at single spaces, so the first literal must keep its trailing space;
    // without it NY and NC would merge into one entry. The size assertion catches that kind of
    // slip, as it would leave 52 entries instead of 53.
    const QStringList states =
        QStringLiteral(
            "AL AK AZ AR CA CO CT DE FL GA HI ID IL IN IA KS KY LA ME MD MA MI MN MS MO MT NE NV NH NJ NM NY "
            "NC ND OH OK OR PA RI SC SD TN TX UT VT VA WA WV WI WY DC PR VI")
            .split(' ');
    ASSERT_EQ(states.size(), 53);
    const QStringList provinces = QStringLiteral("NS QC ON MB SK AB BC NT NB NF LB NL NU YT PE").split(' ');
    const RegionTable& t = Multipliers::arrlSections();
    // Unrecognised codes pass through unchanged, so a state without an expansion would appear here
    // as itself and fail, unless its abbreviation is also a section code.
    for (const QString& s : Multipliers::arrlSectionsForUsStates(states))
        EXPECT_TRUE(t.contains(s)) << s.toStdString();
    for (const QString& s : Multipliers::arrlSectionsForCanadianProvinces(provinces))
        EXPECT_TRUE(t.contains(s)) << s.toStdString();
}

TEST(ArrlSections, AlternateCodes)
{
    const AlternateCodeMap& alt = Multipliers::arrlSectionsAlternateCodes();
    EXPECT_EQ(&alt, &Multipliers::arrlSectionsAlternateCodes());
    // Comparing the whole map also rejects additional entries, which checks on single keys would
    // miss.
    const AlternateCodeMap expected{{"EM", "EMA"}, {"MD", "MDC"}, {"PEI", "PE"}};
    EXPECT_EQ(alt, expected);
}

// ---- Every table of the family ----

TEST(MultiplierLists, RecordsCodesAndTitlesOfEveryTable)
{
    // One row per table. The reference points at the shared table, so nothing is copied, and
    // titles counts only areas that are not empty; a table whose records have no title expects 0.
    struct Case {
        const char* name;
        const RegionTable& table;
        int records;
        int titles;
    };
    const Case cases[] = {
        {"iaruSocieties", Multipliers::iaruSocieties(), 175, 3},
        {"arrlSections", Multipliers::arrlSections(), 85, 12},
        {"iotaEntities", Multipliers::iotaEntities(), 1185, 7},
        {"continents", Multipliers::continents(), 6, 0},
        {"albertaDistricts", Multipliers::albertaDistricts(), 34, 1},
        {"britishColumbiaDistricts", Multipliers::britishColumbiaDistricts(), 42, 1},
        {"manitobaDistricts", Multipliers::manitobaDistricts(), 14, 1},
        {"saskatchewanDistricts", Multipliers::saskatchewanDistricts(), 14, 1},
        {"ontarioCounties", Multipliers::ontarioCounties(), 50, 1},
        {"quebecAdminRegions", Multipliers::quebecAdminRegions(), 17, 1},
        {"mexicanStates", Multipliers::mexicanStates(), 32, 1},
        {"unitedKingdomDistrictCodes", Multipliers::unitedKingdomDistrictCodes(), 129, 1},
        {"ScottishCouncils", ScottishCouncils::multiplierInfoDict(), 32, 1},
        {"belgianProvinces", Multipliers::belgianProvinces(), 84, 1},
        {"dutchProvinces", Multipliers::dutchProvinces(), 12, 1},
        {"hungarianCounties", Multipliers::hungarianCounties(), 20, 1},
        {"polishProvinces", Multipliers::polishProvinces(), 16, 0},
        {"romanianDistricts", Multipliers::romanianDistricts(), 42, 1},
        {"swissCantons", Multipliers::swissCantons(), 26, 0},
        {"SerbianCounties", SerbianCounties::counties(), 30, 1},
        {"NZARTBranches", NZARTBranches::multipliers(), 69, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.table.size(), c.records);
        QSet<QString> titles;
        // Collects record addresses. If two codes shared one record, the set would end up smaller
        // than the table and the size check after the loop would fail.
        QSet<const MultiplierInfo*> records;
        for (auto it = c.table.cbegin(); it != c.table.cend(); ++it) {
            EXPECT_EQ(it.key(), it.value()->code);
            EXPECT_FALSE(it.value()->name.isEmpty());
            // In these tables the continent, zone and latitude hold fixed placeholders, so code
            // that needs real values cannot take them from a multiplier record.
            EXPECT_EQ(it.value()->continent, "Unknown");
            EXPECT_EQ(it.value()->cqZone, 0u);
            EXPECT_EQ(it.value()->latitude, 0.0);
            // A table without titles stores an empty area, never a null one. The next check then
            // keeps the empty text out of the title count.
            EXPECT_FALSE(it.value()->area.isNull());
            records.insert(it.value().get());
            if (!it.value()->area.isEmpty())
                titles.insert(it.value()->area);
        }
        EXPECT_EQ(records.size(), c.records);
        EXPECT_EQ(titles.size(), c.titles);
    }

    const QStringList expectedAlternates[] = {
        {"BA", "CRC", "CRSA", "ERA", "OV", "OVSV", "SVGRS", "VRONA"},
        {"EM", "MD", "PEI"},
        {"DF"},
        {"NR"},
        {"BK", "BU", "BZ", "GS", "JN", "KE", "NO", "SZ"},
        {"BI"},
    };
    // Matched by position with expectedAlternates. A new map needs a row in both arrays and a
    // higher bound in the loop below.
    const AlternateCodeMap* maps[] = {
        &Multipliers::iaruSocietiesAlternateCodes(),     &Multipliers::arrlSectionsAlternateCodes(),
        &Multipliers::mexicanStatesAlternateCodes(),     &Multipliers::unitedKingdomDistrictAlternateCodes(),
        &Multipliers::hungarianCountiesAlternateCodes(), &Multipliers::romanianDistrictsAlternateCodes(),
    };
    for (int i = 0; i < 6; ++i) {
        QStringList keys = maps[i]->keys();
        // Sorted so that the comparison does not depend on the order in which the map hands out
        // its keys.
        keys.sort();
        EXPECT_EQ(keys, expectedAlternates[i]);
    }

    EXPECT_FALSE(Multipliers::continents().contains("AN"));
}

// Shows that the three prairie tables can be merged without one record replacing another.
TEST(MultiplierLists, PrairieDistrictsAreDisjoint)
{
    // This is a copy, so the inserts below leave the shared Manitoba table as it was.
    RegionTable merged = Multipliers::manitobaDistricts();
    merged.insert(Multipliers::saskatchewanDistricts());
    merged.insert(Multipliers::albertaDistricts());
    // 14 + 14 + 34 = 62. A code present in two of the tables would take one slot in the merged
    // table and lower the size.
    EXPECT_EQ(merged.size(), 62);
    const RegionTable* prairies[] = {&Multipliers::manitobaDistricts(), &Multipliers::saskatchewanDistricts(),
                                     &Multipliers::albertaDistricts()};
    for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
        int found = 0;
        for (const RegionTable* t : prairies)
            found += t->contains(it.key());
        EXPECT_EQ(found, 1) << it.key().toStdString();
    }
    // Other tables reuse codes for other places.
    EXPECT_EQ(Multipliers::albertaDistricts().value("STR")->name, U(u"Sturgeon River\u2014Parkland"));
    EXPECT_EQ(Multipliers::britishColumbiaDistricts().value("STR")->name, "Steveston-Richmond East");
    EXPECT_EQ(Multipliers::mexicanStates().value("COA")->name, "Coahuila");
    EXPECT_EQ(Multipliers::unitedKingdomDistrictCodes().value("AB")->name, "Aberdeen");
    EXPECT_EQ(ScottishCouncils::multiplierInfoDict().value("AB")->name, "Argyll & Bute");
    // Compares addresses: FK is a code in both tables, but each has a record of its own.
    EXPECT_NE(Multipliers::unitedKingdomDistrictCodes().value("FK").get(),
              ScottishCouncils::multiplierInfoDict().value("FK").get());
}

// Names must survive editing unchanged, including trailing spaces, no-break spaces, combining
// marks and odd spacing, because a QString comparison works on code units and does no
// normalisation.
TEST(MultiplierLists, TextsAreStoredExactly)
{
    struct Case {
        const char* what;
        const RegionTable& table;
        const char* code;
        QString name;
        // A second, independent check on the literal. The county name for BRA is 12 units long
        // because the accent is a separate combining mark; with a precomposed letter it would be
        // 11.
        int length; // UTF-16 code units
    };
    const Case cases[] = {
        {"society", Multipliers::iaruSocieties(), "SARA-S7",
         U(u"Sey\u00ADchelles Ama\u00ADteur Radio Asso\u00ADci\u00ADa\u00ADtion"), 41},
        {"branch", NZARTBranches::multipliers(), "37", U(u"NZART Southland Branch\u00A0 (Inc)"), 29},
        {"branch", NZARTBranches::multipliers(), "43", "Waihi and Districts Amateur Radio Club ( 43 ) Inc.",
         50},
        {"county", SerbianCounties::counties(), "BRA", U(u"Branic\u030Cevski"), 12},
        {"county", SerbianCounties::counties(), "PRI", "Prizrensk i", 11},
        {"district", Multipliers::romanianDistricts(), "OT", "Olt ", 4},
        {"district", Multipliers::romanianDistricts(), "BN", U(u"Bistri\u021Ba-N\u0103s\u0103ud"), 15},
        {"island", Multipliers::iotaEntities(), "EU095", "Cote d'Azur (Bouches-du-Rhone) ", 31},
        {"island", Multipliers::iotaEntities(), "AS052", "DELETED ", 8},
        {"island", Multipliers::iotaEntities(), "SA100", "Arica y Parinacota/Tarapaca Region group", 40},
        {"district", Multipliers::albertaDistricts(), "BAR", U(u"Banff\u2014Airdrie"), 13},
        {"district", Multipliers::saskatchewanDistricts(), "DES",
         U(u"Desneth\u00E9\u2014Missinippi\u2014Churchill River"), 35},
        {"section", Multipliers::arrlSections(), "TER", U(u"Territories (VE8 VY\u00D8 VY1)"), 25},
        {"province", Multipliers::dutchProvinces(), "FR", U(u"Frysl\u00E2n"), 7},
        {"county", Multipliers::hungarianCounties(), "GY", U(u"Gy\u0151r-Moson-Sopron"), 17},
        {"section", Multipliers::belgianProvinces(), "LGE", U(u"Li\u00E8ge"), 5},
        {"section", Multipliers::belgianProvinces(), "LLV", U(u"La LouVi\u00E8re"), 11},
        {"district", Multipliers::unitedKingdomDistrictCodes(), "KT", "Kingston upon Thames", 20},
        {"council", ScottishCouncils::multiplierInfoDict(), "PK", "Perth & Kinross", 15},
        {"county", Multipliers::ontarioCounties(), "SDG", "United Counties of Stormont, Dundas & Glengarry",
         47},
        {"canton", Multipliers::swissCantons(), "NE", U(u"Neuch\u00E2tel"), 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.code);
        const auto r = c.table.value(QString::fromUtf8(c.code));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->name, c.name);
        EXPECT_EQ(r->name.size(), c.length);
    }
    // Look-alike spellings are different texts.
    EXPECT_NE(SerbianCounties::counties().value("BRA")->name, U(u"Brani\u010Devski"));
    EXPECT_NE(NZARTBranches::multipliers().value("37")->name, "NZART Southland Branch (Inc)");
    EXPECT_NE(Multipliers::albertaDistricts().value("BAR")->name, "Banff-Airdrie");
    EXPECT_NE(Multipliers::romanianDistricts().value("OT")->name, "Olt");
    // Codes are exact texts.
    for (const char* missing : {"ab", "02 ", "2", "07", "cards"}) {
        EXPECT_FALSE(Multipliers::romanianDistricts().contains(QString::fromUtf8(missing)));
        EXPECT_FALSE(NZARTBranches::multipliers().contains(QString::fromUtf8(missing)));
    }
}

// Walks the numbers of each continent from 1 to its last reference and one step beyond. For OC
// that means OC001 to OC296 must exist under Oceania, while OC297 must not. A new reference
// therefore needs a higher last value here.
TEST(MultiplierLists, IotaReferencesRunWithoutGaps)
{
    const RegionTable& t = Multipliers::iotaEntities();
    struct Run {
        const char* letters;
        int last;
        const char* title;
    };
    const Run runs[] = {{"AF", 119, "Africa"},       {"AN", 26, "Antarctica"},     {"AS", 203, "Asia"},
                        {"EU", 192, "Europe"},       {"NA", 248, "North America"}, {"OC", 296, "Oceania"},
                        {"SA", 100, "South America"}};
    for (const Run& run : runs) {
        for (int n = 1; n <= run.last + 1; ++n) {
            // Pads to three digits, so 7 becomes 007. Numbers that already have three digits stay
            // as they are.
            const QString code = QString::fromUtf8(run.letters) + QString::number(n).rightJustified(3, '0');
            const auto r = t.value(code);
            if (n <= run.last) {
                // Stops the test at the first gap, before the null record would be read on the
                // next line.
                ASSERT_TRUE(r) << code.toStdString();
                EXPECT_EQ(r->area, QString::fromUtf8(run.title));
            } else {
                EXPECT_FALSE(r) << code.toStdString();
            }
        }
    }
    // The one record outside the numbered runs. The runs add up to 1184 and this key makes the
    // 1185 records expected of the table.
    EXPECT_EQ(t.value("Nada")->area, "Africa");
    // Deleted references stay in the table, marked at the start of their name, as AS052 is.
    // Removing them would break the runs checked above.
    int deleted = 0;
    for (const auto& r : t)
        deleted += r->name.startsWith("DELETED");
    EXPECT_EQ(deleted, 12);
    EXPECT_EQ(t.value("OC296")->name, "Tobi and Helen Islands");
}

// ---- The society of a station, through the real country file ----

TEST(IaruSocieties, SocietyOfAStationFromTheCountryFile)
{
    const QString path = TestProfile::sharedDataPath("cty.dat");
    // sharedDataPath() gives an empty path when the file is not there. The skip also leaves the
    // test body, so the database is never loaded from that path.
    if (path.isEmpty())
        GTEST_SKIP() << "cty.dat is not present beside the project";
    TestProfile profile;
    Countries db;
    ASSERT_TRUE(db.loadDatabaseFromPath(path));
    struct Case {
        const char* call;
        const char* society;
    };
    for (const Case& c :
         {Case{"DL1ABC", "DARC"}, Case{"OH0Z", "SRAL"}, Case{"OH2BH", "SRAL"}, Case{"K1ABC", "ARRL"},
          Case{"VE3ABC", "RAC"}, Case{"JA1ABC", "JARL"}, Case{"G4ABC", "RSGB"}}) {
        SCOPED_TRACE(c.call);
        // The country's code is what links the two data sets: the country file turns the call sign
        // into a record, and that record's code is the prefix the society lookup expects. Both
        // Finnish rows must end at SRAL, whether the call starts with OH0 or OH2.
        const MultiplierInfoPtr country = db.infoForCall(QString::fromUtf8(c.call), kDxccList);
        ASSERT_TRUE(country);
        EXPECT_EQ(Multipliers::iaruSocietyCodeForDxccCode(country->code), QString::fromUtf8(c.society));
    }
}
