/*
 * Checks five contest rule sets by building rules for a given own call, feeding them hand-made
 * contacts and comparing the results with fixed expectations. Single contacts go through
 * checkRows, which covers validity, points and multiplier codes one row at a time. Totals that
 * depend on earlier contacts, such as a multiplier counting once or once per band, go through
 * score with a short log. Cabrillo output is compared as a whole line, so column padding is part
 * of what is tested.
 */
#include "DefinitionsFixture.h"
#include "contest/definitions/RttyDigitalContests.h"
#include "log/TimeTracker.h"

// SARTG, BARTG Sprint, World Wide Digi, YB DX RTTY and Mexico RTTY: points, call-area,
// locator-field, Indonesian prefix and Mexican state multipliers, SARTG's off periods and the
// contests' own Cabrillo lines.
namespace {

using namespace ContestKit;

// The own call handed to each builder matters as much as the contact, because points depend on
// where both stations are: DL2XYZ earns 1 point from DL1ABC in the YB contest but 3 from YB1ABC.
class RttyDigitalTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> sartg(const QString& own = QStringLiteral("DL1ABC"))
    {
        return make("SARTGWWRTTY", "SARTG WW RTTY Contest", own);
    }
    std::shared_ptr<ContestRulesBase> bartg() { return make("BARTGSprintContest", "BARTG Sprint Contest", "DL1ABC"); }
    std::shared_ptr<ContestRulesBase> wwdigi() { return make("WorldWideDigiDXContest", "World Wide Digi DX Contest", "W1ABC"); }
    std::shared_ptr<ContestRulesBase> yb(const QString& own) { return make("YBDXRTTYContest", "YB DX RTTY Contest", own); }
    // Both Mexican entries share one rules class, so the caller supplies the entry's full name
    // together with a matching own call.
    std::shared_ptr<ContestRulesBase> xe(const QString& name, const QString& own)
    {
        return make("MexicoInternationalRTTYContest", name, own);
    }
    static ContestKit::QsoBuilder rtty(const char* call, int band = 20) { return qso(call, band, "FSK"); }
};

TEST_F(RttyDigitalTest, SartgAndBartgPointsAndCallAreas)
{
    const auto s = sartg();
    // From DL1ABC, the own country gives 5, another country on the same continent 10 and another
    // continent 15. Call areas go under "Other": W1XYZ becomes K1, and VE/DL1ABC, whose portable
    // prefix has no digit, becomes VE0. KH6XYZ contains a digit but yields no area, only its
    // country.
    checkRows(*s, {
                      {rtty("DL2XYZ").serial("1"), true, {}, {}, 5, {{"Country", "DL"}, {"Other", ""}}},
                      {rtty("F5XYZ").serial("1"), true, {}, {}, 10},
                      {rtty("W1XYZ").serial("1"), true, {}, {}, 15, {{"Other", "K1"}, {"Country", "K"}}},
                      {rtty("KH6XYZ").serial("1"), true, {}, {}, 15, {{"Other", ""}, {"Country", "KH6"}}},
                      {rtty("VE/DL1ABC").serial("1"), true, {}, {}, {}, {{"Other", "VE0"}}},
                      {rtty("XX9XYZ").serial("1"), true, {}, {}, -1},
                  });
    const auto b = bartg();
    // Distance plays no part here: the valid contacts earn a flat 1 point. A CW contact is
    // rejected and its points are -1, not 0.
    checkRows(*b, {
                      {rtty("W1XYZ").serial("1"), true, {}, {}, 1, {{"Other", "K1"}}},
                      {rtty("KH6XYZ").serial("1"), true, {}, {}, 1, {{"Other", ""}}},
                      {rtty("VE/DL1ABC").serial("1"), true, {}, {}, 1, {{"Other", "VE0"}}},
                      {rtty("W1XYZ").serial("1").mode("CW"), false, "Wrong QSO mode:", {}, -1},
                  });
    // Three contacts that share the single area K1, reached through two calls on two bands. SARTG
    // counts K1 on 20 and again on 40, giving 2, while BARTG counts it once.
    const QList<TransientQso> areas{rtty("W1XYZ", 20).serial("1"), rtty("W1XYZ", 40).serial("2"),
                                    rtty("K1ABC", 40).serial("3")};
    EXPECT_EQ(score(s, areas).multipliers.value("Other"), 2) << "per band";
    EXPECT_EQ(score(b, areas).multipliers.value("Other"), 1) << "once";
    // Must follow the two score calls above, which fill these lists. The list holds one entry for
    // SARTG too, although K1 counted there on two bands.
    for (const auto& r : {s, b}) {
        ASSERT_EQ(r->otherMultipliers()->size(), 1);
        r->resetOtherMultipliers();
        EXPECT_TRUE(r->otherMultipliers()->isEmpty()) << "emptied for the replay";
    }
    // Three contacts at 1 point each. DL appears on two bands but adds one country, so K and DL
    // make 2, and only W1XYZ brings a call area.
    const ScoredLog bartgScore = score(b, {rtty("W1XYZ", 20).serial("1"), rtty("DL2XYZ", 20).serial("2"),
                                           rtty("DL2XYZ", 40).serial("3")});
    EXPECT_EQ(bartgScore.points, 3);
    EXPECT_EQ(bartgScore.multipliers.value("Country"), 2) << "once for the whole contest";
    EXPECT_EQ(bartgScore.multipliers.value("Other"), 1);
}

