/*
 * Exercises the application controller's audio routing between two radios, its spoken status text
 * and serials, and the automatic update of the sent grid. Each test drives `app` directly, or
 * through a stored default, a notification or a fake service, then compares recorded calls, stored
 * defaults and status lines. The fixtures build on one another: the base one installs the routing
 * recorder, and the speech and location ones add a fake speaker or position source. Recorded calls
 * and status lines accumulate within a test, so they are cleared before a step whose exact output
 * matters. Status lines are read after `drain()`.
 */
#include "entry/QsoEntryController.h"
#include "AppTestFixture.h"
#include "PeripheryTestSupport.h"

#include "log/CurrentLogActions.h"
#include "ui/application/StatusMessagesToolController.h"
#include "ui/AuxiliaryWindowController.h"
#include "model/Countries.h"
#include "model/QLLocation.h"
#include "platform/ReverseGeocoder.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include <QFile>

#include <QTemporaryDir>
#include "support/Positions.h"

namespace {

// The timestamp prefix is 10 date characters, a space, 8 time characters, "Z" and a space: 10 + 1
// + 8 + 1 + 1 = 21. Dropping it leaves text that can be compared whatever the clock says. A line
// shorter than that becomes an empty entry, so the number of lines is kept.
QStringList stripped(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        out << l.mid(21); // "yyyy-MM-dd HH:mm:ssZ "
    return out;
}

// Gives each test an `app` whose routing calls land in `rec`. No log is open at the start; a test
// that needs one calls `openLog()`.
class ListeningTest : public AppTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because `app` is used two lines below.
        AppTest::SetUp();
        CurrentLogActions::resetToDefaults();
        app->setListeningLinks(rec.links());
    }
    void TearDown() override
    {
        // The app was given only a raw pointer to the log, so it must let go of it before
        // `log.reset()` releases the session.
        if (app)
            app->closePreviousLogDocumentsAndSetCurrent(nullptr);
        log.reset();
        AppTest::TearDown();
    }
    UserDefaults& d() { return UserDefaults::standard(); }
    // Makes a log with the given rules shape and makes it current together with its position. The
    // default argument is evaluated on every call, so logs opened without an argument don't share
    // a shape. The returned reference points into the fixture's `log` and ends with it, at
    // tear-down or at the next `openLog()`.
    Log& openLog(std::shared_ptr<PeripheryRulesShape> s = std::make_shared<PeripheryRulesShape>())
    {
        shape = std::move(s);
        log = newPeripheryLog(dir, shape);
        EXPECT_TRUE(log);
        app->closePreviousLogDocumentsAndSetCurrent(log.get(), positionOf(log));
        return *log;
    }

    RoutingRecorder rec;
    QTemporaryDir dir;
    std::shared_ptr<PeripheryRulesShape> shape;
    LogSession log;
};

// ---- Applying a routing ----------------------------------------------------------------------

TEST_F(ListeningTest, EachRoutingReachesBoxRadiosSimulatorAndKeypadInOrder)
{
    // The configuration decides which receivers are switched on. With 0 (2T2R) each radio is heard
    // through its own receiver, so radio 2 gives listen1=0 and listen2=1. With 1 or 2 the rows
    // expect listen1=1 and listen2=0 whatever is chosen, and only the box call and the keypad
    // number tell the choices apart.
    struct Case {
        const char* name;
        int configuration;
        std::function<void(AppController*)> op;
        QStringList calls;
    };
    const Case cases[] = {
        {"radio1",
         1,
         [](AppController* a) { a->listenToRadio1(); },
         {"box.receive1", "radio.listen1=1", "radio.listen2=0", "simulator.update", "keypad.0"}},
        {"radio2 one transmitter",
         1,
         [](AppController* a) { a->listenToRadio2(); },
         {"box.receive2", "radio.listen1=1", "radio.listen2=0", "simulator.update", "keypad.1"}},
        {"radio2 2T2R",
         0,
         [](AppController* a) { a->listenToRadio2(); },
         {"box.receive2", "radio.listen1=0", "radio.listen2=1", "simulator.update", "keypad.1"}},
        {"both one transmitter",
         2,
         [](AppController* a) { a->listenToBothRadios(); },
         {"box.receiveBoth", "radio.listen1=1", "radio.listen2=0", "simulator.update", "keypad.2"}},
        {"both 2T2R",
         0,
         [](AppController* a) { a->listenToBothRadios(); },
         {"box.receiveBoth", "radio.listen1=1", "radio.listen2=1", "simulator.update", "keypad.2"}},
    };
    for (const Case& c : cases) {
        // The operation reads this value, so it is stored first. Clearing the recorder afterwards
        // leaves just the calls of `c.op` to compare.
        d().setInteger("RadioConfiguration", c.configuration);
        rec.calls.clear();
        c.op(app);
        EXPECT_EQ(rec.calls, c.calls) << c.name;
    }
    EXPECT_EQ(d().integer("ReceiveAudioRoutingNotTransmitting"), 2); // applying stores nothing
}

