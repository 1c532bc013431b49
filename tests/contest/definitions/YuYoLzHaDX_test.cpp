#include "DefinitionsFixture.h"

#include <array>

// The YU, YO, LZ and Hungarian DX contests: the home station's value, country and continent
// points, counties and districts (with alternate codes), the LZ zone read from the info, and
// the own Cabrillo lines of the LZ and HA contests.
namespace {

using namespace ContestKit;

class YuYoLzHaTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> yu() { return make("YUDXContest", "YU DX Contest Outside", "DL1ABC"); }
    std::shared_ptr<ContestRulesBase> yo() { return make("YODX", "YO DX HF Contest", "DL1ABC"); }
    std::shared_ptr<ContestRulesBase> lz() { return make("LZDXContest", "LZ DX Contest", "DL1ABC"); }
    std::shared_ptr<ContestRulesBase> ha() { return make("HungarianDXContest", "Hungarian DX Contest", "DL1ABC"); }
};

TEST_F(YuYoLzHaTest, PointsByHomeStationCountryAndContinent)
{
    struct Case {
        const char* call;
        qint64 yu, yo, lz, ha;
    };
    const Case cases[] = {
        {"YU1XYZ", 10, 2, 1, 2}, {"YO3XYZ", 2, 8, 1, 2},  {"LZ1XYZ", 2, 2, 10, 2}, {"HA5XYZ", 2, 2, 1, 10},
        {"DL2XYZ", 1, 1, 1, 2},  {"F5XYZ", 2, 2, 1, 2},   {"W1XYZ", 4, 4, 3, 5},
        {"XX9XYZ", 4, 4, -1, -1}, // no country: YU and YO compare as different, LZ and HA score nothing
    };
    const auto rules = std::array{yu(), yo(), lz(), ha()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const TransientQso q = qso(c.call, 20).info("1");
        EXPECT_EQ(rules[0]->qsoPoints(q), c.yu);
        EXPECT_EQ(rules[1]->qsoPoints(q), c.yo);
        EXPECT_EQ(rules[2]->qsoPoints(q), c.lz);
        EXPECT_EQ(rules[3]->qsoPoints(q), c.ha);
    }
    // Home stations working each other score the home value; an own call without a country
    // scores nothing in the LZ and HA contests.
    EXPECT_EQ(make("YODX", "YO DX HF Contest", "YO9ABC")->qsoPoints(qso("YO3XYZ")), 8);
    EXPECT_EQ(make("LZDXContest", "LZ DX Contest", "XX9ABC")->qsoPoints(qso("DL2XYZ").info("28")), -1);
    EXPECT_EQ(make("HungarianDXContest", "Hungarian DX Contest", "XX9ABC")->qsoPoints(qso("DL2XYZ")), -1);
    for (const auto& r : rules)
        EXPECT_EQ(r->qsoPoints(qso("DL2XYZ", 30).info("1")), -1) << r->contestName().toStdString();
}

TEST_F(YuYoLzHaTest, YuAndYoCountCountiesDistrictsAndCountries)
{
    checkRows(*yu(), {
                         {qso("YU1XYZ", 20).info("BGD"), true, {}, {}, 10, {{"Country", "YU"}, {"Region", "BGD"}},
                          {{"Country", "YU_20"}, {"Region", "BGD20"}}},
                         {qso("DL2XYZ", 20).info("5"), true, {}, {}, 1, {{"Country", "DL"}, {"Region", ""}}},
                         {qso("YU1XYZ", 160).info("BGD"), false, "Wrong band:", {}, -1},
                     });
    checkRows(*yo(), {
                         {qso("YO3XYZ", 20).info("AB"), true, {}, {}, 8, {{"Country", ""}, {"Region", "AB"}}},
                         {qso("YO3XYZ", 40).info("BI"), true, {}, {}, 8, {{"Region", "BU"}}, {{"Region", "BU40"}}},
                         {qso("W1XYZ", 40).info("5"), true, {}, {}, 4, {{"Country", "K"}}},
                     });
    const auto y = yu();
    EXPECT_EQ(y->infoKind(qso("YU1XYZ")), "InfoKindSerbianCounty");
    EXPECT_TRUE(y->infoKind(qso("DL2XYZ")).isNull());
    const auto o = yo();
    EXPECT_EQ(o->infoKind(qso("YO3XYZ")), "InfoKindYO");
    EXPECT_EQ(o->possibleInfoKinds(qso("DL2XYZ")), QStringList{"InfoKindYO"});
}

