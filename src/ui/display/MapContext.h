#pragma once
// What the map windows read of the rest of the program: the station being worked and a few
// facts of the current log. The program fills it in; alone it has no target and no log.
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

#include "model/QLLocation.h"

struct MapLogFacts {
    QString contestName;
    QList<quint64> contestBands;
    bool hasCountryMultipliers = false;
    QList<QLLocation> workedCountries; // the positions of the country multipliers worked
    QStringList workedSquares;         // four-character grid squares of the log's QSOs
};

class MapContext : public QObject {
    Q_OBJECT
public:
    static MapContext& shared();

    std::optional<QLLocation> targetLocation() const { return m_target; }
    void setTargetLocation(std::optional<QLLocation> location);

    // The current log's facts; none without a log.
    std::function<std::optional<MapLogFacts>()> logFacts;
    // Brings the log window's entry line back to the keyboard after a map command.
    std::function<void()> makeCurrentLogKey;
    // The station's own place (the grid panel's origin).
    std::function<QLLocation()> myLocation;

    // False for an RSGB contest with a band from 6 m up: its approximate targets are not drawn.
    static bool allowsApproximateTargetPoint(const std::optional<MapLogFacts>& facts);

    // Puts everything back as at start (tests).
    void reset();

signals:
    void targetLocationChanged();

private:
    std::optional<QLLocation> m_target;
};
