#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The system's USB HID devices as the device package sees them: each top-level collection of
// a device is listed with its four identity numbers, and a device that is opened sends its
// input reports. The program's backend is hidapi over hidraw with a udev monitor
// (HidapiBackend.cpp); the tests install a scripted one.
using HidDeviceId = quint64;

struct HidDeviceInfo {
    HidDeviceId id = 0;
    QString path; // "/dev/hidraw3"
    quint16 vendorId = 0;
    quint16 productId = 0;
    quint16 usagePage = 0;
    quint16 usage = 0;
    bool operator==(const HidDeviceInfo&) const = default;
};

// What a backend reports, on its own threads (the hot-plug monitor, one reader per device).
class HidBackendWatcher {
public:
    virtual ~HidBackendWatcher() = default;
    virtual void hidDeviceArrived(const HidDeviceInfo& device) = 0;
    virtual void hidDeviceRemoved(const HidDeviceInfo& device) = 0;
    // One input report of a device this watcher opened, whole.
    virtual void hidInputReport(const HidDeviceInfo& device, const QByteArray& report) = 0;
};

class HidBackend {
public:
    enum class OpenResult { ok, notPermitted, failed };
    struct Outcome {
        OpenResult result = OpenResult::ok;
        QString detail; // the system's reason when not ok
    };

    virtual ~HidBackend() = default;

    // Starts reporting arrivals and removals to watcher. Fails when the system's devices
    // cannot be followed at all.
    virtual Outcome watch(HidBackendWatcher* watcher) = 0;
    // The devices present now.
    virtual QList<HidDeviceInfo> devices() = 0;
    // No call reaches watcher once this returns; its open devices are closed.
    virtual void unwatch(HidBackendWatcher* watcher) = 0;
    // Opens the device for watcher: its input reports go to watcher from now on.
    virtual Outcome open(HidBackendWatcher* watcher, const HidDeviceInfo& device) = 0;
    virtual std::optional<QByteArray> reportDescriptor(const HidDeviceInfo& device) = 0;
    // Writes one output report: the report ID first (0 for an unnumbered report), then its
    // bytes. Answers the system's error number on failure, 0 on success.
    virtual int writeOutputReport(HidBackendWatcher* watcher, const HidDeviceInfo& device, const QByteArray& report) = 0;

    // The backend new HID managers use: the system's unless another was installed.
    static std::shared_ptr<HidBackend> current();
    // Installs backend (nothing: the system's again) and answers the one it replaced.
    static std::shared_ptr<HidBackend> setCurrent(std::shared_ptr<HidBackend> backend);
    static std::shared_ptr<HidBackend> makeSystemBackend();
};
