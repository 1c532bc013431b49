#pragma once
#include <QByteArray>
#include <QHash>

#include <memory>
#include <mutex>
#include <optional>

#include "io/DeviceSettings.h"
#include "io/HidBackend.h"
#include "io/HidReportDescriptor.h"

// What a HID manager reports to its client (the USB transport), on the backend's threads.
class HIDDeviceHandler {
public:
    virtual ~HIDDeviceHandler() = default;
    virtual void deviceMatched(const HidDeviceInfo& device) = 0;
    virtual void deviceRemoved() = 0;
    virtual void inputReportReceived(const QByteArray& data) = 0;
    // The same with the device named, for a client that tells several devices apart.
    virtual void matchedDeviceRemoved(const HidDeviceInfo& device)
    {
        (void)device;
        deviceRemoved();
    }
    virtual void matchedDeviceInputReport(const HidDeviceInfo& device, const QByteArray& data)
    {
        (void)device;
        inputReportReceived(data);
    }
};

// Finds the USB HID devices whose vendor, product, primary usage page and usage all equal a
// transport's settings, opens them, reports their arrival, removal and input reports to the
// handler, and writes data to a device as its first output element's report.
class HIDManager : public HidBackendWatcher {
public:
    explicit HIDManager(std::shared_ptr<HidBackend> backend = HidBackend::current());
    ~HIDManager() override;
    HIDManager(const HIDManager&) = delete;
    HIDManager& operator=(const HIDManager&) = delete;

    // Follows the devices of settings from now on and opens those present. False when the
    // system's devices cannot be followed or a matching device cannot be opened (each cause
    // logged once while it lasts).
    bool findDevice(const UsbSettings& settings, HIDDeviceHandler* handler);
    // Stops following and closes the devices; the handler hears nothing more.
    void stop();
    bool sendData(const HidDeviceInfo& device, const QByteArray& data);

    static bool matches(const UsbSettings& settings, const HidDeviceInfo& device);

    // HidBackendWatcher
    void hidDeviceArrived(const HidDeviceInfo& device) override;
    void hidDeviceRemoved(const HidDeviceInfo& device) override;
    void hidInputReport(const HidDeviceInfo& device, const QByteArray& report) override;

private:
    std::optional<HidReportDescriptorInfo> descriptorOf(const HidDeviceInfo& device, QString* why);

    std::shared_ptr<HidBackend> m_backend;
    mutable std::mutex m_mutex;
    std::optional<UsbSettings> m_settings;
    HIDDeviceHandler* m_handler = nullptr;
    bool m_watching = false;
    bool m_reportedWatchFailure = false;
    bool m_openFailed = false;    // a matching device could not be opened (logged once)
    bool m_reportedAbsent = false;
    QHash<HidDeviceId, std::optional<HidReportDescriptorInfo>> m_open; // devices taken, their descriptors
};
