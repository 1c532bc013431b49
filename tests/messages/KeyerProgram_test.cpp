// The CW keyer in the running program: a WinKeyer on a pseudo-terminal enabled as an operator
// would, the function keys keyed through it, its ends moving the queue, logging sends and the
// time tracker's question whether CW plays.
#include <gtest/gtest.h>
#include <QAction>
#include <QCoreApplication>

#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "ui/MenuRouter.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/KeyerProgram.h"
#include "app/wiring/MessagesProgram.h"
#include "entry/LogDocumentController.h"
#include "log/LogTestSupport.h"
#include "log/TimeTracker.h"
#include "messages/MessagesController.h"
#include "messages/MorseKeyerController.h"
#include "platform/StatusLog.h"
#include "station/WinKeyerUSB.h"
#include "entry/EntryServices.h"
#include "radio/RadioController.h"
#include "app/wiring/LogRadioSink.h"
#include "ui/keyer/MorseKeyersWindow.h"
#include "ui/keyer/MorseKeyersWindowController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStandardItemModel>
#include "support/WinKeyerEmulator.h"
#include "support/Positions.h"

using namespace radiotest;

namespace {

// Runs the program's real components against an emulated WinKeyer. Tests call enable() first, take
// a mark on the emulator's byte stream, act, and then compare what wireSince() returns.
class KeyerProgramTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        app = AppController::sharedInstance();
        // An empty terminator keeps a quit request from ending the test process.
        app->setTerminator([] {});
        ProgramComponents::connectAll();
        ASSERT_TRUE(emulator.ok());
        // The enumerator lists just the emulator's pseudo-terminal, under the port name that
        // enable() later stores.
        auto e = std::make_unique<FakeEnumerator>();
        e->add(QStringLiteral("usb-WinKeyer"), emulator.path());
        registry = std::make_unique<SerialPortRegistry>(std::move(e));
        // The shared registry is a plain pointer to an object this fixture owns, so TearDown has
        // to clear it before the fixture is destroyed.
        SerialPortRegistry::setShared(registry.get());
        registry->configureSerialPorts();
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("W1XYZ"));
        {
            // The log file is made and closed first, with its sent exchange stored, so that the
            // document controller can open it from disk as the program does.
            auto made = newLog();
            ASSERT_TRUE(made);
            Exchange sent;
            sent.setCall(QStringLiteral("W1XYZ"));
            QLError error;
            ASSERT_TRUE(made->setCategorySentExchange(sent, &error));
            made->close();
        }
        LogDocumentController& documents = LogDocumentController::shared();
        // The lambda captures a copy of the template, so the factory kept by the shared controller
        // does not depend on this fixture's lifetime. For other contest names it returns null.
        auto tmpl = rulesTemplate;
        documents.setRulesFactory([tmpl](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
            return name == tmpl->name ? TestRules::make(log, *tmpl) : nullptr;
        });
        log = documents.openLog(path());
        ASSERT_TRUE(log);
        StatusLog::shared().clear();
    }
    // Works from the keyer outwards: sending stops, the port closes, the clock is stepped so that
    // timed work of the close can run, and then the log closes. The registry is detached only
    // after the remaining events are drained.
    void TearDown() override
    {
        MessagesController::sharedMessagesController()->stopTransmitting();
        keyer()->closeWinKeyer();
        profile.clock().advance(0.02);
        LogDocumentController::shared().closeCurrentLog();
        drainEvents();
        SerialPortRegistry::setShared(nullptr);
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
    }
    MorseKeyerController* keyer() const { return MorseKeyerController::sharedInstance(); }
    // Returns false if host mode is not reached in time. The port name must be stored before the
    // switch is turned on.
    bool enable()
    {
        UserDefaults::standard().setString(QStringLiteral("WKPortName"), QStringLiteral("usb-WinKeyer"));
        keyer()->toggleEnable(true);
        // The emulator is pumped inside the condition because it shares this thread: without that
        // it could not answer the keyer's opening bytes, and the wait would run out.
        return waitUntil([&] {
            emulator.pump();
            return KeyerProgram::winKeyer()->isInHostMode();
        });
    }
    // Events are drained first so that the program's pending writes reach the line, and then the
    // emulator reads them; the other way round, late bytes would be missed. The mark does not
    // move, so a second call with the same mark returns the earlier bytes plus whatever is new.
    QByteArray wireSince(qsizetype mark)
    {
        drainEvents();
        emulator.pump();
        return emulator.bytesSince(mark);
    }

    AppController* app = nullptr;
    // Not owned here: the document controller holds the log, and TearDown closes it there.
    Log* log = nullptr;
    WinKeyerEmulator emulator;
    std::unique_ptr<SerialPortRegistry> registry;
};

} // namespace

