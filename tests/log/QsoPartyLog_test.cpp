// QSO parties judged and scored by a real log: the catalogue's classes, the bonus-station file
// read from the application folder, and what a bad file does.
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

// These tests log QSOs through the run entry of a real log scored by the catalogue's rules, and
// check the total score and the status lines. SetUp puts the shipped bonus file into the profile's
// resource folder; the West Virginia tests then write an operator's file into the support folder
// and open a new log that picks it up. Which problems were reported is remembered outside the
// logs, so a test that counts status lines has to start from a forgotten record and an empty
// status log.
class QsoPartyLogTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        ContestInformation::sharedContestInformation();
        // A problem is reported once and then remembered across logs, so a line already given in
        // an earlier test of this process would be missing here.
        QsoPartyBonusStations::forgetReportedProblemsForTesting();
        QFile shipped(QStringLiteral(QL_TEST_SOURCE_DIR "/../resources/data/qso-party-bonus-stations.json"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        write(profile.resourceFolder(), shipped.readAll());
        // Settled first, then cleared: a status line still on its way from the setup would
        // otherwise land in the list a test counts.
        settle();
        StatusLog::shared().clear();
    }
    void TearDown() override
    {
        settle();
        ContestInformation::destroyForTesting();
    }

    // Replaces the whole file, which is closed on return, so the next reader gets all the bytes. A
    // failed ASSERT leaves only this function, not the calling test.
    static void write(const QString& folder, const QByteArray& bytes)
    {
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QsoPartyBonusStations::fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QString ownFile() const { return QDir(profile.supportFolder()).filePath(QsoPartyBonusStations::fileName()); }

    // Returns an empty session when the log can't be made, so the caller must test the result
    // before using it.
    LogSession open(const QString& contest, const QString& call, const QString& info)
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), call);
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        // The counter gives each log a file of its own, as one test opens several logs: party 1,
        // party 2 and so on.
        LogSession log = Log::createNew(path(QStringLiteral("party %1.ql-binary").arg(++m_files)), contest, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        if (!log)
            return log;
        Exchange sent;
        sent.setCall(call);
        sent.setInfo(info);
        EXPECT_TRUE(log->setCategorySentExchange(sent, &error));
        return log;
    }
    void logQso(Log& log, const QString& call, uint band, const QString& mode, const QString& info)
    {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        e->qso().receivedExchange.setCall(call);
        e->qso().receivedExchange.setInfo(info);
        e->qso().setModeKeepingReports(mode);
        e->qso().setTransmitFrequency(frequencyForBand(band));
        positionOf(log)->logQsoForController(e);
        profile.clock().advance(60);
    }
    // A West Virginia log with three QSOs with W8YYY: its score.
    quint64 westVirginiaScore()
    {
        auto log = open(QStringLiteral("West Virginia QSO Party Outside West Virginia"), QStringLiteral("W1XYZ"),
                        QStringLiteral("MA"));
        // 0 is neither 5 nor 305, so the caller's comparison fails as well.
        if (!log)
            return 0;
        logQso(*log, QStringLiteral("W8YYY"), 20, QStringLiteral("CW"), QStringLiteral("MON"));
        logQso(*log, QStringLiteral("W8YYY"), 20, QStringLiteral("SSB"), QStringLiteral("MON"));
        logQso(*log, QStringLiteral("W8YYY"), 40, QStringLiteral("CW"), QStringLiteral("MON"));
        // This QSO is stored but adds nothing: 20 m CW, 20 m SSB and 40 m CW already give 2 + 1 +
        // 2 = 5 points, and the bonus is paid for three QSOs, not four.
        logQso(*log, QStringLiteral("W8YYY"), 160, QStringLiteral("CW"), QStringLiteral("MON"));
        settle();
        EXPECT_EQ(log->qsoCount(), 4);
        return log->score()->totalScore();
    }

    ContestKit::KitCountries countries;
    int m_files = 0;
};

TEST_F(QsoPartyLogTest, WestVirginiaBonusStationFromTheOperatorsFile)
{
    EXPECT_EQ(westVirginiaScore(), 5u) << "the shipped file names no bonus station";
    settle();
    const QStringList lines = StatusLog::shared().lines();
    ASSERT_EQ(lines.size(), 1) << "the empty list is named once: " << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("lists no bonus station for WVQP"))) << lines.first().toStdString();
    StatusLog::shared().clear();
    // Written between two logs with no other reset, so the second log has to read the file afresh.
    // The lower-case call must still match W8YYY.
    write(profile.supportFolder(), R"({"format": 1, "parties": {"WVQP": ["w8yyy"]}})");
    EXPECT_EQ(westVirginiaScore(), 305u) << "(2 + 1 + 2) x 1 county + 3 x 100";
    settle();
    EXPECT_TRUE(StatusLog::shared().lines().isEmpty()) << StatusLog::shared().text().toStdString();
}

