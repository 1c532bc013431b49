/*
 * Runs the CW and SSB entries of one contest side by side, since they share points for home
 * stations, districts and line layout but use different country lists. The helpers cw and ssb
 * build the rules for a given own call. The tests go from the points of single QSOs through the
 * multiplier keys to a scored log and the Cabrillo line, and many expectations are paired so that
 * a difference between the entries is seen to be intended.
 */
#include "DefinitionsFixture.h"

// The OK-OM DX contest: points by the received station's country and continent, districts of
// Czech and Slovak stations, the two entries' country lists and their own Cabrillo line.
namespace {

using namespace ContestKit;

const QString kCw = QStringLiteral("OK-OM DX Contest CW");
const QString kSsb = QStringLiteral("OK-OM DX Contest SSB");

// Ties each class name to its contest name, so a test names only the own call.
class OKOMTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> cw(const QString& own) { return make("OK_OMDXContestCW", kCw, own); }
    std::shared_ptr<ContestRulesBase> ssb(const QString& own) { return make("OK_OMDXContestSSB", kSsb, own); }
};

TEST_F(OKOMTest, PointsByCountryAndContinentWithCzechAndSlovakStationsTenForEveryEntrant)
{
    // One pair of calls with the points each entry gives; -1 stands for no points at all.
    struct Case {
        const char* own;
        const char* call;
        qint64 cwPoints;
        qint64 ssbPoints;
    };
    // The unknown own call XX9ABC is where the entries part: CW gives no points for a German
    // station, SSB gives 5, the value for another continent. Czech and Slovak stations keep their
    // 10 even then, so they must be tested before the own country is needed.
    const Case cases[] = {
        {"DL1ABC", "OM3XYZ", 10, 10}, {"OK1ABC", "OM3XYZ", 10, 10}, {"OK1ABC", "OK2XYZ", 10, 10},
        {"DL1ABC", "DL2XYZ", 1, 1},   {"DL1ABC", "F5XYZ", 3, 3},    {"DL1ABC", "W1XYZ", 5, 5},
        {"DL1ABC", "XX9XYZ", -1, -1}, // no country for the received call
        {"XX9ABC", "DL2XYZ", -1, 5},  // no country for the own call
        {"XX9ABC", "OK2XYZ", 10, 10},
        {"I1ABC", "IT9XYZ", 1, 3}, // Sicily is a country of its own in the SSB entry's list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " " + c.call);
        // The info stays the same in every case, so only the two calls can change the points. The
        // mode differs because each entry refuses the other's.
        EXPECT_EQ(cw(c.own)->qsoPoints(qso(c.call, 20, "CW").info("APA")), c.cwPoints);
        EXPECT_EQ(ssb(c.own)->qsoPoints(qso(c.call, 20, "SSB").info("APA")), c.ssbPoints);
    }
}

TEST_F(OKOMTest, EachEntryTakesItsOwnModeAndCountsCountriesAndDistrictsPerBand)
{
    const auto c = cw("DL1ABC");
    // The CW list has no separate Sicily, so IT9XYZ counts as country I; the SSB table below
    // expects IT9. Both codes are counted per band, as the keys OK_20 and APA20 show.
    checkRows(*c, {
                      {qso("OK1XYZ", 20).info("APA"), true, {}, {}, 10, {{"Country", "OK"}, {"Region", "APA"}},
                       {{"Country", "OK_20"}, {"Region", "APA20"}}},
                      {qso("IT9XYZ", 15).info("12"), true, {}, {}, 3, {{"Country", "I"}, {"Region", ""}}},
                      {qso("OK1XYZ", 20, "SSB").info("APA"), false, "Wrong QSO mode:", {}, -1},
                      {qso("OK1XYZ", 30).info("APA"), false, "Wrong band:", {}, -1},
                  });
    const auto s = ssb("DL1ABC");
    checkRows(*s, {
                      {qso("OM3XYZ", 40, "SSB").info("BBN"), true, {}, {}, 10, {{"Country", "OM"}, {"Region", "BBN"}},
                       {{"Region", "BBN40"}}},
                      {qso("IT9XYZ", 15, "SSB").info("12"), true, {}, {}, 3, {{"Country", "IT9"}}},
                      {qso("OM3XYZ", 40, "CW").info("BBN"), false, "Wrong QSO mode:", {}, -1},
                  });
    for (const auto& rules : {c, s}) {
        EXPECT_EQ(rules->infoKind(qso("W1XYZ")), "InfoKindOKOM");
    }
    // The entries agree on the kind of the info but not on the possible kinds: CW names it, SSB
    // gives an empty list.
    EXPECT_EQ(c->possibleInfoKinds(qso("W1XYZ")), QStringList{"InfoKindOKOM"});
    EXPECT_TRUE(s->possibleInfoKinds(qso("W1XYZ")).isEmpty());
}

