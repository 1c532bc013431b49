/*
 * Checks four contests in which South America has a special role or the points depend on the
 * category sent. A table first compares the settings of each contest, then checkRows() tests
 * single QSOs and score() the sums of short logs, where the total is points times multipliers.
 * Nearly every expectation depends on the own call, so the helpers take it without a default. The
 * rules go on reading the fixture's log after they are made, which the last test uses.
 */
#include "DefinitionsFixture.h"

#include "contest/definitions/SouthAmericanContests.h"

// SA10M, WWSA, WWSAC and CQMM: South America against the world, and points by category.
namespace {

using namespace ContestKit;

const QString kSA10 = QStringLiteral("South America 10m Contest");
const QString kWWSA = QStringLiteral("World Wide South America CW Contest");
const QString kWWSAC = QStringLiteral("World Wide Sideband Activity Contest");
const QString kCQMM = QStringLiteral("CQMM DX Contest");

class SouthAmericanTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> sa10(const QString& own) { return make("SouthAmerica10mContest", kSA10, own); }
    std::shared_ptr<ContestRulesBase> wwsa(const QString& own)
    {
        return make("WorldWideSouthAmericaCWContest", kWWSA, own);
    }
    std::shared_ptr<ContestRulesBase> wwsac(const QString& own)
    {
        return make("WorldWideSidebandActivityContest", kWWSAC, own);
    }
    std::shared_ptr<ContestRulesBase> cqmm(const QString& own) { return make("CQMMDXContest", kCQMM, own); }
};

