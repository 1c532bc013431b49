/*
 * Checks the North American QSO Party and Sprint rules from single QSOs up to scored logs and
 * finished Cabrillo lines. Both give one point a QSO in the logs here and differ in how
 * multipliers repeat: the party counts them again on each band, the Sprint once for the whole
 * contest. The last test passes one QsoBuilder through both line writers and changes it between
 * calls, so the order of its steps matters.
 */
#include "DefinitionsFixture.h"

#include "contest/definitions/NorthAmericanQsoParty.h"
#include "contest/definitions/NorthAmericanSprint.h"

using namespace ContestKit;

TEST_F(DefinitionsTest, NaqpRegionsAndNorthAmericanCountriesPerBand)
{
    auto rules = make(QStringLiteral("NorthAmericanQsoPartyCW"), QStringLiteral("North American QSO Party CW"),
                      QStringLiteral("W1XYZ"));
    // Hawaii and DC count as regions and Mexico as a country. A German station is valid and scores
    // its point but brings no multiplier of either kind.
    checkRows(*rules, {
                          {qso("K5XYZ").info("TX"), true, {}, {}, 1, {{"Region", "TX"}}},
                          {qso("W3XYZ").info("DC"), true, {}, {}, 1, {{"Region", "DC"}}},
                          {qso("KH6XYZ").info("HI"), true, {}, {}, 1, {{"Region", "HI"}}},
                          {qso("XE1XYZ").info("XE"), true, {}, {}, 1, {{"Country", "XE"}, {"Region", ""}}},
                          {qso("DL1ABC"), true, {}, {}, 1, {{"Country", ""}, {"Region", ""}}},
                      });
    const ScoredLog scored = score(rules, {qso("K5XYZ").info("TX"), qso("W3XYZ").info("DC"), qso("KH6XYZ").info("HI"),
                                           qso("XE1XYZ").info("XE"), qso("DL1ABC"), qso("K5XYZ", 40).info("TX")});
    // Six QSOs of one point. TX, DC, HI and XE count on 20 m, the default band of qso(), and TX
    // once more on 40 m: 6 x 5 = 30.
    EXPECT_EQ(scored.points, 6);
    EXPECT_EQ(scored.multiplierTotal, 5);
    EXPECT_EQ(scored.total, 30u);

    const QList<std::pair<TransientQso, QString>> kinds{
        {qso("KH6XYZ").info("HI"), "InfoKindState"},     {qso("W3XYZ").info("DC"), "InfoKindDistrictOfColumbia"},
        {qso("VE3XYZ").info("ON"), "InfoKindProvince"},  {qso("XE1XYZ").info("XE"), "InfoKindCountryCode"},
        {qso("DL1ABC"), QString()},
    };
    for (const auto& [q, kind] : kinds)
        EXPECT_EQ(rules->infoKind(q), kind) << q.receivedExchange.call().toStdString();
    // The station's own kind, the province, is absent from this list: it names only the other
    // kinds the info might turn out to be.
    EXPECT_EQ(rules->possibleInfoKinds(qso("VE3XYZ")),
              (QStringList{"InfoKindDistrictOfColumbia", "InfoKindState"}));
    // ASSERT, because the next lines dereference the template.
    ASSERT_TRUE(rules->contestEventTemplate());
    EXPECT_EQ(rules->contestEventTemplate()->maximumOnTime(), 36000);
    EXPECT_EQ(rules->contestEventTemplate()->minimumOffTime(), 1800);
}

TEST_F(DefinitionsTest, NaqpModesInAMixedLog)
{
    auto cw = make(QStringLiteral("NorthAmericanQsoPartyCW"), QStringLiteral("North American QSO Party CW"),
                   QStringLiteral("W1XYZ"));
    EXPECT_EQ(cw->contestQsoModeNames(), QStringList{"CW"});
    auto ssb = make(QStringLiteral("NorthAmericanQsoPartySSB"), QStringLiteral("North American QSO Party SSB"),
                    QStringLiteral("W1XYZ"));
    // The SSB log also takes CW, while the CW log takes nothing else. The comparison includes the
    // order of the names.
    EXPECT_EQ(ssb->contestQsoModeNames(), (QStringList{"CW", "SSB"}));
}

