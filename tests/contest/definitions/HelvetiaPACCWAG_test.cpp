/*
 * Checks three sets of contest rules against hand-built QSOs: which are accepted, what they score,
 * and which multiplier codes they give. Each test gets its rules from make with a class name, a
 * contest name and the entrant's own call. checkRows judges QSOs one at a time, while score runs a
 * whole log, where duplicates and new multipliers depend on the order of the QSOs. The last two
 * tests leave scoring aside: one swaps the exchange history held by RulesServices and puts it
 * back, the other formats log lines from a single QSO that it alters between steps.
 */
#include "DefinitionsFixture.h"

// The Helvetia, PACC and Worked All Germany contests: points by the received station's country
// and continent, cantons, provinces and DOK districts as region multipliers, and the refusals
// of stations outside the home country.
namespace {

using namespace ContestKit;

const QString kHelvetiaIn = QStringLiteral("Helvetia In Switzerland");
const QString kHelvetiaOut = QStringLiteral("Helvetia Outside Switzerland");
const QString kPacc = QStringLiteral("Dutch PACC Contest");
const QString kWag = QStringLiteral("Worked All Germany Outside Germany");

class HelvetiaPACCWAGTest : public DefinitionsTest {};

TEST_F(HelvetiaPACCWAGTest, HelvetiaScoresSwissStationsTenForEveryEntrantAndCountsCantonsAndCountries)
{
    struct Case {
        const char* cls;
        const char* name;
        const char* own;
    };
    // The same rows must hold for an entrant outside Switzerland and one inside. W1XYZ suits both,
    // since it is on another continent from either and gives 3 points.
    const Case entrants[] = {{"HelvetiaOutsideSwitzerland", "Helvetia Outside Switzerland", "DL1ABC"},
                             {"HelvetiaInSwitzerland", "Helvetia In Switzerland", "HB9ABC"}};
    for (const Case& e : entrants) {
        SCOPED_TRACE(e.own);
        const auto rules = make(e.cls, e.name, e.own);
        ASSERT_TRUE(rules);
        // A row holds the QSO, whether it is accepted, the expected error heading and advice, the
        // points, the multiplier codes and last the codes with the band added. Refused QSOs expect
        // -1 points. The country code takes an underscore before the band and the region code does
        // not: HB_20 but ZH20.
        checkRows(*rules, {
                              {qso("HB9XYZ", 20).info("ZH"), true, {}, {}, 10,
                               {{"Country", "HB"}, {"Region", "ZH"}}, {{"Country", "HB_20"}, {"Region", "ZH20"}}},
                              {qso("HB9XYZ", 20, "Data").info("ZH"), true, {}, {}, 10, {}, {{"Region", "ZH20"}}},
                              {qso("HB9XYZ", 20).info("QQ"), true, {}, {}, 10},
                              {qso("W1XYZ", 15, "SSB").info("12"), true, {}, {}, 3, {{"Country", "K"}, {"Region", ""}}},
                              {qso("HB9XYZ", 30).info("ZH"), false, "Wrong band:", {}, -1},
                              {qso("HB9XYZ", 20, "FM").info("ZH"), false, "Wrong QSO mode:", {}, -1},
                          });
        QLError error;
        // QQ is no canton, yet the row above accepts the QSO with its full 10 points. Only the
        // lookup of the region code fails, with a null code and an error that names the text.
        EXPECT_TRUE(rules->regionMultiplierCode(qso("HB9XYZ").info("QQ"), &error).isNull());
        EXPECT_EQ(error.description, "Unknown Region multiplier code QQ:");
        EXPECT_EQ(rules->infoKind(qso("HB9XYZ")), "InfoKindCanton");
        // The kind for one QSO follows the call, so a French station has none. The list of
        // possible kinds still names the canton for that same call, so the two answers are not
        // interchangeable.
        EXPECT_TRUE(rules->infoKind(qso("F5XYZ")).isNull());
        EXPECT_EQ(rules->possibleInfoKinds(qso("F5XYZ")), QStringList{"InfoKindCanton"});
    }
    // From a European entrant: Europe 1, elsewhere 3; a call without a country scores 3.
    const auto rules = make("HelvetiaOutsideSwitzerland", kHelvetiaOut, "DL1ABC");
    checkRows(*rules, {{qso("F5XYZ").info("7"), true, {}, {}, 1},
                       {qso("W1XYZ").info("7"), true, {}, {}, 3},
                       {qso("XX9XYZ").info("7"), true, {}, {}, 3}});
}

TEST_F(HelvetiaPACCWAGTest, HelvetiaCantonCountsOncePerBandButTheOtherModeIsNoDupe)
{
    const auto rules = make("HelvetiaOutsideSwitzerland", kHelvetiaOut, "DL1ABC");
    // The order matters. The second QSO differs from the first by mode alone, and the third
    // repeats the second in call, band and mode.
    const ScoredLog scored = score(rules, {qso("HB9XYZ", 40, "CW").info("ZH"), qso("HB9XYZ", 40, "SSB").info("ZH"),
                                           qso("HB9XYZ", 40, "SSB").info("ZH"), qso("HB9ABC", 20, "CW").info("BE")});
    ASSERT_EQ(scored.judged.size(), 4);
    EXPECT_TRUE(scored.judged.at(0).testFlag(QsoFlag::RegionMultiplier));
    EXPECT_FALSE(scored.judged.at(1).testFlag(QsoFlag::Duplicate));
    EXPECT_FALSE(scored.judged.at(1).testFlag(QsoFlag::RegionMultiplier));
    EXPECT_FALSE(scored.judged.at(1).testFlag(QsoFlag::CountryMultiplier));
    EXPECT_TRUE(scored.judged.at(2).testFlag(QsoFlag::Duplicate));
    // Three QSOs at 10 points count and the duplicate adds nothing. With two countries and two
    // cantons that makes 30 x 4 = 120.
    EXPECT_EQ(scored.points, 30);
    EXPECT_EQ(scored.multipliers.value("Country"), 2); // HB on 40 and 20 m
    EXPECT_EQ(scored.multipliers.value("Region"), 2);  // ZH on 40, BE on 20 m
    EXPECT_EQ(scored.total, 30u * 4u);
}

TEST_F(HelvetiaPACCWAGTest, PaccTakesOnlyDutchStationsAndTheirProvincesPerBandAndMode)
{
    const auto rules = make("PACC", kPacc, "DL1ABC");
    ASSERT_TRUE(rules);
    const QString refusal = QStringLiteral("Stations outside Netherlands may work only stations in Netherlands.");
    // The mode is part of the province key here, so GR on 40 m gives GR40CW and GR40SSB as two
    // separate multipliers. The German station gets an empty region code although its GR is a
    // valid province.
    checkRows(*rules, {
                          {qso("PA3XYZ", 40).info("GR"), true, {}, {}, 1, {{"Region", "GR"}}, {{"Region", "GR40CW"}}},
                          {qso("PA3XYZ", 40, "SSB").info("GR"), true, {}, {}, 1, {}, {{"Region", "GR40SSB"}}},
                          {qso("DL2XYZ", 40).info("GR"), false, "Invalid QSO:", refusal, -1, {{"Region", ""}}},
                      });
    // The opposite of Helvetia: the kind is given even for a German call that the rules refuse,
    // while the list of possible kinds is empty even for a Dutch one.
    EXPECT_EQ(rules->infoKind(qso("DL2XYZ")), "InfoKindPA");
    EXPECT_TRUE(rules->possibleInfoKinds(qso("PA3XYZ")).isEmpty());
    QLError error;
    EXPECT_FALSE(rules->maybeViable(qso("DL2XYZ", 40).info("GR"), &error));
    EXPECT_EQ(error.code, 1);

    // The refused QSO is kept, left out and the rest scores as before.
    const ScoredLog scored =
        score(rules, {qso("PA3XYZ", 40).info("GR"), qso("DL2XYZ", 40).info("GR"), qso("PA3ABC", 20).info("FR")});
    ASSERT_EQ(scored.judged.size(), 3);
    EXPECT_TRUE(scored.judged.at(1).isSuspectQso());
    EXPECT_EQ(scored.qsos, 2);
    // One point for each of the two Dutch QSOs, times GR on 40 m and FR on 20 m, gives 4.
    EXPECT_EQ(scored.total, 2u * 2u);
}

TEST_F(HelvetiaPACCWAGTest, WorkedAllGermanyReadsTheDistrictFromTheFirstLetterOfTheDok)
{
    const auto rules = make("WorkedAllGermanyOutsideGermany", kWag, "F5ABC");
    ASSERT_TRUE(rules);
    const QString refusal = QStringLiteral("Stations outside Germany may work only stations in Germany.");
    // The first letter counts wherever it stands and in either case: f33 gives F and 33Z gives Z.
    // NM and XNM are exceptions that give no district, but both are still accepted for 3 points.
    checkRows(*rules, {
                          {qso("DL2XYZ", 80).info("F33"), true, {}, {}, 3, {{"Region", "F"}}, {{"Region", "F80CW"}}},
                          {qso("DL2XYZ", 10, "SSB").info("f33"), true, {}, {}, 3, {{"Region", "F"}}},
                          {qso("DL2XYZ", 80).info("33Z"), true, {}, {}, 3, {{"Region", "Z"}}},
                          {qso("DL2XYZ", 80).info("NM"), true, {}, {}, 3, {{"Region", ""}}},
                          {qso("DL2XYZ", 80).info("XNM"), true, {}, {}, 3, {{"Region", ""}}},
                          {qso("DL2XYZ", 160).info("F33"), false, "Wrong band:", {}, -1},
                          {qso("W1XYZ", 80).info("F33"), false, "Invalid QSO:", refusal, -1},
                      });
    QLError error;
    // With digits alone there is no letter to read, and unlike NM this is an error: the code is
    // null and the error is filled in.
    EXPECT_TRUE(rules->regionMultiplierCode(qso("DL2XYZ").info("123"), &error).isNull());
    EXPECT_EQ(error.description, "Missing district code:");
    EXPECT_EQ(error.recoverySuggestion, "There is no alphabetic character in the info entry field.");
    EXPECT_EQ(error.code, 1);
    EXPECT_EQ(rules->infoKind(qso("DL2XYZ")), "InfoKindGermanDOK");
    EXPECT_TRUE(rules->infoKind(qso("W1XYZ")).isNull());
    EXPECT_EQ(rules->possibleInfoKinds(qso("W1XYZ")), QStringList{"InfoKindGermanDOK"});

    // "NM" is neither a multiplier nor suspect; digits alone are suspect.
    const ScoredLog scored = score(rules, {qso("DL2XYZ", 80).info("F33"), qso("DL3XYZ", 80).info("NM"),
                                           qso("DL4XYZ", 80).info("123"), qso("DL5XYZ", 40).info("B01")});
    ASSERT_EQ(scored.judged.size(), 4);
    EXPECT_FALSE(scored.judged.at(1).isSuspectQso());
    EXPECT_FALSE(scored.judged.at(1).testFlag(QsoFlag::RegionMultiplier));
    EXPECT_TRUE(scored.judged.at(2).isSuspectQso());
    // F33, NM and B01 bring 3 points each, and the QSO with 123 brings none. F on 80 m and B on 40
    // m are the two multipliers, so the total is 18.
    EXPECT_EQ(scored.points, 9);
    EXPECT_EQ(scored.total, 9u * 2u);
}

// The entry line pre-fills what the history holds under the rules' info kind: a Swiss
// station's canton, a German station's DOK.
TEST_F(HelvetiaPACCWAGTest, GuessesReadTheHistoryUnderTheInfoKind)
{
    auto history = std::make_shared<FakeHistory>();
    history->setInfo("HB9XYZ", "InfoKindCanton", "BE");
    history->setInfo("DL2XYZ", "InfoKindGermanDOK", "F33");
    const auto previous = RulesServices::exchangeHistory();
    RulesServices::setExchangeHistory(history);
    // The destructor puts the earlier lookup back however the scope is left, so the entries made
    // here do not reach later tests.
    struct Restore {
        std::shared_ptr<const ExchangeHistoryLookup> previous;
        ~Restore() { RulesServices::setExchangeHistory(previous); }
    } restore{previous};

    const auto helvetia = make("HelvetiaOutsideSwitzerland", kHelvetiaOut, "DL1ABC");
    EXPECT_EQ(helvetia->guessesForQso(qso("HB9XYZ")).value(EntryField::Info), "BE");
    const auto wag = make("WorkedAllGermanyOutsideGermany", kWag, "F5ABC");
    EXPECT_EQ(wag->guessesForQso(qso("DL2XYZ")).value(EntryField::Info), "F33");
}

// One base line per sent form: the canton, and a serial of at least three digits.
TEST_F(HelvetiaPACCWAGTest, CabrilloLinesSendTheCantonOrTheSerial)
{
    const QDateTime at(QDate(2026, 4, 25), QTime(13, 0), Qt::UTC);
    const auto in = make("HelvetiaInSwitzerland", kHelvetiaIn, "HB9ABC");
    // This one QSO serves all three lines below. Fields that are not set again, such as the time,
    // the reports and the sent canton, carry over to the next line.
    TransientQso q = qso("DL2XYZ", 20).at(at).sentCall("HB9ABC").sent(Exchange::Report, "599")
                         .sent(Exchange::Info, "ZH").received(Exchange::Report, "599").info("0012-A");
    q.setTransmitFrequency(14025000);
    QString line;
    in->appendCabrillo(line, q);
    // The frequency is set in hertz and printed in kilohertz. The received 0012-A is cut at its
    // hyphen and padded, so 0012 fills the column.
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-04-25 1300 HB9ABC        599 ZH     DL2XYZ        599 0012  \n"),
                  line);

    const auto out = make("HelvetiaOutsideSwitzerland", kHelvetiaOut, "DL1ABC");
    q.sentExchange.setCall(QStringLiteral("DL1ABC"));
    q.sentExchange.setSerial(QStringLiteral("7"));
    q.receivedExchange.setCall(QStringLiteral("HB9XYZ"));
    // A line break inside the info has to come out as a space, or the record would be split over
    // two lines.
    q.receivedExchange.setInfo(QStringLiteral("Z\nH"));
    // appendCabrillo adds to the text it is given, so the text must be emptied before each new
    // line.
    line.clear();
    out->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-04-25 1300 DL1ABC        599    007 HB9XYZ        599 Z H   \n"),
                  line);
    // Two station names: the transmitter number follows.
    log.stations = {QStringLiteral("A"), QStringLiteral("B")};
    // B is the second of the two names and the line ends in 1, so transmitter numbers count from
    // zero.
    q.stationName = QStringLiteral("B");
    line.clear();
    out->appendCabrillo(line, q);
    EXPECT_TRUE(line.endsWith(QStringLiteral(" Z H    1\n"))) << line.toStdString();
}

} // namespace
