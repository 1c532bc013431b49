/*
 * Checks two contests' rules from three sides: single QSOs through checkRows, short logs through
 * score, and export text through appendCabrillo. A row gives a QSO, whether it is accepted, the
 * error expected on refusal, the points, and the multiplier codes first plain and then with the
 * band or mode added. The longer keys decide what counts as new, which the scored logs then
 * confirm by their totals. A refused QSO stays among the judged ones but adds neither points nor
 * multipliers.
 */
#include "DefinitionsFixture.h"

// The UBA DX and UBA Spring contests: Belgian sections and prefixes, the European Union's
// countries, the Spring contests' band and mode by entry name, and the two own Cabrillo lines.
namespace {

using namespace ContestKit;

class UBATest : public DefinitionsTest {
protected:
    // The entrant is DL1ABC, so Belgian stations are foreign to it. The entry name decides the
    // mode: the default takes CW and refuses SSB, so a phone check has to pass the SSB name.
    std::shared_ptr<ContestRulesBase> dx(const QString& name = QStringLiteral("UBA DX Contest CW"))
    {
        return make("UBADXContest", name, "DL1ABC");
    }
    // The entrant PA3ABC is outside ON, and the refusal of PA3XYZ below rests on that. The name
    // has no default because it selects both the band and the modes.
    std::shared_ptr<ContestRulesBase> spring(const QString& name) { return make("UBASpring", name, "PA3ABC"); }
};

TEST_F(UBATest, DxContestCountsSectionsAndPrefixesOfBelgiansAndTheUnionsCountries)
{
    const auto rules = dx();
    // A Belgian station gives a section and a prefix but no country, DL2XYZ gives only its
    // country, and W1XYZ gives no multiplier. The band belongs to the key, so DL2XYZ is new again
    // on 40 m as DL_40. Refused rows expect -1 points, which keeps them apart from an accepted QSO
    // worth zero.
    checkRows(*rules, {
                          {qso("ON4XYZ", 20).info("AAA"), true, {}, {}, 10,
                           {{"Country", ""}, {"Region", "AAA"}, {"Prefix", "ON4"}},
                           {{"Region", "AAA20"}, {"Prefix", "ON420"}}},
                          {qso("DL2XYZ", 20).info("DX"), true, {}, {}, 3,
                           {{"Country", "DL"}, {"Region", ""}, {"Prefix", ""}}, {{"Country", "DL_20"}}},
                          {qso("DL2XYZ", 40).info("DX"), true, {}, {}, 3, {}, {{"Country", "DL_40"}}},
                          {qso("W1XYZ", 20).info("DX"), true, {}, {}, 1, {{"Country", ""}, {"Prefix", ""}}},
                          {qso("ON4XYZ", 20, "SSB").info("AAA"), false, "Wrong QSO mode:", {}, -1},
                          {qso("ON4XYZ", 160).info("AAA"), false, "Wrong band:", {}, -1},
                      });
    // One error object serves both lookups, so the second group of checks also shows that the
    // country texts are replaced and not left standing.
    QLError error;
    EXPECT_TRUE(rules->countryMultiplierCode(qso("W1XYZ"), &error).isNull());
    EXPECT_EQ(error.description, "Not a country multiplier:");
    EXPECT_EQ(error.recoverySuggestion, "W1XYZ does not parse into a recognized country in the Countries database, or "
                                        "the country is not in the UBA list of European Union countries.");
    EXPECT_EQ(error.code, 1);
    EXPECT_TRUE(rules->prefixMultiplierCode(qso("DL2XYZ"), &error).isNull());
    EXPECT_EQ(error.description, "Not a Prefix multiplier:");
    EXPECT_EQ(error.recoverySuggestion, "The QSO is not a Belgian station.");
    EXPECT_EQ(rules->infoKind(qso("ON4XYZ")), "InfoKindBelgianProvince");
    EXPECT_EQ(rules->infoKind(qso("W1XYZ")), "InfoKindDX");
    EXPECT_EQ(rules->guessesForQso(qso("W1XYZ")).value(EntryField::Info), "DX");
    // The QSO that the CW entry refuses for its mode is worth the full 10 points under the SSB
    // name.
    EXPECT_EQ(dx(QStringLiteral("UBA DX Contest SSB"))->qsoPoints(qso("ON4XYZ", 20, "SSB").info("AAA")), 10);

    // The points are 10 + 3 + 1 + 3 + 10 = 27. Each kind gives two multipliers, as DL, AAA and ON4
    // are each worked on 20 m and on 40 m, so the total is 27 × 6 = 162. ON5XYZ sends ZZZ and is
    // suspect: it brings neither its 10 points nor ON5 as a third prefix.
    const ScoredLog scored = score(rules, {qso("ON4XYZ", 20).info("AAA"), qso("DL2XYZ", 20).info("DX"),
                                           qso("W1XYZ", 20).info("DX"), qso("DL2XYZ", 40).info("DX"),
                                           qso("ON4XYZ", 40).info("AAA"), qso("ON5XYZ", 40).info("ZZZ")});
    ASSERT_EQ(scored.judged.size(), 6);
    EXPECT_TRUE(scored.judged.at(5).isSuspectQso());
    EXPECT_EQ(scored.points, 27);
    EXPECT_EQ(scored.multipliers.value("Country"), 2);
    EXPECT_EQ(scored.multipliers.value("Prefix"), 2);
    EXPECT_EQ(scored.multipliers.value("Region"), 2);
    EXPECT_EQ(scored.total, 27u * 6u);
}

TEST_F(UBATest, SpringTakesOnlyBelgianStationsOnItsBandAndModes)
{
    const QString refusal = QStringLiteral("Stations outside ON may work only stations in ON.");
    const auto cw80 = spring(QStringLiteral("UBA Spring 80m CW Contest"));
    checkRows(*cw80, {
                         {qso("ON4XYZ", 80).info("XXX"), true, {}, {}, 3, {{"Region", "XXX"}}, {{"Region", "XXXCW"}}},
                         {qso("PA3XYZ", 80).info("XXX"), false, "Invalid QSO:", refusal, -1},
                         {qso("ON4XYZ", 80, "SSB").info("XXX"), false, "Wrong QSO mode:", {}, -1},
                     });
    const auto ssb80 = spring(QStringLiteral("UBA Spring 80m SSB Contest"));
    checkRows(*ssb80, {{qso("ON4XYZ", 80, "SSB").info("AAA"), true, {}, {}, 3, {{"Region", "AAA"}}},
                       {qso("ON4XYZ", 80, "CW").info("AAA"), false, "Wrong QSO mode:", {}, -1}});
    // This name ties the entry to 6 m but leaves both modes open, unlike the two 80 m names, which
    // take one mode each.
    const auto six = spring(QStringLiteral("UBA Spring 6m Contest"));
    checkRows(*six, {{qso("ON4XYZ", 6, "CW").info("AAA"), true, {}, {}, 3},
                     {qso("ON4XYZ", 6, "SSB").info("AAA"), true, {}, {}, 3},
                     {qso("ON4XYZ", 80, "CW").info("AAA"), false, "Wrong band:", {}, -1}});
    EXPECT_EQ(cw80->infoKind(qso("ON4XYZ")), "InfoKindUBASection");
    EXPECT_EQ(cw80->infoKind(qso("PA3XYZ")), "InfoKindDashDash");
    EXPECT_EQ(cw80->guessesForQso(qso("PA3XYZ")).value(EntryField::Info), "--");

    // One QSO per station and mode, a section once per mode; the refused QSO is left out.
    const ScoredLog scored = score(six, {qso("ON4XYZ", 6, "CW").info("AAA"), qso("ON4XYZ", 6, "SSB").info("AAA"),
                                         qso("ON4XYZ", 6, "CW").info("AAA"), qso("PA3XYZ", 6, "CW").info("AAA"),
                                         qso("ON5XYZ", 6, "CW").info("XXX")});
    ASSERT_EQ(scored.judged.size(), 5);
    EXPECT_TRUE(scored.judged.at(2).testFlag(QsoFlag::Duplicate));
    EXPECT_TRUE(scored.judged.at(3).isSuspectQso());
    EXPECT_EQ(scored.points, 9);
    EXPECT_EQ(scored.multipliers.value("Region"), 3); // AAA CW, AAA SSB, XXX CW
    EXPECT_EQ(scored.total, 27u);
}

TEST_F(UBATest, OwnLinesWriteFourDigitSerials)
{
    // No info is received here, so the last column falls back to the two dashes that also stand in
    // the sent column. Serials are padded to four digits, 7 to 0007 and 12 to 0012.
    TransientQso q = qso("ON4XYZ", 20).at(QDateTime(QDate(2026, 2, 22), QTime(13, 0), Qt::UTC)).sentCall("DL1ABC")
                         .sent(Exchange::Report, "599").sent(Exchange::Serial, "7").received(Exchange::Report, "599")
                         .serial("12");
    q.setTransmitFrequency(14025000);
    QString line;
    dx()->appendCabrillo(line, q);
    EXPECT_GOLDEN(
        QStringLiteral("QSO: 14025 CW 2026-02-22 1300 DL1ABC        599 0007 --     ON4XYZ        599 0012 --\n"), line);
    // A line feed in the info must become a space, or it would split the record in two. A negative
    // serial is written as 0000.
    q.receivedExchange.setInfo(QStringLiteral("A\nAA"));
    q.receivedExchange.setSerial(QStringLiteral("-5"));
    line.clear();
    dx()->appendCabrillo(line, q);
    EXPECT_TRUE(line.endsWith(QStringLiteral("599 0000 A AA\n"))) << line.toStdString();

    const auto s = spring(QStringLiteral("UBA Spring 80m CW Contest"));
    TransientQso p = qso("ON4XYZ", 80).at(QDateTime(QDate(2026, 3, 1), QTime(7, 0), Qt::UTC)).sentCall("PA3ABC")
                         .sent(Exchange::Report, "599").sent(Exchange::Serial, "12").received(Exchange::Report, "599")
                         .serial("34").info("XXX");
    p.setTransmitFrequency(3550000);
    line.clear();
    s->appendCabrillo(line, p);
    EXPECT_GOLDEN(
        QStringLiteral("QSO:  3550 CW 2026-03-01 0700 PA3ABC        599 0012 ---    ON4XYZ        599 0034 XXX\n"), line);
    // The section column takes exactly three characters. Text that is shorter, longer, or four
    // long with a line feed inside is replaced as a whole by three dashes and not cut to fit.
    for (const char* info : {"XX", "XXXX", "X\nXX"}) {
        SCOPED_TRACE(info);
        p.receivedExchange.setInfo(QString::fromUtf8(info));
        line.clear();
        s->appendCabrillo(line, p);
        EXPECT_TRUE(line.endsWith(QStringLiteral("599 0034 ---\n"))) << line.toStdString();
    }
}

} // namespace
