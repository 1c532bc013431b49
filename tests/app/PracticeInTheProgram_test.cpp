// The simulator's foundations in the running program: the launch registers its settings, and
// the logs of the practised contests give their exchange generators to the simulator.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "RunningProgram.h"
#include "contest/practice/PracticeExchangeGenerator.h"
#include "platform/UserDefaults.h"
#include "practice/Practice.h"
#include "practice/PracticeSettings.h"
#include "support/TestProfile.h"

TEST(PracticeInTheProgram, TheLaunchRegistersTheSettingsAndLogsGiveTheirGenerators)
{
    TestProfile profile;
    QTemporaryDir dir;
    RunningProgram program(profile.alerts());
    for (const auto& [key, value] : PracticeSettings::table())
        EXPECT_EQ(UserDefaults::standard().registeredValue(key), value) << key.toStdString();

    struct Row {
        const char* contest;
        const char* generator; // empty: none
    };
    const Row rows[] = {
        {"CQ World Wide WPX Contest CW", "CQWPXGenerator"},
        {"ARRL International DX Contest CW Inside", "ARRLDxPracticeGenerator"},
        {"ARRL Sweepstakes CW", "ARRLSweepstakesPracticeGenerator"},
        {"North American QSO Party CW", "NorthAmericaQsoPartyCwPracticeDelegate"},
        {"CQ World Wide DX Contest CW", "GenericZoneMultiplierPracticeGenerator"},
        {"General Logging", ""},
    };
    int n = 0;
    for (const Row& row : rows) {
        const QString contest = QString::fromLatin1(row.contest);
        LogWindow* w = program.newLog(contest, dir.filePath(QStringLiteral("practice%1.ql-binary").arg(++n)));
        ASSERT_TRUE(w) << row.contest;
        ASSERT_EQ(w->log()->contestRules()->contestName(), contest);
        PracticeExchangeGenerator* g = Practice::sharedPractice().determineGenerator(w->log()->sharedRules());
        EXPECT_EQ(g ? g->generatorName() : QString(), QString::fromLatin1(row.generator)) << row.contest;
        if (g) {
            EXPECT_EQ(g->contestRules(), w->log()->contestRules()) << row.contest;
            EXPECT_EQ(Practice::sharedPractice().determineGenerator(w->log()->sharedRules()), g)
                << row.contest << ": one generator per log";
        }
    }
    EXPECT_TRUE(PracticeSources::isInstalled()) << "the simulator installed the program's sources";
}
