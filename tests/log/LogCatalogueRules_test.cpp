#include <gtest/gtest.h>

#include "contest/ContestInformation.h"
#include "contest/kit/KitChecks.h"
#include "log/LogContestRules.h"
#include "support/RulesClassName.h"
#include "log/Score.h"
#include "LogTestSupport.h"
#include "support/Positions.h"

// Real contests judged by a real log: every rules hook the log uses (validation, points, dupe and
// multiplier keys, Cabrillo lines) reaches the catalogue's class, which the log asks directly.
namespace {

class LogCatalogueRulesTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override { ContestInformation::sharedContestInformation(); }
    void TearDown() override
    {
        settle();
        ContestInformation::destroyForTesting();
    }

    // A new log of the contest sent as `sent` (its call the station's own), the contest starting
    // at `start` and the clock at the start plus `minutes`.
    LogSession open(const QString& contest, Exchange sent,
                              const QDateTime& start = QDateTime(QDate(2026, 11, 28), QTime(0, 0), Qt::UTC),
                              int minutes = 1)
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), sent.call());
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        LogSession log =
            Log::createNew(path(QStringLiteral("log %1.ql-binary").arg(++m_files)), contest, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        if (!log)
            return log;
        EXPECT_TRUE(log->setCategorySentExchange(sent, &error));
        // This year's dates come from the contest calendar; here the period is set as the
        // operator would set it.
        ContestEvent event = log->contestEvent();
        event.startDate = start;
        event.duration = 48 * 3600;
        EXPECT_TRUE(log->setContestEvent(event, &error));
        profile.clock().setNow(start.addSecs(60 * minutes));
        return log;
    }
    static Exchange exchange(const QString& call, const QString& info = {}, const QString& zone = {})
    {
        Exchange x;
        x.setCall(call);
        x.setInfo(info);
        x.setZone(zone);
        return x;
    }
    // Types the received exchange into the run line and logs it.
    void log(Log& log, uint band, const Exchange& received, const QString& mode = QStringLiteral("CW"),
             const QString& sentSerial = {})
    {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        e->qso().receivedExchange = received;
        e->qso().sentExchange.setSerial(sentSerial);
        e->qso().setModeKeepingReports(mode);
        e->qso().setTransmitFrequency(band == 20 ? 14025000 : frequencyForBand(band));
        positionOf(log)->logQsoForController(e);
        profile.clock().advance(60);
    }
    static QString className(const Log& log)
    {
        const ContestRulesBase* made = log.contestRules();
        return made ? rulesClassName(*made) : QString();
    }

    void rescoreCopies(int qsos, quint64* copies);

    ContestKit::KitCountries countries;
    int m_files = 0;
};

TEST_F(LogCatalogueRulesTest, CqwwPointsMultipliersScoreAndCabrilloThroughTheLog)
{
    Exchange sent = exchange(QStringLiteral("DL1ABC"), {}, QStringLiteral("14"));
    auto cqww = open(QStringLiteral("CQ World Wide DX Contest CW"), sent);
    ASSERT_TRUE(cqww);
    EXPECT_EQ(className(*cqww), QStringLiteral("CQWW"));

    struct Row {
        const char* call;
        const char* zone;
        uint band;
        quint32 flagsSet;
        quint32 flagsClear;
    };
    const Row rows[] = {
        {"DL2XYZ", "14", 20, QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier | QsoFlag::ZeroPoint, 0},
        {"F5XYZ", "14", 20, QsoFlag::CountryMultiplier, QsoFlag::ZoneMultiplier},
        {"W1XYZ", "5", 20, QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier, 0},
        {"JA1XYZ", "25", 20, QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier, 0},
        {"W1XYZ", "5", 40, QsoFlag::CountryMultiplier | QsoFlag::ZoneMultiplier, QsoFlag::Duplicate},
        {"W1XYZ", "5", 40, QsoFlag::Duplicate, QsoFlag::AnyMultiplier},
    };
    for (const Row& r : rows)
        log(*cqww, r.band, exchange(QString::fromLatin1(r.call), {}, QString::fromLatin1(r.zone)));
    ASSERT_EQ(cqww->qsoCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const PersistentQso& q = cqww->persistentQsos().at(i);
        EXPECT_EQ(q.flags & rows[i].flagsSet, rows[i].flagsSet) << i;
        EXPECT_EQ(q.flags & rows[i].flagsClear, 0u) << i;
        EXPECT_FALSE(q.isSuspectQso()) << i;
    }
    settle();
    EXPECT_EQ(cqww->score()->totalScore(), 90u);

    // The rules write the QSO lines; the log gives them its QSOs and its category.
    const QStringList lines = cqww->cabrilloQsoLines().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_GOLDEN(
        QStringLiteral("QSO: 14025 CW 2026-11-28 0003 DL1ABC        599 14     W1XYZ         599 05    "),
        lines.at(2));
    const QString category = cqww->cabrilloCategoryLines();
    EXPECT_TRUE(category.startsWith(QStringLiteral("CALLSIGN: DL1ABC\n"))) << category.toStdString();
    EXPECT_TRUE(category.contains(QStringLiteral("CATEGORY-MODE: CW\n"))) << category.toStdString();
    EXPECT_TRUE(category.contains(QStringLiteral("CATEGORY-BAND: ALL\n"))) << category.toStdString();
}

