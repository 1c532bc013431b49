/*
 * Opens logs with catalogue rules and checks that settings outside the QSOs, such as power,
 * soapbox and sent exchange text, change what is scored or written. The fixture's open() creates
 * the log and fills in these settings, and its log() enters a QSO through the run entry line.
 * Tests then change a setting on the open log, enter another QSO and run the event loop before
 * reading the new total. Other tests cover a log that takes QSOs outside its period and one entry
 * that becomes two QSOs.
 */
#include <gtest/gtest.h>

#include "contest/ContestInformation.h"
#include "contest/RulesServices.h"
#include "contest/kit/KitChecks.h"
#include "log/LogContestRules.h"
#include "messages/MessagesController.h"
#include "LogTestSupport.h"
#include "support/Positions.h"

// Field days, distance contests and special-event logs in a real log file: the log's category
// and summary reach the rules, and the score engine totals them.
namespace {

class LogFieldAndDistanceTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override { ContestInformation::sharedContestInformation(); }
    // Pending events are handled before the shared catalogue goes away, since work still queued by
    // a log may need it.
    void TearDown() override
    {
        settle();
        ContestInformation::destroyForTesting();
    }

    // Creates the log first and then sets category, summary and contest period on it, each by
    // copying the current value, changing one part and handing it back, so the other parts keep
    // their values. Omitted power and soapbox become empty strings. The caller must check the
    // result, because failures here do not stop the test.
    LogSession open(const QString& contest, const Exchange& sent, const QString& power = {},
                              const QString& soapbox = {})
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), sent.call());
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        LogSession log = Log::createNew(path(QStringLiteral("log %1.ql-binary").arg(++m_files)), contest, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        if (!log)
            return log;
        EXPECT_TRUE(log->setCategorySentExchange(sent, &error));
        ContestCategory category = log->category();
        category.power = power;
        EXPECT_TRUE(log->setCategory(category, &error));
        Summary summary = log->summary();
        summary.soapbox = soapbox;
        EXPECT_TRUE(log->setSummary(summary, &error));
        ContestEvent event = log->contestEvent();
        event.startDate = QDateTime(QDate(2026, 11, 28), QTime(0, 0), Qt::UTC);
        // The duration is in seconds: 48 × 3600 = 172,800, two full days. The clock is then set
        // one minute after the start, so the QSOs that follow fall inside the period.
        event.duration = 48 * 3600;
        EXPECT_TRUE(log->setContestEvent(event, &error));
        profile.clock().setNow(event.startDate.addSecs(60));
        return log;
    }
    // Notes and received exchange are assigned whole, which clears whatever the last QSO left
    // there. The clock moves on one minute per QSO, so a test can log many without leaving the
    // period.
    void log(Log& log, quint64 hz, const QString& mode, const Exchange& received, const QString& notes = {})
    {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        e->qso().receivedExchange = received;
        e->qso().setModeKeepingReports(mode);
        e->qso().notes = notes;
        e->qso().setTransmitFrequency(hz);
        positionOf(log)->logQsoForController(e);
        profile.clock().advance(60);
    }
    // Fields that are not passed are set to empty strings. For Winter Field Day the class such as
    // "2H" goes in as the check and the section as the info.
    static Exchange exchange(const QString& call, const QString& check = {}, const QString& info = {},
                                const QString& grid = {})
    {
        Exchange x;
        x.setCall(call);
        x.setCheck(check);
        x.setInfo(info);
        x.setGrid(grid);
        return x;
    }
    static const ContestRulesBase& rulesOf(const Log& log)
    {
        return *log.contestRules();
    }

    ContestKit::KitCountries countries;
    // Numbers the files within one test. GoogleTest builds a new fixture for each test, so it
    // starts at zero again.
    int m_files = 0;
};