TEST_F(YuYoLzHaTest, LzCountsTheZoneOfTheInfoOrOfTheCountryAndBulgarianDistricts)
{
    const auto rules = lz();
    checkRows(*rules, {
                          {qso("W1XYZ", 20).info("15"), true, {}, {}, 3, {{"Zone", "15"}, {"Other", ""}},
                           {{"Zone", "1520"}}},
                          {qso("W1XYZ", 20).info("0"), true, {}, {}, 3, {{"Zone", "8"}}},
                          // A zone that is none is no zone: not read as the country's either.
                          {qso("W1XYZ", 20).info("95"), true, {}, {}, 3, {{"Zone", ""}}},
                          {qso("W1XYZ", 20).info("15X"), true, {}, {}, 3, {{"Zone", ""}}},
                          {qso("DL2XYZ", 40).info("28"), true, {}, {}, 1, {{"Zone", "28"}}},
                          {qso("LZ1XYZ", 40).info("BU"), true, {}, {}, 10, {{"Zone", "28"}, {"Other", "BU"}}},
                      });
    QLError error;
    EXPECT_TRUE(rules->otherMultiplierCode(qso("LZ1XYZ").info("ZZ"), &error).isNull());
    EXPECT_EQ(error.description, "Unknown Other multiplier code ZZ:");
    EXPECT_EQ(rules->infoKind(qso("LZ1XYZ")), "InfoKindLZ");
    EXPECT_EQ(rules->infoKind(qso("DL2XYZ")), "InfoKindITUZone");
    // The zone guess of a DX station is its country's zone.
    EXPECT_EQ(rules->guessesForQso(qso("W1XYZ")).value(EntryField::Info), "8");

    const ScoredLog scored = score(rules, {qso("LZ1XYZ", 40).info("BU"), qso("LZ2XYZ", 40).info("BL"),
                                           qso("DL2XYZ", 40).info("28"), qso("W1XYZ", 20).info("8")});
    EXPECT_EQ(scored.points, 24);
    EXPECT_EQ(scored.multipliers.value("Other"), 2);
    EXPECT_EQ(scored.multipliers.value("Zone"), 2); // 28 on 40 m, 8 on 20 m
    EXPECT_EQ(scored.total, 24u * 4u);
}

TEST_F(YuYoLzHaTest, HungarianCountiesTakeAlternateCodesAndHungaryIsNoCountry)
{
    const auto rules = ha();
    checkRows(*rules, {
                          {qso("HA5XYZ", 20).info("BU"), true, {}, {}, 10, {{"Country", ""}, {"Region", "BP"}},
                           {{"Region", "BP20"}}},
                          {qso("HA5XYZ", 20).info("BP"), true, {}, {}, 10, {{"Region", "BP"}}},
                          {qso("DL2XYZ", 20).info("5"), true, {}, {}, 2, {{"Country", "DL"}, {"Region", ""}}},
                      });
    QLError error;
    EXPECT_TRUE(rules->regionMultiplierCode(qso("HA5XYZ").info("ZZ"), &error).isNull());
    EXPECT_EQ(error.description, "Unknown Region multiplier code ZZ:");
    EXPECT_EQ(error.recoverySuggestion, "The QSO info field is not a valid code in the list of Hungarian counties. "
                                        "Use option-esc in the Info field to see the valid codes.");
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(rules->infoKind(qso("HA5XYZ")), "InfoKindHungarianCounty");
    EXPECT_TRUE(rules->infoKind(qso("DL2XYZ")).isNull());

    const ScoredLog scored = score(rules, {qso("HA5XYZ", 20).info("BU"), qso("HA6XYZ", 20).info("ZZ"),
                                           qso("DL2XYZ", 20).info("5"), qso("HA7XYZ", 40).info("BP")});
    ASSERT_EQ(scored.judged.size(), 4);
    EXPECT_TRUE(scored.judged.at(1).isSuspectQso());
    EXPECT_EQ(scored.points, 22);
    EXPECT_EQ(scored.multipliers.value("Country"), 1);
    EXPECT_EQ(scored.multipliers.value("Region"), 2);
    EXPECT_EQ(scored.total, 22u * 3u);
}

TEST_F(YuYoLzHaTest, CabrilloLinesOfTheFourContests)
{
    TransientQso q = qso("LZ1XYZ", 40).at(QDateTime(QDate(2026, 11, 28), QTime(13, 0), Qt::UTC)).sentCall("DL1ABC")
                         .sent(Exchange::Report, "599").sent(Exchange::Zone, "28").sent(Exchange::Serial, "7")
                         .received(Exchange::Report, "599").info("BU");
    q.setTransmitFrequency(7025000);
    QString line;
    lz()->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO:  7025 CW 2026-11-28 1300 DL1ABC        599 28     LZ1XYZ        599 BU    \n"),
                  line);
    q.receivedExchange.setCall(QStringLiteral("HA5XYZ"));
    q.receivedExchange.setInfo(QStringLiteral("BUDAPEST"));
    line.clear();
    ha()->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO:  7025 CW 2026-11-28 1300 DL1ABC        599 7      HA5XYZ        599 BUDAPE\n"),
                  line);
    // The base line: a serial of three digits at least, the info before its "-".
    q.receivedExchange.setCall(QStringLiteral("YU1XYZ"));
    q.receivedExchange.setInfo(QStringLiteral("BGD-1"));
    for (const auto& rules : {yu(), yo()}) {
        line.clear();
        rules->appendCabrillo(line, q);
        EXPECT_GOLDEN(
            QStringLiteral("QSO:  7025 CW 2026-11-28 1300 DL1ABC        599    007 YU1XYZ        599 BGD   \n"), line);
    }
    // A line break in the received info stays on the line.
    q.receivedExchange.setInfo(QStringLiteral("B\nU"));
    for (const auto& rules : {lz(), ha(), yu()}) {
        line.clear();
        rules->appendCabrillo(line, q);
        EXPECT_EQ(line.count(u'\n'), 1) << rules->contestName().toStdString();
    }
}

} // namespace
