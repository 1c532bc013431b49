#pragma once
// Shared helpers of the radio tests: pseudo-terminal peers, a scripted port list, recording
// stand-ins for the hub's neighbours and a notification recorder.
#include "support/CallRecorder.h"
#include <fcntl.h>
#include <pty.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <unistd.h>

#include <functional>
#include <optional>

#include "platform/NotificationCenter.h"
#include "radio/RadioBands.h"
#include "radio/ICOMRadio.h"
#include "radio/RadioBaseSerial.h"
#include "radio/RadioController.h"
#include "radio/RadioTypes.h"
#include "io/SerialPortEnumerator.h"
#include "io/SerialPortRegistry.h"
#include "support/AlertRecorder.h"
#include "support/DiagnosticCapture.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/FakeEnumerator.h"
#include "support/NotificationLog.h"
#include "support/PtyPeer.h"

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace radiotest {

using testsupport::drainEvents;
using testsupport::waitUntil;
using ::DiagnosticCapture;
using ::FakeEnumerator;
using ::NotificationLog;
using ::PtyPeer;

// Recording stand-ins for the log, the message engine, the keyer, the SO2R box, the
// panadapters, the decoded-text panel, the simulator and audio routing.
class RecordingLinks : public CallRecorder,
                       public RadioLogSink,
                       public RadioMessageEngine,
                       public RadioKeyerControl,
                       public RadioSo2rControl,
                       public RadioPanadapterLink,
                       public RadioDecodedTextSink,
                       public RadioPracticeLink,
                       public RadioListeningLink {
public:
    RadioHubLinks links()
    {
        RadioHubLinks l;
        l.log = this;
        l.messages = this;
        l.keyer = this;
        l.so2r = this;
        l.panadapters = this;
        l.decodedText = this;
        l.practice = this;
        l.listening = this;
        return l;
    }
    bool logOpen = true;
    int kbFocus = 0;
    int txFocus = 0;
    QString stacked;
    QString hisCall;
    bool simulatorOn = false;

    bool hasLog() const override { return logOpen; }
    void radioMainReceiveFrequencyDidChange(quint64 hz, int radio) override
    {
        calls << QStringLiteral("log.mainRx %1 %2").arg(hz).arg(radio);
    }
    void radioSubReceiveFrequencyDidChange(quint64 hz, int radio) override
    {
        calls << QStringLiteral("log.subRx %1 %2").arg(hz).arg(radio);
    }
    void radioTransmitFrequencyDidChange(quint64 hz, int oldBand, int newBand, int radio) override
    {
        calls << QStringLiteral("log.tx %1 %2 %3 %4").arg(hz).arg(oldBand).arg(newBand).arg(radio);
    }
    void updateTransmitFrequencyOffset(int line) override
    {
        calls << QStringLiteral("entry.offset %1").arg(line);
    }
    int keyboardFocus() const override { return kbFocus; }
    int transmitFocus() const override { return txFocus; }
    void setTransmitFocus(int f) override
    {
        txFocus = f;
        calls << QStringLiteral("log.setTransmitFocus %1").arg(f);
    }
    void changeTransmitFocusToRun() override
    {
        calls << "log.transmitFocusToRun";
        txFocus = 0;
    }
    void changeTransmitFocusToPounce() override
    {
        calls << "log.transmitFocusToPounce";
        txFocus = 1;
    }
    void toggleQsoEntryFocus() override
    {
        calls << "log.toggleQsoEntryFocus";
        kbFocus = kbFocus == 0 ? 1 : 0;
    }
    QString nextStackedCall() const override { return stacked; }
    QString hisCallToSend() const override { return hisCall; }
    void setEntryStatus(const QString& text) override
    {
        calls << QStringLiteral("entry.status %1").arg(text);
    }

    void stopTransmitting() override { calls << "messages.stop"; }
    // A message waiting for a radio to receive again, and its radio.
    bool delayedMessage = false;
    int delayedMessageOnRadio = 0;
    bool hasDelayedMessage() const override { return delayedMessage; }
    int delayedMessageRadio() const override { return delayedMessageOnRadio; }
    void cacheSentCall(const QString& call, int radio) override
    {
        calls << QStringLiteral("messages.cache %1 %2").arg(call).arg(radio);
    }
    void changeRadioSpeed(int radio, int wpm) override
    {
        calls << QStringLiteral("keyer %1 %2").arg(radio).arg(wpm);
    }
    void focusRadio1ForTransmit() override { calls << "so2r 1"; }
    void focusRadio2ForTransmit() override { calls << "so2r 2"; }
    void setRadioForPanadapters(int radio, Radio* r) override
    {
        calls << QStringLiteral("pan %1 %2").arg(radio).arg(r ? "attach" : "detach");
    }
    void didReceiveDecodedText(const QString& text) override { calls << "decoded " + text; }
    void didSendText(const QString& text) override { calls << "sent " + text; }
    bool enabled() const override { return simulatorOn; }
    void offsetClear(int radio) override { calls << QStringLiteral("sim.clear %1").arg(radio); }
    void offsetUp(int radio) override { calls << QStringLiteral("sim.up %1").arg(radio); }
    void offsetDown(int radio) override { calls << QStringLiteral("sim.down %1").arg(radio); }
    void listenToRadio1() override { calls << "listen 1"; }
    void listenToRadio2() override { calls << "listen 2"; }

};

// A serial driver for the tests: polls with "IF;", records what it is asked to do and
// answers the optional operations it is told to.
class ScriptedRadio : public RadioBaseSerial {
public:
    ScriptedRadio(const QString& type, const QString& key, int which, RadioDelegate* d)
        : RadioBaseSerial(type, key, which, d)
    {
        portSpeed = 38400;
        pollInterval = 0.5;
        pollCommands = {"IF;"};
        instances().append(this);
    }
    ~ScriptedRadio() override { instances().removeAll(this); }
    static QList<ScriptedRadio*>& instances()
    {
        static QList<ScriptedRadio*> list;
        return list;
    }
    static inline QSet<RadioOp> answers; // operations every new instance responds to
    QStringList ops;
    bool dvrPlays = true;

    bool respondsTo(RadioOp op) const override { return answers.contains(op); }
    void changeReceiveFrequency(quint64 rx, quint64 tx, const QString& mode) override
    {
        ops << QStringLiteral("tune %1 %2 %3").arg(rx).arg(tx).arg(mode);
        const int oldBand = RadioBands::bandForFrequency(transmitFrequency());
        setMainReceiveFrequency(rx);
        setTransmitFrequency(tx);
        if (radioDelegate()) {
            radioDelegate()->mainReceiveFrequencyDidChange(rx, this);
            radioDelegate()->transmitFrequencyDidChange(tx, this, oldBand, RadioBands::bandForFrequency(tx));
        }
    }
    void changeBand(int band) override { ops << QStringLiteral("band %1").arg(band); }
    void stopTransmitting() override { ops << "stop"; }
    bool playDVRMessage(int id) override
    {
        ops << QStringLiteral("play %1").arg(id);
        return dvrPlays;
    }
    void sendDataMessage(const QString& text) override { ops << "data " + text; }
    void transmitMode() override { ops << "ptt on"; }
    void receiveMode() override { ops << "ptt off"; }
    void subModeDidChange(int s) override { ops << QStringLiteral("submode %1").arg(s); }
    void changeP3TrackingMode(int m) override { ops << QStringLiteral("p3track %1").arg(m); }
    void changeSpanMode(int m) override { ops << QStringLiteral("span %1").arg(m); }
    void ritXitUp() override { ops << "ritup"; }
    void vfoAUp() override { ops << "vfoaup"; }
    void swapRadioIsAboutToBeDone() override { ops << "swap"; }
    void transmitFocusDidChange(int focus) override { ops << QStringLiteral("focus %1").arg(focus); }
    void sendDataString(const QString& text) override { ops << "string " + text; }
};

// Registers a family for as long as it lives; the family registered before under that name
// (the program's own, a test's, or none) comes back at the end.
class FamilyScope {
public:
    explicit FamilyScope(const RadioTypes::Family& family)
        : m_name(family.name), m_previous(RadioTypes::family(family.name))
    {
        RadioTypes::registerFamily(family);
    }
    ~FamilyScope()
    {
        if (m_previous)
            RadioTypes::registerFamily(*m_previous);
        else
            RadioTypes::unregisterFamily(m_name);
    }
    const std::optional<RadioTypes::Family>& previous() const { return m_previous; }
    FamilyScope(const FamilyScope&) = delete;
    FamilyScope& operator=(const FamilyScope&) = delete;

private:
    QString m_name;
    std::optional<RadioTypes::Family> m_previous;
};

// Answers the ICOM transports lookup while alive; the driver's own table comes back at the end.
struct IcomTransportsScope {
    explicit IcomTransportsScope(ICOMRadio::TransportLookup lookup) { ICOMRadio::setTransportLookup(std::move(lookup)); }
    ~IcomTransportsScope() { ICOMRadio::setTransportLookup({}); }
    IcomTransportsScope(const IcomTransportsScope&) = delete;
    IcomTransportsScope& operator=(const IcomTransportsScope&) = delete;
};

// A family of test rows whose drivers are not built: its types get the stand-in driver that
// says so. "TEST-U1" is a serial type, "TEST-U2" a network-only one.
inline RadioTypes::Family unbuiltTestFamily()
{
    RadioTypes::Family f;
    f.name = QStringLiteral("KitUnbuilt");
    RadioModel serial;
    serial.name = QStringLiteral("TEST-U1");
    serial.maker = QStringLiteral("Kit");
    serial.place = 900;
    RadioModel network = serial;
    network.name = QStringLiteral("TEST-U2");
    network.place = 910;
    network.transports = {QStringLiteral("tcp")};
    f.rows = {serial, network};
    return f;
}

// Makes a family's types (the K3 family's unless told otherwise) use ScriptedRadio while
// alive; the family registered before (or none) comes back at the end.
struct ScriptedDriverScope {
    explicit ScriptedDriverScope(QSet<RadioOp> ops = {}, const QString& family = QStringLiteral("ElecraftK3"))
        : m_scope(scripted(family))
    {
        ScriptedRadio::answers = ops;
    }
    ~ScriptedDriverScope() { ScriptedRadio::answers.clear(); }
    ScriptedDriverScope(const ScriptedDriverScope&) = delete;
    ScriptedDriverScope& operator=(const ScriptedDriverScope&) = delete;

private:
    static RadioTypes::Family scripted(const QString& name)
    {
        RadioTypes::Family f;
        f.name = name;
        f.factory = [](const RadioModel& m, const RadioTypes::RadioSlot& s) -> Radio* {
            return new ScriptedRadio(s.typeName, s.portKey, s.which, s.delegate);
        };
        // The family's own rows stay, so its types keep their place and settings.
        if (const std::optional<RadioTypes::Family> previous = RadioTypes::family(name))
            f.rows = previous->rows;
        return f;
    }
    FamilyScope m_scope;
};

} // namespace radiotest
