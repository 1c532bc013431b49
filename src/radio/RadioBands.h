#pragma once
#include <QList>
#include <QString>
#include <QtGlobal>

// The band and mode arithmetic radio control needs: band numbers of the band table, their
// lower edges, the phone sub-band test, and the conversions between driver-level radio modes
// and QSO modes. Kept in one place so the band table of the model can take over behind it.
namespace RadioBands {
// Band number whose range holds the frequency (160 … 5650), 0 when none.
int bandForFrequency(quint64 hz);
// Lower edge of a band in hertz, 0 for band 0 or an unknown number.
quint64 bandEdgeForBand(int band);
// Every band number of the band table.
const QList<int>& allBands();
// At or above the phone sub-band edge of the frequency's band; false when the band has none.
bool isInPhoneSubBand(quint64 hz);
} // namespace RadioBands

// QSO modes: 0 "CW", 1 "SSB", 2 "FSK", 3 "PSK", 4 "NS", 5 "Data", 6 "FM".
// Radio modes: 1 LSB, 2 USB, 3/4 CW, 5/6 data, 7 AM, 8 FM, 10 FSK, 11 PSK, 0/9 other.
namespace RadioModes {
int qsoModeFromRadioMode(quint64 radioMode);
QString qsoModeName(int qsoMode);  // empty for a number above 6
int qsoModeFromName(const QString& name);  // unknown names give 0
// The radio mode a driver selects for a QSO mode ("PreferCwUpperSideband" is read here).
quint64 radioModeFromQsoMode(int qsoMode, quint64 transmitHz);
} // namespace RadioModes
