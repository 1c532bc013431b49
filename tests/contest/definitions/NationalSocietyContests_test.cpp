/*
 * Feeds hand-made QSOs to the rules of five national contests and compares verdicts, points and
 * multipliers with fixed expectations. make() builds the rules for one own call, which decides the
 * side the entrant is on. checkRows then judges QSOs one at a time, while score runs a small log
 * so that points and multipliers meet in a total. The tests work on the fixture's log, so a new
 * own call set there after make() reaches rules that are already built.
 */
#include "DefinitionsFixture.h"

// The French, Italian, Spanish, Portuguese and Polish national contests: home stations and
// their subdivisions, the points of each entrant's side, and the refusals.
namespace {

using namespace ContestKit;

class NationalSocietyTest : public DefinitionsTest {};

TEST_F(NationalSocietyTest, FrenchChampionshipTakesFrenchStationsAndTerritoriesOnly)
{
    const auto rules = make("REF", "French HF Championship CW", "DL1ABC");
    const QString refusal = QStringLiteral("Stations outside France may work only stations in France or French Territories.");
    // A row holds the QSO, whether it is accepted, the error's title and detail, the points, the
    // multiplier codes by kind and, last, the keys those codes are counted under. Code 75 with key
    // 7520 means that 75 on 20 m counts once and can count again on another band. An empty code
    // means no multiplier, and refused rows expect -1 points.
    checkRows(*rules, {
                          {qso("F5XYZ", 20).info("75"), true, {}, {}, 1, {{"Region", "75"}}, {{"Region", "7520"}}},
                          {qso("FM5XYZ", 20).info("FM"), true, {}, {}, 3, {{"Region", "FM"}}},
                          {qso("DL2XYZ", 20).info("75"), false, "Invalid QSO:", refusal, -1, {{"Region", ""}}},
                          {qso("F5XYZ", 20, "SSB").info("75"), false, "Wrong QSO mode:", {}, -1},
                          {qso("F5XYZ", 160).info("75"), false, "Wrong band:", {}, -1},
                      });
    EXPECT_EQ(rules->infoKind(qso("F5XYZ")), "InfoKindFrenchDistrict");
    // A territory's call fixes no kind of info, yet the French district is still offered as a
    // possible one, so the two queries must not be merged.
    EXPECT_TRUE(rules->infoKind(qso("FM5XYZ")).isNull());
    EXPECT_EQ(rules->possibleInfoKinds(qso("FM5XYZ")), QStringList{"InfoKindFrenchDistrict"});
    const auto ssb = make("REF", "French HF Championship SSB", "DL1ABC");
    EXPECT_EQ(ssb->qsoPoints(qso("F5XYZ", 20, "SSB").info("75")), 1);
}

TEST_F(NationalSocietyTest, AriScoresItaliansTenTheOwnCountryNothingAndCountsProvinces)
{
    // The own calls cover the same continent, Italy itself and another continent: Italian stations
    // give ten points to all three, even to an Italian entrant.
    for (const char* own : {"DL1ABC", "I1ABC", "W1ABC"}) {
        SCOPED_TRACE(own);
        const auto rules = make("ARIDXContest", "ARI International DX Contest", own);
        // The empty Country is deliberate: an Italian station brings its province but no country,
        // and Sardinia and Sicily are treated the same way.
        checkRows(*rules, {{qso("I2XYZ", 20).info("MI"), true, {}, {}, 10, {{"Country", ""}, {"Region", "MI"}}},
                           {qso("IS0XYZ", 20).info("CA"), true, {}, {}, 10, {{"Country", ""}, {"Region", "CA"}}},
                           {qso("IT9XYZ", 20, "FSK").info("PA"), true, {}, {}, 10, {{"Country", ""}}}});
    }
    const auto rules = make("ARIDXContest", "ARI International DX Contest", "DL1ABC");
    // For a German entrant the own country gives 0, another European country 1 and another
    // continent 3. Zero points are still a valid QSO, unlike the -1 of a refused one. In the last
    // row PU is accepted as another spelling of PS, and the multiplier is counted under PS.
    checkRows(*rules, {
                          {qso("DL2XYZ", 20).info("1"), true, {}, {}, 0, {{"Country", "DL"}}, {{"Country", "DL_20"}}},
                          {qso("DL2XYZ", 40).info("1"), true, {}, {}, 0, {}, {{"Country", "DL_40"}}},
                          {qso("F5XYZ", 20).info("1"), true, {}, {}, 1},
                          {qso("W1XYZ", 20).info("1"), true, {}, {}, 3},
                          {qso("I2XYZ", 20).info("PU"), true, {}, {}, 10, {{"Region", "PS"}}},
                      });
    EXPECT_EQ(rules->infoKind(qso("IS0XYZ")), "InfoKindItalianProvince");
    EXPECT_TRUE(rules->infoKind(qso("DL2XYZ")).isNull());

    // A zero-point QSO still brings its country on a new band.
    const ScoredLog scored = score(rules, {qso("DL2XYZ", 20).info("1"), qso("DL2XYZ", 40).info("2"),
                                           qso("I2XYZ", 20).info("MI"), qso("I2XYZ", 20).info("ZZ")});
    // Stop here on a wrong size, because the next line reads index 3.
    ASSERT_EQ(scored.judged.size(), 4);
    // The fourth QSO repeats a call on the same band and also has an unknown province. Either mark
    // is accepted, as both keep it out of the sums below.
    EXPECT_TRUE(scored.judged.at(3).isSuspectQso() || scored.judged.at(3).testFlag(QsoFlag::Duplicate));
    // Only the MI QSO scores: 0 + 0 + 10. DL on 20 m and on 40 m makes two countries and MI one
    // region, so the total is 10 x (2 + 1) = 30.
    EXPECT_EQ(scored.points, 10);
    EXPECT_EQ(scored.multipliers.value("Country"), 2);
    EXPECT_EQ(scored.multipliers.value("Region"), 1);
    EXPECT_EQ(scored.total, 30u);
}

TEST_F(NationalSocietyTest, KingOfSpainScoresSpanishStationsThreeWithTheirProvinces)
{
    const auto cw = make("KingOfSpainDXContest", "His Majesty The King of Spain CW Contest Outside EA", "DL1ABC");
    // The Canary Islands score as Spanish but count as country EA8, apart from EA. IT9 is likewise
    // a country of its own here. A number sent by a station outside Spain gives no region.
    checkRows(*cw, {
                       {qso("EA8XYZ", 20).info("GC"), true, {}, {}, 3, {{"Country", "EA8"}, {"Region", "GC"}}},
                       {qso("EA1XYZ", 20).info("AV"), true, {}, {}, 3, {{"Country", "EA"}, {"Region", "AV"}}},
                       {qso("DL2XYZ", 20).info("5"), true, {}, {}, 1, {{"Country", "DL"}, {"Region", ""}}},
                       {qso("IT9XYZ", 20).info("5"), true, {}, {}, 1, {{"Country", "IT9"}}},
                       {qso("EA8XYZ", 20, "SSB").info("GC"), false, "Wrong QSO mode:", {}, -1},
                   });
    const auto ssb = make("KingOfSpainDXContest", "His Majesty The King of Spain SSB Contest Outside EA", "DL1ABC");
    checkRows(*ssb, {{qso("EA8XYZ", 20, "SSB").info("TF"), true, {}, {}, 3, {{"Region", "TF"}}},
                     {qso("EA8XYZ", 20, "CW").info("TF"), false, "Wrong QSO mode:", {}, -1}});
    EXPECT_EQ(cw->infoKind(qso("EA8XYZ")), "InfoKindSpanishProvince");
    EXPECT_TRUE(cw->infoKind(qso("DL2XYZ")).isNull());
}

TEST_F(NationalSocietyTest, PortugalDayPointsOfBothSides)
{
    const auto inside = make("PortugalDayContest", "Portugal Day Contest In Portugal", "CT1ABC");
    // Madeira is a home station worth 5 like the mainland, though it counts as country CT3.
    // Germany gives 1, while the Canary Islands and the United States give 2.
    checkRows(*inside, {
                           {qso("CT3XYZ", 20).info("FU"), true, {}, {}, 5, {{"Country", "CT3"}, {"Region", "FU"}}},
                           {qso("CT1XYZ", 20).info("LX"), true, {}, {}, 5, {{"Region", "LX"}}},
                           {qso("DL2XYZ", 20).info("5"), true, {}, {}, 1, {{"Region", ""}}},
                           {qso("EA8XYZ", 20).info("5"), true, {}, {}, 2},
                           {qso("W1XYZ", 20).info("5"), true, {}, {}, 2},
                       });
    // From outside, a Portuguese station is worth 10 instead of 5; the entrant's own country still
    // gives 1.
    const auto outside = make("PortugalDayContest", "Portugal Day Contest Outside Portugal", "DL1ABC");
    checkRows(*outside, {
                            {qso("CT1XYZ", 20).info("LX"), true, {}, {}, 10},
                            {qso("DL2XYZ", 20).info("5"), true, {}, {}, 1},
                            {qso("W1XYZ", 20).info("5"), true, {}, {}, 2},
                            {qso("CT1XYZ", 160).info("LX"), false, "Wrong band:", {}, -1},
                        });
    EXPECT_EQ(inside->infoKind(qso("CT3XYZ")), "InfoKindPortugueseDistrict");
    EXPECT_TRUE(inside->infoKind(qso("DL2XYZ")).isNull());

    // The engine's Portugal Day case: the region count weighs five in the per-kind counts and in
    // the total it gives.
    const ScoredLog scored = score(outside, {qso("CT1XYZ", 20).info("LX"), qso("CT3XYZ", 20).info("FU"),
                                             qso("DL2XYZ", 20).info("5")});
    // 10 for CT1, 10 for CT3 and 1 for DL. Countries are CT, CT3 and DL; the two districts LX and
    // FU weigh five each and make 10. The total is 21 x (3 + 10) = 273.
    EXPECT_EQ(scored.points, 21);
    EXPECT_EQ(scored.multipliers.value("Country"), 3);
    EXPECT_EQ(scored.multipliers.value("Region"), 10);
    EXPECT_EQ(scored.total, 21u * 13u);
}

TEST_F(NationalSocietyTest, PolishDxForeignEntrantWorksPolishStationsForTheirVoivodeship)
{
    const auto rules = make("PolishDXContest", "Polish DX Contest", "DL1ABC");
    // An empty info passes with its 3 points, but an unknown letter refuses the QSO. For the
    // German station the refusal names the station, not its empty info.
    checkRows(*rules, {
                          {qso("SP5XYZ", 20).info("B"), true, {}, {}, 3, {{"Region", "B"}}, {{"Region", "B20"}}},
                          {qso("SP5XYZ", 20).info(""), true, {}, {}, 3},
                          {qso("SP5XYZ", 20).info("X"), false, "Invalid QSO:",
                           "The info field value, X, is not a valid Polish province code.", -1},
                          {qso("DL2XYZ", 20).info(""), false, "Invalid QSO:",
                           "Foreign stations may work only Polish stations.", -1},
                      });
    // Received text in the detail is a value, never a format.
    QLError error;
    // The text holds a Qt place marker and a printf one. If the message were built by using it as
    // a format, either could be replaced or swallowed.
    EXPECT_FALSE(rules->maybeViable(qso("SP5XYZ").info("%1%n"), &error));
    EXPECT_EQ(error.recoverySuggestion, "The info field value, %1%n, is not a valid Polish province code.");
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(rules->infoKind(qso("DL2XYZ")), "InfoKindSP");
}

TEST_F(NationalSocietyTest, PolishDxPolishEntrantWorksForeignCountries)
{
    const auto rules = make("PolishDXContest", "Polish DX Contest", "SP5ABC");
    // The Polish side is the reverse: foreign countries bring the multipliers, 3 points for Japan
    // and 1 for Germany, and a Polish station is refused.
    checkRows(*rules, {
                          {qso("JA1XYZ", 20).info("5"), true, {}, {}, 3, {{"Country", "JA"}}, {{"Country", "JA_20"}}},
                          {qso("DL2XYZ", 20).info("5"), true, {}, {}, 1, {{"Country", "DL"}}},
                          {qso("SP2XYZ", 20).info("B"), false, "Invalid QSO:", "QSOs with country code SP have no value.",
                           -1},
                      });
    // The points follow the log's own call as the log holds it.
    log.sentCall = QStringLiteral("DL1ABC");
    // The rules were made for SP5ABC and are not told of the change. With the log now at DL1ABC, a
    // German station is foreign to foreign and has no points, so the own call must be read when
    // the points are asked for.
    EXPECT_EQ(rules->qsoPoints(qso("DL2XYZ", 20).info("")), -1);
}

} // namespace