TEST_F(OKOMTest, UnknownDistrictIsSuspectAndLeftOutOfTheScore)
{
    const auto c = cw("DL1ABC");
    QLError error;
    // The null code is what keeps the district out of the count; the error carries the text shown
    // to the operator.
    EXPECT_TRUE(c->regionMultiplierCode(qso("OK1XYZ").info("ZZZ"), &error).isNull());
    EXPECT_EQ(error.description, "Unknown Region multiplier code ZZZ:");
    EXPECT_EQ(error.recoverySuggestion, "The QSO info field is not a valid code in the list of OK-OM counties. Use "
                                        "option-esc in the Info field to see the valid codes.");
    EXPECT_EQ(error.code, 1);

    for (const char* cls : {"OK_OMDXContestCW", "OK_OMDXContestSSB"}) {
        SCOPED_TRACE(cls);
        const auto rules = make(cls, QString::fromLatin1(cls).endsWith("CW") ? kCw : kSsb, "DL1ABC");
        // Take the mode from the rules, so that one log serves both entries without a wrong-mode
        // refusal.
        const QString mode = rules->contestQsoModeNames().first();
        const ScoredLog scored =
            score(rules, {qso("OK1XYZ", 20, mode).info("APA"), qso("OK2XYZ", 20, mode).info("ZZZ"),
                          qso("F5XYZ", 20, mode).info("5"), qso("OK1XYZ", 40, mode).info("APA")});
        // Guards the index below.
        ASSERT_EQ(scored.judged.size(), 4);
        EXPECT_TRUE(scored.judged.at(1).isSuspectQso());
        // 10 for OK1XYZ on 20 m, 3 for F5XYZ and 10 for OK1XYZ on 40 m. The QSO with ZZZ adds
        // neither its 10 points nor a multiplier.
        EXPECT_EQ(scored.points, 23);
        EXPECT_EQ(scored.multipliers.value("Country"), 3); // OK 20, F 20, OK 40
        EXPECT_EQ(scored.multipliers.value("Region"), 2);  // APA on 20 and 40 m
        // Three countries and two districts add up before multiplying: 23 x (3 + 2) = 115.
        EXPECT_EQ(scored.total, 23u * 5u);
    }
}

TEST_F(OKOMTest, OwnLineWritesTheStoredSerialAndCutsTheInfo)
{
    const auto c = cw("DL1ABC");
    TransientQso q = qso("OK1XYZ", 20).at(QDateTime(QDate(2026, 11, 14), QTime(13, 0), Qt::UTC)).sentCall("DL1ABC")
                         .sent(Exchange::Report, "599").sent(Exchange::Serial, "7").received(Exchange::Report, "599")
                         .info("APA");
    // Set the exact frequency, since the line prints kilohertz: 14025000 becomes 14025.
    q.setTransmitFrequency(14025000);
    QString line;
    c->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14025 CW 2026-11-14 1300 DL1ABC        599 7      OK1XYZ        599 APA   \n"),
                  line);

    // The SSB entry writes the same line; a long info is cut, a line break stays on the line.
    const auto s = ssb("DL1ABC");
    q.setMode(QStringLiteral("SSB"));
    q.setTransmitFrequency(14250000);
    // Eight characters for a column of six: APABBNXX comes out as APABBN. The serial 1234567 loses
    // its last digit in the same way, and on phone the stored report 599 is written as 59.
    q.receivedExchange.setInfo(QStringLiteral("APABBNXX"));
    q.sentExchange.setSerial(QStringLiteral("1234567"));
    line.clear();
    s->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14250 PH 2026-11-14 1300 DL1ABC        59  123456 OK1XYZ        59  APABBN\n"),
                  line);
    // The line break turns into one space, so the four characters "A PA" are then padded to six.
    q.receivedExchange.setInfo(QStringLiteral("A\nPA"));
    line.clear();
    s->appendCabrillo(line, q);
    EXPECT_EQ(line.count(u'\n'), 1);
    EXPECT_TRUE(line.endsWith(QStringLiteral("59  A PA  \n"))) << line.toStdString();
    // Two station names change nothing: the line has no transmitter number.
    log.stations = {QStringLiteral("A"), QStringLiteral("B")};
    QString withStations;
    s->appendCabrillo(withStations, q);
    EXPECT_EQ(withStations, line);
}

} // namespace
