// QSO parties of the West to the Midwest judged and scored by a real log: bonus stations read
// from the operator's file in the test profile, the county-activation bonus, Kentucky's other
// multipliers and bad information kept in the log.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "contest/ContestInformation.h"
#include "contest/definitions/QsoPartyBonusStations.h"
#include "contest/kit/KitChecks.h"
#include "log/LogContestRules.h"
#include "platform/StatusLog.h"
#include "LogTestSupport.h"
#include "support/Positions.h"

namespace {

// One row of a test table. The pointers refer to string literals, so rows can be copied freely;
// band is in metres and is turned into a frequency when the QSO is logged.
struct PartyQso {
    const char* call;
    uint band;
    const char* mode;
    const char* info;
};

// Plays short lists of QSOs into logs with real catalogue rules. scoreOf() does the whole round of
// opening, logging and scoring; tests that change something midway use open(), sendFrom() and
// logPartyQso() themselves.
class QsoPartyLogWestToMidwestTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        ContestInformation::sharedContestInformation();
        // Without this, a problem already reported in an earlier test would stay silent, and the
        // tests that expect one status line would find none.
        QsoPartyBonusStations::forgetReportedProblemsForTesting();
        QFile shipped(QStringLiteral(QL_TEST_SOURCE_DIR "/../resources/data/qso-party-bonus-stations.json"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        write(profile.resourceFolder(), shipped.readAll());
        // The operator's file names two stations for Colorado and one for Kentucky, the ones the
        // first test works.
        write(profile.supportFolder(), R"({"format": 1, "parties": {"COQP": ["W0YYY", "K0YYY"], "KYQP": ["K4KYA"]}})");
        settle();
        // Cleared last, after settle(), so the tests count only lines caused by their own logs.
        StatusLog::shared().clear();
    }
    void TearDown() override
    {
        settle();
        ContestInformation::destroyForTesting();
    }

    // An assertion that fails here ends just this function; the test goes on with whatever file is
    // in the folder.
    static void write(const QString& folder, const QByteArray& bytes)
    {
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QsoPartyBonusStations::fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Returns an empty session if the log cannot be created, with the failure already recorded, so
    // callers test the result before use.
    LogSession open(const QString& contest, const QString& call, const QString& info,
                              const QString& power = QStringLiteral("High"))
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), call);
        LogEnvironment e = env();
        // Has to be set before createNew(), which receives this environment and with it the source
        // of the rules.
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        LogSession log = Log::createNew(path(QStringLiteral("party %1.ql-binary").arg(++m_files)), contest, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        if (!log)
            return log;
        sendFrom(*log, call, info);
        ContestCategory category = log->category();
        category.power = power;
        EXPECT_TRUE(log->setCategory(category, &error)) << error.recoverySuggestion.toStdString();
        return log;
    }
    // Separate from open() so that a test can move the station to another county while its log is
    // open. QSOs logged afterwards carry the new information; those already stored keep theirs.
    static void sendFrom(Log& log, const QString& call, const QString& info)
    {
        Exchange sent;
        sent.setCall(call);
        sent.setInfo(info);
        QLError error;
        EXPECT_TRUE(log.setCategorySentExchange(sent, &error)) << error.recoverySuggestion.toStdString();
    }
    // Types the QSO into the run line with a name and a serial (the parties that ask for them
    // find them; the others do not look) and logs it.
    void logPartyQso(Log& log, const QString& call, uint band, const QString& mode, const QString& info)
    {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        e->qso().receivedExchange.setCall(call);
        e->qso().receivedExchange.setInfo(info);
        e->qso().receivedExchange.setName(QStringLiteral("JOE"));
        // The count is read before the QSO is stored, so the first gets serial 1, the second 2.
        e->qso().receivedExchange.setSerial(QString::number(log.qsoCount() + 1));
        e->qso().setModeKeepingReports(mode);
        e->qso().setTransmitFrequency(frequencyForBand(band));
        positionOf(log)->logQsoForController(e);
        // The clock moves on after each QSO, so no two in a log have the same time.
        profile.clock().advance(60);
    }
    void logAll(Log& log, const QList<PartyQso>& qsos)
    {
        for (const PartyQso& q : qsos)
            logPartyQso(log, QString::fromUtf8(q.call), q.band, QString::fromUtf8(q.mode), QString::fromUtf8(q.info));
        // One settle() after the last QSO is enough, since the score is read only after the whole
        // list.
        settle();
    }
    // Each call works in a new log file, so scores do not depend on earlier calls. If the log
    // cannot be opened it returns 0; open() has by then recorded the failure.
    quint64 scoreOf(const QString& contest, const QString& call, const QString& info, const QString& power,
                    const QList<PartyQso>& qsos)
    {
        auto log = open(contest, call, info, power);
        if (!log)
            return 0;
        logAll(*log, qsos);
        // Refused and duplicate QSOs are stored as well, so the count must equal the length of the
        // list.
        EXPECT_EQ(log->qsoCount(), qsos.size());
        return log->score()->totalScore();
    }

