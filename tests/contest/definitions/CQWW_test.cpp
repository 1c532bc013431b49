/*
 * Tests the CQ contests that share country, zone and prefix scoring, in CW, phone and RTTY. Rows
 * judged singly show what a QSO is worth and which multipliers it carries; scored logs show how
 * these add up per band or once per contest. Further tests compare the Cabrillo lines of three
 * rules classes using one QSO that is changed step by step, and check that the practice generator
 * is created once.
 */
#include "DefinitionsFixture.h"

#include "contest/definitions/CQWPX.h"
#include "contest/definitions/CQWW.h"

#include <thread>

using namespace ContestKit;

namespace {
const QString kCQWW = QStringLiteral("CQ World Wide DX Contest CW");
}

TEST_F(DefinitionsTest, CqwwScoresCountriesAndZonesPerBand)
{
    auto rules = make(QStringLiteral("CQWW"), kCQWW, QStringLiteral("DL1ABC"));
    // A QSO with the own country is valid and worth 0 points, yet still gives its country and
    // zone. It must therefore not be treated like a refused QSO, whose points are -1.
    checkRows(*rules, {
                          {qso("DL2XYZ").zone("14"), true, {}, {}, 0, {{"Country", "DL"}, {"Zone", "14"}}},
                          {qso("F5XYZ").zone("14"), true, {}, {}, 1, {{"Country", "F"}}},
                          {qso("W1XYZ").zone("5"), true, {}, {}, 3, {{"Country", "K"}, {"Zone", "5"}}},
                          {qso("JA1XYZ").zone("25"), true, {}, {}, 3, {{"Country", "JA"}, {"Zone", "25"}}},
                          // A WAE-only entity counts as a country of its own.
                          {qso("IG9XYZ").zone("33"), true, {}, {}, 3, {{"Country", "IG9"}}},
                      });
    const ScoredLog scored = score(rules, {qso("DL2XYZ").zone("14"), qso("F5XYZ").zone("14"), qso("W1XYZ").zone("5"),
                                           qso("JA1XYZ").zone("25"), qso("W1XYZ", 40).zone("5")});
    // 0 + 1 + 3 + 3 + 3 points make 10. W1XYZ on 40 m counts K and zone 5 again, because both are
    // per band. That gives 5 countries and 4 zones, zone 14 being shared by DL and F, and 10 times
    // 9 is 90.
    EXPECT_EQ(scored.points, 10);
    EXPECT_EQ(scored.multipliers.value("Country"), 5);
    EXPECT_EQ(scored.multipliers.value("Zone"), 4);
    EXPECT_EQ(scored.total, 90u);
}

TEST_F(DefinitionsTest, CqwwPointsByContinent)
{
    auto na = make(QStringLiteral("CQWW"), kCQWW, QStringLiteral("W1XYZ"));
    // Within North America another country is worth 2 points, where DL1ABC gets 1 for France
    // within Europe. The own country stays at 0 and another continent at 3.
    checkRows(*na, {{qso("XE1XYZ"), true, {}, {}, 2}, {qso("K5XYZ"), true, {}, {}, 0}, {qso("JA1XYZ"), true, {}, {}, 3}});
    // The phone entry takes only phone QSOs, even in a Mixed log.
    auto ssb = make(QStringLiteral("CQWW"), QStringLiteral("CQ World Wide DX Contest SSB"), QStringLiteral("DL1ABC"));
    EXPECT_EQ(ssb->qsoPoints(qso("W1XYZ", 20, "CW")), -1);
    EXPECT_EQ(ssb->qsoPoints(qso("W1XYZ", 20, "SSB")), 3);
}

TEST_F(DefinitionsTest, WpxPointsAndPrefixesOncePerContest)
{
    auto rules = make(QStringLiteral("CQWPX"), QStringLiteral("CQ World Wide WPX Contest CW"), QStringLiteral("DL1ABC"));
    // W1XYZ on the second band adds points but no prefix, so DL2, W1 and F5 make 3 multipliers and
    // 12 times 3 gives 36. A count per band would give 4.
    const ScoredLog scored = score(rules, {qso("DL2XYZ").serial("1"), qso("W1XYZ").serial("2"),
                                           qso("W1XYZ", 80).serial("3"), qso("F5XYZ", 80).serial("4")});
    EXPECT_EQ(scored.points, 12);
    EXPECT_EQ(scored.multipliers.value("Prefix"), 3);
    EXPECT_EQ(scored.total, 36u);

    auto rtty = make(QStringLiteral("CQWWRTTYWPX"), QStringLiteral("CQ World Wide WPX RTTY Contest"),
                     QStringLiteral("DL1ABC"));
    // The low bands count double: W1XYZ is worth 6 on 80 m and 3 on 15 m. Unlike in CQWW, a
    // station of the own country earns points.
    checkRows(*rtty, {{qso("DL2XYZ", 40, "FSK"), true, {}, {}, 2},
                      {qso("W1XYZ", 80, "FSK"), true, {}, {}, 6},
                      {qso("W1XYZ", 15, "FSK"), true, {}, {}, 3},
                      {qso("W1XYZ", 160, "FSK"), false, "Wrong band:", {}, -1}});
}