TEST_F(KeyerProgramTest, TheEnabledWinKeyerKeysF1AndItsEndStartsTheNextMessage)
{
    ASSERT_TRUE(enable());
    EXPECT_EQ(KeyerProgram::winKeyer()->versionString(), QStringLiteral("DIP v31.03"));
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("WinKeyerIsEnabled")));
    MessagesController* engine = MessagesController::sharedMessagesController();

    // The mark is taken before the key is triggered, or the first characters could fall in front
    // of it.
    qsizetype mark = emulator.mark();
    MessagesProgram::functionKeyAction(1)->trigger();
    ASSERT_TRUE(engine->currentItem());
    EXPECT_TRUE(CwPlayState::cwMessageIsPlaying());
    MessagesProgram::functionKeyAction(4)->trigger(); // queued behind the CQ
    EXPECT_EQ(engine->queue().size(), 1);
    const QByteArray cq("CQ TEST W1XYZ W1XYZ");
    // waitForBytes takes a position in the whole stream, not a length, hence the mark plus the 19
    // characters of the CQ.
    ASSERT_TRUE(emulator.waitForBytes(mark + cq.size()));
    EXPECT_EQ(wireSince(mark), cq);

    mark = emulator.mark();
    // These two bytes are how the tests let the emulator report that keying has ended. That
    // report, not the last character written, moves the queue from message 1 to message 4.
    emulator.send(QByteArray::fromHex("C4C0"));
    ASSERT_TRUE(waitUntil([&] { return engine->currentItem() && engine->currentItem()->messageID == 4; }));
    EXPECT_EQ(log->score()->cqCount(), 1);
    ASSERT_TRUE(emulator.waitForBytes(mark + 5));
    // Trimmed, so blanks around the call do not matter to the comparison.
    EXPECT_EQ(wireSince(mark).trimmed(), QByteArray("W1XYZ"));
    EXPECT_TRUE(CwPlayState::cwMessageIsPlaying());
    emulator.send(QByteArray::fromHex("C4C0"));
    ASSERT_TRUE(waitUntil([&] { return !engine->currentItem(); }));
    EXPECT_FALSE(CwPlayState::cwMessageIsPlaying());
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
}

// Logging hangs on the keyer's report: with characters already on the line the count is still 0,
// and it turns 1 only after the end bytes arrive. The run line is then empty for the next caller.
TEST_F(KeyerProgramTest, ExchangeAndLogLogsTheRunLineWhenTheKeyerReportsTheEnd)
{
    ASSERT_TRUE(enable());
    QsoEntryController* run = positionOf(log)->entryControllerForRun();
    run->callFieldTextDidChange(QStringLiteral("K1ABC"));
    run->qso().receivedExchange.setSerial(QStringLiteral("5"));
    const qsizetype mark = emulator.mark();
    app->menuRouter().action(QStringLiteral("Messages"), QStringLiteral("Send Exchange and Log"))->trigger();
    ASSERT_TRUE(emulator.waitForBytes(mark + 1));
    EXPECT_EQ(log->qsoCount(), 0);
    emulator.send(QByteArray::fromHex("C4C0"));
    ASSERT_TRUE(waitUntil([&] { return log->qsoCount() == 1; }));
    EXPECT_EQ(log->persistentQsos().first().receivedExchange.call(), QStringLiteral("K1ABC"));
    EXPECT_TRUE(run->hisCallIsEmpty());
}

