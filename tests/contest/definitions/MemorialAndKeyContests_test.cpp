/*
 * Checks five small contests, each with its own idea of points: one per contact, steps of
 * distance, a table by country and band, or the age that was received. Fixture methods build the
 * rules with a fitting own call, and most tests follow checkRows with a short scored log, where
 * duplicates and refused QSOs must drop out of the sum. The last test sends one reused QSO through
 * three log formats, refilling its exchange for each.
 */
#include "DefinitionsFixture.h"
#include "contest/definitions/MemorialAndKeyContests.h"
#include "model/QLLocation.h"

// The Czech memorial sprint, the Tesla HF CW contest, the Croatian CW contest and the two age
// contests (Latvian mechanical key, Polish straight key).
namespace {

using namespace ContestKit;

class MemorialAndKeyTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> czech() { return make("MemorialCWContest", "Memorial CW Contest", "DL1ABC"); }
    std::shared_ptr<ContestRulesBase> tesla() { return make("TeslaHFCWContest", "Tesla HF CW Contest", "DL1ABC"); }
    std::shared_ptr<ContestRulesBase> croatian(const QString& own = QStringLiteral("DL1ABC"))
    {
        return make("CroatianCwContest", "Croatian CW Contest", own);
    }
    std::shared_ptr<ContestRulesBase> latvian()
    {
        return make("LatvianMechanicalKeyActivity", "Latvian Mechanical Key Activity", "YL2ABC");
    }
    std::shared_ptr<ContestRulesBase> polish()
    {
        return make("PolishStraightKeyContest", "Polish Straight Key Contest", "SP5ABC");
    }
    // Fills what the log lines have in common: the time, both reports and the frequency in hertz.
    // Callers add the own call and the fields of their contest.
    static TransientQso line(const char* call, quint64 hz, const QDateTime& when)
    {
        TransientQso q = qso(call).at(when).sent(Exchange::Report, "599").received(Exchange::Report, "599");
        q.setTransmitFrequency(hz);
        return q;
    }
};

TEST_F(MemorialAndKeyTest, CzechMemorialCountsTheLastCharacterPerBand)
{
    const auto r = czech();
    EXPECT_TRUE(dynamic_cast<CzechMemorialContest*>(r.get())) << "the catalogue class MemorialCWContest";
    // The last character of the whole call counts, with any suffix, so OK1ABC/P gives P and not C.
    // Calls that end in a digit, such as W1, have no such letter and are refused without an error
    // text.
    checkRows(*r, {
                      {qso("DL2XYZ", 80).serial("1"), true, {}, {}, 1, {{"Other", "Z"}}},
                      {qso("OK1ABC/P", 40).serial("2"), true, {}, {}, 1, {{"Other", "P"}}},
                      {qso("W1", 80).serial("3"), false, {}, {}, -1},
                      {qso("DL2XYZ", 20).serial("4"), false, "Wrong band:", {}, -1},
                  });
    EXPECT_FALSE(r->couldBeOtherMultiplier(qso("K1", 80)));
    // DL2XYZ on 80 m comes twice, and a new serial does not save it from being a duplicate. The
    // other three bring a point each. All of them end in Z, so the band alone separates the two
    // multipliers.
    const ScoredLog scored = score(r, {qso("DL2XYZ", 80).serial("1"), qso("F5XYZ", 40).serial("2"),
                                       qso("DL2XYZ", 80).serial("3"), qso("HA1AZ", 80).serial("4")});
    EXPECT_TRUE(scored.judged.at(2).testFlag(QsoFlag::Duplicate));
    EXPECT_EQ(scored.points, 3);
    EXPECT_EQ(scored.multipliers.value("Other"), 2); // Z on 80 and on 40 m
    ASSERT_EQ(r->otherMultipliers()->size(), 1);
    EXPECT_EQ(r->otherMultipliers()->value("Z")->continent, "EU") << "a copy of the country record";
    r->resetOtherMultipliers();
    EXPECT_TRUE(r->otherMultipliers()->isEmpty());
    r->updateOtherMultipliers(qso("XX9XYZ", 80));
    EXPECT_TRUE(r->otherMultipliers()->isEmpty()) << "no country, no record";
    const auto event = r->contestEventTemplate();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->duration(), 3600);
}

