/*
 * Runs the started program with a scripted driver on a pseudo-terminal and checks that a transmit
 * focus change made on the log's position arrives at the radio. The path goes from the log through
 * the hub to the driver, which is asked only if it responds to the operation. One log serves both
 * passes, while the radio is rebuilt in each.
 */
#include "RadioTestSupport.h"

#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/LogWindowProgram.h"
#include "entry/EntryServices.h"
#include "entry/LogDocumentController.h"
#include "platform/UserDefaults.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include "support/Positions.h"

using namespace radiotest;

// In the program as started, a log's transmit focus reaches the transmitting radio when its
// driver answers the call, and no other.
TEST(TransmitFocusInTheProgram, TheLogsFocusReachesTheTransmitRadio)
{
    TestProfile profile;
    QTemporaryDir dir;
    // A hub that observes this profile's settings (an earlier test's hub watched another).
    delete RadioController::sharedInstance();
    PtyPeer pty;
    SerialPortRegistry registry; // the system's ports; the radio's is named by its path
    SerialPortRegistry::setShared(&registry);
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
    documents.setContestChooser([] { return QStringLiteral("CQ World Wide DX Contest CW"); });
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("cqww.ql-binary")));
    Log* log = documents.newLog();
    ASSERT_TRUE(log);
    drainEvents();

    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers);
        // The factory and the answered operations must be in place before the radio is enabled,
        // because enabling is what builds the driver.
        ScriptedDriverScope scope(answers ? QSet<RadioOp>{RadioOp::TransmitFocusDidChange} : QSet<RadioOp>{});
        auto& d = UserDefaults::standard();
        // Type, port and connection are written while the radio is off, so enabling it last starts
        // it with the whole configuration.
        d.setBool("Radio1IsEnabled", false);
        d.setString("Radio1TypeName", "K3");
        d.setString("Radio1PortName", pty.path());
        d.setInteger("Radio1ConnectionType", 0);
        d.setBool("Radio1IsEnabled", true);
        drainEvents();
        // The list holds live drivers only, so one entry in the second pass also shows that the
        // first pass's driver is gone.
        ASSERT_EQ(ScriptedRadio::instances().size(), 1);
        ScriptedRadio* radio = ScriptedRadio::instances().first();
        positionOf(log)->setTransmitFocus(1);
        positionOf(log)->setTransmitFocus(0);
        EXPECT_EQ(radio->ops.filter("focus"), answers ? QStringList({"focus 1", "focus 0"}) : QStringList());
        d.setBool("Radio1IsEnabled", false);
        drainEvents();
    }

    documents.closeCurrentLog();
    documents.setContestChooser(nullptr);
    AppController::resetSharedInstanceForTesting();
    AppController::clearHooks();
    RadioController::sharedInstance()->setLinks({});
    EntryServices::shared().reset();
    // The registry is a local of this test, so the shared pointer is cleared before it is
    // destroyed.
    SerialPortRegistry::setShared(nullptr);
    drainEvents();
}
