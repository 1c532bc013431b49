#include "radio/RadioBands.h"

#include "model/Bands.h"
#include "model/QLConstants.h"

int RadioBands::bandForFrequency(quint64 hz)
{
    return int(Bands::bandForFrequency(hz));
}

quint64 RadioBands::bandEdgeForBand(int band)
{
    return band > 0 ? Bands::bandEdgeForBand(quint64(band)) : 0;
}

const QList<int>& RadioBands::allBands()
{
    static const QList<int> bands = [] {
        QList<int> out;
        for (quint64 b : Bands::allBands())
            out.append(int(b));
        return out;
    }();
    return bands;
}

bool RadioBands::isInPhoneSubBand(quint64 hz)
{
    return Bands::isInPhoneSubBand(hz);
}

int RadioModes::qsoModeFromRadioMode(quint64 m)
{
    return int(QLConstants::qsoModeFromRadioMode(m));
}

QString RadioModes::qsoModeName(int qsoMode)
{
    return qsoMode < 0 ? QString() : QLConstants::qsoModeNameFromQsoMode(quint64(qsoMode));
}

int RadioModes::qsoModeFromName(const QString& name)
{
    return int(QLConstants::qsoModeFromQsoModeName(name));
}

quint64 RadioModes::radioModeFromQsoMode(int qsoMode, quint64 transmitHz)
{
    return QLConstants::radioModeFromQsoMode(qsoMode, transmitHz);
}