// A preset both stores its defaults and acts at once on the receivers, the transmitter and the
// keyboard focus. The log is opened because the focus being checked belongs to that log's
// position.
TEST_F(ListeningTest, PresetsWriteTheirRowsThenAct)
{
    Log& l = openLog();
    d().setInteger("RadioConfiguration", 0);
    // Routing codes are 0 for radio 1, 1 for radio 2 and 2 for both. `r1` and `r2` say what is
    // heard while that radio transmits: the 2BSIQ row stores 1 and 0, so the operator hears the
    // radio that is not sending, and 2 makes both audible when neither sends. `transmit` and
    // `focus` count radios from 0.
    struct Case {
        const char* name;
        std::function<void(AppController*)> op;
        bool bsiq;
        int r1, r2, notTransmitting;
        bool listen1, listen2;
        int transmit;
        qint64 focus;
    };
    const Case cases[] = {
        {"2BSIQ", [](AppController* a) { a->drux2T2R2BSIQAction(); }, true, 1, 0, 2, true, true, 0, 0},
        {"radio2", [](AppController* a) { a->drux2T2RRadio2Action(); }, false, 1, 1, 1, false, true, 1, 1},
        {"radio1", [](AppController* a) { a->drux2T2RRadio1Action(); }, false, 0, 0, 0, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        c.op(app);
        EXPECT_EQ(d().boolean("Enable2BSIQAudioRouting"), c.bsiq) << c.name;
        EXPECT_EQ(d().boolean("AutoEnableAlternatingCQ"), c.bsiq) << c.name;
        EXPECT_EQ(d().integer("ReceiveAudioRoutingRadio1Transmitting"), c.r1) << c.name;
        EXPECT_EQ(d().integer("ReceiveAudioRoutingRadio2Transmitting"), c.r2) << c.name;
        EXPECT_EQ(d().integer("ReceiveAudioRoutingNotTransmitting"), c.notTransmitting) << c.name;
        EXPECT_EQ(rec.listening1, c.listen1) << c.name;
        EXPECT_EQ(rec.listening2, c.listen2) << c.name;
        EXPECT_EQ(rec.transmit, c.transmit) << c.name;
        EXPECT_EQ(positionOf(l)->keyboardFocus(), c.focus) << c.name;
    }
}

// The `Action` forms store the routing code as well as applying it, whereas `listenToRadio2()` and
// its siblings only apply. Configuration 0 is needed here for radio 2 to be heard through its own
// receiver.
TEST_F(ListeningTest, MenuActionsStoreTheRoutingThenApplyIt)
{
    d().setInteger("RadioConfiguration", 0);
    app->listenToRadio2Action();
    EXPECT_EQ(d().integer("ReceiveAudioRoutingNotTransmitting"), 1);
    EXPECT_TRUE(rec.listening2);
    app->listenToRadio1Action();
    EXPECT_EQ(d().integer("ReceiveAudioRoutingNotTransmitting"), 0);
    app->listenToBothRadiosAction();
    EXPECT_EQ(d().integer("ReceiveAudioRoutingNotTransmitting"), 2);
    EXPECT_TRUE(rec.listening1 && rec.listening2);
}

// ---- A change of configuration ---------------------------------------------------------------

TEST_F(ListeningTest, ConfigurationChangesRewriteTheBoxSettingsInOrderAndRoute)
{
    // The starting state is 2T2R with radio 2 both transmitting and stored as the routing. It is
    // set before `addObservers()`, so it causes no routing calls; the later check that "box.blend"
    // is at index 0 depends on an empty recorder.
    d().setInteger("RadioConfiguration", 0);
    d().setInteger("ReceiveAudioRoutingNotTransmitting", 1);
    rec.transmit = 1;
    // Every key holds the opposite of the one-transmitter column, so each write is a change.
    const QList<QPair<QString, bool>> oneTransmitter{
        {"AudioRoutingNotTransmitting0", true},     {"AudioRoutingNotTransmitting1", false},
        {"AudioRoutingNotTransmitting2", false},    {"AudioRoutingRadio1Transmitting0", true},
        {"AudioRoutingRadio1Transmitting1", false}, {"AudioRoutingRadio1Transmitting2", false},
        {"AudioRoutingRadio1Transmitting3", false}, {"AudioRoutingRadio2Transmitting0", true},
        {"AudioRoutingRadio2Transmitting1", false}, {"AudioRoutingRadio2Transmitting2", false},
        {"AudioRoutingRadio2Transmitting3", false}, {"SO2RBlend", false}};
    // These writes also come before the observers and the connection below, which keeps them out
    // of `written`.
    for (const auto& [key, value] : oneTransmitter)
        d().setBool(key, !value);
    app->addObservers();
    QStringList written;
    QObject::connect(&d(), &UserDefaults::valueChanged, app,
                     [&](const QString& key, const QVariant&) { written << key; });

    // This one write sets off everything checked below. The results are read straight after it
    // without draining the event loop, so the reaction has to be synchronous.
    d().setInteger("RadioConfiguration", 1);
    const QStringList order{"AudioRoutingNotTransmitting0",    "AudioRoutingNotTransmitting1",
                            "AudioRoutingNotTransmitting2",    "AudioRoutingRadio1Transmitting0",
                            "AudioRoutingRadio1Transmitting1", "AudioRoutingRadio1Transmitting2",
                            "AudioRoutingRadio1Transmitting3", "AudioRoutingRadio2Transmitting0",
                            "AudioRoutingRadio2Transmitting1", "AudioRoutingRadio2Transmitting2",
                            "AudioRoutingRadio2Transmitting3", "SO2RBlend"};
    // `written` also receives keys outside the table, "RadioConfiguration" itself being one.
    // Filtering keeps the comparison to the table's keys, and because the lists must be equal, a
    // key changed twice or out of turn would show up.
    QStringList routingKeys;
    for (const QString& k : written)
        if (order.contains(k))
            routingKeys << k;
    EXPECT_EQ(routingKeys, order); // every key written, in table order
    for (const auto& [key, value] : oneTransmitter)
        EXPECT_EQ(d().boolean(key), value) << key.toStdString();
    EXPECT_FALSE(d().boolean("SO2RBlend"));
    EXPECT_TRUE(d().boolean("AudioRoutingNotTransmitting0"));
    // The stored routing still says radio 2, but with one transmitter the sound comes through
    // receiver 1, as in the "radio2 one transmitter" row above. The transmitter likewise moves
    // from 1 back to 0.
    EXPECT_TRUE(rec.listening1);
    EXPECT_FALSE(rec.listening2);
    EXPECT_EQ(rec.transmit, 0);
    // The blend setting has to reach the box before any transmit or receive call.
    EXPECT_EQ(rec.calls.indexOf("box.blend"), 0);

    // Back to 2T2R with radio 2 transmitting: it transmits again, and the stored routing (radio 2) is heard.
    rec.transmit = 1;
    rec.calls.clear();
    d().setInteger("RadioConfiguration", 0);
    EXPECT_TRUE(d().boolean("SO2RBlend"));
    // Only the first three calls are compared, because their order is the point here: blend, then
    // transmitter, then receive routing. The calls that follow a receive routing are covered by
    // the first test.
    EXPECT_EQ(rec.calls.mid(0, 3), (QStringList{"box.blend", "radio.transmit2", "box.receive2"}));
    EXPECT_TRUE(rec.listening2);
    EXPECT_FALSE(rec.listening1);
}

// Valid routing codes run from 0 to 2. With 5 stored, the blend and the transmitter are still set
// but no receive call is made. With configuration 7 nothing is sent at all, not even the blend.
TEST_F(ListeningTest, AStoredRoutingOutsideTheRangeChangesNothing)
{
    d().setInteger("RadioConfiguration", 0);
    d().setInteger("ReceiveAudioRoutingNotTransmitting", 5);
    app->initializeRouting();
    EXPECT_EQ(rec.calls, (QStringList{"box.blend", "radio.transmit1"}));
    rec.calls.clear();
    d().setInteger("RadioConfiguration", 7);
    app->initializeRouting();
    EXPECT_TRUE(rec.calls.isEmpty());
}

// ---- Escape and the QTC window ---------------------------------------------------------------

TEST_F(ListeningTest, EscapeRoutesByConfigurationAndAlwaysEndsWithStop)
{
    // `routing` is the stored code expected afterwards. Every row starts from 0, so the 2 in the
    // first row shows that Escape stores the routing to both radios as well as applying it. The
    // other rows must leave the stored code alone.
    struct Case {
        const char* name;
        int configuration;
        bool bsiq, sending, runAndPounce, alternating;
        int radio2Submode;
        QStringList calls;
        int routing;
    };
    // Configuration 0 and 2BSIQ must both hold for Escape to do more than stop. Idle, it opens
    // both receivers. While sending, it aborts the repeated CQ, and with alternating CQ on in run
    // and pounce it changes the transmitting radio before that abort.
    const Case cases[] = {
        {"2BSIQ idle listens to both",
         0,
         true,
         false,
         false,
         false,
         0,
         {"box.receiveBoth", "radio.listen1=1", "radio.listen2=1", "simulator.update", "keypad.2",
          "messages.stop"},
         2},
        {"sending run and pounce moves to the pounce radio",
         0,
         true,
         true,
         true,
         true,
         1,
         {"radio.changeTransmit1", "messages.abortRepeatCQ", "messages.stop"},
         0},
        {"sending without alternating CQ only stops repeat",
         0,
         true,
         true,
         true,
         false,
         1,
         {"messages.abortRepeatCQ", "messages.stop"},
         0},
        {"one radio only stops", 1, true, false, false, false, 0, {"messages.stop"}, 0},
        {"no 2BSIQ only stops", 0, false, false, false, false, 0, {"messages.stop"}, 0},
    };
    // Each input is written again for every row so that nothing carries over; the first row, for
    // example, leaves the stored routing at 2. The recorder is cleared last, just before
    // `cancel()`.
    for (const Case& c : cases) {
        d().setInteger("RadioConfiguration", c.configuration);
        d().setBool("Enable2BSIQAudioRouting", c.bsiq);
        d().setBool("AutoEnableAlternatingCQ", c.alternating);
        d().setInteger("Radio2Submode", c.radio2Submode);
        d().setInteger("ReceiveAudioRoutingNotTransmitting", 0);
        rec.transmitting = c.sending;
        rec.runAndPounce = c.runAndPounce;
        rec.calls.clear();
        app->cancel();
        EXPECT_EQ(rec.calls, c.calls) << c.name;
        EXPECT_EQ(d().integer("ReceiveAudioRoutingNotTransmitting"), c.routing) << c.name;
    }
}

// The focus is read anew at each notification: with focus 1 radio 2 is heard and transmits, and
// after moving the focus to 0 a second post brings both back to radio 1. Launching must come
// before the first post, or nobody is listening for it.
TEST_F(ListeningTest, QtcWindowHearsAndTransmitsOnTheKeyboardFocusRadio)
{
    Log& l = openLog();
    app->applicationDidFinishLaunching(); // observes the QTC window
    d().setInteger("RadioConfiguration", 0);
    d().setBool("Enable2BSIQAudioRouting", true);
    positionOf(l)->setKeyboardFocus(1);
    NotificationCenter::defaultCenter().post("QTCWindowDidBecomeMain", nullptr, {});
    EXPECT_TRUE(app->qtcWindowIsMain());
    EXPECT_TRUE(rec.listening2);
    EXPECT_EQ(rec.transmit, 1);
    positionOf(l)->setKeyboardFocus(0);
    NotificationCenter::defaultCenter().post("QTCWindowDidBecomeMain", nullptr, {});
    EXPECT_TRUE(rec.listening1);
    EXPECT_FALSE(rec.listening2);
    EXPECT_EQ(rec.transmit, 0);
}

// Switching the mode on moves the transmitter first and the audio after it, both to the radio with
// keyboard focus. `first()` works without a clear because opening the log and setting the focus
// record no calls. Switching the mode off sends nothing, so no earlier routing is put back.
TEST_F(ListeningTest, ImmediateMorseFollowsTheKeyboardFocusIn2T2R)
{
    Log& l = openLog();
    d().setInteger("RadioConfiguration", 0);
    d().setBool("Enable2BSIQAudioRouting", true);
    positionOf(l)->setKeyboardFocus(1);
    app->immediateMorseModeDidChange(true);
    EXPECT_EQ(rec.calls.first(), "radio.transmit2");
    EXPECT_TRUE(rec.listening2);
    rec.calls.clear();
    app->immediateMorseModeDidChange(false);
    EXPECT_TRUE(rec.calls.isEmpty());
}

// ---- Speech ----------------------------------------------------------------------------------

class SpeechTest : public ListeningTest {
protected:
    // Installs the fake after the base set-up, which provides `app`.
    void SetUp() override
    {
        ListeningTest::SetUp();
        auto s = std::make_unique<FakeSpeaker>();
        // The plain pointer is taken before the move, since `s` is empty afterwards. The app owns
        // the speaker; the fixture only looks at its log.
        speaker = s.get();
        app->setSpeaker(std::move(s));
    }
    FakeSpeaker* speaker = nullptr;
};

// Text is trimmed before it is compared, so "  CQ TEST\n" and "CQ TEST" count as the same and the
// second call adds nothing to the log. A different voice is enough to stop and start again.
TEST_F(SpeechTest, SameTextAndVoiceIsNotRestartedAndNonAsciiOnlyStops)
{
    app->p_speakString("  CQ TEST\n", "Alex");
    app->p_speakString("CQ TEST", "Alex");
    EXPECT_EQ(speaker->log, (QStringList{"stop", "say:CQ TEST|Alex"}));
    app->p_speakString("CQ TEST", "Other");
    EXPECT_EQ(speaker->log.mid(2), (QStringList{"stop", "say:CQ TEST|Other"}));
    speaker->log.clear();
    // Characters outside ASCII are dropped. Here nothing is left, so the current speech is stopped
    // and no new one starts.
    app->p_speakString(QString::fromUtf8("\u00e9\u00e8\u2714"));
    EXPECT_EQ(speaker->log, (QStringList{"stop"}));
    speaker->finish();
    speaker->log.clear();
    // Dropping the symbol leaves "DUPE " and trimming makes it "DUPE". No voice was passed, hence
    // nothing after the bar.
    app->p_speakString(QString::fromUtf8("DUPE \u2714"));
    EXPECT_EQ(speaker->log, (QStringList{"stop", "say:DUPE|"}));
}

// Speech needs the default switched on and a text that differs from the one already shown. The
// repeated "B" passes a different second argument and still stays silent, so the text alone
// decides. Run and pounce entry lines are both spoken.
TEST_F(SpeechTest, StatusChangesAreSpokenOnlyWhenAskedAndChanged)
{
    Log& l = openLog();
    QsoEntryController* run = positionOf(l)->entryControllerForRun();
    run->setStatus("A", false);
    EXPECT_TRUE(speaker->log.isEmpty()); // "ShouldSpeakStatusChanges" off
    d().setBool("ShouldSpeakStatusChanges", true);
    run->setStatus("B", false);
    EXPECT_EQ(speaker->log, (QStringList{"stop", "say:B|"}));
    speaker->log.clear();
    run->setStatus("B", true); // the same text
    EXPECT_TRUE(speaker->log.isEmpty());
    positionOf(l)->entryControllerForPounce()->setStatus("NEW MULT", false);
    EXPECT_EQ(speaker->log, (QStringList{"stop", "say:NEW MULT|"}));
}

// A serial already on the entry line with transmit focus wins, as "12" does in the second half.
// The first half empties that field on purpose, so the number comes from the log's summary
// instead. The shape must have `sentSerial` set, and that is done before the log is opened.
TEST_F(SpeechTest, NextSerialIsTheLinesSerialOrTheLogsNext)
{
    auto s = std::make_shared<PeripheryRulesShape>();
    s->sentSerial = true;
    Log& l = openLog(s);
    positionOf(l)->entryControllerWithTransmitFocus()->qso().sentExchange.setSerial(QString());
    app->speakNextSerial();
    EXPECT_EQ(speaker->log.last(), "say:" + QString::number(l.summary().nextSerialNumber) + "|");
    positionOf(l)->entryControllerWithTransmitFocus()->qso().sentExchange.setSerial("12");
    app->speakNextSerial();
    EXPECT_EQ(speaker->log.last(), "say:12|");
}

// The default shape is used, without setting `sentSerial` as the previous test does. The speaker's
// log stays empty, so not even a "stop" is sent.
TEST_F(SpeechTest, NoSerialIsSpokenWhenTheRulesSendNone)
{
    openLog();
    app->speakNextSerial();
    EXPECT_TRUE(speaker->log.isEmpty());
}

// Checks the status line, that the status window stays closed for this news, and that a second
// call keeps the same window controller instead of building another.
TEST_F(SpeechTest, WithAVoiceTheVoiceKeyerIsAuthorisedAndItsWindowMade)
{
    app->p_possiblyInstantiateVoiceKeyer();
    drain();
    EXPECT_EQ(stripped(StatusLog::shared().lines()),
              (QStringList{"The voice keyer can use the voices of the speech engine"}));
    EXPECT_FALSE(app->statusMessagesToolController()->isWindowVisible());
    ASSERT_TRUE(app->voiceKeyerController());
    EXPECT_EQ(app->voiceKeyerController()->windowNibName(), "VoiceKeyerWindow");
    AuxiliaryWindowController* made = app->voiceKeyerController();
    app->p_possiblyInstantiateVoiceKeyer(); // once only
    EXPECT_EQ(app->voiceKeyerController(), made);
}

TEST_F(SpeechTest, WithoutAVoiceTheVoiceKeyerIsUnsupported)
{
    // Only the voice list is changed, so an empty list by itself is enough to refuse the voice
    // keyer, whatever else the fake reports.
    class NoVoices : public FakeSpeaker {
    public:
        QStringList voices() const override { return {}; }
    };
    app->setSpeaker(std::make_unique<NoVoices>());
    app->p_possiblyInstantiateVoiceKeyer();
    drain();
    EXPECT_EQ(stripped(StatusLog::shared().lines()),
              (QStringList{"The voice keyer is not available: no speech engine is installed"}));
    EXPECT_FALSE(app->voiceKeyerController());
}

// The method is called twice, yet one line is expected: the absence of an engine is reported once,
// not at each attempt. The fake is installed before the default is switched on, so no other
// speaker is in place by then.
TEST_F(ListeningTest, WithoutAnEngineOneStatusLineAndSilence)
{
    class NoEngine : public FakeSpeaker {
    public:
        NoEngine() { available = false; }
    };
    app->setSpeaker(std::make_unique<NoEngine>());
    d().setBool("ShouldSpeakStatusChanges", true);
    app->p_createSpeechSynthesizer();
    app->p_createSpeechSynthesizer();
    drain();
    EXPECT_EQ(stripped(StatusLog::shared().lines()),
              (QStringList{"Status changes are not spoken: no speech engine is installed"}));
}

// ---- Station position ------------------------------------------------------------------------

class LocationTest : public ListeningTest {
protected:
    // Starts each test with a known grid and with automatic updating on, so "unchanged" can be
    // checked against "FN31pr" and `possiblyStartLocationManager()` does start.
    void SetUp() override
    {
        ListeningTest::SetUp();
        // The factory runs when the app starts its location manager, not here, so a test can still
        // change `machineHasSource` or `status` first. Returning null stands for a machine without
        // a position service. Each start builds a new fake and points `source` at it.
        app->setPositionSourceFactory([this]() -> std::unique_ptr<PositionSource> {
            if (!machineHasSource)
                return nullptr;
            auto s = std::make_unique<FakePositionSource>();
            s->status = status;
            source = s.get();
            return s;
        });
        d().setString("SentExchangeGrid", "FN31pr");
        d().setBool("SentExchangeGridAutoset", true);
        // Qt's message handler is global, so the previous one is kept for tear-down. Clearing the
        // list after the switch removes what earlier tests captured.
        previousHandler = qInstallMessageHandler(&LocationTest::capture);
        diagnostics().clear();
    }
    void TearDown() override
    {
        // Restored before the base tear-down, so messages from there go to the usual handler
        // again.
        qInstallMessageHandler(previousHandler);
        ListeningTest::TearDown();
    }
    // Qt takes a plain function as its handler, which has no fixture instance to reach. The list
    // is therefore static too, and outlives a single test.
    static QStringList& diagnostics()
    {
        static QStringList lines;
        return lines;
    }
    static void capture(QtMsgType, const QMessageLogContext&, const QString& msg) { diagnostics() << msg; }
    // Draining first lets pending status lines arrive. Nothing is cleared, so repeated calls
    // return the earlier lines as well.
    QStringList lines()
    {
        drain();
        return stripped(StatusLog::shared().lines());
    }

    bool machineHasSource = true;
    int status = PositionSource::Authorized;
    // Owned by the app, and null until the factory has run. It is valid only while the location
    // manager it was made for exists.
    FakePositionSource* source = nullptr;
    QtMessageHandler previousHandler = nullptr;
};

TEST_F(LocationTest, ANewSquareSetsTheSentGridAndTheLogFollowsItsLocatorType)
{
    Log& l = openLog();
    app->possiblyStartLocationManager();
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isUpdating());
    drain();
    // Starting the service writes status lines of its own; they are removed so that the next check
    // sees only what a delivered position causes.
    StatusLog::shared().clear();

    const QLLocation inside(QLLocation("FN31pr").coordinate().latitude + 0.0001,
                            QLLocation("FN31pr").coordinate().longitude + 0.0001);
    // The small shift could cross a border of the extended square, so this part runs only when it
    // doesn't. A position in the square already stored must neither write the grid nor add a
    // status line.
    if (inside.extendedSquare() == QLLocation("FN31pr").extendedSquare()) {
        source->deliver(inside.coordinate().latitude, inside.coordinate().longitude, 5);
        EXPECT_TRUE(lines().isEmpty());
        EXPECT_EQ(d().string("SentExchangeGrid"), "FN31pr");
    }

    const QLLocation there(51.5, -0.12); // IO91
    // The accuracy is shown with one decimal, so 12.34 becomes "12.3 meters" below. The default
    // keeps the extended square, while the log's exchange takes the subsquare.
    source->deliver(51.5, -0.12, 12.34);
    EXPECT_EQ(d().string("SentExchangeGrid"), there.extendedSquare());
    EXPECT_EQ(l.category().sentExchange.grid(), there.subSquare()); // six characters for type 1
    const QStringList shown = lines();
    EXPECT_TRUE(shown.contains("Grid updated to " + there.extendedSquare() +
                               " with horizontal accuracy 12.3 meters"));
    EXPECT_TRUE(shown.contains("Changed sent grid to " + there.subSquare()));
    // Nothing leaves the machine: no county line, the failure only in the system log.
    for (const QString& line : shown)
        EXPECT_FALSE(line.startsWith("New grid"));
    EXPECT_TRUE(diagnostics().contains("reverse geocode failed with error: unavailable"));
}

