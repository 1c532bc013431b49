/*
 * Drives the application's quit path and checks which steps it leaves in the trace, in what order,
 * and whether the user is asked first. The argument of requestQuit decides whether a confirmation
 * is allowed, while the ConfirmQuit setting decides whether one is wanted. Reaching the end is
 * seen in the terminations counter, the steps in app->trace(), and the saved window state in
 * UserDefaults. An alert's answer has to be queued before the request that raises it.
 */
#include "AppTestFixture.h"
#include "app/ProgramRegistry.h"

#include "ui/AuxiliaryWindowController.h"
#include "ui/application/StatusMessagesToolController.h"
#include "platform/StatusLog.h"
#include "platform/UnixSignalWatcher.h"
#include "platform/UserDefaults.h"

#include <csignal>
#include <QDeadlineTimer>

namespace {
// Serves both as the filter in quitSteps and as the expected result, so the order here is the
// order the tests demand.
const QStringList kQuitSteps{"prepareCurrentLogToClose", "stopAudioRecorder",
                             "invalidatePostScoreTimer", "practiceOff",
                             "saveVisibilityStates",     "buddiesQuit"};

QStringList quitSteps(const QStringList& trace)
{
    QStringList out;
    // Repeats are kept on purpose: a sequence that ran twice would give twelve entries and no
    // longer equal the six in kQuitSteps.
    for (const QString& s : trace)
        if (kQuitSteps.contains(s))
            out << s;
    return out;
}
} // namespace

TEST_F(AppTest, ConfirmQuitNoChangesNothingYesRunsTheSequenceOnce)
{
    UserDefaults::standard().setBool("ConfirmQuit", true);
    app->applicationDidFinishLaunching();
    app->statusMessagesToolController()->showWindow();
    // The number is an index into the buttons checked below, {"Yes", "No"}, so 1 refuses and 0
    // accepts.
    profile->alerts().answerNext(1); // "No"
    EXPECT_FALSE(app->requestQuit(true));
    ASSERT_EQ(profile->alerts().alerts.size(), 1);
    const Alert& asked = profile->alerts().alerts[0];
    EXPECT_EQ(asked.messageText, "Do you really want to Quit QuorvelLogger?");
    EXPECT_EQ(asked.buttons, (QStringList{"Yes", "No"}));
    EXPECT_EQ(terminations, 0);
    EXPECT_FALSE(app->isQuitting());
    EXPECT_TRUE(quitSteps(app->trace()).isEmpty());
    // Asks whether anything was stored, not what it reads as, because an unset flag and a stored
    // false would look alike through boolean().
    EXPECT_FALSE(UserDefaults::standard().hasStoredValue("StatusMessagesToolIsVisible"));

    profile->alerts().answerNext(0); // "Yes"
    EXPECT_TRUE(app->requestQuit(true));
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(quitSteps(app->trace()), kQuitSteps);
    EXPECT_TRUE(UserDefaults::standard().boolean("StatusMessagesToolIsVisible"));
    // A second request (e.g. a signal after the menu command) does not run it again.
    app->requestQuit(true);
    EXPECT_EQ(quitSteps(app->trace()), kQuitSteps);
    EXPECT_EQ(profile->alerts().alerts.size(), 2);
}

TEST_F(AppTest, QuitWithoutConfirmationDoesNotAsk)
{
    app->applicationDidFinishLaunching();
    EXPECT_TRUE(app->requestQuit(true));
    EXPECT_TRUE(profile->alerts().alerts.isEmpty());
    EXPECT_EQ(quitSteps(app->trace()), kQuitSteps);
}

TEST_F(AppTest, SigtermRunsTheQuitSequenceWithoutAsking)
{
    // Confirmation is switched on so that the missing alert can only be due to the false passed to
    // requestQuit.
    UserDefaults::standard().setBool("ConfirmQuit", true);
    app->applicationDidFinishLaunching();
    // The watcher has to exist before raise(), since the default action of SIGTERM would end the
    // test process.
    UnixSignalWatcher watcher({SIGTERM});
    ASSERT_TRUE(watcher.isActive());
    QObject::connect(&watcher, &UnixSignalWatcher::signalReceived, app,
                     [this](int) { app->requestQuit(false); });
    ::raise(SIGTERM);
    const QDeadlineTimer deadline(5000);
    // The request arrives through the event loop, so events are processed until the count rises;
    // after five seconds the loop gives up and the checks below fail instead of hanging.
    while (terminations == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(profile->alerts().alerts.isEmpty());
    EXPECT_EQ(quitSteps(app->trace()), kQuitSteps);
}

TEST_F(AppTest, QuitSendsQuitToDevicesBeforeSavingWindows)
{
    QStringList order;
    struct Device : ExternalDevice {
        QStringList& order;
        explicit Device(QStringList& o) : order(o) {}
        void sleep() override {}
        void awake() override {}
        void quit() override { order << "device.quit"; }
        void reenable() override {}
        void reopenWindow() override {}
    } device(order);
    app->setExternalDevicesForTesting({&device});
    // Each hook notes what is true when its point is reached: "windows saved" appears only if the
    // visibility key is already stored by then, otherwise "?" breaks the comparison.
    ProgramRegistry::shared().at(ProgramPoint::SaveVisibilityStates, [&](const QVariantMap&) {
        order << (UserDefaults::standard().hasStoredValue("StatusMessagesToolIsVisible") ? "windows saved"
                                                                                         : "?");
    });
    ProgramRegistry::shared().at(ProgramPoint::BuddiesQuit, [&](const QVariantMap&) { order << "buddies"; });
    app->requestQuit(false);
    EXPECT_EQ(order, (QStringList{"device.quit", "windows saved", "buddies"}));
    EXPECT_FALSE(UserDefaults::standard().boolean("StatusMessagesToolIsVisible")); // never loaded
}
