#include "model/TransientQso.h"

#include <atomic>

#include "model/Bands.h"
#include "model/QLConstants.h"
#include "platform/Clock.h"
#include "platform/KeyedArchive.h"

namespace {
const QString kQsoClass = QStringLiteral("TransientQso");

void reshapeReport(Exchange& e, bool phone)
{
    const QString r = e.report();
    if (phone)
        e.setReport(r.size() >= 2 ? r.left(2) : QStringLiteral("59"));
    else
        e.setReport(r.size() >= 2 ? r.left(2) + QLatin1Char('9') : QStringLiteral("599"));
}

bool typeFail(QLError* error, const QString& key, const char* what)
{
    return failWith(error, QStringLiteral("Invalid archive"),
                    QStringLiteral("The value for \"%1\" is not %2.").arg(key, QLatin1String(what)));
}

bool readFrequency(const QCborMap& m, const QString& key, quint64& out, QLError* error)
{
    const QCborValue v = m.value(key);
    if (v.isUndefined() || v.isNull())
        return true;
    if (!v.isInteger() || v.toInteger() < 0)
        return typeFail(error, key, "a frequency");
    out = quint64(v.toInteger());
    return true;
}
} // namespace

TransientQso::TransientQso() : TransientQso(Clock::shared().now().toUTC()) {}

TransientQso::TransientQso(const QDateTime& at) : timeStamp(at), m_mode(QStringLiteral("CW")) {}

namespace {
std::atomic<quint64> g_copiesMade{0};
}

TransientQso::TransientQso(const TransientQso& o)
    : identifier(o.identifier), timeStamp(o.timeStamp), mainReceiveFrequency(o.mainReceiveFrequency),
      subReceiveFrequency(o.subReceiveFrequency), receivedExchange(o.receivedExchange),
      sentExchange(o.sentExchange), notes(o.notes), operatorCall(o.operatorCall), stationName(o.stationName),
      flags(o.flags), m_transmitFrequency(o.m_transmitFrequency), m_band(o.m_band), m_mode(o.m_mode)
{
    g_copiesMade.fetch_add(1, std::memory_order_relaxed);
}

TransientQso& TransientQso::operator=(const TransientQso& o)
{
    identifier = o.identifier;
    timeStamp = o.timeStamp;
    mainReceiveFrequency = o.mainReceiveFrequency;
    subReceiveFrequency = o.subReceiveFrequency;
    receivedExchange = o.receivedExchange;
    sentExchange = o.sentExchange;
    notes = o.notes;
    operatorCall = o.operatorCall;
    stationName = o.stationName;
    flags = o.flags;
    m_transmitFrequency = o.m_transmitFrequency;
    m_band = o.m_band;
    m_mode = o.m_mode;
    g_copiesMade.fetch_add(1, std::memory_order_relaxed);
    return *this;
}

quint64 TransientQso::copiesMade()
{
    return g_copiesMade.load(std::memory_order_relaxed);
}

void TransientQso::setTransmitFrequency(quint64 hz)
{
    m_transmitFrequency = hz;
    m_band = Bands::bandForFrequency(hz);
}

QString TransientQso::bandName() const
{
    return Bands::bandNameForBand(m_band);
}

void TransientQso::setMode(const QString& mode)
{
    m_mode = mode.isNull() ? QStringLiteral("CW") : mode;
    const bool phone = QLConstants::isPhoneModeName(m_mode);
    reshapeReport(sentExchange, phone);
    reshapeReport(receivedExchange, phone);
}

QString TransientQso::description() const
{
    return QStringLiteral("\ntimeStamp: %1  RxFreq: %2  TxFreq: %3  Band: %4  Mode: %5  Rcvd: %6  Sent: %7\n")
        .arg(timeStamp.toString(Qt::ISODate))
        .arg(mainReceiveFrequency)
        .arg(m_transmitFrequency)
        .arg(bandName(), m_mode, receivedExchange.description(), sentExchange.description());
}

QCborMap TransientQso::toCbor() const
{
    QCborMap m;
    if (!identifier.isNull())
        m.insert(QStringLiteral("identifier"), QCborValue(identifier));
    if (timeStamp.isValid())
        m.insert(QStringLiteral("timeStamp"), QCborValue(timeStamp.toUTC()));
    m.insert(QStringLiteral("mainReceiveFrequency"), qint64(mainReceiveFrequency));
    m.insert(QStringLiteral("subReceiveFrequency"), qint64(subReceiveFrequency));
    m.insert(QStringLiteral("transmitFrequency"), qint64(m_transmitFrequency));
    m.insert(QStringLiteral("mode"), m_mode);
    m.insert(QStringLiteral("sentExchange"), sentExchange.toCbor());
    m.insert(QStringLiteral("receivedExchange"), receivedExchange.toCbor());
    m.insert(QStringLiteral("operatorCall"), operatorCall);
    m.insert(QStringLiteral("stationName"), stationName);
    m.insert(QStringLiteral("notes"), notes);
    m.insert(QStringLiteral("flags"), qint64(flags));
    return m;
}