TEST_F(LogFieldAndDistanceTest, WinterFieldDayTotalsModeGroupsPowerAndSoapboxBonus)
{
    auto wfd = open(QStringLiteral("Winter Field Day"), exchange(QStringLiteral("W1XYZ"), QStringLiteral("2H"),
                                                                 QStringLiteral("CT")),
                    QStringLiteral("Low"), QStringLiteral("Setting Up Outdoors … SATELLITE qso"));
    ASSERT_TRUE(wfd);
    EXPECT_TRUE(wfd->contestRules()->hasSectionMultipliers());
    log(*wfd, 14025000, QStringLiteral("CW"), exchange(QStringLiteral("K5ABC"), QStringLiteral("2H"), QStringLiteral("STX")));
    log(*wfd, 14250000, QStringLiteral("SSB"), exchange(QStringLiteral("K6ABC"), QStringLiteral("1O"), QStringLiteral("SCV")));
    log(*wfd, 7080000, QStringLiteral("Data"), exchange(QStringLiteral("K7ABC"), QStringLiteral("3I"), QStringLiteral("WWA")));
    ASSERT_EQ(wfd->qsoCount(), 3);
    for (const PersistentQso& q : wfd->persistentQsos())
        EXPECT_FALSE(q.isSuspectQso()) << q.receivedExchange.call().toStdString();
    settle();
    // Without the bonus of 3,000 the score is 30, which is 10 weighted points times the three
    // sections worked. The soapbox text is where the bonus comes from, as the next step shows by
    // emptying it.
    EXPECT_EQ(wfd->score()->totalScore(), 3030u);
    EXPECT_EQ(wfd->score()->informationString(), QStringLiteral("Score: 3,030  Bonus: 3,000"));

    // A soapbox changed later is read on the next count.
    Summary summary = wfd->summary();
    summary.soapbox = QString();
    QLError error;
    ASSERT_TRUE(wfd->setSummary(summary, &error));
    // The extra QSO brings a new multiplier, "DX", and causes the count that reads the emptied
    // soapbox. The bonus is gone and the total is 14 × 4 = 56.
    log(*wfd, 21025000, QStringLiteral("CW"), exchange(QStringLiteral("DL1ABC"), QStringLiteral("1O"), QStringLiteral("DX")));
    ASSERT_EQ(wfd->qsoCount(), 4);
    EXPECT_FALSE(wfd->persistentQsos().last().isSuspectQso());
    settle();
    EXPECT_EQ(wfd->score()->totalScore(), 14u * 4u);

    const QStringList lines = wfd->cabrilloQsoLines().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // Index 2 is the Data QSO: 7,080,000 Hz is written as 7080 kHz and the mode as DI.
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("QSO:  7080 DI "))) << lines.at(2).toStdString();
}

TEST_F(LogFieldAndDistanceTest, StewPerryTotalIsWeighedByThePowerOfTheLog)
{
    auto stew = open(QStringLiteral("Stew Perry 160m Contest"),
                     exchange(QStringLiteral("W1XYZ"), {}, {}, QStringLiteral("FN31")), QStringLiteral("QRP"));
    ASSERT_TRUE(stew);
    // Ten different calls, K4AA to K4AJ, all from the same grid, so the QSOs are equal in value
    // and none is a dupe.
    for (int i = 0; i < 10; ++i)
        log(*stew, 1822000, QStringLiteral("CW"),
            exchange(QStringLiteral("K4A%1").arg(QChar(u'A' + i)), {}, {}, QStringLiteral("EM73")));
    ASSERT_EQ(stew->qsoCount(), 10);
    EXPECT_EQ(stew->persistentQsos().first().sentExchange.grid(), QStringLiteral("FN31"));
    settle();
    EXPECT_EQ(stew->score()->totalScore(), 120u);

    QLError error;
    ContestCategory category = stew->category();
    category.power = QStringLiteral("High");
    ASSERT_TRUE(stew->setCategory(category, &error));
    // This call was already worked, so the QSO adds nothing and the change in the total comes from
    // the power alone. High power gives 30, three points for each of the ten QSOs; the QRP total
    // of 120 was four times that.
    log(*stew, 1822000, QStringLiteral("CW"), exchange(QStringLiteral("K4AA"), {}, {}, QStringLiteral("EM73")));
    EXPECT_TRUE(stew->persistentQsos().last().testFlag(QsoFlag::Duplicate));
    settle();
    EXPECT_EQ(stew->score()->totalScore(), 30u);
}

