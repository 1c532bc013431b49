#pragma once
// The station's antennas as the antenna configuration describes them: each antenna with the
// band segments it serves. Empty fields are absent values.
#include <optional>
#include <QList>
#include <QMetaType>
#include <QString>

struct BandSegment {
    bool isDefault = false;
    QString bandName; // "20m", or "Any" for every band
    bool radio1Only = false;
    bool radio2Only = false;
    QString patternTypeName;
    std::optional<double> mainLobeBeamwidth;
    std::optional<qint64> alternateAntennaID;
    QList<qint64> radio1RelayIDs;
    QList<qint64> radio2RelayIDs;
    QList<qint64> radio1AlternateRelayIDs;
    QList<qint64> radio2AlternateRelayIDs;
};

struct YXAntenna {
    std::optional<qint64> antennaID;
    std::optional<qint64> kpa1500AntennaID;
    std::optional<qint64> kpa1500AntennaPort;
    QString antennaName;
    std::optional<qint64> keyID;
    std::optional<double> mainLobeBearing;
    std::optional<qint64> rotatorID;
    std::optional<double> mainLobeOffsetFromRotatorBearing;
    bool receiveOnly = false;
    bool isSteppIr = false;
    QList<qint64> conflicts;
    QList<BandSegment> bandSegments;
};

Q_DECLARE_METATYPE(BandSegment)
Q_DECLARE_METATYPE(YXAntenna)
