/*
 * Covers the RTTY Roundup and the Rookie Roundup. In the first, a multiplier worked on a second
 * band does not count again; in the second, points depend on the license years both sides
 * exchange, weighed against the year of the contact. Rows are judged singly by checkRows, then
 * score multiplies the points of a small log by its multipliers.
 */
#include "DefinitionsFixture.h"

#include "contest/definitions/ARRLRoundups.h"

using namespace ContestKit;

TEST_F(DefinitionsTest, RttyRoundupStatesProvincesAndEntitiesOnce)
{
    auto rules = make(QStringLiteral("ARRLRTTYRoundup"), QStringLiteral("ARRL RTTY Roundup In K/VE"), QStringLiteral("W1XYZ"));
    // Each contact here gives a region or a country, not both. KH6 counts as a country, and the
    // 012 received from DL1ABC is not taken for a region code.
    checkRows(*rules, {
                          {qso("K5XYZ", 20, "FSK").info("TX"), true, {}, {}, 1, {{"Region", "TX"}, {"Country", ""}}},
                          {qso("KH6XYZ", 20, "FSK"), true, {}, {}, 1, {{"Country", "KH6"}, {"Region", ""}}},
                          {qso("DL1ABC", 20, "FSK").info("012"), true, {}, {}, 1, {{"Country", "DL"}, {"Region", ""}}},
                      });
    const ScoredLog scored =
        score(rules, {qso("K5XYZ", 20, "FSK").info("TX"), qso("K5XYZ", 40, "FSK").info("TX"), qso("KH6XYZ", 20, "FSK"),
                      qso("DL1ABC", 20, "FSK").info("012"), qso("VE3XYZ", 20, "FSK").info("ON")});
    // TX on a second band earns its point but no new multiplier, which leaves TX, KH6, DL and ON:
    // 5 x 4 = 20.
    EXPECT_EQ(scored.points, 5);
    EXPECT_EQ(scored.multiplierTotal, 4);
    EXPECT_EQ(scored.total, 20u);
    ASSERT_TRUE(rules->contestEventTemplate());
    EXPECT_EQ(rules->contestEventTemplate()->maximumOnTime(), 86400);
    EXPECT_EQ(rules->contestEventTemplate()->minimumOffTime(), 1800);
}

TEST_F(DefinitionsTest, RttyRoundupUnknownStateAndOutsideLine)
{
    auto rules = make(QStringLiteral("ARRLRTTYRoundup"), QStringLiteral("ARRL RTTY Roundup Outside K/VE"),
                      QStringLiteral("DL1ABC"));
    QLError error;
    EXPECT_TRUE(rules->regionMultiplierCode(qso("W1XYZ", 20, "FSK").info("ZZ"), &error).isEmpty());
    EXPECT_EQ(error.description, QStringLiteral("Unknown Region multiplier code ZZ:"));
    const ScoredLog scored =
        score(rules, {qso("W1XYZ", 20, "FSK").info("CT"), qso("W2XYZ", 20, "FSK").info("ZZ")});
    EXPECT_TRUE(scored.judged.at(1).isSuspectQso());
    // The CT contact alone counts, 1 point x 1 multiplier; the suspect ZZ contact adds neither.
    EXPECT_EQ(scored.total, 1u);
    QString line;
    rules->appendCabrillo(line, qso("W1XYZ", 20, "FSK").sentCall("DL1ABC").sent(Exchange::Serial, "7").info("CT"));
    EXPECT_TRUE(line.contains(QStringLiteral("DL1ABC        599    007 W1XYZ"))) << line.toStdString();
}

TEST(RookieTest, ByYearOfTheQso)
{
    // A licensee is a rookie in the license year and the three years after it, so for 2026 the
    // check 23 passes and 22 fails, while 22 passes in 2024. A year still ahead (27), an empty
    // text and letters fail; four digits are accepted as well.
    const QList<std::tuple<QString, int, bool>> cases{
        {"23", 2026, true}, {"26", 2026, true}, {"22", 2026, false}, {"99", 2026, false},
        {"27", 2026, false}, {"", 2026, false}, {"2024", 2026, true}, {"XX", 2026, false},
        {"22", 2024, true},
    };
    for (const auto& [check, year, rookie] : cases)
        EXPECT_EQ(ARRLRookieRoundup::isRookie(check, year), rookie) << check.toStdString() << " in " << year;
}

TEST_F(DefinitionsTest, RookieRoundupScoresByRookies)
{
    auto rules = make(QStringLiteral("ARRLRookieRoundup"), QStringLiteral("ARRL Rookie Roundup SSB"), QStringLiteral("W1XYZ"));
    // The entrant sends check 24 and is a rookie, so the points vary with the other side: 2 when
    // that station is a rookie too, otherwise 1.
    auto rookie = [](const QString& call, const QString& check, const QString& info) {
        return qso(call, 20, "SSB").sent(Exchange::Check, "24").received(Exchange::Check, check).info(info).build();
    };
    checkRows(*rules, {
                          {rookie("K5XYZ", "90", "TX"), true, {}, {}, 1, {{"Region", "TX"}}},
                          {rookie("W1ABC", "25", "CT"), true, {}, {}, 2},
                          {rookie("XE1XYZ", "10", "XE1"), true, {}, {}, 1, {{"Region", "XE1"}}},
                          {rookie("DL1ABC", "80", "DX"), true, {}, {}, 1, {{"Region", "DX"}}},
                          {qso("K5XYZ", 20, "SSB").sent(Exchange::Check, "80").received(Exchange::Check, "90").info("TX"),
                           false, "Invalid QSO:", "Non-rookies may work only rookies.", -1},
                      });
    const ScoredLog scored = score(rules, {rookie("K5XYZ", "90", "TX"), rookie("W1ABC", "25", "CT"),
                                           rookie("XE1XYZ", "10", "XE1"), rookie("DL1ABC", "80", "DX")});
    EXPECT_EQ(scored.points, 5);
    EXPECT_EQ(scored.multiplierTotal, 4);
    EXPECT_EQ(scored.total, 20u);
    QLError error;
    rules->maybeViable(qso("K5XYZ", 20, "SSB").sent(Exchange::Check, "80").received(Exchange::Check, "90"), &error);
    EXPECT_EQ(error.code, 1);

    // Rescoring an old log keeps its verdicts: a 2023 QSO with a 2020 licensee counts even when
    // the clock has moved on.
    profile.clock().setNow(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
    const TransientQso old = rookie("K5XYZ", "20", "TX");
    TransientQso inOldYear = old;
    inOldYear.timeStamp = QDateTime(QDate(2023, 8, 20), QTime(18, 0), Qt::UTC);
    // Sending 80 rules the entrant out as a rookie, so the point rests on the received check 20:
    // 2023 - 2020 = 3 years, still inside the limit. Measured against the clock's 2030 it would be
    // 10 years, and the contact would lose its value.
    inOldYear.sentExchange.setCheck(QStringLiteral("80"));
    EXPECT_EQ(rules->qsoPoints(inOldYear), 1);
}