TEST_F(LogFieldAndDistanceTest, SpecialEventLogTakesEveryQsoAndWritesTheMessagesSentExchange)
{
    auto ses = open(QStringLiteral("Special Event Station"), exchange(QStringLiteral("GB100XYZ")));
    ASSERT_TRUE(ses);
    QLError error;
    Summary summary = ses->summary();
    summary.sentInfoTemplate = QStringLiteral("59 Centenary");
    ASSERT_TRUE(ses->setSummary(summary, &error));
    Log* current = ses.get();
    MessagesController* messages = MessagesController::sharedMessagesController();
    // The provider captures a plain pointer to the log, so it must not outlive the session that
    // owns it.
    messages->setPositionProvider([current] { return positionOf(current); });
    MessagesController::installAsRulesSentExchangeText();
    // Undoes both global settings when the test ends, also when a failed assertion leaves it
    // early. It is declared after the session and is therefore destroyed before it, so the
    // provider is cleared while the log still exists.
    struct Restore {
        MessagesController* m;
        ~Restore()
        {
            m->setPositionProvider(nullptr);
            RulesServices::setSentExchangeText(nullptr);
        }
    } restore{messages};

    profile.clock().setNow(QDateTime(QDate(2029, 7, 4), QTime(15, 0), Qt::UTC)); // long after the period
    log(*ses, 5357000, QStringLiteral("FSK"), exchange(QStringLiteral("DL1ABC")), QStringLiteral("QSL via\nbureau"));
    log(*ses, 14250000, QStringLiteral("SSB"), exchange(QStringLiteral("DL1ABC")));
    ASSERT_EQ(ses->qsoCount(), 2);
    for (const PersistentQso& q : ses->persistentQsos())
        EXPECT_FALSE(q.isSuspectQso());
    // Both QSOs lie years after the 48 hours set by open(), yet they count as within the period
    // and are not suspect.
    EXPECT_EQ(ses->qsosWithinOnPeriod().size(), 2);
    const QStringList lines = ses->cabrilloQsoLines().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The sent text comes from the summary's template and stands before the received call. The
    // line break in the notes is written as a space; otherwise the QSO would spread over two
    // lines.
    EXPECT_TRUE(lines.at(0).contains(QStringLiteral(" 59 Centenary DL1ABC "))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("QSL via bureau"))) << lines.at(0).toStdString();
}

TEST_F(LogFieldAndDistanceTest, GenericGridInfoWithASlashIsLoggedAsOneQsoPerPart)
{
    auto grid = open(QStringLiteral("Generic Grid Square Contest"), exchange(QStringLiteral("W1XYZ"), {}, {}, QStringLiteral("FN31")));
    ASSERT_TRUE(grid);
    // One entry with "NY/PA" must give two QSOs with the same call and band. The second is not a
    // dupe because its info differs.
    log(*grid, 144200000, QStringLiteral("CW"), exchange(QStringLiteral("K2ABC"), {}, QStringLiteral("NY/PA"), QStringLiteral("FN20")));
    ASSERT_EQ(grid->qsoCount(), 2);
    EXPECT_EQ(grid->persistentQsos().at(0).receivedExchange.info(), QStringLiteral("NY"));
    EXPECT_EQ(grid->persistentQsos().at(1).receivedExchange.info(), QStringLiteral("PA"));
    EXPECT_FALSE(grid->persistentQsos().at(1).testFlag(QsoFlag::Duplicate));
}

} // namespace
