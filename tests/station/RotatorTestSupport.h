#pragma once
// The rotators of the station over pseudo-terminals: two scripted rotator controllers, each
// port named by its pseudo-terminal's path, fresh rotator instances for every test, and waits
// that let both peers answer while the program's event loop runs.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ExternalDeviceRegistry.h"
#include "platform/UserDefaults.h"
#include "io/SerialPortRegistry.h"
#include "station/RotatorController.h"
#include "station/StationRotator.h"
#include "station/RotatorPeer.h"
#include "support/EventWait.h"

namespace rotatortest {

// Puts the rotators and their controller out of the registry, so that the next ask makes them
// again from the settings of the test.
inline void discardRotators()
{
    ExternalDeviceRegistry& devices = ExternalDeviceRegistry::shared();
    devices.discard(RotatorController::kDeviceName);
    for (int i = 0; i < StationRotator::kCount; ++i)
        devices.discard(StationRotator::instanceName(i));
}

// The two peers and the system's port registry. Made after the test's profile and dropped
// before it (the drivers' timers run on the profile's clock).
class RotatorBench {
public:
    RotatorBench()
    {
        ports = std::make_unique<SerialPortRegistry>();
        SerialPortRegistry::setShared(ports.get());
        discardRotators();
    }
    ~RotatorBench()
    {
        discardRotators();
        testsupport::drainEvents();
        SerialPortRegistry::setShared(nullptr);
    }
    bool ok() const { return peers[0].ok() && peers[1].ok(); }
    // The port of a peer, by the path of its pseudo-terminal.
    QString port(int peer) const { return peers[peer].path(); }

    // Rotator index 0 to 2 set up with a type and a port, as the Rotators window leaves them.
    static void configure(int index, const QString& type, const QString& port, bool enabled = false)
    {
        UserDefaults& d = UserDefaults::standard();
        d.setString(StationRotator::key(index, "Type"), type);
        d.setString(StationRotator::key(index, "PortName"), port);
        d.setBool(StationRotator::key(index, "IsEnabled"), enabled);
    }
    static int storedBearing(int index)
    {
        return int(UserDefaults::standard().integer(StationRotator::key(index, "Bearing")));
    }
    // Runs the event loop, the peers answering, until pred holds.
    bool waitUntil(const std::function<bool()>& pred)
    {
        return testsupport::waitUntil([&] {
            peers[0].pump();
            peers[1].pump();
            return pred();
        });
    }
    bool waitForCommand(int peer, const QByteArray& command, int times = 1)
    {
        return waitUntil([&] { return peers[peer].count(command) >= times; });
    }

    RotatorPeer peers[2];
    std::unique_ptr<SerialPortRegistry> ports;
};

} // namespace rotatortest
