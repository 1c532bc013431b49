/*
 * Tests the rules of two championships at three levels: single QSOs through checkRows, whole logs
 * through score, and the text they produce, meaning the Cabrillo line and the duplicate key. Both
 * helpers of the class go through make(), which writes the own call and the new rules into the
 * fixture's one log. Rules for another own call are therefore made once the earlier ones have done
 * their work. The scored logs mix good, repeated and refused contacts, so that the counts show
 * what is left out.
 */
#include "DefinitionsFixture.h"
#include "contest/definitions/DefinitionSupport.h"

// The European HF Championship (Europe only, licence years per band) and the ES Open HF
// Championship (Estonian stations once per clock hour, prefixes per band and mode).
namespace {

using namespace ContestKit;

const QString kEuhf = QStringLiteral("European HF Championship");
const QString kEs = QStringLiteral("ES-Open HF Championship");

// Fixes the day, so that tests vary just the hour and minute, which decide duplicates in the
// ES-Open contest.
QDateTime at(int hour, int minute) { return QDateTime(QDate(2026, 4, 18), QTime(hour, minute), Qt::UTC); }

class EuropeanHFChampionshipsTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> euhf(const QString& own = QStringLiteral("DL1ABC"))
    {
        return make("EuropeanHFChampionship", kEuhf, own);
    }
    std::shared_ptr<ContestRulesBase> es() { return make("ESOpenHFChampionship", kEs, "DL1ABC"); }
};

TEST_F(EuropeanHFChampionshipsTest, OnlyEuropeansWorkEuropeansAndEachLicenceYearCountsPerBand)
{
    const QString outside = QStringLiteral("Only stations inside Europe may participate.");
    const auto r = euhf();
    // XX9 calls have no country in the fixture and are refused with the same text as W1XYZ, so an
    // unknown country counts as outside Europe.
    checkRows(*r, {
                      {qso("F5XYZ", 20).received(Exchange::Check, "85"), true, {}, {}, 1, {{"Other", "85"}},
                       {{"Prefix", ""}}},
                      {qso("W1XYZ", 20).received(Exchange::Check, "85"), false, "Invalid QSO:", outside, -1,
                       {{"Other", ""}}},
                      {qso("XX9XYZ", 20).received(Exchange::Check, "85"), false, "Invalid QSO:", outside, -1},
                  });

    // F5XYZ on two bands and I1XYZ give one point each, which makes 3. Year 85 counts on 20 m and
    // on 40 m; I1XYZ repeats it on 20 m, so Other stays at 2. The last two QSOs are suspect and
    // add nothing.
    const ScoredLog scored = score(r, {qso("F5XYZ", 20).received(Exchange::Check, "85"),
                                       qso("F5XYZ", 40).received(Exchange::Check, "85"),
                                       qso("I1XYZ", 20).received(Exchange::Check, "85"),
                                       qso("W1XYZ", 20).received(Exchange::Check, "70"),
                                       qso("HA1XYZ", 20).received(Exchange::Check, "")});
    EXPECT_EQ(scored.points, 3);
    EXPECT_EQ(scored.multipliers.value("Other"), 2);
    EXPECT_TRUE(scored.judged.at(3).isSuspectQso());
    EXPECT_TRUE(scored.judged.at(4).isSuspectQso()) << "an empty year is incomplete";
    // The list holds a year once however many bands it was worked on, so it has one entry where
    // the score counted two. Year 70 from the refused W1XYZ is not in it.
    EXPECT_EQ(r->otherMultipliers()->size(), 1);
    EXPECT_EQ(r->otherMultipliers()->value("85")->name, "85");
    r->resetOtherMultipliers();
    EXPECT_TRUE(r->otherMultipliers()->isEmpty());
    // The own call outside Europe, or without a country.
    checkRows(*euhf("W1ABC"), {{qso("F5XYZ", 20).received(Exchange::Check, "85"), false, "Invalid QSO:", outside, -1}});
    checkRows(*euhf("XX9ABC"), {{qso("F5XYZ", 20).received(Exchange::Check, "85"), false, "Invalid QSO:", outside, -1}});
}

