/*
 * Checks two RTTY contests that score in quite different ways. The first turns the distance
 * between two grids into points and has no multipliers. The second gives fixed points and counts
 * either a call area or a country for each band. Its sent age is worked out from a stored birth
 * date and the profile's clock, so the last test changes both the user defaults and the clock, in
 * that order.
 */
#include "DefinitionsFixture.h"
#include "contest/definitions/MakrothenJARTS.h"
#include "model/QLLocation.h"

// The Makrothen RTTY contest (kilometres as points, raised on 40 and 80 m) and the JARTS WW
// RTTY contest (the age; countries and the call areas of four countries per band).
namespace {

using namespace ContestKit;

class MakrothenJARTSTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> makrothen() { return make("MakrothenRTTYContest", "Makrothen RTTY Contest", "DL1ABC"); }
    std::shared_ptr<ContestRulesBase> jarts() { return make("JARTSWWRTTYContest", "JARTS WW RTTY Contest", "DL1ABC"); }
    // The contacts are logged as FSK, because another mode such as CW is refused with a mode
    // error.
    static ContestKit::QsoBuilder rtty(const char* call, int band) { return qso(call, band, "FSK"); }
};

TEST_F(MakrothenJARTSTest, MakrothenScoresKilometresRaisedOnTheLowBands)
{
    // The kilometres count once on 20 m, one and a half times on 40 m and twice on 80 m: 1234,
    // 1851 and 2468.
    EXPECT_EQ(MakrothenRTTYContest::pointsForDistance(1234, 40), 1851);
    EXPECT_EQ(MakrothenRTTYContest::pointsForDistance(1234, 80), 2468);
    EXPECT_EQ(MakrothenRTTYContest::pointsForDistance(1234, 20), 1234);

    const auto r = makrothen();
    // The length comes back in metres, hence the division. The expected points below drop the
    // fraction of a kilometre before the factor is applied, and then drop it again.
    const double km = QLLocation(QStringLiteral("JO62")).arcLengthFromLocator(QStringLiteral("IO91")) / 1000.0;
    // Two stations in the same square are 0 km apart but still score 100 on 20 m, so 100 is the
    // least a contact gives. That minimum is raised like other distances, to 150 on 40 m and 200
    // on 80 m. Without an own grid the QSO is accepted but has -1 points.
    checkRows(*r, {
                      {rtty("DL2XYZ", 20).sent(Exchange::Grid, "JO62").received(Exchange::Grid, "JO62"), true, {}, {}, 100},
                      {rtty("DL2XYZ", 40).sent(Exchange::Grid, "JO62").received(Exchange::Grid, "JO62"), true, {}, {}, 150},
                      {rtty("DL2XYZ", 80).sent(Exchange::Grid, "JO62").received(Exchange::Grid, "JO62"), true, {}, {}, 200},
                      {rtty("G4XYZ", 40).sent(Exchange::Grid, "JO62").received(Exchange::Grid, "IO91"), true, {}, {},
                       qint64(qint64(km) * 1.5)},
                      {rtty("DL2XYZ", 160).sent(Exchange::Grid, "JO62").received(Exchange::Grid, "JO62"), false,
                       "Wrong band:", {}, -1},
                      {rtty("DL2XYZ", 20).received(Exchange::Grid, "JO62"), true, {}, {}, -1}, // no own place
                      {rtty("DL2XYZ", 20).sent(Exchange::Grid, "JO62"), true, {}, {}, {}},
                  });
    // Without a received grid the country's position stands in; a received grid always wins
    // over the history's.
    auto history = std::make_shared<FakeHistory>();
    history->texts.insert("G4XYZ|Grid", "JO01");
    RulesServices::setExchangeHistory(history);
    EXPECT_EQ(r->qsoPoints(rtty("G4XYZ", 20).sent(Exchange::Grid, "JO62").received(Exchange::Grid, "IO91")),
              qint64(km));
    // The history is taken away before the next check, so the distance to W1XYZ rests on the
    // country's position alone.
    RulesServices::setExchangeHistory(nullptr);
    EXPECT_GT(r->qsoPoints(rtty("W1XYZ", 20).sent(Exchange::Grid, "JO62")), 5000);
    EXPECT_FALSE(r->hasMultipliers());
}