TEST_F(KeyerProgramTest, AKeyerUnpluggedMidMessageStopsItUnloggedAndSaysSo)
{
    ASSERT_TRUE(enable());
    QsoEntryController* run = positionOf(log)->entryControllerForRun();
    run->callFieldTextDidChange(QStringLiteral("K1ABC"));
    run->qso().receivedExchange.setSerial(QStringLiteral("5"));
    app->menuRouter().action(QStringLiteral("Messages"), QStringLiteral("Send Exchange and Log"))->trigger();
    // The port must vanish while the message is playing; otherwise the test would not show that an
    // interrupted exchange stays unlogged.
    ASSERT_TRUE(keyer()->cwMessageIsPlaying());
    emulator.hangUp();
    ASSERT_TRUE(waitUntil([&] { return !profile.alerts().alerts.isEmpty(); }));
    EXPECT_EQ(profile.alerts().alerts.first().messageText,
              QStringLiteral("The port being used by WinKeyer disappeared while in use."));
    // The loss also switches the stored enable setting off and empties the current message, so the
    // queue is not left waiting for an end that cannot come.
    EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("WinKeyerIsEnabled")));
    EXPECT_FALSE(MessagesController::sharedMessagesController()->currentItem());
    EXPECT_EQ(log->qsoCount(), 0);
}

TEST_F(KeyerProgramTest, QuitClosesTheKeyerAndTheNextLaunchReopensIt)
{
    ASSERT_TRUE(enable());
    const qsizetype mark = emulator.mark();
    keyer()->quit();
    // Quit records that the keyer was connected, and reenable() is called later with no further
    // settings from the test.
    EXPECT_TRUE(UserDefaults::standard().boolean(QStringLiteral("KeyerIsConnectedAtQuit")));
    profile.clock().advance(0.02);
    // The buffer cleared by the stop, then host close.
    EXPECT_EQ(wireSince(mark), QByteArray::fromHex("0A0003"));
    drainEvents();
    EXPECT_TRUE(StatusLog::shared().lines().last().endsWith(QStringLiteral("Disabled WinKeyer")));
    keyer()->reenable();
    ASSERT_TRUE(waitUntil([&] {
        emulator.pump();
        return KeyerProgram::winKeyer()->isInHostMode();
    }));
}

// The stored speed is corrected as well as the one sent: 60 becomes 45, which is 2D in hex. The
// pair 02 2D appears twice because storing the corrected value applies the speed once more.
TEST_F(KeyerProgramTest, ASpeedBeyondThePotWindowSettlesAtItsTop)
{
    ASSERT_TRUE(enable());
    const qsizetype mark = emulator.mark();
    UserDefaults::standard().setInteger(QStringLiteral("WKRadio1Speed"), 60);
    EXPECT_EQ(wireSince(mark), QByteArray::fromHex("022D022D"));
    EXPECT_EQ(UserDefaults::standard().integer(QStringLiteral("WKRadio1Speed")), 45);
    // Reading again from the same mark shows that nothing was added, so the correction does not
    // keep triggering itself.
    EXPECT_EQ(wireSince(mark), QByteArray::fromHex("022D022D"));
}

