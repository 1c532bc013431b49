#pragma once
// Shared pieces of the binary Yaesu, Ten-Tec and CI-V driver tests: a driver of a registered
// type enabled on its own over a pty pair (the test is the radio on the master side), and
// block helpers typed from the radios' command tables.
#include <QSerialPort>

#include "ElecraftTestSupport.h"
#include "io/SerialPortRegistry.h"

namespace otherradios {

using elecrafttest::DelegateLog;
using elecrafttest::feed;
using namespace radiotest;

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A driver whose every write is also kept, one entry per write to the line.
template <typename Driver>
class WriteRecorder : public Driver {
public:
    using Driver::Driver;
    QList<QByteArray> writes;

protected:
    bool writeBytes(const QByteArray& bytes) override
    {
        writes << bytes;
        return Driver::writeBytes(bytes);
    }
};

// One driver on radio 1's port, a pty pair behind it named by its path; the registry is the
// system's own.
struct PtyRadio : ::testing::Test {
    TestProfile profile;
    std::unique_ptr<SerialPortRegistry> registry;
    PtyPeer pty;
    DelegateLog log;
    std::unique_ptr<Radio> radio;

    void SetUp() override
    {
        registry = std::make_unique<SerialPortRegistry>();
        SerialPortRegistry::setShared(registry.get());
        UserDefaults::standard().setString("Radio1PortName", pty.path());
        UserDefaults::standard().setBool("PreferCwUpperSideband", false);
    }
    void TearDown() override
    {
        if (radio)
            radio->disable();
        radio.reset();
        drainEvents();
        SerialPortRegistry::setShared(nullptr);
    }
    // Builds the type through its registered family and enables it.
    template <typename Driver>
    Driver* open(const QString& type)
    {
        const RadioTypes::Built built =
            RadioTypes::build(RadioTypes::RadioSlot{type, "Radio1PortName", 0, &log, 0});
        radio.reset(built.radio);
        auto* d = qobject_cast<Driver*>(built.radio);
        if (d)
            d->enable();
        drainEvents();
        return d;
    }
    // Puts a driver made by the test on the port and enables it.
    template <typename Driver>
    Driver* adopt(Driver* d)
    {
        radio.reset(d);
        d->enable();
        drainEvents();
        return d;
    }
    SerialPort* radioPort() { return registry->portForPath(pty.path()); }
    QSerialPort* device()
    {
        SerialPort* p = radioPort();
        return p ? p->device() : nullptr;
    }
    // Everything the driver wrote since the last clear.
    QByteArray written()
    {
        drainEvents();
        return pty.received();
    }
    void clear()
    {
        drainEvents();
        pty.clearReceived();
    }
    // The radio sends bytes; returns once the driver has heard them (or the wait ran out).
    void reply(const QByteArray& bytes, int expectedCalls = -1)
    {
        const qsizetype before = log.calls.size();
        pty.send(bytes);
        if (expectedCalls > 0)
            testsupport::waitUntil([&] { return log.calls.size() >= before + expectedCalls; }, 2000);
        else
            drainEvents();
    }
    void tick(double seconds)
    {
        drainEvents();
        profile.clock().advance(seconds);
        drainEvents();
    }
};

} // namespace otherradios
