/*
 * Turns a station's status record into a keyed CBOR archive and back, and compares records.
 * archive wraps the map from toCbor together with the class name; unarchive has KeyedArchive
 * unwrap it, and fromCbor then reads the fields one by one. Reading is all or nothing: an unknown
 * key or a value out of range refuses the whole record. A new field therefore has to go into
 * toCbor, fromCbor, knownKeys and operator== together.
 */
#include "net/PeerInformation.h"

#include <QHashFunctions>
#include <QSet>
#include <cmath>

#include "platform/KeyedArchive.h"

namespace {
const QString kClass = QStringLiteral("PeerInformation");
// A status record is a few hundred bytes; anything far larger is not one.
constexpr qsizetype kMaxArchiveBytes = 64 * 1024;

// These texts are the keys in the archive itself. Changing one cuts the exchange with stations
// that use the old text, since fromCbor refuses keys it does not know.
const QString kPeerHostName = QStringLiteral("peerHostName");
const QString kTimestamp = QStringLiteral("timestamp");
const QString kOperatingMode = QStringLiteral("operatingMode");
const QString kKeyboardFocus = QStringLiteral("keyboardFocus");
const QString kTransmitFocus = QStringLiteral("transmitFocus");
const QString kRunReceiveFrequency = QStringLiteral("runReceiveFrequency");
const QString kRunTransmitFrequency = QStringLiteral("runTransmitFrequency");
const QString kRunMode = QStringLiteral("runMode");
const QString kPounceReceiveFrequency = QStringLiteral("pounceReceiveFrequency");
const QString kPounceTransmitFrequency = QStringLiteral("pounceTransmitFrequency");
const QString kPounceMode = QStringLiteral("pounceMode");
const QString kLastTenRate = QStringLiteral("lastTenRate");
const QString kLastTenQsoPointRate = QStringLiteral("lastTenQsoPointRate");
const QString kContestName = QStringLiteral("contestName");
const QString kContestStartTime = QStringLiteral("contestStartTime");
const QString kContestEndTime = QStringLiteral("contestEndTime");
const QString kHashOfQSOs = QStringLiteral("hashOfQSOs");

const QSet<QString>& knownKeys()
{
    // Built on the first call and then kept. A key that toCbor writes but this set lacks would
    // make fromCbor refuse the program's own records.
    static const QSet<QString> keys{kPeerHostName,           kTimestamp,          kOperatingMode,
                                    kKeyboardFocus,          kTransmitFocus,      kRunReceiveFrequency,
                                    kRunTransmitFrequency,   kRunMode,            kPounceReceiveFrequency,
                                    kPounceTransmitFrequency, kPounceMode,        kLastTenRate,
                                    kLastTenQsoPointRate,    kContestName,        kContestStartTime,
                                    kContestEndTime,         kHashOfQSOs};
    return keys;
}

bool fail(QLError* error, const QString& detail)
{
    // Refusals made here share this title and differ only in the detail.
    return failWith(error, QStringLiteral("Invalid archive"), detail);
}

bool readText(const QCborMap& m, const QString& key, QString& out, QLError* error)
{
    if (!KeyedArchive::readString(m, key, out, error))
        return false;
    // The limit counts UTF-16 units, not bytes. out already holds the long text at this point,
    // which does no harm because fromCbor drops the whole record on failure.
    if (out.size() > PeerInformation::kMaxTextLength)
        return fail(error, QStringLiteral("The value for \"%1\" is too long.").arg(key));
    return true;
}

bool readDate(const QCborMap& m, const QString& key, QDateTime& out, QLError* error)
{
    const QCborValue v = m.value(key);
    // A missing or null date is no error and leaves out as it was. toCbor writes null for an
    // invalid date, so a record without contest times can be read back.
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isDateTime() || !v.toDateTime().isValid())
        return fail(error, QStringLiteral("The value for \"%1\" is not a date.").arg(key));
    // Brought to UTC, so that the same instant is held the same way whatever offset the sender
    // used.
    out = v.toDateTime().toUTC();
    return true;
}

bool readUnsigned(const QCborMap& m, const QString& key, quint64& out, QLError* error)
{
    // Read as a signed number first, so that a negative one can be refused instead of turning into
    // a huge unsigned value. The usable range is thus 0 to 2^63-1. A missing key keeps the value
    // out already has.
    qint64 v = 0;
    if (!m.contains(key))
        return true;
    if (!KeyedArchive::readInteger(m, key, v, error))
        return false;
    if (v < 0)
        return fail(error, QStringLiteral("The value for \"%1\" is not a frequency.").arg(key));
    out = quint64(v);
    return true;
}

bool readFocus(const QCborMap& m, const QString& key, qint64& out, qint64 highest, QLError* error)
{
    if (!KeyedArchive::readInteger(m, key, out, error))
        return false;
    // Both ends are allowed: with highest 2, as for the operating mode, 0, 1 and 2 pass while -1
    // and 3 are refused.
    if (out < 0 || out > highest)
        return fail(error, QStringLiteral("The value for \"%1\" is out of range.").arg(key));
    return true;
}

bool sameDate(const QDateTime& a, const QDateTime& b)
{
    // Two invalid dates count as equal, and an invalid one never equals a valid one. Valid dates
    // are compared as instants: 12:00 UTC equals 14:00 at UTC+2.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a == b;
}
} // namespace

