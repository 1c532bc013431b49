/*
 * Gives device tests a thread-safe log of transport callbacks and the means to wait on it.
 * Callbacks arrive on whatever thread delivers them and are appended under one mutex; readers
 * first take a copy of the whole list and filter that, so a test can poll while calls still come
 * in. A test usually waits for a number of calls by name, then inspects their data or errors, and
 * uses settle() when it must know that nothing more is queued.
 */
#pragma once
// Shared helpers of the device-package tests: a recording transport delegate, event-loop
// waits and the serial test kit of the radio tests.
#include <gtest/gtest.h>

#include <QNetworkProxy>
#include <QStringList>

#include <mutex>
#include <thread>
#include <vector>

#include "devices/ConnectableDevice.h"
#include "io/DeviceTransport.h"
#include "platform/Dispatch.h"
#include "radio/RadioTestSupport.h"

namespace devicetest {

using radiotest::DiagnosticCapture;
using radiotest::drainEvents;
using radiotest::FakeEnumerator;
using radiotest::PtyPeer;
using radiotest::waitUntil;

// The tests' own sockets reach loopback peers directly, never asking the system for a proxy.
struct NoProxyEnvironment : ::testing::Environment {
    void SetUp() override { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
};
// An inline variable has one instance however many test sources include this header, so the
// environment is registered once. GoogleTest takes ownership of the object and runs its SetUp
// before the first test.
inline ::testing::Environment* const kNoProxyEnvironment = ::testing::AddGlobalTestEnvironment(new NoProxyEnvironment);

// Records every delegate call, from whatever thread it arrives on.
class Recorder : public DeviceTransportDelegate {
public:
    struct Call {
        QString what; // "connected", "disconnected", "data", "sent", "spurious", "midi"
        bool success = true;
        QByteArray data;
        std::optional<DeviceError> error;
        std::optional<DeviceSpuriousEvent> spurious;
        std::thread::id thread;
        // Empty in each stored call, because add() resets it before storing.
        std::shared_ptr<DeviceTransport> transport;
    };

    void deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef& t) override
    {
        add({"connected", success, {}, error, {}, std::this_thread::get_id(), t});
    }
    void deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& t) override
    {
        add({"disconnected", true, {}, error, {}, std::this_thread::get_id(), t});
    }
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error, const TransportRef& t) override
    {
        add({"data", true, data, error, {}, std::this_thread::get_id(), t});
    }
    void deviceSentMidiEvent(const MidiEvent& e, const std::optional<DeviceError>& error, const TransportRef& t) override
    {
        add({"midi", true, e.bytes, error, {}, std::this_thread::get_id(), t});
    }
    void dataSentToDevice(const QByteArray& data, const std::optional<DeviceError>& error, const TransportRef& t) override
    {
        add({"sent", true, data, error, {}, std::this_thread::get_id(), t});
        // The base class still handles the call after it is recorded, so recording does not
        // replace its behaviour.
        DeviceTransportDelegate::dataSentToDevice(data, error, t);
    }
    void spuriousEvent(DeviceSpuriousEvent e, const std::optional<DeviceError>& error, const TransportRef& t) override
    {
        add({"spurious", true, {}, error, e, std::this_thread::get_id(), t});
    }

    std::vector<Call> calls() const
    {
        // The copy is made under the lock and returned, so callers loop over it without holding
        // the mutex and without seeing later calls.
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    QStringList names() const
    {
        QStringList out;
        for (const Call& c : calls())
            out << c.what;
        return out;
    }
    // Names without the "data" and "sent" calls.
    QStringList events() const
    {
        QStringList out;
        for (const Call& c : calls())
            if (c.what != "data" && c.what != "sent")
                out << c.what;
        return out;
    }
    int count(const QString& what) const { return int(names().count(what)); }
    std::vector<Call> named(const QString& what) const
    {
        std::vector<Call> out;
        for (const Call& c : calls())
            if (c.what == what)
                out.push_back(c);
        return out;
    }
    QByteArray received() const
    {
        // Joins the payloads in arrival order, so a test can compare the whole stream however it
        // was split into chunks.
        QByteArray out;
        for (const Call& c : named("data"))
            out += c.data;
        return out;
    }
    bool waitFor(const QString& what, int n = 1, int limitMs = 5000) const
    {
        // Passes at n calls or more; a test that needs an exact number has to check count()
        // afterwards.
        return waitUntil([&] { return count(what) >= n; }, limitMs);
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    void add(Call c)
    {
        // Delegate threads and the test thread meet here, so the list is changed only under the
        // lock.
        std::lock_guard lock(m_mutex);
        c.transport.reset(); // keep no transport alive from the test's side
        m_calls.push_back(std::move(c));
    }
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

// Lets the delegate queues run dry, then the main thread's queued calls.
inline void settle()
{
    // The delegate queues go first because their work may post calls to the main thread. Draining
    // the main thread first would leave those calls pending.
    for (SerialQueue* q : {DelegateQueues::uart(), DelegateQueues::tcp(), DelegateQueues::udp()})
        q->waitForIdle();
    drainEvents();
}

inline bool anyLineContains(const QStringList& lines, const QString& text)
{
    for (const QString& l : lines)
        if (l.contains(text))
            return true;
    return false;
}

inline int linesContaining(const QStringList& lines, const QString& text)
{
    // Counts lines, not occurrences: a line holding the text twice adds one.
    int n = 0;
    for (const QString& l : lines)
        if (l.contains(text))
            ++n;
    return n;
}

} // namespace devicetest
