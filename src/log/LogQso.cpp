/*
 * Turns an exchange into its "^"-joined stored form and back, fingerprints a QSO, and copies both
 * to and from the model's records. Reading splits decoded bytes into the twelve fields; writing
 * joins them again, or returns the kept bytes if they were not UTF-8 and the texts are unchanged.
 * texts(), field() and the casts to Exchange::Field rely on one shared order, so they must change
 * together.
 */
#include "log/LogQso.h"

#include <QStringDecoder>

namespace {
const QChar kSeparator = u'^';
}

QStringList LogExchange::texts() const
{
    return {call, check, clubName, clubStatus, grid, info, name, power, precedence, report, serial, zone};
}

QString& LogExchange::field(int index)
{
    QString* fields[kFieldCount] = {&call, &check, &clubName,   &clubStatus, &grid,   &info,
                                    &name, &power, &precedence, &report,     &serial, &zone};
    // An index out of range is clamped, not refused: -1 gives call and 12 gives zone.
    return *fields[qBound(0, index, kFieldCount - 1)];
}

const QString& LogExchange::field(int index) const
{
    return const_cast<LogExchange*>(this)->field(index);
}

// Tags are numbered apart from field(): zone is tag 1 here but index 11 there, and tag 11 has no
// text.
QString* LogExchange::fieldForTag(int tag)
{
    switch (tag) {
    case 0:
        return &call;
    case 1:
        return &zone;
    case 2:
        return &info;
    case 3:
        return &serial;
    case 4:
        return &precedence;
    case 5:
        return &check;
    case 6:
        return &name;
    case 7:
        return &power;
    case 8:
        return &clubStatus;
    case 9:
        return &clubName;
    case 10:
        return &report;
    case 12:
        return &grid;
    default:
        return nullptr;
    }
}

void LogExchange::setTexts(const QStringList& texts)
{
    // All twelve fields are overwritten: "K1ABC^59" sets call and check and empties the other ten,
    // while a thirteenth part would be dropped.
    for (int i = 0; i < kFieldCount; ++i)
        field(i) = i < texts.size() ? texts.at(i) : QString();
}

QString LogExchange::storedText() const
{
    return texts().join(kSeparator);
}

LogExchange LogExchange::fromStoredText(const QString& text)
{
    LogExchange e;
    e.setTexts(text.split(kSeparator));
    return e;
}

LogExchange LogExchange::fromStoredBytes(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error now, not as a remainder held
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    LogExchange e = fromStoredText(text);
    if (decoder.hasError()) {
        e.m_unreadBytes = bytes;
        // Taken from the twelve fields rather than from the decoded text, so storedBytes()
        // compares like with like even when the input had fewer or more separators.
        e.m_readAs = e.storedText();
    }
    return e;
}

QByteArray LogExchange::storedBytes() const
{
    if (wasNotUtf8()) {
        const QString text = storedText();
        if (text == m_readAs)
            return m_unreadBytes;
    }
    QByteArray b = storedText().toUtf8();
    if (b.isNull())
        b = QByteArray("");
    return b;
}

// A call of "A^B" would read back as call A and check B, with the later texts one place on and the
// zone lost.
bool LogExchange::hasSeparatorInTexts() const
{
    for (int i = 0; i < kFieldCount; ++i)
        if (field(i).contains(kSeparator))
            return true;
    return false;
}

bool LogExchange::isWiped() const
{
    if (additionalQSOs != 0 || totalQSOs != 0)
        return false;
    for (int i = 0; i < kFieldCount; ++i)
        if (i != 9 && !field(i).isEmpty())
            return false;
    return true;
}

