#pragma once
// The station's antenna switching: the antennas of "AntennaConfiguration.json" and a YCCC
// MOAS-II antenna switch on a serial line. It follows each radio's transmit frequency, offers
// the antennas that serve the new band in four menus (transmit and receive antennas of radio 1
// and radio 2), chooses an antenna for each radio on every band change (the one used last on
// that band, else the band's default, else the first that serves it), tells the switch to
// connect it, and announces which antenna each radio uses with
// "AntennaSelectionDidChangeNotification" (after the switch confirms it; at once without a
// switch) and "AntennaSelectionDidConflictNotification". It also chooses by keypad key, by the
// bearing of the station being worked, by a bearing clicked on the map, and swaps the antennas
// of the two radios.
//
// The switch's port is one the system lists, named in the file by its port or device name; a
// name of anything else leaves the switch inactive. A switch whose port is lost is told once,
// runs inactive, and is opened again with its full opening sequence when the port returns or
// the computer wakes.
//
// It is a device of the registry but not a member of the device list. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "io/SerialPort.h"
#include "model/QLLocation.h"
#include "platform/ExternalDevice.h"
#include "station/YXAntenna.h"

// One item of an antenna menu: the antenna's name, the radio (0 or 1) and the antenna's index
// in the station's list.
struct AntennaMenuItem {
    QString title;
    int radio = 0;
    int antennaIndex = -1;
    bool checked = false;
};

class YXAntennaController : public QObject, public ExternalDevice, public SerialPortDelegate {
    Q_OBJECT
public:
    static inline const QString kDeviceName = QStringLiteral("YXAntennaController");
    static inline const QString kSelectionDidChangeNotification =
        QStringLiteral("AntennaSelectionDidChangeNotification");
    static inline const QString kSelectionDidConflictNotification =
        QStringLiteral("AntennaSelectionDidConflictNotification");
    // Received text kept while no reply ends in it.
    static constexpr qsizetype kReplyBufferLimit = 256;

    // The registry's instance of that name, made on first call: it reads the antenna file and
    // opens the switch.
    static YXAntennaController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);
    ~YXAntennaController() override;

    // The transmit frequency of a radio (0 or 1) in hertz, 0 when it has none; by default the
    // radio control's radios.
    void setTransmitFrequencyProvider(std::function<quint64(int radio)> provider);
    // The station's own place and the place of the station being worked (none: no target).
    void setMyLocation(std::optional<QLLocation> location) { m_myLocation = std::move(location); }
    void setTargetLocation(std::optional<QLLocation> location) { m_targetLocation = std::move(location); }

    // Reads the antenna file again (antennas, switch port name, hot-switch delay); false when
    // there is none or it is no JSON.
    bool loadConfigurationFile();
    // Opens the switch's port when the file names a listed one.
    void start();
    // Closes the port and forgets the per-radio state; the antennas and menus stay.
    void stop();

    // The default transmit and then receive antenna of the band of radio 1's transmit
    // frequency are selected for radio 1, and with two transmitters ("RadioConfiguration" 0)
    // the same for radio 2. The current bands and the menus are not changed.
    void selectDefaultAntennas();
    // A radio's transmit frequency moved: on a new band the menus are rebuilt and antennas chosen.
    void handleFrequencyDidChange(quint64 hz, int radio);
    // Connects the antenna (index in antennas(), -1 for none) for the radio on the band and
    // announces it.
    void selectAntenna(int antennaIndex, int radio, const QString& band);
    // A menu item chosen: its antenna for its radio on the radio's current band.
    void chooseAntenna(const AntennaMenuItem& item);
    void selectBestTransmitAntenna(int radio);
    void selectBestReceiveAntenna(int radio);
    void changeAntennaForKeyPadID(qint64 key, int radio);
    // A bearing clicked on the map, radians: radio 1's receive antenna nearest to it.
    void changeReceiveAntennaBearing(double radians);
    void swap();

    // The queries of the selection. Antennas are indices into antennas().
    QList<int> antennasForBand(const QString& band, bool receiveOnly, int radio) const;
    int defaultAntennaForBand(const QString& band, bool receiveOnly, int radio) const;
    const BandSegment* bandSegmentForBand(const QString& band, const YXAntenna& antenna, int radio) const;
    bool canSelectAntenna(const YXAntenna& antenna, const QString& band) const;
    static bool antennaIsAnyBand(const YXAntenna& antenna);
    int closestAntennaToTarget(const QList<int>& antennas, const QString& band, int radio) const;
    double antennaBearingDegrees(const YXAntenna& antenna) const;
    static double dotProduct(double targetRadians, double lobeRadians);

    const QList<YXAntenna>& antennas() const { return m_antennas; }
    // Replaces the antennas (as a read file would); the switch is not told.
    void setAntennas(QList<YXAntenna> antennas);
    QString moasSerialPortName() const { return m_moasSerialPortName; }
    // The name of the listed port the switch uses, to be kept out of the other devices' menus;
    // empty without one.
    QString switchPortName() const { return m_switchPortName; }
    std::optional<qint64> hotSwitchDelay() const { return m_hotSwitchDelay; }
    bool moasIsActive() const { return m_moasIsActive; }
    QString currentBand(int radio) const;
    // The antenna the switch last reported for the radio; -1 for none.
    int currentAntenna(int radio) const;
    const QList<AntennaMenuItem>& menu(int radio, bool receive) const;
    void sendCommand(const QByteArray& text);
    QByteArray responseBuffer() const { return m_responseBuffer; }

    // ExternalDevice: a switch lost while the computer slept is opened again.
    void awake() override;

    // SerialPortDelegate.
    void serialPortWasOpened(SerialPort* port) override;
    void serialPortDidReceiveData(SerialPort* port, const QByteArray& data) override;
    void serialPortWasRemovedFromSystem(SerialPort* port) override;
    void serialPortDidEncounterError(SerialPort* port, const QString& message) override;
    void serialPortWasClosed(SerialPort* port) override;

signals:
    // A menu was emptied and filled again, or its marks changed.
    void menuDidChange(int radio, bool receive);

private:
    YXAntennaController();
    quint64 p_transmitFrequency(int radio) const;
    QList<AntennaMenuItem>& p_menu(int radio, bool receive);
    void p_fillMenu(int radio, bool receive, const QList<int>& antennas);
    void p_markMenu(int radio, bool receive, const QString& title);
    void p_selectionDidChange(const QVariantMap& info);
    void p_selectionDidConflict(const QVariantMap& info);
    void p_post(int antennaIndex, const BandSegment* segment, int radio);
    void p_handleReply(const QByteArray& reply);
    int p_antennaForID(qint64 id) const;
    void p_portLost();
    void p_selectBest(int radio, bool receive);

    std::function<quint64(int)> m_transmitFrequency;
    std::optional<QLLocation> m_myLocation;
    std::optional<QLLocation> m_targetLocation;

    QList<YXAntenna> m_antennas;
    QHash<qint64, int> m_antennaForID;
    QString m_moasSerialPortName;
    QString m_switchPortName;
    std::optional<qint64> m_hotSwitchDelay;
    QPointer<SerialPort> m_port;
    bool m_moasIsActive = false;
    bool m_portLost = false;
    QByteArray m_responseBuffer;

    QString m_currentBand[2];
    int m_currentAntenna[2] = {-1, -1};
    QHash<QString, int> m_previousTransmit[2];
    QHash<QString, int> m_previousReceive[2];
    QList<AntennaMenuItem> m_menus[2][2]; // [radio][receive]
};
