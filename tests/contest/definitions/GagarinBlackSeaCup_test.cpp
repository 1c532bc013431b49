/*
 * Tests two contests whose multipliers need more than the text of a field: one looks at the year
 * of the QSO, the other at what its single info field turns out to hold. Rows go through
 * checkRows() for codes, keys and points, and lists through score() for dupes and sums. The
 * fixture's clock stands in 2026 and serves for a QSO without a time. The last test puts a fake
 * history and a user setting into shared places and takes them out again, so its order of steps
 * matters.
 */
#include "DefinitionsFixture.h"
#include "contest/definitions/GagarinBlackSeaCup.h"
#include "contest/ContestEventFactory.h"

// The Yuri Gagarin DX contest (anniversary stations by the QSO's year, points by continent and
// band) and the Black Sea Cup (one info field read as a zone, a society, an HQ call or a club
// number).
namespace {

using namespace ContestKit;

const QString kGc = QStringLiteral("Yuri Gagarin DX Contest");
const QString kBsc = QStringLiteral("Black Sea Cup");

QDateTime in2024() { return QDateTime(QDate(2024, 4, 13), QTime(21, 0), Qt::UTC); }

class GagarinBlackSeaCupTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> gc() { return make("GCDX", kGc, "DL1ABC"); }
    std::shared_ptr<ContestRulesBase> bsc(const QString& own = QStringLiteral("DL1ABC"))
    {
        return make("BlackSeaCup", kBsc, own);
    }
};

TEST_F(GagarinBlackSeaCupTest, GagarinPointsByContinentTimesTheBandFactor)
{
    const auto r = gc();
    // W1 and JA are both outside the own continent, so 12 on 160 m against 8 on 40 m shows the
    // band factors alone, 3 to 2. The key runs zone and band together: 8160 is zone 8 on 160 m. A
    // call without a country is still accepted, with -1 for its points.
    checkRows(*r, {
                      {qso("W1XYZ", 160).zone("8"), true, {}, {}, 12, {{"Zone", "8"}}, {{"Zone", "8160"}}},
                      {qso("DL2XYZ", 20).zone("28"), true, {}, {}, 2},
                      {qso("F5XYZ", 80).zone("27"), true, {}, {}, 9},
                      {qso("JA1XYZ", 40).zone("45"), true, {}, {}, 8},
                      {qso("XX9XYZ", 20), true, {}, {}, -1}, // no country
                      {qso("W1XYZ", 20, "SSB"), false, "Wrong QSO mode:", {}, -1},
                  });
    EXPECT_EQ(static_cast<GCDX&>(*r).specialCallSuffix(), "65GC"); // the clock says 2026
}

TEST_F(GagarinBlackSeaCupTest, TheSpecialSuffixFollowsTheQsosYearAndCountsPerBand)
{
    const auto r = gc();
    // The number in the suffix is the year less 1961: 2024 makes R63GC count and R62GC not, while
    // the rows without a date follow 2026 and take R65GC.
    checkRows(*r, {
                      {qso("R63GC", 40).at(in2024()), true, {}, {}, {}, {{"Other", "R63GC"}}},
                      {qso("R62GC", 40).at(in2024()), true, {}, {}, {}, {{"Other", ""}}},
                      {qso("R65GC", 40), true, {}, {}, {}, {{"Other", "R65GC"}}},
                      {qso("R63GC", 40), true, {}, {}, {}, {{"Other", ""}}},
                  });
    TransientQso undated = qso("R65GC", 40);
    undated.timeStamp = QDateTime();
    EXPECT_TRUE(r->couldBeOtherMultiplier(undated)) << "no time stamp: the clock's year";

    // R63GC counts on 40 m and on 20 m. The third QSO repeats it on 20 m a minute later, and
    // UA3XYZ lacks the suffix, so 2 multipliers remain.
    const QList<TransientQso> qsos{qso("R63GC", 40).at(in2024()), qso("R63GC", 20).at(in2024()),
                                   qso("R63GC", 20).at(in2024().addSecs(60)), qso("UA3XYZ", 20).at(in2024())};
    const ScoredLog scored = score(r, qsos);
    EXPECT_EQ(scored.multipliers.value("Other"), 2);
    EXPECT_TRUE(scored.judged.at(2).testFlag(QsoFlag::Duplicate));
    EXPECT_EQ(r->otherMultipliers()->size(), 2) << "one record per call";
    r->resetOtherMultipliers();
    EXPECT_TRUE(r->otherMultipliers()->isEmpty());
    for (const TransientQso& q : qsos)
        r->updateOtherMultipliers(q);
    EXPECT_EQ(r->otherMultipliers()->size(), 2);
    EXPECT_EQ(r->otherMultipliers()->value("R63GC")->name, "R63GC");
}