    ContestKit::KitCountries countries;
    int m_files = 0;
};

// The bonus and the per-mode score of Colorado, and Kentucky's other multipliers, as the log
// counts them QSO by QSO.
TEST_F(QsoPartyLogWestToMidwestTest, BonusStationsAndOtherMultipliersThroughTheLog)
{
    const QString colorado = QStringLiteral("Colorado QSO Party In Colorado");
    EXPECT_EQ(scoreOf(colorado, "W0XYZ", "DEN", "High",
                      {{"W0YYY", 20, "CW", "DEN"}, {"W0YYY", 40, "CW", "DEN"}, {"K0YYY", 20, "SSB", "ADA"}}),
              1503u);
    EXPECT_EQ(scoreOf(colorado, "W0XYZ", "DEN", "Low",
                      {{"K1ABC", 20, "CW", "MA"}, {"W0ABC", 20, "CW", "DEN"}, {"K1ABC", 40, "CW", "MA"},
                       {"K1ABC", 20, "SSB", "MA"}, {"DL1ABC", 20, "CW", "DL"}}),
              50u);
    // The list is kept because it is scored twice, with and without the operator's file. It works
    // K4KYA on two bands and contains one exact repeat, the second K4ABC/M in ALL.
    const QList<PartyQso> kentucky{{"K4KYA", 20, "CW", "ADA"},    {"K4KYA", 40, "CW", "ADA"},
                                   {"K4ABC/M", 20, "FSK", "ADA"}, {"K4ABC/M", 20, "FSK", "ALL"},
                                   {"K4ABC/M", 20, "FSK", "ALL"}, {"W1ABC", 20, "SSB", "MA"},
                                   {"DL1ABC", 20, "CW", "DX"}};
    EXPECT_EQ(scoreOf(QStringLiteral("Kentucky QSO Party In Kentucky"), "W4XYZ", "FRA", "QRP", kentucky), 531u);

    settle();
    // Nothing has been reported so far, so a line found after the file is removed must come from
    // its absence.
    EXPECT_TRUE(StatusLog::shared().lines().isEmpty()) << StatusLog::shared().text().toStdString();
    // Without the operator's file: no bonus station, Kentucky's 100 stays, and the status log
    // says once that the shipped file lists none.
    QFile::remove(QDir(profile.supportFolder()).filePath(QsoPartyBonusStations::fileName()));
    // 77 x 3 + 100 = 331, which is 200 less than the 531 above for the same QSOs. The removal
    // takes effect without a restart because a new log is opened.
    EXPECT_EQ(scoreOf(QStringLiteral("Kentucky QSO Party In Kentucky"), "W4XYZ", "FRA", "QRP", kentucky),
              (11u * 7u) * 3u + 100u);
    settle();
    const QStringList lines = StatusLog::shared().lines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("lists no bonus station for KYQP"))) << lines.first().toStdString();
}

// Oklahoma's county activation counts the county each QSO was sent from, as the log keeps it.
TEST_F(QsoPartyLogWestToMidwestTest, OklahomaCountyActivationFollowsTheSentCounty)
{
    auto log = open(QStringLiteral("Oklahoma QSO Party In Oklahome"), "W5XYZ", "OKL");
    ASSERT_TRUE(log);
    // Makes ten different calls from one letter: 'A' gives W5AA to W5AJ, 'B' gives W5BA to W5BJ.
    // The two series share no call, so no QSO repeats an earlier one.
    auto tenCalls = [](char series) {
        QStringList calls;
        for (int i = 0; i < 10; ++i)
            calls << QStringLiteral("W5%1%2").arg(QChar(series)).arg(QChar('A' + i));
        return calls;
    };
    const QStringList first = tenCalls('A');
    // Stops one short of the ten QSOs that earn the activation bonus: 9 x 3 = 27 and nothing more.
    for (int i = 0; i < 9; ++i)
        logPartyQso(*log, first.at(i), 20, QStringLiteral("CW"), QStringLiteral("TX"));
    settle();
    EXPECT_EQ(log->score()->totalScore(), 9u * 3u);
    logPartyQso(*log, first.at(9), 20, QStringLiteral("CW"), QStringLiteral("TX"));
    settle();
    // The tenth QSO from OKL brings its 3 points and the 500 at once: 530.
    EXPECT_EQ(log->score()->totalScore(), 10u * 3u + 500u);
    // The county changes in the open log. The first ten QSOs must go on counting for OKL; if the
    // bonus looked at the current county, all twenty would fall to TUL.
    sendFrom(*log, QStringLiteral("W5XYZ"), QStringLiteral("TUL"));
    for (const QString& call : tenCalls('B'))
        logPartyQso(*log, call, 20, QStringLiteral("CW"), QStringLiteral("TX"));
    settle();
    ASSERT_EQ(log->qsoCount(), 20);
    EXPECT_EQ(log->persistentQsos().last().sentExchange.info(), QStringLiteral("TUL"));
    // Ten QSOs from each of two counties earn the 500 twice: 60 + 1000 = 1060.
    EXPECT_EQ(log->score()->totalScore(), 20u * 3u + 1000u);
}

