// Bonus stations of the contests outside the QSO parties, read from the one bonus-station file
// by the catalogue's rules of a real log: a file in the application folder makes a QSO with a
// bonus station score its bonus, and a contest whose list is empty says so once.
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

class BonusStationsLogTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        ContestInformation::sharedContestInformation();
        QsoPartyBonusStations::forgetReportedProblemsForTesting();
        QFile shipped(QStringLiteral(QL_TEST_SOURCE_DIR "/../resources/data/qso-party-bonus-stations.json"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        write(profile.resourceFolder(), shipped.readAll());
        settle();
        StatusLog::shared().clear();
    }
    void TearDown() override
    {
        settle();
        ContestInformation::destroyForTesting();
    }

    static void write(const QString& folder, const QByteArray& bytes)
    {
        QDir().mkpath(folder);
        QFile file(QDir(folder).filePath(QsoPartyBonusStations::fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QString ownFile() const { return QDir(profile.supportFolder()).filePath(QsoPartyBonusStations::fileName()); }
    QString shippedFile() const { return QDir(profile.resourceFolder()).filePath(QsoPartyBonusStations::fileName()); }

    LogSession open(const QString& contest, const QString& call, const QString& grid)
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), call);
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        LogSession log = Log::createNew(path(QStringLiteral("bonus %1.ql-binary").arg(++m_files)), contest, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        if (!log)
            return log;
        Exchange sent;
        sent.setCall(call);
        sent.setGrid(grid);
        EXPECT_TRUE(log->setCategorySentExchange(sent, &error));
        return log;
    }

    struct Qso {
        const char* call;
        const char* info;
        const char* grid;
    };
    // The score of a new log of the contest with these QSOs on 80 m, typed into the run line.
    quint64 scoreOf(const QString& contest, const QString& call, const QString& mode, const QList<Qso>& qsos)
    {
        auto log = open(contest, call, QStringLiteral("IO91WM"));
        if (!log)
            return 0;
        for (const Qso& q : qsos) {
            QsoEntryController* e = positionOf(log)->entryControllerForRun();
            e->qso().receivedExchange.setCall(QString::fromUtf8(q.call));
            e->qso().receivedExchange.setInfo(QString::fromUtf8(q.info));
            e->qso().receivedExchange.setGrid(QString::fromUtf8(q.grid));
            e->qso().receivedExchange.setSerial(QStringLiteral("1"));
            e->qso().setModeKeepingReports(mode);
            e->qso().setTransmitFrequency(frequencyForBand(80));
            positionOf(log)->logQsoForController(e);
            profile.clock().advance(60);
        }
        settle();
        EXPECT_EQ(log->qsoCount(), qsos.size());
        for (const PersistentQso& q : log->persistentQsos())
            EXPECT_FALSE(q.isSuspectQso()) << q.receivedExchange.call().toStdString();
        return log->score()->totalScore();
    }

    ContestKit::KitCountries countries;
    int m_files = 0;
};

// One contest of each kind: the shipped file scores no bonus; the operator's copy in the
// application folder makes the same QSOs score it.
TEST_F(BonusStationsLogTest, ABonusQsoScoresFromTheApplicationFoldersFile)
{
    struct Case {
        const char* contest;
        const char* ownCall;
        const char* mode;
        QByteArray file;
        QList<Qso> qsos;
        quint64 shipped;
        quint64 withFile;
    };
    const QList<Case> cases{
        // 15 points for a club station whatever its distance; the other QSO about 300 km.
        {"UKEICC 80m CW Contest", "G4XYZ", "CW", R"({"format": 1, "parties": {"UKEICC-80M": ["GW0BNS", "EI0BNS"]}})",
         {{"GW0BNS", "", "IO81LL"}, {"G3ABC", "", "IO83LL"}}, 2, 16},
        // 5 points for a "G" call ending in the suffix, 1 for the same suffix after "M".
        {"RSGB 80m Club Championship SSB Contest", "G4XYZ", "SSB", R"({"format": 1, "parties": {"RSGB-80M-CC": ["4RS"]}})",
         {{"GB4RS", "", ""}, {"MB4RS", "", ""}, {"G3ABC", "", ""}}, 3, 7},
        // The second station of the file is worth 5; two provinces and two prefixes.
        {"Concurso 80 m CW URE Manises", "EA4XYZ", "CW",
         R"({"format": 1, "parties": {"CONCURSO-80M-CW-URE": ["EA1URE", "EA5URE"]}})",
         {{"EA5URE", "V", ""}, {"EA4ABC", "M", ""}}, 2 * 4, 6 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contest);
        QFile::remove(ownFile());
        const QString contest = QString::fromUtf8(c.contest);
        EXPECT_EQ(scoreOf(contest, c.ownCall, c.mode, c.qsos), c.shipped);
        write(profile.supportFolder(), c.file);
        EXPECT_EQ(scoreOf(contest, c.ownCall, c.mode, c.qsos), c.withFile);
    }
}

// An empty list is named once, with the file it came from; a list with calls, and a contest
// without bonus stations, say nothing.
TEST_F(BonusStationsLogTest, AnEmptyListSaysSoOnceNamingTheFile)
{
    const QString ukei = QStringLiteral("UKEICC 80m CW Contest");
    scoreOf(ukei, QStringLiteral("G4XYZ"), QStringLiteral("CW"), {});
    scoreOf(ukei, QStringLiteral("G4XYZ"), QStringLiteral("CW"), {});
    scoreOf(QStringLiteral("RSGB 80m Autumn Contest CW"), QStringLiteral("G4XYZ"), QStringLiteral("CW"), {});
    settle();
    QStringList lines = StatusLog::shared().lines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains(QDir::toNativeSeparators(shippedFile()))) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("lists no bonus station for UKEICC-80M")))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QDir::toNativeSeparators(ownFile()))) << "where the calls go";

    // The operator's file lists the Club Championship but not UKEI: its own name is given.
    write(profile.supportFolder(), R"({"format": 1, "parties": {"RSGB-80M-CC": ["4RS"]}})");
    StatusLog::shared().clear();
    scoreOf(ukei, QStringLiteral("G4XYZ"), QStringLiteral("CW"), {});
    scoreOf(QStringLiteral("RSGB 80m Club Championship CW Contest"), QStringLiteral("G4XYZ"), QStringLiteral("CW"), {});
    settle();
    lines = StatusLog::shared().lines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("Bonus stations file %1 lists no bonus station for UKEICC-80M")
                                           .arg(QDir::toNativeSeparators(ownFile()))))
        << lines.first().toStdString();
}

// A Club Championship entry that is a whole call is not its kind: one line says so, and the
// contest scores as without a bonus station.
TEST_F(BonusStationsLogTest, AClubChampionshipEntryMustBeASuffix)
{
    write(profile.supportFolder(), R"({"format": 1, "parties": {"RSGB-80M-CC": ["GB4RS"]}})");
    EXPECT_EQ(scoreOf(QStringLiteral("RSGB 80m Club Championship CW Contest"), QStringLiteral("G4XYZ"),
                      QStringLiteral("CW"), {{"GB4RS", "", ""}}),
              1u);
    settle();
    const QStringList lines = StatusLog::shared().lines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("RSGB-80M-CC entry 1, \"GB4RS\", is not a call suffix")))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("lists no bonus station for RSGB-80M-CC"))) << lines.last().toStdString();
}

} // namespace