// With these sent tags the log's own grid stays empty, but the stored default still follows the
// position. The two updates are independent.
TEST_F(LocationTest, ALogThatSendsNoGridIsLeftAlone)
{
    auto s = std::make_shared<PeripheryRulesShape>();
    s->sentTags = {0, 10};
    Log& l = openLog(s);
    app->startLocationManager();
    source->deliver(51.5, -0.12, 3);
    EXPECT_TRUE(l.category().sentExchange.grid().isEmpty());
    EXPECT_EQ(d().string("SentExchangeGrid"), QLLocation(51.5, -0.12).extendedSquare());
}

TEST_F(LocationTest, FailuresAndDenialsSwitchTheAutomaticGridOff)
{
    // `act` makes the source fail or lose its authorization, and `lines` is the complete status
    // output expected. An unlisted error code is quoted in the text, so `fail(9)` ends in "error
    // code 9". Only the denial, which the user has to settle in the desktop settings, opens the
    // status window.
    struct Case {
        const char* name;
        std::function<void(FakePositionSource*)> act;
        QStringList lines;
        bool windowShown;
    };
    const Case cases[] = {
        {"denied",
         [](FakePositionSource* s) { s->changeAuthorization(PositionSource::Denied); },
         {"Location Service access denied", "Allow QuorvelLogger to use the location service in the privacy "
                                            "settings of your desktop"},
         true},
        {"unknown failure",
         [](FakePositionSource* s) { s->fail(PositionSource::Unknown); },
         {"Location Service failed with unknown error.", "Perhaps your WiFi is off."},
         false},
        {"network failure",
         [](FakePositionSource* s) { s->fail(PositionSource::Network); },
         {"Location Service failed with network error.", "Perhaps your WiFi is off."},
         false},
        {"unhandled failure",
         [](FakePositionSource* s) { s->fail(9); },
         {"Location Service failed with unhandled error code 9", "Perhaps your WiFi is off."},
         false},
        {"restricted",
         [](FakePositionSource* s) { s->changeAuthorization(PositionSource::Restricted); },
         {"Location Service access restricted"},
         false},
    };
    // Each row ends with the default off and the manager gone, so both are set up again here,
    // which also gives a fresh `source`. The status lines are cleared after the start, and the
    // window is closed so that the one opened by the first row doesn't count for the next.
    for (const Case& c : cases) {
        d().setBool("SentExchangeGridAutoset", true);
        app->possiblyStartLocationManager();
        ASSERT_TRUE(app->locationManager()) << c.name;
        drain();
        StatusLog::shared().clear();
        app->statusMessagesToolController()->close();
        c.act(source);
        EXPECT_EQ(lines(), c.lines) << c.name;
        EXPECT_FALSE(d().boolean("SentExchangeGridAutoset")) << c.name;
        EXPECT_FALSE(app->locationManager()) << c.name;
        EXPECT_EQ(app->statusMessagesToolController()->isWindowVisible(), c.windowShown) << c.name;
        EXPECT_EQ(d().string("SentExchangeGrid"), "FN31pr") << c.name; // the grid keeps its value
    }
}

