#pragma once
// The station's antenna switching: which antennas each radio uses on its band. Until an
// antenna configuration is read the station has no antennas, so every selection announces
// that the radio has none. It is a device of the registry but not a member of the device list.
#include <functional>
#include <memory>
#include <QList>
#include <QObject>
#include <QString>

#include "platform/ExternalDevice.h"
#include "station/YXAntenna.h"

class YXAntennaController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    static inline const QString kDeviceName = QStringLiteral("YXAntennaController");
    // The registry's instance of that name, made on first call.
    static YXAntennaController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);

    // The transmit frequency of a radio (0 or 1) in hertz, 0 when it has none; by default the
    // radio control's radios.
    void setTransmitFrequencyProvider(std::function<quint64(int radio)> provider);

    // The default transmit and then receive antenna of the band of radio 1's transmit
    // frequency are selected for radio 1, and with two transmitters ("RadioConfiguration" 0)
    // the same for radio 2. The current bands are not changed.
    void selectDefaultAntennas();
    // Connects an antenna (none here: the station has none) and announces it with
    // "AntennaSelectionDidChangeNotification".
    void selectAntenna(const QString& antenna, int radio, const QString& band);
    // The station's antennas in the configuration's order (none until a configuration is read).
    const QList<YXAntenna>& antennas() const { return m_antennas; }
    void setAntennas(QList<YXAntenna> antennas) { m_antennas = std::move(antennas); }

    // The band name of a frequency, "Any" when no band holds it.
    static QString bandNameForFrequency(quint64 hz);

private:
    YXAntennaController();
    std::function<quint64(int)> m_transmitFrequency;
    QList<YXAntenna> m_antennas;
};
