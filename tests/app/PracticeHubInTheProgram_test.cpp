// The simulator's hub and window in the running program: Window > Practice opens the window,
// Start refuses a radio that is not in CW and otherwise starts practice, the operator's F1
// reaches the simulator instead of the keyer and the message engine hears of its end, a
// logged QSO is judged into its notes, and Stop and quitting turn practice off.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "RunningProgram.h"
#include "app/ProgramRegistry.h"
#include "app/wiring/MessagesProgram.h"
#include "app/wiring/PracticeBandProgram.h"
#include "app/wiring/PracticeProgram.h"
#include "audio/PracticeAudioRenderer.h"
#include "audio/PracticeSoundOutput.h"
#include "platform/StatusLog.h"
#include "bandmap/ActivityController.h"
#include "entry/Partials.h"
#include "log/Log.h"
#include "log/PersistentQso.h"
#include "model/PracticeRandom.h"
#include "platform/UserDefaults.h"
#include "practice/SimulatedStation.h"
#include "practice/PracticeSpectrum.h"
#include "practice/SimScheduler.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "messages/MessagesController.h"
#include "practice/Practice.h"
#include "practice/PracticeGraph.h"
#include "practice/PracticeSourcesFromPartials.h"
#include "practice/PracticeStationManager.h"
#include "practice/PracticeTransmitterStation.h"
#include "radio/RadioController.h"
#include "support/AlertRecorder.h"
#include "support/TestProfile.h"
#include "ui/log/LogWindow.h"
#include "ui/practice/PracticeController.h"
#include "ui/radio/RadioTabView.h"
#include "ui/radio/RadiosWindow.h"

namespace {
RadiosWindow* openRadios(RunningProgram& program)
{
    program.menu(QStringLiteral("Radio"), QStringLiteral("Radios…"))->trigger();
    RunningProgram::drain();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<RadiosWindow*>(w))
            return window;
    return nullptr;
}

void typeFrequency(RadiosWindow* window, const char* kHz)
{
    QLineEdit* entry = window->tab(0)->receiveEntry();
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(entry, QString::fromLatin1(kHz));
    QTest::keyClick(entry, Qt::Key_Return);
    RunningProgram::drain();
}
} // namespace

