/*
 * Checks the two sides of the Scandinavian Activity Contest and the Swedish Monthly Test with
 * rules built for a matching own call. Single QSOs go through checkRows() for acceptance, points
 * and multiplier codes, and short logs through score() for the sums. Outside Scandinavia the
 * multipliers are call areas, inside they are countries, and in the monthly test they are locator
 * squares. The Cabrillo test reuses one QSO for both contests to show how differently they print
 * it.
 */
#include "DefinitionsFixture.h"

// The Scandinavian Activity Contest (both sides) and the Swedish Monthly Test.
namespace {

using namespace ContestKit;

class ScandinavianTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> outside(const QString& own = QStringLiteral("DL1ABC"))
    {
        // The contest name selects mode and side, so it has to agree with the own call and with
        // the QSOs of a test: under this name an SSB QSO is refused.
        return make("ScandinavianActivityContest", "Scandinavian Activity Contest CW Outside Scandinavia", own);
    }
    std::shared_ptr<ContestRulesBase> inside()
    {
        return make("ScandinavianActivityContest", "Scandinavian Activity Contest SSB In Scandinavia", "SM5ABC");
    }
    std::shared_ptr<ContestRulesBase> smt() { return make("SwedishMonthlyTest", "Swedish Monthly Test CW", "SM5ABC"); }
};

TEST_F(ScandinavianTest, OutsideScandinaviaTheCallAreasCount)
{
    const auto r = outside();
    // Ten areas of nine countries and Aland and Market Reef alone; Finland's area 0 is Aland's
    // own key, so the table holds 91 codes.
    EXPECT_EQ(r->otherMultipliers()->size(), 91);
    EXPECT_EQ(r->otherMultipliers()->value("OH0")->name, "Aland Islands");
    // OF0ABC and OH0XYZ must give the same code OH0, otherwise one area would count twice. The
    // Country code stays empty, as this side counts areas instead. XX9XYZ is refused with the same
    // text as a German call.
    checkRows(*r, {
                      {qso("SM5XYZ", 20).serial("1"), true, {}, {}, 1, {{"Other", "SM5"}, {"Country", ""}}},
                      {qso("OH0XYZ", 20).serial("1"), true, {}, {}, 1, {{"Other", "OH0"}}},
                      {qso("OF0ABC", 20).serial("1"), true, {}, {}, 1, {{"Other", "OH0"}}},
                      {qso("LA1XYZ", 40).serial("1"), true, {}, {}, 1, {{"Other", "LA1"}}},
                      {qso("DL2XYZ", 20).serial("1"), false, "Invalid QSO:",
                       "Stations outside Scandinavia may work only stations inside Scandinavia.", -1},
                      {qso("XX9XYZ", 20).serial("1"), false, "Invalid QSO:",
                       "Stations outside Scandinavia may work only stations inside Scandinavia.", -1},
                      {qso("SM5XYZ", 20, "SSB").serial("1"), false, "Wrong QSO mode:", {}, -1},
                  });
    // SM5 on 20 m is worked twice and on 40 m once, which gives three points but two multipliers,
    // one for each band. The German QSO is refused and adds nothing.
    const ScoredLog scored = score(r, {qso("SM5XYZ", 20).serial("1"), qso("SM5ABC", 20).serial("2"),
                                       qso("SM5XYZ", 40).serial("3"), qso("DL2XYZ", 40).serial("4")});
    EXPECT_EQ(scored.points, 3);
    EXPECT_EQ(scored.multipliers.value("Other"), 2);
    EXPECT_TRUE(scored.judged.at(3).isSuspectQso());
    // From North America the band matters: 3 points on 80 m against 1 on 20 m.
    const auto w = outside("W1ABC");
    EXPECT_EQ(w->qsoPoints(qso("SM5XYZ", 80).serial("1")), 3);
    EXPECT_EQ(w->qsoPoints(qso("SM5XYZ", 20).serial("1")), 1);
}

TEST_F(ScandinavianTest, InScandinaviaTheWorldCountsAndScandinaviansHaveNoValue)
{
    const auto r = inside();
    // Here the mode must be given as SSB, since this name is the SSB contest. Germany gives 2
    // points and the USA 3. Other Scandinavian countries and the own one are refused alike, with
    // the country code in the text.
    checkRows(*r, {
                      {qso("DL2XYZ", 20, "SSB").serial("1"), true, {}, {}, 2, {{"Country", "DL"}, {"Other", ""}},
                       {{"Country", "DL_20"}}},
                      {qso("W1XYZ", 20, "SSB").serial("1"), true, {}, {}, 3},
                      {qso("OZ1XYZ", 20, "SSB").serial("1"), false, "Invalid QSO:",
                       "QSOs with country code OZ have no value.", -1},
                      {qso("SM6XYZ", 20, "SSB").serial("1"), false, "Invalid QSO:",
                       "QSOs with country code SM have no value.", -1},
                  });
    EXPECT_FALSE(r->hasOtherMultipliers());
}

