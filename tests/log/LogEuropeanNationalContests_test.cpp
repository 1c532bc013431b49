/*
 * Runs nine contest rule sets from an empty log to a final total and compares the outcome with a
 * table of expected values. The fixture sets the own call and the sent exchange, enters the QSOs
 * through the run entry line and moves a test clock on after each. Suspect marks and Cabrillo
 * lines are compared while the log is first open, the totals both then and after reopening. Both
 * tests share this one run and differ in the country data they load beforehand, which must be in
 * place before the first QSO is judged.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "contest/ContestInformation.h"
#include "contest/kit/KitChecks.h"
#include "log/LogContestRules.h"
#include "LogTestSupport.h"
#include "support/Positions.h"

// The European national contests in a real log file: one log per family, typed into the run
// line, judged by the catalogue's class and totalled by the score engine; the totals hold after
// the file is reopened, and again over the public country file.
namespace {

// Holds plain literals that become QStrings when the QSO is entered. A row without a serial sends
// an empty one, as all rows but those of the UBA log do.
struct LoggedQso {
    const char* call;
    quint64 hz;
    const char* mode;
    const char* info;
    const char* serial = "";
};

// In each row the total is the points times the sum of the multipliers: for Helvetia 25 × (4 + 1)
// = 125. Changing one QSO can therefore move the points, a multiplier count and the total
// together. Suspect positions count from zero, so {2, 3} marks the third and fourth QSO.
struct FamilyLog {
    const char* contest;
    const char* own;
    const char* sentInfo;
    const char* sentZone;
    QList<LoggedQso> qsos;
    QList<int> suspects; // positions of the QSOs the log keeps out of the score
    qint64 points;
    QMap<QString, qint64> multipliers; // per kind
    quint64 total;
};

const QList<FamilyLog>& familyLogs()
{
    // Built on the first call and kept, so both tests read the same rows. Two rows worth tracing:
    // in the Polish log the QSO without info is suspect, region B counts on 20 m and again on 40 m
    // but not a second time there for SSB, and D counts once, giving 12 × 3 = 36. In the
    // Portuguese log two districts at five each make Region 10, giving 21 × (3 + 10) = 273.
    static const QList<FamilyLog> logs{
        {"Helvetia Outside Switzerland", "DL1ABC", "", "",
         {{"HB9XYZ", 7025000, "CW", "ZH"}, {"HB9XYZ", 7080000, "SSB", "ZH"}, {"F5XYZ", 14025000, "CW", "5"},
          {"W1XYZ", 14250000, "SSB", "6"}, {"DL2XYZ", 14250000, "SSB", "7"}},
         {}, 25, {{"Country", 4}, {"Region", 1}}, 125},
        {"Worked All Germany Outside Germany", "F5ABC", "", "",
         {{"DL2XYZ", 3525000, "CW", "F33"}, {"DL3XYZ", 3525000, "CW", "NM"}, {"DL4XYZ", 3525000, "CW", "123"},
          {"W1XYZ", 3525000, "CW", "F33"}, {"DL5XYZ", 7025000, "CW", "B01"}},
         {2, 3}, 9, {{"Region", 2}}, 18},
        {"OK-OM DX Contest CW", "DL1ABC", "", "",
         {{"OK1XYZ", 14025000, "CW", "APA"}, {"OM3XYZ", 14025000, "CW", "BBN"}, {"DL2XYZ", 14025000, "CW", "5"},
          {"W1XYZ", 21025000, "CW", "6"}, {"OK1XYZ", 7025000, "CW", "APA"}, {"OK2XYZ", 7025000, "CW", "ZZZ"}},
         {5}, 36, {{"Country", 5}, {"Region", 3}}, 288},
        {"LZ DX Contest", "DL1ABC", "", "28",
         {{"LZ1XYZ", 7025000, "CW", "BU"}, {"LZ2XYZ", 7025000, "CW", "BL"}, {"DL2XYZ", 7025000, "CW", "28"},
          {"W1XYZ", 14025000, "CW", "8"}, {"JA1XYZ", 14025000, "CW", "0"}},
         {}, 27, {{"Other", 2}, {"Zone", 3}}, 135},
        {"UBA DX Contest CW", "DL1ABC", "", "",
         {{"ON4XYZ", 14025000, "CW", "AAA", "1"}, {"DL2XYZ", 14025000, "CW", "DX", "2"},
          {"W1XYZ", 14025000, "CW", "DX", "3"}, {"DL2XYZ", 7025000, "CW", "DX", "4"},
          {"ON4XYZ", 7025000, "CW", "AAA", "5"}},
         {}, 27, {{"Country", 2}, {"Prefix", 2}, {"Region", 2}}, 162},
        {"Polish DX Contest", "DL1ABC", "", "",
         {{"SP5XYZ", 14025000, "CW", "B"}, {"SP6XYZ", 14025000, "CW", "D"}, {"DL2XYZ", 14025000, "CW", ""},
          {"SP5XYZ", 7025000, "CW", "B"}, {"SP5XYZ", 7080000, "SSB", "B"}},
         {2}, 12, {{"Region", 3}}, 36},
        // Sardinia ("IS" in the public file) and Sicily are Italian, never countries.
        {"ARI International DX Contest", "DL1ABC", "", "",
         {{"I2XYZ", 14025000, "CW", "MI"}, {"IS0XYZ", 14025000, "CW", "CA"}, {"DL2XYZ", 14025000, "CW", "1"},
          {"DL2XYZ", 7025000, "CW", "2"}, {"W1XYZ", 14025000, "CW", "3"}, {"IT9XYZ", 7025000, "CW", "PA"}},
         {}, 33, {{"Country", 3}, {"Region", 3}}, 198},
        // The engine weighs the districts five in the per-kind count and in the total it gives.
        {"Portugal Day Contest Outside Portugal", "DL1ABC", "", "",
         {{"CT1XYZ", 14025000, "CW", "LX"}, {"CT3XYZ", 14025000, "CW", "FU"}, {"DL2XYZ", 14025000, "CW", "5"}},
         {}, 21, {{"Country", 3}, {"Region", 10}}, 273},
        {"European Union DX Contest In European Union", "DL1ABC", "DE01", "",
         {{"F5XYZ", 14025000, "CW", "FR13"}, {"F5XYZ", 14250000, "SSB", "FR13"}, {"EA4XYZ", 14025000, "CW", "37"},
          {"HB9XYZ", 14025000, "CW", "28"}, {"F5ABC", 7025000, "CW", "FR13"}},
         {2}, 33, {{"Country", 3}, {"Region", 2}}, 165},
    };
    return logs;
}

class LogEuropeanNationalTest : public ::testing::Test, public LogFixtureBase {
protected:
    // Asking for the shared catalogue here makes sure it exists before a log looks up its rules.
    void SetUp() override { ContestInformation::sharedContestInformation(); }
    void TearDown() override
    {
        // Pending events run first, while the catalogue still exists; the other order would let
        // late work of a log meet a destroyed instance.
        settle();
        ContestInformation::destroyForTesting();
    }

    // Starts from the fixture's environment and swaps the rules factory alone, so the contest name
    // picks real catalogue rules while the rest of the test setup stays as it was.
    LogEnvironment catalogueEnv()
    {
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        return e;
    }

    // The own call is stored in the defaults before the log is created, and the same call goes
    // into the sent exchange. Failures are reported with EXPECT because a fatal ASSERT cannot be
    // used in a function that returns a value; the caller has to check the returned session.
    LogSession open(const FamilyLog& family, const QString& file)
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QString::fromUtf8(family.own));
        QLError error;
        LogSession log = Log::createNew(file, QString::fromUtf8(family.contest), catalogueEnv(), &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        if (!log)
            return log;
        Exchange sent;
        sent.setCall(QString::fromUtf8(family.own));
        sent.setInfo(QString::fromUtf8(family.sentInfo));
        sent.setZone(QString::fromUtf8(family.sentZone));
        EXPECT_TRUE(log->setCategorySentExchange(sent, &error));
        return log;
    }

    // The received exchange is assigned whole, so nothing from the previous QSO stays in it.
    // Advancing the clock by 60 seconds gives consecutive QSOs different times.
    void logQso(Log& log, const LoggedQso& q)
    {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        Exchange received;
        received.setCall(QString::fromUtf8(q.call));
        received.setInfo(QString::fromUtf8(q.info));
        received.setSerial(QString::fromUtf8(q.serial));
        e->qso().receivedExchange = received;
        e->qso().setModeKeepingReports(QString::fromUtf8(q.mode));
        e->qso().setTransmitFrequency(q.hz);
        positionOf(log)->logQsoForController(e);
        profile.clock().advance(60);
    }

    // Call it after settle(), as the run does, so that the score has been counted. A missing table
    // ends this helper alone, because a fatal assertion returns from the function it stands in.
    static void expectTotals(const Log& log, const FamilyLog& family)
    {
        const auto tables = log.score()->tables();
        ASSERT_TRUE(tables);
        const QString all = QStringLiteral("ALL");
        EXPECT_EQ(tables->points.value(all).value(all), family.points);
        // Compares the kinds named in the row. A kind the row leaves out is not looked at here,
        // but if it added to the score it would still show in the total below.
        for (auto it = family.multipliers.cbegin(); it != family.multipliers.cend(); ++it)
            EXPECT_EQ(tables->mults.value(all).value(all).value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(log.score()->totalScore(), family.total);
    }

    // Every family log, typed, scored, written and reopened.
    void runFamilies()
    {
        int index = 0;
        for (const FamilyLog& family : familyLogs()) {
            SCOPED_TRACE(family.contest);
            // The running index gives each family a file of its own, starting with "family
            // 0.ql-binary".
            const QString file = path(QStringLiteral("family %1.ql-binary").arg(index++));
            {
                // The inner block ends the first session before the file is opened again, so the
                // second set of totals comes from what was written and not from the log still in
                // memory.
                auto log = open(family, file);
                ASSERT_TRUE(log);
                for (const LoggedQso& q : family.qsos)
                    logQso(*log, q);
                ASSERT_EQ(log->qsoCount(), family.qsos.size());
                // Checks the QSOs that must not be suspect as well as those that must be, so a
                // rule that is too strict fails here too.
                for (int i = 0; i < family.qsos.size(); ++i)
                    EXPECT_EQ(log->persistentQsos().at(i).isSuspectQso(), family.suspects.contains(i)) << i;
                settle();
                expectTotals(*log, family);
                // Suspect QSOs are still written: the German log gives five lines although two of
                // its QSOs do not score. Empty parts are skipped so that a closing line break does
                // not count as a line.
                const QStringList lines = log->cabrilloQsoLines().split(u'\n', Qt::SkipEmptyParts);
                EXPECT_EQ(lines.size(), family.qsos.size());
            }
            settle();
            QLError error;
            LogSession reopened = Log::openFile(file, catalogueEnv(), &error);
            ASSERT_TRUE(reopened) << error.recoverySuggestion.toStdString();
            settle();
            expectTotals(*reopened, family);
        }
    }
};

TEST_F(LogEuropeanNationalTest, FamilyLogsGiveTheirTotalsThroughARealLogFile)
{
    // The country data is a local object that stays alive for the whole run, reopening included.
    ContestKit::KitCountries countries;
    ASSERT_TRUE(countries.loaded());
    runFamilies();
}

TEST_F(LogEuropeanNationalTest, FamilyLogsGiveTheSameTotalsOverThePublicCountryFile)
{
    // The public file may be absent on a machine. The test is then skipped with the path it looked
    // for, which keeps a missing file apart from a wrong total.
    if (!QFile::exists(ContestKit::KitCountries::sharedCtyPath()))
        GTEST_SKIP() << "needs " << ContestKit::KitCountries::sharedCtyPath().toStdString();
    ContestKit::KitCountries countries(ContestKit::KitCountries::sharedCtyPath());
    ASSERT_TRUE(countries.loaded());
    runFamilies();
}

} // namespace
