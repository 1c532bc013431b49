/*
 * Checks two rule sets through the shared fixture: the exchange, points and multipliers of single
 * QSOs first, then small logs whose totals can be worked out by hand, and the Cabrillo lines. The
 * own call is given when the rules are made and decides what they send, so the tests build
 * separate rules objects for Canadian and other stations. The QRP-ARCI tests use W1XYZ throughout
 * and tell members from others by the received power field.
 */
#include "DefinitionsFixture.h"

#include "contest/definitions/RACAndQrpArci.h"

// The RAC contests (the own call chooses province or serial; points by the other station) and
// the QRP-ARCI party (members score more; states, provinces and countries per band).
namespace {

using namespace ContestKit;

const QString kWinter = QStringLiteral("RAC Canada Winter Contest");
const QString kCanadaDay = QStringLiteral("RAC Canada Day Contest");
const QString kQrp = QStringLiteral("QRP-ARCI Qso Party");

// Builds the rules by class name with the contest name that belongs to it.
class RACTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> rac(const QString& ownCall, const QString& cls = "RACWinter")
    {
        // Any class other than RACWinter gets the Canada Day name, so a further class would need
        // its own branch here.
        return make(cls, cls == "RACWinter" ? kWinter : kCanadaDay, ownCall);
    }
    std::shared_ptr<ContestRulesBase> qrp() { return make("QrpArciQsoParty", kQrp, "W1XYZ"); }
    // The power field holds either a power such as 5W or a member number such as 1234. No mode is
    // set, and the default is CW, as the expected Cabrillo line further down shows.
    static QsoBuilder arci(const QString& call, int band, const QString& info, const QString& power)
    {
        return qso(call, band).info(info).received(Exchange::Power, power);
    }
};

TEST_F(RACTest, TheOwnCallChoosesTheSentExchange)
{
    using namespace EntryField;
    // An empty sentKind stands for no info kind; Qt treats null and empty strings as equal in this
    // comparison.
    struct Case {
        const char* cls;
        const char* ownCall;
        QList<int> sentTags;
        bool serial;
        const char* description;
        const char* sentKind;
    };
    const Case cases[] = {
        {"RACWinter", "VE3XYZ", {Call, SentReport, Info}, false, "Call   Report   Province/Territory", "InfoKindProvince"},
        {"RACCanadaDay", "VA2RAC", {Call, SentReport, Info}, false, "Call   Report   Province/Territory", "InfoKindProvince"},
        {"RACWinter", "W1XYZ", {Call, SentReport, Serial}, true, "Call   Report   Serial", ""},
        {"RACCanadaDay", "VE0XYZ", {Call, SentReport, Serial}, true, "Call   Report   Serial", ""},
    };
    // VE0XYZ has a Canadian-looking prefix but sends a serial like W1XYZ, so a test for VE alone
    // would be wrong. The entry fields stay the same for all own calls, because the received info
    // may be a province or a serial.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.ownCall);
        const auto rules = rac(c.ownCall, c.cls);
        ASSERT_TRUE(rules);
        EXPECT_EQ(rules->activeSentExchangeFieldTags(), c.sentTags);
        EXPECT_EQ(rules->hasSentSerial(), c.serial);
        EXPECT_EQ(rules->sentExchangeDescription(), QString::fromLatin1(c.description));
        EXPECT_EQ(rules->sentInfoKind(), QString::fromLatin1(c.sentKind));
        EXPECT_EQ(rules->activeQsoEntryFieldTags(), (QList<int>{Call, SentReport, ReceivedReport, Info}));
        EXPECT_TRUE(rules->infoMightBeSerial());
        EXPECT_EQ(rules->contestBands(), (QList<quint64>{160, 80, 40, 20, 15, 10, 6, 2}));
    }

    // The non-Canadian line carries the serial where a Canadian one has the province.
    const auto us = rac("W1XYZ");
    // The QSO carries both a serial and a province, so the line shows which one the rules pick.
    // Serial 12 is written with three digits, as 012.
    TransientQso q = qso("VE3ABC", 20)
                         .info("ON")
                         .sentCall("W1XYZ")
                         .sent(Exchange::Serial, "12")
                         .sent(Exchange::Info, "CT")
                         .at(QDateTime(QDate(2026, 12, 19), QTime(0, 5), Qt::UTC));
    q.setTransmitFrequency(14025000);
    QString line;
    us->appendCabrillo(line, q);
    EXPECT_TRUE(line.contains(" 012 ")) << line.toStdString();
    EXPECT_FALSE(line.contains("CT")) << line.toStdString();
    // appendCabrillo adds to the string, so the first line has to go before the next is made. The
    // QSO still has W1XYZ as its sent call; the choice of CT follows the own call of the rules.
    line.clear();
    rac("VE3XYZ")->appendCabrillo(line, q);
    EXPECT_TRUE(line.contains(" CT ")) << line.toStdString();
}

