#include "DefinitionsFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <thread>

#include "contest/ContestCalendar.h"
#include "contest/ContestEventFactory.h"
#include "contest/ContestInformation.h"
#include "contest/definitions/WeeklyCwEvents.h"

// The weekly CW events (mini-CWT, Slow and Medium Speed Tests, each session an entry of its
// own) and the CW Open: each call worked counts once, the Slow Speed Test counts states,
// provinces and countries per band.
namespace {

using namespace ContestKit;

const QString kMiniCwt = QStringLiteral("13Z CWOps Mini-CWT");
const QString kSst = QStringLiteral("K1USN Slow Speed Test Monday");
const QString kMst = QStringLiteral("19Z Medium Speed Test");
const QString kCwOpen = QStringLiteral("CWOps CW Open Competition");

class WeeklyCwTest : public DefinitionsTest {
protected:
    std::shared_ptr<ContestRulesBase> miniCwt() { return make("CwOpsMiniCwt13Z", kMiniCwt, "W1XYZ"); }
    std::shared_ptr<ContestRulesBase> sst() { return make("K1USNSlowSpeedTestMonday", kSst, "W1XYZ"); }
    std::shared_ptr<ContestRulesBase> mst() { return make("MediumSpeedTest19Z", kMst, "W1XYZ"); }
    std::shared_ptr<ContestRulesBase> cwOpen() { return make("CwOpenCompetition", kCwOpen, "W1XYZ"); }
};

TEST_F(WeeklyCwTest, EveryEntryHasItsClassExchangeAndMultipliers)
{
    using namespace EntryField;
    struct Case {
        const char* cls;
        const char* name;
        QList<int> sentTags, entryTags;
        bool sentSerial, multsPerBand, other, region, country;
        const char* generator;
    };
    ContestInformation::sharedContestInformation();
    const QList<Case> cases{
        {"CwOpsMiniCwt03Z", "03Z CWOps Mini-CWT", {Call, Name, Info}, {Call, Name, Info}, false, false, true, false, false, nullptr},
        {"CwOpsMiniCwt07Z", "07Z CWOps Mini-CWT", {Call, Name, Info}, {Call, Name, Info}, false, false, true, false, false, nullptr},
        {"CwOpsMiniCwt13Z", "13Z CWOps Mini-CWT", {Call, Name, Info}, {Call, Name, Info}, false, false, true, false, false, nullptr},
        {"CwOpsMiniCwt19Z", "19Z CWOps Mini-CWT", {Call, Name, Info}, {Call, Name, Info}, false, false, true, false, false, nullptr},
        {"K1USNSlowSpeedTestMonday", "K1USN Slow Speed Test Monday", {Call, Name, Info}, {Call, Name, Info}, false, true, false, true, true, nullptr},
        {"K1USNSlowSpeedTestFriday", "K1USN Slow Speed Test Friday", {Call, Name, Info}, {Call, Name, Info}, false, true, false, true, true, nullptr},
        {"MediumSpeedTest03Z", "03Z Medium Speed Test", {Call, Name, Serial}, {Call, Name, Serial}, true, false, true, false, false, "MediumSpeedTestGenerator"},
        {"MediumSpeedTest13Z", "13Z Medium Speed Test", {Call, Name, Serial}, {Call, Name, Serial}, true, false, true, false, false, "MediumSpeedTestGenerator"},
        {"MediumSpeedTest19Z", "19Z Medium Speed Test", {Call, Name, Serial}, {Call, Name, Serial}, true, false, true, false, false, "MediumSpeedTestGenerator"},
        {"CwOpenCompetition", "CWOps CW Open Competition", {Call, Serial, Name}, {Call, Serial, Name}, true, false, true, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const auto cls = ContestInformation::rulesClassForContestName(name);
        ASSERT_TRUE(cls);
        EXPECT_EQ(cls->className, QString::fromLatin1(c.cls));
        const auto rules = make(QString::fromLatin1(c.cls), name, "W1XYZ");
        ASSERT_TRUE(rules);
        EXPECT_EQ(rules->activeSentExchangeFieldTags(), c.sentTags);
        EXPECT_EQ(rules->activeQsoEntryFieldTags(), c.entryTags);
        EXPECT_EQ(rules->hasSentSerial(), c.sentSerial);
        EXPECT_EQ(rules->contestQsoModeNames(), QStringList{"CW"});
        EXPECT_EQ(rules->contestBands(), (QList<quint64>{160, 80, 40, 20, 15, 10}));
        EXPECT_TRUE(rules->qsosArePerBand());
        EXPECT_FALSE(rules->qsosArePerMode());
        EXPECT_EQ(rules->multipliersArePerBand(), c.multsPerBand);
        EXPECT_FALSE(rules->multipliersArePerMode());
        EXPECT_EQ(rules->hasOtherMultipliers(), c.other);
        EXPECT_EQ(rules->hasRegionMultipliers(), c.region);
        EXPECT_EQ(rules->hasCountryMultipliers(), c.country);
        PracticeExchangeGenerator* g = rules->practiceGenerator();
        if (c.generator) {
            ASSERT_TRUE(g);
            EXPECT_EQ(g->generatorName(), QString::fromLatin1(c.generator));
            EXPECT_EQ(g->contestRules(), rules.get());
        } else {
            EXPECT_EQ(g, nullptr);
        }
        // Points are the base's: 1 for a good QSO, -1 off the contest bands and modes.
        checkRows(*rules, {{qso("K5ABC", 40).info("TX").serial("5").received(Exchange::Name, "BOB"), true, {}, {}, 1},
                           {qso("K5ABC", 30).info("TX").serial("5").received(Exchange::Name, "BOB"), false, "Wrong band:", {}, -1},
                           {qso("K5ABC", 40, "SSB").info("TX").serial("5").received(Exchange::Name, "BOB"), false, {}, {}, -1}});
    }
    ContestInformation::destroyForTesting();
}

TEST_F(WeeklyCwTest, TheCalendarGivesEachSessionToItsOwnEntry)
{
    ContestInformation::destroyForTesting();
    ContestInformation::sharedContestInformation();
    ContestCalendar::registerDefaults();
    // The saved copy of an earlier reply, in the application folder; no service is configured.
    const QByteArray reply = R"json({"Contests": [
      {"contestid": 498, "cabname": "CW-OPS", "mode": "CW",
       "dates": [{"start": "2026-11-11T13:00:00", "finish": "2026-11-11T14:00:00"},
                 {"start": "2026-11-11T19:00:00", "finish": "2026-11-11T20:00:00"},
                 {"start": "2026-11-12T03:00:00", "finish": "2026-11-12T04:00:00"},
                 {"start": "2026-11-12T07:00:00", "finish": "2026-11-12T08:00:00"}]},
      {"contestid": 681, "cabname": "K1USN-SST", "mode": "CW",
       "dates": [{"start": "2026-11-09T00:00:00", "finish": "2026-11-09T01:00:00"},
                 {"start": "2026-11-13T20:00:00", "finish": "2026-11-13T21:00:00"}]}]})json";
    QDir().mkpath(QFileInfo(ContestCalendar::cacheFilePath()).absolutePath());
    QFile cache(ContestCalendar::cacheFilePath());
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write(reply);
    cache.close();
    {
        ContestCalendar calendar;
        QSignalSpy done(&calendar, &ContestCalendar::finished);
        calendar.constructContestDatesForContestNamesDictionary();
        if (done.isEmpty()) {
            ASSERT_TRUE(done.wait(20000));
        }
        ASSERT_TRUE(done.first().first().toBool());
    }
    struct Case {
        const char* cls;
        const char* name;
        QDateTime start;
    };
    const auto at = [](int day, int hour) { return QDateTime(QDate(2026, 11, day), QTime(hour, 0), Qt::UTC); };
    const Case cases[] = {
        {"CwOpsMiniCwt13Z", "13Z CWOps Mini-CWT", at(11, 13)},
        {"CwOpsMiniCwt19Z", "19Z CWOps Mini-CWT", at(11, 19)},
        {"CwOpsMiniCwt03Z", "03Z CWOps Mini-CWT", at(12, 3)},
        {"CwOpsMiniCwt07Z", "07Z CWOps Mini-CWT", at(12, 7)},
        {"K1USNSlowSpeedTestMonday", "K1USN Slow Speed Test Monday", at(9, 0)},
        {"K1USNSlowSpeedTestFriday", "K1USN Slow Speed Test Friday", at(13, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rules = make(QString::fromLatin1(c.cls), QString::fromLatin1(c.name), "W1XYZ");
        ASSERT_TRUE(rules);
        const ContestEventTemplatePtr t = rules->contestEventTemplate();
        ASSERT_TRUE(t);
        EXPECT_EQ(ContestEventFactory::dateFromComponents(t->startComponents()), c.start);
        EXPECT_EQ(t->duration(), 3600.0);
        EXPECT_EQ(t->minimumOffTime(), 600.0);
    }
    ContestInformation::destroyForTesting();
}

TEST_F(WeeklyCwTest, EachCallIsOneMultiplierForTheWholeSession)
{
    // Mini-CWT: one call on 20 m and on 40 m is two QSOs and one multiplier.
    const auto mini = miniCwt();
    ASSERT_TRUE(mini);
    checkRows(*mini, {{qso("K5ABC", 20).info("1234"), true, {}, {}, 1, {{"Other", "K5ABC"}}, {}, QString("K5ABC#20")},
                      {qso("K5ABC", 40).info("1234"), true, {}, {}, 1, {{"Other", "K5ABC"}}}});
    EXPECT_EQ(mini->otherMultiplierHash(qso("K5ABC", 20)), mini->otherMultiplierHash(qso("K5ABC", 40)));
    const ScoredLog two = score(mini, {qso("K5ABC", 20).info("1234"), qso("K5ABC", 40).info("1234")});
    EXPECT_EQ(two.qsos, 2);
    EXPECT_EQ(two.multiplierTotal, 1);
    EXPECT_EQ(two.total, 2u);

    // MST: five QSOs with four calls, 5 x 4.
    const auto rules = mst();
    auto* m = dynamic_cast<MediumSpeedTest*>(rules.get());
    ASSERT_TRUE(m);
    const QList<TransientQso> five{qso("K5ABC", 20).serial("1"), qso("K6ABC", 20).serial("2"),
                                   qso("K5ABC", 40).serial("3"), qso("K7ABC", 40).serial("4"),
                                   qso("K8ABC", 80).serial("5")};
    const ScoredLog scored = score(rules, five);
    EXPECT_EQ(scored.qsos, 5);
    EXPECT_EQ(scored.multiplierTotal, 4);
    EXPECT_EQ(scored.total, 20u);
    // The log rebuilds its sets: reset, then replay every QSO; the dictionary is the same.
    const RegionTable built = m->eachCallMultipliers();
    EXPECT_EQ(QSet<QString>(built.keyBegin(), built.keyEnd()),
              (QSet<QString>{"K5ABC", "K6ABC", "K7ABC", "K8ABC"}));
    EXPECT_EQ(built.value("K7ABC")->name, "K7ABC");
    m->resetOtherMultipliers();
    EXPECT_TRUE(m->eachCallMultipliers().isEmpty());
    for (const TransientQso& q : five)
        m->updateOtherMultipliers(q);
    const RegionTable replayed = m->eachCallMultipliers();
    EXPECT_EQ(QSet<QString>(replayed.keyBegin(), replayed.keyEnd()), QSet<QString>(built.keyBegin(), built.keyEnd()));
    // A QSO without a call adds nothing.
    m->updateOtherMultipliers(qso(""));
    EXPECT_EQ(m->eachCallMultipliers().size(), 4);
}

TEST_F(WeeklyCwTest, MiniCwtInfoKindsAndSentInfo)
{
    const auto rules = miniCwt();
    struct Case {
        const char* call;
        const char* info;
        const char* kind; // nullptr: none
    };
    const Case cases[] = {
        {"K5ABC", "1234", "InfoKindCWops"}, {"W1ABC", "MA", "InfoKindState"}, {"VE3ABC", "ON", "InfoKindProvince"},
        {"DL1ABC", "DL", nullptr},         {"VE3ABC", "12", "InfoKindCWops"}, {"KL7ABC", "", "InfoKindState"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + c.info);
        const QString kind = rules->infoKind(qso(c.call).info(c.info));
        if (c.kind)
            EXPECT_EQ(kind, QString::fromLatin1(c.kind));
        else
            EXPECT_TRUE(kind.isNull()) << kind.toStdString();
    }
    EXPECT_EQ(rules->possibleInfoKinds(qso("K5ABC")),
              (QStringList{"InfoKindCWops", "InfoKindState", "InfoKindCountryCode"}));

    // The member number is sent when set; otherwise the region.
    UserDefaults& d = UserDefaults::standard();
    d.setString("SentExchangeRegion", "CT");
    d.setString("SentExchangeCWopsID", "");
    EXPECT_EQ(miniCwt()->sentInfoString(), "CT");
    d.setString("SentExchangeCWopsID", "1234");
    EXPECT_EQ(miniCwt()->sentInfoString(), "1234");
    // The other families send the region.
    EXPECT_EQ(sst()->sentInfoString(), "CT");
}

TEST_F(WeeklyCwTest, SlowSpeedTestCountsRegionsAndCountriesPerBand)
{
    const auto rules = sst();
    ASSERT_TRUE(rules);
    checkRows(*rules,
              {
                  {qso("W1XYZ", 20).info("MA"), true, {}, {}, 1, {{"Region", "MA"}, {"Country", ""}}},
                  {qso("W1XYZ", 40).info("MA"), true, {}, {}, 1, {{"Region", "MA"}}},
                  {qso("KL7XYZ", 20).info("AK"), true, {}, {}, 1, {{"Region", ""}, {"Country", "KL"}}},
                  {qso("DL1ABC", 20).info("DX"), true, {}, {}, 1, {{"Region", ""}, {"Country", "DL"}}},
                  {qso("VE3ABC", 20).info("ON"), true, {}, {}, 1, {{"Region", "ON"}, {"Country", ""}}},
                  {qso("K5ABC", 20).info("DC"), true, {}, {}, 1, {{"Region", "DC"}}},
              });
    EXPECT_EQ(rules->infoKind(qso("DL1ABC").info("DX")), "InfoKindDX");
    EXPECT_EQ(rules->infoKind(qso("VE3ABC").info("ON")), "InfoKindProvince");
    EXPECT_EQ(rules->infoKind(qso("KL7XYZ").info("AK")), "InfoKindState");
    EXPECT_TRUE(rules->infoKind(qso("K5ABC").info("DC")).isNull());
    EXPECT_EQ(rules->possibleInfoKinds(qso("K5ABC")), QStringList{"InfoKindState"});

    const ScoredLog scored = score(rules, {qso("W1XYZ", 20).info("MA"), qso("W1XYZ", 40).info("MA"),
                                           qso("KL7XYZ", 20).info("AK"), qso("DL1ABC", 20).info("DX")});
    EXPECT_EQ(scored.qsos, 4);
    EXPECT_EQ(scored.multiplierTotal, 4);
    EXPECT_EQ(scored.total, 16u);
}

TEST_F(WeeklyCwTest, AnUnknownRegionIsKeptAndMarkedSuspect)
{
    const auto rules = sst();
    QLError error;
    EXPECT_TRUE(rules->regionMultiplierCode(qso("W1XYZ").info("ZZ"), &error).isNull());
    EXPECT_EQ(error.description, "Unknown Region multiplier code ZZ:");
    const ScoredLog scored = score(rules, {qso("W1XYZ", 20).info("ZZ"), qso("K5ABC", 20).info("TX")});
    ASSERT_EQ(scored.judged.size(), 2);
    EXPECT_TRUE(scored.judged.at(0).isSuspectQso());
    EXPECT_FALSE(scored.judged.at(1).isSuspectQso());
    EXPECT_EQ(scored.qsos, 1);
}

TEST_F(WeeklyCwTest, CwOpenLineWritesSerialsWithFourDigitsAndNamesInTenColumns)
{
    const auto rules = cwOpen();
    TransientQso q = qso("K5ABC", 20)
                         .serial("123")
                         .received(Exchange::Name, "JOHN")
                         .sentCall("w1xyz")
                         .sent(Exchange::Serial, "7")
                         .sent(Exchange::Name, "BOB")
                         .at(QDateTime(QDate(2026, 9, 5), QTime(12, 0), Qt::UTC));
    q.setTransmitFrequency(14025000);
    QString line;
    rules->appendCabrillo(line, q);
    const QString expected =
        QStringLiteral("QSO: 14025 CW 2026-09-05 1200 W1XYZ      0007 BOB        K5ABC      0123 JOHN      \n");
    EXPECT_GOLDEN(expected, line);
    EXPECT_EQ(line.size(), 84);

    struct Case {
        const char* serial;
        const char* name;
        const char* written;
    };
    const Case cases[] = {
        {"12345", "BOB", "12345 BOB       "},
        {"", "AL", "0000 AL        "},
        {"9", "JO\nHN", "0009 JO HN     "}, // a line break typed into a name stays on the line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        Exchange e;
        e.setSerial(QString::fromLatin1(c.serial));
        e.setName(QString::fromLatin1(c.name));
        EXPECT_EQ(CwOpenCompetition::formattedExchange(e), QString::fromLatin1(c.written));
    }
    line.clear();
    q.receivedExchange.setName(QStringLiteral("JO\r\nHN"));
    rules->appendCabrillo(line, q);
    EXPECT_EQ(line.count(u'\n'), 1);
}

TEST_F(WeeklyCwTest, TheMediumSpeedTestGeneratorIsMadeOnce)
{
    for (int round = 0; round < 10; ++round) {
        const auto rules = mst();
        PracticeExchangeGenerator* first = nullptr;
        PracticeExchangeGenerator* second = nullptr;
        std::thread a([&] { first = rules->practiceGenerator(); });
        std::thread b([&] { second = rules->practiceGenerator(); });
        a.join();
        b.join();
        ASSERT_TRUE(first);
        EXPECT_EQ(first, second);
        EXPECT_EQ(rules->practiceGenerator(), first);
        EXPECT_EQ(rules->practiceGeneratorField(), first);
    }
}

} // namespace
