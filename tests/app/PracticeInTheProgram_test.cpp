// The simulator in the running program: the launch registers its settings, the logs of the
// practised contests give their exchange generators to the simulator, and switching practice
// on fills the radio's band with stations that follow the radio and leave when it is off.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "RunningProgram.h"
#include "app/wiring/PracticeBandProgram.h"
#include "contest/practice/PracticeExchangeGenerator.h"
#include "entry/Partials.h"
#include "platform/UserDefaults.h"
#include "practice/Practice.h"
#include "practice/PracticeSettings.h"
#include "practice/PracticeSourcesFromPartials.h"
#include "practice/PracticeSpectrum.h"
#include "practice/PracticeStationManager.h"
#include "practice/PracticeTransmitterStation.h"
#include "radio/RadioController.h"
#include "support/TestProfile.h"
#include "ui/radio/RadioTabView.h"
#include "ui/radio/RadiosWindow.h"

// Launches the program, compares each entry of the settings table with what the defaults hold as
// registered, then opens one log per row and asks the simulator for the generator of that log's
// rules.
TEST(PracticeInTheProgram, TheLaunchRegistersTheSettingsAndLogsGiveTheirGenerators)
{
    TestProfile profile;
    QTemporaryDir dir;
    // Declared last, so it is destroyed first: the profile whose alerts it uses and the directory
    // that holds its logs both outlive it.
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
    // Incremented before use, so the logs get practice1.ql-binary to practice6.ql-binary and no
    // two share a path.
    int n = 0;
    for (const Row& row : rows) {
        const QString contest = QString::fromLatin1(row.contest);
        LogWindow* w = program.newLog(contest, dir.filePath(QStringLiteral("practice%1.ql-binary").arg(++n)));
        ASSERT_TRUE(w) << row.contest;
        // Checked before the generator, so that a log opened under other rules is not mistaken for
        // a wrong choice of generator.
        ASSERT_EQ(w->log()->contestRules()->contestName(), contest);
        PracticeExchangeGenerator* g = Practice::sharedPractice().determineGenerator(w->log()->sharedRules());
        // No generator becomes a null QString, which Qt compares equal to the empty string of the
        // General Logging row. That row therefore passes only when null comes back.
        EXPECT_EQ(g ? g->generatorName() : QString(), QString::fromLatin1(row.generator)) << row.contest;
        if (g) {
            // The generator must refer to the rules of this very log, not to those of a log opened
            // earlier in the loop.
            EXPECT_EQ(g->contestRules(), w->log()->contestRules()) << row.contest;
            EXPECT_EQ(Practice::sharedPractice().determineGenerator(w->log()->sharedRules()), g)
                << row.contest << ": one generator per log";
        }
    }
    EXPECT_TRUE(PracticeSources::isInstalled()) << "the simulator installed the program's sources";
}

namespace {
// The Radios window of the running program, opened from the Radio menu.
RadiosWindow* openRadiosWindow(RunningProgram& program)
{
    program.menu(QStringLiteral("Radio"), QStringLiteral("Radios…"))->trigger();
    RunningProgram::drain();
    // The window is found by its type among the top-level widgets. The result is null when there
    // is none, so callers must check it before use.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<RadiosWindow*>(w))
            return window;
    return nullptr;
}

// Radio 1's receive frequency typed into the Radios window as an operator types it: the old
// text selected, the kilohertz typed, Return.
void typeFrequency(RadiosWindow* window, const char* kHz)
{
    // Tabs count from zero, so tab 0 belongs to radio 1.
    QLineEdit* entry = window->tab(0)->receiveEntry();
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(entry, QString::fromLatin1(kHz));
    QTest::keyClick(entry, Qt::Key_Return);
    RunningProgram::drain();
}

// Walks the whole spectrum instead of asking the station manager, so the test can hold the
// manager's own lists against it. Bands are given in metres, such as 20 or 40, and stations that
// are QRT are left out.
int stationsOnBand(quint64 band)
{
    int n = 0;
    for (const auto& s : PracticeSpectrum::sharedInstance().allStations())
        n += (s->isAI() && !s->isQRT() && s->currentTxBand() == band) ? 1 : 0;
    return n;
}
} // namespace

