/*
 * Takes whole contests through real log files. A log is created for a contest and an own call,
 * QSOs go in through the run line's controller, and the suspects, points and total are compared
 * with a table. The log is then closed and its file opened again, so the second comparison rests
 * on what was stored. Country data has to be loaded before a log is opened, which is why each test
 * begins with a KitCountries object. The WAE tests also receive QTC series and follow them into
 * the score, the reopened file and the Cabrillo text.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "contest/ContestInformation.h"
#include "contest/kit/KitChecks.h"
#include "log/CabrilloWriter.h"
#include "log/LogContestRules.h"
#include "log/QtcSeriesController.h"
#include "support/RulesClassName.h"
#include "LogTestSupport.h"
#include "support/Positions.h"

// The IARU HF Championship, the WRTC championships and the WAE contest in real log files:
// QSOs typed into the run line, judged by the catalogue's class, totalled by the score engine
// (its WAE case included), written by the Cabrillo writer and reopened.
namespace {

// info and serial hold what the other station sent. Contests with an info exchange leave serial at
// its default, while the WAE rows give an empty info and a serial.
struct TypedQso {
    const char* call;
    quint64 hz;
    const char* mode;
    const char* info;
    const char* serial = "";
};

// suspects lists zero-based positions in qsos. points is the sum over the whole log, and total is
// that sum times the multipliers.
struct ContestLog {
    const char* contest;
    const char* own;
    QList<TypedQso> qsos;
    QList<int> suspects;
    qint64 points;
    quint64 total;
};

// The order of the rows matters: the QTC test takes row 2 by position and checks its name. The
// list is built once and lives on, so callers may keep references into it.
const QList<ContestLog>& contestLogs()
{
    // IARU: 12 points times 6 multipliers is 72, with 8, ARRL, CARS, 28 and 27 on 20 m and ARRL
    // again on 40 m; the QSO with 91 is suspect and adds nothing. WAE from outside Europe: 5 QSOs
    // times 13 is 65, as DL weighs 4 on 80 m and 3 on 40 m, and DL, F and IT9 weigh 2 each on 20
    // m. WAE in Europe: 4 QSOs times 10 is 40, with W7 weighing 4 on 80 m and W7, JA1 and W1
    // weighing 2 each on 20 m.
    static const QList<ContestLog> logs{
        {"IARU HF Championship", "DL1ABC",
         {{"W1XYZ", 14025000, "CW", "8"}, {"W1AW", 14025000, "CW", "ARRL"}, {"W1AW", 7025000, "CW", "ARRL"},
          {"5B4XYZ", 14030000, "CW", "CARS"}, {"DL2XYZ", 14030000, "CW", "28"}, {"F5XYZ", 14030000, "CW", "27"},
          {"JA1XYZ", 21025000, "CW", "91"}},
         {6}, 12, 72},
        {"Worked All Europe SSB Outside Europe", "W1XYZ",
         {{"DL1ABC", 3750000, "SSB", "", "1"}, {"DL1ABC", 7150000, "SSB", "", "2"}, {"DL2XYZ", 14250000, "SSB", "", "3"},
          {"F5XYZ", 14250000, "SSB", "", "4"}, {"IT9XYZ", 14250000, "SSB", "", "5"}, {"VK2XYZ", 14250000, "SSB", "", "6"}},
         {5}, 5, 65},
        // The engine weighs the regions an entrant in Europe counts (it scored 0 before).
        {"Worked All Europe CW In Europe", "DL1ABC",
         {{"W7XYZ", 3525000, "CW", "", "1"}, {"W7XYZ", 14025000, "CW", "", "2"}, {"JA1XYZ", 14025000, "CW", "", "3"},
          {"W1XYZ", 14025000, "CW", "", "4"}, {"DL2XYZ", 14025000, "CW", "", "5"}},
         {4}, 4, 40},
    };
    return logs;
}

class LogIaruWrtcWaeTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override { ContestInformation::sharedContestInformation(); }
    void TearDown() override
    {
        // Queued log work is finished before the shared contest data it may read is destroyed.
        settle();
        ContestInformation::destroyForTesting();
    }

    // Replaces the fixture's rules factory, so that a log is judged by the catalogue's rules for
    // its contest. Reopening needs the same environment as creating.
    LogEnvironment catalogueEnv()
    {
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        return e;
    }

    // An environment without a rules factory, the default, is replaced by catalogueEnv(). On
    // failure the returned session is empty, so callers have to check it before use.
    LogSession open(const QString& contest, const QString& own, const QString& file,
                              LogEnvironment e = {})
    {
        // The own call goes into the settings before the log is created, and into the category's
        // sent exchange afterwards.
        UserDefaults::standard().setString(QStringLiteral("MyCall"), own);
        UserDefaults::standard().setString(QStringLiteral("SentExchangeCall"), own);
        QLError error;
        LogSession log = Log::createNew(file, contest, e.rulesFactory ? e : catalogueEnv(), &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        if (!log)
            return log;
        Exchange sent;
        sent.setCall(own);
        EXPECT_TRUE(log->setCategorySentExchange(sent, &error));
        return log;
    }

    void type(Log& log, const TypedQso& q)
    {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        Exchange received;
        received.setCall(QString::fromUtf8(q.call));
        received.setInfo(QString::fromUtf8(q.info));
        received.setSerial(QString::fromUtf8(q.serial));
        // The whole received exchange is replaced, so no call, info or serial of the previous QSO
        // stays in the line.
        e->qso().receivedExchange = received;
        e->qso().setModeKeepingReports(QString::fromUtf8(q.mode));
        e->qso().setTransmitFrequency(q.hz);
        positionOf(log)->logQsoForController(e);
        // A minute between QSOs gives them different times and so a definite order in the log.
        profile.clock().advance(60);
    }

    // The cell under "ALL" and "ALL" holds the points of the whole log; the total is checked
    // separately because the multipliers come in there.
    static void expectTotals(const Log& log, const ContestLog& c)
    {
        const auto tables = log.score()->tables();
        ASSERT_TRUE(tables);
        const QString all = QStringLiteral("ALL");
        EXPECT_EQ(tables->points.value(all).value(all), c.points);
        EXPECT_EQ(log.score()->totalScore(), c.total);
    }

    void runLogs()
    {
        int index = 0;
        for (const ContestLog& c : contestLogs()) {
            SCOPED_TRACE(c.contest);
            const QString file = path(QStringLiteral("contest %1.ql-binary").arg(index++));
            {
                // The inner block ends the session, so the file is closed before it is opened
                // again below.
                auto log = open(QString::fromUtf8(c.contest), QString::fromUtf8(c.own), file);
                ASSERT_TRUE(log);
                for (const TypedQso& q : c.qsos)
                    type(*log, q);
                // Suspect QSOs are stored like the others: the IARU log holds 7 although one of
                // them earns nothing.
                ASSERT_EQ(log->qsoCount(), c.qsos.size());
                for (int i = 0; i < c.qsos.size(); ++i)
                    EXPECT_EQ(log->persistentQsos().at(i).isSuspectQso(), c.suspects.contains(i)) << i;
                // The score is read after the queued work has run, so that it includes the last
                // QSO typed.
                settle();
                expectTotals(*log, c);
            }
            settle();
            QLError error;
            LogSession reopened = Log::openFile(file, catalogueEnv(), &error);
            ASSERT_TRUE(reopened) << error.recoverySuggestion.toStdString();
            settle();
            expectTotals(*reopened, c);
        }
    }
};

TEST_F(LogIaruWrtcWaeTest, LogsGiveTheirTotalsThroughARealLogFile)
{
    ContestKit::KitCountries countries;
    ASSERT_TRUE(countries.loaded());
    runLogs();
}

TEST_F(LogIaruWrtcWaeTest, LogsGiveTheSameTotalsOverThePublicCountryFile)
{
    // The public country file is not part of the test data, so where it is absent the test is
    // skipped and does not fail.
    if (!QFile::exists(ContestKit::KitCountries::sharedCtyPath()))
        GTEST_SKIP() << "needs " << ContestKit::KitCountries::sharedCtyPath().toStdString();
    ContestKit::KitCountries countries(ContestKit::KitCountries::sharedCtyPath());
    ASSERT_TRUE(countries.loaded());
    runLogs();
}

TEST_F(LogIaruWrtcWaeTest, ObsoleteChampionshipLogsReopenUnderTheirClasses)
{
    ContestKit::KitCountries countries;
    struct Case {
        const char* contest;
        const char* cls;
    };
    // The log is created under the contest's catalogue name, and the class name is what must come
    // back when the file is opened.
    const Case cases[] = {{"WRTC 2014", "WRTC2014"},
                          {"World Radiosport Team Championship 2018", "WRTC2018"},
                          {"World Radiosport Team Championship 2022", "WRTC2022"}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contest);
        const QString file = path(QStringLiteral("wrtc %1.ql-binary").arg(index++));
        {
            auto log = open(QString::fromUtf8(c.contest), QStringLiteral("DL1ABC"), file);
            ASSERT_TRUE(log);
            type(*log, {"W1XYZ", 14025000, "CW", "8"});
        }
        settle();
        QLError error;
        LogSession reopened = Log::openFile(file, catalogueEnv(), &error);
        ASSERT_TRUE(reopened) << error.recoverySuggestion.toStdString();
        ASSERT_TRUE(reopened->contestRules());
        // openFile() is given no contest name, so the rules can only come from the name stored in
        // the file. This shows that contests no longer held can still be looked up.
        EXPECT_EQ(rulesClassName(*reopened->contestRules()), QString::fromUtf8(c.cls));
        EXPECT_EQ(reopened->qsoCount(), 1);
        EXPECT_FALSE(reopened->persistentQsos().first().isSuspectQso());
    }
}

// A received series from `sender` with `n` QTCs, typed and ended through the log's QTC controller.
static void receiveSeries(Log& log, const QString& sender, int n)
{
    QtcSeriesController* qtc = log.qtcSeriesController();
    ASSERT_TRUE(qtc);
    // This helper plays the receiving side, which in WAE is the station in Europe, so it needs a
    // log whose own call is there.
    ASSERT_TRUE(qtc->entrantIsInEurope());
    // The sender must stand in the run line before the series is started, because hisCallToSend()
    // is read from the line in use.
    positionOf(log)->entryControllerForRun()->qso().receivedExchange.setCall(sender);
    qtc->newQtcSeries(positionOf(log)->hisCallToSend(), positionOf(log)->transmitFocusQso());
    QtcSeriesRecord* open = qtc->qtcSeries();
    ASSERT_TRUE(open);
    // The open record is filled in directly, as if the operator had typed it. The loop gives the
    // first QTC K1ABC, 1130 and serial 7, the second K2ABC, 1131 and serial 8, and so on.
    open->seriesNumber = 1;
    open->seriesCount = n;
    open->qtcs.resize(n);
    for (int i = 0; i < n; ++i)
        open->qtcs[i] = QtcRecord{0, {}, QStringLiteral("K%1ABC").arg(i + 1), 1130 + i, 7 + i};
    QLError error;
    ASSERT_TRUE(qtc->endQtcSeries(&error)) << error.recoverySuggestion.toStdString();
    // The sender's call is taken out again, so the line does not look like a QSO in progress.
    positionOf(log)->entryControllerForRun()->qso().receivedExchange.setCall(QString());
}

TEST_F(LogIaruWrtcWaeTest, ReceivedQtcsStoredInTheLogCountInTheScoreAfterReopening)
{
    ContestKit::KitCountries countries;
    const ContestLog& c = contestLogs().at(2);
    // Guards the position used above: if the table is reordered, this fails before the numbers
    // below mislead anyone.
    ASSERT_EQ(QString::fromUtf8(c.contest), QStringLiteral("Worked All Europe CW In Europe"));
    const QString file = path(QStringLiteral("wae qtcs.ql-binary"));
    {
        auto log = open(QString::fromUtf8(c.contest), QString::fromUtf8(c.own), file);
        ASSERT_TRUE(log);
        for (const TypedQso& q : c.qsos)
            type(*log, q);
        settle();
        // The total before the series, so that the rise to 100 can only come from the QTCs.
        EXPECT_EQ(log->score()->totalScore(), 40u);
        receiveSeries(*log, QStringLiteral("W1XYZ"), 6);
        settle();
        // (4 QSOs + 6 QTCs) x (4 on 80 m + 3 x 2 on 20 m)
        EXPECT_EQ(log->score()->totalScore(), 100u);
    }
    settle();
    QLError error;
    LogSession reopened = Log::openFile(file, catalogueEnv(), &error);
    ASSERT_TRUE(reopened) << error.recoverySuggestion.toStdString();
    settle();
    // The six QTCs are stored as one series, not as six entries.
    EXPECT_EQ(reopened->storedQtcSeries().size(), 1);
    EXPECT_EQ(reopened->score()->totalScore(), 100u);
}

TEST_F(LogIaruWrtcWaeTest, TheCabrilloWriterPutsQtcLinesAfterTheLastQsoLine)
{
    ContestKit::KitCountries countries;
    auto log = open(QStringLiteral("Worked All Europe CW In Europe"), QStringLiteral("DL1ABC"),
                    path(QStringLiteral("wae.ql-binary")));
    ASSERT_TRUE(log);
    type(*log, {"W1XYZ", 7012000, "CW", "", "1"});
    // The series is received after the QSO on 40 m, before the one with W7XYZ.
    receiveSeries(*log, QStringLiteral("W1XYZ"), 2);
    type(*log, {"W7XYZ", 14025000, "CW", "", "2"});

    const QString text = CabrilloWriter::constructCabrilloContent(*log);
    // Empty parts are skipped, so the line break at the end of the text does not count as a line
    // and last() is the closing tag.
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines.last(), "END-OF-LOG: ");
    // Counted from the end: closing tag, two QTC lines, then the last QSO. That QSO is the one
    // with W7XYZ, logged after the series was received.
    EXPECT_TRUE(lines.at(lines.size() - 4).startsWith(QStringLiteral("QSO: 14025 CW ")));
    // The series takes the transmit line's frequency and mode, which the radio left on 40 m CW.
    EXPECT_TRUE(lines.at(lines.size() - 3).startsWith(QStringLiteral("QTC:  7012 CW "))) << lines.at(lines.size() - 3).toStdString();
    // The serial is written with four digits, 7 as 0007, and the QTCs keep the order in which they
    // were received.
    EXPECT_TRUE(lines.at(lines.size() - 3).endsWith(QStringLiteral("K1ABC         0007")));
    EXPECT_TRUE(lines.at(lines.size() - 2).endsWith(QStringLiteral("K2ABC         0008")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nCONTEST: DARC-WAEDC-CW\n")));
    EXPECT_EQ(CabrilloWriter::constructCabrilloContent(*log), text) << "two exports are byte-identical";

    // An IARU log writes no QTC lines.
    auto iaru = open(QStringLiteral("IARU HF Championship"), QStringLiteral("DL1ABC"), path(QStringLiteral("iaru.ql-binary")));
    ASSERT_TRUE(iaru);
    type(*iaru, {"W1XYZ", 14025000, "CW", "8"});
    const QString iaruText = CabrilloWriter::constructCabrilloContent(*iaru);
    EXPECT_FALSE(iaruText.contains(QStringLiteral("QTC:")));
    EXPECT_TRUE(iaruText.contains(QStringLiteral("\nCONTEST: IARU-HF\n")));
}

} // namespace
