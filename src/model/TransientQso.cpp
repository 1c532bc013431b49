/*
 * Holds one QSO record, converts it to and from CBOR and computes its fingerprint. Two routes
 * carry the same keys and must be changed together: toCbor() and fromCbor() work on a QCborMap,
 * while writeArchive() and readArchive() work straight on a stream, with archive() and unarchive()
 * wrapping the stream pair for a single byte array. Both decoders check the fields in one fixed
 * order, so they report the same first refusal, and both pass the transmit frequency through
 * setTransmitFrequency(), because the band is derived and not stored. The StableHash functions
 * feed qsoHash(), whose result depends on the order of its steps.
 */
#include "model/TransientQso.h"

#include <atomic>

#include <QCborStreamReader>
#include <QCborStreamWriter>

#include "model/Bands.h"
#include "model/QLConstants.h"
#include "platform/Clock.h"
#include "platform/KeyedArchive.h"

namespace {
const QString kQsoClass = QStringLiteral("TransientQso");

// Keeps the first two characters and fits the length to the mode: "579" becomes "57" for phone,
// and "57" becomes "579" otherwise. A third character other than 9 is lost, so "578" comes back as
// "579" after a change to phone and back. A report shorter than two characters is replaced by the
// full default.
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

// An undefined or null value counts as success and leaves out as it was, so the default is
// whatever the caller put there. A negative integer is refused here, before the cast could turn it
// into a huge unsigned frequency.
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
// Relaxed order is enough for this counter: the number itself must be exact, but no other data is
// published through it.
std::atomic<quint64> g_copiesMade{0};
}

// Written out only to count the copy, so a new member must be added by hand both here and in the
// assignment below, or copies silently lose it. The defaulted moves do not pass through here and
// are not counted.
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

// Frequency and band change together here; writing m_transmitFrequency alone would leave
// bandName() answering for the old frequency.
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
    // Only a null text falls back to "CW"; an empty but non-null one is stored as it is. The
    // fallback comes first so that the phone test sees the mode really stored.
    m_mode = mode.isNull() ? QStringLiteral("CW") : mode;
    const bool phone = QLConstants::isPhoneModeName(m_mode);
    reshapeReport(sentExchange, phone);
    reshapeReport(receivedExchange, phone);
}

QString TransientQso::description() const
{
    // The last four texts go in through one arg() call, which replaces them in a single pass: a
    // "%7" typed into an exchange is then printed as it stands and not taken for a place marker.
    return QStringLiteral("\ntimeStamp: %1  RxFreq: %2  TxFreq: %3  Band: %4  Mode: %5  Rcvd: %6  Sent: %7\n")
        .arg(timeStamp.toString(Qt::ISODate))
        .arg(mainReceiveFrequency)
        .arg(m_transmitFrequency)
        .arg(bandName(), m_mode, receivedExchange.description(), sentExchange.description());
}

// A null identifier and an invalid time stamp are left out, and decoding turns their absence back
// into the same null and invalid values. The band is not written, since it follows from the
// transmit frequency. The class name is not added here either; writeArchive() writes it itself.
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

// Fills this object in place and stops at the first refusal, so after false the record is a mix of
// new and old fields and must be thrown away, as fromCbor() does.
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
    // Read into a local first: the band has to be set with the frequency, which happens below once
    // these fields have passed.
    quint64 tx = 0;
    m_mode = QLatin1String("");
    operatorCall = QLatin1String("");
    stationName = QLatin1String("");
    notes = QLatin1String("");
    qint64 flagWord = 0;
    // The chain stops at its first failure, so error describes the earliest bad field. Its order
    // must match QsoKey, by which readArchive() picks the refusal it reports.
    if (!readFrequency(m, QStringLiteral("mainReceiveFrequency"), mainReceiveFrequency, error) ||
        !readFrequency(m, QStringLiteral("subReceiveFrequency"), subReceiveFrequency, error) ||
        !readFrequency(m, QStringLiteral("transmitFrequency"), tx, error) ||
        !readString(m, QStringLiteral("mode"), m_mode, error) ||
        !readString(m, QStringLiteral("operatorCall"), operatorCall, error) ||
        !readString(m, QStringLiteral("stationName"), stationName, error) ||
        !readString(m, QStringLiteral("notes"), notes, error) ||
        !readInteger(m, QStringLiteral("flags"), flagWord, error))
        return false;
    // Checked before narrowing: 4294967295 still fits, while 4294967296 would become 0 in the cast
    // and lose its flags unnoticed.
    if (flagWord < 0 || flagWord > 0xFFFFFFFFLL)
        return typeFail(error, QStringLiteral("flags"), "a flag word");
    flags = quint32(flagWord);
    setTransmitFrequency(tx);
    for (const auto& [key, target] : {std::pair{QStringLiteral("sentExchange"), &sentExchange},
                                      std::pair{QStringLiteral("receivedExchange"), &receivedExchange}}) {
        // A missing exchange is replaced by an empty one, so nothing remains of what the object
        // held before.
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
    QByteArray out;
    out.reserve(512);
    QCborStreamWriter writer(&out);
    writeArchive(writer);
    return out;
}

