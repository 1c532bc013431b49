#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "app/ProgramDefaults.h"
#include "ui/contest/ContestChooserWindow.h"
#include "contest/ContestInformation.h"
#include "contest/ContestRulesBase.h"
#include "contest/kit/ContestKit.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "log/ContestRulesAdapter.h"
#include "log/LogDocumentController.h"
#include "ui/log/LogWindow.h"
#include "LogProgramTest.h"
#include "LogTestSupport.h"
#include "platform/StatusLog.h"

// The program's New Log command as an operator meets it: the chooser lists the contests, the
// chosen one's rules class judges the new log and its entry lines show that contest's fields.
namespace {

struct Entry {
    const char* name;
    const char* cls;
};
const QList<Entry> kEntries{
    {"CQ World Wide DX Contest CW", "CQWW"},
    {"CQ World Wide DX Contest SSB", "CQWW"},
    {"CQ World Wide WPX Contest CW", "CQWPX"},
    {"CQ World Wide WPX Contest SSB", "CQWPX"},
    {"CQ World Wide DX Contest RTTY In K/VE", "CQWWRTTY"},
    {"CQ World Wide DX Contest RTTY Outside K/VE", "CQWWRTTY"},
    {"CQ World Wide WPX RTTY Contest", "CQWWRTTYWPX"},
    {"ARRL International DX Contest CW Inside", "ARRLDxContestInside"},
    {"ARRL International DX Contest SSB Inside", "ARRLDxContestInside"},
    {"ARRL International DX Contest CW Outside", "ARRLDxContestOutside"},
    {"ARRL International DX Contest SSB Outside", "ARRLDxContestOutside"},
    {"ARRL 10 Meter Contest In K/VE", "ARRL10"},
    {"ARRL 10 Meter Contest In XE", "ARRL10"},
    {"ARRL 10 Meter Contest In DX", "ARRL10"},
    {"ARRL 160 Meter Contest", "ARRL160"},
    {"ARRL RTTY Roundup In K/VE", "ARRLRTTYRoundup"},
    {"ARRL RTTY Roundup Outside K/VE", "ARRLRTTYRoundup"},
    {"ARRL Rookie Roundup SSB", "ARRLRookieRoundup"},
    {"ARRL Rookie Roundup RTTY", "ARRLRookieRoundup"},
    {"ARRL Rookie Roundup CW", "ARRLRookieRoundup"},
    {"ARRL Sweepstakes CW", "ARRLSweepstakes"},
    {"ARRL Sweepstakes SSB", "ARRLSweepstakes"},
    {"North American QSO Party CW", "NorthAmericanQsoPartyCW"},
    {"North American QSO Party SSB", "NorthAmericanQsoPartySSB"},
    {"North American Sprint CW", "NorthAmericanSprint"},
    {"North American Sprint SSB", "NorthAmericanSprint"},
    {"Generic QSO Party", "GenericQsoParty"},
    {"Maine QSO Party Outside Maine", "MaineQsoParty"},
    {"Hawaii QSO Party Outside Hawaii", "HawaiiQsoParty"},
    {"Alabama QSO Party Outside Alabama", "AlabamaQsoPartyOutsideAlabama"},
    {"Florida QSO Party In Florida", "FloridaQsoPartyInFlorida"},
    {"Florida QSO Party Outside Florida", "FloridaQsoPartyOutsideFlorida"},
    {"Georgia QSO Party In Georgia", "GeorgiaQsoPartyInGeorgia"},
    {"Georgia QSO Party Outside Georgia", "GeorgiaQsoPartyOutsideGeorgia"},
    {"New England QSO Party In New England", "NewEnglandQsoPartyInNewEngland"},
    {"New England QSO Party Outside New England", "NewEnglandQsoPartyOutsideNewEngland"},
    {"Seventh Call Area QSO Party In W7", "SeventhCallAreaQsoPartyInW7"},
    {"Seventh Call Area QSO Party Outside W7", "SeventhCallAreaQsoPartyOutsideW7"},
    {"Virginia QSO Party In Virginia", "VirginiaQsoPartyInVirginia"},
    {"Virginia QSO Party Outside Virginia", "VirginiaQsoPartyOutsideVirginia"},
    {"West Virginia QSO Party Outside West Virginia", "WestVirginiaQsoPartyOutsideWestVirginia"},
    {"ARRL Field Day", "ARRLFieldDay"},
    {"Winter Field Day", "WinterFieldDay"},
    {"Vuri Ririr Memorial Field Day", "VuriWhiteMemorialFieldDay"},
    {"CQ 160m Contest CW", "CQ160"},
    {"CQ 160m Contest SSB", "CQ160"},
    {"CQ World Wide VHF Contest", "CQWWVHF"},
    {"Generic Grid Square Contest", "GenericGridContest"},
    {"Generic Serial Number Contest", "GenericSerialNumberContest"},
    {"Special Event Station", "SpecialEventStation"},
    {"ARRL VHF January", "ARRLVHF"},
    {"ARRL VHF June", "ARRLVHF"},
    {"ARRL VHF September", "ARRLVHF"},
    {"ARRL 222 MHz and Up Distance Contest", "ARRL125cmAndUp"},
    {"Stew Perry 160m Contest", "StewPerry"},
    {"Helvetia In Switzerland", "HelvetiaInSwitzerland"},
    {"Helvetia Outside Switzerland", "HelvetiaOutsideSwitzerland"},
    {"Dutch PACC Contest", "PACC"},
    {"Worked All Germany Outside Germany", "WorkedAllGermanyOutsideGermany"},
    {"OK-OM DX Contest CW", "OK_OMDXContestCW"},
    {"OK-OM DX Contest SSB", "OK_OMDXContestSSB"},
    {"YU DX Contest Outside", "YUDXContest"},
    {"YO DX HF Contest", "YODX"},
    {"LZ DX Contest", "LZDXContest"},
    {"Hungarian DX Contest", "HungarianDXContest"},
    {"UBA DX Contest CW", "UBADXContest"},
    {"UBA DX Contest SSB", "UBADXContest"},
    {"UBA Spring 80m CW Contest", "UBASpring"},
    {"UBA Spring 80m SSB Contest", "UBASpring"},
    {"UBA Spring 6m Contest", "UBASpring"},
    {"UBA Spring 2m Contest", "UBASpring"},
    {"French HF Championship CW", "REF"},
    {"French HF Championship SSB", "REF"},
    {"ARI International DX Contest", "ARIDXContest"},
    {"His Majesty The King of Spain CW Contest Outside EA", "KingOfSpainDXContest"},
    {"His Majesty The King of Spain SSB Contest Outside EA", "KingOfSpainDXContest"},
    {"Portugal Day Contest In Portugal", "PortugalDayContest"},
    {"Portugal Day Contest Outside Portugal", "PortugalDayContest"},
    {"Polish DX Contest", "PolishDXContest"},
    {"European Union DX Contest In European Union", "EuropeanUnionDXContestInEuropeanUnion"},
    {"European Union DX Contest Outside European Union", "EuropeanUnionDXContestOutsideEuropeanUnion"},
};

class LogContestChooserWiringTest : public LogProgramTest {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("W1XYZ"));
        startProgram(QDateTime(QDate(2026, 11, 7), QTime(12, 0, 0), Qt::UTC));
    }
    void TearDown() override
    {
        LogDocumentController::shared().setWindowFactory(nullptr);
        stopProgram();
        // Later tests find the program as it was: no catalogue until something creates it.
        ContestInformation::destroyForTesting();
    }

    // Picks the contest in the chooser's menu as the operator would and presses OK.
    static void chooseInTheChooser(const QString& name)
    {
        QTimer::singleShot(0, qApp, [name] {
            auto* w = qobject_cast<ContestChooserWindow*>(QApplication::activeModalWidget());
            ASSERT_TRUE(w);
            for (QAction* group : w->contestNamesButton()->menu()->actions())
                if (group->menu())
                    for (QAction* item : group->menu()->actions())
                        if (item->text() == name)
                            item->trigger();
            w->okButton()->click();
        });
    }
    LogWindow* newLogFor(const QString& name, int index)
    {
        profile.alerts().answerNextFile(dir.filePath(QStringLiteral("log %1").arg(index)));
        chooseInTheChooser(name);
        QAction* a = app->menuRouter().action(QStringLiteral("File"), QStringLiteral("New Log"));
        if (!a)
            return nullptr;
        a->trigger();
        return LogWindow::current();
    }
    static QList<int> shownTags(LogWindow* w)
    {
        QList<int> tags;
        for (QWidget* f : w->entryLines()->runLine()->shownFields())
            if (auto* field = qobject_cast<QsoEntryTextField*>(f))
                tags.append(field->tag());
        return tags;
    }

    ContestKit::KitCountries countries;
    QTemporaryDir dir;
};

