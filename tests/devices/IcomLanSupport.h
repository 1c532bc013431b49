#pragma once
// Pieces of the ICOM network protocol tests: the seeded random source (source id 0x11223344,
// token id 0x5566), a credential table of the test's own, hex helpers, and a delegate that
// records what a connection reports.
#include <gtest/gtest.h>

#include "devices/icomlan/IcomLanPackets.h"
#include "io/DeviceTransport.h"

#include <QList>

namespace lantest {

inline QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }

// Every context made while alive gets source id 0x11223344 and token id 0x5566.
struct SeededIds {
    int draws = 0;
    ICOMLan::RandomSource previous;
    SeededIds()
    {
        previous = ICOMLan::setRandomSource([this] { return (draws++ % 2 == 0) ? 0x11223344u : 0x00005566u; });
    }
    ~SeededIds() { ICOMLan::setRandomSource(std::move(previous)); }
};

// The tests' own substitution table (no table ships with the program): entry i is
// (i * 7 + 0x21) mod 256, so every entry is known by hand.
inline QByteArray testTable()
{
    QByteArray t(ICOMLan::kCredentialTableSize, '\0');
    for (int i = 0; i < t.size(); ++i)
        t[i] = char((i * 7 + 0x21) & 0xFF);
    return t;
}

struct ScopedTable {
    explicit ScopedTable(std::optional<QByteArray> table = testTable())
    {
        ICOMLan::setCredentialTableOverride(std::move(table));
    }
    ~ScopedTable() { ICOMLan::setCredentialTableOverride(std::nullopt); }
};

// What a connection told its owner, in order.
class RecordingLanDelegate : public DeviceTransportDelegate {
public:
    struct Event {
        enum Kind { connected, failed, disconnected, received } kind;
        std::optional<DeviceError> error;
        QByteArray data;
        std::shared_ptr<DeviceTransport> transport;
    };
    void deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef& t) override
    {
        events.append({success ? Event::connected : Event::failed, error, {}, t});
    }
    void deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& t) override
    {
        events.append({Event::disconnected, error, {}, t});
    }
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error, const TransportRef& t) override
    {
        events.append({Event::received, error, data, t});
    }
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}

    int count(Event::Kind kind) const
    {
        int n = 0;
        for (const Event& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }
    std::optional<Event> first(Event::Kind kind) const
    {
        for (const Event& e : events)
            if (e.kind == kind)
                return e;
        return std::nullopt;
    }
    QList<Event> events;
};

} // namespace lantest
