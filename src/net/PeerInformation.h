#pragma once
#include <QByteArray>
#include <QCborMap>
#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/Error.h"

// The status record every station of the multi-operator network sends every 5 seconds: who it
// is, how it operates, where its run and pounce lines are tuned, its rates, its contest and the
// hash over its QSOs. Its keyed archive travels in the status packets; the keys are the field
// names. A plain value: a copy shares nothing with its source.
class PeerInformation {
public:
    PeerInformation() = default;

    QString peerHostName;          // the sending station's name; the key of the peer table
    QDateTime timestamp;           // when the record was built (UTC); invalid: none
    qint64 operatingMode = 0;      // "RadioConfiguration": 0 2T2R, 1 one radio, 2 1T2R
    qint64 keyboardFocus = 0;      // 0 run, 1 pounce
    qint64 transmitFocus = 0;      // 0 run, 1 pounce
    quint64 runReceiveFrequency = 0;  // hertz
    quint64 runTransmitFrequency = 0; // hertz
    QString runMode;
    quint64 pounceReceiveFrequency = 0;  // hertz
    quint64 pounceTransmitFrequency = 0; // hertz
    QString pounceMode;
    double lastTenRate = 0;         // QSOs per hour over the last ten QSOs
    double lastTenQsoPointRate = 0; // QSO points per hour over the last ten QSOs
    QString contestName;
    QDateTime contestStartTime; // UTC
    QDateTime contestEndTime;   // UTC
    quint64 hashOfQSOs = 0;

    // Equal when every field is equal (dates by instant, rates by value).
    bool operator==(const PeerInformation& other) const;
    bool operator!=(const PeerInformation& other) const { return !(*this == other); }

    // The class name of the archive.
    static QString archiveClassName();
    // Longest text a record may carry in any of its text fields.
    static constexpr qsizetype kMaxTextLength = 1000;

    // The fields as a CBOR map (for a packet's payload) and back. Decoding is strict: a value of
    // another type, a negative frequency, a text over kMaxTextLength characters or a key the record
    // does not know refuses the whole record. Absent keys keep their defaults.
    QCborMap toCbor() const;
    static std::optional<PeerInformation> fromCbor(const QCborMap& map, QLError* error = nullptr);
    // The keyed archive ({"$class": "PeerInformation", ...}).
    QByteArray archive() const;
    static std::optional<PeerInformation> unarchive(const QByteArray& data, QLError* error = nullptr);
};

// The hash of a record is the hash of its station name alone.
size_t qHash(const PeerInformation& info, size_t seed = 0) noexcept;
