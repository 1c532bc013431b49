/*
 * Pins scoring, limits and Cabrillo text for the two single-band ARRL contests, 10 and 160 metres.
 * The scoring tests first set the fixture's log to the contest band, then build rules from a class
 * name, a contest name and the entrant's call, because the entrant's location decides points,
 * multipliers and the sent exchange. Single contacts go through checkRows; a small log then goes
 * through score, where the points are multiplied by the multipliers.
 */
#include "DefinitionsFixture.h"

#include "contest/definitions/ARRL10.h"
#include "contest/definitions/ARRL160.h"

using namespace ContestKit;

namespace {
const QString kTenInKVE = QStringLiteral("ARRL 10 Meter Contest In K/VE");
}

// CW contacts earn 4 points and SSB contacts 2. Hawaii counts as a region with no country beside
// it, while DL1ABC sends no region and counts by its country.
TEST_F(DefinitionsTest, Arrl10ModesAndTwoBcMultipliers)
{
    log.band = QStringLiteral("10m");
    log.modeNames = {QStringLiteral("CW"), QStringLiteral("SSB")};
    auto rules = make(QStringLiteral("ARRL10"), kTenInKVE, QStringLiteral("W1XYZ"));
    checkRows(*rules, {
                          {qso("W5XYZ", 10).info("TX"), true, {}, {}, 4, {{"Region", "TX"}, {"Country", ""}}},
                          {qso("W5XYZ", 10, "SSB").info("TX"), true, {}, {}, 2},
                          {qso("VE7XYZ", 10).info("BC"), true, {}, {}, 4, {{"Region", "BC"}}},
                          // Baja California is a multiplier of its own beside British Columbia.
                          {qso("XE2XYZ", 10).info("BC"), true, {}, {}, 4, {{"Region", "BC-XE"}}},
                          {qso("KH6XYZ", 10).info("HI"), true, {}, {}, 4, {{"Region", "HI"}, {"Country", ""}}},
                          {qso("DL1ABC", 10), true, {}, {}, 4, {{"Country", "DL"}}},
                          {qso("DL1ABC", 20), false, "Wrong band:", {}, -1},
                      });
    const ScoredLog scored =
        score(rules, {qso("W5XYZ", 10).info("TX"), qso("W5XYZ", 10, "SSB").info("TX"), qso("VE7XYZ", 10).info("BC"),
                      qso("XE2XYZ", 10).info("BC"), qso("DL1ABC", 10)});
    // Points are 4 + 2 + 4 + 4 + 4 = 18. TX counts once in CW and again in SSB, and BC, BC-XE and
    // DL add three more, so 18 x 5 = 90.
    EXPECT_EQ(scored.points, 18);
    EXPECT_EQ(scored.multiplierTotal, 5);
    EXPECT_EQ(scored.total, 90u);
    // The second contact repeats call and band but not mode, so it is no duplicate.
    EXPECT_FALSE(scored.judged.at(1).isDuplicateQso());

    // Cabrillo keeps the info as received.
    QString line;
    rules->appendCabrillo(line, qso("XE2XYZ", 10).sentCall("W1XYZ").sent(Exchange::Info, "CT").info("BC"));
    // BC is padded to six characters, and the BC-XE code used for scoring must not leak into the
    // line.
    EXPECT_TRUE(line.contains(QStringLiteral("XE2XYZ        599 BC    "))) << line.toStdString();
}

TEST_F(DefinitionsTest, Arrl10EntrantsAndLimits)
{
    auto dx = make(QStringLiteral("ARRL10"), QStringLiteral("ARRL 10 Meter Contest In DX"), QStringLiteral("DL1ABC"));
    EXPECT_TRUE(dx->hasSentSerial());
    EXPECT_TRUE(dx->infoMightBeSerial());
    QString line;
    dx->appendCabrillo(line, qso("W1XYZ", 10).sentCall("DL1ABC").sent(Exchange::Serial, "7").info("CT"));
    // The sent serial 7 is written with three digits at the right of a six-character field, hence
    // the extra blanks after 599.
    EXPECT_TRUE(line.contains(QStringLiteral("DL1ABC        599    007 W1XYZ"))) << line.toStdString();
    auto xe = make(QStringLiteral("ARRL10"), QStringLiteral("ARRL 10 Meter Contest In XE"), QStringLiteral("XE1XYZ"));
    EXPECT_EQ(xe->sentExchangeDescription(), QStringLiteral("Call   Mexican State"));
    auto k = make(QStringLiteral("ARRL10"), kTenInKVE, QStringLiteral("W1XYZ"));
    ASSERT_TRUE(k->contestEventTemplate());
    // Counted in seconds, 129600 is 36 hours and 1800 is half an hour.
    EXPECT_EQ(k->contestEventTemplate()->maximumOnTime(), 129600);
    EXPECT_EQ(k->contestEventTemplate()->minimumOffTime(), 1800);
}

