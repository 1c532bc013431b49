/*
 * Checks both sides of the ARRL International DX Contest, which are two rule classes: entrants
 * outside K and VE collect states and provinces, entrants inside collect countries. Besides points
 * and multipliers, the tests cover where a missing state comes from, how a typed power is
 * normalised, and the exact Cabrillo line, where one side's exchange holds a power and the other
 * side's a state.
 */
#include "DefinitionsFixture.h"

#include "contest/definitions/ARRLDxContest.h"

using namespace ContestKit;

namespace {
const QString kOutside = QStringLiteral("ARRL International DX Contest CW Outside");
const QString kInside = QStringLiteral("ARRL International DX Contest CW Inside");
} // namespace

TEST_F(DefinitionsTest, ArrlDxOutsideWorksOnlyKAndVE)
{
    auto rules = make(QStringLiteral("ARRLDxContestOutside"), kOutside, QStringLiteral("DL1ABC"));
    checkRows(*rules, {
                          {qso("W1XYZ").info("CT"), true, {}, {}, 3, {{"Region", "CT"}}, {}, {}},
                          // A Canadian call gives its province whatever the info says.
                          {qso("VE3XYZ").info("ZZ"), true, {}, {}, 3, {{"Region", "ON"}}},
                          {qso("VY2XYZ"), true, {}, {}, 3, {{"Region", "PE"}}},
                          {qso("VO1XYZ"), true, {}, {}, 3, {{"Region", "NF"}}},
                          {qso("JA1XYZ"), false, "Invalid QSO:", "DX stations may work only US and Canadian stations.", -1},
                      });
    const ScoredLog scored = score(rules, {qso("W1XYZ").info("CT"), qso("VE3XYZ").info("ZZ"), qso("VY2XYZ"),
                                           qso("W1XYZ", 40).info("CT"), qso("JA1XYZ")});
    // The refused JA1XYZ contact adds nothing, so four contacts at 3 points give 12. CT counts on
    // each of its two bands beside ON and PE: 12 x 4 = 48.
    EXPECT_EQ(scored.points, 12);
    EXPECT_EQ(scored.multipliers.value("Region"), 4);
    EXPECT_EQ(scored.total, 48u);
}

TEST_F(DefinitionsTest, ArrlDxOutsideUnknownStateLeavesQsoSuspect)
{
    auto rules = make(QStringLiteral("ARRLDxContestOutside"), kOutside, QStringLiteral("DL1ABC"));
    QLError error;
    EXPECT_TRUE(rules->regionMultiplierCode(qso("W1XYZ").info("ZZ"), &error).isEmpty());
    EXPECT_EQ(error.description, QStringLiteral("Unknown Region multiplier code ZZ:"));
    EXPECT_EQ(error.recoverySuggestion,
              QStringLiteral("The QSO info field is not a valid code in the list of Region multipliers. Use option-esc "
                             "in the Info field to see the valid codes."));
    EXPECT_EQ(error.code, 1);
    const ScoredLog scored = score(rules, {qso("W1XYZ").info("CT"), qso("W2XYZ").info("ZZ"), qso("VE3XYZ")});
    ASSERT_EQ(scored.judged.size(), 3);
    // The suspect contact stays in the judged list but earns nothing. CT and ON remain, so 6
    // points x 2 multipliers = 12; VE3XYZ needs no info because its call gives the province.
    EXPECT_TRUE(scored.judged.at(1).isSuspectQso());
    EXPECT_EQ(scored.points, 6);
    EXPECT_EQ(scored.total, 12u);
}

// With no info in the contact, the state comes from the exchange history. The entry is stored
// under the call and an info kind, the same kind that infoKind reports for W1XYZ below.
TEST_F(DefinitionsTest, ArrlDxOutsideEmptyInfoTakesHistoryState)
{
    auto history = std::make_shared<FakeHistory>();
    history->setInfo(QStringLiteral("W1XYZ"), QStringLiteral("InfoKindState"), QStringLiteral("CT"));
    RulesServices::setExchangeHistory(history);
    auto rules = make(QStringLiteral("ARRLDxContestOutside"), kOutside, QStringLiteral("DL1ABC"));
    EXPECT_EQ(rules->regionMultiplierCode(qso("W1XYZ")), QStringLiteral("CT"));
    // The history is installed through a static call, not on these rules, so it is taken out again
    // before the test ends. The kinds checked next hold without it.
    RulesServices::setExchangeHistory(nullptr);
    EXPECT_EQ(rules->infoKind(qso("W1XYZ")), QStringLiteral("InfoKindState"));
    EXPECT_EQ(rules->infoKind(qso("VE3XYZ")), QStringLiteral("InfoKindProvince"));
    EXPECT_TRUE(rules->infoKind(qso("JA1XYZ")).isNull());
}

