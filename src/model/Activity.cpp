/*
 * Makes spot entries from QSOs, compares them, reads a speed out of their comment and stores them
 * as CBOR. The QSO part is left to TransientQso throughout, so the code here adds only the spot's
 * own fields. archive() and unarchive() pass the same class name to KeyedArchive around toCbor()
 * and fromCbor(), which must agree on their keys.
 */
#include "model/Activity.h"

#include <QStringList>

#include "model/StringUtilities.h"
#include "platform/Clock.h"
#include "platform/KeyedArchive.h"

namespace {
const QString kActivityClass = QStringLiteral("Activity");
} // namespace

Activity::Activity(const TransientQso& q)
{
    // An invalid time is not taken over, so the entry keeps the one it was constructed with.
    if (q.timeStamp.isValid())
        timeStamp = q.timeStamp;
    mainReceiveFrequency = q.mainReceiveFrequency;
    subReceiveFrequency = q.subReceiveFrequency;
    setTransmitFrequency(q.transmitFrequency());
    setMode(q.mode());
    sentExchange = Exchange(q.sentExchange.exchangeAsData());
    receivedExchange = Exchange(q.receivedExchange.exchangeAsData());
    notes = q.notes;
    flags = q.flags;
}

Activity Activity::copy() const
{
    // The copy goes through the constructor from a QSO, so whatever that leaves out is missing
    // here too. A field added to Activity has to be added to the lines below.
    Activity a(static_cast<const TransientQso&>(*this));
    a.sourceCall = sourceCall;
    a.info = info;
    a.signalLevel = signalLevel;
    a.spottedByMe = spottedByMe;
    a.bearing = bearing;
    return a;
}

double Activity::age() const
{
    if (!timeStamp.isValid())
        return 0;
    const qint64 ms = timeStamp.msecsTo(Clock::shared().now());
    if (ms <= 0)
        return 0;
    // The division is done in integers before the conversion: 119999 ms gives 1, not 1.99.
    return double(ms / 60000);
}

qint64 Activity::wpm() const
{
    if (!info || !info->contains(QLatin1String("WPM")))
        return 0;
    // "CW 24 WPM CQ" splits into four words with "WPM" at index 2, so the word at index 1 gives
    // 24. "24WPM" passes the test above but is no separate word, and gives 0.
    const QStringList words = info->split(QLatin1Char(' '));
    const qsizetype at = words.indexOf(QStringLiteral("WPM"));
    if (at <= 0)
        return 0; // "WPM" stands alone nowhere, or first with nothing before it
    return StringUtilities::integerValue(words[at - 1]);
}

int Activity::isLouder(const Activity& other) const
{
    // The result is 1 when the other entry is the louder one, and 0 otherwise, ties included. A
    // missing level counts as 0, so it ranks above a negative one.
    return other.signalLevel.value_or(0) > signalLevel.value_or(0) ? 1 : 0;
}

int Activity::sortOnTimeStamp(const Activity& other) const
{
    // A positive result places this entry after the other: 12:00 compared with 12:05 gives 1.
    if (other.timeStamp > timeStamp)
        return 1;
    if (other.timeStamp < timeStamp)
        return -1;
    return 0;
}

QString Activity::description() const
{
    auto opt = [](const std::optional<QString>& s) { return s ? *s : QStringLiteral("(null)"); };
    return QStringLiteral(
               "Activity - call: %1  age: %2 timeStamp: %3  mode %4  rxFrequency:  %5 txFrequency: %6  "
               "sourceCall: %7  info: %8 signalLevel: %9")
        .arg(receivedExchange.call())
        .arg(age(), 0, 'f', 1)
        .arg(timeStamp.toString(Qt::ISODate), mode())
        .arg(mainReceiveFrequency)
        .arg(transmitFrequency())
        .arg(opt(sourceCall), opt(info),
             signalLevel ? QString::number(*signalLevel) : QStringLiteral("(null)"));
}

QCborMap Activity::toCbor() const
{
    QCborMap m = TransientQso::toCbor();
    // An empty optional writes no key at all, which fromCbor() reads back as empty.
    if (info)
        m.insert(QStringLiteral("info"), *info);
    if (signalLevel)
        m.insert(QStringLiteral("signalLevel"), *signalLevel);
    if (sourceCall)
        m.insert(QStringLiteral("sourceCall"), *sourceCall);
    m.insert(QStringLiteral("spottedByMe"), spottedByMe);
    if (bearing)
        m.insert(QStringLiteral("bearing"), *bearing);
    return m;
}

std::optional<Activity> Activity::fromCbor(const QCborMap& map, QLError* error)
{
    using namespace KeyedArchive;
    Activity a;
    if (!a.decodeQsoFields(map, error))
        return std::nullopt;
    // Absent keys leave the optional empty; the shared strict readers judge present ones.
    auto present = [&](const QString& key) {
        // An explicit null counts as absent, just like a missing key.
        const QCborValue v = map.value(key);
        return !v.isUndefined() && !v.isNull();
    };
    // True means decoding may go on, also when the key is absent and out stays empty. False comes
    // only from a present value that the reader refused.
    auto optText = [&](const QString& key, std::optional<QString>& out) {
        QString value;
        if (!present(key))
            return true;
        if (!readString(map, key, value, error))
            return false;
        out = value;
        return true;
    };
    auto optNumber = [&](const QString& key, std::optional<double>& out) {
        double value = 0;
        if (!present(key))
            return true;
        if (!readDouble(map, key, value, error))
            return false;
        out = value;
        return true;
    };
    // The chain stops at the first refused field, so no later reader runs after the one that
    // failed.
    if (!optText(QStringLiteral("info"), a.info) ||
        !optNumber(QStringLiteral("signalLevel"), a.signalLevel) ||
        !optText(QStringLiteral("sourceCall"), a.sourceCall) ||
        !readBool(map, QStringLiteral("spottedByMe"), a.spottedByMe, error) ||
        !optNumber(QStringLiteral("bearing"), a.bearing))
        return std::nullopt;
    return a;
}

QByteArray Activity::archive() const
{
    return KeyedArchive::encode(kActivityClass, toCbor());
}

std::optional<Activity> Activity::unarchive(const QByteArray& data, QLError* error)
{
    const auto map = KeyedArchive::decode(data, kActivityClass, error, kMaxArchiveBytes);
    if (!map)
        return std::nullopt;
    return fromCbor(*map, error);
}

// The hash must use no field that operator== ignores. Changing the call or mode of an entry while
// it is a key in a hash container makes it impossible to find.
size_t qHash(const Activity& activity, size_t seed)
{
    // Equal entries (same call and mode) hash alike.
    return qHash(activity.receivedExchange.call() + activity.mode(), seed);
}