std::optional<TransientQso> TransientQso::unarchive(const QByteArray& data, QLError* error)
{
    // The size is checked before any parsing, so input over kMaxArchiveBytes costs no decoding
    // work.
    if (!KeyedArchive::checkBounds(data, error, kMaxArchiveBytes))
        return std::nullopt;
    QCborStreamReader reader(data);
    QsoArchiveRead read = readArchive(reader);
    // As a tree: the whole item read first (bytes after it do not count), then its class, then
    // its fields.
    if (!read.readable || reader.lastError() != QCborError::NoError || !read.isMap) {
        KeyedArchive::failUnreadable(error);
        return std::nullopt;
    }
    if (!read.classMatches) {
        KeyedArchive::failWrongClass(error, kQsoClass);
        return std::nullopt;
    }
    // The caller may pass no error pointer. The return below serves both outcomes, because qso is
    // empty when a field was refused.
    if (!read.qso && error)
        *error = read.refusal;
    return std::move(read.qso);
}

void TransientQso::writeArchive(QCborStreamWriter& w) const
{
    // The keys in toCbor()'s order, the class last: the bytes of KeyedArchive::encode.
    const bool hasIdentifier = !identifier.isNull();
    const bool hasTime = timeStamp.isValid();
    // The map's length is written ahead of its entries: ten fields that are always there, the
    // class, and the two optional ones, so 11 to 13. A key added or removed below must change this
    // number too, or the map is malformed.
    w.startMap(11 + quint64(hasIdentifier) + quint64(hasTime));
    if (hasIdentifier) {
        w.append(QLatin1StringView("identifier"));
        // A CBOR tag applies to the item that follows it, so it has to stand between the key and
        // the value.
        w.append(QCborKnownTags::Uuid);
        w.append(identifier.toRfc4122());
    }
    if (hasTime) {
        w.append(QLatin1StringView("timeStamp"));
        w.append(QCborKnownTags::DateTimeString);
        const QByteArray text = KeyedArchive::dateTimeText(timeStamp);
        w.appendTextString(text.constData(), text.size());
    }
    w.append(QLatin1StringView("mainReceiveFrequency"));
    w.append(qint64(mainReceiveFrequency));
    w.append(QLatin1StringView("subReceiveFrequency"));
    w.append(qint64(subReceiveFrequency));
    w.append(QLatin1StringView("transmitFrequency"));
    w.append(qint64(m_transmitFrequency));
    w.append(QLatin1StringView("mode"));
    w.append(m_mode);
    w.append(QLatin1StringView("sentExchange"));
    sentExchange.writeCbor(w);
    w.append(QLatin1StringView("receivedExchange"));
    receivedExchange.writeCbor(w);
    w.append(QLatin1StringView("operatorCall"));
    w.append(operatorCall);
    w.append(QLatin1StringView("stationName"));
    w.append(stationName);
    w.append(QLatin1StringView("notes"));
    w.append(notes);
    w.append(QLatin1StringView("flags"));
    w.append(qint64(flags));
    w.append(QLatin1StringView("$class"));
    w.append(QLatin1StringView("TransientQso"));
    w.endMap();
}

