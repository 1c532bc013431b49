/*
 * Tests one contest from its two sides, each with its own rules class: inside() enters as DL1ABC
 * and outside() as W1ABC. Single QSOs are checked against the points tables first, then how the
 * info field is read as a region or a zone, then a whole log and the Cabrillo lines. An EU region
 * in the info takes precedence over the country of the call, and a zone is accepted only from a
 * station outside the Union.
 */
#include "DefinitionsFixture.h"

// The European Union DX contest: the two sides' points tables, EU regions by the info or the
// country, and the zone guess of stations outside the Union.
namespace {

using namespace ContestKit;

const QString kIn = QStringLiteral("European Union DX Contest In European Union");
const QString kOut = QStringLiteral("European Union DX Contest Outside European Union");

class EuropeanUnionDXTest : public DefinitionsTest {
protected:
    // Both helpers put their own call in the fixture's single log, so the most recent call decides
    // which side the log is on.
    std::shared_ptr<ContestRulesBase> inside() { return make("EuropeanUnionDXContestInEuropeanUnion", kIn, "DL1ABC"); }
    std::shared_ptr<ContestRulesBase> outside()
    {
        return make("EuropeanUnionDXContestOutsideEuropeanUnion", kOut, "W1ABC");
    }
};

TEST_F(EuropeanUnionDXTest, PointsTablesOfBothSides)
{
    // Seen from DL: 2 points for the own country, 10 for another Union country, 3 for a European
    // country outside the Union and 5 for another continent. W1XYZ with FR13 gives 10 instead of
    // 5, because the region in the info makes it a Union contact.
    checkRows(*inside(), {
                             {qso("DL2XYZ").info("DE01"), true, {}, {}, 2, {{"Region", "DE01"}, {"Country", "DL"}}},
                             {qso("F5XYZ").info("FR13"), true, {}, {}, 10, {{"Region", "FR13"}, {"Country", "F"}}},
                             {qso("HB9XYZ").info("28"), true, {}, {}, 3, {{"Region", ""}, {"Country", "HB"}}},
                             {qso("W1XYZ").info("8"), true, {}, {}, 5, {{"Region", ""}}},
                             {qso("W1XYZ").info("FR13"), true, {}, {}, 10, {{"Region", "FR13"}}},
                             // Off the contest's bands the table still scores; the log leaves it out.
                             {qso("F5XYZ", 30).info("FR13"), false, "Wrong band:", {}, 10},
                         });
    // Seen from W: 10 for the Union, 2 for the own country, 3 for another country of the continent
    // and 5 for another continent. Here too a region lifts a W2 contact from 2 to 10.
    checkRows(*outside(), {
                              {qso("F5XYZ").info("FR13"), true, {}, {}, 10},
                              {qso("W2XYZ").info("8"), true, {}, {}, 2},
                              {qso("W2XYZ").info("DE01"), true, {}, {}, 10},
                              {qso("VE3XYZ").info("4"), true, {}, {}, 3},
                              {qso("JA1XYZ").info("45"), true, {}, {}, 5},
                          });
}

TEST_F(EuropeanUnionDXTest, UnionStationsWithoutARegionAreSuspectAndZonesArePlainQsos)
{
    // EA4XYZ is a Union station that sent a zone. No region code can be found, yet one was due, so
    // couldBeRegionMultiplier stays true and the QSO becomes suspect. For HB9XYZ a zone is the
    // expected exchange.
    const auto rules = inside();
    QLError error;
    EXPECT_TRUE(rules->regionMultiplierCode(qso("EA4XYZ").info("37"), &error).isNull());
    EXPECT_EQ(error.description, "Unknown Region multiplier code 37:");
    EXPECT_TRUE(rules->couldBeRegionMultiplier(qso("EA4XYZ").info("37")));
    EXPECT_FALSE(rules->couldBeRegionMultiplier(qso("HB9XYZ").info("28")));
    EXPECT_EQ(rules->infoKind(qso("HB9XYZ").info("28")), "InfoKindITUZone");
    // With no info entered yet, the country of the call decides the kind; on the next line the
    // region in the info overrides the W1 call.
    EXPECT_EQ(rules->infoKind(qso("EA4XYZ")), "InfoKindEURegion");
    EXPECT_EQ(rules->infoKind(qso("W1XYZ").info("FR13")), "InfoKindEURegion");
    EXPECT_EQ(rules->guessesForQso(qso("JA1XYZ")).value(EntryField::Info), "45");

    // Points are 10 + 10 + 0 + 3 + 10 = 33, the suspect EA4XYZ giving none. F5XYZ on SSB is a new
    // contact but not a new region, since multipliers count per band and not per mode. Two regions
    // and three countries make a factor of 5 and a total of 165.
    const ScoredLog scored = score(rules, {qso("F5XYZ", 20, "CW").info("FR13"), qso("F5XYZ", 20, "SSB").info("FR13"),
                                           qso("EA4XYZ", 20).info("37"), qso("HB9XYZ", 20).info("28"),
                                           qso("F5ABC", 40).info("FR13")});
    ASSERT_EQ(scored.judged.size(), 5);
    EXPECT_FALSE(scored.judged.at(1).testFlag(QsoFlag::Duplicate));
    EXPECT_FALSE(scored.judged.at(1).testFlag(QsoFlag::RegionMultiplier));
    EXPECT_TRUE(scored.judged.at(2).isSuspectQso());
    EXPECT_FALSE(scored.judged.at(3).isSuspectQso());
    EXPECT_EQ(scored.points, 33);
    EXPECT_EQ(scored.multipliers.value("Region"), 2);  // FR13 on 20 and 40 m
    EXPECT_EQ(scored.multipliers.value("Country"), 3); // F and HB on 20, F on 40 m
    EXPECT_EQ(scored.total, 33u * 5u);
}

TEST_F(EuropeanUnionDXTest, CabrilloLinesSendTheRegionOrTheZone)
{
    // The zone is entered as 8 and written with two digits, 08.
    TransientQso q = qso("F5XYZ", 20, "SSB").at(QDateTime(QDate(2026, 4, 4), QTime(13, 0), Qt::UTC)).sentCall("W1ABC")
                         .sent(Exchange::Report, "59").sent(Exchange::Zone, "8").received(Exchange::Report, "59")
                         .info("FR13");
    q.setTransmitFrequency(14250000);
    QString line;
    outside()->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14250 PH 2026-04-04 1300 W1ABC         59  08     F5XYZ         59  FR13  \n"),
                  line);
    // The same QSO is turned into one sent from inside the Union. Its sent zone is still set, but
    // the inside rules write the region DE01 in that column.
    q.sentExchange.setCall(QStringLiteral("DL1ABC"));
    q.sentExchange.setInfo(QStringLiteral("DE01"));
    // appendCabrillo adds to the string, so the first line has to be removed before the second is
    // compared.
    line.clear();
    inside()->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14250 PH 2026-04-04 1300 DL1ABC        59  DE01   F5XYZ         59  FR13  \n"),
                  line);
}

} // namespace
