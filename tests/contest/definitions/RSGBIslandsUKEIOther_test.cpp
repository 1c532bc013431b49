/*
 * Pins how the rules objects of several contests judge single QSOs, whole logs and Cabrillo lines.
 * A test gets its rules from make() by class name, contest name and own call, and builds QSOs with
 * a QsoBuilder. It then passes them to single hooks, to checkRows for acceptance, points and
 * multiplier codes, or to score for the totals of a log. The fixture's log is common ground
 * between test and rules, so a test fills it before the step that reads it. Tests on IslandsTest
 * run once for each country source, those on DefinitionsTest once.
 */
#include "DefinitionsFixture.h"

#include <QFileInfo>

#include "contest/ContestEventFactory.h"
#include "contest/definitions/RSGBIOTA.h"
#include "contest/definitions/UKEI.h"
#include "model/QLLocation.h"

// The RSGB IOTA contest, the UKEI DX and UKEICC 80 m contests and the other RSGB HF contests
// (RoLo, Low Power, the field days, the Hope QSO party). The tables marked "both" run over the
// kit's country fixture and again over the shared cty.dat.
namespace {

using namespace ContestKit;

// The bool parameter picks the country data: false stays with what the base fixture provides, true
// loads the shared file into real. Expected values are the same in both runs, so a row must hold
// for either source.
class IslandsTest : public DefinitionsTest, public ::testing::WithParamInterface<bool> {
protected:
    // Runs before each test body. A skip or a failed assertion here keeps the body from running,
    // so no test goes on with half-loaded countries.
    void SetUp() override
    {
        // The fixture run needs nothing more; real stays null.
        if (!GetParam())
            return;
        // An absent file skips the test, while a file that exists but does not load fails it at
        // the assertion below.
        if (!QFileInfo::exists(KitCountries::sharedCtyPath()))
            GTEST_SKIP() << "the shared country file is absent: " << KitCountries::sharedCtyPath().toStdString();
        // Kept in a member, not in a local, so the loaded countries live through the test body and
        // go with the test object.
        real = std::make_unique<KitCountries>(KitCountries::sharedCtyPath());
        ASSERT_TRUE(real->loaded());
    }
    // Reads log.sentCall at the moment of the call, so whatever sets the log's own call has to
    // come before the QSO is built. Band and mode default to 20 m CW, which is why many rows name
    // neither.
    QsoBuilder q(const QString& call, int band = 20, const QString& mode = QStringLiteral("CW"))
    {
        return qso(call, band, mode).sentCall(log.sentCall);
    }
    // The day is fixed, since the UKEI rows vary only the hour and minute that decide the points.
    static QDateTime utc(int h, int m) { return QDateTime(QDate(2026, 1, 24), QTime(h, m), Qt::UTC); }
    // Null in the fixture run; owned here in the shared file run.
    std::unique_ptr<KitCountries> real;
};
// GoogleTest appends the generated word to the test name, so a failure shows which country source
// it came from. The words must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Countries, IslandsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SharedCty" : "Fixture"; });

const QString kIOTA = QStringLiteral("RSGB Islands On The Air Contest");

// ---- IOTA --------------------------------------------------------------------------------

TEST_P(IslandsTest, IotaPointsByOwnAndWorkedReference)
{
    // One rules object serves the whole table although the own reference changes from row to row:
    // the points follow the reference sent in the QSO, not a state fixed when the rules are made.
    const auto rules = make("IOTA", kIOTA, "DL1ABC");
    ASSERT_TRUE(rules);
    struct Case {
        const char* own;
        const char* theirs;
        qint64 points;
    };
    // Without an own reference, a station without one gives 2 and an island 15. With an own
    // reference, no reference or the same one gives 5, another one 15. The hyphen does not count
    // in the comparison: "EU-005" against "EU005" is the same island and gives 5. An empty own
    // reference scores like "-".
    const Case cases[] = {
        {"-", "-", 2},          {"-", "EU005", 15},      {"EU005", "-", 5},      {"EU005", "EU005", 5},
        {"EU005", "EU123", 15}, {"EU-005", "EU005", 5},  {"EU-005", "EU-123", 15}, {"", "EU005", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " / " + c.theirs);
        EXPECT_EQ(rules->qsoPoints(q("GD3ABC").sent(Exchange::Info, c.own).info(c.theirs)), c.points);
    }
    // The band outranks the reference: EU116 would be worth 15 on 20 m, but 160 m gives -1, the
    // value for a QSO that cannot be scored.
    EXPECT_EQ(rules->qsoPoints(q("GD3ABC", 160).sent(Exchange::Info, "-").info("EU116")), -1);
}

TEST_P(IslandsTest, IotaReferencesAreTidiedAndLookedUp)
{
    const auto rules = make("IOTA", kIOTA, "DL1ABC");
    // logged is the info after tidying, code the multiplier found for it, and candidate whether
    // the QSO is looked up as a multiplier at all.
    struct Case {
        const char* typed;
        const char* logged;
        const char* code; // "" none
        bool candidate;
    };
    // Letters typed for digits are read as digits, A as 1 and T as 0, and the number is filled up
    // to three places: "EU1A" becomes 11, then "EU011". Four digits are left alone. "EU0055" and
    // "ZZ999" remain candidates without a code, which differs from "-", where there is nothing to
    // look up.
    const Case cases[] = {
        {"EU5", "EU005", "EU005", true},    {"EU1A", "EU011", "EU011", true}, {"EUT5", "EU005", "EU005", true},
        {"EU-005", "EU005", "EU005", true}, {"EU-5", "EU005", "EU005", true}, {"EU0055", "EU0055", "", true},
        {"-", "-", "", false},              {"EU116", "EU116", "EU116", true}, {"ZZ999", "ZZ999", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TransientQso typed = q("GD3ABC").info(c.typed);
        // Changes the QSO in place, so the two lookups below see the tidied text and not the typed
        // one.
        rules->reformatInfo(typed);
        EXPECT_EQ(typed.receivedExchange.info(), c.logged);
        EXPECT_EQ(rules->couldBeRegionMultiplier(typed), c.candidate);
        if (c.candidate) {
            // A null QString also equals "", so this passes for a null as well as for an empty
            // result.
            EXPECT_EQ(rules->regionMultiplierCode(typed), c.code);
        }
    }
    // Only the tidied form of two letters and three digits has a number. The hyphenated, the
    // four-digit and the missing reference give -1, so callers have to tidy first.
    EXPECT_EQ(IOTA::iotaNumber("EU005"), 5);
    EXPECT_EQ(IOTA::iotaNumber("EU-005"), -1);
    EXPECT_EQ(IOTA::iotaNumber("EU0055"), -1);
    EXPECT_EQ(IOTA::iotaNumber("-"), -1);
    EXPECT_EQ(rules->infoKind(q("GD3ABC")), "InfoKindIOTA");
}

// A reference typed with a hyphen is tidied only in the exact shape "XX-n" to "XX-nnn" (a
// final line feed after the digits included); the line writes it hyphenated, and writes a
// control character as a blank.
TEST(IotaReferences, TidiedAndWrittenReferences)
{
    struct Case {
        const char* typed;
        const char* tidied;
        const char* written; // with serial 7
    };
    // Tidying and writing are separate steps. "EU5" has no hyphen and is not tidied, yet it is
    // written as "EU-005". Where no number can be read, the writer keeps the first two characters
    // and puts 000: "EU-1234" becomes "EU-000". Letter case is kept, and a missing reference fills
    // its six places with dashes.
    const Case cases[] = {
        {"EU-5", "EU005", "0007 EU-005"},       {"eu-12", "eu012", "0007 eu-012"},
        {"EU-123", "EU123", "0007 EU-123"},     {"EU-5\n", "EU005", "0007 EU-005"},
        {"EU-5\n\n", "EU-5\n\n", "0007 EU-000"}, {"EU-5\r\n", "EU-5\r\n", "0007 EU-000"},
        {"EU-1234", "EU-1234", "0007 EU-000"}, {"E1-5", "E1-5", "0007 E1-000"},
        {"EU-", "EU-", "0007 EU-000"},          {"EU-\n", "EU-\n", "0007 EU-000"},
        {"EU5", "EU5", "0007 EU-005"},          {"EU\t12", "EU\t12", "0007 EU-000"},
        {"E\t005", "E\t005", "0007 E -005"},   {"-", "-", "0007 ------"},
        {"", "", "0007 ------"},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(IOTA::tidiedReference(typed), QString::fromUtf8(c.tidied));
        Exchange e;
        e.setSerial(QStringLiteral("7"));
        // The raw text goes in, not the tidied one, so the writer has to cope with untidied input
        // by itself.
        e.setInfo(typed);
        EXPECT_EQ(IOTA::formattedExchange(e), QString::fromUtf8(c.written));
    }
    // Digits of other scripts are no digits here.
    const QString arabic = QString::fromUtf8("EU-\u0665");
    // The character is U+0665, which QChar::isDigit accepts; a check built on that would tidy this
    // text and fail here.
    EXPECT_EQ(IOTA::tidiedReference(arabic), arabic);
}

TEST_P(IslandsTest, IotaMainlandStationsScoreAndReferencesMultiplyPerBandAndMode)
{
    // The log's own reference is set before make(), and the lambda below sends the same "-" in
    // each QSO, so log and QSOs agree that the entrant is on the mainland.
    log.sentInfo = QStringLiteral("-");
    const auto rules = make("IOTA", kIOTA, "DL1ABC");
    const auto own = [this](const QString& call, int band, const QString& mode, const QString& info) {
        return q(call, band, mode).sent(Exchange::Info, "-").info(info);
    };
    // EU116 is worked on 20 m CW, 40 m CW and 20 m SSB: one station and one reference, but three
    // separate band and mode slots.
    const ScoredLog scored = score(rules, {own("GD3ABC", 20, "CW", "EU116"), own("DL2XYZ", 20, "CW", "-"),
                                           own("GD3ABC", 40, "CW", "EU116"), own("GD3ABC", 20, "SSB", "EU116")});
    ASSERT_EQ(scored.judged.size(), 4);
    EXPECT_FALSE(scored.judged.at(1).isSuspectQso()) << "a mainland station's '-' is no reference to find";
    // 15 + 2 + 15 + 15 = 47. The "-" of DL2XYZ brings points but no multiplier, so EU116 alone
    // supplies the three, and 47 x 3 = 141.
    EXPECT_EQ(scored.points, 47);
    EXPECT_EQ(scored.multiplierTotal, 3);
    EXPECT_EQ(scored.total, 141u);

    // An unknown reference is kept and suspect.
    const ScoredLog unknown = score(rules, {own("GD3ABC", 20, "CW", "EU0055")});
    ASSERT_EQ(unknown.judged.size(), 1);
    EXPECT_TRUE(unknown.judged.at(0).isSuspectQso());
    EXPECT_EQ(unknown.judged.at(0).receivedExchange.info(), "EU0055");
}

// The last column is the transmitter number, found by looking up the QSO's station name in
// log.stations. A name that is not in the list is written as 0, and "Second", at index 1, as 1.
TEST_F(DefinitionsTest, IotaLineWritesHyphenatedReferencesAndTheTransmitter)
{
    const auto rules = make("IOTA", kIOTA, "DL1ABC");
    log.stations = {QStringLiteral("Main"), QStringLiteral("Second")};
    TransientQso qso = ContestKit::QsoBuilder("GD3ABC")
                           .at(QDateTime(QDate(2026, 7, 25), QTime(12, 0), Qt::UTC))
                           .sentCall("DL1ABC")
                           .sent(Exchange::Serial, "7")
                           .sent(Exchange::Info, "-")
                           .serial("12")
                           .info("EU116")
                           .station("Unknown");
    qso.setTransmitFrequency(14025000);
    qso.sentExchange.setReport("599");
    qso.receivedExchange.setReport("599");
    QString line;
    rules->appendCabrillo(line, qso);
    // The mainland "-" fills its column with six dashes, both serials are filled up to four
    // digits, and 14025000 Hz is written in kHz.
    EXPECT_GOLDEN(
        QStringLiteral("QSO: 14025 CW 2026-07-25 1200 DL1ABC        599 0007 ------ GD3ABC        599 0012 EU-116 0\n"), line);
    // Cleared so that the checks below can only match the second QSO's line.
    line.clear();
    qso.stationName = QStringLiteral("Second");
    qso.sentExchange.setInfo("EU-005");
    rules->appendCabrillo(line, qso);
    EXPECT_TRUE(line.contains(" 0007 EU-005 ")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(" 1\n")) << line.toStdString();
}

// ---- UKEI DX -----------------------------------------------------------------------------

TEST_P(IslandsTest, UkeiInsideScoresByContinentTimeAndBand)
{
    const auto rules = make("UKEIDXContest", "UKEI DX Contest CW In UK/EI", "G4XYZ");
    ASSERT_TRUE(rules);
    EXPECT_TRUE(rules->isInside());
    // The rows fit 2 points inside Europe and 4 beyond, doubled on 40 and 80 m and doubled again
    // in the early hours. JA on 80 m at 03:00 gives 4 x 2 x 2 = 16; W1 on 40 m at 05:00 gives 4 x
    // 2 = 8. A station has a country or a district as multiplier, not both: G3ABC gives NK and an
    // empty country.
    checkRows(*rules, {
                          {q("DL1ABC", 20).at(utc(2, 30)).info("DX"), true, {}, {}, 4, {{"Country", "DL"}, {"Region", ""}}},
                          {q("W1XYZ", 40).at(utc(5, 0)).info("DX"), true, {}, {}, 8, {{"Country", "K"}, {"Region", ""}}},
                          {q("JA1XYZ", 80).at(utc(3, 0)).info("DX"), true, {}, {}, 16},
                          {q("DL1ABC", 20).at(utc(5, 0)).info("DX"), true, {}, {}, 2},
                          {q("G3ABC", 20).at(utc(12, 0)).info("NK"), true, {}, {}, 2, {{"Country", ""}, {"Region", "NK"}}},
                          {q("EI2ABC", 15).at(utc(12, 0)).info("DN"), true, {}, {}, 2, {{"Country", ""}}},
                          {q("G3ABC", 160).info("NK"), false, "Wrong band:", {}, -1},
                      });
    // The info kind follows the worked call: the same G4XYZ rules give three different kinds for
    // G, EI and W stations.
    EXPECT_EQ(rules->infoKind(q("G3ABC")), "InfoKindUK");
    EXPECT_EQ(rules->infoKind(q("EI2ABC")), "InfoKindUKEI");
    EXPECT_EQ(rules->infoKind(q("W1XYZ")), "InfoKindDX");
    EXPECT_EQ(rules->contestQsoModeNames(), QStringList{"CW"});

    // NK counts once per band.
    const ScoredLog scored = score(rules, {q("G3ABC", 20).at(utc(12, 0)).info("NK"), q("G4ABC", 20).at(utc(12, 1)).info("NK"),
                                           q("G3ABC", 15).at(utc(12, 2)).info("NK")});
    // Three QSOs but two multipliers: G4ABC repeats the NK that G3ABC already gave on 20 m, while
    // 15 m starts afresh.
    EXPECT_EQ(scored.multipliers.value("Region"), 2);
}

TEST_P(IslandsTest, UkeiOutsideScoresByTheTwoContinents)
{
    {
        const auto rules = make("UKEIDXContest", "UKEI DX Contest SSB Outside UK/EI", "W1XYZ");
        EXPECT_FALSE(rules->isInside());
        EXPECT_EQ(rules->contestQsoModeNames(), QStringList{"SSB"});
        // From W1 the own continent is the cheapest: VE on 10 m gives 1, DL on 15 m gives 2, and a
        // UK station on 80 m gives 8.
        checkRows(*rules, {{q("G3ABC", 80, "SSB").info("NK"), true, {}, {}, 8},
                           {q("DL1ABC", 15, "SSB").info("DX"), true, {}, {}, 2},
                           {q("VE3XYZ", 10, "SSB").info("DX"), true, {}, {}, 1}});
    }
    const auto rules = make("UKEIDXContest", "UKEI DX Contest CW Outside UK/EI", "DL1ABC");
    struct Case {
        const char* call;
        int band;
        qint64 points;
    };
    // On 20 m the own continent gives 1, and both UK/EI and another continent give 2. The low
    // bands double that: DL2XYZ gives 2 on 40 m, EI2ABC and VK2XYZ give 4 on 80 m.
    const Case cases[] = {{"EI2ABC", 20, 2}, {"DL2XYZ", 20, 1}, {"VK2XYZ", 20, 2},
                          {"EI2ABC", 80, 4}, {"DL2XYZ", 40, 2}, {"VK2XYZ", 80, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(rules->qsoPoints(q(c.call, c.band).at(utc(2, 0))), c.points);
    }
}

// Covers the fixed column layout for an entrant on either side, then the way a bad district passes
// through lookup and scoring.
TEST_F(DefinitionsTest, UkeiLineIsEightyNineCharactersAndUnknownDistrictsAreSuspect)
{
    const auto rules = make("UKEIDXContest", "UKEI DX Contest CW Outside UK/EI", "W1XYZ");
    TransientQso qso = ContestKit::QsoBuilder("G3ABC")
                           .at(QDateTime(QDate(2026, 1, 24), QTime(12, 0), Qt::UTC))
                           .sentCall("W1XYZ")
                           .sent(Exchange::Serial, "7")
                           .serial("12")
                           .info("NK");
    qso.setTransmitFrequency(14025000);
    qso.sentExchange.setReport("599");
    qso.receivedExchange.setReport("599");
    QString line;
    rules->appendCabrillo(line, qso);
    const QString golden =
        QStringLiteral("QSO: 14025 CW 2026-01-24 1200 W1XYZ         599  0007 --     G3ABC         599  0012 NK  \n");
    EXPECT_GOLDEN(golden, line);
    // The golden text ends in a line feed, which is not part of the 89. The check above ties the
    // written line to this text, so the length holds for the output too.
    EXPECT_EQ(golden.size() - 1, 89);

    // A UK/EI entrant writes its district; a DX station's block is "--".
    const auto inside = make("UKEIDXContest", "UKEI DX Contest CW In UK/EI", "G4XYZ");
    TransientQso dx = ContestKit::QsoBuilder("W1XYZ").at(QDateTime(QDate(2026, 1, 24), QTime(12, 0), Qt::UTC))
                          .sentCall("G4XYZ").sent(Exchange::Serial, "7").sent(Exchange::Info, "AB").serial("12").info("DX");
    dx.setTransmitFrequency(14025000);
    line.clear();
    inside->appendCabrillo(line, dx);
    // The entrant's own block shows the sent district AB, while the received "DX" is not copied
    // but written as "--", filled with blanks to the column width.
    EXPECT_TRUE(line.contains(" 0007 AB     W1XYZ")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(" 0012 --  \n")) << line.toStdString();

    // Bad input: an unknown district is refused by name, kept and suspect.
    QLError error;
    const TransientQso zz = ContestKit::QsoBuilder("G3ABC").info("ZZ").sentCall("G4XYZ");
    // isNull is stricter than isEmpty: an empty but non-null string would fail. The error text
    // ends in the refused code, so the operator sees what was typed.
    EXPECT_TRUE(inside->regionMultiplierCode(zz, &error).isNull());
    EXPECT_EQ(error.description, "Unknown Region multiplier code ZZ:");
    const ScoredLog scored = ContestKit::scoreLog(inside, "UKEIDXContest", {zz});
    ASSERT_EQ(scored.judged.size(), 1);
    EXPECT_TRUE(scored.judged.at(0).isSuspectQso());
    EXPECT_EQ(scored.judged.at(0).receivedExchange.info(), "ZZ");
}

// ---- UKEICC 80 m -------------------------------------------------------------------------

TEST_F(DefinitionsTest, UkeiccScoresByDistanceFromTheSentGrid)
{
    const auto rules = make("UKEICC80m", "UKEICC 80m CW Contest", "G4XYZ");
    ASSERT_TRUE(rules);
    // make() returns the base class, so the concrete hook needs the cast. It is valid only because
    // the class name passed above is UKEICC80m.
    EXPECT_TRUE(static_cast<const UKEICC80m&>(*rules).bonusStations().isEmpty()) << "none without a bonus file";
    // Each row starts from a QSO on 80 m sent from IO91wm; rows override single parts of it
    // afterwards.
    const auto cc = [](const char* call, const char* grid) {
        return ContestKit::QsoBuilder(call).band(80).sentCall("G4XYZ").sent(Exchange::Grid, "IO91wm")
            .received(Exchange::Grid, grid);
    };
    // The distance from IO91wm picks the step, so 300, 650 and 1170 km sit well inside their steps
    // and small changes in the arithmetic do not matter. Without any location there is no distance
    // and the result is -1.
    checkRows(*rules, {
                          {cc("G3ABC", "IO83ll"), true, {}, {}, 1},  // about 300 km
                          {cc("F5ABC", "JO40ll"), true, {}, {}, 2},  // about 650 km
                          {cc("I5ABC", "JN65ll"), true, {}, {}, 3},  // about 1170 km
                          {cc("3B8ABC", ""), true, {}, {}, -1},      // no grid, no history, no country: no location
                          {cc("G3ABC", "IO83ll").band(40), false, "Wrong band:", {}, -1},
                      });
    // The own side is the QSO's sent grid, not where the station is now.
    EXPECT_EQ(rules->qsoPoints(cc("I5ABC", "JN65ll").sent(Exchange::Grid, "JN65kl")), 1);

    // The club's stations come from the operator's bonus file, read when the rules are made.
    writeOwnBonusFile(R"({"format": 1, "parties": {"UKEICC-80M": ["g0bns", "EI0BNS"]}})");
    // Made after the file is written, because the stations are read at this point.
    const auto withBonus = make("UKEICC80m", "UKEICC 80m CW Contest", "G4XYZ");
    // The 15 points replace the distance points and need no grid: G0BNS gives 15 from IO83ll, from
    // JN65ll and with an empty grid. The file's "g0bns" matches in spite of its case, but the
    // whole call has to match, so G0BNS/P falls back to 1 for its distance.
    checkRows(*withBonus, {{cc("G0BNS", "IO83ll"), true, {}, {}, 15}, {cc("G0BNS", "JN65ll"), true, {}, {}, 15},
                           {cc("G0BNS", ""), true, {}, {}, 15}, {cc("EI0BNS", "IO63ll"), true, {}, {}, 15},
                           {cc("G0BNS/P", "IO83ll"), true, {}, {}, 1}});
    EXPECT_EQ(rules->qsoPoints(cc("G0BNS", "IO83ll")), 1) << "rules made before the file keep what they read";
    EXPECT_EQ(make("UKEICC80m", "UKEICC 80m SSB Contest", "G4XYZ")->contestQsoModeNames(), QStringList{"SSB"});
}

// ---- Other RSGB HF -----------------------------------------------------------------------

TEST_F(DefinitionsTest, FieldDaysScoreByFixedAndPortableStations)
{
    const auto nfd = make("RSGBNFD", "RSGB National Field Day", "G4XYZ/P");
    ASSERT_TRUE(nfd);
    // The own call varies by row because it decides whether the own side is portable.
    const auto fd = [](const char* own, const char* call, int band) {
        return ContestKit::QsoBuilder(call).band(band).sentCall(own);
    };
    // The portable state comes from the call sent in the QSO, not from the call the rules were
    // made with: G4XYZ to DL1ABC gives 0, G4XYZ/P gives 2. A portable or mobile worked station
    // gives 4 in Europe and 6 beyond, whatever the own side is. On 160 m the points double, so
    // W1XYZ/M gives 12.
    checkRows(*nfd, {
                        {fd("G4XYZ/P", "DL1ABC", 20), true, {}, {}, 2, {{"Country", "DL"}}},
                        {fd("G4XYZ/P", "W1XYZ", 20), true, {}, {}, 3},
                        {fd("G4XYZ/P", "DL1ABC/P", 20), true, {}, {}, 4},
                        {fd("G4XYZ/P", "W1XYZ/M", 20), true, {}, {}, 6},
                        {fd("G4XYZ", "DL1ABC", 20), true, {}, {}, 0, {{"Country", "DL"}}},
                        {fd("G4XYZ", "W1XYZ/M", 20), true, {}, {}, 6},
                        {fd("G4XYZ", "DL1ABC/P", 20), true, {}, {}, 4},
                        {fd("G4XYZ/P", "DL1ABC", 160), true, {}, {}, 4},
                        {fd("G4XYZ/P", "W1XYZ/M", 160), true, {}, {}, 12},
                        {fd("G4XYZ", "G3ABC", 20), true, {}, {}, 0, {{"Country", "G"}}},
                    });
    // Fixed to fixed scores nothing but counts its country.
    const ScoredLog scored = score(nfd, {fd("G4XYZ", "DL1ABC", 20), fd("G4XYZ/P", "W1XYZ", 20)});
    EXPECT_EQ(scored.multiplierTotal, 2);
    // 0 + 3 points times two countries. Without the country of the QSO that scores nothing, the
    // total would be 3.
    EXPECT_EQ(scored.total, 6u);

    const auto ssb = make("RSGBSSBFieldDay", "RSGB SSB Field Day", "G4XYZ/P");
    // The 160 m band that the field day above accepts is refused here.
    checkRows(*ssb, {{fd("G4XYZ/P", "DL1ABC", 160).mode("SSB"), false, "Wrong band:", {}, -1},
                     {fd("G4XYZ/P", "DL1ABC", 20).mode("SSB"), true, {}, {}, 2}});
    EXPECT_EQ(ssb->contestQsoModeNames(), QStringList{"SSB"});
    // Each country once in the SSB contest.
    const ScoredLog once = score(ssb, {fd("G4XYZ/P", "DL1ABC", 20).mode("SSB"), fd("G4XYZ/P", "DL2ABC", 40).mode("SSB")});
    EXPECT_EQ(once.multiplierTotal, 1);
}

TEST_F(DefinitionsTest, LowPowerScoresByPowerAndStation)
{
    const auto rules = make("RSGBHFLowPowerContest", "RSGB International Low Power Contest", "G4XYZ");
    const auto lp = [](const char* call, const char* power) {
        return ContestKit::QsoBuilder(call).band(40).received(Exchange::Power, power);
    };
    // "QRO", "-" and a power that starts with a minus sign give the basic 5, and a stated power
    // gives 10. The comparison heeds case, so "qro" counts as a stated power. A portable station
    // with stated power gives 15.
    checkRows(*rules, {{lp("G3ABC", "QRO"), true, {}, {}, 5},   {lp("G3ABC", "-"), true, {}, {}, 5},
                       {lp("G3ABC", "-5W"), true, {}, {}, 5},   {lp("G3ABC/P", "5W"), true, {}, {}, 15},
                       {lp("G3ABC", "5W"), true, {}, {}, 10},   {lp("G3ABC", "qro"), true, {}, {}, 10},
                       {lp("G3ABC", "5W").band(15), false, "Wrong band:", {}, -1}});
    // Line breaks inside the power texts must not reach the log file, where they would split one
    // QSO over two lines.
    TransientQso q = lp("G3ABC", "5\nW").sentCall("G4XYZ").serial("7").build();
    q.sentExchange.setPower("1\r0W");
    QString line;
    rules->appendCabrillo(line, q);
    // The one line feed left is the end of the line itself.
    EXPECT_EQ(line.count(u'\n'), 1);
    EXPECT_FALSE(line.contains(u'\r'));
}

TEST_F(DefinitionsTest, HopeQsoPartyScoresByContinentAndTheRttyEntryTakesOnlyFsk)
{
    const auto rules = make("RSGBHopeQsoParty", "RSGB Hope QSO Party CW", "G4XYZ");
    // Europe gives 1 and another continent 3, doubled on 15 and 10 m: W1XYZ gives 3 on 40 m and 3
    // x 2 = 6 on 15 m.
    checkRows(*rules, {{qso("DL1ABC", 20), true, {}, {}, 1},
                       {qso("DL1ABC", 10), true, {}, {}, 2},
                       {qso("W1XYZ", 15), true, {}, {}, 6},
                       {qso("W1XYZ", 40), true, {}, {}, 3}});
    EXPECT_EQ(rules->contestQsoModeNames(), QStringList{"CW"});
    // A mixed log takes the entry's modes.
    const auto rtty = make("RSGBHopeQsoParty", "RSGB Hope QSO Party RTTY", "G4XYZ");
    // The mode word in the contest name sets the list, and RTTY stands there as "FSK".
    EXPECT_EQ(rtty->contestQsoModeNames(), QStringList{"FSK"});
    checkRows(*rtty, {{qso("DL1ABC", 20, "FSK"), true, {}, {}, 1}, {qso("DL1ABC", 20, "CW"), false, {}, {}, -1},
                      {qso("DL1ABC", 20, "SSB"), false, {}, {}, -1}});
}

TEST_F(DefinitionsTest, RoLoHasItsOwnPeriodsOn80MetresAndKeepsItsTextsOnOneLine)
{
    struct Case {
        const char* name;
        QDateTime start;
    };
    // The contest name alone selects the period: the same class starts in April for SSB and in
    // October for CW.
    const Case cases[] = {{"RSGB RoLo SSB Contest", QDateTime(QDate(2026, 4, 12), QTime(19, 0), Qt::UTC)},
                          {"RSGB RoLo CW Contest", QDateTime(QDate(2026, 10, 18), QTime(19, 0), Qt::UTC)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rules = make("RSGBRoLo", c.name, "G4XYZ");
        ASSERT_TRUE(rules);
        const ContestEventTemplatePtr t = rules->contestEventTemplate();
        ASSERT_TRUE(t);
        // Seconds: 90 minutes.
        EXPECT_EQ(t->duration(), 5400);
        EXPECT_EQ(ContestEventFactory::dateForTemplate(*t, 2026), c.start);
        // The rows have to use the variant's own mode, otherwise the mode and not the band would
        // decide whether they are accepted.
        const QString mode = rules->isSSB() ? QStringLiteral("SSB") : QStringLiteral("CW");
        checkRows(*rules, {{qso("G3ABC", 80, mode), true, {}, {}, 10}, {qso("G3ABC", 40, mode), false, "Wrong band:", {}, -1}});
    }
    const auto rules = make("RSGBRoLo", "RSGB RoLo CW Contest", "G4XYZ");
    // A line feed, carriage return or tab sits in both grids and both reports, so each of these
    // fields has to be tidied on its way into the line.
    TransientQso q = qso("G3ABC", 80).sentCall("G4XYZ").received(Exchange::Grid, "IO91\nwm").build();
    q.sentExchange.setGrid("IO8\r3ll");
    q.receivedExchange.setReport("5\n99");
    q.sentExchange.setReport("5\t99");
    QString line;
    rules->appendCabrillo(line, q);
    EXPECT_EQ(line.count(u'\n'), 1);
    EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\t'));
}

} // namespace
