#pragma once
// The YCCC SO2R Mini: a two-radio switch on a serial line (9600 8N1) that carries a
// WinKeyer-style keyer on the same line. The Mini opens its port, sends its opening sequence,
// routes receive audio and transmit focus with one-byte commands, sets the blend, and hands
// every received byte to its keyer. Main thread only; every wait runs on the shared clock.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "io/SerialPort.h"
#include "platform/MorseKeyer.h"

class Timer;
class YcccSo2rMini;

// The keyer inside the Mini (keyer type 1 of the keyer manager). It owns no port: its commands
// go out through the command sink (the SO2R controller, which hands them to the Mini).
class YcccSo2rMiniKeyer : public QObject, public MorseKeyer {
    Q_OBJECT
public:
    explicit YcccSo2rMiniKeyer(YcccSo2rMini* mini);
    ~YcccSo2rMiniKeyer() override;

    // Where commands go; without one, straight to the Mini.
    void setCommandSink(std::function<void(const QByteArray&)> sink) { m_sink = std::move(sink); }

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
    QString keyerClassName() const override { return QStringLiteral("YcccSo2rMiniKeyer"); }

    // Called by the Mini when its own opening is complete.
    void open();
    // A block of bytes the Mini received.
    void handleMiniResponse(const QByteArray& bytes);
    void askDeviceInformation();
    void changeSpeedPot();

    bool busy() const { return m_busy; }
    bool sendingMessage() const { return m_sendingMessage; }
    bool paddleDidBreakIn() const { return m_paddleDidBreakIn; }
    QString deviceName() const { return m_deviceName; }
    QString codeVersion() const { return m_codeVersion; }

private:
    void p_write(const QByteArray& bytes);
    void p_settingChanged(const QString& key);
    void p_status(quint8 byte);
    void p_flushDeferred();

    YcccSo2rMini* m_mini;
    std::function<void(const QByteArray&)> m_sink;
    MorseKeyerDelegate* m_delegate = nullptr;
    bool m_busy = false;
    bool m_sendingMessage = false;
    bool m_paddleDidBreakIn = false;
    QDateTime m_lastStopTime;
    quint16 m_sentCharacter = 0x80;
    std::optional<QDateTime> m_beginMessageDate;
    QString m_deviceName;
    QString m_codeVersion;
    // Characters handed over right after a stop wait for the keyer to settle, in order.
    QByteArray m_deferred;
    std::unique_ptr<Timer> m_deferTimer;
};

// What the Mini tells its owner (the SO2R controller).
class YcccSo2rMiniDelegate {
public:
    virtual ~YcccSo2rMiniDelegate() = default;
    virtual void portWasRemovedFromSystem(SerialPort* port) = 0;
    // The application's routing is to be set up (after the opening).
    virtual void initializeRouting() {}
};

class YcccSo2rMini : public QObject, public SerialPortDelegate {
    Q_OBJECT
public:
    explicit YcccSo2rMini(QObject* parent = nullptr);
    ~YcccSo2rMini() override;

    static SerialLineSettings lineSettings();
    // The port the system knows by that name (a listed name or a device path); no alert.
    static SerialPort* portNamed(const QString& name);

    void setDelegate(YcccSo2rMiniDelegate* delegate) { m_delegate = delegate; }
    YcccSo2rMiniKeyer* keyer() const { return m_keyer.get(); }

    bool isAvailable() const { return !m_port.isNull(); }
    bool isOpen() const;
    bool openingComplete() const { return m_openingComplete; }
    SerialPort* serialPort() const { return m_port; }
    QString miniIdentification() const { return m_identification; }
    void setMiniIdentification(const QString& text);
    bool transmitRadio1() const { return m_transmitRadio1; }
    bool receiveOnRadio2() const { return m_receiveOnRadio2; }
    bool receiveOnBoth() const { return m_receiveOnBoth; }

    // Writes the bytes one at a time while the port is open.
    void sendCommand(const QByteArray& bytes);
    // Opens the port named by "MiniPortName"; nothing without one.
    void open();
    void close();

    void chooseReceive1();
    void chooseReceive2();
    void chooseReceiveBoth();
    void focusRadio1ForTransmit();
    void focusRadio2ForTransmit();
    void changeBlend();
    void toggleBlend(bool on);

    // SerialPortDelegate.
    void serialPortWasOpened(SerialPort* port) override;
    void serialPortDidReceiveData(SerialPort* port, const QByteArray& data) override;
    void serialPortWasRemovedFromSystem(SerialPort* port) override;
    void serialPortDidEncounterError(SerialPort* port, const QString& message) override;
    void serialPortWasClosed(SerialPort* port) override;

signals:
    void identificationChanged(const QString& text);
    void portStateChanged();

private:
    void p_completeOpening();
    void p_sendRouting();
    void p_sendBlendOn();
    void p_dropPort();

    YcccSo2rMiniDelegate* m_delegate = nullptr;
    std::unique_ptr<YcccSo2rMiniKeyer> m_keyer;
    QPointer<SerialPort> m_port;
    QString m_identification;
    bool m_transmitRadio1 = false;
    bool m_receiveOnRadio2 = false;
    bool m_receiveOnBoth = false;
    bool m_openingComplete = false;
    quint64 m_openGeneration = 0;
};
