#pragma once
// The station's antennas over pseudo-terminals: a scripted MOAS-II antenna switch, a scripted
// SteppIR controller, antenna files written into the profile's application folder, and a port
// registry that lists the switch by a device name.
//
// The switch as its command set has it: commands end in ";". "!1B" (station 1) or "!2B"
// (station 2) followed by an antenna digit and relay digits connects that antenna to the
// station, answered "!1F<antenna>;" ("F": active, fast switched); an antenna the test marks
// conflicting is answered "!1C<antenna>;" instead. Every other command is taken silently.
// Digits are the six-bit code: 0-9, A-Z, a-z, "{", "}".
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>

#include <memory>

#include "io/SerialPortRegistry.h"
#include "platform/ExternalDeviceRegistry.h"
#include "station/QLAntennaController.h"
#include "station/YXAntennaController.h"
#include "support/EventWait.h"
#include "support/FakeEnumerator.h"
#include "support/PtyPeer.h"

namespace antennatest {

class ScriptedMoas {
public:
    PtyPeer pty;
    bool confirms = true;       // answers a connect with "F"
    QSet<char> conflicting;     // antenna digits answered with "C"
    QList<QByteArray> commands; // every command, its ";" included

    bool ok() const { return pty.ok(); }
    void pump()
    {
        m_pending += pty.readAvailable();
        for (qsizetype at = m_pending.indexOf(';'); at >= 0; at = m_pending.indexOf(';')) {
            const QByteArray command = m_pending.left(at + 1);
            m_pending.remove(0, at + 1);
            commands.append(command);
            if (command.size() >= 5 && command[0] == '!' && (command[1] == '1' || command[1] == '2') &&
                command[2] == 'B') {
                const char antenna = command[3];
                if (conflicting.contains(antenna))
                    pty.send(QByteArray("!") + command[1] + 'C' + antenna + ';');
                else if (confirms)
                    pty.send(QByteArray("!") + command[1] + 'F' + antenna + ';');
            }
        }
    }
    QByteArray all() const { return commands.join(); }
    void forget() { commands.clear(); }

private:
    QByteArray m_pending;
};

// A SteppIR controller: records what it is told, answers nothing unless the test sends.
class ScriptedSteppIr {
public:
    PtyPeer pty;
    QList<QByteArray> commands;
    bool ok() const { return pty.ok(); }
    void pump()
    {
        m_pending += pty.readAvailable();
        for (qsizetype at = m_pending.indexOf(';'); at >= 0; at = m_pending.indexOf(';')) {
            commands.append(m_pending.left(at + 1));
            m_pending.remove(0, at + 1);
        }
    }

private:
    QByteArray m_pending;
};

// Writes the antenna file into the application folder.
inline void writeAntennaFile(const QString& supportFolder, const QByteArray& text)
{
    QDir().mkpath(supportFolder);
    QFile f(supportFolder + QStringLiteral("/AntennaConfiguration.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The antenna controller and SteppIR made again at the next ask (from the file then present).
inline void discardAntennaControllers()
{
    ExternalDeviceRegistry::shared().discard(YXAntennaController::kDeviceName);
    ExternalDeviceRegistry::shared().discard(QLAntennaController::kDeviceName);
}

// A port registry listing the switch as "usb-YCCC_MOAS-II" and the SteppIR as "usb-SteppIR",
// installed as the shared one while alive. Made after the test's profile, dropped before it.
class AntennaBench {
public:
    AntennaBench()
    {
        auto e = std::make_unique<FakeEnumerator>();
        enumerator = e.get();
        e->add(QStringLiteral("usb-YCCC_MOAS-II"), moas.pty.path());
        e->add(QStringLiteral("usb-SteppIR"), steppIr.pty.path());
        ports = std::make_unique<SerialPortRegistry>(std::move(e));
        SerialPortRegistry::setShared(ports.get());
        ports->configureSerialPorts();
        discardAntennaControllers();
    }
    ~AntennaBench()
    {
        discardAntennaControllers();
        testsupport::drainEvents();
        SerialPortRegistry::setShared(nullptr);
    }
    bool ok() const { return moas.ok() && steppIr.ok(); }
    // Runs the event loop, the peers answering, until pred holds.
    bool waitUntil(const std::function<bool()>& pred)
    {
        return testsupport::waitUntil([&] {
            moas.pump();
            steppIr.pump();
            return pred();
        });
    }
    // Everything the controller wrote before has reached the switch: a ping written after it
    // has arrived. Returns the commands before the ping, the ping taken out.
    QList<QByteArray> fence()
    {
        YXAntennaController::sharedInstance()->sendCommand("';");
        waitUntil([&] { return moas.commands.contains("';"); });
        testsupport::drainEvents();
        moas.pump();
        QList<QByteArray> before;
        for (const QByteArray& c : std::as_const(moas.commands)) {
            if (c == "';")
                break;
            before << c;
        }
        moas.commands.removeAll("';");
        return before;
    }

    ScriptedMoas moas;
    ScriptedSteppIr steppIr;
    FakeEnumerator* enumerator = nullptr;
    std::unique_ptr<SerialPortRegistry> ports;
};

} // namespace antennatest
