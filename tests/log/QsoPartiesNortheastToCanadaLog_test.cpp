// The Northeast to Canadian QSO parties judged and scored by a real log: the catalogue's
// classes, bonus stations from the operator's bonus file, refused QSOs kept as suspects.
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

// Logs judged by the rules of the real contest catalogue, with bonus stations read from files in
// the test profile: the shipped one in the resource folder and the operator's in the support
// folder.
class PartiesThreeLogTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        ContestInformation::sharedContestInformation();
        // Problems in a bonus file are reported once and remembered, so the memory is cleared to
        // let each test see its own report.
        QsoPartyBonusStations::forgetReportedProblemsForTesting();
        QFile shipped(QStringLiteral(QL_TEST_SOURCE_DIR "/../resources/data/qso-party-bonus-stations.json"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        write(profile.resourceFolder(), shipped.readAll());
        write(profile.supportFolder(), R"({"format": 1, "parties": {"PA-QSO-PARTY": ["W3YYY"], "TN-QSO-PARTY": ["W4TNB"]}})");
        settle();
        // Tests count the lines of the status log, so whatever the preparation wrote is dropped
        // after settle() has let it arrive.
        StatusLog::shared().clear();
    }
    void TearDown() override
    {
        // The test body's log handles are gone by now; pending work is finished before the contest
        // information is destroyed.
        settle();
        ContestInformation::destroyForTesting();
    }

    // Both bonus files have the same name and differ in their folder. Truncating lets a test
    // replace the operator's file written by SetUp().
    static void write(const QString& folder, const QByteArray& bytes)
    {
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QsoPartyBonusStations::fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Creates a log for the named contest and sets its sent exchange and power. On failure it
    // returns an empty session and uses EXPECT_TRUE, as ASSERT_TRUE works only in functions
    // returning void; callers must check the result before using it.
    LogSession open(const QString& contest, const QString& call, const QString& info,
                              const QString& power = QStringLiteral("High"))
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), call);
        LogEnvironment e = env();
        // Replaces the fixture's own rules, so the contest name is looked up in the catalogue.
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        // The counter gives each log its own file, which lets one test hold two logs open
        // together.
        LogSession log = Log::createNew(path(QStringLiteral("party %1.ql-binary").arg(++m_files)), contest, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        if (!log)
            return log;
        Exchange sent;
        sent.setCall(call);
        sent.setInfo(info);
        EXPECT_TRUE(log->setCategorySentExchange(sent, &error));
        // The category is read, changed and written back, so its other fields keep their values.
        ContestCategory category = log->category();
        category.power = power;
        EXPECT_TRUE(log->setCategory(category, &error)) << error.recoverySuggestion.toStdString();
        return log;
    }

    ContestKit::KitCountries countries;
    int m_files = 0;
};

// Pennsylvania at QRP power with the bonus station: points doubled, 200 for each bonus QSO,
// kept up to date QSO by QSO.
TEST_F(PartiesThreeLogTest, PennsylvaniaScoresThroughTheLog)
{
    auto log = open(QStringLiteral("Pennsylvania QSO Party Outside Pennsylvania"), QStringLiteral("K1XYZ"),
                    QStringLiteral("CT"), QStringLiteral("QRP"));
    ASSERT_TRUE(log);
    int serial = 0;
    // The exchange holds the other station's serial number.
    auto logWithSerial = [&](const char* call, uint band, const char* mode, const char* county) {
        // Set before logQso(), which logs at once and leaves this field as it finds it. The
        // serials run from 1 to 6.
        positionOf(log)->entryControllerForRun()->qso().receivedExchange.setSerial(QString::number(++serial));
        logQso(*log, QString::fromUtf8(call), band, QString::fromUtf8(mode), QString::fromUtf8(county));
    };
    logWithSerial("W3ABC", 20, "CW", "PHI");
    logWithSerial("W3ABC", 20, "SSB", "PHI");
    logWithSerial("W3DEF", 40, "CW", "ALL");
    logWithSerial("W3YYY", 20, "CW", "CEN");
    settle();
    // 14 points, already doubled, times PHI, ALL and CEN, plus 200 for W3YYY: 242.
    EXPECT_EQ(log->score()->totalScore(), 14u * 3 + 200);
    logWithSerial("W3YYY", 40, "CW", "CEN");
    logWithSerial("W3GHI", 40, "FM", "ADA");
    settle();
    ASSERT_EQ(log->qsoCount(), 6);
    EXPECT_TRUE(log->persistentQsos().at(5).isSuspectQso()) << "FM is no mode of the log";
    // The second QSO with W3YYY adds 4 points and another 200, but CEN is already counted. The
    // refused FM QSO adds nothing, not even ADA: 18 x 3 + 400 = 454.
    EXPECT_EQ(log->score()->totalScore(), 454u);
}