// Only stations of the contiguous states and Canada send a region: Alaska and Hawaii are
// entities, DC counts, and a mistyped state is flagged.
TEST_F(DefinitionsTest, CqwwRttyRegionsOnlyForKAndVE)
{
    auto rules = make(QStringLiteral("CQWWRTTY"), QStringLiteral("CQ World Wide DX Contest RTTY Outside K/VE"),
                      QStringLiteral("DL1ABC"));
    // The first two stations send HI and AK, which look like states, but the region must stay
    // empty and the entity count instead. DC and ON do count as regions.
    checkRows(*rules, {
                          {qso("KH6XYZ", 20, "FSK").info("HI"), true, {}, {}, 3, {{"Region", ""}, {"Country", "KH6"}}},
                          {qso("KL7XYZ", 20, "FSK").info("AK"), true, {}, {}, 3, {{"Region", ""}, {"Country", "KL"}}},
                          {qso("W3XYZ", 20, "FSK").info("DC"), true, {}, {}, 3, {{"Region", "DC"}}},
                          {qso("VE3XYZ", 20, "FSK").info("ON"), true, {}, {}, 3, {{"Region", "ON"}}},
                      });
    QLError error;
    const TransientQso typo = qso("W1XYZ", 20, "FSK").info("ZZ");
    // The two calls answer different questions. The station is one that should send a region, so
    // the first is true; the code it sent is unknown, so the second is empty and fills in the
    // error.
    EXPECT_TRUE(rules->couldBeRegionMultiplier(typo));
    EXPECT_TRUE(rules->regionMultiplierCode(typo, &error).isEmpty());
    EXPECT_EQ(error.description, QStringLiteral("Unknown Region multiplier code ZZ:"));
    // No info is set on these QSOs, so the kind comes from the call alone. KH6 still reports the
    // state kind although it gives no region multiplier, so the kind must not be used to decide
    // whether a region counts.
    EXPECT_EQ(rules->infoKind(qso("VE3XYZ")), QStringLiteral("InfoKindProvince"));
    EXPECT_EQ(rules->infoKind(qso("KH6XYZ")), QStringLiteral("InfoKindState"));
    EXPECT_EQ(rules->infoKind(qso("JA1XYZ")), QStringLiteral("InfoKindDashDash"));
}

