/*
 * Checks that points follow from the distance between two grids and that the entry's power weighs
 * only the total. For the own end a QSO's sent grid comes first and the station's location second;
 * for the other end the received grid comes first and the exchange history second. Location and
 * history are set through static calls on RulesServices, so the fixture installs the location
 * before each test and removes both afterwards.
 */
#include "DefinitionsFixture.h"

#include "contest/RulesServices.h"
#include "contest/definitions/StewPerry.h"
#include "model/QLLocation.h"

// The Stew Perry distance contest: points from the distance between this QSO's places, one QSO
// per station, the total weighed by the entry's power.
namespace {

using namespace ContestKit;

const QString kStew = QStringLiteral("Stew Perry 160m Contest");

// Returns whatever a test has put into location; an empty optional means that the station's place
// is unknown.
class FixedLocation : public OwnLocationSource {
public:
    std::optional<QLLocation> location;
    std::optional<QLLocation> myLocation() const override { return location; }
};

class StewPerryTest : public DefinitionsTest {
protected:
    StewPerryTest()
    {
        // Members are initialized before the constructor's body, so own already exists here
        // although it is declared last. JO62 is far from the default sent grid FN31, so the points
        // tell which of the two was used.
        own->location = QLLocation(QStringLiteral("JO62"));
        RulesServices::setOwnLocation(own);
    }
    ~StewPerryTest() override
    {
        // GoogleTest destroys the fixture even when an ASSERT has left the test early, so neither
        // service outlives its test.
        RulesServices::setOwnLocation(nullptr);
        RulesServices::setExchangeHistory(nullptr);
    }
    static QsoBuilder stew(const QString& call, const QString& grid, const QString& sentGrid = QStringLiteral("FN31"))
    {
        return qso(call, 160).received(Exchange::Grid, grid).sent(Exchange::Grid, sentGrid);
    }
    std::shared_ptr<FixedLocation> own = std::make_shared<FixedLocation>();
};

TEST_F(StewPerryTest, PointsGrowByOneEveryFiveHundredKilometres)
{
    struct Case {
        double metres;
        qint64 points;
    };
    // Metres are cut to whole kilometres and each started block of 500 km gives a point, with at
    // least one at distance 0. So 1000900 m is 1000 km and stays at 2, where rounding would give
    // 1001 km and 3.
    const Case cases[] = {{0, 1},       {500000, 1},  {501000, 2},  {1000900, 2},
                          {1001000, 3}, {1500999, 3}, {1501000, 4}, {6200000, 13}};
    for (const Case& c : cases)
        EXPECT_EQ(StewPerry::pointsForDistance(c.metres), c.points) << c.metres;
}

TEST_F(StewPerryTest, QsosAreMeasuredBetweenTheirOwnGrids)
{
    const auto rules = make("StewPerry", kStew, "W1XYZ");
    ASSERT_TRUE(rules);
    // FN31 to FN42 is about 200 km, to EM73 about 1370 km, to JO62 about 6200 km; JO62 to EM73
    // about 7500 km.
    checkRows(*rules, {
                          {stew("K1ABC", "FN42"), true, {}, {}, 1},
                          {stew("K4ABC", "EM73"), true, {}, {}, 3},
                          {stew("DL1ABC", "JO62"), true, {}, {}, 13},
                          {stew("K4ABC", "EM73", ""), true, {}, {}, 16}, // no sent grid: the station's location
                          {qso("K4ABC", 80).received(Exchange::Grid, "EM73"), false, "Wrong band:", {}, -1},
                          {stew("K4ABC", "EM73").mode("SSB"), false, "Wrong QSO mode:", {}, -1},
                      });
    // A valid received grid beats the history's; the history serves a QSO without one.
    auto history = std::make_shared<FakeHistory>();
    history->texts.insert(QStringLiteral("K1ABC|Grid"), QStringLiteral("JO62"));
    RulesServices::setExchangeHistory(history);
    EXPECT_EQ(rules->qsoPoints(stew("K1ABC", "FN42")), 1);
    EXPECT_EQ(rules->qsoPoints(stew("K1ABC", "")), 13);
    // FN4 is too short to be a grid, so it is treated like a missing one: the history's JO62 gives
    // 13.
    EXPECT_EQ(rules->qsoPoints(stew("K1ABC", "FN4")), 13);

    // Without a sent grid and a station location there is no distance: no points, but the QSO
    // stands.
    RulesServices::setOwnLocation(nullptr);
    const TransientQso nowhere = stew("K4ABC", "EM73", "");
    EXPECT_TRUE(rules->maybeViable(nowhere));
    EXPECT_EQ(rules->qsoPoints(nowhere), -1);
    const ScoredLog scored = score(rules, {nowhere});
    ASSERT_EQ(scored.judged.size(), 1);
    EXPECT_FALSE(scored.judged.at(0).isSuspectQso());
    EXPECT_EQ(scored.total, 0u);
}

TEST_F(StewPerryTest, OneQsoPerStationAndTheTotalWeighedByPower)
{
    const auto rules = make("StewPerry", kStew, "W1XYZ");
    // Neither the grid nor the mode enters the hash, so a second contact with K4ABC is a dupe even
    // when both differ.
    EXPECT_EQ(rules->qsoHash(stew("K4ABC", "EM73")), rules->qsoHash(stew("K4ABC", "EM74").mode("SSB")));
    EXPECT_EQ(rules->contestQsoModeNames(), QStringList{"CW"});
    EXPECT_EQ(rules->contestEventTemplate()->minimumOffTime(), 1800);
    EXPECT_EQ(rules->contestEventTemplate()->maximumOnTime(), 50400);
    EXPECT_FALSE(rules->hasMultipliers());

    // Ten calls, K4AA to K4AJ, give 3 points each. The eleventh QSO repeats the first and must
    // leave the sum at 30.
    QList<TransientQso> ten;
    for (int i = 0; i < 10; ++i)
        ten << stew(QStringLiteral("K4A%1").arg(QChar(u'A' + i)), "EM73");
    ten << stew("K4AA", "EM73"); // a dupe
    struct Case {
        const char* power;
        quint64 total;
    };
    // QRP weighs 30 points by four and Low by two; HIGH and an empty power leave them as they are.
    // The points themselves must not change, only the total.
    for (const Case& c : {Case{"QRP", 120}, Case{"Low", 60}, Case{"HIGH", 30}, Case{"", 30}}) {
        SCOPED_TRACE(c.power);
        log.power = QString::fromLatin1(c.power);
        const ScoredLog scored = score(rules, ten);
        EXPECT_EQ(scored.points, 30);
        EXPECT_EQ(scored.total, c.total);
    }
}

TEST_F(StewPerryTest, LineIsTheDefaultLineWithGrids)
{
    const auto rules = make("StewPerry", kStew, "W1XYZ");
    TransientQso q = stew("K4ABC", "EM73").at(QDateTime(QDate(2026, 12, 19), QTime(23, 10), Qt::UTC))
                         .sentCall("W1XYZ").sent(Exchange::Report, "599").received(Exchange::Report, "579");
    // The frequency is set in hertz and printed in kilohertz, filled to five places.
    q.setTransmitFrequency(1822000);
    QString line;
    rules->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO:  1822 CW 2026-12-19 2310 W1XYZ         599 FN31   K4ABC         579 EM73  \n"),
                  line);
}

} // namespace
