// The entry keys and run/pounce commands in the running program: the real log window, the
// program's radio hub with the simulated radio, and the application's menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "app/wiring/LogWindowProgram.h"
#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "app/ProgramDefaults.h"
#include "ui/contest/ContestChooserWindow.h"
#include "ui/entry/EntryLinesPane.h"
#include "app/wiring/EntryProgram.h"
#include "entry/EntryServices.h"
#include "entry/ExchangeArchiver.h"
#include "ui/entry/QsoEntryLineView.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "ui/log/LogWindow.h"
#include "platform/UserDefaults.h"
#include "radio/PhantomRadio.h"
#include "radio/RadioController.h"
#include "ui/radio/RadiosWindow.h"
#include "ui/radio/RadioTabView.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"

#include <QPushButton>
#include "support/Positions.h"

namespace {
// Handling one event can queue another, so several passes are made before a test looks at the
// result.
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Builds the program for each test as a start would, from registered defaults to installed
// commands, and takes it down again so that no shared object carries over. The tests then work
// through menu actions and key presses.
struct EntryProgramTest : ::testing::Test {
    TestProfile profile;
    QTemporaryDir dir;
    AppController* app = nullptr;

    void SetUp() override
    {
        ProgramDefaults::registerAll();
        RadioController::registerDefaults();
        PhantomRadio::registerDefaults();
        // Hooks left from earlier use are removed before the shared controller is fetched, so the
        // ones installed below are the ones in force.
        AppController::clearHooks();
        app = AppController::sharedInstance();
        // An empty terminator keeps a request to quit from ending the test program itself.
        app->setTerminator([] {});
        app->awakeFromNib();
        LogWindowProgram::installLogCommands();
        EntryProgram::connectToProgram();
    }
    void TearDown() override
    {
        // The log is closed first, while the chooser, window hooks, radios and services it may use
        // are still in place. The shared objects are then removed, and the last drain handles
        // events they left behind.
        LogDocumentController::shared().closeCurrentLog();
        LogDocumentController::shared().setContestChooser(nullptr);
        LogDocumentController::shared().setWindowHooks(nullptr);
        delete RadioController::sharedInstance();
        EntryServices::shared().reset();
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
        drain();
    }
    QAction* action(const char* menu, const char* title) const
    {
        return app->menuRouter().action(QString::fromLatin1(menu), QString::fromLatin1(title));
    }
    // Takes the way through the menu, which asks for a file and then for a contest. The result may
    // be null when no window came up, so callers assert it.
    LogWindow* newLog()
    {
        // The answer has to be queued before the command runs, because the question comes up
        // during the trigger.
        profile.alerts().answerNextFile(
            dir.filePath(QStringLiteral("CQ World Wide DX Contest CW.ql-binary")));
        // The chooser is modal, so trigger() does not return while it is open. The timer is
        // therefore started beforehand and fires inside the dialog's own event loop, where it
        // presses OK. If some other window is active the cast gives null and nothing is clicked.
        QTimer::singleShot(0, qApp, [] {
            if (auto* w = qobject_cast<ContestChooserWindow*>(QApplication::activeModalWidget()))
                w->okButton()->click();
        });
        action("File", "New Log")->trigger();
        return LogWindow::current();
    }
};
} // namespace

TEST_F(EntryProgramTest, TypingAFrequencyInTheRunLineTunesRadioOne)
{
    UserDefaults::standard().setInteger("RadioConfiguration", 1);
    RadioController* hub = RadioController::sharedInstance();
    UserDefaults::standard().setBool("Radio1IsEnabled", true);
    // The radio is enabled after the hub exists, so the event loop must run before the hub has it.
    // Radio 1 in the settings is index 0 in the hub.
    drain();
    ASSERT_NE(hub->radio(0), nullptr);
    RadiosWindow radios(hub);

    LogWindow* w = newLog();
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w);
    QsoEntryTextField* call = w->entryLines()->runLine()->field(0);
    call->setFocus();
    // A plain number in the call field is taken as a frequency in kilohertz: 14025 becomes
    // 14,025,000 Hz for receiving and transmitting. Return then empties the field, and the log
    // stays at zero QSOs.
    QTest::keyClicks(call, "14025");
    QTest::keyClick(call, Qt::Key_Return);
    drain();
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'025'000u);
    EXPECT_EQ(hub->radio(0)->transmitFrequency(), 14'025'000u);
    EXPECT_TRUE(radios.tab(0)->readout()->text().startsWith(QStringLiteral("14025.000")))
        << radios.tab(0)->readout()->text().toStdString();
    EXPECT_EQ(call->text(), QString());
    EXPECT_EQ(w->log()->qsoCount(), 0);
}

