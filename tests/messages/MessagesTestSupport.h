/*
 * Runs a real message engine over a real log file while every output it drives is a fake that
 * records what it receives. An item goes from the engine to the CW, voice, practice or radio fake,
 * which marks itself as playing; the engine stays busy until the end is reported, by finish, by a
 * posted notification or by a stop. The application fake writes its listening choice into the same
 * radio fake that the engine reads. The fixture wires all of this in SetUp, and TearDown releases
 * the engine before the log.
 */
#pragma once
// The message engine over a real log file, with recording keyers, a scripted radio and a
// recording application side. Every wait runs on the test's clock.
#include <gtest/gtest.h>
#include <memory>
#include <QCoreApplication>

#include "app/ProgramDefaults.h"
#include "log/LogTestSupport.h"
#include "messages/MessagesController.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "support/Positions.h"

// Stays playing after each item until the test calls finish or the engine stops it, so a test
// decides exactly when a message ends.
class FakeCwKeyer : public CwKeyerOutput {
public:
    bool cwMessageIsPlaying() const override { return playing; }
    bool canSendCW() const override { return canSend; }
    int paddleBreakState() const override { return paddle; }
    void sendMessageString(const MessageQueueItemPtr& item) override
    {
        items.append(item);
        // The text is copied at the moment of keying, while items shares the object with the
        // engine and would show later changes to it.
        texts.append(item->message);
        playing = true;
    }
    void stopSending() override
    {
        playing = false;
        ++stops;
    }
    // The keyer reports the end of what it keys.
    void finish(MessagesController& engine)
    {
        // Cleared before the report, because the engine may start the next item inside that call
        // and so set the flag again. The other way round, the new item would look finished.
        playing = false;
        engine.didEndTransmittingMessage(items.isEmpty() ? nullptr : items.last());
    }
    QList<MessageQueueItemPtr> items;
    QStringList texts;
    bool playing = false;
    bool canSend = true;
    int paddle = 0;
    int stops = 0;
};

// Records what it is told to speak. With dvr set, the engine goes to the radio's recorder instead
// and handleMessage is not reached.
class FakeVoiceKeyer : public VoiceKeyerOutput {
public:
    explicit FakeVoiceKeyer(bool dvr = false) : dvr(dvr) {}
    bool isDVR() const override { return dvr; }
    bool isPlaying() const override { return playing; }
    void handleMessage(const MessageQueueItemPtr& item) override
    {
        items.append(item);
        playing = true;
    }
    void stopSpeaking() override { playing = false; }
    bool dvr;
    bool playing = false;
    QList<MessageQueueItemPtr> items;
};

// Off unless a test sets on; once on, it receives the items that would otherwise go to a keyer.
class FakePractice : public PracticeOutput {
public:
    bool enabled() const override { return on; }
    bool isTransmitting() const override { return transmitting; }
    void transmitMessage(const MessageQueueItemPtr& item) override
    {
        items.append(item);
        transmitting = true;
    }
    void stopTransmitting() override { transmitting = false; }
    bool on = false;
    bool transmitting = false;
    QList<MessageQueueItemPtr> items;
};

// The radios: modes per radio, the transmit radio, listening flags, data and recorder play
// accepted or refused as the test says (a refusal posts the end at once, as the hub does).
class FakeRadio : public MessageRadioLink {
public:
    int whichRadioIsTransmit() const override { return transmit; }
    void changeTransmitRadio(int r) override
    {
        transmit = r;
        changes.append(r);
    }
    // Only 1 selects the second entry; 0 and all other numbers read the first, so the index stays
    // in range.
    int qsoModeForRadio(int r) const override { return modes[r == 1 ? 1 : 0]; }
    bool dvrIsPlaying() const override { return dvr; }
    bool voicesynthIsPlaying() const override { return voicesynth; }
    bool dataIsPlaying() const override { return data; }
    // Clears only the flags whose argument is true, in the order recorder, voice synthesizer,
    // data; the others keep their value.
    void clearPlayingFlags(bool d, bool v, bool x) override
    {
        if (d)
            dvr = false;
        if (v)
            voicesynth = false;
        if (x)
            data = false;
    }
    void playDataMessage(const MessageQueueItemPtr& item) override
    {
        // Recorded before the decision, so refused items are in the list too. On refusal the end
        // is posted before this call returns, and the engine must cope with an end that arrives
        // while it is still starting the item.
        dataItems.append(item);
        if (acceptData)
            data = true;
        else
            NotificationCenter::defaultCenter().post(QStringLiteral("RadioDidEndDataPlay"));
    }
    void playDVRMessage(const MessageQueueItemPtr& item) override
    {
        dvrItems.append(item);
        if (acceptDvr)
            dvr = true;
        else
            NotificationCenter::defaultCenter().post(QStringLiteral("RadioDidEndDVRPlay"));
    }
    bool listeningOnRadio1() const override { return listen1; }
    bool listeningOnRadio2() const override { return listen2; }
    void stopTransmitting() override { ++stops; }
    // The engine puts this text after "was not sent:" in its status line.
    QString refusalReason(int) const override { return reason; }