TEST_F(LogContestChooserWiringTest, EveryContestOpensANewLogWithItsRulesAndEntryFields)
{
    ContestChooserController chooser;
    chooser.windowDidLoad();
    QStringList listed;
    for (const auto& group : chooser.menuGroups())
        listed += group.contestNames;

    for (int i = 0; i < kEntries.size(); ++i) {
        const QString name = QString::fromUtf8(kEntries.at(i).name);
        SCOPED_TRACE(kEntries.at(i).name);
        EXPECT_TRUE(listed.contains(name));
        LogWindow* w = newLogFor(name, i);
        ASSERT_TRUE(w);
        Log* log = w->log();
        ASSERT_EQ(log, LogDocumentController::shared().currentLog());
        EXPECT_EQ(log->summary().contestName, name);
        const auto* adapter = dynamic_cast<const ContestRulesAdapter*>(log->contestRules());
        ASSERT_TRUE(adapter);
        EXPECT_EQ(adapter->className(), QString::fromUtf8(kEntries.at(i).cls));
        EXPECT_EQ(adapter->rules().contestName(), name);
        EXPECT_EQ(adapter->rules().log(), static_cast<RulesLogContext*>(log));
        EXPECT_EQ(shownTags(w), adapter->activeQsoEntryFieldTags());
    }
}