TEST_F(EntryProgramTest, TabSpaceAndEnterWorkInBothLines)
{
    UserDefaults::standard().setInteger("RadioConfiguration", 1);
    LogWindow* w = newLog();
    ASSERT_TRUE(w);
    Log* log = w->log();
    QApplication::setActiveWindow(w);
    int logged = 0;
    for (QsoEntryLineView* line : {w->entryLines()->runLine(), w->entryLines()->pounceLine()}) {
        SCOPED_TRACE(line->objectName().toStdString());
        QsoEntryTextField* call = line->field(0);
        call->setFocus();
        QTest::keyClicks(call, "dl1abc");
        // The test does not fix which field comes next, just that the focus leaves the call and
        // stays within the same line.
        QTest::keyClick(call, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), call);
        EXPECT_EQ(QApplication::focusWidget()->parentWidget(), line);
        // Tab has moved the focus away, so it is put back to try Space from the same starting
        // point.
        call->setFocus();
        QTest::keyClick(call, Qt::Key_Space);
        drain();
        QWidget* afterSpace = QApplication::focusWidget();
        EXPECT_NE(afterSpace, call);
        EXPECT_EQ(afterSpace->parentWidget(), line);
        // The zone goes into whichever field Space chose, so Return succeeds in logging only if
        // that was a useful place to land.
        QTest::keyClicks(afterSpace, "14");
        QTest::keyClick(afterSpace, Qt::Key_Return);
        drain();
        // The count runs on over both lines, 1 after the run line and 2 after the pounce line, so
        // a line that logged twice would be noticed.
        EXPECT_EQ(log->qsoCount(), ++logged);
        EXPECT_EQ(log->mostRecentQso()->receivedExchange.call(), QStringLiteral("DL1ABC"));
        EXPECT_EQ(log->mostRecentQso()->isPounceQso(), line == w->entryLines()->pounceLine());
        EXPECT_EQ(call->text(), QString());
        // Moves the fake clock on so that the second QSO does not carry the same time as the
        // first.
        profile.clock().advance(1);
    }
}

TEST_F(EntryProgramTest, MenusOfferTheRunAndPounceCommands)
{
    for (auto [menu, title] : {std::pair{"Edit", "Focus Run Entry"},
                               {"Edit", "Focus Pounce Entry"},
                               {"Edit", "Transmit Focus to Run"},
                               {"Edit", "Transmit Focus to Pounce"},
                               {"Edit", "Copy Pounce to Run"},
                               {"Edit", "Copy Run to Pounce"},
                               {"Edit", "Move Pounce QSO to Run"},
                               {"Edit", "Steal Pounce Frequency"},
                               {"Edit", "Announce Spot"},
                               {"Edit", "Delete Last QSO"},
                               {"File", "Relearn Exchange History from Log"}})
        EXPECT_TRUE(action(menu, title)) << title;

    // Without a log the commands do nothing.
    action("Edit", "Focus Pounce Entry")->trigger();
    // There is no log open yet, so these triggers must pass without effect and without a crash.
    action("Edit", "Delete Last QSO")->trigger();

    LogWindow* w = newLog();
    ASSERT_TRUE(w);
    Log* log = w->log();
    action("Edit", "Focus Pounce Entry")->trigger();
    // Focus 1 stands for the pounce line and 0 for the run line.
    EXPECT_EQ(positionOf(log)->keyboardFocus(), 1);
    action("Edit", "Focus Run Entry")->trigger();
    EXPECT_EQ(positionOf(log)->keyboardFocus(), 0);

    QsoEntryTextField* call = w->entryLines()->runLine()->field(0);
    QApplication::setActiveWindow(w);
    call->setFocus();
    QTest::keyClicks(call, "ja1xyz");
    QTest::keyClick(call, Qt::Key_Space);
    drain();
    // Space has moved the focus on from the call, so the zone is sent to whichever widget holds it
    // now.
    QTest::keyClicks(QApplication::focusWidget(), "25");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(log->qsoCount(), 1);

    ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
    action("File", "Relearn Exchange History from Log")->trigger();
    EXPECT_TRUE(history.hasCall(QStringLiteral("JA1XYZ")));
    // Not dirty means that relearning leaves no changes waiting to be saved.
    EXPECT_FALSE(history.isDirty());

    action("Edit", "Delete Last QSO")->trigger();
    EXPECT_EQ(log->qsoCount(), 0);
}

TEST_F(EntryProgramTest, EnterKeepsAnEntryTheLogRefuses)
{
    LogWindow* w = newLog();
    ASSERT_TRUE(w);
    Log* log = w->log();
    QApplication::setActiveWindow(w);
    QsoEntryLineView* run = w->entryLines()->runLine();
    QsoEntryTextField* call = run->field(0);
    call->setFocus();

    // An empty call and one with a question mark are refused as invalid, in red. W1AW is a valid
    // call stopped by the preference alone, so its message is not red.
    const struct {
        const char* typed;
        bool refuseAll;
        const char* status;
        bool red;
    } cases[] = {
        {"", false, "✦ Will not log invalid call ✦", true},
        {"w1a?w", false, "✦ Will not log invalid call ✦", true},
        {"w1aw", true, "✦ Logging is disabled ✦", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set in every case, also to false, so that no row depends on the preference left by
        // another.
        UserDefaults::standard().setBool("RefuseToLogAnyQSOs", c.refuseAll);
        // A refused entry stays in the field, so the text of the previous case has to be removed
        // by hand.
        call->selectAll();
        QTest::keyClick(call, Qt::Key_Backspace);
        QTest::keyClicks(call, QString::fromUtf8(c.typed));
        // Read back from the field and not taken from the table, because the field may alter what
        // is typed, such as its case.
        const QString kept = call->text();
        QTest::keyClick(call, Qt::Key_Return);
        drain();
        EXPECT_EQ(log->qsoCount(), 0);
        EXPECT_EQ(run->controller()->statusText(), QString::fromUtf8(c.status));
        EXPECT_EQ(run->controller()->statusIsRed(), c.red);
        EXPECT_EQ(run->statusLabel()->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(call->text(), kept) << "the entry stays";
    }
}