TEST_F(RttyDigitalTest, SartgOffPeriodsLieStrictlyInsideHours8To16And24To32)
{
    const auto s = sartg();
    const QDateTime start(QDate(2026, 8, 15), QTime(0, 0), Qt::UTC);
    ContestEvent event;
    event.startDate = start;
    event.duration = 40 * 3600.0;
    TimeTracker tracker;
    tracker.reset(event, s->mandatoryOffPeriods());
    tracker.stop();
    // Offsets are seconds from the start. Both ends of a period are still operating time: 28800 (8
    // h) is outside and 28801 inside, 57599 inside and 57600 (16 h) outside. The second period is
    // probed one second after 24 h and exactly at its end, 32 h.
    for (const auto& [offset, inside] : std::initializer_list<std::pair<int, bool>>{
             {28800, false}, {28801, true}, {57599, true}, {57600, false}, {86401, true}, {115200, false}, {3600, false}})
        EXPECT_EQ(tracker.isInMandatoryOffPeriod(start.addSecs(offset)), inside) << offset;
}

TEST_F(RttyDigitalTest, WorldWideDigiScoresDistanceStepsAndCountsFieldsPerBand)
{
    // Each full 3,000,000 m adds a point to a base of 1, so 2999999 gives 1 and 3000000 gives 2. A
    // negative distance passes through as -1 rather than being scored as 0.
    for (const auto& [metres, points] : std::initializer_list<std::pair<double, qint64>>{
             {0, 1}, {2999999, 1}, {3000000, 2}, {5999999, 2}, {6000000, 3}, {-1, -1}})
        EXPECT_EQ(WorldWideDigiDXContest::pointsForMetres(metres), points) << metres;
    const auto r = wwdigi();
    auto digi = [](const char* call, int band, const char* sent, const char* received) {
        return qso(call, band, "Data").sent(Exchange::Grid, sent).received(Exchange::Grid, received);
    };
    // Points come from the two exchanged locators. A three-character locator on either side leaves
    // the contact valid but gives -1 points, and FSK is refused because this contest expects
    // "Data".
    checkRows(*r, {
                      {digi("W2XYZ", 20, "FN42", "FN31"), true, {}, {}, 1},
                      {digi("UA3XYZ", 20, "FN42", "KO85"), true, {}, {}, 3},
                      {digi("DL1XYZ", 20, "FN4", "JO62"), true, {}, {}, -1},
                      {digi("DL1XYZ", 20, "FN42", "JO6"), true, {}, {}, -1},
                      {digi("DL1XYZ", 20, "FN42", "JO62").mode("FSK"), false, "Wrong QSO mode:", {}, -1},
                  });
    // The multiplier is the two-letter field, so FN31 becomes FN. With no locator received, the
    // code falls back on the position of the call's country, which puts DL1XYZ in JO.
    EXPECT_EQ(r->locatorMultiplierCode(digi("W2XYZ", 20, "FN42", "FN31")), "FN");
    EXPECT_EQ(r->locatorMultiplierCode(digi("DL1XYZ", 20, "FN42", "")), "JO") << "the country's place";
    // FN31 and FN42 share the field FN, so the two contacts on 20 add one multiplier and the
    // contact on 40 adds the second.
    const ScoredLog scored = score(r, {digi("W2XYZ", 20, "FN42", "FN31"), digi("W3XYZ", 20, "FN42", "FN42"),
                                       digi("W3XYZ", 40, "FN42", "FN42")});
    EXPECT_EQ(scored.multipliers.value("Grid"), 2);

    TransientQso q = digi("DL1XYZ", 20, "FN42", "JO62").at(QDateTime(QDate(2026, 8, 29), QTime(13, 0), Qt::UTC))
                         .sentCall("W1ABC");
    // Set in hertz; the Cabrillo line shows it in kilohertz, as 14074.
    q.setTransmitFrequency(14074000);
    QString line;
    r->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14074 DG 2026-08-29 1300 W1ABC         FN42     DL1XYZ        JO62    \n"), line);
}