// Unlike the failures above, this one writes nothing and keeps the manager running. A refusal is
// acted on when the authorization changes, as in the "denied" row, so it isn't reported twice.
TEST_F(LocationTest, AnAccessDeniedFailureIsLeftToTheAuthorisation)
{
    app->startLocationManager();
    drain();
    StatusLog::shared().clear();
    source->fail(PositionSource::AccessDenied);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_TRUE(app->locationManager());
}

// A factory that returns null leads to one status line and no manager.
TEST_F(LocationTest, NoPositionServiceCountsAsSwitchedOff)
{
    machineHasSource = false;
    app->possiblyStartLocationManager();
    EXPECT_EQ(lines(), (QStringList{"Access to Location Service is not authorized"}));
    EXPECT_FALSE(app->locationManager());
}

// With the default off, `possiblyStartLocationManager()` does nothing and writes no line: the
// final list holds just the start and stop caused by the toggle.
TEST_F(LocationTest, ToggleStartsAndStops)
{
    d().setBool("SentExchangeGridAutoset", false);
    app->possiblyStartLocationManager();
    EXPECT_FALSE(app->locationManager());
    app->toggleLocationService(true);
    ASSERT_TRUE(app->locationManager());
    app->toggleLocationService(false);
    EXPECT_FALSE(app->locationManager());
    EXPECT_EQ(lines(), (QStringList{"Starting Location Service updating of sent grid",
                                    "Stopping Location Service updating of sent grid"}));
}