TEST_F(MemorialAndKeyTest, TeslaPointsGrowWithTheDistanceFromTheSentGrid)
{
    // The upper end belongs to its step: 600 km still gives 10 points and 601 km gives 13. Beyond
    // 8400 km the points stay at 45.
    const std::pair<qint64, qint64> steps[] = {{0, 10},    {600, 10},   {601, 13},  {1200, 13},
                                               {1201, 16}, {2400, 20},  {2401, 24}, {3601, 28},
                                               {8400, 40}, {8401, 45},  {9000, 45}};
    for (const auto& [km, points] : steps)
        EXPECT_EQ(TeslaHFCWContest::pointsForKilometres(km), points) << km;

    const auto r = tesla();
    // Pairs of squares whose distance lies well inside one step.
    struct Case {
        const char* sent;
        const char* received;
        int band;
        qint64 points;
    };
    // If either grid is empty the QSO has -1 points. Unlike the Makrothen rules, these do not fall
    // back on the country's position for a missing received grid.
    const Case cases[] = {
        {"JN75", "JN76", 80, 10}, {"JN75", "JO62", 40, 13}, {"JN75", "IO91", 80, 16},
        {"JN75", "QF56", 80, 45}, {"JN75", "", 80, -1},     {"", "JN76", 80, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sent) + "-" + c.received);
        const TransientQso q = qso("S51XYZ", c.band).sent(Exchange::Grid, c.sent).received(Exchange::Grid, c.received);
        const double km = QLLocation(c.sent).arcLengthFromLocator(c.received) / 1000.0;
        // This confirms first that the pair of squares falls into the expected step, so a shift in
        // the distance can be told from a mistake in the rules. Rows with an empty grid have no
        // distance to check.
        if (c.points > 0) {
            EXPECT_EQ(TeslaHFCWContest::pointsForKilometres(qint64(km)), c.points) << km;
        }
        EXPECT_EQ(r->qsoPoints(q), c.points);
    }
    // The same station gives 10 points on 80 m and 10 again on 40 m. The SSB contact is suspect
    // and adds nothing, which leaves 20.
    const ScoredLog scored = score(r, {qso("S51XYZ", 80).sent(Exchange::Grid, "JN75").received(Exchange::Grid, "JN76"),
                                       qso("S51XYZ", 40).sent(Exchange::Grid, "JN75").received(Exchange::Grid, "JN76"),
                                       qso("S51XYZ", 80, "SSB").received(Exchange::Grid, "JN76")});
    EXPECT_FALSE(scored.judged.at(1).testFlag(QsoFlag::Duplicate)) << "per band";
    EXPECT_TRUE(scored.judged.at(2).isSuspectQso()) << "CW only";
    EXPECT_EQ(scored.points, 20);
}

TEST_F(MemorialAndKeyTest, CroatianPointsByCroatiaContinentAndBand)
{
    // Croatian stations give 10 points on 80 m and 6 on 20 m. For others the low bands double the
    // value: 2 instead of 1 within Europe, 6 instead of 3 outside it. A station without a known
    // country scores like one on another continent, and IT9 is a country code of its own.
    checkRows(*croatian(), {
                               {qso("9A3XYZ", 80).serial("1"), true, {}, {}, 10, {{"Country", "9A"}}},
                               {qso("9A3XYZ", 20).serial("1"), true, {}, {}, 6},
                               {qso("F5XYZ", 40).serial("1"), true, {}, {}, 2},
                               {qso("F5XYZ", 15).serial("1"), true, {}, {}, 1},
                               {qso("W1XYZ", 15).serial("1"), true, {}, {}, 3},
                               {qso("W1XYZ", 160).serial("1"), true, {}, {}, 6},
                               {qso("XX9XYZ", 15).serial("1"), true, {}, {}, 3},
                               {qso("IT9XYZ", 20).serial("1"), true, {}, {}, 1, {{"Country", "IT9"}}},
                           });
    // With no own continent to compare, the contact scores as if it crossed continents: 6 points,
    // where DL1ABC gets 2.
    EXPECT_EQ(croatian("XX9ABC")->qsoPoints(qso("F5XYZ", 40).serial("1")), 6) << "own country unknown";
}