// A catalogue contest whose rules the program does not have yet is marked in the chooser, and a
// new log for it says in the status messages that it logs with General Logging rules.
TEST_F(LogContestChooserWiringTest, ContestsWithoutTheirRulesAreMarkedAndSaySo)
{
    QString unbuilt;
    for (const QString& name : ContestInformation::allContestNames())
        if (!ContestChooserController::rulesAreBuilt(name) && name != QLatin1String("General Logging")) {
            unbuilt = name;
            break;
        }
    if (unbuilt.isEmpty())
        GTEST_SKIP() << "every catalogue contest has its rules";
    EXPECT_TRUE(ContestChooserController::rulesAreBuilt(QStringLiteral("CQ World Wide DX Contest CW")));
    EXPECT_EQ(ContestChooserController::menuItemTitle(QStringLiteral("CQ World Wide DX Contest CW")),
              QStringLiteral("CQ World Wide DX Contest CW"));
    const QString marked = ContestChooserController::menuItemTitle(unbuilt);
    EXPECT_EQ(marked, unbuilt + QStringLiteral(" (rules not built yet: General Logging)"));

    QCoreApplication::processEvents();
    StatusLog::shared().clear();
    LogWindow* w = newLogFor(marked, 90); // the operator picks the marked item
    ASSERT_TRUE(w);
    EXPECT_EQ(w->log()->summary().contestName, unbuilt);
    EXPECT_EQ(w->log()->contestRules()->contestName(), QStringLiteral("General Logging"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(StatusLog::shared().text().contains(QStringLiteral("The rules of %1 are not built yet").arg(unbuilt)))
        << StatusLog::shared().text().toStdString();
}

TEST_F(LogContestChooserWiringTest, EntryLinesShowTheChosenContestsOwnFieldsAndJudgeByItsRules)
{
    using namespace EntryField;
    struct Case {
        const char* name;
        QList<int> tags;
        const char* sentDescription = nullptr;
    };
    const Case cases[] = {
        {"ARRL Sweepstakes CW", {Serial, Precedence, Call, Check, Info}},
        {"North American QSO Party CW", {Call, Name, Info}},
        {"ARRL International DX Contest CW Inside", {Call, SentReport, ReceivedReport, Power}},
        {"Virginia QSO Party In Virginia", {Call, Serial, Info}, "Call   Serial   County"},
        {"Florida QSO Party In Florida", {Call, SentReport, ReceivedReport, Info}, "Call   Report   County"},
        {"ARRL Field Day", {Call, Check, Info}},
        {"Stew Perry 160m Contest", {Call, Grid}},
        {"Special Event Station", {Call, SentReport, ReceivedReport, Notes}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogWindow* w = newLogFor(QString::fromUtf8(c.name), index++);
        ASSERT_TRUE(w);
        EXPECT_EQ(shownTags(w), c.tags);
        if (c.sentDescription) {
            const auto* adapter = dynamic_cast<const ContestRulesAdapter*>(w->log()->contestRules());
            ASSERT_TRUE(adapter);
            EXPECT_EQ(adapter->rules().sentExchangeDescription(), QString::fromUtf8(c.sentDescription));
        }
    }

    // The Sweepstakes log reopened after a restart keeps its class.
    LogWindow* ss = newLogFor(QStringLiteral("ARRL Sweepstakes CW"), index++);
    ASSERT_TRUE(ss);

    // The entry line judges with the contest's rules: one QSO per station, whatever the band.
    QsoEntryLineView* run = ss->entryLines()->runLine();
    QsoEntryController* line = ss->log()->entryControllerForRun();
    line->qso().setTransmitFrequency(14025000);
    QTest::keyClicks(run->field(Serial), "12");
    QTest::keyClicks(run->field(Precedence), "b");
    QTest::keyClicks(run->field(Call), "k5xyz");
    QTest::keyClicks(run->field(Check), "99");
    QTest::keyClicks(run->field(Info), "stx");
    ss->log()->logIt();
    ASSERT_EQ(ss->log()->qsoCount(), 1);
    EXPECT_FALSE(ss->log()->persistentQsos().first().isSuspectQso());
    EXPECT_TRUE(ss->log()->persistentQsos().first().testFlag(QsoFlag::RegionMultiplier));
    line->qso().setTransmitFrequency(7025000);
    QTest::keyClicks(run->field(Call), "k5xyz");
    EXPECT_EQ(run->statusLabel()->text(), QStringLiteral("✦ Duplicate QSO ✦"));
    line->clear();
    const QString file = ss->log()->filePath();
    LogDocumentController::shared().closeCurrentLog();
    profile.alerts().answerNextFile(file);
    app->menuRouter().action(QStringLiteral("File"), QStringLiteral("Open Log…"))->trigger();
    Log* reopened = LogDocumentController::shared().currentLog();
    ASSERT_TRUE(reopened);
    const auto* adapter = dynamic_cast<const ContestRulesAdapter*>(reopened->contestRules());
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->className(), QStringLiteral("ARRLSweepstakes"));
    EXPECT_TRUE(profile.alerts().alerts.isEmpty()) << "no unknown-contest alert";
}

// The European national contests' entry lines and sent exchanges, the Polish one by the own
// call of the new log.
TEST_F(LogContestChooserWiringTest, EuropeanNationalContestsOpenWithTheirOwnFields)
{
    using namespace EntryField;
    struct Case {
        const char* name;
        const char* myCall;
        QList<int> tags;
        const char* sentDescription;
        QList<int> sentTags;
    };
    const Case cases[] = {
        {"Helvetia In Switzerland", "HB9ABC", {Call, SentReport, ReceivedReport, Info}, "Call   Report   Canton",
         {Call, SentReport, Info}},
        {"Helvetia Outside Switzerland", "DL1ABC", {Call, SentReport, ReceivedReport, Info}, "Call   Report   Serial",
         {Call, SentReport, Serial}},
        {"UBA DX Contest CW", "DL1ABC", {Call, ReceivedReport, Serial, Info}, "Call   Report   Serial",
         {Call, SentReport, Serial}},
        {"European Union DX Contest Outside European Union", "W1ABC", {Call, SentReport, ReceivedReport, Info},
         "Call   Report   ITU Zone", {Call, SentReport, Zone}},
        {"Polish DX Contest", "SP5ABC", {Call, SentReport, ReceivedReport, Info}, "Call   Report   Voivodeship",
         {Call, SentReport, Info}},
        {"Polish DX Contest", "DL1ABC", {Call, SentReport, ReceivedReport, Info}, "Call   Report   Serial",
         {Call, SentReport, Serial}},
    };
    int index = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.myCall);
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QString::fromUtf8(c.myCall));
        LogWindow* w = newLogFor(QString::fromUtf8(c.name), index++);
        ASSERT_TRUE(w);
        EXPECT_EQ(shownTags(w), c.tags);
        const auto* adapter = dynamic_cast<const ContestRulesAdapter*>(w->log()->contestRules());
        ASSERT_TRUE(adapter);
        const ContestRulesBase& rules = adapter->rules();
        EXPECT_EQ(rules.sentExchangeDescription(), QString::fromUtf8(c.sentDescription));
        EXPECT_EQ(rules.activeSentExchangeFieldTags(), c.sentTags);
        if (QString::fromUtf8(c.name).startsWith(QLatin1String("Helvetia In")))
            EXPECT_EQ(rules.sentInfoTip(), QStringLiteral("Canton"));
    }
}

} // namespace
