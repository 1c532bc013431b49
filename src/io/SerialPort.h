#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QSerialPort;
class SerialPort;

// What kind of failure a port reported last: busy (another program holds it), absent,
// refused by permissions, removed while open (a resource error counts as removal), or other.
enum class SerialPortErrorKind { None, Busy, NotFound, PermissionDenied, Removed, Other };

// What a port tells the device that opened it. Callbacks arrive on the main thread.
class SerialPortDelegate {
public:
    virtual ~SerialPortDelegate() = default;
    virtual void serialPortWasOpened(SerialPort* port) = 0;
    virtual void serialPortDidReceiveData(SerialPort* port, const QByteArray& data) = 0;
    // The port vanished while open (cable pulled, device off). The port closes afterwards.
    virtual void serialPortWasRemovedFromSystem(SerialPort* port) = 0;
    // A failure other than removal (open refused, write error).
    virtual void serialPortDidEncounterError(SerialPort* port, const QString& message) {}
    // The port closed on its own (after a removal), not through close().
    virtual void serialPortWasClosed(SerialPort* port) {}
};

// Line settings in the program's own terms: parity 0 none, 1 odd, 2 even.
struct SerialLineSettings {
    qint32 baudRate = 9600;
    int dataBits = 8;
    int parity = 0;
    int stopBits = 1;
    bool localEcho = false;
    bool rts = true;
    bool dtr = true;
    bool flowControl = false; // every hardware and software flow control off when false
};

// One serial port of the system, known to the registry by its name (a /dev/serial/by-id
// name when the system has one, else the device file's name) and its device path.
// The registry keeps one object per name, so whether the port is open is known everywhere.
class SerialPort : public QObject {
    Q_OBJECT
public:
    SerialPort(QString name, QString systemLocation, QObject* parent = nullptr);
    ~SerialPort() override;

    const QString& name() const { return m_name; }
    const QString& systemLocation() const { return m_location; }
    void setSystemLocation(const QString& path) { m_location = path; }

    void setDelegate(SerialPortDelegate* delegate) { m_delegate = delegate; }
    SerialPortDelegate* delegate() const { return m_delegate; }

    void setSettings(const SerialLineSettings& settings);
    const SerialLineSettings& settings() const { return m_settings; }

    // Opens the device and applies the settings; the delegate hears serialPortWasOpened.
    bool open();
    void close();
    bool isOpen() const;
    // Writes the bytes whole; false when closed or the write failed. Empty data sends nothing.
    bool write(const QByteArray& bytes);

    // The underlying port while open (tests read its applied settings).
    QSerialPort* device() const { return m_port.get(); }
    QString lastError() const { return m_lastError; }
    SerialPortErrorKind lastErrorKind() const { return m_lastErrorKind; }

    // Test seam: when set, open() asks it first; a kind it returns makes the open fail with
    // that kind (a busy port cannot be made on a machine where the tests run as root).
    using OpenFailureHook = std::function<std::optional<SerialPortErrorKind>(const QString& path)>;
    static void setOpenFailureHookForTesting(OpenFailureHook hook);
    // The program's parity numbers (0 none, 1 odd, 2 even) in Qt's terms.
    static int qtParity(int parity);

private:
    void applySettings();
    void onReadyRead();
    void onError(int error);

    QString m_name;
    QString m_location;
    SerialLineSettings m_settings;
    SerialPortDelegate* m_delegate = nullptr;
    std::unique_ptr<QSerialPort> m_port;
    QString m_lastError;
    SerialPortErrorKind m_lastErrorKind = SerialPortErrorKind::None;
    bool m_removing = false;
};