TEST_F(RttyDigitalTest, YbCountsIndonesianPrefixesAndNeverTheCountry)
{
    // Contacts with Indonesian stations count by prefix and leave the country empty, and other
    // stations do the reverse, so one contact never feeds both.
    checkRows(*yb("YB1ABC"), {
                                 {rtty("YB2XYZ").serial("1"), true, {}, {}, 10, {{"Prefix", "YB2"}, {"Country", ""}}},
                                 {rtty("DL2XYZ").serial("1"), true, {}, {}, 3, {{"Prefix", ""}, {"Country", "DL"}}},
                             });
    // For an entrant outside Indonesia the points rise from 1 for the own country to 2 for the
    // same continent and 3 beyond it.
    checkRows(*yb("DL1ABC"), {
                                 {rtty("DL2XYZ").serial("1"), true, {}, {}, 1},
                                 {rtty("F5XYZ").serial("1"), true, {}, {}, 2},
                                 {rtty("W1XYZ").serial("1"), true, {}, {}, 3},
                                 {rtty("XX9XYZ").serial("1"), true, {}, {}, 3},
                             });
    TransientQso q = rtty("YB2XYZ").at(QDateTime(QDate(2026, 3, 1), QTime(4, 0), Qt::UTC)).sentCall("DL1ABC")
                         .sent(Exchange::Report, "599").sent(Exchange::Serial, "5").received(Exchange::Report, "599")
                         .serial("17");
    q.setTransmitFrequency(14085000);
    QString line;
    yb("DL1ABC")->appendCabrillo(line, q);
    // Serials are padded with zeros to three digits, 5 to 005 and 17 to 017, then left-aligned in
    // a six-character column.
    EXPECT_GOLDEN(QStringLiteral("QSO: 14085 RY 2026-03-01 0400 DL1ABC        599 005    YB2XYZ        599 017   \n"), line);
}

TEST_F(RttyDigitalTest, MexicoCountsStatesOfMexicanStationsAndEachEntrySendsItsExchange)
{
    const auto in = xe(QStringLiteral("Mexico International RTTY Contest In Mexico"), QStringLiteral("XE1ABC"));
    const auto out = xe(QStringLiteral("Mexico International RTTY Contest Outside Mexico"), QStringLiteral("DL1ABC"));
    // A Mexican station earns 4 points and counts by state instead of country. Its key JAL20 joins
    // the state and the band, so the same state on another band gets a different key. The "12"
    // received from other stations is a serial and must not become a region.
    checkRows(*out, {
                        {rtty("XE1XYZ").info("JAL"), true, {}, {}, 4, {{"Region", "JAL"}, {"Country", ""}},
                         {{"Region", "JAL20"}}},
                        {rtty("DL2XYZ").info("12"), true, {}, {}, 2, {{"Region", ""}, {"Country", "DL"}}},
                        {rtty("W1XYZ").info("12"), true, {}, {}, 3},
                        {rtty("XX9XYZ").info("12"), true, {}, {}, 3},
                    });
    // Which kind of info applies depends on the call worked: a state for XE1XYZ, none for W1XYZ.
    // The list of possible kinds still names the state for W1XYZ, as it describes the contest
    // rather than the contact.
    EXPECT_EQ(out->infoKind(rtty("XE1XYZ")), "InfoKindXEState");
    EXPECT_TRUE(out->infoKind(rtty("W1XYZ")).isNull());
    EXPECT_EQ(out->possibleInfoKinds(rtty("W1XYZ")), QStringList{"InfoKindXEState"});
    // An entrant in Mexico sends a state and therefore no serial, while one outside sends a
    // serial.
    EXPECT_EQ(in->sentExchangeDescription(), "Call   Mexican State");
    EXPECT_EQ(in->activeSentExchangeFieldTags(), (QList<int>{EntryField::Call, EntryField::Info}));
    EXPECT_FALSE(in->hasSentSerial());
    EXPECT_EQ(out->sentExchangeDescription(), "Call   Serial");
    EXPECT_TRUE(out->hasSentSerial());
    EXPECT_EQ(in->regionMultipliers()->size(), 32);

    TransientQso q = rtty("XE1XYZ").at(QDateTime(QDate(2026, 2, 21), QTime(18, 0), Qt::UTC)).sentCall("DL1ABC")
                         .sent(Exchange::Report, "599").sent(Exchange::Serial, "12").received(Exchange::Report, "599")
                         .info("JAL");
    q.setTransmitFrequency(14085000);
    QString line;
    out->appendCabrillo(line, q);
    // Unlike the YB line, the sent serial is right-aligned in its six-character column, while the
    // received state is left-aligned.
    EXPECT_GOLDEN(QStringLiteral("QSO: 14085 RY 2026-02-21 1800 DL1ABC        599    012 XE1XYZ        599 JAL   \n"), line);
}

} // namespace