namespace {
// The keys of the record in the order decodeQsoFields checks them: the first refusal in this
// order is the one reported, whatever the order of the keys in the input.
enum QsoKey {
    // The values also index names in qsoKey() and keyNames in readArchive(), so all three lists
    // must keep one order. kSent and kReceived must stay neighbours, as k - kSent selects one of
    // two exchange errors, and kClassKey must follow all the fields, as the search for a refusal
    // ends there.
    kIdentifier,
    kTimeStamp,
    kMainReceive,
    kSubReceive,
    kTransmit,
    kMode,
    kOperator,
    kStation,
    kNotes,
    kFlags,
    kSent,
    kReceived,
    kClassKey,
    kQsoKeyCount
};

int qsoKey(const QString& key)
{
    static const QLatin1StringView names[kQsoKeyCount] = {
        QLatin1StringView("identifier"),       QLatin1StringView("timeStamp"),
        QLatin1StringView("mainReceiveFrequency"), QLatin1StringView("subReceiveFrequency"),
        QLatin1StringView("transmitFrequency"), QLatin1StringView("mode"),
        QLatin1StringView("operatorCall"),     QLatin1StringView("stationName"),
        QLatin1StringView("notes"),            QLatin1StringView("flags"),
        QLatin1StringView("sentExchange"),     QLatin1StringView("receivedExchange"),
        QLatin1StringView("$class")};
    for (int k = 0; k < kQsoKeyCount; ++k)
        if (key == names[k])
            return k;
    return -1;
}
} // namespace

// Reads one item and, unless the stream is unreadable, leaves the reader just after it even when
// the record is refused, so a caller can go on with the next. Refusals are therefore noted and
// judged at the end. The class is only reported: qso can be filled although classMatches is false,
// so the caller must test that as well.
QsoArchiveRead TransientQso::readArchive(QCborStreamReader& reader)
{
    QsoArchiveRead result;
    // Another kind of item is skipped whole. classMatches keeps its default of true here, so isMap
    // has to be looked at first.
    if (!reader.isMap()) {
        result.isMap = false;
        result.readable = KeyedArchive::skipItem(reader);
        return result;
    }
    if (!reader.enterContainer()) {
        result.readable = false;
        return result;
    }
    // The constructor sets the current time and "CW"; both are cleared so that a missing key gives
    // the same value as in decodeQsoFields().
    TransientQso q;
    q.identifier = QUuid();
    q.timeStamp = QDateTime();
    q.m_mode = QLatin1String("");
    q.operatorCall = QLatin1String("");
    q.stationName = QLatin1String("");
    q.notes = QLatin1String("");
    quint64 tx = 0;
    bool seen[kQsoKeyCount] = {};
    // What refused each key (its expected kind), or a null pointer.
    const char* refused[kQsoKeyCount] = {};
    QLError exchangeRefusal[2];
    bool classSeen = false;
    QString key;
    KeyedArchive::StreamItem item;
    using Item = KeyedArchive::StreamItem;
    while (reader.hasNext()) {
        bool isText = false;
        if (!KeyedArchive::readKey(reader, key, isText)) {
            result.readable = false;
            return result;
        }
        const int k = isText ? qsoKey(key) : -1;
        // Unknown keys, keys that are not text and repeats of a known key are skipped with their
        // values, so the first value of a repeated key counts.
        if (k < 0 || seen[k]) {
            if (!KeyedArchive::skipItem(reader)) {
                result.readable = false;
                return result;
            }
            continue;
        }
        seen[k] = true;
        // A map is decoded straight from the stream. Anything else under these keys goes on to
        // readItem(), where an absent value is accepted and other kinds are refused.
        if ((k == kSent || k == kReceived) && reader.isMap()) {
            std::optional<Exchange> e;
            if (!Exchange::readCbor(reader, e, exchangeRefusal[k - kSent])) {
                result.readable = false;
                return result;
            }
            // Reading can succeed without giving an exchange, when its content is refused. The
            // empty text marks that case: the pointer is set, so the key counts as refused, but
            // the message is the one in exchangeRefusal.
            if (e)
                (k == kSent ? q.sentExchange : q.receivedExchange) = std::move(*e);
            else
                refused[k] = "";
            continue;
        }
        if (!KeyedArchive::readItem(reader, item)) {
            result.readable = false;
            return result;
        }
        // The field keeps its starting value. Under "$class" this also leaves classSeen false, so
        // an absent class does not match.
        if (item.isAbsent())
            continue;
        switch (k) {
        case kIdentifier:
            if (item.kind == Item::Uuid)
                q.identifier = item.uuid;
            else
                refused[k] = "an identifier";
            break;
        case kTimeStamp:
            if (item.kind == Item::DateTime && item.dateTime.isValid())
                q.timeStamp = item.dateTime.toUTC();
            else
                refused[k] = "a date";
            break;
        case kMainReceive:
        case kSubReceive:
        case kTransmit:
            // The transmit frequency goes to tx and not into the record, because its band must be
            // set along with it after the loop.
            if (item.kind == Item::Integer && item.integer >= 0)
                (k == kMainReceive ? q.mainReceiveFrequency : k == kSubReceive ? q.subReceiveFrequency : tx) =
                    quint64(item.integer);
            else
                refused[k] = "a frequency";
            break;
        case kMode:
        case kOperator:
        case kStation:
        case kNotes:
            if (item.kind == Item::Text)
                (k == kMode ? q.m_mode : k == kOperator ? q.operatorCall : k == kStation ? q.stationName : q.notes) =
                    std::move(item.text);
            else
                refused[k] = "a text";
            break;
        case kFlags:
            // A wrong type and a number out of range are told apart, as decodeQsoFields() does
            // with readInteger() and its own range check.
            if (item.kind != Item::Integer)
                refused[k] = "an integer";
            else if (item.integer < 0 || item.integer > 0xFFFFFFFFLL)
                refused[k] = "a flag word";
            else
                q.flags = quint32(item.integer);
            break;
        case kSent:
        case kReceived:
            refused[k] = "an exchange";
            break;
        case kClassKey:
            classSeen = true;
            result.classMatches = item.kind == Item::Text && item.text == kQsoClass;
            break;
        }
    }
    // Moves the reader past the end of the map, to where a following record would start.
    if (!reader.leaveContainer()) {
        result.readable = false;
        return result;
    }
    if (!classSeen)
        result.classMatches = false;
    static const QString keyNames[kQsoKeyCount] = {
        QStringLiteral("identifier"),       QStringLiteral("timeStamp"),    QStringLiteral("mainReceiveFrequency"),
        QStringLiteral("subReceiveFrequency"), QStringLiteral("transmitFrequency"), QStringLiteral("mode"),
        QStringLiteral("operatorCall"),     QStringLiteral("stationName"),  QStringLiteral("notes"),
        QStringLiteral("flags"),            QStringLiteral("sentExchange"), QStringLiteral("receivedExchange"),
        QStringLiteral("$class")};
    // Goes by key order, not input order: if the flags came first in the stream and both they and
    // the mode were refused, the mode is reported. qso stays empty on this path.
    for (int k = 0; k < kClassKey; ++k) {
        if (!refused[k])
            continue;
        if (*refused[k])
            KeyedArchive::failType(&result.refusal, keyNames[k], refused[k]);
        else
            result.refusal = exchangeRefusal[k - kSent];
        return result;
    }
    q.setTransmitFrequency(tx);
    result.qso = std::move(q);
    return result;
}