TEST_F(GagarinBlackSeaCupTest, BlackSeaCupReadsTheInfoAsClubSocietyOrZone)
{
    const auto r = bsc();
    // W1XYZ gets 10 points with a BS number but 5 with R1 or a zone, so the info can raise the
    // points. DL and LZ get 10 with a plain zone, and F, on the own continent, 3. In the keys DL20
    // is DL on 20 m and 2820 is zone 28 on 20 m.
    checkRows(*r, {
                      {qso("W1XYZ", 20).info("BS123"), true, {}, {}, 10, {{"Other", "BS123"}, {"Zone", ""}},
                       {{"Zone", ""}}},
                      {qso("DL2XYZ", 20).info("DARC"), true, {}, {}, 10, {{"Other", "DARC"}, {"Region", "DL"}},
                       {{"Region", "DL20"}}},
                      {qso("W1XYZ", 20).info("R1"), true, {}, {}, 5, {{"Other", "R1"}}},
                      {qso("W1XYZ", 20).info("28"), true, {}, {}, 5, {{"Zone", "28"}, {"Other", ""}},
                       {{"Zone", "2820"}}},
                      {qso("LZ1XYZ", 40).info("20"), true, {}, {}, 10, {{"Region", "LZ"}}, {{"Region", "LZ40"}}},
                      {qso("DL2XYZ", 20).info("28"), true, {}, {}, 10},
                      {qso("F5XYZ", 20).info("27"), true, {}, {}, 3},
                      {qso("XX9XYZ", 20).info("28"), true, {}, {}, 5},
                      {qso("W1XYZ", 20).info(""), true, {}, {}, 5, {{"Other", ""}, {"Zone", ""}}},
                  });
    EXPECT_EQ(bsc("XX9ABC")->qsoPoints(qso("XX9XYZ").info("5")), 1) << "both zones unknown (0)";
    const auto& cup = static_cast<BlackSeaCup&>(*r);
    EXPECT_EQ(cup.isHQ("DL2XYZ", "DARC"), BlackSeaCup::Society);
    EXPECT_EQ(cup.isHQ("A91HQ", "BARS"), BlackSeaCup::Society) << "joined with the call's country";
    EXPECT_EQ(cup.isHQ("W1XYZ", "28"), BlackSeaCup::Zone);
    // This check and the next pass the same XYZ, which is no known code, so the call alone makes
    // the first a headquarters.
    EXPECT_EQ(cup.isHQ("DL0HQ", "XYZ"), BlackSeaCup::HeadquartersCall);
    EXPECT_EQ(cup.isHQ("DL2XYZ", "XYZ"), BlackSeaCup::Other);
    EXPECT_EQ(r->regionMultipliers()->size(), 14) << "the fixture's fourteen cup countries (OE among them)";
}

TEST_F(GagarinBlackSeaCupTest, BlackSeaCupKeysSocietiesByCountryAndRegionalCodesAlone)
{
    const auto r = bsc();
    // The key is the code, then the country for codes that take one, then the band. DARC and BS7
    // take it, R1 and AC don't. With no country known that part drops out, so BS740 is BS7 on 40
    // m.
    EXPECT_EQ(r->otherMultiplierHash(qso("DL2XYZ", 20).info("DARC")), "DARCDL20");
    EXPECT_EQ(r->otherMultiplierHash(qso("DL2XYZ", 20).info("R1")), "R120");
    EXPECT_EQ(r->otherMultiplierHash(qso("F5XYZ", 40).info("AC")), "AC40");
    EXPECT_EQ(r->otherMultiplierHash(qso("F5XYZ", 40).info("BS7")), "BS7F40");
    EXPECT_EQ(r->otherMultiplierHash(qso("XX9XYZ", 40).info("BS7")), "BS740");
    const ScoredLog scored =
        score(r, {qso("W1XYZ", 20).info("BS1"), qso("F5XYZ", 20).info("BS1"), qso("W1ABC", 20).info("BS1"),
                  qso("F5XYZ", 20, "SSB").info("28"), qso("W1XYZ", 40).info("8")});
    EXPECT_EQ(scored.multipliers.value("Other"), 2);
    EXPECT_EQ(scored.multipliers.value("Zone"), 2);
    EXPECT_FALSE(scored.judged.at(3).testFlag(QsoFlag::Duplicate)) << "per mode";
}