TEST_F(KeyerProgramTest, TheMorseKeyersWindowChoosesThePortAndEnablesTheKeyer)
{
    // The display name has to be in the settings before the ports are configured again, so that
    // the registry can pick it up.
    UserDefaults::standard().setValue(QStringLiteral("DeviceNamesForPortNames"),
                                      QVariantMap{{QStringLiteral("usb-WinKeyer"), QStringLiteral("Station WinKeyer")}});
    registry->configureSerialPorts();
    MorseKeyersWindowController* controller = KeyerProgram::windowController();
    ASSERT_TRUE(controller);
    QAction* show = app->menuRouter().action(QStringLiteral("Window"), QStringLiteral("Morse Keyers"));
    ASSERT_TRUE(show);
    show->trigger();
    MorseKeyersWindow* w = controller->keyersWindow();
    ASSERT_TRUE(w->isVisible());
    QComboBox* ports = w->portMenu();
    const int row = ports->findText(QStringLiteral("Station WinKeyer"));
    ASSERT_GE(row, 0);
    // The menu shows the device name but carries the port name as item data, and the port name is
    // what gets stored.
    EXPECT_EQ(ports->itemData(row).toString(), QStringLiteral("usb-WinKeyer"));
    // A QComboBox emits activated only for a user's choice, not when the index is set in code, so
    // the test emits it itself.
    emit ports->activated(row);
    EXPECT_EQ(UserDefaults::standard().string(QStringLiteral("WKPortName")), QStringLiteral("usb-WinKeyer"));

    w->enableSwitch()->click();
    ASSERT_TRUE(waitUntil([&] {
        emulator.pump();
        return KeyerProgram::winKeyer()->isInHostMode();
    }));
    drainEvents();
    EXPECT_EQ(w->versionLabel()->text(), QStringLiteral("DIP v31.03"));
    EXPECT_TRUE(w->enableSwitch()->isChecked());
    auto* model = qobject_cast<QStandardItemModel*>(ports->model());
    ASSERT_TRUE(model);
    // The row is looked up again because the menu's contents may have changed since the keyer was
    // enabled.
    const int openRow = ports->findText(QStringLiteral("Station WinKeyer"));
    EXPECT_FALSE(model->item(openRow)->isEnabled()); // in use now

    // Switched off: closed, the port free again.
    w->enableSwitch()->click();
    // The clock is stepped and the events drained before looking, since closing is not finished
    // when click() returns.
    profile.clock().advance(0.02);
    drainEvents();
    EXPECT_FALSE(KeyerProgram::winKeyer()->isInHostMode());
    EXPECT_TRUE(w->versionLabel()->text().isEmpty());
    EXPECT_TRUE(model->item(ports->findText(QStringLiteral("Station WinKeyer")))->isEnabled());
    controller->close();
}