// The score and the cumulative rates of a QSO just logged are counted while the disk writes it,
// and reach their readers only once the event loop turns after the logging, as one new table
// each: never half-way through the logging, never before the QSO is on the disk.
TEST_F(LogCatalogueRulesTest, TheScoreAndRatesOfALoggedQsoArePublishedAfterTheLogging)
{
    auto cqww = open(QStringLiteral("CQ World Wide DX Contest CW"),
                     exchange(QStringLiteral("DL1ABC"), {}, QStringLiteral("14")));
    ASSERT_TRUE(cqww);
    log(*cqww, 20, exchange(QStringLiteral("W1XYZ"), {}, QStringLiteral("5")));
    settle();
    const quint64 before = cqww->score()->totalScore();
    const int passesBefore = cqww->rateTracker().cumulativePassCount();
    const qint64 wholeBefore = cqww->score()->wholeLogCounts();
    int published = 0, rates = 0;
    QObject::connect(cqww->score(), &Score::updated, [&] { ++published; });
    QObject::connect(&cqww->rateTracker(), &RateTracker::cumulativeRatesChanged, [&] { ++rates; });
    log(*cqww, 20, exchange(QStringLiteral("JA1XYZ"), {}, QStringLiteral("25")));
    EXPECT_EQ(published, 0);
    EXPECT_EQ(rates, 0);
    EXPECT_EQ(cqww->score()->totalScore(), before);
    settle();
    EXPECT_EQ(published, 1);
    EXPECT_EQ(rates, 1);
    EXPECT_EQ(cqww->rateTracker().cumulativePassCount(), passesBefore + 1);
    EXPECT_EQ(cqww->score()->totalScore(), 6u * 4u); // 2 QSOs of 3 points; 2 countries, 2 zones
    EXPECT_EQ(cqww->score()->wholeLogCounts(), wholeBefore); // added to the counts kept
}

// Rules whose modes or bands change after the score counted the log: the next QSO logged is
// counted with the log again, in the rules' new shape, never into the counts kept for the old
// one (a mode or band past their end would be written outside them).
TEST_F(LogCatalogueRulesTest, AQsoLoggedAfterTheRulesChangedTheirModesIsCountedInTheirNewShape)
{
    auto cqww = open(QStringLiteral("CQ World Wide DX Contest CW"),
                     exchange(QStringLiteral("DL1ABC"), {}, QStringLiteral("14")));
    ASSERT_TRUE(cqww);
    log(*cqww, 20, exchange(QStringLiteral("W1XYZ"), {}, QStringLiteral("5")));
    settle();
    const qint64 wholeBefore = cqww->score()->wholeLogCounts();
    cqww->contestRules()->setContestQsoModeNames({QStringLiteral("SSB"), QStringLiteral("CW")});
    log(*cqww, 10, exchange(QStringLiteral("JA1XYZ"), {}, QStringLiteral("25")));
    settle();
    EXPECT_EQ(cqww->score()->wholeLogCounts(), wholeBefore + 1);
    const std::shared_ptr<const ScoreTables> logged = cqww->score()->tables();
    EXPECT_EQ(logged->qsos.value(QStringLiteral("10m")).value(QStringLiteral("CW")), 1);
    EXPECT_EQ(logged->qsos.value(QStringLiteral("20m")).value(QStringLiteral("CW")), 1);
    EXPECT_EQ(logged->qsos.value(QStringLiteral("ALL")).value(QStringLiteral("CW")), 2);
    cqww->score()->update(*cqww);
    settle();
    const std::shared_ptr<const ScoreTables> whole = cqww->score()->tables();
    EXPECT_EQ(logged->qsos, whole->qsos);
    EXPECT_EQ(logged->points, whole->points);
    EXPECT_EQ(logged->mults, whole->mults);
    EXPECT_EQ(logged->totalScore, whole->totalScore);
}

