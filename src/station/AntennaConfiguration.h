#pragma once
// The station's antenna configuration file, "AntennaConfiguration.json", written by the
// operator: the antennas, the bands each serves, the relays of each radio and the shape of
// each pattern, plus the antenna switch's port and hot-switch delay. Reading it logs every
// format fault it finds (missing and unknown keys, duplicate defaults, unknown band names,
// missing bearings) and still uses the file as read; an antenna whose number or one of whose
// relays or conflicts is no six-bit value (0 to 63) is left out, so that no switch command
// can carry it.
#include <optional>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include "station/YXAntenna.h"

Q_DECLARE_LOGGING_CATEGORY(lcAntenna) // "quorvel.antenna": antenna file, switch and SteppIR

struct AntennaConfiguration {
    QList<YXAntenna> antennas; // file order
    QString moasSerialPortName; // empty when the file names none
    std::optional<qint64> hotSwitchDelay; // milliseconds
};

namespace AntennaFile {
inline const QString kFileName = QStringLiteral("AntennaConfiguration.json");

// The band names of the file, in their order ("160m" … "23cm"; no "60m").
const QStringList& bandNames();
// The name of the first band whose closed range holds the frequency; empty when none does.
QString bandNameForFrequency(quint64 hz);

// The file in the application folder, else the one shipped in the resource folder; empty when
// neither exists.
QString configurationPath();
// Reads the file. Without one: "Yikes, cannot find AntennaConfiguration.json" in the log and
// nothing. A file that is no JSON: an error alert with the reader's text, and nothing.
std::optional<AntennaConfiguration> load();
// The configuration of the text; nothing, with the reader's text in *error, when it is no JSON
// object. Every fault of the records is logged.
std::optional<AntennaConfiguration> parse(const QByteArray& json, QString* error = nullptr);

// One record of the file. An antenna comes back without value when it must be left out.
std::optional<YXAntenna> antennaFromJson(const QJsonObject& object);
BandSegment segmentFromJson(const QJsonObject& object);
// The checks run after every load: default segments, band names, pattern information.
void checkDefaultSegments(const QList<YXAntenna>& antennas);
void checkBandNames(const QList<YXAntenna>& antennas);
void checkPatternInformation(const QList<YXAntenna>& antennas);
} // namespace AntennaFile
