#pragma once
// The program's driver of the P.I. Engineering XK-24 USB keypad (vendor 0x05F3, product 0x0405,
// usage page 12, usage 1): it turns key presses into key numbers 1 to 24 with a radio (a short
// press means radio 1, one held for half a second radio 2) and switches the blue and red
// backlights behind the keys. One keypad is served at a time; a second one is ignored while
// the first is present. The reports are those of the keypad's report codec (XK24Reports).
//
// Keys are in 4 columns of 6 rows: key number 6c + r + 1, backlight index 8c + r.
// Main thread only: the HID backend's calls are carried over to the driver's thread.
#include <QByteArray>
#include <QLoggingCategory>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "io/HIDManager.h"

class Timer;

Q_DECLARE_LOGGING_CATEGORY(lcKeypad) // "quorvel.keypad": the XK-24 keypad and its scripts

class XK24KeyPad : public QObject, public HIDDeviceHandler {
    Q_OBJECT
public:
    static constexpr quint16 kVendorID = 0x05F3;
    static constexpr quint16 kProductID = 0x0405;
    static constexpr quint16 kUsagePage = 12;
    static constexpr quint16 kUsage = 1;
    static constexpr double kLongPressSeconds = 0.5;

    using KeyPressHandler = std::function<void(int keyID, int whichRadio)>;

    explicit XK24KeyPad(std::shared_ptr<HidBackend> backend = {}, QObject* parent = nullptr);
    ~XK24KeyPad() override;

    // Starts following the keypads of the system; false when they cannot be followed.
    bool start();
    void stop();

    void setKeyPressHandler(KeyPressHandler handler) { m_keyPress = std::move(handler); }

    bool available() const { return m_available; }
    QString firmwareVersionString() const { return m_firmwareVersion; }

    void startup();
    void shutdown();

    // Sends one 35-byte output report; nothing while no keypad is available.
    void sendOutputReport(const QByteArray& report);
    void turnOffAllBlueBacklights();
    void turnOffAllRedBacklights();
    // state 0 off, 1 on; a key number whose index is negative (0) sends nothing.
    void changeBlueBacklight(int state, qint64 keyID);
    void changeRedBacklight(int state, qint64 keyID);

    static qint64 mapIndexToID(qint64 index);
    static qint64 mapIDToIndex(qint64 keyID);
    // The output report that sets one backlight; empty for a key without an index.
    static QByteArray backlightReport(bool red, int state, qint64 keyID);

    // One input report as the keypad sends it (general input layout).
    void handleInputReport(const QByteArray& report);

    // HIDDeviceHandler (any thread).
    void deviceMatched(const HidDeviceInfo& device) override;
    void deviceRemoved() override {}
    void inputReportReceived(const QByteArray&) override {}
    void matchedDeviceRemoved(const HidDeviceInfo& device) override;
    void matchedDeviceInputReport(const HidDeviceInfo& device, const QByteArray& data) override;

private:
    void p_deviceMatched(const HidDeviceInfo& device);
    void p_deviceRemoved(const HidDeviceInfo& device);
    void p_longPressFired();

    std::shared_ptr<HidBackend> m_backend;
    std::unique_ptr<HIDManager> m_hid;
    std::optional<HidDeviceInfo> m_device;
    bool m_available = false;
    QString m_firmwareVersion;
    KeyPressHandler m_keyPress;
    qint64 m_pendingKey = 0;
    std::unique_ptr<Timer> m_longPressTimer;
};
