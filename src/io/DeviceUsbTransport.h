#pragma once
#include <memory>
#include <mutex>
#include <optional>

#include "io/DeviceTransport.h"
#include "io/HIDManager.h"

// The transport of a USB HID device (a knob or a keypad) chosen by vendor, product, usage page
// and usage. Input reports reach the delegate whole; data goes out as the device's first
// output report. The transport is connected while a matching device is bound.
class DeviceUsbTransport : public DeviceTransport, public HIDDeviceHandler {
public:
    explicit DeviceUsbTransport(DeviceTransportType settings, std::shared_ptr<HidBackend> backend = {});
    ~DeviceUsbTransport() override;

    // "USB(VID=0x4d8, PID=0xf12d)"; "USB(VID=??, PID=??)" for settings of another kind.
    QString description() const override;
    QString transportDescription() const override { return QStringLiteral("USB"); }
    DeviceTransportType settings() const override;
    // Replaces the settings only: no new matching, no reconnection.
    void setSettings(const DeviceTransportType& settings) override;
    QString status() const override;
    bool connected() const override;
    // Follows the matching devices from now on; true when one is bound now. False for settings
    // of another kind and when the devices cannot be followed or opened.
    bool connect() override;
    // Stops following and reporting, lets the device go and releases the transport's hold on
    // itself.
    bool disconnect(const std::optional<QString>& status) override;
    using DeviceTransport::sendData;
    bool sendData(const QByteArray& data, bool sensitive) override;
    void flush() override {}

    // The device bound last, when one is.
    std::optional<HidDeviceInfo> hidDevice() const;

    // HIDDeviceHandler, on the backend's threads.
    void deviceMatched(const HidDeviceInfo& device) override;
    void deviceRemoved() override;
    void inputReportReceived(const QByteArray& data) override;

private:
    HIDManager& hidManager();
    SerialQueue* eventQueue() const; // the settings' queue, the main thread for another kind

    mutable std::mutex m_mutex;
    DeviceTransportType m_settings;
    std::shared_ptr<HidBackend> m_backend;
    std::unique_ptr<HIDManager> m_hidManager;
    QString m_status = QStringLiteral("Disconnected");
    std::shared_ptr<DeviceTransport> m_selfPtr; // while connected, the backend may call in
    std::optional<HidDeviceInfo> m_hidDevice;
};
