#pragma once
#include <QList>
#include <QString>

// One port as the system lists it.
struct SerialPortDescription {
    QString name;           // the name shown and stored (a by-id name when there is one)
    QString systemLocation; // the device path to open
};

// Lists the serial ports present now, in a stable order.
class SerialPortEnumerator {
public:
    virtual ~SerialPortEnumerator() = default;
    virtual QList<SerialPortDescription> availablePorts() = 0;
};

// The system's ports through QSerialPortInfo. A port that has a stable name under
// /dev/serial/by-id is listed by that name, so it keeps its identity across re-plugging.
class QtSerialPortEnumerator : public SerialPortEnumerator {
public:
    explicit QtSerialPortEnumerator(QString byIdFolder = QStringLiteral("/dev/serial/by-id"));
    QList<SerialPortDescription> availablePorts() override;

private:
    QString m_byIdFolder;
};
