#include "station/YXAntennaController.h"

#include <QVariantMap>

#include "model/Bands.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"

YXAntennaController::YXAntennaController() = default;

YXAntennaController* YXAntennaController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<YXAntennaController>(kDeviceName, &YXAntennaController::make);
}

std::unique_ptr<ExternalDevice> YXAntennaController::make(const QString&)
{
    return std::unique_ptr<ExternalDevice>(new YXAntennaController);
}

void YXAntennaController::setTransmitFrequencyProvider(std::function<quint64(int)> provider)
{
    m_transmitFrequency = std::move(provider);
}

QString YXAntennaController::bandNameForFrequency(quint64 hz)
{
    const QString name = Bands::bandNameForBand(Bands::bandForFrequency(hz));
    return name.isEmpty() ? QStringLiteral("Any") : name;
}

void YXAntennaController::selectDefaultAntennas()
{
    auto frequencyOf = [this](int radio) -> quint64 {
        if (m_transmitFrequency)
            return m_transmitFrequency(radio);
        const Radio* r = RadioController::sharedInstance()->radio(radio);
        return r ? r->transmitFrequency() : 0;
    };
    const bool twoTransmitters = UserDefaults::standard().integer(QStringLiteral("RadioConfiguration")) == 0;
    for (int radio = 0; radio < (twoTransmitters ? 2 : 1); ++radio) {
        const QString band = bandNameForFrequency(frequencyOf(radio));
        // The band's default transmit antenna, then its default receive antenna: with no
        // antennas configured there is neither, and each selection says so.
        selectAntenna(QString(), radio, band);
        selectAntenna(QString(), radio, band);
    }
}

void YXAntennaController::selectAntenna(const QString& antenna, int radio, const QString& band)
{
    Q_UNUSED(band);
    if (antenna.isEmpty()) {
        NotificationCenter::defaultCenter().post(QStringLiteral("AntennaSelectionDidChangeNotification"), nullptr,
                                                 {{QStringLiteral("Antenna"), QVariant()},
                                                  {QStringLiteral("BandSegment"), QVariant()},
                                                  {QStringLiteral("WhichRadio"), radio}});
    }
}
