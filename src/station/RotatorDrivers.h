#pragma once
// The rotator drivers: EA4TX, Green Heron and Easy Rotator Control controllers, which are
// polled for their bearing, and the Sartek, which is only told what to do. Each driver opens
// its own port and runs its own poll timer on the shared clock; none has a reply watchdog.
// Main thread only.
#include <memory>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "io/SerialPort.h"
#include "station/Rotator.h"

class Timer;

// What the drivers share: the port, the index, the last bearing and the delegate.
class RotatorBase : public QObject, public Rotator, public SerialPortDelegate {
    Q_OBJECT
public:
    ~RotatorBase() override;

    // A bearing no rotator reports: the first report always counts as a change.
    static constexpr int kNoBearing = 400;

    void setPort(SerialPort* port) override;
    void open() override;
    void close() override;
    bool isOpen() const override;
    void changeBearing(double degrees) override { (void)degrees; }
    void stop() override {}

    RotatorDelegate* delegate() const override { return m_delegate; }
    void setDelegate(RotatorDelegate* delegate) override { m_delegate = delegate; }
    QString connectionProperties() const override { return m_connectionProperties; }
    int whichRotator() const override { return m_which; }
    void setWhichRotator(int index) override { m_which = index; }
    int bearing() const override { return m_bearing; }
    SerialPort* port() const { return m_port; }

    // Writes the text as ASCII to the port; nothing while the port is closed.
    void sendAsciiString(const QByteArray& text);

    // SerialPortDelegate.
    void serialPortWasOpened(SerialPort* port) override;
    void serialPortDidReceiveData(SerialPort* port, const QByteArray& data) override;
    void serialPortWasRemovedFromSystem(SerialPort* port) override;

protected:
    RotatorBase(QString typeName, QString connectionProperties, SerialLineSettings line);
    // The bearing is stored and announced.
    void reportBearing(int degrees);
    virtual void didOpen() {}
    virtual void willClose() {}
    virtual void didReceive(const QByteArray& data) { (void)data; }

    int m_bearing = kNoBearing;

private:
    QString m_typeName;
    QString m_connectionProperties;
    SerialLineSettings m_line;
    QPointer<SerialPort> m_port;
    RotatorDelegate* m_delegate = nullptr;
    int m_which = 0;
    // The announcement's user info, kept between reports: a report only writes its values.
    QVariantMap m_bearingInfo;
    QVariant* m_bearingValue = nullptr; // its two values, while no one else shares the map
    QVariant* m_idValue = nullptr;
};

// A controller asked for its bearing at a fixed interval, with its commands from its row.
class PollingRotator : public RotatorBase {
    Q_OBJECT
public:
    struct Row {
        const char* typeName;
        qint32 baudRate;
        int stopBits;
        const char* connectionProperties;
        const char* pollCommand;
        double pollInterval; // seconds
        const char* bearingCommand; // a printf format of the bearing, "%03.0f"
        const char* stopCommand;
        double minimumChange; // degrees a bearing must differ by to be sent
    };
    ~PollingRotator() override;

    void changeBearing(double degrees) override;
    void stop() override;
    const Row& row() const { return m_row; }
    QByteArray responseBuffer() const { return m_responseBuffer; }

protected:
    explicit PollingRotator(const Row& row);
    void didOpen() override;
    void willClose() override;
    void didReceive(const QByteArray& data) override;
    // Reads the reports the buffer holds; what is not read yet stays in it.
    virtual void readReports() = 0;
    // The bearing as it is written into the bearing command.
    virtual double commandedBearing(double degrees) const { return degrees; }

    QByteArray m_responseBuffer;

private:
    const Row& m_row;
    std::unique_ptr<Timer> m_pollTimer;
};

// Records of five characters, "+0123": the bearing is in the third to fifth.
class EA4TXRotator : public PollingRotator {
    Q_OBJECT
public:
    static const Row kRow;
    EA4TXRotator() : PollingRotator(kRow) {}

protected:
    void readReports() override;
};

// Bearings ended by ";". A slip correction (degrees) is taken off what the controller
// reports and added to what it is told.
class GreenHeronRotator : public PollingRotator {
    Q_OBJECT
public:
    static const Row kRow;
    GreenHeronRotator() : PollingRotator(kRow) {}
    void open() override;
    double slipCorrection() const { return m_slipCorrection; }
    void setSlipCorrection(double degrees) { m_slipCorrection = degrees; }

protected:
    void readReports() override;
    double commandedBearing(double degrees) const override;

private:
    double m_slipCorrection = 0;
};

// "AZ=" and three digits.
class EasyRotator : public PollingRotator {
    Q_OBJECT
public:
    static const Row kRow;
    EasyRotator() : PollingRotator(kRow) {}

protected:
    void readReports() override;
};

// Never polled, reads nothing and so never reports a bearing. It is only told to stop: what
// it expects for a turn is not known here, so a bearing asked of it sends nothing and says so
// once (its stop bytes would only stop it).
class SartekRotator : public RotatorBase {
    Q_OBJECT
public:
    static inline const QString kTypeName = QStringLiteral("Sartek");
    SartekRotator();
    void changeBearing(double degrees) override;
    void stop() override;

private:
    bool m_toldCannotTurn = false;
};

namespace RotatorDrivers {
// The type names of the drivers, sorted without regard to case (the window's type list).
QStringList typeNames();
// A new driver of the type; the Green Heron driver for a name no driver has.
std::unique_ptr<RotatorBase> make(const QString& typeName);
QString defaultTypeName(); // "Green Heron"
} // namespace RotatorDrivers
