/*
 * Feeds hand-made QSOs to Score::recount and checks the tables and texts it returns, then checks
 * scoring on a log made by LogFixtureBase. The snapshot tests set the multiplier flags by hand, so
 * they cover the counting and not the finding of multipliers. One table of cases varies the
 * settings of TestRules, and another uses contest classes that adjust the counts. The log tests go
 * through the queued recount instead, so they call settle before reading the tables.
 */
#include <gtest/gtest.h>

#include "contest/definitions/BARTGSprintContest.h"
#include "contest/definitions/SouthwestQsoParties.h"
#include "contest/definitions/NationalSocietyContests.h"
#include "contest/definitions/VirginiaQsoParty.h"
#include "contest/definitions/WAEDC.h"
#include "contest/definitions/FieldDays.h"
#include "contest/kit/ContestKit.h"
#include "log/LogContestRules.h"
#include "log/Score.h"
#include "log/LogTestSupport.h"

namespace {

// MaybeViable is added to whatever flags the case gives, so a case leaves a QSO out by its band,
// mode or other flags. The time is noon on the day the snapshots' 48-hour event begins, well
// inside it.
PersistentQso qso(const QString& call, uint band, const QString& mode, quint32 flags = 0,
                  const QString& sentInfo = {}, const QString& rcvdInfo = {})
{
    PersistentQso q;
    q.receivedExchange.setCall(call);
    q.setTransmitFrequency(LogFixtureBase::frequencyForBand(band));
    q.setModeKeepingReports(mode);
    q.flags = flags | QsoFlag::MaybeViable;
    q.sentExchange.setInfo(sentInfo);
    q.receivedExchange.setInfo(rcvdInfo);
    q.timeStamp = QDateTime(QDate(2026, 11, 28), QTime(12, 0), Qt::UTC);
    return q;
}

// Takes its modes from the rules it is given; category power starts as High, which the power
// tables below weigh 1.
ScoreSnapshot snapshot(std::shared_ptr<const TestRules> rules, QList<PersistentQso> qsos)
{
    ScoreSnapshot s;
    s.rules = rules;
    s.qsos.assign(qsos.cbegin(), qsos.cend());
    s.event.startDate = QDateTime(QDate(2026, 11, 28), QTime(0, 0), Qt::UTC);
    s.event.duration = 48 * 3600;
    s.logsQsoModeNames = rules->modes;
    s.categoryPower = QStringLiteral("High");
    return s;
}

TEST(ScoreRecount, EdgeCases)
{
    const quint32 C = QsoFlag::CountryMultiplier;
    struct Case {
        const char* name;
        std::function<void(TestRulesSettings&, ScoreSnapshot&)> setUp;
        QList<PersistentQso> qsos;
        std::function<void(const ScoreTables&)> check;
    } cases[] = {
        {"minus one counted, adds nothing",
         [](TestRulesSettings& r, ScoreSnapshot&) {
             r.pointsByCall = {{"M1NUS", -1}};
         },
         {qso("M1NUS", 40, "CW"), qso("K1A", 40, "CW")},
         [](const ScoreTables& t) {
             // Both QSOs count, but -1 adds no points: 0 for M1NUS plus 1 for K1A.
             EXPECT_EQ(t.qsos["40m"]["CW"], 2);
             EXPECT_EQ(t.points["40m"]["CW"], 1);
             EXPECT_EQ(t.totalScore, 1u);
         }},
        {"outside bands and modes count nowhere",
         [](TestRulesSettings& r, ScoreSnapshot&) { r.kinds = {"Country"}; },
         {qso("K1A", 10, "CW", C), qso("K1B", 40, "FM", C), qso("K1C", 40, "CW", C)},
         [](const ScoreTables& t) {
             // K1A is on 10 m and K1B on FM, so only K1C counts; the multiplier flags of the other
             // two have no effect either.
             EXPECT_EQ(t.qsos["ALL"]["ALL"], 1);
             EXPECT_EQ(t.points["ALL"]["ALL"], 1);
             EXPECT_EQ(t.mults["ALL"]["ALL"]["ALL"], 1);
             EXPECT_FALSE(t.qsos.contains("10m"));
         }},
        {"no multipliers formats the points sum",
         [](TestRulesSettings& r, ScoreSnapshot&) {
             r.pointsByCall = {{"BIG", 1234566}};
         },
         {qso("BIG", 20, "CW"), qso("K1A", 20, "SSB")},
         [](const ScoreTables& t) {
             // With no multiplier kinds the total is the plain points sum: 1,234,566 + 1.
             EXPECT_EQ(t.informationString, QStringLiteral("Score: 1,234,567"));
             EXPECT_EQ(t.scoreString, QStringLiteral("1,234,567"));
         }},
        {"QRP power factor triples",
         [](TestRulesSettings& r, ScoreSnapshot& s) {
             r.kinds = {"Country"};
             r.power = {{"High", 1}, {"Low", 2}, {"QRP", 3}};
             r.bonus = 5;
             s.categoryPower = "QRP";
         },
         {qso("K1A", 40, "CW", C), qso("W1A", 40, "CW", C), qso("K1B", 40, "CW")},
         [](const ScoreTables& t) {
             // 3 points times 2 countries times power 3 is 18; the bonus of 5 is added after the
             // multiplication, giving 23.
             EXPECT_EQ(t.totalScore, 3u * 2u * 3u + 5u);
             EXPECT_EQ(t.informationString, QStringLiteral("Score: 23  Bonus: 5"));
         }},
        {"unknown power text weighs 1 with a warning",
         [](TestRulesSettings& r, ScoreSnapshot& s) {
             r.kinds = {"Country"};
             r.power = {{"High", 1}, {"Low", 2}, {"QRP", 3}};
             s.categoryPower = "MEDIUM";
         },
         {qso("K1A", 40, "CW", C), qso("K1B", 40, "CW")},
         [](const ScoreTables& t) {
             // 2 points times 1 country times the fallback factor 1.
             EXPECT_EQ(t.totalScore, 2u);
             ASSERT_FALSE(t.diagnostics.isEmpty());
             EXPECT_TRUE(t.diagnostics.first().startsWith(QStringLiteral("Warning: ")));
         }},
        {"single-mode CW log counts CW only",
         [](TestRulesSettings& r, ScoreSnapshot& s) {
             r.kinds = {"Country"};
             s.logsQsoModeNames = {"CW"};
         },
         {qso("K1A", 40, "CW", C), qso("W1A", 40, "SSB", C), qso("K2A", 40, "SSB")},
         [](const ScoreTables& t) {
             // Both SSB QSOs drop out, and W1A's country with them: 1 point times 1 multiplier.
             EXPECT_EQ(t.totalScore, 1u);
             EXPECT_EQ(t.informationString, QStringLiteral("Score: 1  1 mult = 1.0 Qs"));
         }},
        {"country limit",
         [](TestRulesSettings& r, ScoreSnapshot&) {
             r.kinds = {"Country", "Zone"};
             r.countryLimit = 10;
         },
         [] {
             QList<PersistentQso> l;
             for (int i = 0; i < 12; ++i)
                 l.append(
                     qso(QStringLiteral("C%1").arg(i), 20, "CW", i == 0 ? (C | QsoFlag::ZoneMultiplier) : C));
             return l;
         }(),
         [](const ScoreTables& t) {
             // The limit cuts 12 countries to 10 and leaves the one zone alone, so there are 11
             // multipliers. All 12 QSOs keep their points, and the total is 12 times 11, or 132.
             EXPECT_EQ(t.mults["ALL"]["ALL"]["Country"], 10);
             EXPECT_EQ(t.mults["ALL"]["ALL"]["ALL"], 11);
             EXPECT_EQ(t.totalScore, 12u * 11u);
         }},
        {"negative total clamps to zero",
         [](TestRulesSettings& r, ScoreSnapshot&) { r.bonus = -100; },
         {qso("K1A", 40, "CW")},
         [](const ScoreTables& t) {
             // 1 point and a bonus of -100 make -99, which would wrap to a huge number in an
             // unsigned total if it were not held at 0.
             EXPECT_EQ(t.totalScore, 0u);
             EXPECT_EQ(t.scoreString, QStringLiteral("0"));
         }},
        {"dupes and suspects per band",
         [](TestRulesSettings&, ScoreSnapshot&) {},
         {qso("K1A", 40, "CW"), qso("K1A", 40, "CW", QsoFlag::Duplicate),
          qso("K1B", 20, "CW", QsoFlag::Duplicate | QsoFlag::Suspect)},
         [](const ScoreTables& t) {
             // K1B is both duplicate and suspect and is counted under each heading. With the 40 m
             // duplicate that makes two dupes in all and leaves one QSO that counts.
             EXPECT_EQ(t.dupes["40m"], 1);
             EXPECT_EQ(t.dupes["ALL"], 2);
             EXPECT_EQ(t.suspects["20m"], 1);
             EXPECT_EQ(t.qsos["ALL"]["ALL"], 1);
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRulesSettings settings;
        // These first rules only give the snapshot its defaults. Others are made after setUp, from
        // the case's settings, and replace them.
        ScoreSnapshot s = snapshot(TestRules::make(nullptr, settings), {});
        c.setUp(settings, s);
        const auto rules = TestRules::make(nullptr, settings);
        s.rules = rules;
        s.qsos.assign(c.qsos.cbegin(), c.qsos.cend());
        // CW and SSB is taken to mean that the case left the modes alone, so they come from the
        // final rules; another list, such as CW only, stays.
        s.logsQsoModeNames =
            s.logsQsoModeNames == QStringList{"CW", "SSB"} ? rules->modes : s.logsQsoModeNames;
        c.check(Score::recount(s));
    }
}

// The contests whose multipliers follow rules of their own, each through its own class: the
// engine counts, the class adjusts the counts, the engine totals.
TEST(ScoreRecount, ContestsWithScoreRulesOfTheirOwn)
{
    ContestKit::KitCountries countries;
    ASSERT_TRUE(countries.loaded());
    ContestKit::FakeLog fakeLog;
    const quint32 C = QsoFlag::CountryMultiplier, R = QsoFlag::RegionMultiplier;
    // Call, band and mode are the same each time, so that only the sent and received regions
    // differ.
    auto region = [](const char* sent, const char* received) {
        PersistentQso q = qso(QStringLiteral("K1A"), 20, "CW", R, QString::fromLatin1(sent),
                              QString::fromLatin1(received));
        return q;
    };
    struct Case {
        const char* name;
        std::shared_ptr<ContestRulesBase> rules;
        const char* className;
        std::function<void(ContestRulesBase&, ScoreSnapshot&)> setUp;
        QList<PersistentQso> qsos;
        std::function<void(const ScoreTables&)> check;
    } cases[] = {
        {"WAE outside Europe: QTCs add to the points, countries weigh by band",
         ContestRulesBase::create<WAEDC>(&fakeLog, QStringLiteral("Worked All Europe CW Outside Europe")), "WAEDC",
         [](ContestRulesBase& r, ScoreSnapshot& s) {
             // The table has no entries; the country counts below come from the flags on the QSOs.
             r.setCountryMultipliers(std::make_shared<const CountryTable>());
             r.setContestBands({80, 40, 20, 15, 10});
             s.logsQsoModeNames = {"CW"};
             s.isWaedc = true;
             s.qtcCount = 10;
         },
         {qso("DL1AA", 80, "CW", C), qso("F5AA", 40, "CW", C), qso("I1AA", 20, "CW", C), qso("DL2AA", 20, "CW")},
         [](const ScoreTables& t) {
             // One flagged country per band, weighing 4 on 80 m, 3 on 40 m and 2 on 20 m, so 9 in
             // total. DL2AA has no flag and adds only points.
             EXPECT_EQ(t.mults["80m"]["ALL"]["Country"], 4);
             EXPECT_EQ(t.mults["40m"]["ALL"]["Country"], 3);
             EXPECT_EQ(t.mults["20m"]["ALL"]["Country"], 2);
             EXPECT_EQ(t.mults["ALL"]["ALL"]["Country"], 9);
             EXPECT_EQ(t.mults["ALL"]["ALL"]["ALL"], 9);
             const qint64 points = t.points["ALL"]["CW"];
             // QTCs are added to the points before multiplying: with 4 points it would be (10 + 4)
             // * 9 = 126.
             EXPECT_EQ(t.totalScore, quint64((10 + points) * 9));
             EXPECT_EQ(t.informationString, QStringLiteral("Score: %1  QTCs: 10").arg(t.totalScore));
         }},
        {"WAE in Europe: the regions an entrant there counts weigh by band",
         ContestRulesBase::create<WAEDC>(&fakeLog, QStringLiteral("Worked All Europe CW In Europe")), "WAEDC",
         [](ContestRulesBase&, ScoreSnapshot& s) {
             s.logsQsoModeNames = {"CW"};
             s.isWaedc = true;
             s.qtcCount = 6;
         },
         {qso("W1AW", 80, "CW", R), qso("JA1AA", 40, "CW", R), qso("VK2AA", 20, "CW", R), qso("W2AW", 20, "CW")},
         [](const ScoreTables& t) {
             // The same weights apply to the region flag here: 4 + 3 + 2 = 9.
             EXPECT_EQ(t.mults["80m"]["ALL"]["Region"], 4);
             EXPECT_EQ(t.mults["40m"]["ALL"]["Region"], 3);
             EXPECT_EQ(t.mults["20m"]["ALL"]["Region"], 2);
             EXPECT_EQ(t.mults["ALL"]["ALL"]["ALL"], 9);
             EXPECT_EQ(t.totalScore, quint64((6 + t.points["ALL"]["CW"]) * 9));
             EXPECT_NE(t.totalScore, 0u);
         }},
        {"Portugal Day: region multipliers weigh 5",
         ContestRulesBase::create<PortugalDayContest>(&fakeLog, QStringLiteral("Portugal Day Contest In Portugal")),
         "PortugalDayContest",
         [](ContestRulesBase& r, ScoreSnapshot&) { r.setRegionMultipliers(std::make_shared<const RegionTable>()); },
         {region("", "LIS"), region("", "POR"), qso("K1B", 20, "CW")},
         [](const ScoreTables& t) {
             // Two flagged regions times 5; K1B has no flag and adds points only.
             EXPECT_EQ(t.mults["ALL"]["ALL"]["Region"], 10);
             EXPECT_EQ(t.mults["ALL"]["ALL"]["ALL"], 10);
             EXPECT_EQ(t.totalScore, quint64(t.points["ALL"]["ALL"] * 10));
         }},
        {"Winter Field Day: mode groups per band",
         ContestRulesBase::create<WinterFieldDay>(&fakeLog, QStringLiteral("Winter Field Day")), "WinterFieldDay",
         [](ContestRulesBase& r, ScoreSnapshot&) { r.setContestQsoModeNames({"CW", "SSB", "FM", "FSK"}); },
         {qso("K1A", 20, "CW"), qso("K1B", 20, "SSB"), qso("K1C", 20, "FM"), qso("K1D", 40, "FSK"),
          qso("K1E", 40, "CW"), qso("K1F", 15, "FM")},
         [](const ScoreTables& t) {
             // SSB and FM fall into one group: 20 m has CW and phone, 40 m has FSK and CW, 15 m
             // has phone alone, so 2 + 2 + 1 = 5. None of these QSOs carries a multiplier flag;
             // the counts come from the bands and modes worked.
             EXPECT_EQ(t.mults["20m"]["ALL"]["ALL"], 2);
             EXPECT_EQ(t.mults["40m"]["ALL"]["ALL"], 2);
             EXPECT_EQ(t.mults["15m"]["ALL"]["ALL"], 1);
             EXPECT_EQ(t.mults["80m"]["ALL"]["ALL"], 0);
             EXPECT_EQ(t.mults["ALL"]["ALL"]["ALL"], 5);
             EXPECT_EQ(t.totalScore, quint64(t.points["ALL"]["ALL"] * 5));
         }},
        {"BARTG Sprint: data multipliers times the continents worked",
         ContestRulesBase::create<BARTGSprintContest>(&fakeLog, QStringLiteral("BARTG Sprint Contest")), "BARTGSprintContest",
         [](ContestRulesBase& r, ScoreSnapshot& s) {
             r.setContestQsoModeNames({"FSK"});
             r.setCountryMultipliers(std::make_shared<const CountryTable>());
             s.logsQsoModeNames = {"FSK"};
         },
         {qso("DL1ABC", 20, "FSK", C), qso("W1AW", 20, "FSK", C), qso("K1ABC", 20, "FSK"),
          qso("QQ9QQ", 20, "FSK")},
         [](const ScoreTables& t) {
             // Europe and North America; a call without a country adds none.
             EXPECT_EQ(t.mults["ALL"]["FSK"]["ALL"], 4);
             // DL1ABC and W1AW carry country flags, and 2 countries times 2 continents make the 4.
             // K1ABC adds points but no new continent.
             EXPECT_EQ(t.totalScore, quint64(t.points["ALL"]["FSK"] * 4));
         }},
        {"New Mexico: a rover's repeated county pairs count once",
         ContestRulesBase::create<NewMexicoQsoPartyInNewMexico>(&fakeLog, QStringLiteral("New Mexico QSO Party In New Mexico")),
         "NewMexicoQsoPartyInNewMexico",
         [](ContestRulesBase& r, ScoreSnapshot& s) {
             r.setRegionMultipliers(std::make_shared<const RegionTable>());
             // For a rover, each pair of sent and received county counts once: LUN-BER twice is 1,
             // and with LUN-SAN, LUN-XX and GRA-BER that makes 4 from five flagged QSOs.
             s.categoryStation = "Rover";
         },
         {region("LUN", "BER"), region("LUN", "BER"), region("LUN", "SAN"), region("LUN", "XX"),
          region("GRA", "BER")},
         [](const ScoreTables& t) { EXPECT_EQ(t.mults["ALL"]["ALL"]["ALL"], 4); }},
        {"New Mexico: a fixed station's pairs all count",
         ContestRulesBase::create<NewMexicoQsoPartyInNewMexico>(&fakeLog, QStringLiteral("New Mexico QSO Party In New Mexico")),
         "NewMexicoQsoPartyInNewMexico",
         [](ContestRulesBase& r, ScoreSnapshot& s) {
             r.setRegionMultipliers(std::make_shared<const RegionTable>());
             // Fixed instead of Rover: the flags count as they are, so the repeated pair gives 2.
             s.categoryStation = "Fixed";
         },
         {region("LUN", "BER"), region("LUN", "BER")},
         [](const ScoreTables& t) { EXPECT_EQ(t.mults["ALL"]["ALL"]["ALL"], 2); }},
        {"Virginia: a county sent from 10 times and never received adds one",
         ContestRulesBase::create<VirginiaQsoPartyInVirginia>(&fakeLog, QStringLiteral("Virginia QSO Party In Virginia")),
         "VirginiaQsoPartyInVirginia",
         [](ContestRulesBase& r, ScoreSnapshot& s) {
             r.setRegionMultipliers(std::make_shared<const RegionTable>());
             s.logsQsoModeNames = {"CW"};
         },
         [&] {
             QList<PersistentQso> l;
             // Ten QSOs with the region flag, sent from FFX: 10 multipliers before the class adds
             // its one for FFX.
             for (int i = 0; i < 10; ++i)
                 l.append(region("FFX", "ARL"));
             // Ten QSOs sent from ARL without a flag. ARL was received in the first loop, so it
             // adds nothing.
             for (int i = 0; i < 10; ++i)
                 l.append(qso(QStringLiteral("W%1A").arg(i), 40, "CW", 0, "ARL", "RIC"));
             for (int i = 0; i < 3; ++i)
                 l.append(qso(QStringLiteral("K%1A").arg(i), 40, "CW", 0, "LOU", "RIC"));
             return l;
         }(),
         [](const ScoreTables& t) {
             // FFX adds one; ARL was received; LOU was sent from 3 times only.
             EXPECT_EQ(t.mults["ALL"]["CW"]["Region"], 11);
             EXPECT_EQ(t.mults["ALL"]["CW"]["ALL"], 11);
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreSnapshot s;
        s.event.startDate = QDateTime(QDate(2026, 11, 28), QTime(0, 0), Qt::UTC);
        s.event.duration = 48 * 3600;
        // setUp comes first because it may change the contest's modes, which fill the list below
        // when the case set none.
        c.setUp(*c.rules, s);
        if (s.logsQsoModeNames.isEmpty())
            s.logsQsoModeNames = c.rules->contestQsoModeNames();
        s.rules = c.rules;
        s.qsos.assign(c.qsos.cbegin(), c.qsos.cend());
        c.check(Score::recount(s));
    }
}

// A contest without rules of its own keeps the engine's counts.
TEST(ScoreRecount, PlainContestsKeepTheCounts)
{
    ContestKit::FakeLog fakeLog;
    // Made without naming a class, so the contest name alone must not turn on the WAE weighting.
    // With it the one 80 m country would count 4; here it stays 1.
    auto plain = ContestRulesBase::create(&fakeLog, QStringLiteral("Worked All Europe CW In Europe"));
    plain->setCountryMultipliers(std::make_shared<const CountryTable>());
    EXPECT_FALSE(plain->isWAEDC());
    ScoreSnapshot s;
    s.rules = plain;
    s.event.startDate = QDateTime(QDate(2026, 11, 28), QTime(0, 0), Qt::UTC);
    s.event.duration = 48 * 3600;
    s.logsQsoModeNames = {"CW"};
    const QList<PersistentQso> qsos = {qso("W1AW", 80, "CW", QsoFlag::CountryMultiplier)};
    s.qsos.assign(qsos.cbegin(), qsos.cend());
    const ScoreTables t = Score::recount(s);
    EXPECT_EQ(t.mults["ALL"]["ALL"]["Country"], 1) << "a class named like the contest is no WAE class";
}

TEST(ScoreFormat, GroupsThousands)
{
    // 999 and 1000 are the two sides of the first comma, and -12345 keeps its sign in front of the
    // groups.
    const struct {
        qint64 v;
        const char* s;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-12345, "-12,345"}};
    for (const auto& c : cases)
        EXPECT_EQ(Score::formatGrouped(c.v), QString::fromLatin1(c.s));
}

class ScoreLogTest : public ::testing::Test, public LogFixtureBase {};

TEST_F(ScoreLogTest, RecountsOnTheQueueAndEndsRightWhileLoggingAndDeleting)
{
    rulesTemplate->kinds = {QStringLiteral("Country")};
    auto log = newLog();
    int panelUpdates = 0;
    // The hook is not tied to this log and refers to a local counter, so it is taken out again
    // below before the counter goes away.
    Score::setScorePanelHook([&] { panelUpdates++; });
    for (int i = 0; i < 30; ++i) {
        logQso(*log, QStringLiteral("%1%2AB").arg(QChar(u'A' + i % 26)).arg(i));
        // Deletes from the middle of the log after i = 6, 13, 20 and 27, at index 3, 6, 10 and 13,
        // so the log shrinks between additions.
        if (i % 7 == 6)
            log->deleteQso(log->persistentQsos().at(i / 2).rowId);
    }
    settle();
    Score::setScorePanelHook({});
    EXPECT_GT(panelUpdates, 0);
    const auto t = log->score()->tables();
    EXPECT_EQ(t->qsos["ALL"]["ALL"], log->qsoCount());
    // The expected multiplier count is taken from the flags the log holds at the end. The total is
    // then QSOs times multipliers, which holds because each QSO is worth one point.
    qint64 mults = 0;
    for (const PersistentQso& q : log->persistentQsos())
        mults += q.testFlag(QsoFlag::CountryMultiplier) ? 1 : 0;
    EXPECT_EQ(t->mults["ALL"]["ALL"]["ALL"], mults);
    EXPECT_EQ(log->score()->totalScore(), quint64(log->qsoCount() * mults));
}

TEST_F(ScoreLogTest, UpdateDoesNothingWhileMergingOrWithoutAStartDate)
{
    auto log = newLog();
    logQso(*log, QStringLiteral("K1A"));
    settle();
    // tables() gives a pointer, so the comparisons below ask whether the same tables are still in
    // place, not whether new ones hold equal numbers.
    const auto before = log->score()->tables();
    log->setMerging(true);
    logQso(*log, QStringLiteral("K1B"));
    settle();
    EXPECT_EQ(log->score()->tables(), before);
    // Merging is switched off so that from here on the missing start date is what holds back a
    // recount.
    log->setMerging(false);
    ContestEvent e = log->contestEvent();
    e.startDate = QDateTime();
    QLError err;
    ASSERT_TRUE(log->setContestEvent(e, &err));
    logQso(*log, QStringLiteral("K1C"));
    settle();
    EXPECT_EQ(log->score()->tables(), before);
}

} // namespace