// The QSO copies one rescore of a CQ World Wide log of kQsos stored QSOs makes, through the
// catalogue's class and the real country file.
void LogCatalogueRulesTest::rescoreCopies(int kQsos, quint64* copies)
{
    // The rules judge the log's own QSOs: a rescore copies each QSO a bounded number of times
    // (its row while it is judged, the score's snapshot), never once per question asked.
    ASSERT_TRUE(countries.loaded());
    QString file;
    {
        auto log = open(QStringLiteral("CQ World Wide DX Contest CW"),
                        exchange(QStringLiteral("DL1ABC"), {}, QStringLiteral("14")));
        ASSERT_TRUE(log);
        file = path(QStringLiteral("log %1.ql-binary").arg(m_files));
        // Stations of the kit's country file with their own zones; each call comes back on
        // every band more than once.
        const struct {
            const char* prefix;
            const char* zone;
        } stations[] = {{"W1", "5"}, {"DL2", "14"}, {"F5", "14"}, {"JA1", "25"}};
        const uint bands[] = {160, 80, 40, 20, 15, 10};
        QLError e;
        ASSERT_TRUE(log->store().begin(&e));
        for (int i = 0; i < kQsos; ++i) {
            PersistentQso q;
            q.identifier = QUuid::createUuid();
            q.timeStamp = profile.clock().now().addSecs(i);
            q.setTransmitFrequency(bands[i % 6] == 20 ? 14025000 : frequencyForBand(bands[i % 6]));
            q.receivedExchange.setCall(QStringLiteral("%1X%2").arg(QLatin1String(stations[i % 4].prefix)).arg(i % 20));
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.receivedExchange.setZone(QLatin1String(stations[i % 4].zone));
            q.sentExchange.setReport(QStringLiteral("599"));
            q.sentExchange.setZone(QStringLiteral("14"));
            ASSERT_TRUE(log->store().insertQso(q, &e));
        }
        ASSERT_TRUE(log->store().commit(&e));
        log->close();
    }
    LogEnvironment env = this->env();
    env.rulesFactory = &LogContestRules::fromCatalogue;
    QLError e;
    LogSession log = Log::openFile(file, env, &e);
    ASSERT_TRUE(log) << e.recoverySuggestion.toStdString();
    settle();
    ASSERT_EQ(log->qsoCount(), kQsos);

    const quint64 before = TransientQso::copiesMade();
    log->rescoreLog();
    settle();
    *copies = TransientQso::copiesMade() - before;
}

TEST_F(LogCatalogueRulesTest, ARescoreAsksTheRulesOfEachQsoInPlace)
{
    quint64 copies = 0;
    rescoreCopies(300, &copies);
    EXPECT_LE(copies, quint64(3 * 300)) << copies << " copies for 300 QSOs";
}

// Ten thousand QSOs, each asked a dozen questions (validity, points, dupe key, two multiplier
// kinds and their keys, completeness, zone, period): no question copies the QSO, so the count
// stays at the few copies of each QSO the rescore itself makes.
TEST_F(LogCatalogueRulesTest, ARescoreOfTenThousandQsosCopiesNoQsoPerQuestion)
{
    constexpr int kQsos = 10000;
    quint64 copies = 0;
    rescoreCopies(kQsos, &copies);
    EXPECT_LE(copies, quint64(3 * kQsos)) << copies << " copies for " << kQsos << " QSOs";
}

