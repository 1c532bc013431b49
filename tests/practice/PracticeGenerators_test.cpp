// The exchange generators: serial numbers and cut numbers, ARRL DX, the other contests'
// generators in one table, and replaying a run from one seed.
#include "PracticeGeneratorsTestSupport.h"

#include <QCoreApplication>
#include <QDate>

#include "support/AlertRecorder.h"

namespace {
using C = PracticeSources::Calls;

// A contest without exchange code of its own reaches the base operations.
class PlainGenerator : public PracticeExchangeGenerator {
public:
    using PracticeExchangeGenerator::PracticeExchangeGenerator;
    // Nothing but the name is overridden, so the other calls the tests make on this class run the
    // base implementation.
    QString generatorName() const override { return QStringLiteral("Plain"); }
};

// Copies one group of a pool. Neither the pool pointer nor the index is checked, so the pool must
// exist and have that group; a misspelled key in PracticeCallPools::value() would give a null
// pointer here.
QStringList poolCalls(const std::shared_ptr<WeightedObjectGenerator>& pool, int group)
{
    return *pool->objectArrays().at(group);
}
} // namespace

TEST_F(GeneratorTest, SerialNumbersStartInRangeRiseByOneAndReadBackUncut)
{
    for (quint64 seed : {1u, 2u, 3u, 4u, 5u, 99u}) {
        PracticeRandom::shared().reseed(seed);
        PracticeExchangeState state;
        // An empty state makes the function draw a start, here between 1 and 1001, and store it in
        // the state. The second call finds it there and returns the next number without drawing
        // again.
        const quint64 first = PracticeExchangeGenerator::getSerialNumberAndIncrement(state, 1000, 0, false).toULongLong();
        EXPECT_GE(first, 1u);
        EXPECT_LE(first, 1001u);
        EXPECT_EQ(PracticeExchangeGenerator::getSerialNumberAndIncrement(state, 1000, 0, false).toULongLong(), first + 1);
    }
    // The state holds the last number sent, so 6 makes the next one 7.
    PracticeExchangeState state{{PracticeKeys::kSerialNumber, 6}};
    // Copied before the first call changes the state, so the plain and the cut form both start
    // from 6 and can be compared as 007 and TT7.
    PracticeExchangeState cutState = state;
    EXPECT_EQ(PracticeExchangeGenerator::getSerialNumberAndIncrement(state, 1000, 3, false), QStringLiteral("007"));
    EXPECT_EQ(PracticeExchangeGenerator::getSerialNumberAndIncrement(cutState, 1000, 3, true), QStringLiteral("TT7"));
    // The state has moved on to 7, so this gives 8. At width 1 there are no leading zeros, and
    // cutting changes nothing.
    EXPECT_EQ(PracticeExchangeGenerator::getSerialNumberAndIncrement(state, 1000, 1, true), QStringLiteral("8"));

    // Letters become digits first and leading zeros go afterwards: "T1A" turns into 011 and then
    // 11, "ETN" into 509. "0000" keeps one zero so that the number doesn't vanish. "K" and "KW"
    // are powers and must pass unchanged, and empty text stays empty.
    const std::pair<const char*, const char*> uncut[] = {
        {"007", "7"}, {"TT7", "7"}, {"7", "7"},     {"0000", "0"}, {"5nn", "599"}, {"T1A", "11"},
        {"ETN", "509"}, {"OO1", "1"}, {"", ""},     {"K", "K"},    {"KW", "KW"},
    };
    for (const auto& [in, out] : uncut)
        EXPECT_EQ(PracticeExchangeGenerator::uncutifyNumber(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    // With false as the second argument the leading zeros stay: T gives 0 and A gives 1, so "0TA"
    // reads 001.
    EXPECT_EQ(PracticeExchangeGenerator::uncutifyNumber(QStringLiteral("0TA"), false), QStringLiteral("001"));

    // The generator pads to the station's width, with "T" only when both allow cut numbers.
    auto r = rules("CQWPX", "CQ World Wide WPX Contest CW");
    CQWPXGenerator wpx(r.get());
    // The station asks for width 3 and cut zeros. The first call moves its number from 6 to 7 and
    // sends TT7; once the generator forbids cutting, the same station sends 8 as 008, although its
    // own flag is still set.
    PracticeExchangeState station{{PracticeKeys::kSerialNumber, 6}, {PracticeKeys::kSerialLength, 3},
                                  {PracticeKeys::kSerialCutLeadingZeros, true}};
    EXPECT_EQ(wpx.nextSerial(station), QStringLiteral("TT7"));
    wpx.setAllowCutifiedExchange(false);
    EXPECT_EQ(wpx.nextSerial(station), QStringLiteral("008"));
}

TEST_F(GeneratorTest, ContestsWithoutExchangeCodeGetTheDefaults)
{
    // No other set is filled, so the comparison below shows that both default pools draw from Scp.
    sources->lists.insert(int(C::Scp), {QStringLiteral("DL1AA"), QStringLiteral("K1ABC"), QStringLiteral("W1AW")});
    auto cqww = rules("CQWW", "CQ World Wide DX Contest CW");
    PlainGenerator plain(cqww.get());
    // An empty optional means that the contest has no inside and outside at all, which is
    // different from false.
    EXPECT_FALSE(plain.isStationInside(QStringLiteral("K1ABC")).has_value());
    EXPECT_FALSE(plain.userIsInside().has_value());
    PracticeCallPools pools = plain.makeCallsGenerators();
    EXPECT_EQ(QSet<QString>(pools.keyBegin(), pools.keyEnd()),
              (QSet<QString>{PracticeKeys::kRunners, PracticeKeys::kSearchAndPouncers}));
    for (const auto& pool : std::as_const(pools)) {
        // A single group carries the whole weight, so the choice of group is fixed and only the
        // call within it is drawn.
        EXPECT_EQ(pool->arrayWeights(), QList<quint64>{100});
        EXPECT_EQ(poolCalls(pool, 0), sources->lists.value(int(C::Scp)));
    }

    auto inside = rules("ARRLDxContestInside", "ARRL International DX Contest CW Inside");
    PlainGenerator insidePlain(inside.get());
    EXPECT_EQ(insidePlain.userIsInside(), std::optional<bool>(true));
    // Once the rules say which side the user is on, the two pools for runners and for search and
    // pounce are split by side, which makes four.
    EXPECT_EQ(insidePlain.makeCallsGenerators().size(), 4);
    auto outside = rules("ARRLDxContestOutside", "ARRL International DX Contest CW Outside");
    EXPECT_EQ(PlainGenerator(outside.get()).userIsInside(), std::optional<bool>(false));

    // The default exchange is empty and judged wrong; the operator is told once.
    PracticeExchangeState state;
    // An empty exchange tells the caller that there is nothing to send. It is not an error value
    // of its own, so the reason reaches the operator through the alert checked below.
    EXPECT_TRUE(plain.defineExchange(QStringLiteral("K1ABC"), nullptr, state).isEmpty());
    EXPECT_FALSE(plain.isReceivedExchangeCorrect(logged({}), QStringLiteral("K1ABC"), nullptr, {}, {}));
    // The alert is counted after the waiting events have run, because it may not have been shown
    // before that.
    QCoreApplication::processEvents();
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts.first().messageText, QStringLiteral("Contest hasn't defined the practice exchange"));
    EXPECT_EQ(profile.alerts().alerts.first().informativeText,
              QStringLiteral("CQ World Wide DX Contest CW not supported for practice"));
}

TEST_F(GeneratorTest, ArrlDxSendsStatesInsideAndPowersOutside)
{
    const QStringList inside{QStringLiteral("K1ABC"), QStringLiteral("KH6XX"), QStringLiteral("VE3AAA"),
                             QStringLiteral("W4ZZ"), QStringLiteral("W8XX")};
    sources->lists.insert(int(C::UsAndCanada), inside);
    sources->lists.insert(int(C::Dx), {QStringLiteral("DL1AA"), QStringLiteral("JA1ZZ")});
    // W8XX gets its state from the log's history alone, so OH in its exchange can't come from a
    // random draw.
    sources->states.insert(QStringLiteral("W8XX"), QStringLiteral("OH"));
    auto r = rules("ARRLDxContestOutside", "ARRL International DX Contest CW Outside", "DL1AA");
    ARRLDxPracticeGenerator g(r.get());
    EXPECT_EQ(g.isStationInside(QStringLiteral("W4ZZ")), std::optional<bool>(true));
    EXPECT_EQ(g.isStationInside(QStringLiteral("DL1AA")), std::optional<bool>(false));

    // Asks twice with the same state object. The first call may draw a value at random, so the
    // second matches reliably only if the value was kept in the state.
    auto exchange = [&](const char* call) {
        PracticeExchangeState s;
        const QString c = QString::fromLatin1(call);
        const QString first = g.defineExchange(c, cq(c).get(), s);
        EXPECT_EQ(g.defineExchange(c, cq(c).get(), s), first) << call << ": a station keeps its exchange";
        return first;
    };
    EXPECT_EQ(exchange("KH6XX"), QStringLiteral("5NN DUH"));
    EXPECT_EQ(exchange("K1ABC"), QStringLiteral("5NN DUH")) << "a record without a state list";
    EXPECT_EQ(exchange("W8XX"), QStringLiteral("5NN OH")) << "the log's history first";
    EXPECT_EQ(exchange("VE3AAA"), QStringLiteral("5NN ON"));
    // The record offers more than one state and the draw picks one, so either is accepted.
    const QString w4 = exchange("W4ZZ");
    EXPECT_TRUE(w4 == u"5NN FL" || w4 == u"5NN VA") << w4.toStdString();
    // A record naming one state gives "CA", one naming several a state of them.
    MultiplierInfo one = *cq(QStringLiteral("W4ZZ"));
    // The record was copied, so the new name doesn't reach the country table that the other checks
    // use.
    one.name = QStringLiteral("United States: NY");
    PracticeExchangeState oneState;
    EXPECT_EQ(g.defineExchange(QStringLiteral("W4ZZ"), &one, oneState), QStringLiteral("5NN CA"));
    // VE3AAA sent ON above, from its country record. With a province in the log's history the same
    // call sends QC, so history wins for Canada as it does for the United States.
    sources->provinces.insert(QStringLiteral("VE3AAA"), QStringLiteral("QC"));
    PracticeExchangeState fresh;
    EXPECT_EQ(g.defineExchange(QStringLiteral("VE3AAA"), cq(QStringLiteral("VE3AAA")).get(), fresh),
              QStringLiteral("5NN QC"));

    // Powers: 10, 100, KW and K in 10, 30, 30 and 30 of 100 stations; each keeps its own.
    QHash<QString, int> counts;
    // A new state in each round forces a new draw; with one kept state all 10,000 rounds would
    // count the same power.
    for (int i = 0; i < 10000; ++i) {
        PracticeExchangeState s;
        counts[g.powerForCall(QStringLiteral("DL1AA"), s)] += 1;
    }
    // The expected counts are 10,000 times 0.1 and 0.3. The standard deviations are about 30 and
    // 46, so a margin of 200 is more than four of them and still tells 10 percent from 30.
    EXPECT_NEAR(counts.value(QStringLiteral("10")), 1000, 200);
    EXPECT_NEAR(counts.value(QStringLiteral("100")), 3000, 200);
    EXPECT_NEAR(counts.value(QStringLiteral("KW")), 3000, 200);
    EXPECT_NEAR(counts.value(QStringLiteral("K")), 3000, 200);
    const QString dl = exchange("DL1AA");
    EXPECT_TRUE(dl.startsWith(QStringLiteral("5NN "))) << dl.toStdString();

    // Judging: K and KW are the same power, digits are not.
    struct Case {
        const char* call;
        const char* sent;
        const char* report;
        const char* value;
        bool right;
    };
    // The sent side is uncut before comparing: 5NN must match 599, and 1TT matches 100. K and KW
    // count as equal, but K doesn't stand for 100. Case matters, so "fl" is wrong for FL, and an
    // exchange with no value after the report can't be matched by an empty field.
    const Case cases[] = {
        {"DL1AA", "5NN KW", "599", "K", true},   {"DL1AA", "5NN K", "599", "KW", true},
        {"DL1AA", "5NN 100", "599", "K", false}, {"DL1AA", "5NN 1TT", "599", "100", true},
        {"DL1AA", "5NN 100", "599", "100", true}, {"DL1AA", "5NN 100", "579", "100", false},
        {"W4ZZ", "5NN FL", "599", "FL", true},   {"W4ZZ", "5NN FL", "599", "VA", false},
        {"W4ZZ", "5NN FL", "599", "fl", false},  {"DL1AA", "5NN", "599", "", false},
    };
    // The outside rules log the power in the power field (the last entry field is 7).
    const bool powerLast = r->activeQsoEntryFieldTags().last() == 7;
    for (const Case& c : cases) {
        // The field depends on the rules and not on the call, so the states in the W4ZZ rows go
        // into the same field as the powers.
        const Exchange e = logged({{Exchange::Report, c.report}, {powerLast ? Exchange::Power : Exchange::Info, c.value}});
        EXPECT_EQ(g.isReceivedExchangeCorrect(e, QString::fromLatin1(c.call), nullptr, QString::fromLatin1(c.sent), {}),
                  c.right)
            << c.call << " " << c.sent << " / " << c.value;
    }
    // Pools: inside and outside, one group each.
    const PracticeCallPools pools = g.makeCallsGenerators();
    // The inside list comes back in its given order, so the pool holds the calls of the
    // UsAndCanada set as they are, with no filtering or sorting that would show here.
    EXPECT_EQ(poolCalls(pools.value(PracticeKeys::kInsideRunners), 0), inside);
    EXPECT_EQ(poolCalls(pools.value(PracticeKeys::kOutsideSearchAndPouncers), 0), sources->lists.value(int(C::Dx)));
}

TEST_F(GeneratorTest, EveryContestGeneratorSendsAndJudgesItsExchange)
{
    // Nothing below refers to this object by name; it is here for what it does while it exists.
    ContestKit::KitOblasts oblasts;
    // With a single name to draw from, every exchange that carries a name must say Bob, and the
    // rows can give exact text.
    sources->nameList = {QStringLiteral("Bob")};
    auto wpxRules = rules("CQWPX", "CQ World Wide WPX Contest CW");
    auto cqwwRules = rules("CQWW", "CQ World Wide DX Contest CW");
    auto ituRules = rules("CQWW", "CQ World Wide DX Contest CW");
    // The contest and the generator class are the same as for cqwwRules. This setting alone
    // changes the zone sent for DL1AA from 14 to 28.
    ituRules->setZoneKind(1);
    auto euhfRules = rules("EuropeanHFChampionship", "European HF Championship");
    auto wrtcRules = rules("WRTC2026", "WRTC 2026");
    auto fdRules = rules("ARRLFieldDay", "ARRL Field Day");
    auto mstRules = rules("MediumSpeedTest", "Medium Speed Test");
    auto ssRules = rules("ARRLSweepstakes", "ARRL Sweepstakes CW");
    auto rdxcRules = rules("RussianDXContest", "Russian DX Contest");
    auto aaRules = rules("AllAsianDxContest", "All Asian DX Contest CW");
    auto naqpRules = rules("NorthAmericanQsoPartyCW", "North American QSO Party CW");

    // The generators are built on plain pointers, so the shared pointers to the rules above must
    // stay in scope as long as the generators are used.
    CQWPXGenerator wpx(wpxRules.get());
    GenericZoneMultiplierPracticeGenerator cqZone(cqwwRules.get()), ituZone(ituRules.get());
    EuropeanHFChampionshipPracticeGenerator euhf(euhfRules.get());
    // The licence years are counted back from the current year. Pinning it keeps the limits tested
    // below from moving with the calendar.
    euhf.setCurrentYearForTesting(2026);
    WRTCPracticeGenerator wrtc(wrtcRules.get());
    ARRLFieldDayPracticeGenerator fd(fdRules.get());
    MediumSpeedTestGenerator mst(mstRules.get());
    ARRLSweepstakesPracticeGenerator ss(ssRules.get());
    RussianDXContestPracticeGenerator rdxc(rdxcRules.get());
    AllAsianDXPracticeGenerator aa(aaRules.get());
    NorthAmericaQsoPartyCwPracticeDelegate naqp(naqpRules.get());

    struct Row {
        const char* what;
        PracticeExchangeGenerator* g;
        const char* call;
        PracticeExchangeState state;
        const char* expected; // the exchange, or a pattern when it starts with "~"
    };
    const PracticeExchangeState serial6{{PracticeKeys::kSerialNumber, 6}};
    // Where an exchange has a random part, the row puts that value into the state beforehand, and
    // the generator uses it instead of drawing. Serial numbers are the last one sent, so 6 gives
    // 7, while a kept year or age is sent as it is. The width differs by contest: age 8 is "08" in
    // All Asian and "8" in Sweepstakes.
    const Row rows[] = {
        {"WPX serial +1", &wpx, "DL1AA", serial6, "5NN 7"},
        {"CQ zone", &cqZone, "DL1AA", {}, "5NN 14"},
        {"ITU zone", &ituZone, "DL1AA", {}, "5NN 28"},
        {"EU HF kept year", &euhf, "DL1AA", {{QStringLiteral("licenseYear"), 5}}, "5NN 05"},
        {"WRTC IARU", &wrtc, "NU1AW", {}, "5NN IARU"},
        {"WRTC ARRL", &wrtc, "W1AW", {}, "5NN ARRL"},
        {"WRTC society", &wrtc, "DA0HQ", {}, "5NN DARC"},
        {"WRTC ITU zone", &wrtc, "DL1AA", {}, "5NN 28"},
        {"MST name and serial", &mst, "K1ABC", serial6, "Bob 7"},
        {"SS", &ss, "W4ZZ", {{PracticeKeys::kSerialNumber, 6}, {QStringLiteral("precedence"), QStringLiteral("A")},
                            {QStringLiteral("age"), 8}, {QStringLiteral("section"), QStringLiteral("NFL")}},
         "7 A W4ZZ 8 NFL"},
        {"Russian with oblast", &rdxc, "UA3AA", {}, "5NN MA"},
        {"Russian without oblast", &rdxc, "UA9ZZ", {}, "5NN DK"},
        {"Russian DX station", &rdxc, "DL1AA", serial6, "5NN 7"},
        {"All Asian", &aa, "JA1ZZ", {{QStringLiteral("age"), 8}}, "5NN 08"},
        {"NAQP DX", &naqp, "DL1AA", {}, "Bob DX"},
        {"NAQP Canada", &naqp, "VE3AAA", {}, "Bob ON"},
        {"NAQP territory", &naqp, "KH6XX", {}, "Bob DX"},
        {"NAQP North American without a state", &naqp, "XE1AA", {}, "Bob ERROR: CHECK CONSOLE"},
        // Empty lists to draw from give the placeholders: no states for K1 calls in the fixture.
        {"NAQP United States without states", &naqp, "K1ABC", {}, "Bob DX"},
        {"SS section of a call without states", &ss, "K1ABC",
         {{PracticeKeys::kSerialNumber, 6}, {QStringLiteral("precedence"), QStringLiteral("Q")}, {QStringLiteral("age"), 40}},
         "7 Q K1ABC 40 DX"},
    };
    // Each row is copied because defineExchange() writes to the state it is given, and the table
    // is const.
    for (Row row : rows) {
        const QString call = QString::fromLatin1(row.call);
        EXPECT_EQ(row.g->defineExchange(call, dxcc(call).get(), row.state), QString::fromLatin1(row.expected))
            << row.what;
    }
    // NAQP: a state (territories and DC included) drawn anew for each exchange.
    for (int i = 0; i < 20; ++i) {
        // The new state isn't what makes the value vary in NAQP, but it keeps this loop free of
        // anything left by the round before.
        PracticeExchangeState s;
        const QString e = naqp.defineExchange(QStringLiteral("W4ZZ"), dxcc(QStringLiteral("W4ZZ")).get(), s);
        ASSERT_TRUE(e == u"Bob FL" || e == u"Bob VA" || e == u"Bob DC") << e.toStdString();
    }
    // EU HF: a licence year in [Y - 99, Y - 8], two digits, kept by the station.
    for (int i = 0; i < 200; ++i) {
        PracticeExchangeState s;
        const QString e = euhf.defineExchange(QStringLiteral("DL1AA"), nullptr, s);
        // Skips the four characters of "5NN " and reads the year. The size check that follows
        // makes sure that a year such as 05 kept its leading zero, which the number can't show.
        const int yy = e.mid(4).toInt();
        ASSERT_EQ(e.size(), 6) << e.toStdString();
        // 2026 - 99 is 1927 and 2026 - 8 is 2018. The range crosses the century, so the two digits
        // run from 27 to 99 and from 00 to 18, and just 19 to 26 are ruled out.
        ASSERT_TRUE(yy <= 18 || yy >= 27) << yy; // 1927 .. 2018
        ASSERT_EQ(euhf.defineExchange(QStringLiteral("DL1AA"), nullptr, s), e);
    }
    // Field Day: class and section, never cut, weights by transmitter count.
    EXPECT_FALSE(fd.allowCutifiedExchange());
    QHash<int, int> transmitters;
    for (int i = 0; i < 6000; ++i) {
        // A class is a transmitter count followed by one letter, such as 3A. The last character is
        // checked as the letter, and the rest is read as the number.
        const QString c = ARRLFieldDayPracticeGenerator::randomOperatingClass();
        ASSERT_TRUE(QStringLiteral("ABCDEF").contains(c.back())) << c.toStdString();
        transmitters[c.chopped(1).toInt()] += 1;
    }
    // A weight of 50 out of 224 gives 1339 of 6000 draws for one transmitter, and 25 out of 224
    // gives 669 for four. The margins allow for random spread and are small enough to keep the two
    // apart.
    EXPECT_NEAR(transmitters.value(1), 6000 * 50 / 224, 120);
    EXPECT_NEAR(transmitters.value(4), 6000 * 25 / 224, 90);
    EXPECT_GT(transmitters.value(1), transmitters.value(6));
    for (int n = 7; n <= 20; ++n)
        EXPECT_LT(transmitters.value(n), 80) << n;
    // Counts run from 1 to 20. The check on 0 also catches a class whose number can't be read,
    // since toInt() returns 0 for it.
    EXPECT_EQ(transmitters.value(0) + transmitters.value(21), 0);
    PracticeExchangeState none;
    // W4ZZ may be in more than one section, and the class in front is random, so only the ending
    // is compared. The leading space keeps a longer code with the same last letters from matching.
    const QString fdSent = fd.defineExchange(QStringLiteral("W4ZZ"), dxcc(QStringLiteral("W4ZZ")).get(), none);
    EXPECT_TRUE(fdSent.endsWith(QStringLiteral(" NFL")) || fdSent.endsWith(QStringLiteral(" SFL")) ||
                fdSent.endsWith(QStringLiteral(" WCF")) || fdSent.endsWith(QStringLiteral(" VA")))
        << fdSent.toStdString();
    EXPECT_TRUE(none.isEmpty()) << "Field Day keeps nothing";
    EXPECT_TRUE(fd.defineExchange(QStringLiteral("DL1AA"), dxcc(QStringLiteral("DL1AA")).get(), none).endsWith(u" DX"));
    // MST: first serials at most 151.
    for (int i = 0; i < 300; ++i) {
        PracticeExchangeState s;
        // Takes what follows the first space, so "Bob 7" gives 7. A new state in each round makes
        // every number a first serial.
        ASSERT_LE(mst.defineExchange(QStringLiteral("K1ABC"), nullptr, s).section(u' ', 1).toInt(), 151);
    }
    // SS: age unpadded, kept; the generator never cuts.
    PracticeExchangeState ssState{{QStringLiteral("age"), 8}};
    // Serial and precedence aren't in the state and are drawn, so the comparison starts at the
    // third part, the call. DL1AA has no section and gets DX.
    EXPECT_EQ(ss.defineExchange(QStringLiteral("DL1AA"), dxcc(QStringLiteral("DL1AA")).get(), ssState)
                  .section(u' ', 2),
              QStringLiteral("DL1AA 8 DX"));

    // Judging, one table.
    struct Check {
        const char* what;
        PracticeExchangeGenerator* g;
        const char* call;
        const char* sent;
        // Built by logged(), so a row names just the fields that its contest compares.
        Exchange received;
        bool right;
    };
    // Numbers are compared after uncutting on both sides: a sent TAA is 011 and matches 11, and a
    // logged A7 matches 17. Leading zeros don't count, so 007 matches 7. Names and sections must
    // match exactly, which makes BOB wrong for Bob. In Sweepstakes the logged call isn't judged
    // here, so W4ZX still passes for W4ZZ.
    const Check checks[] = {
        {"WPX cut serial", &wpx, "DL1AA", "5NN TAA", logged({{Exchange::Report, "599"}, {Exchange::Serial, "11"}}), true},
        {"WPX zero-padded logged", &wpx, "DL1AA", "5NN 7", logged({{Exchange::Report, "599"}, {Exchange::Serial, "007"}}), true},
        {"WPX cut logged", &wpx, "DL1AA", "5NN 17", logged({{Exchange::Report, "599"}, {Exchange::Serial, "A7"}}), true},
        {"WPX wrong serial", &wpx, "DL1AA", "5NN 17", logged({{Exchange::Report, "599"}, {Exchange::Serial, "18"}}), false},
        {"WPX wrong report", &wpx, "DL1AA", "5NN 17", logged({{Exchange::Report, "579"}, {Exchange::Serial, "17"}}), false},
        {"zone cut", &cqZone, "DL1AA", "5NN 14", logged({{Exchange::Report, "599"}, {Exchange::Zone, "A4"}}), true},
        {"zone wrong", &cqZone, "DL1AA", "5NN 14", logged({{Exchange::Report, "599"}, {Exchange::Zone, "15"}}), false},
        {"EU HF", &euhf, "DL1AA", "5NN 05", logged({{Exchange::Report, "599"}, {Exchange::Check, "5"}}), true},
        {"WRTC cut zone", &wrtc, "DL1AA", "5NN 28", logged({{Exchange::Report, "599"}, {Exchange::Info, "28"}}), true},
        {"WRTC zone sent cut", &wrtc, "DL1AA", "5NN 2T", logged({{Exchange::Report, "599"}, {Exchange::Info, "20"}}), true},
        {"WRTC society", &wrtc, "DA0HQ", "5NN DARC", logged({{Exchange::Report, "599"}, {Exchange::Info, "DARC"}}), true},
        {"FD exact", &fd, "W4ZZ", "3A NFL", logged({{Exchange::Check, "3A"}, {Exchange::Info, "NFL"}}), true},
        {"FD wrong", &fd, "W4ZZ", "3A NFL", logged({{Exchange::Check, "2A"}, {Exchange::Info, "NFL"}}), false},
        {"MST", &mst, "K1ABC", "Bob 7", logged({{Exchange::Name, "Bob"}, {Exchange::Serial, "007"}}), true},
        {"MST name case", &mst, "K1ABC", "Bob 7", logged({{Exchange::Name, "BOB"}, {Exchange::Serial, "7"}}), false},
        {"SS any logged call", &ss, "W4ZZ", "7 A W4ZZ 8 NFL",
         logged({{Exchange::Call, "W4ZX"}, {Exchange::Serial, "7"}, {Exchange::Precedence, "A"}, {Exchange::Check, "8"}, {Exchange::Info, "NFL"}}), true},
        {"SS wrong section", &ss, "W4ZZ", "7 A W4ZZ 8 NFL",
         logged({{Exchange::Serial, "7"}, {Exchange::Precedence, "A"}, {Exchange::Check, "8"}, {Exchange::Info, "SFL"}}), false},
        {"Russian oblast as logged", &rdxc, "UA3AA", "5NN MA", logged({{Exchange::Report, "599"}, {Exchange::Info, "MA"}}), true},
        {"Russian DX serial", &rdxc, "DL1AA", "5NN 7", logged({{Exchange::Report, "599"}, {Exchange::Info, "007"}}), true},
        {"All Asian age", &aa, "JA1ZZ", "5NN 08", logged({{Exchange::Report, "599"}, {Exchange::Check, "8"}}), true},
        {"NAQP exact", &naqp, "W4ZZ", "Bob FL", logged({{Exchange::Name, "Bob"}, {Exchange::Info, "FL"}}), true},
        {"NAQP wrong", &naqp, "W4ZZ", "Bob FL", logged({{Exchange::Name, "Bob"}, {Exchange::Info, "VA"}}), false},
    };
    // The sent text is passed for both of the last two arguments, so these rows can't tell which
    // of them a generator reads.
    for (const Check& c : checks)
        EXPECT_EQ(c.g->isReceivedExchangeCorrect(c.received, QString::fromLatin1(c.call), dxcc(QString::fromLatin1(c.call)).get(),
                                                 QString::fromLatin1(c.sent), QString::fromLatin1(c.sent)),
                  c.right)
            << c.what;
}

TEST_F(GeneratorTest, WithoutAReportFieldTheNumberAloneIsSentAndCompared)
{
    auto r = rules("CQWPX", "CQ World Wide WPX Contest CW");
    // These tags leave the entry form without a report field, as the next check confirms. That
    // check is an ASSERT because the rest of the test means nothing if the field is still there.
    r->setActiveQsoEntryFieldTags({1, 12});
    ASSERT_FALSE(GenericSerialNumberPracticeGenerator(r.get()).hasReportField());
    GenericSerialNumberPracticeGenerator g(r.get());
    // The last serial is 41, so the whole exchange is "42" with no "5NN" in front.
    PracticeExchangeState s{{PracticeKeys::kSerialNumber, 41}};
    EXPECT_EQ(g.defineExchange(QStringLiteral("DL1AA"), nullptr, s), QStringLiteral("42"));
    // The logged report of 339 would be wrong against 5NN. It is ignored here because the contest
    // has no report field, so only the serial decides.
    EXPECT_TRUE(g.isReceivedExchangeCorrect(logged({{Exchange::Report, "339"}, {Exchange::Serial, "42"}}),
                                            QStringLiteral("DL1AA"), nullptr, QStringLiteral("42"), {}));
    auto cqww = rules("CQWW", "CQ World Wide DX Contest CW");
    cqww->setActiveQsoEntryFieldTags({1, 10});
    GenericZoneMultiplierPracticeGenerator z(cqww.get());
    // The state still holds the serial from above, and the zone generator must not let it into its
    // exchange.
    EXPECT_EQ(z.defineExchange(QStringLiteral("DL1AA"), dxcc(QStringLiteral("DL1AA")).get(), s), QStringLiteral("14"));
    EXPECT_TRUE(z.isReceivedExchangeCorrect(logged({{Exchange::Zone, "14"}}), QStringLiteral("DL1AA"), nullptr,
                                            QStringLiteral("14"), {}));
}

TEST_F(GeneratorTest, PoolsOfTheContestGenerators)
{
    // The Scp list holds all the calls of this test, and the other sets are parts of it. The
    // expected pools below can therefore be worked out by taking one set away from another.
    const QStringList scp{QStringLiteral("DL1AA"), QStringLiteral("JA1ZZ"), QStringLiteral("K1ABC"), QStringLiteral("VE3AAA")};
    sources->lists.insert(int(C::Scp), scp);
    sources->lists.insert(int(C::Wae), {QStringLiteral("DL1AA")});
    sources->lists.insert(int(C::Na), {QStringLiteral("K1ABC"), QStringLiteral("VE3AAA")});
    sources->lists.insert(int(C::Eu), {QStringLiteral("DL1AA")});
    sources->lists.insert(int(C::Ss), {QStringLiteral("K1ABC"), QStringLiteral("VE3AAA")});
    sources->lists.insert(int(C::Canada), {QStringLiteral("VE3AAA")});
    // All the generators here share these rules, so the differences between their pools come from
    // the generator classes and not from the contest.
    auto r = rules("WAEDC", "WAE DX Contest CW");
    WAEDCGenerator wae(r.get());
    EXPECT_EQ(wae.insideCalls(), QSet<QString>{QStringLiteral("DL1AA")});
    // The outside calls are the Scp list without the Wae list: four calls less DL1AA leaves three.
    EXPECT_EQ(wae.outsideCalls(), (QSet<QString>{QStringLiteral("JA1ZZ"), QStringLiteral("K1ABC"), QStringLiteral("VE3AAA")}));
    const PracticeCallPools waePools = wae.makeCallsGenerators();
    EXPECT_EQ(poolCalls(waePools.value(PracticeKeys::kInsideRunners), 0), QStringList{QStringLiteral("DL1AA")});
    // Only the size is compared, since the outside calls come from a QSet, which has no fixed
    // order.
    EXPECT_EQ(poolCalls(waePools.value(PracticeKeys::kOutsideRunners), 0).size(), 3);

    WRTCPracticeGenerator wrtc(r.get());
    // The weights are relative and need not add up to 100: these make 99, so the group with 75 has
    // a share of 75 in 99. Groups of weight 0 keep their place, so a group's index stays the same
    // whatever its weight.
    EXPECT_EQ(wrtc.makeCallsGenerators().value(PracticeKeys::kRunners)->arrayWeights(),
              (QList<quint64>{5, 0, 4, 75, 15, 0, 0}));
    ARRLFieldDayPracticeGenerator fd(r.get());
    const PracticeCallPools fdPools = fd.makeCallsGenerators();
    EXPECT_EQ(fdPools.value(PracticeKeys::kRunners)->arrayWeights(), (QList<quint64>{80, 20}));
    // VE3AAA is in both the Ss and the Na list, so finding K1ABC alone shows that the Canadian
    // call was kept out of this group.
    EXPECT_EQ(poolCalls(fdPools.value(PracticeKeys::kRunners), 0), QStringList{QStringLiteral("K1ABC")});
    EXPECT_EQ(fdPools.value(PracticeKeys::kSearchAndPouncers)->arrayWeights(), (QList<quint64>{80, 23, 2}));
    // The third group holds the Scp calls from outside North America, here the two that are
    // missing from the Na list. Its weight is 2 of 105, so they turn up rarely.
    EXPECT_EQ(poolCalls(fdPools.value(PracticeKeys::kSearchAndPouncers), 2),
              (QStringList{QStringLiteral("DL1AA"), QStringLiteral("JA1ZZ")}));
    MediumSpeedTestGenerator mst(r.get());
    EXPECT_EQ(mst.makeCallsGenerators().value(PracticeKeys::kSearchAndPouncers)->arrayWeights(), (QList<quint64>{98, 2}));
    NorthAmericaQsoPartyCwPracticeDelegate naqp(r.get());
    EXPECT_EQ(naqp.makeCallsGenerators().value(PracticeKeys::kSearchAndPouncers)->arrayWeights(), (QList<quint64>{50, 50}));
}

TEST_F(GeneratorTest, OneSeedReplaysPoolsExchangesAndDraws)
{
    QStringList calls;
    // 500 different calls, K0AB to K499AB, make it very unlikely that two seeds give the same list
    // by chance.
    for (int i = 0; i < 500; ++i)
        calls.append(QStringLiteral("K%1AB").arg(i));
    sources->lists.insert(int(C::Scp), calls);
    auto r = rules("CQWPX", "CQ World Wide WPX Contest CW");
    auto run = [&](quint64 seed) {
        // The seed is set before the generator and its pools are built, so that random draws made
        // while building them are replayed too.
        PracticeRandom::shared().reseed(seed);
        CQWPXGenerator g(r.get());
        const PracticeCallPools pools = g.makeCallsGenerators();
        QStringList out;
        for (int i = 0; i < 20; ++i) {
            // An exhausted or empty pool would give no value; the empty string then stands in the
            // list and makes the pinned values below fail.
            const QString call = pools.value(PracticeKeys::kRunners)->nextValue().value_or(QString());
            // A new state for each station, so its first serial is drawn and its second must be
            // one higher.
            PracticeExchangeState s;
            // The operands of << are evaluated from left to right since C++17, so the two
            // exchanges come in sending order: K11AB sends 757 and then 758. Each round adds three
            // strings, and the first six entries are therefore the first two stations.
            out << call << g.defineExchange(call, nullptr, s) << g.defineExchange(call, nullptr, s);
        }
        return out;
    };
    const QStringList first = run(77);
    EXPECT_EQ(first, run(77));
    // A second seed must give another list; otherwise a run that ignored the seed would pass the
    // check above.
    EXPECT_NE(first, run(78));
    // The first values of seed 77, pinned: a change of engine or transform shows here.
    EXPECT_EQ(first.mid(0, 6), (QStringList{QStringLiteral("K11AB"), QStringLiteral("5NN 757"), QStringLiteral("5NN 758"),
                                             QStringLiteral("K443AB"), QStringLiteral("5NN 109"), QStringLiteral("5NN 110")}));
}