// A QSO whose information is refused stays in the log, marked, and the rest scores as it would
// without it.
TEST_F(QsoPartyLogWestToMidwestTest, RefusedInformationStaysInTheLogAndScoresNothing)
{
    // good holds QSOs that count, bad the one to be refused, and reason the text the rules must
    // give for it. score is what the good ones earn alone.
    struct Case {
        const char* contest;
        const char* call;
        const char* sent;
        QList<PartyQso> good;
        PartyQso bad;
        const char* reason;
        quint64 score;
    };
    const Case cases[] = {
        {"California QSO Party In California", "N6XYZ", "LANG",
         {{"K6ABC", 20, "CW", "LANG"}, {"K1ABC", 20, "CW", "MA"}, {"K2ABC", 40, "SSB", "NY"}},
         {"K6DEF", 20, "CW", "SFRAN"},
         "Expecting a 2-character state or province code, a 4-character California county code, or 'DX'.",
         8 * 3},
        {"Arizona QSO Party In Arizona", "W7XYZ", "MCP",
         {{"K7ABC", 20, "CW", "MCP"}, {"K1ABC", 20, "SSB", "MA"}, {"DL1ABC", 20, "CW", "DL"}},
         {"K7DEF", 20, "CW", "AZ"},
         "Expecting a 3-character Arizona county code, not 'AZ'.",
         5 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contest);
        // First the good QSOs by themselves, which gives the score that the log with the bad one
        // must match.
        EXPECT_EQ(scoreOf(QString::fromUtf8(c.contest), c.call, c.sent, "High", c.good), c.score);
        auto log = open(QString::fromUtf8(c.contest), c.call, c.sent);
        ASSERT_TRUE(log);
        QList<PartyQso> all = c.good;
        // Placed second rather than last, so that good QSOs are also judged after it. The good
        // ones then sit at 0, 2 and 3, the positions checked below.
        all.insert(1, c.bad);
        logAll(*log, all);
        ASSERT_EQ(log->qsoCount(), all.size());
        const PersistentQso& bad = log->persistentQsos().at(1);
        // The refused information is kept as typed, so the operator can still see and correct it.
        EXPECT_EQ(bad.receivedExchange.info(), QString::fromUtf8(c.bad.info));
        EXPECT_TRUE(bad.isSuspectQso());
        for (int i : {0, 2, 3})
            EXPECT_FALSE(log->persistentQsos().at(i).isSuspectQso()) << i;
        EXPECT_EQ(log->score()->totalScore(), c.score);
        const ContestRulesBase* made = log->contestRules();
        ASSERT_TRUE(made);
        QLError error;
        // A new QSO with nothing but call and information is enough to show that the information
        // is what gets refused.
        TransientQso refused;
        refused.receivedExchange.setCall(QString::fromUtf8(c.bad.call));
        refused.receivedExchange.setInfo(QString::fromUtf8(c.bad.info));
        EXPECT_FALSE(made->infoIsValid(refused, &error));
        EXPECT_EQ(error.recoverySuggestion, QString::fromUtf8(c.reason));
    }
}

// An operator's file naming eight Nebraska stations: the first seven count, and one status
// line says what was left out.
TEST_F(QsoPartyLogWestToMidwestTest, EighthNebraskaBonusStationIsLeftOutWithOneLine)
{
    // Replaces the file from SetUp(), so the clearing of reports and status lines has to be
    // repeated after it.
    write(profile.supportFolder(),
          R"({"format": 1, "parties": {"NE-QSO-PARTY": ["K0NEA", "K0NEB", "K0NEC", "K0NED", "K0NEE", "K0NEF", "K0NEG", "K0NEH"]}})");
    QsoPartyBonusStations::forgetReportedProblemsForTesting();
    settle();
    StatusLog::shared().clear();
    const QString nebraska = QStringLiteral("Nebraska QSO Party Outside Nebraska");
    // K0NEH, the eighth, brings its 3 points but no bonus; the 100 is for K0NEA alone.
    EXPECT_EQ(scoreOf(nebraska, "W1XYZ", "MA", "High", {{"K0NEA", 20, "CW", "ADMS"}, {"K0NEH", 20, "CW", "ADMS"}}),
              2u * 3u + 100u);
    // The seventh station still counts, but for 50 where the first earned 100, so the order of the
    // calls in the file matters.
    EXPECT_EQ(scoreOf(nebraska, "W1XYZ", "MA", "High", {{"K0NEG", 20, "CW", "ADMS"}}), 3u + 50u);
    settle();
    const QStringList lines = StatusLog::shared().lines();
    // Two logs were opened with the same file, yet the entry left out is reported once.
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("NE-QSO-PARTY entry 8"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("K0NEH"))) << lines.first().toStdString();
}

} // namespace
