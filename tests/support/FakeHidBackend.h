#pragma once
// A scripted set of USB HID devices for the HID manager: devices are plugged, unplugged and
// send input reports when a test says so, on the test's thread (or any thread it chooses);
// what is written to them is kept.
#include <QByteArray>
#include <QList>

#include <mutex>
#include <vector>

#include "io/HidBackend.h"

class FakeHidBackend : public HidBackend {
public:
    // A vendor-page descriptor with an 8-byte input and an 8-byte output report (unnumbered).
    static QByteArray vendorDescriptor(int outputBytes = 8)
    {
        return QByteArray::fromHex("0600ff0901a101150026ff00750895080901810295") + QByteArray(1, char(outputBytes))
               + QByteArray::fromHex("09019102c0");
    }

    struct Device {
        HidDeviceInfo info;
        QByteArray descriptor;
    };

    // Lists a device and announces its arrival.
    HidDeviceInfo plug(quint16 vendor, quint16 product, quint16 page, quint16 usage,
                       QByteArray descriptor = vendorDescriptor())
    {
        std::lock_guard lock(m_mutex);
        HidDeviceInfo info{++m_nextId, QStringLiteral("/dev/hidraw%1").arg(m_nextId), vendor, product, page, usage};
        m_devices.push_back({info, descriptor});
        for (HidBackendWatcher* w : std::vector(m_watchers))
            w->hidDeviceArrived(info);
        return info;
    }
    void unplug(const HidDeviceInfo& info)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_devices, [&](const Device& d) { return d.info.id == info.id; });
        std::erase_if(m_opened, [&](const auto& o) { return o.second == info.id; });
        for (HidBackendWatcher* w : std::vector(m_watchers))
            w->hidDeviceRemoved(info);
    }
    // An input report of the device, to every watcher that opened it.
    void report(const HidDeviceInfo& info, const QByteArray& bytes)
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [watcher, id] : std::vector(m_opened))
            if (id == info.id)
                watcher->hidInputReport(info, bytes);
    }

    void setWatchOutcome(Outcome o)
    {
        std::lock_guard lock(m_mutex);
        m_watchOutcome = o;
    }
    void setOpenOutcome(Outcome o)
    {
        std::lock_guard lock(m_mutex);
        m_openOutcome = o;
    }
    void setWriteError(int e)
    {
        std::lock_guard lock(m_mutex);
        m_writeError = e;
    }
    QList<QByteArray> written() const
    {
        std::lock_guard lock(m_mutex);
        return m_written;
    }
    int watcherCount() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_watchers.size());
    }
    int openCount() const
    {
        std::lock_guard lock(m_mutex);
        return int(m_opened.size());
    }

    Outcome watch(HidBackendWatcher* watcher) override
    {
        std::lock_guard lock(m_mutex);
        if (m_watchOutcome.result == OpenResult::ok)
            m_watchers.push_back(watcher);
        return m_watchOutcome;
    }
    void unwatch(HidBackendWatcher* watcher) override
    {
        std::lock_guard lock(m_mutex);
        std::erase(m_watchers, watcher);
        std::erase_if(m_opened, [&](const auto& o) { return o.first == watcher; });
    }
    QList<HidDeviceInfo> devices() override
    {
        std::lock_guard lock(m_mutex);
        QList<HidDeviceInfo> out;
        for (const Device& d : m_devices)
            out.append(d.info);
        return out;
    }
    Outcome open(HidBackendWatcher* watcher, const HidDeviceInfo& device) override
    {
        std::lock_guard lock(m_mutex);
        if (m_openOutcome.result == OpenResult::ok)
            m_opened.push_back({watcher, device.id});
        return m_openOutcome;
    }
    std::optional<QByteArray> reportDescriptor(const HidDeviceInfo& device) override
    {
        std::lock_guard lock(m_mutex);
        for (const Device& d : m_devices)
            if (d.info.id == device.id)
                return d.descriptor;
        return std::nullopt;
    }
    int writeOutputReport(HidBackendWatcher*, const HidDeviceInfo&, const QByteArray& report) override
    {
        std::lock_guard lock(m_mutex);
        if (m_writeError)
            return m_writeError;
        m_written.append(report);
        return 0;
    }

private:
    mutable std::recursive_mutex m_mutex; // held while a watcher is called, as the real one does
    std::vector<HidBackendWatcher*> m_watchers;
    std::vector<Device> m_devices;
    std::vector<std::pair<HidBackendWatcher*, HidDeviceId>> m_opened;
    Outcome m_watchOutcome;
    Outcome m_openOutcome;
    int m_writeError = 0;
    QList<QByteArray> m_written;
    HidDeviceId m_nextId = 0;
};