// Drives practice through the radio: tune to 20 m, switch on, wait for a contact, retune to 40 m,
// switch off. After each change the manager's lists and the spectrum itself are both checked.
TEST(PracticeInTheProgram, PracticeFillsTheRadiosBandFollowsTheRadioAndClearsWhenOff)
{
    const QString scp = QStringLiteral(QL_SHARED_DATA_DIR "/MASTER.SCP");
    const QString cty = QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat");
    if (!QFile::exists(scp) || !QFile::exists(cty))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    TestProfile profile;
    QTemporaryDir dir;
    RunningProgram program(profile.alerts());
    ASSERT_TRUE(program.loadCountryFile(cty));
    ASSERT_TRUE(Partials::instance().loadDatabaseFromPath(scp));
    // Its destructor also runs when an ASSERT leaves the test early. Practice, the sources and the
    // partials are shared by the process and would otherwise carry over into later tests. Practice
    // goes off first, while its sources are still installed.
    struct Restore {
        ~Restore()
        {
            Practice::sharedPractice().setEnabled(false);
            PracticeSources::install(nullptr);
            Partials::resetForTesting();
        }
    } restore;
    ASSERT_TRUE(program.newLog(QStringLiteral("CQ World Wide DX Contest CW"), dir.filePath("band.ql-binary")));

    // Phantom as radio 1, switched on and tuned in the Radios window, in CW.
    RadioController* hub = RadioController::sharedInstance();
    RadiosWindow* window = openRadiosWindow(program);
    ASSERT_TRUE(window);
    // A click toggles the box, so clicking one that is already checked would switch the radio off.
    if (!window->tab(0)->enableBox()->isChecked())
        QTest::mouseClick(window->tab(0)->enableBox(), Qt::LeftButton);
    RunningProgram::drain();
    ASSERT_TRUE(hub->radio(0));
    ASSERT_EQ(hub->menuItemTitle(0), "Phantom");
    // The entry takes kilohertz and the radio reports hertz: 14025 becomes 14'025'000, which lies
    // in the 20 m band expected below.
    typeFrequency(window, "14025");
    ASSERT_EQ(hub->radio(0)->transmitFrequency(), 14'025'000u);
    ASSERT_EQ(hub->transmitRadioModeName(), "CW");

    // On: a fresh band with the operator's station and 60 stations on 20 m working each other.
    Practice::sharedPractice().setEnabled(true);
    ASSERT_TRUE(PracticeBandProgram::isRunning());
    PracticeStationManager& manager = PracticeStationManager::sharedInstance();
    EXPECT_EQ(manager.activeBands(), QSet<quint64>{20});
    EXPECT_EQ(manager.stationsInBand(20).size(), 60);
    EXPECT_EQ(stationsOnBand(20), 60);
    ASSERT_TRUE(manager.transmitStation1());
    EXPECT_EQ(manager.transmitStation1()->txFrequency(), 14'025'000u);
    EXPECT_EQ(PracticeBandProgram::completedQsos(), 0u);
    const double started = SimScheduler::shared().elapsed();
    // Each pass runs one second of band time, and the loop ends at the first completed contact or
    // after 90 passes. Since the count starts at zero, at least one pass runs, which the check for
    // 1.0 elapsed second relies on.
    for (int second = 0; second < 90 && PracticeBandProgram::completedQsos() == 0; ++second)
        PracticeBandProgram::runFor(1);
    EXPECT_GT(PracticeBandProgram::completedQsos(), 0u) << "the runners work their callers";
    EXPECT_GE(SimScheduler::shared().elapsed() - started, 1.0) << "on the band's virtual clock";

    // Phantom retuned to 40 m in the window: the 20 m stations leave, a 40 m batch comes.
    const auto twenty = manager.stationsInBand(20);
    typeFrequency(window, "7025");
    ASSERT_EQ(hub->radio(0)->transmitFrequency(), 7'025'000u);
    // Gives the band one second of its own time to follow the radio before the stations are
    // examined.
    PracticeBandProgram::runFor(1);
    // The list was copied before the retune, so these stations can still be asked after the
    // manager has dropped the band.
    for (const auto& s : twenty)
        EXPECT_TRUE(s->isQRT()) << qPrintable(s->call());
    EXPECT_EQ(manager.activeBands(), QSet<quint64>{40});
    EXPECT_EQ(manager.stationsInBand(40).size(), 60);
    EXPECT_EQ(stationsOnBand(20), 0);
    EXPECT_EQ(stationsOnBand(40), 60);
    EXPECT_EQ(manager.transmitStation1()->txFrequency(), 7'025'000u);

    // Off: the band is cleared.
    Practice::sharedPractice().setEnabled(false);
    EXPECT_FALSE(PracticeBandProgram::isRunning());
    EXPECT_TRUE(PracticeSpectrum::sharedInstance().allStations().isEmpty());
    EXPECT_TRUE(manager.activeBands().isEmpty());
    // Accepts either no operator's station at all or one that is QRT. The null test comes first,
    // so a missing station is not dereferenced.
    EXPECT_FALSE(manager.transmitStation1() && !manager.transmitStation1()->isQRT());
}