// What the log reads of its rules is the class's own answer, contest by contest.
TEST_F(LogCatalogueRulesTest, TheLogReadsTheClassesOwnTraits)
{
    struct Case {
        const char* contest;
        const char* own;
    };
    const Case cases[] = {{"CQ World Wide DX Contest CW", "DL1ABC"},
                          {"ARRL Sweepstakes CW", "W1XYZ"},
                          {"North American QSO Party CW", "W1XYZ"},
                          {"ARRL 10 Meter Contest In K/VE", "W1XYZ"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contest);
        auto log = open(QString::fromLatin1(c.contest), exchange(QString::fromLatin1(c.own)));
        ASSERT_TRUE(log);
        const ContestRulesBase* made = log->contestRules();
        ASSERT_TRUE(made);
        const ContestRulesBase& rules = *made;
        const ContestRulesBase& seen = *log->contestRules();
        EXPECT_EQ(seen.contestMultTypeNames(), rules.contestMultTypeNames());
        EXPECT_EQ(seen.activeQsoEntryFieldTags(), rules.activeQsoEntryFieldTags());
        EXPECT_EQ(seen.activeSentExchangeFieldTags(), rules.activeSentExchangeFieldTags());
        EXPECT_EQ(seen.contestQsoModeNames(), rules.contestQsoModeNames());
        EXPECT_EQ(seen.contestBands().size(), rules.contestBands().size());
        EXPECT_EQ(seen.hasRovers(), rules.hasRovers());
        EXPECT_EQ(seen.checkIsAge(), rules.checkIsAge());
        EXPECT_EQ(seen.infoMightBeSerial(), rules.infoMightBeSerial());
        EXPECT_EQ(seen.infoMightBeCounties(), rules.infoMightBeCounties());
        EXPECT_EQ(seen.multipliersAreOnePerQso(), rules.multipliersAreOnePerQso());
        EXPECT_EQ(seen.multipliersArePerMode(), rules.multipliersArePerMode());
        EXPECT_EQ(seen.scoreIsInsideOut(), rules.scoreIsInsideOut());
        EXPECT_EQ(seen.countryMultiplierLimit(), rules.countryMultiplierLimit());
        EXPECT_EQ(seen.regionMultiplierCodes().size(),
                  rules.regionMultipliers() ? rules.regionMultipliers()->size() : 0);
        EXPECT_EQ(seen.mandatoryOffPeriods().size(), rules.mandatoryOffPeriods().size());
    }
}

// A QSO once suspect is judged afresh when edited: the rules never see the old suspect mark.
TEST_F(LogCatalogueRulesTest, AnEditedSuspectQsoIsJudgedAfresh)
{
    auto cqww = open(QStringLiteral("CQ World Wide DX Contest CW"),
                     exchange(QStringLiteral("DL1ABC"), {}, QStringLiteral("14")));
    ASSERT_TRUE(cqww);
    Exchange w1 = exchange(QStringLiteral("W1XYZ"), {}, QStringLiteral("5"));
    QsoEntryController* e = positionOf(cqww)->entryControllerForRun();
    e->qso().notes = QStringLiteral("x-qso");
    log(*cqww, 20, w1);
    ASSERT_EQ(cqww->qsoCount(), 1);
    PersistentQso edited = cqww->persistentQsos().first();
    EXPECT_TRUE(edited.isSuspectQso());
    EXPECT_FALSE(edited.testFlag(QsoFlag::CountryMultiplier));

    edited.notes.clear();
    QLError error;
    ASSERT_TRUE(cqww->changeQso(edited, false, &error)) << error.recoverySuggestion.toStdString();
    const PersistentQso& now = cqww->persistentQsos().first();
    EXPECT_FALSE(now.isSuspectQso());
    EXPECT_TRUE(now.testFlag(QsoFlag::CountryMultiplier));
    EXPECT_TRUE(now.testFlag(QsoFlag::ZoneMultiplier));
    EXPECT_TRUE(cqww->isWorkedCall(QStringLiteral("W1XYZ")));
}