TEST_F(DefinitionsTest, ArrlDxInsideCountsEntitiesOutsideKAndVE)
{
    auto rules = make(QStringLiteral("ARRLDxContestInside"), kInside, QStringLiteral("W1XYZ"));
    checkRows(*rules, {
                          {qso("KL7XYZ"), true, {}, {}, 3, {{"Country", "KL"}}},
                          {qso("KH6XYZ"), true, {}, {}, 3, {{"Country", "KH6"}}},
                          {qso("VE3XYZ"), false, "Invalid QSO:", "QSOs with country code VE have no value.", -1},
                          {qso("K5XYZ"), false, "Invalid QSO:", "QSOs with country code K have no value.", -1},
                      });
    const ScoredLog scored = score(rules, {qso("DL1ABC"), qso("JA1XYZ"), qso("KL7XYZ"), qso("KH6XYZ"), qso("DL1ABC", 40)});
    EXPECT_EQ(scored.points, 15);
    // DL counts again on its second band, so five contacts bring five countries: 15 x 5 = 75.
    // Alaska and Hawaii count as countries here, although K itself has no value.
    EXPECT_EQ(scored.multipliers.value("Country"), 5);
    EXPECT_EQ(scored.total, 75u);
}

TEST(ArrlDxPower, SanitizedToCabrilloForm)
{
    // Forms of kilowatt become 1000, a trailing W is dropped and the letter O is read as zero, so
    // 5OO gives 500, while OOO gives 1000. Results are padded to six characters; empty input gives
    // six blanks and a longer text is kept whole.
    const QList<std::pair<QString, QString>> cases{{"kw", "1000  "},  {"1KW", "1000  "}, {"KILOWATTS", "1000  "},
                                                   {"OOO", "1000  "}, {"100 W", "100   "}, {"5OO", "500   "},
                                                   {"1500", "1500  "}, {"", "      "},     {"12345678", "12345678"}};
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ARRLDxContestInside::sanitizePower(input), expected) << input.toStdString();
}

TEST_F(DefinitionsTest, ArrlDxGoldenLines)
{
    UserDefaults::standard().setBool(QStringLiteral("MarkSQAsXQso"), false);
    auto outside = make(QStringLiteral("ARRLDxContestOutside"), kOutside, QStringLiteral("DL1ABC"));
    TransientQso q = ContestKit::QsoBuilder("W1XYZ")
                         .frequency(14025000)
                         .at(QDateTime(QDate(2027, 2, 20), QTime(0, 2), Qt::UTC))
                         .sentCall("DL1ABC")
                         .sent(Exchange::Report, "599")
                         .sent(Exchange::Power, "100")
                         .received(Exchange::Report, "599")
                         .info("CT");
    QString line;
    outside->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2027-02-20 0002 DL1ABC        599 100    W1XYZ         599 CT     0\n"), line);

    // A line break in a received text stays on the line as a blank.
    q.receivedExchange.setInfo(QStringLiteral("C\nT"));
    // appendCabrillo adds to the string, so it is emptied before each new line.
    line.clear();
    outside->appendCabrillo(line, q);
    EXPECT_EQ(line.count(QLatin1Char('\n')), 1);
    // The three characters C, blank and T are padded to six, so the final 0 keeps its column.
    EXPECT_TRUE(line.endsWith(QStringLiteral("599 C T    0\n"))) << line.toStdString();

    auto inside = make(QStringLiteral("ARRLDxContestInside"), kInside, QStringLiteral("W1XYZ"));
    q = ContestKit::QsoBuilder("DL1ABC")
            .frequency(7025000)
            .at(QDateTime(QDate(2027, 2, 20), QTime(0, 2), Qt::UTC))
            .sentCall("W1XYZ")
            .sent(Exchange::Report, "599")
            .sent(Exchange::Info, "CT")
            .received(Exchange::Report, "599")
            .received(Exchange::Power, "KW");
    line.clear();
    inside->appendCabrillo(line, q);
    // The received KW appears as 1000, padded to six, and 7025000 Hz becomes 7025 kHz, set to the
    // right in five columns.
    EXPECT_GOLDEN(QStringLiteral("QSO:  7025 CW 2027-02-20 0002 W1XYZ         599 CT     DL1ABC        599 1000   0\n"), line);
}
