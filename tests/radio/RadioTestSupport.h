#pragma once
// Shared helpers of the radio tests: pseudo-terminal peers, a scripted port list, recording
// stand-ins for the hub's neighbours and a notification recorder.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QSet>
#include <QStringList>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <functional>
#include <mutex>

#include "platform/NotificationCenter.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"
#include "radio/RadioBands.h"
#include "radio/RadioBaseSerial.h"
#include "radio/RadioController.h"
#include "radio/RadioTypes.h"
#include "radio/SerialPortEnumerator.h"
#include "radio/SerialPortRegistry.h"

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace radiotest {

// Runs the event loop until pred holds (or the limit passes). Waits on events; never sleeps.
inline bool waitUntil(const std::function<bool()>& pred, int limitMs = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

inline void drainEvents()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A pseudo-terminal pair: the slave path is the "serial port", the test is the peer on the master.
class PtyPeer {
public:
    PtyPeer()
    {
        int slave = -1;
        char name[256] = {0};
        if (openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            m_path = QString::fromLocal8Bit(name);
            ::close(slave);  // the device under test opens the path itself
            fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~PtyPeer() { closeMaster(); }
    bool ok() const { return m_master >= 0; }
    const QString& path() const { return m_path; }

    void send(const QByteArray& bytes) { (void)::write(m_master, bytes.constData(), size_t(bytes.size())); }
    // Everything that arrived so far.
    QByteArray readAvailable()
    {
        QByteArray out;
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, qsizetype(n));
        }
        m_received += out;
        return out;
    }
    // Waits until at least n bytes have arrived in total; returns them all.
    QByteArray waitForBytes(int n, int limitMs = 3000)
    {
        waitUntil([&] {
            readAvailable();
            return m_received.size() >= n;
        }, limitMs);
        return m_received;
    }
    QByteArray received()
    {
        readAvailable();
        return m_received;
    }
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_path;
    QByteArray m_received;
};

// A port list the test scripts.
class FakeEnumerator : public SerialPortEnumerator {
public:
    QList<SerialPortDescription> ports;
    QList<SerialPortDescription> availablePorts() override { return ports; }
    void add(const QString& name, const QString& path = {}) { ports.append({name, path.isEmpty() ? name : path}); }
};

// Collects notifications by name while alive.
class NotificationLog : public QObject {
public:
    explicit NotificationLog(const QStringList& names)
    {
        for (const QString& n : names)
            NotificationCenter::defaultCenter().addObserver(this, n, [this](const Notification& note) { seen.append(note); });
    }
    ~NotificationLog() override { NotificationCenter::defaultCenter().removeObserver(this); }
    QList<Notification> seen;
    QList<Notification> named(const QString& name) const
    {
        QList<Notification> out;
        for (const Notification& n : seen)
            if (n.name == name)
                out.append(n);
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (const Notification& n : seen)
            out.append(n.name);
        return out;
    }
};

// Captures diagnostics written through Qt logging while alive.
class DiagnosticCapture {
public:
    DiagnosticCapture()
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(&DiagnosticCapture::handler);
    }
    ~DiagnosticCapture() { qInstallMessageHandler(m_previous); }
    QStringList captured() const
    {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }
    bool contains(const QString& text) const
    {
        for (const QString& l : captured())
            if (l.contains(text))
                return true;
        return false;
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    static void handler(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        std::lock_guard<std::mutex> lock(mutex());
        lines().append(msg);
    }
    QtMessageHandler m_previous = nullptr;
};

// Recording stand-ins for the log, the message engine, the keyer, the SO2R box, the
// panadapters, the decoded-text panel, the simulator and audio routing.
class RecordingLinks : public RadioLogSink,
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
    QStringList calls;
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
    void updateTransmitFrequencyOffset(int line) override { calls << QStringLiteral("entry.offset %1").arg(line); }
    int keyboardFocus() const override { return kbFocus; }
    int transmitFocus() const override { return txFocus; }
    void setTransmitFocus(int f) override
    {
        txFocus = f;
        calls << QStringLiteral("log.setTransmitFocus %1").arg(f);
    }
    void changeTransmitFocusToRun() override { calls << "log.transmitFocusToRun"; txFocus = 0; }
    void changeTransmitFocusToPounce() override { calls << "log.transmitFocusToPounce"; txFocus = 1; }
    void toggleQsoEntryFocus() override { calls << "log.toggleQsoEntryFocus"; kbFocus = kbFocus == 0 ? 1 : 0; }
    QString nextStackedCall() const override { return stacked; }
    QString hisCallToSend() const override { return hisCall; }
    void setEntryStatus(const QString& text) override { calls << QStringLiteral("entry.status %1").arg(text); }

    void stopTransmitting() override { calls << "messages.stop"; }
    void cacheSentCall(const QString& call, int radio) override
    {
        calls << QStringLiteral("messages.cache %1 %2").arg(call).arg(radio);
    }
    void changeRadioSpeed(int radio, int wpm) override { calls << QStringLiteral("keyer %1 %2").arg(radio).arg(wpm); }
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

    QStringList take()
    {
        QStringList out = calls;
        calls.clear();
        return out;
    }
    QStringList matching(const QString& prefix) const
    {
        QStringList out;
        for (const QString& c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }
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
    static inline QSet<RadioOp> answers;  // operations every new instance responds to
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
};

// Makes the K3 types use ScriptedRadio while alive.
struct ScriptedDriverScope {
    explicit ScriptedDriverScope(QSet<RadioOp> ops = {})
    {
        ScriptedRadio::answers = ops;
        RadioTypes::registerSerialDriver(RadioTypes::Driver::ElecraftK3,
                                         [](const QString& t, const QString& k, int w, RadioDelegate* d) -> Radio* {
                                             return new ScriptedRadio(t, k, w, d);
                                         });
    }
    ~ScriptedDriverScope()
    {
        RadioTypes::registerSerialDriver(RadioTypes::Driver::ElecraftK3, {});
        ScriptedRadio::answers.clear();
    }
};

} // namespace radiotest