TEST_F(LogCatalogueRulesTest, SweepstakesValidationDupesSectionsAndDeletion)
{
    Exchange sent = exchange(QStringLiteral("W1XYZ"), QStringLiteral("CT"));
    sent.setPrecedence(QStringLiteral("A"));
    sent.setCheck(QStringLiteral("72"));
    auto ss = open(QStringLiteral("ARRL Sweepstakes CW"), sent,
                   QDateTime(QDate(2026, 11, 7), QTime(21, 0), Qt::UTC));
    ASSERT_TRUE(ss);
    EXPECT_EQ(className(*ss), QStringLiteral("ARRLSweepstakes"));
    EXPECT_EQ(ss->category().mode, QStringLiteral("CW"));

    auto ssExchange = [](const char* call, const char* serial, const char* section) {
        Exchange x = exchange(QString::fromLatin1(call), QString::fromLatin1(section));
        x.setSerial(QString::fromLatin1(serial));
        x.setPrecedence(QStringLiteral("B"));
        x.setCheck(QStringLiteral("99"));
        return x;
    };
    log(*ss, 20, ssExchange("K5XYZ", "1234", "STX"), QStringLiteral("CW"), QStringLiteral("7"));
    log(*ss, 40, ssExchange("K5XYZ", "12", "STX"));
    log(*ss, 40, ssExchange("KL7XYZ", "3", "AK"));
    log(*ss, 40, ssExchange("KP4XYZ", "4", "PR"));
    log(*ss, 80, ssExchange("VE7XYZ", "5", "BC"));
    log(*ss, 80, ssExchange("DL1ABC", "6", "DX"));
    ASSERT_EQ(ss->qsoCount(), 6);
    const QList<PersistentQso>& q = ss->persistentQsos();
    EXPECT_TRUE(q.at(0).testFlag(QsoFlag::RegionMultiplier));
    EXPECT_TRUE(q.at(1).isDuplicateQso()) << "one QSO per station, whatever the band";
    for (int i : {2, 3, 4})
        EXPECT_TRUE(q.at(i).testFlag(QsoFlag::RegionMultiplier)) << i;
    EXPECT_TRUE(q.at(5).isSuspectQso()) << "a DX station may not take part";
    EXPECT_EQ(q.at(0).sentExchange.serial(), QStringLiteral("7"));
    EXPECT_EQ(q.at(1).sentExchange.serial(), QStringLiteral("1"));
    settle();
    EXPECT_EQ(ss->score()->totalScore(), 32u);

    EXPECT_GOLDEN(
        QStringLiteral("QSO: 14025 CW 2026-11-07 2101 W1XYZ         7 A 72 CT  K5XYZ      1234 B 99 STX\n"),
        ss->cabrilloQsoLines().section(u'\n', 0, 0) + u'\n');

    // Deleting the first K5XYZ QSO leaves the second one as the station's QSO and STX worked.
    ASSERT_TRUE(ss->deleteQso(q.at(0).rowId));
    ASSERT_EQ(ss->qsoCount(), 5);
    EXPECT_FALSE(ss->persistentQsos().at(0).isDuplicateQso());
    EXPECT_TRUE(ss->persistentQsos().at(0).testFlag(QsoFlag::RegionMultiplier));
    settle();
    EXPECT_EQ(ss->score()->totalScore(), 32u);
}

TEST_F(LogCatalogueRulesTest, GeneralLoggingCountsCountriesOnceTheCountryFileIsKnown)
{
    auto general = open(QStringLiteral("General Logging"), exchange(QStringLiteral("W1XYZ")));
    ASSERT_TRUE(general);
    EXPECT_EQ(className(*general), QStringLiteral("GeneralLogging"));
    log(*general, 40, exchange(QStringLiteral("K1ABC")));
    log(*general, 40, exchange(QStringLiteral("K1ABC")));
    log(*general, 20, exchange(QStringLiteral("K1ABC")));
    log(*general, 20, exchange(QStringLiteral("DL1ABC")));
    const QList<PersistentQso>& q = general->persistentQsos();
    ASSERT_EQ(q.size(), 4);
    for (const PersistentQso& p : q)
        EXPECT_FALSE(p.isSuspectQso()) << p.receivedExchange.call().toStdString();
    EXPECT_TRUE(q.at(0).testFlag(QsoFlag::CountryMultiplier));
    EXPECT_TRUE(q.at(1).isDuplicateQso());
    EXPECT_TRUE(q.at(2).testFlag(QsoFlag::CountryMultiplier)) << "countries count per band";
    EXPECT_TRUE(q.at(3).testFlag(QsoFlag::CountryMultiplier));
    EXPECT_TRUE(general->workedSets().mults[0].contains(QStringLiteral("K_40CW")));
}

