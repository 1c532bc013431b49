#include <gtest/gtest.h>

#include "log/Score.h"
#include "log/LogTestSupport.h"

namespace {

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

ScoreSnapshot snapshot(std::shared_ptr<TestRules> rules, QList<PersistentQso> qsos)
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
        std::function<void(TestRules&, ScoreSnapshot&)> setUp;
        QList<PersistentQso> qsos;
        std::function<void(const ScoreTables&)> check;
    } cases[] = {
        {"minus one counted, adds nothing",
         [](TestRules& r, ScoreSnapshot&) {
             r.pointsByCall = {{"M1NUS", -1}};
         },
         {qso("M1NUS", 40, "CW"), qso("K1A", 40, "CW")},
         [](const ScoreTables& t) {
             EXPECT_EQ(t.qsos["40m"]["CW"], 2);
             EXPECT_EQ(t.points["40m"]["CW"], 1);
             EXPECT_EQ(t.totalScore, 1u);
         }},
        {"outside bands and modes count nowhere",
         [](TestRules& r, ScoreSnapshot&) { r.kinds = {"Country"}; },
         {qso("K1A", 10, "CW", C), qso("K1B", 40, "FM", C), qso("K1C", 40, "CW", C)},
         [](const ScoreTables& t) {
             EXPECT_EQ(t.qsos["ALL"]["ALL"], 1);
             EXPECT_EQ(t.points["ALL"]["ALL"], 1);
             EXPECT_EQ(t.mults["ALL"]["ALL"]["ALL"], 1);
             EXPECT_FALSE(t.qsos.contains("10m"));
         }},
        {"no multipliers formats the points sum",
         [](TestRules& r, ScoreSnapshot&) {
             r.pointsByCall = {{"BIG", 1234566}};
         },
         {qso("BIG", 20, "CW"), qso("K1A", 20, "SSB")},
         [](const ScoreTables& t) {
             EXPECT_EQ(t.informationString, QStringLiteral("Score: 1,234,567"));
             EXPECT_EQ(t.scoreString, QStringLiteral("1,234,567"));
         }},
        {"QRP power factor triples",
         [](TestRules& r, ScoreSnapshot& s) {
             r.kinds = {"Country"};
             r.power = {{"High", 1}, {"Low", 2}, {"QRP", 3}};
             r.bonus = 5;
             s.categoryPower = "QRP";
         },
         {qso("K1A", 40, "CW", C), qso("W1A", 40, "CW", C), qso("K1B", 40, "CW")},
         [](const ScoreTables& t) {
             EXPECT_EQ(t.totalScore, 3u * 2u * 3u + 5u);
             EXPECT_EQ(t.informationString, QStringLiteral("Score: 23  Bonus: 5"));
         }},
        {"unknown power text weighs 1 with a warning",
         [](TestRules& r, ScoreSnapshot& s) {
             r.kinds = {"Country"};
             r.power = {{"High", 1}, {"Low", 2}, {"QRP", 3}};
             s.categoryPower = "MEDIUM";
         },
         {qso("K1A", 40, "CW", C), qso("K1B", 40, "CW")},
         [](const ScoreTables& t) {
             EXPECT_EQ(t.totalScore, 2u);
             ASSERT_FALSE(t.diagnostics.isEmpty());
             EXPECT_TRUE(t.diagnostics.first().startsWith(QStringLiteral("Warning: ")));
         }},
        {"single-mode CW log counts CW only",
         [](TestRules& r, ScoreSnapshot& s) {
             r.kinds = {"Country"};
             s.logsQsoModeNames = {"CW"};
         },
         {qso("K1A", 40, "CW", C), qso("W1A", 40, "SSB", C), qso("K2A", 40, "SSB")},
         [](const ScoreTables& t) {
             EXPECT_EQ(t.totalScore, 1u);
             EXPECT_EQ(t.informationString, QStringLiteral("Score: 1  1 mult = 1.0 Qs"));
         }},
        {"WAE QTCs add to the points",
         [](TestRules& r, ScoreSnapshot& s) {
             r.kinds = {"Country"};
             r.rule = LogRules::ScoreRule::Waedc;
             r.bands = {80, 40, 20, 15, 10};
             r.pointsByCall = {{"DL1A", 99}};
             s.isWaedc = true;
             s.qtcCount = 10;
         },
         {qso("DL1A", 80, "CW", C), qso("OK1A", 20, "CW")},
         [](const ScoreTables& t) {
             EXPECT_EQ(t.mults["ALL"]["ALL"]["Country"], 4);
             EXPECT_EQ(t.totalScore, (10u + 100u) * 4u);
             EXPECT_EQ(t.informationString, QStringLiteral("Score: 440  QTCs: 10"));
         }},
        {"country limit",
         [](TestRules& r, ScoreSnapshot&) {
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
             EXPECT_EQ(t.mults["ALL"]["ALL"]["Country"], 10);
             EXPECT_EQ(t.mults["ALL"]["ALL"]["ALL"], 11);
             EXPECT_EQ(t.totalScore, 12u * 11u);
         }},
        {"negative total clamps to zero",
         [](TestRules& r, ScoreSnapshot&) { r.bonus = -100; },
         {qso("K1A", 40, "CW")},
         [](const ScoreTables& t) {
             EXPECT_EQ(t.totalScore, 0u);
             EXPECT_EQ(t.scoreString, QStringLiteral("0"));
         }},
        {"dupes and suspects per band",
         [](TestRules&, ScoreSnapshot&) {},
         {qso("K1A", 40, "CW"), qso("K1A", 40, "CW", QsoFlag::Duplicate),
          qso("K1B", 20, "CW", QsoFlag::Duplicate | QsoFlag::Suspect)},
         [](const ScoreTables& t) {
             EXPECT_EQ(t.dupes["40m"], 1);
             EXPECT_EQ(t.dupes["ALL"], 2);
             EXPECT_EQ(t.suspects["20m"], 1);
             EXPECT_EQ(t.qsos["ALL"]["ALL"], 1);
         }},
        {"New Mexico rover repeats",
         [](TestRules& r, ScoreSnapshot& s) {
             r.kinds = {"Region"};
             r.rule = LogRules::ScoreRule::NewMexicoInState;
             s.categoryStation = "Rover";
             Score::setNewMexicoCountyTable([](const QString& c) { return c == u"BER" || c == u"SAN"; });
         },
         {qso("K1A", 40, "CW", QsoFlag::RegionMultiplier, "LUN", "BER"),
          qso("K1B", 20, "CW", QsoFlag::RegionMultiplier, "LUN", "BER"),
          qso("K1C", 20, "CW", QsoFlag::RegionMultiplier, "LUN", "SAN"),
          qso("K1D", 20, "CW", QsoFlag::RegionMultiplier, "LUN", "XX")},
         [](const ScoreTables& t) { EXPECT_EQ(t.mults["ALL"]["ALL"]["ALL"], 3); }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rules = std::make_shared<TestRules>();
        ScoreSnapshot s = snapshot(rules, {});
        c.setUp(*rules, s);
        s.qsos.assign(c.qsos.cbegin(), c.qsos.cend());
        s.logsQsoModeNames =
            s.logsQsoModeNames == QStringList{"CW", "SSB"} ? rules->modes : s.logsQsoModeNames;
        c.check(Score::recount(s));
        Score::setNewMexicoCountyTable({});
    }
}

TEST(ScoreFormat, GroupsThousands)
{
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
    Score::setScorePanelHook([&] { panelUpdates++; });
    for (int i = 0; i < 30; ++i) {
        logQso(*log, QStringLiteral("%1%2AB").arg(QChar(u'A' + i % 26)).arg(i));
        if (i % 7 == 6)
            log->deleteQso(log->persistentQsos().at(i / 2).rowId);
    }
    settle();
    Score::setScorePanelHook({});
    EXPECT_GT(panelUpdates, 0);
    const auto t = log->score()->tables();
    EXPECT_EQ(t->qsos["ALL"]["ALL"], log->qsoCount());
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
    const auto before = log->score()->tables();
    log->setMerging(true);
    logQso(*log, QStringLiteral("K1B"));
    settle();
    EXPECT_EQ(log->score()->tables(), before);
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
