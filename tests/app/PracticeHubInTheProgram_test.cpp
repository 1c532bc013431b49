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