// A bad file in the application folder: one status line naming it and the entry; the log opens
// and scores as with the shipped file (or with the good entries of the operator's file). When
// that leaves West Virginia without a bonus station, a second line says so.
TEST_F(QsoPartyLogTest, BadBonusFilesSayWhatIsWrongAndScoreAsShipped)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lineParts; // every part must appear in one status line
        quint64 score;
    };
    // Valid JSON with a good station, wrong only in its size: were it used in spite of the limit,
    // the score would be 305 and not 5.
    QByteArray huge = R"({"format": 1, "parties": {"WVQP": ["W8YYY"]}, "padding": ")";
    huge += QByteArray(1024 * 1024, 'x') + "\"}";
    // A score of 5 means that no station was left, 305 that W8YYY survived the fault beside it: an
    // unknown key, an unknown party, a second station or a repeat costs only itself.
    const QList<Case> cases{
        {"not JSON", "WVQP = W8YYY\n", {"was not used", "not JSON"}, 5},
        {"1 MB", huge, {"larger than 65536 bytes"}, 5},
        {"format 2", R"({"format": 2, "parties": {"WVQP": ["W8YYY"]}})", {"was not used", "\"format\" is not 1"}, 5},
        {"no call", R"({"format": 1, "parties": {"WVQP": ["w8 yy!"]}})", {"WVQP entry 1", "\"w8 yy!\"", "is not a call"}, 5},
        {"unknown key", R"({"format": 1, "parties": {"WVQP": ["W8YYY"]}, "extra": 1})", {"unknown key \"extra\""}, 305},
        {"unknown party", R"({"format": 1, "parties": {"XX-QSO-PARTY": ["W8YYY"], "WVQP": ["W8YYY"]}})",
         {"unknown contest \"XX-QSO-PARTY\""}, 305},
        {"surplus", R"({"format": 1, "parties": {"WVQP": ["W8YYY", "W8ZZZ"]}})", {"WVQP entry 2", "W8ZZZ", "one station"}, 305},
        {"repeated", R"({"format": 1, "parties": {"WVQP": ["W8YYY", "w8yyy "]}})", {"WVQP entry 2", "repeats"}, 305},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(profile.supportFolder(), c.bytes);
        // Forgotten for each case, or the line about WVQP having no station, already given in an
        // earlier case, would not come again.
        QsoPartyBonusStations::forgetReportedProblemsForTesting();
        settle();
        StatusLog::shared().clear();
        EXPECT_EQ(westVirginiaScore(), c.score);
        EXPECT_EQ(westVirginiaScore(), c.score);
        settle();
        const QStringList lines = StatusLog::shared().lines();
        // At 5 the fault and the missing station get a line each; at 305 there is only the fault.
        const qsizetype expected = c.score == 5 ? 2 : 1;
        ASSERT_EQ(lines.size(), expected) << "once per file, however often it is read: " << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.first().contains(QDir::toNativeSeparators(ownFile()))) << lines.first().toStdString();
        for (const QString& part : c.lineParts)
            EXPECT_TRUE(lines.first().contains(part)) << lines.first().toStdString();
        if (expected == 2) {
            EXPECT_TRUE(lines.last().contains(QStringLiteral("lists no bonus station for WVQP")))
                << lines.last().toStdString();
        }
    }
}

// Florida from inside at low power through the log: the power weighs points times multipliers.
TEST_F(QsoPartyLogTest, FloridaInsideScoresThroughTheLog)
{
    auto log = open(QStringLiteral("Florida QSO Party In Florida"), QStringLiteral("W4XYZ"), QStringLiteral("ORA"));
    ASSERT_TRUE(log);
    ContestCategory category = log->category();
    category.power = QStringLiteral("Low");
    QLError error;
    ASSERT_TRUE(log->setCategory(category, &error)) << error.recoverySuggestion.toStdString();
    logQso(*log, QStringLiteral("K1ABC"), 20, QStringLiteral("CW"), QStringLiteral("MA"));
    logQso(*log, QStringLiteral("K1ABC"), 20, QStringLiteral("SSB"), QStringLiteral("MA"));
    logQso(*log, QStringLiteral("W4ABC"), 40, QStringLiteral("CW"), QStringLiteral("ALC"));
    logQso(*log, QStringLiteral("DL1ABC"), 20, QStringLiteral("CW"), QStringLiteral("DL"));
    logQso(*log, QStringLiteral("VE3ABC"), 40, QStringLiteral("SSB"), QStringLiteral("ON"));
    // Inside Florida a Florida station is expected to send its county, as ALC above; the plain FL
    // is stored but marked suspect.
    logQso(*log, QStringLiteral("W4DEF"), 15, QStringLiteral("CW"), QStringLiteral("FL"));
    settle();
    ASSERT_EQ(log->qsoCount(), 6);
    EXPECT_TRUE(log->persistentQsos().at(5).isSuspectQso());
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(log->persistentQsos().at(i).isSuspectQso()) << i;
    // The total fits 2 points for a CW QSO and 1 for SSB, without the suspect one: 2 + 1 + 2 + 2 +
    // 1 = 8, times 5 multipliers (MA in both modes, ALC, DL, ON), times 2 for low power.
    EXPECT_EQ(log->score()->totalScore(), 80u);
}

} // namespace
