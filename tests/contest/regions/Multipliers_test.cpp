#include "contest/regions/Multipliers.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

namespace {

QString U(const char16_t* s) { return QString::fromUtf16(s); }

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
        const auto r = t.value(QString::fromUtf8(c.code));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->name, QString::fromUtf8(c.name));
        EXPECT_EQ(r->prefix, QString::fromUtf8(c.prefix));
        EXPECT_EQ(r->area, QString::fromUtf8(c.area));
    }
    for (const char* bare : {"GARS", "MARS", "EARS", "BARS", "CARS", "ARM", "SARA", "RCH", "RCP"})
        EXPECT_FALSE(t.contains(QString::fromUtf8(bare))) << bare;

    // The union's own bodies: Region 3 title, no prefix (absent, not empty).
    for (const char* body : {"AC", "R1", "R2", "R3", "IARU"}) {
        SCOPED_TRACE(body);
        const auto r = t.value(QString::fromUtf8(body));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->area, "IARU Region 3");
        EXPECT_TRUE(r->prefix.isNull());
    }
}

TEST(IaruSocieties, NamesKeepSoftHyphens)
{
    const RegionTable& t = Multipliers::iaruSocieties();
    const QString s7 = t.value("SARA-S7")->name;
    EXPECT_EQ(s7.size(), 41);
    EXPECT_EQ(s7.count(QChar(0x00AD)), 5);
    EXPECT_NE(s7, "Seychelles Amateur Radio Association");
    EXPECT_EQ(QString(s7).remove(QChar(0x00AD)), "Seychelles Amateur Radio Association");
    EXPECT_EQ(t.value("BARS-A9")->name.count(QChar(0x00AD)), 2);
    EXPECT_EQ(t.value("SARU")->name.count(QChar(0x00AD)), 1);
    EXPECT_EQ(t.value("ARUKR")->name.count(QChar(0x00AD)), 0);
}

TEST(IaruSocieties, SocietyForCountryPrefix)
{
    struct Case {
        QString prefix;
        QString society;  // null: none
    };
    const Case cases[] = {
        {"DL", "DARC"},   {"K", "ARRL"},        {"VE", "RAC"},          {"G", "RSGB"},
        {"JA", "JARL"},   {"OH", "SRAL"},       {"OH0", "SRAL"},        {"A9", "BARS-A9"},
        {"9G", "GARS-9G"}, {"ZB", "GARS-ZB"},   {"3B8", "MARS-3B8"},    {"VP2M", "MARS-VP2M"},
        {"ET", "EARS-ET"}, {"A6", "EARS-A6"},   {"A4", "ROARS"},        {"9J", "RSZ"},
        {"A3", "ARCOT"},  {"J2", "ARAD"},       {"OM", "SZR"},          {"oh", {}},
        {"dl", {}},       {"", {}},             {QString(), {}},        {"XX", {}},
        {"OH0 ", {}},     {"AC", {}},           {"IARU", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        const QString got = Multipliers::iaruSocietyCodeForDxccCode(c.prefix);
        EXPECT_EQ(got, c.society);
        EXPECT_EQ(got.isNull(), c.society.isNull());
        if (!got.isNull()) {
            EXPECT_TRUE(Multipliers::iaruSocieties().contains(got));
        }
    }
    // SRAL is one record, carrying the prefix of its last row.
    EXPECT_EQ(Multipliers::iaruSocieties().value("SRAL")->prefix, "OH0");
}

TEST(IaruSocieties, AlternateCodesLeadToCurrentCodes)
{
    const AlternateCodeMap& alt = Multipliers::iaruSocietiesAlternateCodes();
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
        {"W1 ARRL Sections", 7},         {"W2 ARRL Sections", 6}, {"W3 ARRL Sections", 4},
        {"W4 ARRL Sections", 10},        {"W5 ARRL Sections", 8}, {"W6 ARRL Sections", 9},
        {"W7 ARRL Sections", 9},         {"W8 ARRL Sections", 3}, {"W9 ARRL Sections", 3},
        {U(u"W\u00D8 ARRL Sections"), 8}, {"VE ARRL Sections", 14}, {"Territories ARRL Sections", 4},
    };
    EXPECT_EQ(recordsPerTitle(t), expected);
    EXPECT_EQ(t.value("TER")->name, U(u"Territories (VE8 VY\u00D8 VY1)"));
    EXPECT_EQ(t.value("PE")->name, "Prince Edward Island (VY2)");
    EXPECT_EQ(t.value("PAC")->name, "Hawaii");
    for (const auto& r : t) {
        EXPECT_FALSE(r->area.contains(QLatin1Char('0'))) << r->code.toStdString();
        EXPECT_TRUE(r->prefix.isNull());
        EXPECT_EQ(r->latitude, 0.0);
    }
}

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
        const QStringList got = c.provinces ? Multipliers::arrlSectionsForCanadianProvinces(c.in)
                                            : Multipliers::arrlSectionsForUsStates(c.in);
        EXPECT_EQ(got, c.out);
    }
}

TEST(ArrlSections, EveryStateAndProvinceExpandsToSections)
{
    const QStringList states = QStringLiteral(
        "AL AK AZ AR CA CO CT DE FL GA HI ID IL IN IA KS KY LA ME MD MA MI MN MS MO MT NE NV NH NJ NM NY "
        "NC ND OH OK OR PA RI SC SD TN TX UT VT VA WA WV WI WY DC PR VI").split(' ');
    ASSERT_EQ(states.size(), 53);
    const QStringList provinces =
        QStringLiteral("NS QC ON MB SK AB BC NT NB NF LB NL NU YT PE").split(' ');
    const RegionTable& t = Multipliers::arrlSections();
    for (const QString& s : Multipliers::arrlSectionsForUsStates(states))
        EXPECT_TRUE(t.contains(s)) << s.toStdString();
    for (const QString& s : Multipliers::arrlSectionsForCanadianProvinces(provinces))
        EXPECT_TRUE(t.contains(s)) << s.toStdString();
}

TEST(ArrlSections, AlternateCodes)
{
    const AlternateCodeMap& alt = Multipliers::arrlSectionsAlternateCodes();
    EXPECT_EQ(&alt, &Multipliers::arrlSectionsAlternateCodes());
    const AlternateCodeMap expected{{"EM", "EMA"}, {"MD", "MDC"}, {"PEI", "PE"}};
    EXPECT_EQ(alt, expected);
}