TEST_F(MakrothenJARTSTest, JartsCountsCallAreasOfFourCountriesAndOtherCountriesPerBand)
{
    const auto r = jarts();
    // The area code joins the country's main prefix to the digit in the call, so W1XYZ gives K1
    // and not W1. A station fills either the area or the country, and the other code stays empty.
    // XX9XYZ, a call without a country, is accepted but gets -1 points.
    checkRows(*r, {
                      {rtty("K6XYZ", 20).info("45"), true, {}, {}, 3, {{"Other", "K6"}, {"Country", ""}},
                       {{"Country", ""}}},
                      {rtty("W1XYZ", 40).info("45"), true, {}, {}, 3, {{"Other", "K1"}}},
                      {rtty("JA1XYZ", 40).info("45"), true, {}, {}, 3, {{"Other", "JA1"}}},
                      {rtty("DL2XYZ", 20).info("45"), true, {}, {}, 2, {{"Country", "DL"}, {"Other", ""}},
                       {{"Country", "DL_20"}}},
                      {rtty("XX9XYZ", 20).info("45"), true, {}, {}, -1},
                      {rtty("DL2XYZ", 20).info("45").mode("CW"), false, "Wrong QSO mode:", {}, -1},
                  });
    QLError error;
    // A failed area lookup does not refuse the QSO: the same station is accepted above and counts
    // as a country.
    EXPECT_TRUE(r->otherMultiplierCode(rtty("DL2XYZ", 20), &error).isNull());
    EXPECT_EQ(error.description, "Unknown Other multiplier code for DL2XYZ:");
    EXPECT_EQ(error.recoverySuggestion, "The country of the call must be K JA VE or VK");
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(r->infoKind(rtty("DL2XYZ", 20)), "InfoKindAABirthyear");

    const ScoredLog scored = score(r, {rtty("K6XYZ", 20).info("45"), rtty("K6XYZ", 40).info("45"),
                                       rtty("K6ABC", 40).info("33"), rtty("DL2XYZ", 20).info("50"),
                                       rtty("DL2XYZ", 40).info("50")});
    // K6 counts on 20 and on 40 m, and K6ABC adds nothing new on 40 m. DL on the same two bands
    // gives the two countries.
    EXPECT_EQ(scored.multipliers.value("Other"), 2);
    EXPECT_EQ(scored.multipliers.value("Country"), 2);
    // The dictionary is keyed by area without the band, so two multipliers leave a single entry.
    EXPECT_EQ(r->otherMultipliers()->size(), 1);
    EXPECT_EQ(r->otherMultipliers()->value("K6")->continent, "NA");
    r->resetOtherMultipliers();
    EXPECT_TRUE(r->otherMultipliers()->isEmpty()) << "a deleted QSO's call area leaves the sheets";
}

TEST_F(MakrothenJARTSTest, JartsSendsTheAgeByTheClockAndRecomputesItOnReset)
{
    EXPECT_EQ(jarts()->sentInfoString(), "") << "no birth date";
    UserDefaults::standard().setValue("SentExchangeBirthDate", QDate(1980, 11, 8));
    const auto r = jarts();
    EXPECT_EQ(r->sentInfoString(), "45");
    // The clock now stands one day after the 46th birthday, but the rules keep the age they worked
    // out earlier until reset is called.
    profile.clock().setNow(QDateTime(QDate(2026, 11, 9), QTime(12, 0), Qt::UTC));
    EXPECT_EQ(r->sentInfoString(), "45") << "fixed until the log is truncated";
    r->reset();
    EXPECT_EQ(r->sentInfoString(), "46");
    UserDefaults::standard().removeValue("SentExchangeBirthDate");
}

} // namespace