TEST_F(ScandinavianTest, SwedishMonthlyTestSquaresPerBandWithoutTheOwnSquare)
{
    const auto r = smt();
    // The serial is the same throughout, so the rows differ only by call, band and the two grids.
    auto q = [](const char* call, int band, const char* sent, const char* received) {
        return qso(call, band).sent(Exchange::Grid, sent).received(Exchange::Grid, received).serial("1");
    };
    // The own square still earns its 2 points; it is left out only as a multiplier, which the
    // checks after the rows show.
    checkRows(*r, {
                      {q("SM5XYZ", 80, "JO89QA", "JO89QB"), true, {}, {}, 2},
                      {q("SM6XYZ", 80, "JO89QA", "JO67BQ"), true, {}, {}, 2},
                      {q("SM6XYZ", 20, "JO89QA", "JO67BQ"), false, "Wrong band:", {}, -1},
                  });
    // The grids differ in their last letter, but the comparison is by square: both are JO89.
    EXPECT_FALSE(r->couldBeLocatorMultiplier(q("SM5XYZ", 80, "JO89QA", "JO89QB")));
    EXPECT_TRUE(r->couldBeLocatorMultiplier(q("SM6XYZ", 80, "JO89QA", "JO67BQ")));
    EXPECT_TRUE(r->couldBeLocatorMultiplier(q("SM6XYZ", 80, "JO89QA", ""))) << "an empty grid is still a candidate";
    EXPECT_TRUE(r->couldBeLocatorMultiplier(q("SM6XYZ", 80, "", "JO89QB"))) << "no own place excludes nothing";
    EXPECT_EQ(r->locatorMultiplierCode(q("SM6XYZ", 80, "JO89QA", "JO67BQ")), "JO67");
    // JO67BQ and JO67AA are one square on 80 m, JO67 counts again on 40 m, and JO89 is the own
    // square. That makes 4 x 2 = 8 points and two squares.
    const ScoredLog scored = score(r, {q("SM6XYZ", 80, "JO89QA", "JO67BQ"), q("SM7XYZ", 80, "JO89QA", "JO67AA"),
                                       q("SM6XYZ", 40, "JO89QA", "JO67BQ"), q("SM5XYZ", 40, "JO89QA", "JO89QB")});
    EXPECT_EQ(scored.points, 8);
    EXPECT_EQ(scored.multipliers.value("Grid"), 2);
}

TEST_F(ScandinavianTest, CabrilloLinesOfBothContests)
{
    TransientQso q = qso("SM6XYZ", 80).at(QDateTime(QDate(2026, 1, 12), QTime(18, 15), Qt::UTC)).sentCall("SM5ABC")
                         .sent(Exchange::Report, "599").sent(Exchange::Serial, "12").sent(Exchange::Grid, "JO89QA")
                         .received(Exchange::Report, "599").serial("7").received(Exchange::Grid, "JO67BQ");
    q.setTransmitFrequency(3550000);
    QString line;
    smt()->appendCabrillo(line, q);
    // Serials are filled with blanks to four places, and 3550 to five.
    EXPECT_GOLDEN(QStringLiteral("QSO:  3550 CW 2026-01-12 1815 SM5ABC        599   12 JO89QA SM6XYZ        599    7 JO67BQ\n"),
                  line);
    // A serial longer than its column is not cut; the six digits push the rest of the line two
    // places to the right.
    q.receivedExchange.setSerial(QStringLiteral("123456"));
    line.clear();
    smt()->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO:  3550 CW 2026-01-12 1815 SM5ABC        599   12 JO89QA SM6XYZ        599 123456 JO67BQ\n"),
                  line);
    // The same QSO still carries both grids, but the activity contest's line leaves them out and
    // fills serials with zeros to three places, 12 becoming 012.
    q.sentExchange.setCall(QStringLiteral("DL1ABC"));
    q.receivedExchange.setSerial(QStringLiteral("7"));
    line.clear();
    outside()->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO:  3550 CW 2026-01-12 1815 DL1ABC        599 012    SM6XYZ        599 007   \n"), line);
}

} // namespace
