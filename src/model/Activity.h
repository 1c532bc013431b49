#pragma once
#include <optional>
#include <QByteArray>
#include <QCborMap>
#include <QString>

#include "model/TransientQso.h"
#include "platform/Error.h"

// A spot or band-map entry, one type for every source: cluster spots, stations the operator
// worked or tuned away from, peers' entries and the radios' own markers. It is a QSO with the
// reporting source (sourceCall; "radio" for a radio's marker), a comment, a signal level and a
// bearing. Two entries are equal when their received calls and modes are.
class Activity : public TransientQso {
public:
    Activity() = default;
    // An entry made from a QSO: its time (now when it has none), frequencies, mode, exchanges,
    // notes and flags; no identifier, operator call or station name.
    explicit Activity(const TransientQso& qso);
    static Activity initWithQso(const TransientQso& qso) { return Activity(qso); }

    std::optional<QString> sourceCall;
    std::optional<QString> info;
    std::optional<double> signalLevel;
    std::optional<double> bearing;
    bool spottedByMe = false;

    Activity copy() const;

    double age() const; // whole minutes since timeStamp; 0 in the future
    qint64 wpm() const; // the speed written before "WPM" in info; 0 when none
    int isLouder(const Activity& other) const;
    int sortOnTimeStamp(const Activity& other) const; // newest first

    bool operator==(const Activity& other) const
    {
        return receivedExchange.call() == other.receivedExchange.call() && mode() == other.mode();
    }
    bool operator!=(const Activity& other) const { return !(*this == other); }

    QString description() const override;

    QCborMap toCbor() const;
    static std::optional<Activity> fromCbor(const QCborMap& map, QLError* error = nullptr);
    QByteArray archive() const;
    static std::optional<Activity> unarchive(const QByteArray& data, QLError* error = nullptr);
};

size_t qHash(const Activity& activity, size_t seed = 0);