TEST_F(RACTest, PointsByTheOtherStation)
{
    const auto rules = rac("VE3XYZ");
    // RAC and RHQ suffixes give 20 points, other Canadian calls 10 and W1XYZ 2. VE0ABC earns the
    // Canadian 10 but no region, even with ON typed in. A QSO on 30 metres is refused and has -1
    // points.
    checkRows(*rules, {
                          {qso("VA2RAC", 20).info("QC"), true, {}, {}, 20, {{"Region", "QC"}}},
                          {qso("VE3RHQ", 20).info("ON"), true, {}, {}, 20, {{"Region", "ON"}}},
                          {qso("VE3ABC", 20).info("ON"), true, {}, {}, 10, {{"Region", "ON"}}},
                          {qso("W1XYZ", 20).info("001"), true, {}, {}, 2, {{"Region", ""}}},
                          {qso("VE0ABC", 20).info("ON"), true, {}, {}, 10, {{"Region", ""}}},
                          {qso("VE3ABC", 30).info("ON"), false, "Wrong band:", {}, -1},
                      });
    // Equal hashes make two QSOs the same multiplier. Band and province are the same in both
    // pairs, so the second pair shows that the mode is part of the hash.
    EXPECT_EQ(rules->regionMultiplierHash(qso("VE3ABC", 20, "CW").info("ON")),
              rules->regionMultiplierHash(qso("VE3ABC", 20, "CW").info("ON")));
    EXPECT_NE(rules->regionMultiplierHash(qso("VE3ABC", 20, "CW").info("ON")),
              rules->regionMultiplierHash(qso("VE3ABC", 20, "SSB").info("ON")));
    // A DX station sends a serial: no info kind, no region.
    EXPECT_TRUE(rules->infoKind(qso("DL1ABC").info("5")).isNull());
    EXPECT_FALSE(rules->couldBeRegionMultiplier(qso("DL1ABC").info("5")));
    EXPECT_EQ(rules->infoKind(qso("VE3ABC").info("ON")), "InfoKindProvince");
    // The possible kinds still offer the province for a DX call, although infoKind finds none for
    // its serial.
    EXPECT_EQ(rules->possibleInfoKinds(qso("DL1ABC")), QStringList{"InfoKindProvince"});
}

TEST_F(RACTest, ACanadianLogScoresPointsTimesProvincesPerBandAndMode)
{
    const auto rules = rac("VE3XYZ");
    // Points are 10 + 10 + 20 + 2 = 42. ON counts once in CW and once in SSB, and QC once, for 3
    // multipliers; W1XYZ brings points only. The total is 42 x 3 = 126.
    const ScoredLog scored = score(rules, {qso("VE3ABC", 20, "CW").info("ON"), qso("VE3ABC", 20, "SSB").info("ON"),
                                           qso("VA2RAC", 20, "CW").info("QC"), qso("W1XYZ", 40, "CW").info("001")});
    EXPECT_EQ(scored.qsos, 4);
    EXPECT_EQ(scored.points, 42);
    EXPECT_EQ(scored.multiplierTotal, 3);
    EXPECT_EQ(scored.total, 126u);
}