TEST_F(MemorialAndKeyTest, AgeContestsScoreTheReceivedAgeWithinItsRange)
{
    const QString range = QStringLiteral("The age %1 is not between 1 and 120.");
    // Both contests share the band, the range and the error texts, so one set of rows serves them.
    for (const auto& r : {latvian(), polish()}) {
        SCOPED_TRACE(r->contestName().toStdString());
        // The points are the received age itself. An empty age is accepted with -1 points, because
        // it is only missing, while 0 and 450 are refused and the message quotes the value.
        checkRows(*r, {
                          {qso("DL1XYZ", 80).received(Exchange::Check, "45").info("S"), true, {}, {}, 45},
                          {qso("DL1XYZ", 80).received(Exchange::Check, "7").info("B"), true, {}, {}, 7},
                          {qso("DL1XYZ", 80).received(Exchange::Check, "").info("S"), true, {}, {}, -1},
                          {qso("DL1XYZ", 80).received(Exchange::Check, "450").info("S"), false, "Invalid Age:",
                           range.arg("450"), -1},
                          {qso("DL1XYZ", 80).received(Exchange::Check, "0").info("S"), false, "Invalid Age:",
                           range.arg("0"), -1},
                          {qso("DL1XYZ", 40).received(Exchange::Check, "45").info("S"), false, "Wrong band:", {}, -1},
                      });
        const ScoredLog scored = score(r, {qso("DL1XYZ", 80).received(Exchange::Check, "450").info("S"),
                                           qso("F5XYZ", 80).received(Exchange::Check, "61").info("B")});
        EXPECT_TRUE(scored.judged.at(0).isSuspectQso());
        // Only the second QSO counts, so the sum is its age. The refused 450 must not leak into
        // it.
        EXPECT_EQ(scored.points, 61);
    }
    EXPECT_EQ(latvian()->contestEventTemplate()->duration(), 3600);
    EXPECT_EQ(polish()->contestEventTemplate()->duration(), 7200);
    const ScoredLog prefixes = score(polish(), {qso("DL1XYZ", 80).received(Exchange::Check, "45"),
                                                qso("DL1ABC", 80).received(Exchange::Check, "45")});
    // Both calls begin with DL1, so two contacts on the band give one prefix.
    EXPECT_EQ(prefixes.multipliers.value("Prefix"), 1);
}

TEST_F(MemorialAndKeyTest, CabrilloLinesOfTeslaAndTheAgeContests)
{
    TransientQso q = line("DL1XYZ", 3550000, QDateTime(QDate(2026, 1, 10), QTime(18, 0), Qt::UTC));
    q.sentExchange.setCall(QStringLiteral("YL2ABC"));
    q.sentExchange.setCheck(QStringLiteral("45"));
    q.sentExchange.setInfo(QStringLiteral("S"));
    q.receivedExchange.setCheck(QStringLiteral("61"));
    q.receivedExchange.setInfo(QStringLiteral("B"));
    QString text;
    latvian()->appendCabrillo(text, q);
    EXPECT_GOLDEN(QStringLiteral("QSO:  3550 CW 2026-01-10 1800 YL2ABC 599 45 S DL1XYZ 599 61 B\n"), text);
    // An empty info is printed as a hyphen, so the place at the end of the line is never blank.
    // The line break in the age below becomes a space, which keeps the record on one line.
    q.receivedExchange.setInfo(QString());
    q.receivedExchange.setCheck(QStringLiteral("6\n1"));
    text.clear();
    latvian()->appendCabrillo(text, q);
    EXPECT_GOLDEN(QStringLiteral("QSO:  3550 CW 2026-01-10 1800 YL2ABC 599 45 S DL1XYZ 599 6 1 -\n"), text);

    // A new QSO drops the ages and letters of the last one. The Polish line sets the age to the
    // right of a padded column and has no letter after it.
    q = line("DL1XYZ", 3550000, QDateTime(QDate(2026, 5, 2), QTime(19, 0), Qt::UTC));
    q.sentExchange.setCall(QStringLiteral("SP5ABC"));
    q.sentExchange.setCheck(QStringLiteral("45"));
    q.receivedExchange.setCheck(QStringLiteral("7"));
    text.clear();
    polish()->appendCabrillo(text, q);
    EXPECT_GOLDEN(QStringLiteral("QSO:  3550 CW 2026-05-02 1900 SP5ABC        599     45 DL1XYZ        599      7\n"), text);

    q = line("S51XYZ", 3550000, QDateTime(QDate(2026, 5, 2), QTime(19, 0), Qt::UTC));
    q.sentExchange.setCall(QStringLiteral("DL1ABC"));
    // The sent 7 is filled up to 007 while the received 1234 is printed whole, so three digits are
    // a minimum and not a limit.
    q.sentExchange.setSerial(QStringLiteral("7"));
    q.sentExchange.setGrid(QStringLiteral("JO62"));
    q.receivedExchange.setSerial(QStringLiteral("1234"));
    q.receivedExchange.setGrid(QStringLiteral("JN76"));
    text.clear();
    tesla()->appendCabrillo(text, q);
    EXPECT_GOLDEN(
        QStringLiteral("QSO:  3550 CW 2026-05-02 1900 DL1ABC        599 007    JO62   S51XYZ        599 1234   JN76  \n"),
        text);
}

} // namespace