// A call no country of the country file holds is suspect ("Unable to determine country"), in
// General Logging as in every contest with country multipliers: what a log sees when the program
// has no country file at all.
TEST_F(LogCatalogueRulesTest, GeneralLoggingWithoutACountryForTheCallMarksItSuspect)
{
    auto general = open(QStringLiteral("General Logging"), exchange(QStringLiteral("W1XYZ")));
    ASSERT_TRUE(general);
    log(*general, 40, exchange(QStringLiteral("QQ1ABC")));
    ASSERT_EQ(general->qsoCount(), 1);
    EXPECT_TRUE(general->persistentQsos().first().isSuspectQso());
    EXPECT_FALSE(general->isWorkedCall(QStringLiteral("QQ1ABC")));
}


// Logging adds each new QSO to the score's counts. After every QSO of scripted logs of real
// contests, the score equals a whole recount of the log, by the log's compact projection and by
// the QSO records themselves: dupes, suspects, several bands and modes, rovers, a multiplier
// worked again, QSOs before and after the contest period.
TEST_F(LogCatalogueRulesTest, ScoreAfterEachLoggedQsoEqualsAWholeRecount)
{
    struct Step {
        uint band;
        const char* call;
        const char* info;
        const char* zone;
        const char* mode;
        int minutesLater; // the clock moved before the QSO (negative: back in time)
        bool xQso;        // logged with the "x-qso" note, which makes it suspect
    };
    struct Script {
        const char* contest;
        const char* own;
        const char* sentInfo;
        const char* sentZone;
        const char* station; // the category station
        bool rovers;         // the class told that its stations may be rovers
        qint64 wholeCounts;  // whole-log counts the logging starts (where it changed an earlier row)
        std::vector<Step> steps;
    };
    const Script scripts[] = {
        {"CQ World Wide DX Contest CW", "DL1ABC", "", "14", "", false, 1,
         {{20, "DL2XYZ", "", "14", "CW", 0, false},
          {20, "F5XYZ", "", "14", "CW", 0, false},
          {20, "W1XYZ", "", "5", "CW", 0, false},
          {20, "W1XYZ", "", "5", "CW", 0, false},   // dupe
          {40, "W1XYZ", "", "5", "CW", 0, false},   // the same multipliers on another band
          {15, "JA1XYZ", "", "25", "CW", 0, true},  // suspect
          {40, "K1ABC", "", "5", "CW", 0, false},
          {80, "DL3XYZ", "", "14", "CW", -180, false},     // before the start: inserted first
          {10, "W2XYZ", "", "5", "CW", 52 * 60, false}}}, // after the end
        {"General Logging", "W1XYZ", "", "", "", false, 1,
         {{40, "K1ABC", "", "", "CW", 0, false},
          {40, "K1ABC", "", "", "CW", 0, false}, // dupe
          {40, "K1ABC", "", "", "SSB", 0, false},
          {20, "DL1ABC", "", "", "SSB", 0, false},
          {20, "K1ABC", "", "", "CW", 0, false},
          {20, "QQ1ABC", "", "", "CW", 0, false}, // no country: suspect
          {15, "G3ABC", "", "", "SSB", 0, true},
          {40, "F5ABC", "", "", "CW", -180, false},
          {10, "JA1ABC", "", "", "SSB", 52 * 60, false}}},
        {"New Mexico QSO Party In New Mexico", "K5XYZ", "BER", "", "Rover", true, 2,
         {{20, "K5ABC", "CAT", "", "CW", 0, false},
          {20, "K5ABC", "CAT", "", "CW", 0, false}, // dupe
          {40, "K5ABC", "CAT", "", "SSB", 0, false},
          {20, "W5ABC", "SFE", "", "SSB", 0, false},
          {20, "K5ABC", "CHA", "", "CW", 0, false}, // a new county: K5ABC is a rover
          {40, "N5ABC/R", "LEA", "", "CW", 0, false},
          {20, "W5ABC", "SFE", "", "CW", 0, false},
          {15, "K5DEF", "EDD", "", "SSB", 0, true},
          {40, "W5DEF", "OTE", "", "CW", -180, false},
          {10, "K5GHI", "LUN", "", "CW", 52 * 60, false}}},
    };
    auto expectSame = [](const ScoreTables& a, const ScoreTables& b) {
        EXPECT_EQ(a.qsos, b.qsos);
        EXPECT_EQ(a.points, b.points);
        EXPECT_EQ(a.mults, b.mults);
        EXPECT_EQ(a.dupes, b.dupes);
        EXPECT_EQ(a.suspects, b.suspects);
        EXPECT_EQ(a.outsidePeriod, b.outsidePeriod);
        EXPECT_EQ(a.bonusPoints, b.bonusPoints);
        EXPECT_EQ(a.totalScore, b.totalScore);
        EXPECT_EQ(a.scoreString, b.scoreString);
        EXPECT_EQ(a.informationString, b.informationString);
        EXPECT_EQ(a.diagnostics, b.diagnostics);
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.contest);
        Exchange sent = exchange(QString::fromLatin1(script.own), QString::fromLatin1(script.sentInfo),
                                QString::fromLatin1(script.sentZone));
        auto l = open(QString::fromLatin1(script.contest), sent);
        ASSERT_TRUE(l);
        QLError error;
        if (*script.station) {
            ContestCategory category = l->category();
            category.station = QString::fromLatin1(script.station);
            ASSERT_TRUE(l->setCategory(category, &error)) << error.recoverySuggestion.toStdString();
        }
        if (script.rovers) {
            ContestRulesBase* made = l->contestRules();
            ASSERT_TRUE(made);
            made->setHasRovers(true);
        }
        l->rescoreLog(); // the period and category as set
        settle();
        const qint64 wholeBefore = l->score()->wholeLogCounts();
        Score skeleton;
        skeleton.configure(*l->contestRules());
        int index = 0;
        for (const Step& step : script.steps) {
            SCOPED_TRACE(testing::Message() << "QSO " << index++ << " " << step.call);
            profile.clock().setNow(profile.clock().now().addSecs(60 * step.minutesLater));
            positionOf(l)->entryControllerForRun()->qso().notes = step.xQso ? QStringLiteral("x-qso") : QString();
            log(*l, step.band,
                exchange(QString::fromLatin1(step.call), QString::fromLatin1(step.info),
                         QString::fromLatin1(step.zone)),
                QString::fromLatin1(step.mode));
            settle();
            const ScoreTables logged = *l->score()->tables();

            Score whole;
            whole.configure(*l->contestRules());
            whole.update(*l);
            settle();
            expectSame(logged, *whole.tables());

            ScoreSnapshot s;
            s.rules = l->sharedRules();
            s.qsos.assign(l->persistentQsos().cbegin(), l->persistentQsos().cend());
            s.event = l->contestEvent();
            s.isWaedc = l->isWAEDCContest();
            s.categoryPower = l->category().power;
            s.categoryStation = l->category().station;
            s.logsQsoModeNames = l->logsQsoModeNames();
            s.base = *skeleton.tables();
            expectSame(logged, Score::recount(s));
        }
        EXPECT_EQ(l->qsoCount(), qsizetype(script.steps.size()));
        EXPECT_EQ(l->score()->wholeLogCounts() - wholeBefore, script.wholeCounts)
            << "logging recounts the whole log only when it changed an earlier row";
        // The scripts reach what they are meant to reach.
        const ScoreTables& t = *l->score()->tables();
        EXPECT_GT(t.dupes["ALL"], 0);
        EXPECT_GT(t.suspects["ALL"], 0);
        EXPECT_GE(t.outsidePeriod["ALL"], 2);
        EXPECT_GT(t.mults["ALL"]["ALL"]["ALL"], 0);
        EXPECT_GT(t.totalScore, 0u);
        if (script.rovers) {
            const auto& rows = l->persistentQsos();
            EXPECT_GE(std::count_if(rows.cbegin(), rows.cend(), [](const PersistentQso& q) { return q.isRover(); }),
                      4);
        }
    }
}

} // namespace
