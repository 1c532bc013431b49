// The radios of the running program reach the current log's entry lines.
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "entry/QsoEntryController.h"
#include "app/wiring/LogWindowProgram.h"
#include "../radio/RadioTestSupport.h"
#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "entry/EntryServices.h"
#include "entry/LogDocumentController.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogWindow.h"
#include <QLabel>
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "support/TestProfile.h"
#include "support/Positions.h"

using namespace radiotest;

// Starts the program as a launch would, tunes the first radio through the hub and follows the
// frequency to the entry line, the notifications and the labels in the log window. It then closes
// the log, moves the radio with no log open and checks that a second log takes over.
TEST(LogRadioSinkInTheProgram, EnteringAFrequencyForRadioOneReachesTheRunLine)
{
    TestProfile profile;
    QTemporaryDir dir;
    auto enumerator = std::make_unique<FakeEnumerator>();
    SerialPortRegistry registry(std::move(enumerator));
    // The registry lives on this function's stack and only its address is shared, so it has to be
    // unset before the function returns.
    SerialPortRegistry::setShared(&registry);
    // Defaults are registered and the components connected before the application's launch methods
    // run.
    ProgramDefaults::registerAll();
    AppController::clearHooks();
    ProgramComponents::connectAll();
    AppController* app = AppController::sharedInstance();
    app->setTerminator([] {});
    app->awakeFromNib();
    LogWindowProgram::installLogCommands();
    app->applicationDidFinishLaunching();
    drainEvents();

    LogDocumentController& documents = LogDocumentController::shared();
    // The chooser and the prepared file answer stand in for the dialogs, so both must be in place
    // before newLog() asks. Each further log needs its own file answer.
    documents.setContestChooser([] { return QStringLiteral("CQ World Wide DX Contest CW"); });
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("cqww.ql-binary")));
    Log* log = documents.newLog();
    ASSERT_TRUE(log);
    drainEvents();

    RadioController* hub = RadioController::sharedInstance();
    ASSERT_EQ(hub->radio(0)->radioTypeName(), QStringLiteral("Phantom"));
    NotificationLog notes({RadioController::kMainReceiveNotification, RadioController::kTransmitNotification,
                           RadioController::kBandNotification});
    // Switched on through the defaults, so pending events are handled before the radio is tuned.
    UserDefaults::standard().setBool(QStringLiteral("Radio1IsEnabled"), true);
    drainEvents();
    // The text is in kilohertz: "7025" becomes 7,025,000 Hz. With the second text left empty the
    // transmit frequency follows the first, which makes the offset 0.
    EXPECT_TRUE(hub->changeRadioFrequencies(0, QStringLiteral("7025"), QString()));
    drainEvents();

    // A reference into the first log's line, so it must not be used once that log is closed.
    const TransientQso& run = positionOf(log)->entryControllerForRun()->qso();
    EXPECT_EQ(run.mainReceiveFrequency, 7'025'000u);
    EXPECT_EQ(run.transmitFrequency(), 7'025'000u);
    EXPECT_EQ(run.band(), 40u);
    EXPECT_EQ(positionOf(log)->entryControllerForRun()->transmitFrequencyOffset(), 0);
    EXPECT_EQ(hub->transmitFrequencyKHZString(0), QStringLiteral("7025.000"));
    QStringList names;
    for (const Notification& n : notes.seen)
        names << n.name;
    EXPECT_TRUE(names.contains(RadioController::kMainReceiveNotification)) << names.join(u' ').toStdString();
    EXPECT_TRUE(names.contains(RadioController::kTransmitNotification));

    // The entry line reads the transmitting radio from the hub.
    positionOf(log)->entryControllerForPounce()->configureQsoFromTransmitRadio();
    EXPECT_EQ(positionOf(log)->entryControllerForPounce()->qso().transmitFrequency(), 7'025'000u);

    // The log window's run line shows the frequency and its band.
    auto* window = qobject_cast<LogWindow*>(documents.currentWindow());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->entryLines()->runLine()->receiveFrequencyLabel()->text(), QStringLiteral("7025.000"));
    EXPECT_EQ(window->entryLines()->runLine()->receiveBandLabel()->text(), QStringLiteral("40m"));

    // The log closes: the hub is left with no sink. The next log's lines take the radio's moves.
    documents.closeCurrentLog();
    drainEvents();
    EXPECT_EQ(hub->links().log, nullptr);
    // A move with no log open must still succeed even though no sink is there to hear it.
    EXPECT_TRUE(hub->changeRadioFrequencies(0, QStringLiteral("3525"), QString()));
    drainEvents();
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("second.ql-binary")));
    Log* second = documents.newLog();
    ASSERT_TRUE(second);
    drainEvents();
    EXPECT_NE(hub->links().log, nullptr);
    EXPECT_TRUE(hub->changeRadioFrequencies(0, QStringLiteral("14025"), QString()));
    drainEvents();
    EXPECT_EQ(positionOf(second)->entryControllerForRun()->qso().mainReceiveFrequency, 14'025'000u);
    // Fetched again, because the earlier pointer belongs to the first log's window.
    window = qobject_cast<LogWindow*>(documents.currentWindow());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->entryLines()->runLine()->receiveFrequencyLabel()->text(), QStringLiteral("14025.000"));
    EXPECT_EQ(window->entryLines()->runLine()->receiveBandLabel()->text(), QStringLiteral("20m"));

    // What was set up for the whole process is undone here, starting with the log, while the hub
    // and the serial port registry it may rely on are still in place.
    documents.closeCurrentLog();
    documents.setContestChooser(nullptr);
    AppController::resetSharedInstanceForTesting();
    AppController::clearHooks();
    hub->setLinks({});
    EntryServices::shared().reset();
    SerialPortRegistry::setShared(nullptr);
    drainEvents();
}
