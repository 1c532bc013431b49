#pragma once
// The QSO values the log works with: one side's exchange, the flag word and the
// in-memory QSO. These stand in for the shared model's records; conversions live
// beside the log so the model can take them over without touching the store.
#include <cstdint>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "model/Bands.h"
#include "model/TransientQso.h"

struct LogExchange {
    QString call, check, clubName, clubStatus, grid, info, name, power, precedence, report, serial, zone;
    quint64 additionalQSOs = 0;
    quint64 totalQSOs = 0;

    static constexpr int kFieldCount = 12;
    // The twelve texts in stored order (alphabetical by field name).
    QStringList texts() const;
    void setTexts(const QStringList& texts);
    // The stored form: the twelve texts joined by "^" (UTF-8 when written).
    QString storedText() const;
    static LogExchange fromStoredText(const QString& text);
    // Bytes that are not UTF-8 read as far as they can (each bad byte becomes U+FFFD) and are
    // kept: while the texts stay as read, storedBytes() gives back the bytes as they were.
    static LogExchange fromStoredBytes(const QByteArray& bytes);
    QByteArray storedBytes() const;
    bool wasNotUtf8() const { return !m_unreadBytes.isNull(); }
    // The stored form has no escape: a text holding "^" cannot be stored.
    bool hasSeparatorInTexts() const;
    // Every text but the report empty and both counts 0.
    bool isWiped() const;
    QString& field(int index);
    const QString& field(int index) const;
    // The text an exchange field tag edits (0 call … 10 report, 12 grid); null for a tag
    // without a text of its own.
    QString* fieldForTag(int tag);

private:
    QByteArray m_unreadBytes; // the stored bytes when they were not UTF-8
    QString m_readAs;         // the stored text they were read as
};

namespace QsoFlag {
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

// One QSO held in memory (an entry line's QSO, a copy of a stored QSO).
struct QsoRecord {
    QUuid identifier; // null when absent
    QDateTime timeStamp;
    quint64 mainReceiveFrequency = 0;
    quint64 subReceiveFrequency = 0;
    quint64 transmitFrequency = 0;
    QString mode = QStringLiteral("CW");
    LogExchange receivedExchange;
    LogExchange sentExchange;
    QString notes;
    QString operatorCall;
    QString stationName;
    quint32 flags = 0;
    uint band = 0;

    void setTransmitFrequency(quint64 hertz)
    {
        transmitFrequency = hertz;
        band = uint(Bands::bandForFrequency(hertz));
    }
    QString bandName() const { return Bands::bandNameForBand(band); }

    bool testFlag(quint32 mask) const { return (flags & mask) != 0; }
    void setFlag(quint32 mask) { flags |= mask; }
    void clearFlag(quint32 mask) { flags &= ~mask; }
    void toggleFlag(quint32 mask, bool on) { on ? setFlag(mask) : clearFlag(mask); }

    bool isDuplicateQso() const { return testFlag(QsoFlag::Duplicate); }
    bool isSuspectQso() const { return testFlag(QsoFlag::Suspect); }
    bool isZeroPointQso() const { return testFlag(QsoFlag::ZeroPoint); }
    bool maybeViableQso() const { return testFlag(QsoFlag::MaybeViable); }
    bool isRover() const { return testFlag(QsoFlag::Rover); }
    bool isPounceQso() const { return testFlag(QsoFlag::Pounce); }
    bool isSO2RQso() const { return testFlag(QsoFlag::SO2R); }
    bool isRadio2Qso() const { return testFlag(QsoFlag::Radio2); }
    bool isNeededQso() const { return maybeViableQso() && !isZeroPointQso() && !isDuplicateQso(); }
    bool isNeededMultiplier() const { return testFlag(QsoFlag::AnyMultiplier); }
    bool isPossibleMultiplier() const
    {
        return !isNeededMultiplier() && testFlag(QsoFlag::AnyPossibleMultiplier);
    }

    // The fingerprint peers compare: a function of the values alone (transmit frequency excluded).
    quint64 qsoHash() const;
};

// Conversions to and from the model's in-memory QSO (the record peers and rules use).
TransientQso toTransientQso(const QsoRecord& q);
QsoRecord fromTransientQso(const TransientQso& t);
Exchange toModelExchange(const LogExchange& e);
LogExchange fromModelExchange(const Exchange& e);

namespace StableHash {
// Fixed, unseeded 64-bit hashes, equal in every process.
quint64 ofBytes(const QByteArray& bytes);
quint64 ofText(const QString& text);
quint64 ofExchange(const LogExchange& exchange);
} // namespace StableHash