TEST_F(DefinitionsTest, SprintMultipliersOncePerContest)
{
    auto rules = make(QStringLiteral("NorthAmericanSprint"), QStringLiteral("North American Sprint CW"), QStringLiteral("W1XYZ"));
    const ScoredLog scored = score(rules, {qso("K5XYZ").info("TX"), qso("K5XYZ", 40).info("TX"),
                                           qso("KL7XYZ", 40).info("AK"), qso("XE1XYZ", 80).info("XE"), qso("DL1ABC")});
    // Five points, with TX on 20 m and 40 m counted once. TX, AK and XE make three multipliers,
    // and the German station adds none: 5 x 3 = 15.
    EXPECT_EQ(scored.points, 5);
    EXPECT_EQ(scored.multiplierTotal, 3);
    EXPECT_EQ(scored.total, 15u);
    // Alaska is told by its country code, whereas Hawaii falls under DX together with Germany,
    // unlike in the QSO Party, where Hawaii is a state.
    const QList<std::pair<QString, QString>> kinds{{"KL7XYZ", "InfoKindCountryCode"}, {"KH6XYZ", "InfoKindDX"},
                                                   {"DL1ABC", "InfoKindDX"},          {"K5XYZ", "InfoKindState"},
                                                   {"VE3XYZ", "InfoKindProvince"}};
    for (const auto& [call, kind] : kinds)
        EXPECT_EQ(rules->infoKind(qso(call)), kind) << call.toStdString();
    // The kind DX does not rule out a region: Hawaii must still be let through to the region
    // check.
    EXPECT_TRUE(rules->couldBeRegionMultiplier(qso("KH6XYZ")));
}

TEST_F(DefinitionsTest, NorthAmericanGoldenLines)
{
    // Fix the setting so that the expected text does not depend on a stored or default value.
    UserDefaults::standard().setBool(QStringLiteral("MarkSQAsXQso"), false);
    auto naqp = make(QStringLiteral("NorthAmericanQsoPartyCW"), QStringLiteral("North American QSO Party CW"),
                     QStringLiteral("W1XYZ"));
    // The received name has twelve letters and the info four, longer than their columns. The
    // golden line shows both running over uncut.
    ContestKit::QsoBuilder b("K5ABC");
    b.frequency(14040000)
        .at(QDateTime(QDate(2027, 1, 9), QTime(18, 1), Qt::UTC))
        .sentCall("W1XYZ")
        .sent(Exchange::Name, "BOB")
        .sent(Exchange::Info, "CT")
        .received(Exchange::Name, "BARTHOLOMEWS")
        .info("TEXA");
    QString line;
    naqp->appendCabrillo(line, b);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14040 CW 2027-01-09 1801 W1XYZ         BOB        CT  K5ABC           BARTHOLOMEWS TEXA\n"), line);

    // A line break or tab in a received name stays on one line.
    b.received(Exchange::Name, "BO\tB\r\nX");
    line.clear();
    naqp->appendCabrillo(line, b);
    EXPECT_EQ(line.count(QLatin1Char('\n')), 1);
    // Tab, carriage return and line feed each become one space, giving the seven characters "BO B
    // X", then padding to ten and a separator.
    EXPECT_TRUE(line.contains(QStringLiteral("K5ABC           BO B  X    TEXA\n"))) << line.toStdString();

    auto sprint = make(QStringLiteral("NorthAmericanSprint"), QStringLiteral("North American Sprint CW"), QStringLiteral("W1XYZ"));
    // Only the changed fields are set; sent name, sent info, time and frequency stay from above.
    // The serial column is four wide and right-aligned, so 7 is padded on the left and 12345 runs
    // over instead of losing a digit.
    b.received(Exchange::Name, "JO").info("TX").serial("12345").sent(Exchange::Serial, "7");
    line.clear();
    sprint->appendCabrillo(line, b);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14040 CW 2027-01-09 1801 W1XYZ         7 BOB        CT  K5ABC      12345 JO         TX \n"), line);
}