TEST_F(EuropeanHFChampionshipsTest, CabrilloWritesTheReceivedYearAsEnteredOnOneLine)
{
    // The received year contains a line break on purpose. It has to come out as a space, "7 9",
    // because a Cabrillo QSO must stay on one line.
    TransientQso q = qso("F5XYZ", 20).at(at(12, 5)).sentCall("DL1ABC").sent(Exchange::Report, "599")
                         .sent(Exchange::Check, "85").received(Exchange::Report, "599")
                         .received(Exchange::Check, "7\n9");
    // Given in hertz and written in kilohertz: 14025000 becomes 14025.
    q.setTransmitFrequency(14025000);
    QString line;
    euhf()->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-04-18 1205 DL1ABC        599 85     F5XYZ         599 7 9\n"), line);
    ASSERT_TRUE(euhf()->practiceGenerator());
    EXPECT_EQ(euhf()->practiceGenerator()->generatorName(), "EuropeanHFChampionshipPracticeGenerator");
}

TEST_F(EuropeanHFChampionshipsTest, EstonianStationsOncePerBandModeAndClockHour)
{
    const auto r = es();
    // The last two columns are the multiplier code and the key under which it counts: ES5 on 80 m
    // becomes ES580CW or ES580SSB, so each mode counts anew. XX9XYZ is accepted although it has no
    // country, with the prefix taken from its call.
    checkRows(*r, {
                      {qso("ES5XYZ", 80, "CW").at(at(6, 10)), true, {}, {}, 2, {{"Prefix", "ES5"}},
                       {{"Prefix", "ES580CW"}}},
                      {qso("ES5XYZ", 80, "SSB").at(at(6, 50)), true, {}, {}, 1, {}, {{"Prefix", "ES580SSB"}}},
                      {qso("DL2XYZ", 80).at(at(6, 10)), false, {}, {}, -1, {{"Prefix", ""}}},
                      {qso("XX9XYZ", 40).at(at(6, 10)), true, {}, {}, 2, {{"Prefix", "XX9"}}},
                      {qso("ES5XYZ", 20).at(at(6, 10)), false, "Wrong band:", {}, -1},
                  });
    // DL2XYZ is refused without a reason being given, so a caller that shows the description has
    // nothing to show.
    QLError error;
    EXPECT_FALSE(r->maybeViable(qso("DL2XYZ", 80), &error));
    EXPECT_TRUE(error.description.isEmpty()) << "a silent refusal";

    // The contact at 06:50 falls in the same clock hour as 06:10 and is a duplicate; 07:05 starts
    // a new hour after only 15 minutes, and SSB is a separate mode. Points are 2 + 2 + 1 = 5. The
    // 07:05 contact brings no new prefix, so there are two: one for CW and one for SSB.
    const ScoredLog scored = score(r, {qso("ES5XYZ", 80, "CW").at(at(6, 10)), qso("ES5XYZ", 80, "CW").at(at(6, 50)),
                                       qso("ES5XYZ", 80, "CW").at(at(7, 5)), qso("ES5XYZ", 80, "SSB").at(at(6, 50))});
    EXPECT_FALSE(scored.judged.at(0).testFlag(QsoFlag::Duplicate));
    EXPECT_TRUE(scored.judged.at(1).testFlag(QsoFlag::Duplicate));
    EXPECT_FALSE(scored.judged.at(2).testFlag(QsoFlag::Duplicate));
    EXPECT_FALSE(scored.judged.at(3).testFlag(QsoFlag::Duplicate));
    EXPECT_EQ(scored.points, 5);
    EXPECT_EQ(scored.multipliers.value("Prefix"), 2);
    // Call, band, mode and the two-digit hour make up the key. 06:50 gives the same key as 06:10,
    // while 07:05 ends in 07.
    EXPECT_EQ(r->qsoHash(qso("ES5XYZ", 80, "CW").at(at(6, 10))), "ES5XYZ#80CW06");
}

} // namespace
