#pragma once
// The YCCC SO2R box on USB HID: it switches headphones, transmit and key between two radios,
// blends the receivers, maps each radio to an audio output and holds a CW keyer. Every report
// in either direction is two bytes, a command and a value. The box is found by its USB
// identity (16C0:065E) through the HID backend and followed as it is plugged in and out; the
// backend's callbacks are brought to the box's own thread.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "io/HidBackend.h"
#include "platform/MorseKeyer.h"

class YcccSo2rBox;

// The keyer inside the box (keyer type 2 of the keyer manager): one character at a time, each
// checked against the box's echo.
class YcccSo2rBoxKeyer : public QObject, public MorseKeyer {
    Q_OBJECT
public:
    explicit YcccSo2rBoxKeyer(YcccSo2rBox* box);
    ~YcccSo2rBoxKeyer() override;

    void stopSending() override;
    void setSpeed(qint64 wordsPerMinute) override;
    void sendCharacter(QChar c) override;
    void tune(qint64 state) override;
    MorseKeyerDelegate* keyerDelegate() const override { return m_delegate; }
    void setKeyerDelegate(MorseKeyerDelegate* delegate) override { m_delegate = delegate; }
    void handleInputCommand(quint8 command, quint8 value) override;
    QString keyerClassName() const override { return QStringLiteral("YcccSo2rBoxKeyer"); }

    // The setting reports.
    static quint8 modeByte();
    static quint8 weightByte();

    QString messageBuffer() const { return m_messageBuffer; }
    qint64 wpm() const { return m_wpm; }

private:
    void p_send(quint8 command, quint8 value);
    void p_settingChanged(const QString& key);
    void p_sendCompensation();
    void p_sendPotLimits();
    void p_processSentCharacter(quint8 c);

    YcccSo2rBox* m_box;
    MorseKeyerDelegate* m_delegate = nullptr;
    QString m_messageBuffer;
    qint64 m_wpm = 0;
};

class YcccSo2rBox : public QObject, public HidBackendWatcher {
    Q_OBJECT
public:
    static constexpr quint16 kVendorId = 0x16C0;
    static constexpr quint16 kProductId = 0x065E;

    // Follows the box through backend (none: the backend in force).
    explicit YcccSo2rBox(std::shared_ptr<HidBackend> backend = {}, QObject* parent = nullptr);
    ~YcccSo2rBox() override;

    // Starts following the system's devices; a box already present is taken at once.
    void start();
    // Stops following; the box becomes unavailable.
    void stop();

    bool isAvailable() const { return m_available; }
    YcccSo2rBoxKeyer* keyer() const { return m_keyer.get(); }
    QString firmwareVersionString() const { return m_firmwareVersion; }
    quint8 so2rState() const { return m_state; }
    quint8 so2rConfig() const { return m_config; }
    quint8 so2rSwitches() const { return m_switches; }
    quint8 blendLevel() const { return m_blendLevel; }
    quint8 so2rMap1() const { return m_map1; }
    quint8 so2rMap2() const { return m_map2; }
    bool receiveOnRadio2() const { return m_receiveOnRadio2; }
    bool receiveOnBoth() const { return m_receiveOnBoth; }
    bool transmitOnRadio2() const { return m_transmitOnRadio2; }

    // The transmitting radio of radio control (0 or 1), for one-transmitter operation.
    void setTransmitRadioProvider(std::function<int()> provider) { m_transmitRadio = std::move(provider); }

    // Routing.
    void chooseReceive1();
    void chooseReceive2();
    void chooseReceiveBoth();
    void focusRadio1ForTransmit();
    void focusRadio2ForTransmit();
    void changeBlend();
    void changeRadio1Map();
    void changeRadio2Map();

    // One report to the box; dropped while it is not available.
    void sendRequest(quint8 command, quint8 value);
    // One report from the box: two bytes, else logged and ignored.
    void handleInputReport(const QByteArray& report);
    void handleInputCommand(quint8 command, quint8 value);

    // The blend level for a percentage: percent × 2.55, nearest, ties to even, low 8 bits.
    static quint8 blendLevelFor(double percent);

    // HidBackendWatcher, on the backend's threads.
    void hidDeviceArrived(const HidDeviceInfo& device) override;
    void hidDeviceRemoved(const HidDeviceInfo& device) override;
    void hidInputReport(const HidDeviceInfo& device, const QByteArray& report) override;

signals:
    void availabilityChanged(bool available);
    void keyerChanged();
    void firmwareVersionChanged(const QString& text);

private:
    void p_onMainThread(std::function<void()> fn);
    void p_arrived(const HidDeviceInfo& device);
    void p_removed(const HidDeviceInfo& device);
    void startup();
    void shutdown();
    void setState();
    void synchronizeTransmitFocus();
    bool isTransmitSwitchAuto() const { return (m_switches & 0x03) == 0; }
    bool isReceiveSwitchAuto() const { return (m_switches & 0x0C) == 0; }

    std::shared_ptr<HidBackend> m_backend;
    bool m_watching = false;
    std::optional<HidDeviceInfo> m_device;
    bool m_numberedInput = false;
    quint8 m_outputReportId = 0;
    int m_outputLength = 2;
    std::unique_ptr<YcccSo2rBoxKeyer> m_keyer;
    std::function<int()> m_transmitRadio;
    bool m_available = false;
    QString m_firmwareVersion;
    quint8 m_state = 0;
    quint8 m_config = 0;
    quint8 m_switches = 0;
    quint8 m_blendLevel = 0;
    quint8 m_map1 = 4;
    quint8 m_map2 = 0x40;
    bool m_transmitOnRadio2 = false;
    bool m_receiveOnRadio2 = false;
    bool m_receiveOnBoth = false;
};