TEST_F(SouthAmericanTest, EachContestSetsItsExchangeAndMultipliers)
{
    using namespace EntryField;
    // One row holds what a contest must report about itself; the four flags are checked one by
    // one, so a failure names the setting that is off.
    struct Case {
        QString name;
        const char* cls;
        QList<int> entryTags;
        QStringList modes;
        QList<quint64> bands;
        int listId;
        bool country, zone, prefix, multsPerBand;
    };
    // CQMM reports that multipliers are not per band, although its South American prefixes are
    // counted by band; that shows only in the prefix hashes tested further down.
    const QList<Case> cases{
        {kSA10, "SouthAmerica10mContest", {Call, SentReport, ReceivedReport, Zone}, {"CW", "SSB"}, {10}, 0, false, true, true, false},
        {kWWSA, "WorldWideSouthAmericaCWContest", {Call, SentReport, ReceivedReport, Zone}, {"CW"}, {80, 40, 20, 15, 10}, 1, true, true, false, true},
        {kWWSAC, "WorldWideSidebandActivityContest", {Call, ReceivedReport, Info}, {"SSB"}, {160, 80, 40, 20, 15, 10, 6}, 0, false, false, true, false},
        {kCQMM, "CQMMDXContest", {Call, SentReport, ReceivedReport, Info}, {"CW"}, {80, 40, 20, 15, 10}, 0, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto rules = make(QString::fromLatin1(c.cls), c.name, "DL1ABC");
        // The loop dereferences the pointer right away, so a contest that can't be made has to end
        // the test here.
        ASSERT_TRUE(rules);
        EXPECT_EQ(rules->activeQsoEntryFieldTags(), c.entryTags);
        EXPECT_EQ(rules->contestQsoModeNames(), c.modes);
        EXPECT_EQ(rules->contestBands(), c.bands);
        EXPECT_EQ(rules->countryListId(), c.listId);
        EXPECT_EQ(rules->hasCountryMultipliers(), c.country);
        EXPECT_EQ(rules->hasZoneMultipliers(), c.zone);
        EXPECT_EQ(rules->hasPrefixMultipliers(), c.prefix);
        EXPECT_EQ(rules->multipliersArePerBand(), c.multsPerBand);
    }
    // WWSA counts the WAE-only entities as countries.
    EXPECT_TRUE(wwsa("DL1ABC")->countryMultipliers()->contains("IG9"));
    EXPECT_FALSE(cqmm("DL1ABC")->countryMultipliers()->contains("IG9"));
}

TEST_F(SouthAmericanTest, SouthAmerica10mCountsPrefixesAcrossTheBoundary)
{
    // A prefix counts only when one station is in South America and the other is not: PY with LU
    // gives 4 points but no prefix, PY with DL gives 2 points and DL1. The zone counts in both
    // cases.
    checkRows(*sa10("PY1ABC"), {{qso("LU1XYZ", 10).zone("13"), true, {}, {}, 4, {{"Prefix", ""}, {"Zone", "13"}}},
                                {qso("DL1XYZ", 10).zone("14"), true, {}, {}, 2, {{"Prefix", "DL1"}}}});
    // The own country is worth 0 and the QSO is still accepted. A41XYZ also gets 0 here, whereas
    // WWSA below returns -1 for it.
    checkRows(*sa10("DL1ABC"), {
                                   {qso("PY1XYZ", 10).zone("11"), true, {}, {}, 4, {{"Prefix", "PY1"}}, {{"Prefix", "PY1"}}},
                                   {qso("F1XYZ", 10).zone("14"), true, {}, {}, 2, {{"Prefix", ""}}},
                                   {qso("DL2XYZ", 10).zone("14"), true, {}, {}, 0},
                                   {qso("A41XYZ", 10).zone("14"), true, {}, {}, 0, {{"Prefix", ""}}},
                               });
    // CW and SSB with one station are one QSO.
    const ScoredLog scored = score(sa10("DL1ABC"), {qso("PY1XYZ", 10, "CW").zone("11"), qso("PY1XYZ", 10, "SSB").zone("11")});
    ASSERT_EQ(scored.judged.size(), 2);
    EXPECT_TRUE(scored.judged.at(1).testFlag(QsoFlag::Duplicate));
    EXPECT_EQ(scored.points, 4);
    EXPECT_EQ(scored.multiplierTotal, 2); // zone 11 and PY1
    EXPECT_EQ(scored.total, 8u);
}

TEST_F(SouthAmericanTest, WorldWideSouthAmericaPointsByContinent)
{
    struct Case {
        const char* own;
        const char* call;
        qint64 points;
    };
    // The own country gives 0, another country within South America 1, and a contact across the
    // boundary 3 from the South American side but 5 from the other. Two stations outside South
    // America get 1.
    const Case cases[] = {
        {"DL1ABC", "PY1XYZ", 5}, {"PY1ABC", "PY2XYZ", 0}, {"PY1ABC", "LU1XYZ", 1},
        {"PY1ABC", "DL1XYZ", 3}, {"DL1ABC", "F1XYZ", 1},  {"DL1ABC", "A41XYZ", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " " + c.call);
        EXPECT_EQ(wwsa(c.own)->qsoPoints(qso(c.call, 20).zone("11")), c.points);
    }
    // Country and zone hashes both end in the band, zone 11 on 20 m being 1120, because this
    // contest counts them on each band.
    checkRows(*wwsa("DL1ABC"), {{qso("PY1XYZ", 20).zone("11"), true, {}, {}, 5, {{"Country", "PY"}, {"Zone", "11"}},
                                 {{"Country", "PY_20"}, {"Zone", "1120"}}},
                                {qso("PY1XYZ", 20, "SSB").zone("11"), false, "Wrong QSO mode:", {}, -1}});
}

TEST_F(SouthAmericanTest, SidebandActivityPointsComeFromTheCategory)
{
    const auto rules = wwsac("DL1ABC");
    // The category alone sets the points: YYL 15, Y 10, YL 5 and OM 1. It must match exactly, so
    // yl and OMX have no value and return -1, yet the QSO is not refused. The CW row, in contrast,
    // is refused for its mode.
    checkRows(*rules, {
                          {qso("PY1XYZ", 20, "SSB").info("YYL"), true, {}, {}, 15, {{"Prefix", "PY1"}}, {{"Prefix", "PY1"}}},
                          {qso("PY1XYZ", 40, "SSB").info("Y"), true, {}, {}, 10},
                          {qso("PY1XYZ", 15, "SSB").info("YL"), true, {}, {}, 5},
                          {qso("PY1XYZ", 10, "SSB").info("OM"), true, {}, {}, 1},
                          {qso("PY1XYZ", 6, "SSB").info("yl"), true, {}, {}, -1},
                          {qso("PY1XYZ", 80, "SSB").info("OMX"), true, {}, {}, -1},
                          {qso("PY1XYZ", 20, "CW").info("OM"), false, "Wrong QSO mode:", {}, -1},
                      });
    EXPECT_EQ(rules->infoKind(qso("PY1XYZ")), "InfoKindWorldWideSidebandActivityCode");
    // PY1 on 20 and 40 m is one multiplier, since its hash carries no band: (5 + 5 + 1) x 2 = 22.
    const ScoredLog scored = score(rules, {qso("PY1XYZ", 20, "SSB").info("YL"), qso("PY1XYZ", 40, "SSB").info("YL"),
                                           qso("PY2XYZ", 40, "SSB").info("OM")});
    EXPECT_EQ(scored.points, 11);
    EXPECT_EQ(scored.multiplierTotal, 2); // PY1 once in the log, PY2
    EXPECT_EQ(scored.total, 22u);

    TransientQso q = qso("PY1XYZ", 20, "SSB")
                         .info("YL")
                         .received(Exchange::Report, "59")
                         .sentCall("DL1ABC")
                         .sent(Exchange::Report, "59")
                         .sent(Exchange::Info, "OM")
                         .at(QDateTime(QDate(2026, 9, 12), QTime(15, 0), Qt::UTC));
    q.setTransmitFrequency(14250000);
    QString line;
    rules->appendCabrillo(line, q);
    const QString expected = QStringLiteral("QSO: 14250 PH 2026-09-12 1500 DL1ABC        59  OM  PY1XYZ        59  YL \n");
    EXPECT_GOLDEN(expected, line);
    // The size includes the newline, so the printed line is 73 characters with the blank that
    // fills the last column.
    EXPECT_EQ(line.size(), 74);
}

TEST_F(SouthAmericanTest, CqmmPointsAndSouthAmericanPrefixesPerBand)
{
    const auto rules = cqmm("DL1ABC");
    // SAM, ASQ and ASY give 10 points on high and low bands alike. For other categories 40 and 80
    // m double the value of a foreign station: France 2 and 4, the USA 3 and 6. The own country
    // gives 1 even on 40 m, and a maritime station 3. NAm gets the plain 3, because the special
    // letter must be upper case. Prefix hashes carry the band, PY120 and PY115, while the country
    // hash PY_ does not.
    checkRows(*rules, {
                          {qso("PY1XYZ", 20).info("SAM"), true, {}, {}, 10, {{"Prefix", "PY1"}, {"Country", "PY"}},
                           {{"Prefix", "PY120"}, {"Country", "PY_"}}},
                          {qso("PY1XYZ", 15).info("SAM"), true, {}, {}, 10, {{"Prefix", "PY1"}}, {{"Prefix", "PY115"}}},
                          {qso("JA1XYZ", 80).info("ASQ"), true, {}, {}, 10, {{"Prefix", ""}}},
                          {qso("JA1XYZ", 10).info("ASY"), true, {}, {}, 10},
                          {qso("F1XYZ", 40).info("EUC"), true, {}, {}, 4},
                          {qso("F1XYZ", 20).info("EU"), true, {}, {}, 2},
                          {qso("F1XYZ/MM", 20).info("EU"), true, {}, {}, 3},
                          {qso("DL2XYZ", 40).info("EU"), true, {}, {}, 1},
                          {qso("W1XYZ", 80).info("NA"), true, {}, {}, 6},
                          {qso("W1XYZ", 20).info("NAC"), true, {}, {}, 3},
                          {qso("W1XYZ", 20).info("NAm"), true, {}, {}, 3},
                      });
    EXPECT_EQ(rules->infoKind(qso("PY1XYZ")), "InfoKindManchesterMineira");
    QLError error;
    // A bare PY has no digit to form a prefix from. The code is null and the error is filled, and
    // the hash has to be null too, or the QSO would still count as a multiplier.
    EXPECT_TRUE(rules->prefixMultiplierCode(qso("PY").info("SA"), &error).isNull());
    EXPECT_EQ(error.description, "Cannot identify SA prefix multiplier for PY:");
    EXPECT_EQ(error.recoverySuggestion, "Only QSOs with SA stations count as prefix multipliers.");
    EXPECT_TRUE(rules->prefixMultiplierHash(qso("PY").info("SA"), 20, "CW").isNull());

    // PY1ABC sends the plain SA and gets 3. PY1 counts on 20, 15 and 40 m, so 3 prefixes and 2
    // countries multiply 25 points to 125.
    const ScoredLog scored = score(rules, {qso("PY1XYZ", 20).info("SAM"), qso("PY1ABC", 15).info("SA"),
                                           qso("PY1XYZ", 40).info("SAM"), qso("F1XYZ", 20).info("EU")});
    EXPECT_EQ(scored.points, 10 + 3 + 10 + 2);
    EXPECT_EQ(scored.multipliers.value("Prefix"), 3);
    EXPECT_EQ(scored.multipliers.value("Country"), 2); // PY and F, once in the log
    EXPECT_EQ(scored.total, 25u * 5u);

    for (const char* info : {"SAM", "EUQ", "ASY"})
        EXPECT_TRUE(CQMMDXContest::isSpecialCategory(info)) << info;
    // SAC and EU end in no special letter, MX has its M in the wrong place, and sam is lower case.
    // The empty text has no last letter at all and must simply give false.
    for (const char* info : {"SAC", "EU", "", "MX", "sam"})
        EXPECT_FALSE(CQMMDXContest::isSpecialCategory(info)) << info;
}

TEST_F(SouthAmericanTest, CqmmLineEndsWithTheTransmitterNumber)
{
    const auto rules = cqmm("DL1ABC");
    TransientQso q = qso("PY1XYZ", 20)
                         .info("SAM")
                         .received(Exchange::Report, "599")
                         .sentCall("DL1ABC")
                         .sent(Exchange::Report, "599")
                         .sent(Exchange::Info, "EUC")
                         .at(QDateTime(QDate(2026, 4, 18), QTime(12, 0), Qt::UTC));
    q.setTransmitFrequency(14025000);
    QString line;
    rules->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-04-18 1200 DL1ABC        599 EUC    PY1XYZ        599 SAM    0\n"),
                  line);
    // The rules were made before the list was filled, so they must look the station up in the log
    // at each call. The position of two is 1; the earlier line, with no stations, had 0.
    log.stations = {QStringLiteral("one"), QStringLiteral("two")};
    q.stationName = QStringLiteral("two");
    line.clear();
    rules->appendCabrillo(line, q);
    EXPECT_TRUE(line.endsWith(" 1\n")) << line.toStdString();
}

} // namespace
