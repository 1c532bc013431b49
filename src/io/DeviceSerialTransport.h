#pragma once
#include <mutex>
#include <QPointer>

#include "io/DeviceTransport.h"
#include "io/SerialPort.h"

// The device package's transport over a serial line. Ports come from the station's port
// registry (so a port a device holds shows as taken in every port menu); a path that the
// registry does not list is opened when it is a character device under /dev, through the port
// object the registry keeps for it.
// Operations and port callbacks run on the main thread; the delegate hears of them later, on
// the queue its settings name.
class DeviceSerialTransport : public DeviceTransport, public SerialPortDelegate {
public:
    explicit DeviceSerialTransport(DeviceTransportType settings);
    ~DeviceSerialTransport() override;

    QString description() const override; // "UART " + port name, or "UART Unknown"
    QString transportDescription() const override { return m_transportDescription; }
    void setTransportDescription(const QString& text) { m_transportDescription = text; }
    DeviceTransportType settings() const override;
    void setSettings(const DeviceTransportType& settings) override;
    QString status() const override;
    bool connected() const override;

    bool connect() override;
    bool disconnect(const std::optional<QString>& status) override;
    using DeviceTransport::sendData;
    bool sendData(const QByteArray& data, bool sensitive) override;
    void flush() override {}

    SerialPort* serialPort() const { return m_port; }

    void serialPortWasOpened(SerialPort* port) override;
    void serialPortDidReceiveData(SerialPort* port, const QByteArray& data) override;
    void serialPortWasRemovedFromSystem(SerialPort* port) override;
    void serialPortDidEncounterError(SerialPort* port, const QString& message) override;
    void serialPortWasClosed(SerialPort* port) override;

private:
    SerialQueue* queue() const;
    void setStatus(const QString& text);
    void dropPort();
    QString portPath() const;

    mutable std::mutex m_mutex; // status and settings are read from the delegate queue too
    DeviceTransportType m_settings;
    QString m_transportDescription = QStringLiteral("UART");
    QString m_status = QStringLiteral("Disconnected");
    QPointer<SerialPort> m_port;
};