TEST_F(KeyerProgramTest, FuzzedMessagesAndCallsPutOnlyPrintableCharactersOnTheLine)
{
    ASSERT_TRUE(enable());
    emulator.pump();
    // Frames from enabling the keyer are commands, so checking starts behind them.
    const qsizetype firstFrame = emulator.frames().size();
    // The fixed seed yields the same texts on each run, so a failure can be repeated. The
    // multiplication wraps around, which is well defined for unsigned numbers.
    quint32 seed = 2024;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return quint16(seed >> 8);
    };
    auto randomText = [&](int n) {
        QString t;
        // Half of them from the first 128 code points, where the keyer's commands live.
        for (int i = 0; i < n; ++i) {
            const quint16 u = next();
            // An odd number keeps only its top 7 bits, giving 0 to 127: 0x8201 becomes 0x41, the
            // letter A. An even number is used whole, so control codes, unassigned characters and
            // lone surrogates all turn up.
            t.append(QChar(u % 2 ? quint16(u >> 9) : u));
        }
        return t;
    };
    // Random text goes in as the message itself and is stopped at once, followed by a single
    // random character, which covers both ways of sending.
    for (int n = 0; n < 20; ++n) {
        auto item = std::make_shared<MessageQueueItem>();
        item->message = randomText(10);
        item->messageID = 2;
        keyer()->sendMessageString(item);
        keyer()->stopSending();
        keyer()->sendCharacter(QChar(next()));
    }
    // Here the random text is the other station's call, brought in by the asterisk message, so it
    // reaches the line through type-ahead and not as message text.
    for (int n = 0; n < 10; ++n) {
        positionOf(log)->entryControllerForRun()->callFieldTextDidChange(randomText(6));
        auto item = std::make_shared<MessageQueueItem>();
        item->message = QStringLiteral("*");
        item->messageID = 5;
        keyer()->sendMessageString(item);
        // The keyer echoes each character it keys; the type-ahead goes on until the call is out.
        waitUntil([&] {
            emulator.pump();
            return !keyer()->typeAheadIsActive();
        }, 2000);
        keyer()->stopSending();
    }
    drainEvents();
    emulator.pump();
    const QList<QByteArray> frames = emulator.frames().mid(firstFrame);
    int characters = 0;
    for (const QByteArray& f : frames)
        characters += quint8(f.at(0)) >= 0x20 ? 1 : 0;
    // Guards against an empty success: if the keyer dropped all the text, the checks below would
    // pass without testing anything.
    EXPECT_GT(characters, 50);
    for (const QByteArray& f : frames) {
        const quint8 first = quint8(f.at(0));
        // Only the stop's buffer clear is a command; everything else is a printable character.
        if (first == 0x0A)
            continue;
        // A command with an argument would be a longer frame, so a length of one together with the
        // range 0x20 to 0x7E rules out commands hidden in the text.
        EXPECT_EQ(f.size(), 1) << f.toHex(' ').constData();
        EXPECT_TRUE(first >= 0x20 && first <= 0x7E) << int(first);
    }
}

TEST_F(KeyerProgramTest, TheEntrySpeedKeysAndTheHubsRadioChangeReachTheKeyer)
{
    ASSERT_TRUE(enable());
    UserDefaults::standard().setInteger(QStringLiteral("RadioConfiguration"), 1);
    qsizetype mark = emulator.mark();
    // One step takes the speed from 30 to 31, 1F in hex, and the decrement below returns it to 30,
    // 1E in hex.
    EntryServices::shared().messages->incrementSpeed();
    // The step, then the stored answer applied once more.
    EXPECT_EQ(wireSince(mark), QByteArray::fromHex("021F021F"));
    EXPECT_EQ(UserDefaults::standard().integer(QStringLiteral("WKRadio1Speed")), 31);
    mark = emulator.mark();
    EntryServices::shared().messages->decrementSpeed();
    EXPECT_EQ(wireSince(mark), QByteArray::fromHex("021E021E"));

    // The hub's transmit radio without a log to ask: no speed to give, so the speed stays;
    // keying output 1 is chosen.
    RadioController* hub = RadioController::sharedInstance();
    // The hub is shared, so its links are saved here and put back on the last line. The checks in
    // between are EXPECTs, which do not leave the test early and skip that.
    const RadioHubLinks before = hub->links();
    RadioHubLinks noLog = before;
    noLog.log = nullptr;
    hub->setLinks(noLog);
    mark = emulator.mark();
    hub->changeTransmitRadio(0);
    EXPECT_EQ(wireSince(mark), QByteArray::fromHex("0906"));
    EXPECT_EQ(UserDefaults::standard().integer(QStringLiteral("WKRadio1Speed")), 30);

    // With the log: the run line's speed.
    LogRadioSink::installIntoProgram();
    mark = emulator.mark();
    hub->changeTransmitRadio(0);
    const QByteArray wire = wireSince(mark);
    // Only the two ends are compared, speed 30 first and the keying output last, so a repeated
    // speed command in between is allowed.
    EXPECT_TRUE(wire.startsWith(QByteArray::fromHex("021E"))) << wire.toHex(' ').constData();
    EXPECT_TRUE(wire.endsWith(QByteArray::fromHex("0906"))) << wire.toHex(' ').constData();
    hub->setLinks(before);
}