namespace StableHash {
namespace {
// The standard 64-bit FNV offset basis and prime. Another value for either would change the
// fingerprints, and peers holding equal logs would no longer agree.
constexpr quint64 kOffset = 14695981039346656037ull;
constexpr quint64 kPrime = 1099511628211ull;

// FNV-1a over UTF-16 code units, low byte first: the same on every machine.
quint64 feed(quint64 h, const QString& text)
{
    for (QChar c : text) {
        // Taking the bytes out by arithmetic makes the result independent of the machine's byte
        // order: "A" feeds 0x41, then 0x00.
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
        // Where char is signed, a byte such as 0x80 would otherwise be sign-extended and flip the
        // upper bits of h as well, giving another hash than on machines where it is unsigned.
        h ^= static_cast<unsigned char>(c);
        h *= kPrime;
    }
    return h;
}

// Null and empty texts both give 0, so a record does not change its fingerprint when one turns
// into the other.
quint64 ofText(const QString& text)
{
    return text.isEmpty() ? 0 : feed(kOffset, text);
}

quint64 ofExchange(const Exchange& e)
{
    // The hash of the stored form, fed text by text with the separators between.
    static const QString separator = QStringLiteral("^");
    // The running hash passes from text to text, which equals hashing the joined string without
    // building it. The separators keep "A","BC" apart from "AB","C", and an exchange of empty
    // texts hashes its separators and does not give 0 by rule as ofText() does.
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
    // Each step makes r into 44 * r + 43 * h, wrapping at 64 bits, so the order of the calls
    // matters. From r = 1, a null identifier gives 44 and an invalid time stamp then 1936. Adding,
    // dropping or moving a call changes the fingerprints.
    auto mix = [&r](quint64 h) { r = r + 43u * (h + r); };
    mix(identifier.isNull() ? 0 : StableHash::ofBytes(identifier.toRfc4122()));
    // Milliseconds since the epoch name the instant itself, so the same moment held in another
    // time zone gives the same number.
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