TEST_F(DefinitionsTest, Arrl160DomesticAndOutsideEntrants)
{
    log.band = QStringLiteral("160m");
    auto rules = make(QStringLiteral("ARRL160"), QStringLiteral("ARRL 160 Meter Contest"), QStringLiteral("W1XYZ"));
    checkRows(*rules, {
                          {qso("K5XYZ", 160).info("STX"), true, {}, {}, 2, {{"Region", "STX"}}},
                          {qso("DL1ABC", 160), true, {}, {}, 5, {{"Country", "DL"}, {"Region", ""}}},
                          {qso("KP4XYZ", 160).info("PR"), true, {}, {}, 2, {{"Region", "PR"}, {"Country", ""}}},
                          {qso("VE7XYZ", 160).info("BC"), true, {}, {}, 2, {{"Region", "BC"}}},
                      });
    const ScoredLog scored = score(rules, {qso("K5XYZ", 160).info("STX"), qso("DL1ABC", 160),
                                           qso("KP4XYZ", 160).info("PR"), qso("VE7XYZ", 160).info("BC")});
    // 2 + 5 + 2 + 2 = 11 points times STX, DL, PR and BC gives 44. Puerto Rico counts as a section
    // with domestic points, not as an entity.
    EXPECT_EQ(scored.points, 11);
    EXPECT_EQ(scored.multiplierTotal, 4);
    EXPECT_EQ(scored.total, 44u);

    auto dx = make(QStringLiteral("ARRL160"), QStringLiteral("ARRL 160 Meter Contest"), QStringLiteral("DL1ABC"));
    EXPECT_EQ(dx->sentExchangeDescription(), QStringLiteral("Call   Report"));
    EXPECT_FALSE(dx->hasCountryMultipliers());
    QLError error;
    // Two stations outside cannot work each other for credit. The refusal leaves the error null,
    // so a caller must go by the return value and not wait for a message.
    EXPECT_FALSE(dx->maybeViable(qso("F5XYZ", 160), &error));
    EXPECT_TRUE(error.isNull());
    const ScoredLog dxScored = score(dx, {qso("W1XYZ", 160).info("CT"), qso("F5XYZ", 160)});
    EXPECT_EQ(dxScored.points, 5);

    // A station outside writes an empty sent field, keeping the columns of the domestic lines.
    QString line;
    dx->appendCabrillo(line, ContestKit::QsoBuilder("W1XYZ")
                                 .frequency(1830000)
                                 .at(QDateTime(QDate(2026, 12, 5), QTime(22, 0), Qt::UTC))
                                 .sentCall("DL1ABC")
                                 .sent(Exchange::Report, "599")
                                 .received(Exchange::Report, "599")
                                 .info("CT"));
    // Eight blanks follow the sent 599: the empty six-character field and a separator on either
    // side.
    EXPECT_GOLDEN(QStringLiteral("QSO:  1830 CW 2026-12-05 2200 DL1ABC        599        W1XYZ         599 CT    \n"), line);

    // A domestic entrant in Hawaii sends its section and counts entities.
    auto hawaii = make(QStringLiteral("ARRL160"), QStringLiteral("ARRL 160 Meter Contest"), QStringLiteral("KH6XYZ"));
    EXPECT_EQ(hawaii->sentExchangeDescription(), QStringLiteral("Call   Report   ARRL Section"));
    EXPECT_TRUE(hawaii->hasCountryMultipliers());
    EXPECT_EQ(hawaii->qsoPoints(qso("W1XYZ", 160).info("CT")), 2);
    auto canada = make(QStringLiteral("ARRL160"), QStringLiteral("ARRL 160 Meter Contest"), QStringLiteral("VE3XYZ"));
    // The shorter name gets one more blank in front, so both descriptions have the same width.
    EXPECT_EQ(canada->sentExchangeDescription(), QStringLiteral("Call   Report    RAC Section"));
}