TEST(PracticeHubInTheProgram, TheWindowStartsPracticeF1ReachesTheHubAndStopAndQuitEndIt)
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
    struct Restore {
        ~Restore()
        {
            Practice::sharedPractice().setEnabled(false);
            PracticeSources::install(nullptr);
            Partials::resetForTesting();
        }
    } restore;
    LogWindow* logWindow =
        program.newLog(QStringLiteral("CQ World Wide WPX Contest CW"), dir.filePath("practice.ql-binary"));
    ASSERT_TRUE(logWindow);

    // Phantom as radio 1 at 14 025 kHz.
    RadioController* hub = RadioController::sharedInstance();
    RadiosWindow* radios = openRadios(program);
    ASSERT_TRUE(radios);
    if (!radios->tab(0)->enableBox()->isChecked())
        QTest::mouseClick(radios->tab(0)->enableBox(), Qt::LeftButton);
    RunningProgram::drain();
    ASSERT_TRUE(hub->radio(0));
    typeFrequency(radios, "14025");

    // Window > Practice.
    program.menu(QStringLiteral("Window"), QStringLiteral("Practice"))->trigger();
    RunningProgram::drain();
    auto* controller = qobject_cast<PracticeController*>(
        AppController::sharedInstance()->toolWindow(AppController::ToolWindow::Practice));
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->isWindowVisible());
    QPushButton* button = controller->startStopButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "Start");

    // In SSB: refused with the reason, practice stays off.
    const quint64 cw = hub->radio(0)->radioMode();
    hub->radio(0)->setRadioMode(1);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_FALSE(profile.alerts().alerts.isEmpty());
    EXPECT_EQ(profile.alerts().alerts.last().messageText, "Cannot Start practice.");
    EXPECT_TRUE(profile.alerts().alerts.last().informativeText.contains("Radio 1 mode is not CW.\n"));
    EXPECT_FALSE(Practice::sharedPractice().enabled());
    hub->radio(0)->setRadioMode(cw);

    // A spot on 20 m before the start.
    ActivityController* twenty = ActivityController::controllerForBandNumber(20);
    ASSERT_TRUE(twenty);
    TransientQso spotted;
    spotted.receivedExchange.setCall(QStringLiteral("K1ABC"));
    spotted.mainReceiveFrequency = 14'030'000;
    spotted.setTransmitFrequency(14'030'000);
    Activity spot(spotted);
    spot.sourceCall = QStringLiteral("W3LPL");
    twenty->setActivitySet({spot});
    RunningProgram::drain();
    auto hasSpot = [&] { return twenty->activityForCall(QStringLiteral("K1ABC")).has_value(); };
    ASSERT_TRUE(hasSpot());

    // Start: practice on, the band maps empty, the button says Stop, the prompt says so, graph 0 on the operator.
    QTest::mouseClick(button, Qt::LeftButton);
    RunningProgram::drain();
    ASSERT_TRUE(Practice::sharedPractice().enabled());
    EXPECT_TRUE(controller->enabled());
    EXPECT_FALSE(hasSpot()) << "the band maps were emptied";
    EXPECT_EQ(button->text(), "Stop");
    EXPECT_EQ(logWindow->sentExchangePromptField()->text(), "Practice Mode");
    ASSERT_TRUE(Practice::sharedPractice().practiceGraph(0));
    auto op = PracticeStationManager::sharedInstance().transmitStation1();
    ASSERT_TRUE(op);
    EXPECT_FALSE(Practice::sharedPractice().practiceGraph(0)->stationInfo().isEmpty())
        << "the graph holds the band's stations";
    // The sound plays: on the device, or without one on the null sink with one status line.
    PracticeSoundOutput* sound = PracticeProgram::soundOutput();
    ASSERT_TRUE(sound);
    ASSERT_NE(sound->sink(), PracticeSoundOutput::Sink::None);
    if (sound->sink() == PracticeSoundOutput::Sink::Null) {
        int statusLines = 0;
        for (const QString& line : StatusLog::shared().lines())
            statusLines += line.contains(QStringLiteral("Error starting AVAudioEngine: ")) ? 1 : 0;
        EXPECT_EQ(statusLines, 1);
    }
    ASSERT_TRUE(Practice::sharedPractice().audioRenderer());
    EXPECT_EQ(Practice::sharedPractice().audioRenderer()->sourceUsers(
                  PracticeStationManager::sharedInstance().transmitStation1()->source()),
              1)
        << "the operator's keying is in the graph";

    // F1: the CQ is keyed by the operator's station; the engine waits for it and goes on.
    MessagesController* engine = MessagesController::sharedMessagesController();
    MessagesProgram::functionKeyAction(1)->trigger();
    // The engine may start the item from its queue on a zero-length timer of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return op->isTransmitting(); }, 5000));
    EXPECT_TRUE(engine->messageIsTransmitting());
    for (int i = 0; i < 300 && (op->isTransmitting() || engine->currentItem()); ++i) {
        PracticeBandProgram::runFor(0.1);
        RunningProgram::drain();
    }
    EXPECT_FALSE(op->isTransmitting());
    EXPECT_FALSE(engine->currentItem()) << "the engine heard the end of the CQ";
    EXPECT_GT(sound->queuedFrames() + sound->framesPulled(), 0u) << "the band's audio went to the output";

    // Stop.
    QTest::mouseClick(button, Qt::LeftButton);
    RunningProgram::drain();
    EXPECT_FALSE(Practice::sharedPractice().enabled());
    EXPECT_EQ(button->text(), "Start");
    EXPECT_FALSE(Practice::sharedPractice().practiceGraph(0));
    EXPECT_EQ(sound->sink(), PracticeSoundOutput::Sink::None) << "the sound stops with practice";
    EXPECT_FALSE(Practice::sharedPractice().audioRenderer());

    // Quit turns it off as well.
    Practice::sharedPractice().setEnabled(true);
    ProgramRegistry::shared().run(ProgramPoint::PracticeOff);
    EXPECT_FALSE(Practice::sharedPractice().enabled());
}