TEST_F(DefinitionsTest, CqGoldenLines)
{
    // Set explicitly because the last part of this test turns it on, and a stored value would
    // otherwise decide whether lines start with "QSO:" or "X-QSO:".
    UserDefaults::standard().setBool(QStringLiteral("MarkSQAsXQso"), false);
    auto rtty = make(QStringLiteral("CQWWRTTY"), QStringLiteral("CQ World Wide DX Contest RTTY Outside K/VE"),
                     QStringLiteral("DL1ABC"));
    TransientQso q = ContestKit::QsoBuilder("JA1XYZ")
                         .frequency(14085000)
                         .mode("FSK")
                         .at(QDateTime(QDate(2026, 9, 26), QTime(0, 0), Qt::UTC))
                         .sentCall("DL1ABC")
                         .sent(Exchange::Report, "599")
                         .sent(Exchange::Zone, "14")
                         .received(Exchange::Report, "599")
                         .zone("25")
                         .info("--");
    QString line;
    rtty->appendCabrillo(line, q);
    // The received "--" is written as DX, as is the sent region, which was not set on the QSO. FSK
    // becomes RY, and the line closes with transmitter number 0.
    EXPECT_GOLDEN(QStringLiteral("QSO: 14085 RY 2026-09-26 0000 DL1ABC        599 14 DX JA1XYZ        599 25 DX 0\n"), line);

    auto ww = make(QStringLiteral("CQWW"), kCQWW, QStringLiteral("DL1ABC"));
    q = ContestKit::QsoBuilder("W1ABCDEFGHIJKL")
            .frequency(14025000)
            .at(QDateTime(QDate(2026, 11, 28), QTime(0, 2), Qt::UTC))
            .sentCall("DL1ABC")
            .sent(Exchange::Report, "599")
            .sent(Exchange::Zone, "14")
            .received(Exchange::Report, "599")
            .zone("5");
    // appendCabrillo() adds to the string it is given, so the line is emptied before each further
    // use.
    line.clear();
    ww->appendCabrillo(line, q);
    // Zones in two digits left-aligned in six columns; a 14-character call written whole; no
    // transmitter number below two station names.
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-11-28 0002 DL1ABC        599 14     W1ABCDEFGHIJKL 599 05    \n"), line);

    auto wpx = make(QStringLiteral("CQWPX"), QStringLiteral("CQ World Wide WPX Contest CW"), QStringLiteral("DL1ABC"));
    // The QSO from the previous step is reused, with serials and a shorter call put in. Its zones
    // are still set but must not show in a WPX line. Serials are padded to three digits: 12
    // becomes 012 and 7 becomes 007.
    q.receivedExchange.setSerial("7");
    q.sentExchange.setSerial("12");
    q.receivedExchange.setCall("W1XYZ");
    line.clear();
    wpx->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-11-28 0002 DL1ABC        599 012    W1XYZ         599 007   \n"), line);

    // A suspect QSO is marked when the operator asks for it.
    UserDefaults::standard().setBool(QStringLiteral("MarkSQAsXQso"), true);
    // The mark needs both the stored setting and the flag on the QSO. Only the start of the line
    // is compared, since the rest was covered above.
    q.setIsSuspectQso(true);
    line.clear();
    wpx->appendCabrillo(line, q);
    EXPECT_TRUE(line.startsWith(QStringLiteral("X-QSO: 14025 ")));
}

TEST_F(DefinitionsTest, CqwwRttyTransmitterNumberByStationName)
{
    auto rtty = make(QStringLiteral("CQWWRTTY"), QStringLiteral("CQ World Wide DX Contest RTTY In K/VE"),
                     QStringLiteral("W1XYZ"));
    // The station list is filled after the rules were made, yet the number below is right, so it
    // is looked up when the line is written. The number is the position in this list: Run is 0 and
    // Mult is 1.
    log.stations = {QStringLiteral("Run"), QStringLiteral("Mult")};
    TransientQso q = qso("DL1ABC", 20, "FSK").sentCall("W1XYZ").sent(Exchange::Zone, "5").sent(Exchange::Info, "CT").zone("14");
    // An empty station name and one that is not in the list both fall back to 0, the same number
    // as the first station.
    for (const auto& [station, number] : QList<std::pair<QString, QString>>{{"Mult", "1"}, {"", "0"}, {"Other", "0"}}) {
        q.stationName = station;
        QString line;
        rtty->appendCabrillo(line, q);
        EXPECT_TRUE(line.endsWith(QLatin1Char(' ') + number + QLatin1Char('\n'))) << line.toStdString();
        // The sent zone 5 appears without a leading zero here, whereas the CQWW line writes zones
        // in two digits.
        EXPECT_TRUE(line.contains(QStringLiteral(" 5 CT DL1ABC"))) << line.toStdString();
    }
}

TEST_F(DefinitionsTest, WpxPracticeGeneratorMadeOnceAcrossThreads)
{
    auto rules = make(QStringLiteral("CQWPX"), QStringLiteral("CQ World Wide WPX Contest CW"), QStringLiteral("DL1ABC"));
    PracticeExchangeGenerator* first = nullptr;
    PracticeExchangeGenerator* second = nullptr;
    // Both threads race for the first call. They write to separate pointers and are joined before
    // the comparison, so a difference can only come from the rules creating two generators.
    std::thread a([&] { first = rules->practiceGenerator(); });
    std::thread b([&] { second = rules->practiceGenerator(); });
    a.join();
    b.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, rules->practiceGenerator());
    EXPECT_EQ(first->contestRules(), rules.get());
    EXPECT_EQ(first->generatorName(), QStringLiteral("CQWPXGenerator"));
    // Rules without a practice generator return null, so callers have to check before using the
    // result.
    EXPECT_EQ(make(QStringLiteral("CQWW"), kCQWW, QStringLiteral("DL1ABC"))->practiceGenerator(), nullptr);
}