// A valid grid goes on to the geocoder, whose failure reaches the Qt log and not the status lines.
// "FN3" has only three characters and is refused with a status line. Neither call alters the
// stored grid.
TEST_F(LocationTest, ChangeGridLooksUpValidGridsOnly)
{
    app->changeGrid("FN31pr");
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(diagnostics(), (QStringList{"reverse geocode failed with error: unavailable"}));
    app->changeGrid("FN3");
    EXPECT_EQ(lines(), (QStringList{"FN3 is not a valid grid"}));
    EXPECT_EQ(d().string("SentExchangeGrid"), "FN31pr");
}

TEST_F(LocationTest, AGeocoderThatAnswersGivesCountyLines)
{
    // Answers at once from inside the call, with one county and state pair and an empty error, so
    // the county line appears without any network.
    class Answering : public ReverseGeocoder {
        void reverseGeocode(double, double, Completion done) override { done({{"Hartford", "CT"}}, {}); }
    };
    ReverseGeocoder::setShared(std::make_shared<Answering>());
    app->changeGrid("FN31pr");
    // The shared geocoder outlasts the fixture, so it is reset before the check; other tests here
    // expect the "unavailable" failure.
    ReverseGeocoder::setShared(nullptr);
    EXPECT_EQ(lines(), (QStringList{"New grid FN31pr is in Hartford county, CT"}));
}

// The lookup is static and takes its tables as an argument, so no controller is needed. The result
// is the country's position, about 51 north and 10 east for this call, which is why 1.5 degrees of
// tolerance is enough. An empty call gives false.
TEST(LocationForCall, CountryPositionOfACall)
{
    TestProfile profile;
    const QString cty = TestProfile::sharedDataPath("cty.dat");
    if (!QFile::exists(cty))
        GTEST_SKIP() << "cty.dat not available";
    Countries countries; // not the shared tables, which other tests expect empty
    ASSERT_TRUE(countries.loadDatabaseFromPath(cty));
    QLLocation where;
    ASSERT_TRUE(AppController::locationForCall(countries, "DL1ABC", &where));
    EXPECT_NEAR(where.coordinate().latitude, 51.0, 1.5);
    EXPECT_NEAR(where.coordinate().longitude, 10.0, 1.5);
    EXPECT_FALSE(AppController::locationForCall(countries, "", &where));
}

} // namespace