// A practice run as the operator works it: F1 calls CQ, the first station listed among those
// calling is typed into the run line as heard and worked with Enter (the magic message keys
// his call and the exchange, the next Enter the acknowledgement and the log). Each QSO is
// stored in the log file as a practice QSO, judged into its notes: empty when right, "Bad
// call: …" for a call typed wrong.
TEST(PracticeHubInTheProgram, PracticeQsosWorkedWithTheKeysAreStoredJudgedAndFlagged)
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
    struct Restore {
        ~Restore()
        {
            Practice::sharedPractice().setEnabled(false);
            PracticeSources::install(nullptr);
            Partials::resetForTesting();
        }
    } restore;
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("W1AW"));
    const QString path = dir.filePath("practice-run.ql-binary");
    LogWindow* logWindow = program.newLog(QStringLiteral("CQ World Wide WPX Contest CW"), path);
    ASSERT_TRUE(logWindow);
    Log* log = logWindow->log();
    AppController::sharedInstance()->didChangeMagicMessageVersion(2);

    RadioController* hub = RadioController::sharedInstance();
    RadiosWindow* radios = openRadios(program);
    ASSERT_TRUE(radios);
    if (!radios->tab(0)->enableBox()->isChecked())
        QTest::mouseClick(radios->tab(0)->enableBox(), Qt::LeftButton);
    RunningProgram::drain();
    ASSERT_TRUE(hub->radio(0));
    typeFrequency(radios, "14025");

    program.menu(QStringLiteral("Window"), QStringLiteral("Practice"))->trigger();
    RunningProgram::drain();
    auto* controller = qobject_cast<PracticeController*>(
        AppController::sharedInstance()->toolWindow(AppController::ToolWindow::Practice));
    ASSERT_TRUE(controller);
    PracticeRandom::shared().reseed(42);
    QTest::mouseClick(controller->startStopButton(), Qt::LeftButton);
    RunningProgram::drain();
    ASSERT_TRUE(Practice::sharedPractice().enabled());
    auto op = PracticeStationManager::sharedInstance().transmitStation1();
    ASSERT_TRUE(op);

    QsoEntryLineView* run = logWindow->entryLines()->runLine();
    QsoEntryTextField* callField = run->field(0);
    auto runBandUntil = [](const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < int(seconds * 10) && !done(); ++i) {
            PracticeBandProgram::runFor(0.1);
            RunningProgram::drain();
        }
        return done();
    };
    // The operator's keys, through the log window as they arrive from the keyboard.
    QApplication::setActiveWindow(logWindow);
    logWindow->activateWindow();
    callField->setFocus();
    RunningProgram::drain();
    ASSERT_EQ(QGuiApplication::focusWindow(), logWindow->windowHandle());
    auto press = [](Qt::Key key) {
        QTest::keyClick(QGuiApplication::focusWindow(), key);
        RunningProgram::drain();
    };

    // Callers that hear their call wrong answer with it and their exchange (else they may answer
    // with the call alone until the operator gets it right).
    UserDefaults::standard().setInteger(QStringLiteral("PracticePouncerCorrectCallWithExchangeEnablePct"), 100);
    UserDefaults::standard().setInteger(QStringLiteral("PracticePouncerDoNotCorrectCallWithExchangePct"), 0);

    // Three QSOs within the first virtual minute: the calls typed as heard but the second's,
    // whose last letter is wrong.
    struct Worked {
        QString heard, typed, notes;
    };
    QList<Worked> worked;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        press(Qt::Key_F1);
        ASSERT_TRUE(runBandUntil([&] { return !op->qrzStations().isEmpty(); }, 30)) << "nobody answered the CQ";
        const QrzStationEntryPtr first = op->qrzStations().first();
        auto caller = std::dynamic_pointer_cast<SimulatedStation>(first->station);
        ASSERT_TRUE(caller);
        QString typed = caller->call();
        if (n == 1)
            typed.back() = typed.back() == u'X' ? u'Y' : u'X';
        RunningProgram::typeKeys(typed.toLower());
        auto heardExchange = [&] {
            return !op->isTransmitting() && !caller->exchangeString().isEmpty();
        };
        // His call and the exchange; a caller that did not hear its call right answers with its
        // call, and Enter sends again.
        for (int tries = 0; tries < 4 && !heardExchange(); ++tries) {
            press(Qt::Key_Return);
            runBandUntil(heardExchange, 8);
        }
        ASSERT_TRUE(heardExchange()) << "no exchange from " << caller->call().toStdString();
        const QString exchange = caller->exchangeString();
        RunningProgram::typeKeys(QStringLiteral(" ") + exchange.split(u' ').last().toLower());
        const int before = log->qsoCount();
        press(Qt::Key_Return); // the acknowledgement, and the log
        ASSERT_TRUE(runBandUntil([&] { return log->qsoCount() > before && !op->isTransmitting(); }, 30));
        // The verdict, after the log's own generated note (the prefix multiplier).
        worked << Worked{caller->call(), typed, Log::setGeneratedNote(log->mostRecentQso()->notes, QString())};
        runBandUntil([] { return false; }, 2);
    }
    EXPECT_LE(SimScheduler::shared().elapsed(), 60.0);
    ASSERT_EQ(log->qsoCount(), 3);
    EXPECT_EQ(worked[0].notes, QString()) << "right call and exchange";
    EXPECT_EQ(worked[1].notes, QStringLiteral("Bad call: %1").arg(worked[1].heard));
    EXPECT_EQ(worked[2].notes, QString()) << "right call and exchange";

    // In the file: the three QSOs, practice QSOs, with their notes; still so after the log is opened again.
    QTest::mouseClick(controller->startStopButton(), Qt::LeftButton);
    RunningProgram::drain();
    ASSERT_FALSE(Practice::sharedPractice().enabled());
    QLError error;
    std::unique_ptr<Log> reopened = Log::openFile(path, log->environment(), &error);
    ASSERT_TRUE(reopened) << error.recoverySuggestion.toStdString();
    ASSERT_EQ(reopened->qsoCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const PersistentQso& q = reopened->persistentQsos().at(i);
        EXPECT_EQ(q.receivedExchange.call(), worked[i].typed.toUpper());
        EXPECT_TRUE(q.isPracticeQso()) << i;
        EXPECT_EQ(q.notes, log->persistentQsos().at(i).notes);
    }
}
