#pragma once
// The SteppIR antenna controller of the station, a member of the device list: it keeps the
// SteppIR tuned to the transmit frequency of the radio that uses the SteppIR antenna (the one
// the antenna file marks "IsSteppIr"), over a serial line at 38400 baud. The frequency is sent
// when that radio moves 9001 Hz or more from what was sent last, and at once when the SteppIR
// antenna is chosen for the other radio.
// Main thread only.
#include <memory>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "io/SerialPort.h"
#include "platform/ExternalDevice.h"

class QLAntennaController : public QObject, public ExternalDevice, public SerialPortDelegate {
    Q_OBJECT
public:
    static inline const QString kDeviceName = QStringLiteral("QLAntennaController");
    // Received text kept while no reply ends in it; a longer run is logged and dropped.
    static constexpr qsizetype kResponseLimit = 100;
    // The registry's instance of that name, made on first call.
    static QLAntennaController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);
    ~QLAntennaController() override;

    static QVariantMap defaults();
    static void registerDefaults();

    // The transmit frequency of a radio (0 or 1) in hertz, 0 when it has none; by default the
    // radio control's radios.
    void setTransmitFrequencyProvider(std::function<quint64(int radio)> provider);
    // The Antennas window: whether it is shown, and showing it.
    void setWindowHooks(std::function<bool()> isVisible, std::function<void()> show);

    // The enable switch: stores the choice, then opens or closes.
    void setEnabled(bool on);
    bool isOpen() const;
    QString steppirSerialProperties() const { return m_serialProperties; }
    qint64 steppIrFrequency() const { return m_frequency; }
    qint64 steppIrRadio() const { return m_radio; }
    QByteArray responseBuffer() const { return m_responseBuffer; }

    // ExternalDevice.
    void quit() override;
    void reenable() override;
    void sleep() override;
    void awake() override;
    void reopenWindow() override;

    // SerialPortDelegate.
    void serialPortWasOpened(SerialPort* port) override;
    void serialPortDidReceiveData(SerialPort* port, const QByteArray& data) override;
    void serialPortWasRemovedFromSystem(SerialPort* port) override;
    void serialPortWasClosed(SerialPort* port) override;

private:
    QLAntennaController();
    void p_open();
    void p_close();
    void p_sendFrequency(qint64 hz);
    void p_removeObservers();
    quint64 p_transmitFrequency(int radio) const;

    std::function<quint64(int)> m_transmitFrequency;
    std::function<bool()> m_windowVisible;
    std::function<void()> m_showWindow;
    QPointer<SerialPort> m_port;
    QString m_serialProperties;
    QByteArray m_responseBuffer;
    qint64 m_frequency = 0;
    qint64 m_radio = 0;
    bool m_quitting = false;
    std::unique_ptr<QObject> m_observer; // owns the notification observers while open
};