namespace StableHash {
quint64 ofBytes(const QByteArray& bytes)
{
    // FNV-1a, 64 bit.
    quint64 h = 14695981039346656037ull;
    for (char c : bytes) {
        // char may be signed: without the cast a byte such as 0xFF would sign-extend and flip the
        // upper bits of h too.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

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

quint64 ofText(const QString& text)
{
    return text.isEmpty() ? 0 : feed(kOffset, text);
}

quint64 ofExchange(const LogExchange& e)
{
    // The hash of the stored form, fed text by text with the separators between.
    quint64 h = kOffset;
    for (int i = 0; i < LogExchange::kFieldCount; ++i) {
        // The separators make position count: 59 as check and 59 as clubName feed different
        // sequences.
        if (i > 0)
            h = feed(h, QStringLiteral("^"));
        h = feed(h, e.field(i));
    }
    return h;
}
} // namespace StableHash

quint64 QsoRecord::qsoHash() const
{
    quint64 r = 1;
    // Works out as 44r + 43h modulo 2^64, so order matters: from r = 1 a null identifier (h = 0)
    // gives 44. Peers can only agree if they mix the same values in the same order.
    auto mix = [&r](quint64 h) { r = r + 43u * (h + r); };
    mix(identifier.isNull() ? 0 : StableHash::ofBytes(identifier.toRfc4122()));
    mix(timeStamp.isValid() ? static_cast<quint64>(timeStamp.toMSecsSinceEpoch()) : 0);
    mix(mainReceiveFrequency);
    mix(subReceiveFrequency);
    mix(StableHash::ofText(mode));
    mix(StableHash::ofExchange(sentExchange));
    mix(StableHash::ofExchange(receivedExchange));
    mix(StableHash::ofText(operatorCall));
    mix(StableHash::ofText(stationName));
    mix(StableHash::ofText(notes));
    mix(flags);
    return r;
}

Exchange toModelExchange(const LogExchange& e)
{
    Exchange m;
    for (int i = 0; i < LogExchange::kFieldCount; ++i)
        m.setText(Exchange::Field(i), e.field(i));
    m.additionalQSOs = e.additionalQSOs;
    m.totalQSOs = e.totalQSOs;
    return m;
}

// Bytes kept by fromStoredBytes() do not cross to the model, so an exchange that comes back is
// stored from its texts, any U+FFFD included.
LogExchange fromModelExchange(const Exchange& m)
{
    LogExchange e;
    for (int i = 0; i < LogExchange::kFieldCount; ++i)
        e.field(i) = m.text(Exchange::Field(i));
    e.additionalQSOs = m.additionalQSOs;
    e.totalQSOs = m.totalQSOs;
    return e;
}

TransientQso toTransientQso(const QsoRecord& q)
{
    TransientQso t;
    t.identifier = q.identifier;
    t.timeStamp = q.timeStamp;
    t.mainReceiveFrequency = q.mainReceiveFrequency;
    t.subReceiveFrequency = q.subReceiveFrequency;
    t.setTransmitFrequency(q.transmitFrequency);
    t.setMode(q.mode);
    t.receivedExchange = toModelExchange(q.receivedExchange);
    t.receivedExchange.additionalQSOs = q.receivedExchange.additionalQSOs;
    t.receivedExchange.totalQSOs = q.receivedExchange.totalQSOs;
    t.sentExchange = toModelExchange(q.sentExchange);
    t.notes = q.notes;
    t.operatorCall = q.operatorCall;
    t.stationName = q.stationName;
    t.flags = q.flags;
    return t;
}

QsoRecord fromTransientQso(const TransientQso& t)
{
    QsoRecord q;
    q.identifier = t.identifier;
    q.timeStamp = t.timeStamp;
    q.mainReceiveFrequency = t.mainReceiveFrequency;
    q.subReceiveFrequency = t.subReceiveFrequency;
    // The setter also derives band, which is why band is not copied separately.
    q.setTransmitFrequency(t.transmitFrequency());
    q.mode = t.mode();
    q.receivedExchange = fromModelExchange(t.receivedExchange);
    q.sentExchange = fromModelExchange(t.sentExchange);
    q.notes = t.notes;
    q.operatorCall = t.operatorCall;
    q.stationName = t.stationName;
    q.flags = t.flags;
    return q;
}
