#pragma once
#include <memory>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include "io/SerialPort.h"

class Timer;

// A device polled over a serial line: takes its port from the registry by the name stored
// under portNameKey, applies the line settings, sends the poll commands in turn on a timer
// and runs a watchdog that disables the device when ten polls in a row go unanswered.
// Subclasses set the line settings, the poll interval and commands, and parse replies.
// Main thread only.
class SerialDeviceBase : public SerialPortDelegate {
public:
    SerialDeviceBase();
    ~SerialDeviceBase() override;

    virtual void configureSerialPort();
    virtual void enable();
    virtual void disable();

    // Sends the bytes when the port is open; otherwise a diagnostic and nothing.
    void putBytes(const QByteArray& bytes);
    // The text's ASCII bytes, or an empty array (and ok false) when it holds anything else.
    static QByteArray dataFromString(const QString& text, bool* ok = nullptr);
    void sendAsciiString(const QString& text);

    void startPolling();
    void stopPolling();
    virtual void poll();
    virtual void timeoutTest();

    // Hooks.
    virtual void deviceStoppedResponding();
    void serialPortWasOpened(SerialPort* port) override;
    void serialPortDidReceiveData(SerialPort* port, const QByteArray& data) override;
    void serialPortWasRemovedFromSystem(SerialPort* port) override;

    // Fields.
    quint64 pollCommandIndex = 0;
    quint64 maximumAccumulatedPollCount = 10;
    bool dontPoll = false;
    QString portNameKey;
    // The line settings as a radio's connection is described: "38400 8N1".
    QString lineSettingsText() const;
    qint32 portSpeed = 9600;
    qint64 portDataBits = 8;
    quint64 portParity = 0; // 0 none, 1 odd, 2 even
    quint64 portStopBits = 1;
    bool portRts = true;
    bool portDtr = true;
    bool portFlowControl = false;
    double pollInterval = 1.0;
    quint64 accumulatedPollCount = 0;
    QList<QByteArray> pollCommands;
    double pollResponseTimeoutInterval = 10.0;

    SerialPort* port() const { return m_port; }
    bool isPolling() const;
    bool isWatching() const;
    double pollTolerance() const { return pollInterval * 0.1; }

protected:
    QPointer<SerialPort> m_port;
    std::unique_ptr<Timer> m_pollTimer;
    std::unique_ptr<Timer> m_watchdogTimer;
};
