#pragma once
#include <optional>
#include <QCborMap>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include "model/Exchange.h"
#include "platform/Error.h"

class QCborStreamReader;
class QCborStreamWriter;
struct QsoArchiveRead;

// The QSO flag word: 24 bits of judgements made by the log and the rules.
namespace QsoFlag {
enum : quint32 {
    MaybeViable = 1u << 0,
    ZeroPoint = 1u << 1,
    Duplicate = 1u << 2,
    Suspect = 1u << 3,
    DidQtc = 1u << 4,
    CountryMultiplier = 1u << 5,
    LocatorMultiplier = 1u << 6,
    OtherMultiplier = 1u << 7,
    PrefixMultiplier = 1u << 8,
    RegionMultiplier = 1u << 9,
    ZoneMultiplier = 1u << 10,
    // bit 11 unused
    PossibleCountryMultiplier = 1u << 12,
    PossibleLocatorMultiplier = 1u << 13,
    PossibleOtherMultiplier = 1u << 14,
    PossiblePrefixMultiplier = 1u << 15,
    PossibleRegionMultiplier = 1u << 16,
    PossibleZoneMultiplier = 1u << 17,
    Pounce = 1u << 18,
    SO2R = 1u << 19,
    Radio2 = 1u << 20,
    Rover = 1u << 21,
    CanDoQtcs = 1u << 22,
    Practice = 1u << 23,

    AnyMultiplier = 0x7E0u,           // bits 5 to 10
    AnyPossibleMultiplier = 0x3F000u, // bits 12 to 17
};
// Multiplier kinds in their fixed order: country, locator, other, prefix, region, zone.
constexpr int kMultKindCount = 6;
inline quint32 multFlag(int kind)
{
    return CountryMultiplier << kind;
}
inline quint32 possibleMultFlag(int kind)
{
    return PossibleCountryMultiplier << kind;
}
} // namespace QsoFlag

// One QSO held in memory: the QSO an entry line is building, a copy of a stored QSO, and the
// record peers send each other. It owns its two exchanges; copies own copies of them (with
// counts 0). A copy keeps the identifier: copying does not make a new QSO.
class TransientQso {
public:
    static constexpr qsizetype kMaxArchiveBytes = 64 * 1024;

    TransientQso(); // no identifier, now, frequencies 0, "CW", empty exchanges, flags 0
    // The same with the given time stamp in place of now: a record filled from a store or a
    // file asks the clock for nothing.
    explicit TransientQso(const QDateTime& timeStamp);
    virtual ~TransientQso() = default;
    TransientQso(const TransientQso& other);
    TransientQso& operator=(const TransientQso& other);
    TransientQso(TransientQso&&) = default; // a move keeps the exchanges' counts
    TransientQso& operator=(TransientQso&&) = default;

    // How many copies of QSOs this process has made (copy construction and copy assignment):
    // lets tests and benchmarks see that a path asks its questions of QSOs in place.
    static quint64 copiesMade();

    QUuid identifier;    // null: none
    QDateTime timeStamp; // UTC; invalid: none (only from archives)
    quint64 mainReceiveFrequency = 0;
    quint64 subReceiveFrequency = 0;
    Exchange receivedExchange;
    Exchange sentExchange;
    QString notes;
    QString operatorCall;
    QString stationName;
    quint32 flags = 0;

    quint64 transmitFrequency() const { return m_transmitFrequency; }
    void setTransmitFrequency(quint64 hz); // also sets the band
    quint64 band() const { return m_band; }
    QString bandName() const; // null text for band 0

    const QString& mode() const { return m_mode; }
    // Stores the mode (an absent name becomes "CW") and reshapes both reports.
    void setMode(const QString& mode);
    // Stores the mode as given and leaves the reports as they are: a QSO read back from a store
    // or an import keeps exactly the reports it was given.
    void setModeKeepingReports(const QString& mode) { m_mode = mode; }

    TransientQso copy() const { return *this; }

