#pragma once
// A WinKeyer (WinKeyer 2 and 3 firmware on a USB serial line) driven in host mode: the opening
// handshake that identifies firmware and chip, the settings block and the single commands that
// follow each later change of a "WK" setting, keying of characters and whole messages, and the
// decoding of what the device sends back (echoes, status, push buttons, speed pot).
// Main thread only; every wait runs on the shared clock.
#include <memory>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/MorseKeyer.h"
#include "io/SerialPort.h"

class Timer;

// The "WK" settings both WinKeyer hosts (the WinKeyer itself and the SO2R Mini's keyer) read.
namespace WinKeyerSettings {
qint64 integer(const char* key);
bool flag(const char* key);
// The low byte of a setting, as the keyer's one-byte commands carry it.
char low(qint64 value);
// The settings whose change a host sends to its keyer at once.
const QStringList& followedKeys();
} // namespace WinKeyerSettings

namespace WinKeyerStatus {
// The pushbutton a status byte with its button flag (0x08) reports: 1-4, or 0 for none.
int pressedButton(quint8 status);
} // namespace WinKeyerStatus

class WinKeyerUSB : public QObject, public WinKeyerControl, public SerialPortDelegate {
    Q_OBJECT
public:
    explicit WinKeyerUSB(QObject* parent = nullptr);
    ~WinKeyerUSB() override;

    // The line: 1200 baud, 8 data bits, no parity, 1 stop bit, DTR on, RTS off.
    static SerialLineSettings lineSettings();

    // MorseKeyer.
    void stopSending() override;
    void setSpeed(qint64 wordsPerMinute) override;
    void sendCharacter(QChar c) override;
    void tune(qint64 state) override;
    MorseKeyerDelegate* keyerDelegate() const override { return m_delegate; }
    void setKeyerDelegate(MorseKeyerDelegate* delegate) override { m_delegate = delegate; }
    bool canSendMessage() const override { return true; }
    void sendMessage(const QString& text) override;
    bool canEnableKeyOutputs() const override { return true; }
    void enableKeyOutputs(bool keyOut1, bool keyOut2) override;
    QString keyerClassName() const override { return QStringLiteral("WinKeyerUSB"); }
    bool isReadyToKey() const override { return isInHostMode(); }

    // WinKeyerControl.
    bool openPortNamed(const QString& storedName) override;
    void close() override;
    void updateWeight(qint64 wordsPerMinute) override;
    QString versionString() const override { return m_versionString; }

    void setSerialPort(SerialPort* port);
    SerialPort* serialPort() const { return m_port; }
    // Opens the port; the handshake follows. False when the port would not open.
    bool open();
    void closeHostMode();
    bool isInHostMode() const;
    QString connectionProperties() const { return m_connectionProperties; }

    // One received byte outside the handshake.
    void processReceivedData(quint8 byte);
    // Writes the bytes as one block when the port is open; drops them otherwise.
    void putBytes(const QByteArray& bytes);
    void loadDefaults();

    // The setting bytes.
    static quint8 modeByte();
    static quint8 sidetoneByte();
    static quint8 pinByte(bool withPriority);

    // State.
    bool busy() const { return m_busy; }
    bool sendingMessage() const { return m_sendingMessage; }
    bool paddleDidBreakIn() const { return m_paddleDidBreakIn; }
    bool ignoresReceivedData() const { return m_ignoreDidReadData; }
    qint64 majorVersion() const { return m_majorVersion; }
    qint64 minorVersion() const { return m_minorVersion; }
    qint64 chipType() const { return m_keyerType; }
    qint64 echoTestRetryCount() const { return m_echoTestRetryCount; }
    // The outstanding handshake request's name; empty when none.
    QString pendingRequest() const { return m_request.name; }

    // SerialPortDelegate.
    void serialPortWasOpened(SerialPort* port) override;
    void serialPortDidReceiveData(SerialPort* port, const QByteArray& data) override;
    void serialPortWasRemovedFromSystem(SerialPort* port) override;
    void serialPortDidEncounterError(SerialPort* port, const QString& message) override;

signals:
    void versionStringChanged(const QString& version);
    void hostModeChanged(bool open);
    // The port was opened or let go.
    void portStateChanged();

private:
    struct Request {
        QByteArray bytes;
        QString name;
        double timeout = 0;
    };
    void reset();
    void p_request(const QByteArray& bytes, const QString& name, double timeout);
    void p_replyByte(quint8 byte);
    void p_timedOut();
    void p_requestHostOpen();
    void p_hostOpened();
    void p_portLost();
    void p_releasePort();
    void p_setVersionString(const QString& version);
    void p_settingChanged(const QString& key);
    void p_status(quint8 byte);
    bool p_portIsOpen() const;

    MorseKeyerDelegate* m_delegate = nullptr;
    QPointer<SerialPort> m_port;
    std::unique_ptr<Timer> m_requestTimer;
    Request m_request;
    bool m_busy = false;
    bool m_sendingMessage = false;
    bool m_paddleDidBreakIn = false;
    quint16 m_sentCharacter = 0x80;
    bool m_ignoreDidReadData = true;
    bool m_hostMode = false;
    bool m_closing = false;
    bool m_loading = false;
    bool m_inTimeout = false;
    qint64 m_majorVersion = 0;
    qint64 m_minorVersion = 0;
    qint64 m_keyerType = 0;
    qint64 m_echoTestRetryCount = 0;
    QString m_versionString;
    QString m_connectionProperties;
    quint64 m_openGeneration = 0;
};