bool PeerInformation::operator==(const PeerInformation& o) const
{
    // The rates are compared exactly, with no tolerance, so the smallest change makes two records
    // differ.
    return peerHostName == o.peerHostName && sameDate(timestamp, o.timestamp) && operatingMode == o.operatingMode &&
           keyboardFocus == o.keyboardFocus && transmitFocus == o.transmitFocus &&
           runReceiveFrequency == o.runReceiveFrequency && runTransmitFrequency == o.runTransmitFrequency &&
           runMode == o.runMode && pounceReceiveFrequency == o.pounceReceiveFrequency &&
           pounceTransmitFrequency == o.pounceTransmitFrequency && pounceMode == o.pounceMode &&
           lastTenRate == o.lastTenRate && lastTenQsoPointRate == o.lastTenQsoPointRate &&
           contestName == o.contestName && sameDate(contestStartTime, o.contestStartTime) &&
           sameDate(contestEndTime, o.contestEndTime) && hashOfQSOs == o.hashOfQSOs;
}

QString PeerInformation::archiveClassName()
{
    return kClass;
}

QCborMap PeerInformation::toCbor() const
{
    QCborMap m;
    // Null stands for an invalid date, which readDate takes as not set.
    auto date = [](const QDateTime& d) { return d.isValid() ? QCborValue(d.toUTC()) : QCborValue(QCborValue::Null); };
    m.insert(kPeerHostName, peerHostName);
    m.insert(kTimestamp, date(timestamp));
    m.insert(kOperatingMode, operatingMode);
    m.insert(kKeyboardFocus, keyboardFocus);
    m.insert(kTransmitFocus, transmitFocus);
    m.insert(kRunReceiveFrequency, qint64(runReceiveFrequency));
    m.insert(kRunTransmitFrequency, qint64(runTransmitFrequency));
    m.insert(kRunMode, runMode);
    m.insert(kPounceReceiveFrequency, qint64(pounceReceiveFrequency));
    m.insert(kPounceTransmitFrequency, qint64(pounceTransmitFrequency));
    m.insert(kPounceMode, pounceMode);
    m.insert(kLastTenRate, lastTenRate);
    m.insert(kLastTenQsoPointRate, lastTenQsoPointRate);
    m.insert(kContestName, contestName);
    m.insert(kContestStartTime, date(contestStartTime));
    m.insert(kContestEndTime, date(contestEndTime));
    // The hash is an unsigned 64-bit number: carried as the signed integer of the same bits.
    m.insert(kHashOfQSOs, qint64(hashOfQSOs));
    return m;
}

std::optional<PeerInformation> PeerInformation::fromCbor(const QCborMap& m, QLError* error)
{
    // Runs before any field is read, so a record with a foreign key is refused even when all its
    // known fields are good.
    for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
        if (!it.key().isString() || !knownKeys().contains(it.key().toString())) {
            fail(error, QStringLiteral("The status record holds an unknown key."));
            return std::nullopt;
        }
    }
    PeerInformation p;
    qint64 hash = 0;
    // The chain stops at the first reader that fails, so error describes that field and later ones
    // are not read. The values go into a local record, and the caller never sees a half-filled
    // one.
    const bool ok =
        readText(m, kPeerHostName, p.peerHostName, error) && readDate(m, kTimestamp, p.timestamp, error) &&
        readFocus(m, kOperatingMode, p.operatingMode, 2, error) && readFocus(m, kKeyboardFocus, p.keyboardFocus, 1, error) &&
        readFocus(m, kTransmitFocus, p.transmitFocus, 1, error) &&
        readUnsigned(m, kRunReceiveFrequency, p.runReceiveFrequency, error) &&
        readUnsigned(m, kRunTransmitFrequency, p.runTransmitFrequency, error) && readText(m, kRunMode, p.runMode, error) &&
        readUnsigned(m, kPounceReceiveFrequency, p.pounceReceiveFrequency, error) &&
        readUnsigned(m, kPounceTransmitFrequency, p.pounceTransmitFrequency, error) &&
        readText(m, kPounceMode, p.pounceMode, error) && KeyedArchive::readDouble(m, kLastTenRate, p.lastTenRate, error) &&
        KeyedArchive::readDouble(m, kLastTenQsoPointRate, p.lastTenQsoPointRate, error) &&
        readText(m, kContestName, p.contestName, error) && readDate(m, kContestStartTime, p.contestStartTime, error) &&
        readDate(m, kContestEndTime, p.contestEndTime, error) && KeyedArchive::readInteger(m, kHashOfQSOs, hash, error);
    if (!ok)
        return std::nullopt;
    // CBOR floating-point numbers can be NaN or infinite. A NaN rate would also make a record
    // unequal to itself in operator==.
    if (!std::isfinite(p.lastTenRate) || !std::isfinite(p.lastTenQsoPointRate)) {
        fail(error, QStringLiteral("A rate of the status record is not a number."));
        return std::nullopt;
    }
    // Reverses the cast in toCbor: a hash with all 64 bits set is written as -1 and comes back as
    // 2^64-1. A negative number is therefore valid here, unlike for the frequencies.
    p.hashOfQSOs = quint64(hash);
    return p;
}

QByteArray PeerInformation::archive() const
{
    return KeyedArchive::encode(kClass, toCbor());
}

std::optional<PeerInformation> PeerInformation::unarchive(const QByteArray& data, QLError* error)
{
    // decode gets the same class name that archive writes, and the size limit of 65536 bytes.
    const auto map = KeyedArchive::decode(data, kClass, error, kMaxArchiveBytes);
    if (!map)
        return std::nullopt;
    return fromCbor(*map, error);
}

size_t qHash(const PeerInformation& info, size_t seed) noexcept
{
    // Equal records have equal host names, so they also hash alike, as QSet and QHash require.
    // Different records of one host share a hash and are told apart by operator==.
    return qHash(info.peerHostName, seed);
}