// Tennessee inside: Hawaii and Alaska count as countries, "TN" is refused, a county counts
// once per band; the bonus station adds 100 a QSO.
TEST_F(PartiesThreeLogTest, TennesseeInsideScoresThroughTheLog)
{
    auto log = open(QStringLiteral("Tennessee QSO Party In Tennessee"), QStringLiteral("W4XYZ"), QStringLiteral("ANDE"));
    ASSERT_TRUE(log);
    logQso(*log, QStringLiteral("KH6ABC"), 20, QStringLiteral("SSB"), QStringLiteral("HI"));
    logQso(*log, QStringLiteral("KL7ABC"), 20, QStringLiteral("CW"), QStringLiteral("AK"));
    logQso(*log, QStringLiteral("W4ABC"), 40, QStringLiteral("CW"), QStringLiteral("BEDF"));
    logQso(*log, QStringLiteral("W4ABC"), 20, QStringLiteral("CW"), QStringLiteral("BEDF"));
    logQso(*log, QStringLiteral("W4DEF"), 20, QStringLiteral("SSB"), QStringLiteral("TN"));
    // BEDF on 20 is already counted from W4ABC, so this QSO brings its 3 points and the bonus of
    // 100 but no new multiplier.
    logQso(*log, QStringLiteral("W4TNB"), 20, QStringLiteral("Data"), QStringLiteral("BEDF"));
    settle();
    ASSERT_EQ(log->qsoCount(), 6);
    // Just the fifth QSO, the one that sent "TN", may be a suspect.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(log->persistentQsos().at(i).isSuspectQso(), i == 4) << i;
    // 5 x 3 points x (KH6, KL, BEDF on 40 and 20) + 100
    EXPECT_EQ(log->score()->totalScore(), 15u * 4 + 100);
}

// QSOs the Prairies check refuses stay in the log as suspects with their reasons; the others
// score as they would alone.
TEST_F(PartiesThreeLogTest, RefusedPrairiesQsosStayInTheLogAsSuspects)
{
    struct Step {
        const char* call;
        uint band;
        const char* info;
        const char* reason; // "" counted
    };
    // The same code can be right or wrong depending on the call: BRS is refused from VE5GHI but
    // counts from VE4ABC.
    const Step steps[] = {
        {"VE5ABC", 20, "RGQ", ""},
        {"VE5GHI", 20, "BRS", "Expecting a 3-character district code for SK."},
        {"VE4ABC", 40, "BRS", ""},
        {"W1ABC", 20, "RGQ", "3-character code for call not in Prairies province."},
        {"VE5DEF", 80, "RGQ", "The band for the QSO is not one of the bands for Canadian Prairies QSO Party In CP."},
        {"VE6ABC", 10, "ABCD", "Expecting a 2-character state or province code, or a 3-character Prairies district code."},
        {"K1ABC", 15, "AB", ""},
    };
    // The first log gets every step, the second just those expected to count. Equal scores at the
    // end show that the refused QSOs left no trace in points or multipliers.
    auto log = open(QStringLiteral("Canadian Prairies QSO Party In CP"), QStringLiteral("VE5XYZ"), QStringLiteral("RGQ"));
    auto clean = open(QStringLiteral("Canadian Prairies QSO Party In CP"), QStringLiteral("VE5XYZ"), QStringLiteral("RGQ"));
    ASSERT_TRUE(log && clean);
    for (const Step& s : steps) {
        logQso(*log, QString::fromUtf8(s.call), s.band, QStringLiteral("CW"), QString::fromUtf8(s.info));
        if (!*s.reason)
            logQso(*clean, QString::fromUtf8(s.call), s.band, QStringLiteral("CW"), QString::fromUtf8(s.info));
    }
    settle();
    ASSERT_EQ(log->qsoCount(), qsizetype(std::size(steps)));
    const ContestRulesBase* rules = log->contestRules();
    for (qsizetype i = 0; i < log->qsoCount(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.call);
        // The rules' checks take a transient QSO, so the stored one is copied back into that form.
        const TransientQso q = log->persistentQsos().at(i).transientCopy();
        EXPECT_EQ(q.isSuspectQso(), *s.reason != 0);
        if (!*s.reason)
            continue;
        QLError error;
        // A refusal can come from either check. The information is looked at only if the first
        // check passes, so error holds the reason of the check that refused.
        if (rules->maybeViable(q, &error)) {
            EXPECT_FALSE(rules->infoIsValid(q, &error));
        }
        EXPECT_EQ(error.recoverySuggestion, QString::fromUtf8(s.reason));
    }
    EXPECT_EQ(log->score()->totalScore(), clean->score()->totalScore());
    EXPECT_EQ(log->score()->totalScore(), 3u * 3) << "SK, MB and AB, one point each";
}

// An operator's file naming seven North Carolina stations: the log uses the first six and the
// status log says once which entry was left out.
TEST_F(PartiesThreeLogTest, NorthCarolinaBonusFileOfSevenCalls)
{
    write(profile.supportFolder(), R"({"format": 1, "parties": {"NC-QSO-PARTY": ["W4NCA", "W4NCB", "W4NCC", "W4NCD", "W4NCE", "W4NCF", "W4NCG"]}})");
    // SetUp() has already cleared both memories, but the file has changed since. Clearing them
    // again makes sure that the line counted below comes from this file.
    QsoPartyBonusStations::forgetReportedProblemsForTesting();
    settle();
    StatusLog::shared().clear();
    auto log = open(QStringLiteral("North Carolina QSO Party Outside North Carolina"), QStringLiteral("W1XYZ"),
                    QStringLiteral("MA"));
    ASSERT_TRUE(log);
    for (const char* call : {"W4NCA", "W4NCB", "W4NCC", "W4NCD", "W4NCE", "W4NCF", "W4NCG"})
        logQso(*log, QString::fromUtf8(call), 40, QStringLiteral("CW"), QStringLiteral("WAK"));
    settle();
    // 7 x 3 points x WAK + 6 x 50 + 200
    EXPECT_EQ(log->score()->totalScore(), 21u + 500);
    const QStringList lines = StatusLog::shared().lines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    // Entries are numbered from one, so the seventh call in the file is entry 7.
    EXPECT_TRUE(lines.first().contains(QStringLiteral("NC-QSO-PARTY entry 7"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("W4NCG")));
}

} // namespace
