/*
 * Lets a test drive code that would otherwise need radios, a speech engine or a position service,
 * and see what it did. Routing calls go into one recorder, whose flags the test sets to steer the
 * answers. The speaker and the position source report an end, a fix or a failure when the test
 * calls for it. A log is made from a shape that the rules factory reads each time it builds rules,
 * so changes to the shape must come before the log is created.
 */
#pragma once
// Fakes of what two-radio listening, speech and the station position reach, and a log made
// over catalogue-style rules for the application tests.
#include <memory>
#include <QStringList>
#include <QTemporaryDir>

#include "app/ListeningLinks.h"
#include "contest/ContestRulesBase.h"
#include "log/LogContestRules.h"
#include "log/Log.h"
#include "platform/Error.h"
#include "platform/PositionSource.h"
#include "platform/Speaker.h"
#include "entry/LogSession.h"

// Every call of every fake link lands in one list, so the order across them shows.
struct RoutingRecorder : So2rBoxRouting, RadioRouting, SimulatorRouting, KeypadRouting, MessageEngineRouting {
    QStringList calls;
    bool listening1 = true, listening2 = false;
    // Counts from 0, while the transmit methods are named from 1: transmitRadio2() stores 1 and
    // records "radio.transmit2", but changeTransmitRadio(1) stores the same 1 and records
    // "radio.changeTransmit1".
    int transmit = 0;
    bool transmitting = false;
    bool runAndPounce = false;

    void chooseReceive1() override { calls << "box.receive1"; }
    void chooseReceive2() override { calls << "box.receive2"; }
    void chooseReceiveBoth() override { calls << "box.receiveBoth"; }
    void changeBlend() override { calls << "box.blend"; }
    // The flag is recorded as a digit, so switching radio 1 off gives "radio.listen1=0".
    void setListeningOnRadio1(bool on) override
    {
        listening1 = on;
        calls << QString("radio.listen1=%1").arg(on);
    }
    void setListeningOnRadio2(bool on) override
    {
        listening2 = on;
        calls << QString("radio.listen2=%1").arg(on);
    }
    void transmitRadio1() override
    {
        transmit = 0;
        calls << "radio.transmit1";
    }
    void transmitRadio2() override
    {
        transmit = 1;
        calls << "radio.transmit2";
    }
    void changeTransmitRadio(int r) override
    {
        transmit = r;
        calls << QString("radio.changeTransmit%1").arg(r);
    }
    int whichRadioIsTransmit() const override { return transmit; }
    void updateAudioRouting() override { calls << "simulator.update"; }
    void audioRoutingChangedTo(int r) override { calls << QString("keypad.%1").arg(r); }
    // The const queries leave no entry in the list, so a test can compare the list exactly,
    // however often the state is asked for.
    bool messageIsTransmitting() const override { return transmitting; }
    bool is2T2RRunAndPounce() const override { return runAndPounce; }
    void abortRepeatCQ() override { calls << "messages.abortRepeatCQ"; }
    void stopTransmitting() override { calls << "messages.stop"; }

    // All five links point at this one object, so the recorder must outlive whatever uses them.
    ListeningLinks links() { return ListeningLinks{this, this, this, this, this}; }
};

// Records say, stop and the voice; "speaking" lasts until finish().
class FakeSpeaker : public Speaker {
public:
    QStringList log;
    bool available = true;
    bool isAvailable() const override { return available; }
    // Text "CQ" with voice "Alex" is recorded as "say:CQ|Alex". The start is reported before say()
    // returns, and the text then counts as being spoken until stop() or finish().
    void say(const QString& text, const QString& voice) override
    {
        log << QString("say:%1|%2").arg(text, voice);
        didStart({text, voice});
    }
    void stop() override
    {
        log << "stop";
        didFinishOrCancel();
    }
    QStringList voices() const override { return {"Alex"}; }
    // Ends the utterance as an engine would on its own. Unlike stop() it records nothing, so the
    // two can be told apart in the list.
    void finish() { didFinishOrCancel(); }
};

// Nothing is sent by itself: deliver() and fail() emit whether or not updates are running, and
// neither changes the updating flag. changeAuthorization() stores the status before it emits, so a
// slot that asks for it sees the new value.
class FakePositionSource : public PositionSource {
public:
    int status = Authorized;
    bool updating = false;
    int authorizationStatus() const override { return status; }
    void startUpdates() override { updating = true; }
    void stopUpdates() override { updating = false; }
    bool isUpdating() const override { return updating; }
    void deliver(double lat, double lon, double accuracy) { emit positionUpdated({lat, lon, accuracy}); }
    void fail(int code) { emit failed(code); }
    void changeAuthorization(int s)
    {
        status = s;
        emit authorizationChanged(s);
    }
};

// Rules with a chosen sent exchange, made the way the catalogue makes them.
struct PeripheryRulesShape {
    QList<int> sentTags{0, 10, 12};
    QList<int> entryTags{0, 10, 11};
    bool sentSerial = false;
    QList<quint64> bands{160, 80, 40, 20, 15, 10};
    QStringList modes{"CW", "SSB"};
    int gridLocatorType = 1;
};

// The factory holds a share of the shape, which keeps it alive as long as the environment. The
// default window argument is evaluated at each call, so two environments made without one do not
// share their hooks.
inline LogEnvironment
peripheryEnvironment(std::shared_ptr<PeripheryRulesShape> shape,
                     std::shared_ptr<LogWindowHooks> window = std::make_shared<LogWindowHooks>())
{
    LogEnvironment e;
    e.rulesFactory = [shape](RulesLogContext* ctx, const QString& name) -> std::shared_ptr<ContestRulesBase> {
        auto rules = ContestRulesBase::create<ContestRulesBase>(ctx, name);
        rules->setActiveSentExchangeFieldTags(shape->sentTags);
        rules->setActiveQsoEntryFieldTags(shape->entryTags);
        rules->setHasSentSerial(shape->sentSerial);
        rules->setContestBands(shape->bands);
        rules->setContestQsoModeNames(shape->modes);
        rules->setGridLocatorType(shape->gridLocatorType);
        rules->setSentExchangeDescription(QStringLiteral("Call   Report   Grid"));
        return rules;
    };
    e.stationName = [] { return QStringLiteral("Station A"); };
    e.selectedOperatorCall = [] { return QStringLiteral("N0OP"); };
    e.window = std::move(window);
    return e;
}

// The file name is fixed, so two logs made in the same folder have the same path.
inline LogSession
newPeripheryLog(const QTemporaryDir& dir, std::shared_ptr<PeripheryRulesShape> shape,
                std::shared_ptr<LogWindowHooks> window = std::make_shared<LogWindowHooks>())
{
    QLError error;
    LogSession log = Log::createNew(dir.filePath("periphery.ql-binary"), QStringLiteral("Periphery Test Contest"),
                              peripheryEnvironment(std::move(shape), std::move(window)), &error);
    return log;
}
