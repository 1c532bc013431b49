#pragma once
// The amplifiers of the station over pseudo-terminals: scripted amplifiers that answer as the
// protocols of the KPA500 and KPA1500, the Alpha 87A and the ACOM 2000A say, a delegate that
// records what a driver reports, and a fixture with the radio hub, both amplifiers made anew
// from the test's settings, and the peers on ports the registry lists.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ExternalDeviceRegistry.h"
#include "platform/UserDefaults.h"
#include "radio/RadioHubFixture.h"
#include "station/Amplifier.h"
#include "station/AmplifierController.h"
#include "station/StationAmplifier.h"
#include "support/PtyPeer.h"

namespace amptest {

using testsupport::drainEvents;

// Records the driver's reports in order: "open", "close", "power", "operate", "forward",
// "removed", "force", "error".
class RecordingDelegate : public AmplifierDelegate {
public:
    QStringList calls;
    void operateModeDidChange(int) override { calls << "operate"; }
    void powerOnStateDidChange(int) override { calls << "power"; }
    void forwardPowerDidChange(int) override { calls << "forward"; }
    void amplifierDidError(int, const QString&) override { calls << "error"; }
    void amplifierPortWasRemovedFromSystem(int) override { calls << "removed"; }
    void amplifierPortDidOpen(int) override { calls << "open"; }
    void amplifierPortDidClose(int) override { calls << "close"; }
    void forceDisable(int) override { calls << "force"; }
    int count(const QString& call) const { return int(calls.count(call)); }
};

// A scripted amplifier on the master side of a pseudo-terminal: it collects what the driver
// writes and, unless silent, answers each command as its protocol says.
class ScriptedAmplifier {
public:
    virtual ~ScriptedAmplifier() = default;
    PtyPeer pty;
    bool silent = false;
    QByteArray received;
    QList<QByteArray> commands;

    void pump()
    {
        const QByteArray in = pty.readAvailable();
        if (in.isEmpty())
            return;
        received += in;
        m_pending += in;
        for (;;) {
            const qsizetype end = m_pending.indexOf(terminator());
            if (end < 0)
                break;
            const QByteArray command = m_pending.left(end);
            m_pending.remove(0, end + terminator().size());
            commands << command;
            if (!silent)
                answer(command);
        }
    }
    int count(const QByteArray& command) const { return int(commands.count(command)); }
    void clear()
    {
        pump();
        received.clear();
        commands.clear();
    }

protected:
    virtual QByteArray terminator() const = 0;
    virtual void answer(const QByteArray& command) = 0;

private:
    QByteArray m_pending;
};

// The KPA500 and KPA1500 text protocol: commands and replies end with ";".
class ScriptedKpa : public ScriptedAmplifier {
public:
    int power = 0;
    int operate = 0;
    int band = 5;
    int forward = 0;

protected:
    QByteArray terminator() const override { return ";"; }
    void answer(const QByteArray& c) override
    {
        if (c == "^ON")
            pty.send("^ON" + QByteArray::number(power) + ";");
        else if (c == "^OS")
            pty.send("^OS" + QByteArray::number(operate) + ";");
        else if (c == "^PWK")
            pty.send(QStringLiteral("^PWK%1;").arg(forward, 4, 10, QLatin1Char('0')).toLatin1());
        else if (c == "^BN")
            pty.send(QStringLiteral("^BN%1;").arg(band, 2, 10, QLatin1Char('0')).toLatin1());
        else if (c == "P" || c == "^ON1")
            power = 1;
        else if (c == "^ON0")
            power = operate = 0;
        else if (c == "^OS1")
            operate = 1;
        else if (c == "^OS0")
            operate = 0;
    }
};

// The Alpha 87A: commands and replies are lines ended by CR LF.
class ScriptedAlpha : public ScriptedAmplifier {
public:
    bool on = true;
    bool operating = true;
    int band = 3;
    int segment = 2;

protected:
    QByteArray terminator() const override { return "\r\n"; }
    void answer(const QByteArray& c) override
    {
        if (c == "STAT") {
            const QByteArray state = !on ? "OFF" : operating ? "READY OPER" : "READY STBY";
            pty.send("STATE = " + state + "\r\n");
            pty.send("BAND = " + QByteArray::number(band) + " SEGMENT = " + QByteArray::number(segment) + "\r\n");
        } else if (c == "OPER ON") {
            operating = true;
        } else if (c == "OPER OFF") {
            operating = false;
        } else if (c.startsWith("BAND ")) {
            band = c.mid(5).toInt();
        }
    }
};

// The ACOM 2000A frames a message in printable bytes ended by NUL or CR, with the top bit of
// some bytes set; the third byte is the message code.
inline QByteArray acomFrame(char code, char end = '\r')
{
    QByteArray frame;
    frame.append(char(0x80 | 'A'));
    frame.append('1');
    frame.append(char(0x80 | code));
    frame.append(char(0x80 | '7'));
    frame.append(end);
    return frame;
}

// The radio hub with its simulated radios, the amplifier controller on it, and the port list.
class AmplifierFixture : public radiotest::HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        AmplifierController::registerDefaults();
        discardAmplifiers();
    }
    void TearDown() override
    {
        discardAmplifiers();
        drainEvents();
        HubFixture::TearDown();
    }
    static void discardAmplifiers()
    {
        ExternalDeviceRegistry& devices = ExternalDeviceRegistry::shared();
        devices.discard(AmplifierController::kDeviceName);
        for (int i = 0; i < StationAmplifier::kCount; ++i)
            devices.discard(StationAmplifier::instanceName(i));
    }
    AmplifierController* controller()
    {
        AmplifierController* c = AmplifierController::sharedInstance();
        c->setRadioController(hub.get());
        return c;
    }
    // Lists the peer's pseudo-terminal as a port of that name.
    void listPort(const QString& name, const PtyPeer& pty)
    {
        ports->add(name, pty.path());
        registry->configureSerialPorts();
    }
    static void configure(int index, const QString& type, const QString& port)
    {
        UserDefaults& d = UserDefaults::standard();
        d.setString(AmplifierController::key(index, "Type"), type);
        d.setString(AmplifierController::key(index, "PortName"), port);
    }
    static bool flag(int index, const char* suffix)
    {
        return UserDefaults::standard().boolean(AmplifierController::key(index, suffix));
    }
    // Runs the event loop, the peers answering, until pred holds.
    template <class... Peers>
    static bool waitFor(const std::function<bool()>& pred, Peers&... peers)
    {
        return testsupport::waitUntil([&] {
            (peers.pump(), ...);
            return pred();
        });
    }
    // Lets what is on its way arrive: the peers answer and the driver reads the answers.
    template <class... Peers>
    static void settle(Peers&... peers)
    {
        for (int i = 0; i < 4; ++i) {
            testsupport::waitUntil([] { return false; }, 15);
            (peers.pump(), ...);
        }
    }
};

} // namespace amptest
