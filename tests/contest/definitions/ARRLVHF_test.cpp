/*
 * Both rule classes work from the grids in the exchange, four characters long in one and six in
 * the other. The vhf helper starts a contact with frequency, mode and received grid, and tests
 * chain sent grid, time or call onto it. For ARRLVHF the contest name given to make picks June or
 * January points, and the grids decide duplicates and multipliers. For ARRL125cmAndUp the two
 * grids give the distance that is scored.
 */
#include "DefinitionsFixture.h"

#include "contest/definitions/ARRLVHF.h"

// The ARRL VHF contests (points by band, grid multipliers, rovers) and the 222 MHz and Up
// Distance Contest (kilometres times a band factor).
namespace {

using namespace ContestKit;

const QString kJune = QStringLiteral("ARRL VHF June");
const QString kJanuary = QStringLiteral("ARRL VHF January");
const QString k222 = QStringLiteral("ARRL 222 MHz and Up Distance Contest");

QsoBuilder vhf(const QString& call, quint64 hz, const QString& grid, const QString& mode = QStringLiteral("CW"))
{
    return QsoBuilder(call).frequency(hz).mode(mode).received(Exchange::Grid, grid);
}
// Frequencies are in hertz, as the builder takes them; the rules work out the band from them.
constexpr quint64 k6m = 50125000, k2m = 144200000, k222MHz = 222100000, k70cm = 432100000, k902 = 902100000,
                  k1200 = 1296100000, k2300 = 2304100000;

TEST_F(DefinitionsTest, ArrlVhfPointsByBandAndMonth)
{
    log.sentGrid = QStringLiteral("FN31");
    const auto june = make("ARRLVHF", kJune, "W1XYZ");
    ASSERT_TRUE(june);
    checkRows(*june, {
                         {vhf("K2ABC", k6m, "FN20"), true, {}, {}, 1},
                         {vhf("K2ABC", k2m, "FN20"), true, {}, {}, 1},
                         {vhf("K2ABC", k222MHz, "FN20"), true, {}, {}, 2},
                         {vhf("K2ABC", k70cm, "FN20"), true, {}, {}, 2},
                         {vhf("K2ABC", k902, "FN20"), true, {}, {}, 3},
                         {vhf("K2ABC", k1200, "FN20"), true, {}, {}, 3},
                         {vhf("K2ABC", k2300, "FN20"), true, {}, {}, -1}, // a contest band without points
                         {vhf("K2ABC", 14200000, "FN20"), false, "Wrong band:", {}, -1},
                     });
    // Same class, other contest name: on 902 and 1296 MHz January pays 4 points instead of June's
    // 3, while 432 MHz stays at 2.
    const auto january = make("ARRLVHF", kJanuary, "W1XYZ");
    checkRows(*january, {
                            {vhf("K2ABC", k902, "FN20"), true, {}, {}, 4},
                            {vhf("K2ABC", k1200, "FN20"), true, {}, {}, 4},
                            {vhf("K2ABC", k70cm, "FN20"), true, {}, {}, 2},
                        });
    QLError error;
    EXPECT_FALSE(june->isExchangeComplete(vhf("K2ABC", k2m, "FN2"), &error));
    EXPECT_EQ(error.description, "Invalid Grid length: ");
    EXPECT_EQ(error.recoverySuggestion, "Expecting 4 characters");
}

TEST_F(DefinitionsTest, ArrlVhfRoversCountAgainFromEachGridPair)
{
    log.sentGrid = QStringLiteral("FN42");
    const auto rules = make("ARRLVHF", kJune, "W1XYZ");
    const ScoredLog scored =
        score(rules, {vhf("K1ABC/R", k2m, "FN31"), vhf("K1ABC/R", k2m, "FN32"), vhf("K1ABC/R", k2m, "FN31"),
                      vhf("K1ABC/R", k70cm, "FN31"), vhf("K1ABC/R", k2m, "FN31").sent(Exchange::Grid, "FN43")});
    ASSERT_EQ(scored.judged.size(), 5);
    // The third contact alone repeats call, band and both grids. The last one has the same
    // received grid but is sent from FN43 and not FN42, so it counts again.
    const bool dupes[] = {false, false, true, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(scored.judged.at(i).testFlag(QsoFlag::Duplicate), dupes[i]) << i;
    // Points 1 + 1 + 2 + 1; grids FN31 and FN32 on 2 m, FN31 on 70 cm.
    EXPECT_EQ(scored.points, 5);
    // The contact from FN43 earns a point but no multiplier, as FN31 on 2 m is already counted.
    EXPECT_EQ(scored.multipliers.value("Grid"), 3);
    EXPECT_EQ(scored.total, 15u);
}

TEST_F(DefinitionsTest, ArrlVhfLine)
{
    const auto rules = make("ARRLVHF", kJune, "W1XYZ");
    TransientQso q = vhf("K1ABC/R", k2m, "FN32").at(QDateTime(QDate(2026, 6, 13), QTime(18, 30), Qt::UTC))
                         .sentCall("W1XYZ").sent(Exchange::Grid, "FN31");
    QString line;
    rules->appendCabrillo(line, q);
    // The frequency column holds the band as 144, not the contact's 144200 kHz, and the
    // four-character grids are padded to six.
    EXPECT_GOLDEN(QStringLiteral("QSO:   144 CW 2026-06-13 1830 W1XYZ         FN31   K1ABC/R       FN32  \n"), line);
}

TEST_F(DefinitionsTest, Arrl222PointsAreKilometresTimesTheBandFactor)
{
    struct Case {
        quint64 band;
        double metres;
        qint64 points;
    };
    // The fraction of a kilometre is cut off and one is added, then the band factor applies:
    // 345600 m gives 346, so 346 x 4 = 1384 on 902 and 346 x 2 = 692 on 222. Exactly 1000 m
    // therefore scores 2 on 70. Zero and the negative distance count as one kilometre, and band 2,
    // which has no factor, returns -1.
    const Case cases[] = {
        {902, 345600, 1384}, {70, 400, 1}, {70, 999.9, 1}, {70, 1000, 2}, {222, 345600, 692},
        {1200, 0, 2},        {902, -1, 4}, {2, 1000, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ARRL125cmAndUp::pointsForDistance(c.band, c.metres), c.points) << c.band << " " << c.metres;

    const auto rules = make("ARRL125cmAndUp", k222, "W1XYZ");
    ASSERT_TRUE(rules);
    EXPECT_FALSE(rules->hasMultipliers());
    // FN31pr to FN20xa is about 219.5 km.
    const TransientQso far = vhf("K2ABC", k902, "FN20xa").sent(Exchange::Grid, "FN31pr");
    // 219.5 km counts as 220, times 4 for 902 MHz. The tolerance of 4 points is one kilometre
    // either way.
    EXPECT_NEAR(double(rules->qsoPoints(far)), 4.0 * 220, 4.0);
    checkRows(*rules, {
                          {vhf("K2ABC", k2m, "FN20xa").sent(Exchange::Grid, "FN31pr"), false, "Wrong band:", {}, -1},
                          {vhf("K2ABC", k70cm, "FN31pr").sent(Exchange::Grid, "FN31pr"), true, {}, {}, 1},
                      });
    QLError error;
    EXPECT_FALSE(rules->isExchangeComplete(vhf("K2ABC", k902, "FN3"), &error));
    EXPECT_EQ(error.description, "Invalid Grid length: ");
    EXPECT_EQ(error.recoverySuggestion, "Expecting 6 characters");

    // No multipliers: the total is the plain sum.
    const ScoredLog scored = score(rules, {far, vhf("K3ABC", k70cm, "FN31pr").sent(Exchange::Grid, "FN31pr")});
    // The second contact has the same grid at both ends, so it adds the single point of a zero
    // distance on 70 cm.
    EXPECT_EQ(scored.total, quint64(rules->qsoPoints(far) + 1));
}

TEST_F(DefinitionsTest, Arrl222WritesGridsAsEntered)
{
    const auto rules = make("ARRL125cmAndUp", k222, "W1XYZ");
    TransientQso q = vhf("K2ABC", k902, "FN20xa\nX").at(QDateTime(QDate(2026, 8, 1), QTime(14, 0), Qt::UTC))
                         .sentCall("W1XYZ").sent(Exchange::Grid, "FN31pr");
    QString line;
    rules->appendCabrillo(line, q);
    // The line break becomes a blank, and the resulting eight characters are written in full
    // although the sent grid beside them fills just six; lower-case letters stay.
    EXPECT_GOLDEN(QStringLiteral("QSO:   902 CW 2026-08-01 1400 W1XYZ         FN31pr K2ABC         FN20xa X\n"), line);
}

} // namespace