    int transmit = 0;
    int modes[2] = {0, 0};
    bool dvr = false, voicesynth = false, data = false;
    bool acceptData = true, acceptDvr = true;
    bool listen1 = true, listen2 = false;
    QString reason = QStringLiteral("the transmit radio is not enabled");
    QList<MessageQueueItemPtr> dataItems, dvrItems;
    QList<int> changes;
    int stops = 0;
};

// Each listening choice changes both flags of the radio fake, so the engine reads back what it
// asked for, and heard keeps the order of the choices.
class FakeApp : public MessageAppLink {
public:
    explicit FakeApp(FakeRadio* radio) : radio(radio) {}
    void listenToRadio1() override { p_set(true, false, QStringLiteral("1")); }
    void listenToRadio2() override { p_set(false, true, QStringLiteral("2")); }
    void listenToBothRadios() override { p_set(true, true, QStringLiteral("both")); }
    // A simple rule for tests: K1ABC passes, an empty call or K1AB? does not.
    bool isValidCall(const QString& call) const override { return !call.isEmpty() && !call.contains(u'?'); }
    FakeRadio* radio;
    QStringList heard;

private:
    void p_set(bool a, bool b, const QString& what)
    {
        radio->listen1 = a;
        radio->listen2 = b;
        heard.append(what);
    }
};

// A log file with its two entry lines and the engine wired to fakes.
class EngineTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        rulesTemplate->sentTags = {10, 3};
        log = newLog();
        ASSERT_TRUE(log);
        QLError error;
        Exchange sent;
        // This call fills the sent messages, which is why tests expect texts such as "CQ TEST N1MM
        // N1MM".
        sent.setCall(QStringLiteral("N1MM"));
        ASSERT_TRUE(log->setCategorySentExchange(sent, &error));
        engine = std::make_unique<MessagesController>();
        // Looked up at each request instead of stored, so the engine gets the position the log has
        // at that moment.
        engine->setPositionProvider([this] { return positionOf(log.get()); });
        engine->setRadio(&radio);
        engine->setCwKeyer(&cw);
        engine->setVoiceKeyer(0, &voice1);
        engine->setVoiceKeyer(1, &voice2);
        engine->setPractice(&practice);
        engine->setApp(&app);
        engine->setTailWait([this](int ms) { tailWaits.append(ms); });
    }
    void TearDown() override
    {
        // The engine goes first: its position provider reads the log, which must still exist for
        // as long as the engine does.
        engine.reset();
        log.reset();
    }

    void set(const QString& key, const QVariant& v) { UserDefaults::standard().setValue(key, v); }
    QsoEntryController* run() const { return positionOf(log)->entryControllerForRun(); }
    QsoEntryController* pounce() const { return positionOf(log)->entryControllerForPounce(); }
    // Goes through the line's own text handler, so typing "K1ABC,W2XYZ" is parsed as it would be
    // from the keyboard.
    void typeCall(QsoEntryController* line, const QString& text) { line->callFieldTextDidChange(text); }
    void setTemplate(const QString& t)
    {
        // The summary is changed as a copy and set as a whole, so its other fields keep their
        // values.
        Summary s = log->summary();
        s.sentInfoTemplate = t;
        QLError error;
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(log->setSummary(s, &error));
    }
    QStringList statusLines() const
    {
        // Lets pending events run first, so lines that are still on their way to the log are
        // included.
        QCoreApplication::processEvents();
        return StatusLog::shared().lines();
    }
    // Two transmitters (both radios run unless set otherwise).
    void twoRadios(int submode1 = 0, int submode2 = 0)
    {
        set(QStringLiteral("RadioConfiguration"), 0);
        set(QStringLiteral("Radio1Submode"), submode1);
        set(QStringLiteral("Radio2Submode"), submode2);
    }

    LogSession log;
    std::unique_ptr<MessagesController> engine;
    // The fakes are declared after the engine and so destroyed before it. TearDown has reset the
    // engine by then, so it does not outlive the outputs it points to.
    FakeRadio radio;
    FakeCwKeyer cw;
    FakeVoiceKeyer voice1{false}, voice2{false};
    FakePractice practice;
    FakeApp app{&radio};
    QList<int> tailWaits;
};