    // Flag word.
    bool testFlag(quint32 mask) const { return (flags & mask) != 0; }
    void setFlag(quint32 mask) { flags |= mask; }
    void clearFlag(quint32 mask) { flags &= ~mask; }
    void toggleFlag(quint32 mask, bool state) { state ? setFlag(mask) : clearFlag(mask); }

#define QL_QSO_FLAG(getter, setter, bit)                                                                     \
    bool getter() const                                                                                      \
    {                                                                                                        \
        return testFlag(bit);                                                                                \
    }                                                                                                        \
    void setter(bool on)                                                                                     \
    {                                                                                                        \
        toggleFlag(bit, on);                                                                                 \
    }
    QL_QSO_FLAG(maybeViableQso, setMaybeViableQso, QsoFlag::MaybeViable)
    QL_QSO_FLAG(isZeroPointQso, setIsZeroPointQso, QsoFlag::ZeroPoint)
    QL_QSO_FLAG(isDuplicateQso, setIsDuplicateQso, QsoFlag::Duplicate)
    QL_QSO_FLAG(isSuspectQso, setIsSuspectQso, QsoFlag::Suspect)
    QL_QSO_FLAG(didQtc, setDidQtc, QsoFlag::DidQtc)
    QL_QSO_FLAG(isCountryMultiplier, setIsCountryMultiplier, QsoFlag::CountryMultiplier)
    QL_QSO_FLAG(isLocatorMultiplier, setIsLocatorMultiplier, QsoFlag::LocatorMultiplier)
    QL_QSO_FLAG(isOtherMultiplier, setIsOtherMultiplier, QsoFlag::OtherMultiplier)
    QL_QSO_FLAG(isPrefixMultiplier, setIsPrefixMultiplier, QsoFlag::PrefixMultiplier)
    QL_QSO_FLAG(isRegionMultiplier, setIsRegionMultiplier, QsoFlag::RegionMultiplier)
    QL_QSO_FLAG(isZoneMultiplier, setIsZoneMultiplier, QsoFlag::ZoneMultiplier)
    QL_QSO_FLAG(isPossibleCountryMultiplier, setIsPossibleCountryMultiplier,
                QsoFlag::PossibleCountryMultiplier)
    QL_QSO_FLAG(isPossibleLocatorMultiplier, setIsPossibleLocatorMultiplier,
                QsoFlag::PossibleLocatorMultiplier)
    QL_QSO_FLAG(isPossibleOtherMultiplier, setIsPossibleOtherMultiplier, QsoFlag::PossibleOtherMultiplier)
    QL_QSO_FLAG(isPossiblePrefixMultiplier, setIsPossiblePrefixMultiplier, QsoFlag::PossiblePrefixMultiplier)
    QL_QSO_FLAG(isPossibleRegionMultiplier, setIsPossibleRegionMultiplier, QsoFlag::PossibleRegionMultiplier)
    QL_QSO_FLAG(isPossibleZoneMultiplier, setIsPossibleZoneMultiplier, QsoFlag::PossibleZoneMultiplier)
    QL_QSO_FLAG(isPounceQso, setIsPounceQso, QsoFlag::Pounce)
    QL_QSO_FLAG(isSO2RQso, setIsSO2RQso, QsoFlag::SO2R)
    QL_QSO_FLAG(isRadio2Qso, setIsRadio2Qso, QsoFlag::Radio2)
    QL_QSO_FLAG(isRover, setIsRover, QsoFlag::Rover)
    QL_QSO_FLAG(canDoQtcs, setCanDoQtcs, QsoFlag::CanDoQtcs)
    QL_QSO_FLAG(isPracticeQso, setIsPracticeQso, QsoFlag::Practice)
#undef QL_QSO_FLAG

    bool isNeededQso() const
    {
        return maybeViableQso() && !isZeroPointQso() && !isDuplicateQso();
    }
    bool isNeededMultiplier() const
    {
        return testFlag(QsoFlag::AnyMultiplier);
    }
    bool isPossibleMultiplier() const
    {
        return !isNeededMultiplier() && testFlag(QsoFlag::AnyPossibleMultiplier);
    }

    virtual QString description() const;

    // The fingerprint peers compare to find whether their logs agree: a function of the values
    // alone, the same in every process (the transmit frequency is not part of it).
    quint64 qsoHash() const;

    // Keyed archive with the stored attribute names. Decoding is strict: a wrong-typed value,
    // a "^" in an exchange text or input above the size cap refuses the whole record.
    QCborMap toCbor() const;
    static std::optional<TransientQso> fromCbor(const QCborMap& map, QLError* error = nullptr);
    QByteArray archive() const;
    static std::optional<TransientQso> unarchive(const QByteArray& data, QLError* error = nullptr);

    // The keyed archive written and read straight on a stream, one QSO after another, with no
    // tree built: the store and the network's packets share this one form. writeArchive writes
    // exactly the bytes of archive() (toCbor() and its class last).
    void writeArchive(QCborStreamWriter& writer) const;
    static QsoArchiveRead readArchive(QCborStreamReader& reader);

protected:
    bool decodeQsoFields(const QCborMap& map, QLError* error);

private:
    quint64 m_transmitFrequency = 0;
    quint64 m_band = 0;
    QString m_mode;
};
// Moved in memory as plain bytes: every member is, and nothing points into the record.
Q_DECLARE_TYPEINFO(TransientQso, Q_RELOCATABLE_TYPE);

// How reading one QSO record from a stream went.
struct QsoArchiveRead {
    bool readable = true;            // false: the stream cannot be read (nothing else counts then)
    bool isMap = true;               // the item is a map
    bool classMatches = true;        // its "$class" is the text "TransientQso"
    std::optional<TransientQso> qso; // when the fields decode (as fromCbor would)
    QLError refusal;                 // fromCbor's error when they do not
};

namespace StableHash {
// Fixed, unseeded 64-bit hashes, equal in every process.
quint64 ofBytes(const QByteArray& bytes);
quint64 ofText(const QString& text);
quint64 ofExchange(const Exchange& exchange);
} // namespace StableHash