bool TransientQso::decodeQsoFields(const QCborMap& m, QLError* error)
{
    using namespace KeyedArchive;
    // Decoding sets the fields directly: the reports are exactly those sent.
    identifier = QUuid();
    timeStamp = QDateTime();
    const QCborValue id = m.value(QStringLiteral("identifier"));
    if (!id.isUndefined() && !id.isNull()) {
        if (!id.isUuid())
            return typeFail(error, QStringLiteral("identifier"), "an identifier");
        identifier = id.toUuid();
    }
    const QCborValue ts = m.value(QStringLiteral("timeStamp"));
    if (!ts.isUndefined() && !ts.isNull()) {
        if (!ts.isDateTime() || !ts.toDateTime().isValid())
            return typeFail(error, QStringLiteral("timeStamp"), "a date");
        timeStamp = ts.toDateTime().toUTC();
    }
    quint64 tx = 0;
    m_mode = QLatin1String("");
    operatorCall = QLatin1String("");
    stationName = QLatin1String("");
    notes = QLatin1String("");
    qint64 flagWord = 0;
    if (!readFrequency(m, QStringLiteral("mainReceiveFrequency"), mainReceiveFrequency, error) ||
        !readFrequency(m, QStringLiteral("subReceiveFrequency"), subReceiveFrequency, error) ||
        !readFrequency(m, QStringLiteral("transmitFrequency"), tx, error) ||
        !readString(m, QStringLiteral("mode"), m_mode, error) ||
        !readString(m, QStringLiteral("operatorCall"), operatorCall, error) ||
        !readString(m, QStringLiteral("stationName"), stationName, error) ||
        !readString(m, QStringLiteral("notes"), notes, error) ||
        !readInteger(m, QStringLiteral("flags"), flagWord, error))
        return false;
    if (flagWord < 0 || flagWord > 0xFFFFFFFFLL)
        return typeFail(error, QStringLiteral("flags"), "a flag word");
    flags = quint32(flagWord);
    setTransmitFrequency(tx);
    for (const auto& [key, target] : {std::pair{QStringLiteral("sentExchange"), &sentExchange},
                                      std::pair{QStringLiteral("receivedExchange"), &receivedExchange}}) {
        const QCborValue v = m.value(key);
        if (v.isUndefined() || v.isNull()) {
            *target = Exchange();
            continue;
        }
        if (!v.isMap())
            return typeFail(error, key, "an exchange");
        auto e = Exchange::fromCbor(v.toMap(), error);
        if (!e)
            return false;
        *target = std::move(*e);
    }
    return true;
}

std::optional<TransientQso> TransientQso::fromCbor(const QCborMap& map, QLError* error)
{
    TransientQso q;
    if (!q.decodeQsoFields(map, error))
        return std::nullopt;
    return q;
}

QByteArray TransientQso::archive() const
{
    return KeyedArchive::encode(kQsoClass, toCbor());
}

std::optional<TransientQso> TransientQso::unarchive(const QByteArray& data, QLError* error)
{
    const auto map = KeyedArchive::decode(data, kQsoClass, error, kMaxArchiveBytes);
    if (!map)
        return std::nullopt;
    return fromCbor(*map, error);
}

namespace StableHash {
namespace {
constexpr quint64 kOffset = 14695981039346656037ull;
constexpr quint64 kPrime = 1099511628211ull;

// FNV-1a over UTF-16 code units, low byte first: the same on every machine.
quint64 feed(quint64 h, const QString& text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        h = (h ^ (u & 0xFF)) * kPrime;
        h = (h ^ (u >> 8)) * kPrime;
    }
    return h;
}
} // namespace

quint64 ofBytes(const QByteArray& bytes)
{
    // FNV-1a, 64 bit.
    quint64 h = kOffset;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= kPrime;
    }
    return h;
}

quint64 ofText(const QString& text)
{
    return text.isEmpty() ? 0 : feed(kOffset, text);
}

quint64 ofExchange(const Exchange& e)
{
    // The hash of the stored form, fed text by text with the separators between.
    static const QString separator = QStringLiteral("^");
    quint64 h = kOffset;
    for (int i = 0; i < Exchange::kFieldCount; ++i) {
        if (i > 0)
            h = feed(h, separator);
        h = feed(h, e.text(Exchange::Field(i)));
    }
    return h;
}
} // namespace StableHash

quint64 TransientQso::qsoHash() const
{
    quint64 r = 1;
    auto mix = [&r](quint64 h) { r = r + 43u * (h + r); };
    mix(identifier.isNull() ? 0 : StableHash::ofBytes(identifier.toRfc4122()));
    mix(timeStamp.isValid() ? static_cast<quint64>(timeStamp.toMSecsSinceEpoch()) : 0);
    mix(mainReceiveFrequency);
    mix(subReceiveFrequency);
    mix(StableHash::ofText(m_mode));
    mix(StableHash::ofExchange(sentExchange));
    mix(StableHash::ofExchange(receivedExchange));
    mix(StableHash::ofText(operatorCall));
    mix(StableHash::ofText(stationName));
    mix(StableHash::ofText(notes));
    mix(flags);
    return r;
}
