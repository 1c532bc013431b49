/*
 * Pins down, character by character, the Cabrillo text that a generic contest's rules append for
 * one QSO. The fixture makes the rules on a fake log and a QSO with DL1ABC, and the tests change
 * the layout tags, the exchange or the log and compare the text that comes back. Changes carry
 * over from one assertion to the next within a test, so later expectations rest on earlier
 * settings.
 */
#include <gtest/gtest.h>

#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "platform/UserDefaults.h"
#include "RulesTestSupport.h"
#include "support/TestProfile.h"

namespace {
class Cabrillo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A shared instance left by an earlier test is dropped first, so the rules below are
        // created against a new one.
        ContestInformation::destroyForTesting();
        ContestInformation::sharedContestInformation();
        rules = ContestRulesBase::create(&log, "Generic Info Contest");
        qso = makeQso("DL1ABC");
        qso.sentExchange.setCall("n2qxz");
        qso.sentExchange.setInfo("NY");
        qso.receivedExchange.setInfo("14-XX");
    }
    void TearDown() override { ContestInformation::destroyForTesting(); }
    QString line(const TransientQso& q) const
    {
        QString text;
        rules->appendCabrillo(text, q);
        return text;
    }
    TestProfile profile;
    ServicesScope services;
    FakeLogContext log;
    std::shared_ptr<ContestRulesBase> rules;
    TransientQso qso;
};
} // namespace

TEST_F(Cabrillo, BaseLineColumns)
{
    // The sent call comes out in capitals in a column of 13 plus a space. The received info
    // "14-XX" is cut at the hyphen to "14" and padded to 6.
    EXPECT_EQ(line(qso), "QSO: 14025 CW 2024-11-23 1405 N2QXZ         599 NY     DL1ABC        599 14    \n");

    // Tag 3 puts in the serial and tag 2 the info. The serial is written first although its tag
    // comes last, and 7 becomes "007".
    rules->setActiveQsoEntryFieldTags({0, 10, 11, 2, 3});
    qso.receivedExchange.setSerial("7");
    qso.receivedExchange.setInfo("NY");
    EXPECT_TRUE(line(qso).endsWith("599    007 NY    \n"));

    // A typed negative number has no unsigned form: it is written as zero.
    qso.receivedExchange.setSerial("-5");
    EXPECT_TRUE(line(qso).endsWith("599    000 NY    \n"));
    rules->setActiveQsoEntryFieldTags({0, 10, 11, 3});
    EXPECT_TRUE(line(qso).endsWith("599    000\n"));
}

TEST_F(Cabrillo, SentPartsByLayout)
{
    struct Case {
        QList<int> tags;
        bool serial;
        const char* sentPart;
    } cases[] = {
        {{0, 10, 2}, true, "   012 NY    "}, {{0, 10, 2}, false, "NY    "},  {{0, 10, 3}, true, "   012"},
        {{0, 10, 1}, false, "05    "},       {{0, 10, 12}, false, "FN31pr"},
    };
    qso.sentExchange.setSerial("12");
    qso.sentExchange.setZone("5");
    qso.sentExchange.setGrid("FN31pr");
    for (const Case& c : cases) {
        rules->setActiveSentExchangeFieldTags(c.tags);
        rules->setHasSentSerial(c.serial);
        const QString l = line(qso);
        // The sent report starts at column 44, after the 30 characters up to the time and 14 for
        // the call.
        EXPECT_EQ(l.mid(44, 4 + qstrlen(c.sentPart)), QString("599 ") + c.sentPart) << c.sentPart;
    }
    // Tag 6 has no sent layout: two messages are logged, and the line keeps its usual length.
    rules->setActiveSentExchangeFieldTags({0, 10, 6});
    rules->setHasSentSerial(false);
    MessageCapture capture;
    const QString l = line(qso);
    EXPECT_TRUE(capture.contains("called with unsupport sent exchange type"));
    EXPECT_TRUE(capture.contains("activeSentExchangeFieldTags = "));
    EXPECT_EQ(
        l.size(),
        QString("QSO: 14025 CW 2024-11-23 1405 N2QXZ         599 NY     DL1ABC        599 14    \n").size());
}

TEST_F(Cabrillo, StationNumbersSuspectsAndWidths)
{
    log.stations = {"Run", "Mult"};
    // The number at the end is the station's place in the list counted from 0, so "Mult" gives 1.
    // An empty name gives 0.
    qso.stationName = "Mult";
    EXPECT_TRUE(line(qso).endsWith("599 14     1\n"));
    qso.stationName.clear();
    EXPECT_TRUE(line(qso).endsWith("599 14     0\n"));
    log.stations.clear();

    qso.flags |= QsoFlag::Suspect;
    EXPECT_TRUE(line(qso).startsWith("QSO: "));
    // The suspect flag alone changes nothing; the line turns into an X-QSO once this setting is on
    // too.
    UserDefaults::standard().setBool("MarkSQAsXQso", true);
    EXPECT_TRUE(line(qso).startsWith("X-QSO: 14025 CW "));

    qso.sentExchange.setCall("n2qxz/verylongcall");
    qso.receivedExchange.setCall("dl1abc");
    const QString l = line(qso);
    EXPECT_NE(l.indexOf("N2QXZ/VERYLONGCALL 599"), -1) << "a call longer than its column is written whole";
    // Unlike the sent call, the received call keeps its lower case.
    EXPECT_NE(l.indexOf(" dl1abc "), -1);
}

TEST_F(Cabrillo, SharedLayouts)
{
    qso.sentExchange.setSerial("7");
    qso.receivedExchange.setSerial("123");
    qso.sentExchange.setZone("5");
    qso.receivedExchange.setZone("14");
    QString zone;
    // This call and the serial one append just the two exchanges, without the "QSO:" head.
    rules->appendCabrilloQsoZone(zone, qso);
    EXPECT_EQ(zone, "599 05    DL1ABC        599 14   \n");
    QString serial;
    rules->appendCabrilloQsoSerial(serial, qso);
    EXPECT_EQ(serial, "599 007    DL1ABC        599 123   \n");

    QString withSerial;
    rules->appendRecordWithSerialToCabrillo(withSerial, qso);
    // Here serials have four digits and the received info stays whole, "14-XX".
    EXPECT_EQ(withSerial, "QSO: 14025 CW 2024-11-23 1405 N2QXZ         0007 NY   DL1ABC        0123 14-XX\n");

    qso.sentExchange.setName("Bob");
    qso.receivedExchange.setName("Hans");
    QString withName;
    rules->appendRecordWithNameToCabrillo(withName, qso);
    EXPECT_EQ(withName,
              "QSO: 14025 CW 2024-11-23 1405 N2QXZ      Bob        NY  DL1ABC     Hans       14-XX\n");

    QString plain;
    rules->appendRecordToCabrillo(plain, qso);
    EXPECT_EQ(plain, "QSO: 14025 CW 2024-11-23 1405 N2QXZ         NY DL1ABC        14-XX\n");

    EXPECT_EQ(ContestRulesBase::paddedReport("59"), "59 ");
    EXPECT_EQ(ContestRulesBase::paddedReport("5999"), "5999");
}