TEST_F(RACTest, QrpArciScoresMembersAndContinents)
{
    const auto rules = qrp();
    ASSERT_TRUE(rules);
    // A member number gives 5 points. Otherwise a station on the own continent gives 2 and one
    // elsewhere 4, with 5W and 5w read alike and a blank power treated like a missing one. Alaska
    // counts as region AK and as country KL, apart from K.
    checkRows(*rules, {
                          {arci("K5XYZ", 20, "TX", "5W"), true, {}, {}, 2, {{"Region", "TX"}, {"Country", "K"}}},
                          {arci("VE3XYZ", 20, "ON", "1234"), true, {}, {}, 5, {{"Region", "ON"}, {"Country", "VE"}}},
                          {arci("DL1ABC", 20, "DL", "5w"), true, {}, {}, 4, {{"Region", ""}, {"Country", "DL"}}},
                          {arci("KL7XYZ", 20, "AK", "5W"), true, {}, {}, 2, {{"Region", "AK"}, {"Country", "KL"}}},
                          {arci("K5XYZ", 20, "TX", ""), true, {}, {}, 2}, // no power: no member
                          {arci("DL1ABC", 20, "DL", " "), true, {}, {}, 4},
                          {arci("K5XYZ", 20, "TX", "5W").mode("SSB"), false, "Wrong QSO mode:"},
                      });
    // The station's call decides how the info is read: a state for KL7, a province for VE3 and a
    // country code for DL.
    EXPECT_EQ(rules->infoKind(arci("KL7XYZ", 20, "AK", "5W")), "InfoKindState");
    EXPECT_EQ(rules->infoKind(arci("VE3XYZ", 20, "ON", "5W")), "InfoKindProvince");
    EXPECT_EQ(rules->infoKind(arci("DL1ABC", 20, "DL", "5W")), "InfoKindCountryCode");
    // DC is not a region multiplier here: the code comes back null and the reason is put into the
    // error.
    QLError error;
    EXPECT_TRUE(rules->regionMultiplierCode(arci("K3XYZ", 20, "DC", "5W"), &error).isNull());
    EXPECT_EQ(error.description, "Unknown Region multiplier code DC:");
    EXPECT_EQ(rules->contestQsoModeNames(), QStringList{"CW"});

    // Points are 2 + 5 + 4 + 2 = 13. On 20 metres TX, ON, K, VE and DL make 5 multipliers, and on
    // 40 metres TX and K count again, for 7 in all. The total is 13 x 7 = 91.
    const ScoredLog scored = score(rules, {arci("K5XYZ", 20, "TX", "5W"), arci("VE3XYZ", 20, "ON", "1234"),
                                           arci("DL1ABC", 20, "DL", "5w"), arci("K5XYZ", 40, "TX", "5W")});
    EXPECT_EQ(scored.points, 13);
    EXPECT_EQ(scored.multiplierTotal, 7);
    EXPECT_EQ(scored.total, 91u);
}

TEST_F(RACTest, QrpArciLineKeepsOneLineWhateverWasTyped)
{
    const auto rules = qrp();
    TransientQso q = arci("K5ABC", 20, "TX", "1234")
                         .received(Exchange::Report, "599")
                         .sentCall("W1XYZ")
                         .sent(Exchange::Report, "599")
                         .sent(Exchange::Info, "CT")
                         .sent(Exchange::Power, "5W")
                         .at(QDateTime(QDate(2026, 4, 11), QTime(15, 0), Qt::UTC));
    // The frequency is set in hertz and written in kilohertz, so 14060000 becomes 14060 in the
    // line.
    q.setTransmitFrequency(14060000);
    QString line;
    rules->appendCabrillo(line, q);
    EXPECT_GOLDEN(QStringLiteral("QSO: 14060 CW 2026-04-11 1500 W1XYZ         599 CT 5W K5ABC         599 TX 1234\n"),
                  line);
    // A Cabrillo QSO record is one line, so a line break inside typed text would split it in two.
    // Both the sent and the received field get the break, since both are written out.
    for (const auto& [f, text] : {std::pair{Exchange::Info, QStringLiteral("T\nX")},
                                  std::pair{Exchange::Power, QStringLiteral("12\r\n34")}}) {
        // Each pass starts from a fresh copy, so the break put into the info does not carry over
        // to the power pass.
        TransientQso bad = q;
        bad.receivedExchange.setText(f, text);
        bad.sentExchange.setText(f, text);
        line.clear();
        rules->appendCabrillo(line, bad);
        // The single newline has to be the one that ends the record, which is why its position is
        // checked as well as the count.
        EXPECT_EQ(line.count(u'\n'), 1) << line.toStdString();
        EXPECT_TRUE(line.endsWith(u'\n'));
    }
}

} // namespace