TEST_F(GagarinBlackSeaCupTest, BlackSeaCupRefusesAnInfoThatIsNoCodeAndScoresTheRestAsBefore)
{
    const auto r = bsc();
    const QString detail = QStringLiteral("The info field value %1 is not a BSCC code, an HQ code, or an ITU zone.");
    // 90 is the highest zone taken; 0 and 91 lie just outside the range and are refused like a
    // word that is no code.
    checkRows(*r, {
                      {qso("W1XYZ").info("0"), false, "Illegal info value:", detail.arg("0"), -1},
                      {qso("W1XYZ").info("91"), false, "Illegal info value:", detail.arg("91"), -1},
                      {qso("W1XYZ").info("ABC"), false, "Illegal info value:", detail.arg("ABC"), -1},
                      {qso("W1XYZ").info("90"), true, {}, {}, 5},
                  });
    const ScoredLog scored = score(r, {qso("W1XYZ", 20).info("ABC"), qso("W1ABC", 20).info("8")});
    EXPECT_TRUE(scored.judged.at(0).isSuspectQso());
    // The refused QSO stays in the judged list but adds no points, so the 5 come from W1ABC alone.
    EXPECT_EQ(scored.points, 5);
    EXPECT_EQ(scored.multipliers.value("Zone"), 1);
}

TEST_F(GagarinBlackSeaCupTest, BlackSeaCupGuessesKindsSentInfoAndPeriod)
{
    const auto r = bsc();
    const auto guess = [&](const char* call) { return r->guessesForQso(qso(call)).value(EntryField::Info); };
    EXPECT_EQ(guess("NU1AW"), "IARU");
    EXPECT_EQ(guess("W1AW"), "ARRL");
    EXPECT_EQ(guess("A91HQ"), "BARS");
    EXPECT_EQ(guess("JA1XYZ"), "45");
    EXPECT_EQ(guess("XX9XYZ"), "");
    auto history = std::make_shared<FakeHistory>();
    history->setInfo("W1XYZ", "InfoKindBlackSeaClubID", "BS55");
    history->setInfo("DL0HQ", "InfoKindITUZone", "28");
    // The history is shared beyond this test, so it is set back to null below, or later tests
    // would see it. While it is in place it wins over the zone guess for W1XYZ and gives DL0HQ a
    // kind, which is null again once the history is gone.
    RulesServices::setExchangeHistory(history);
    EXPECT_EQ(guess("W1XYZ"), "BS55");
    EXPECT_EQ(r->infoKind(qso("DL0HQ").info("XYZ")), "InfoKindITUZone");
    RulesServices::setExchangeHistory(nullptr);
    EXPECT_EQ(r->infoKind(qso("W1XYZ").info("BS55")), "InfoKindBlackSeaClubID");
    EXPECT_EQ(r->infoKind(qso("DL2XYZ").info("DARC")), "InfoKindIARUSociety");
    EXPECT_EQ(r->infoKind(qso("W1XYZ").info("8")), "InfoKindITUZone");
    EXPECT_TRUE(r->infoKind(qso("DL0HQ").info("XYZ")).isNull());

    const auto event = r->contestEventTemplate();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->duration(), 86400);
    EXPECT_EQ(event->maximumOnTime(), 86400);
    EXPECT_EQ(event->minimumOffTime(), 600);
    EXPECT_EQ(ContestEventFactory::dateForTemplate(*event, 2026), QDateTime(QDate(2026, 2, 7), QTime(12, 0), Qt::UTC));

    // The sent zone is the own call's: the log's call, else the setting's; "0" without any.
    EXPECT_EQ(r->sentInfoString(), "28") << "the log's call DL1ABC";
    EXPECT_EQ(bsc(QString())->sentInfoString(), "0") << "no call set";
    // The setting is used when the log has no call. It outlives the rules objects, so it is
    // removed below; EXPECT, unlike ASSERT, lets the test go on to that line after a failure.
    UserDefaults::standard().setString(QStringLiteral("SentExchangeCall"), QStringLiteral("JA1ABC"));
    EXPECT_EQ(bsc(QString())->sentInfoString(), "45");
    UserDefaults::standard().removeValue(QStringLiteral("SentExchangeCall"));
}

} // namespace
