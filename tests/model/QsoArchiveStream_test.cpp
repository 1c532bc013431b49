// The QSO record written and read straight on a stream (the store's and the network's one form)
// against its map form: the same bytes written, and every input read to the same QSO or refused
// with the same error, whatever the order, repetition or encoding of its keys.
#include "model/TransientQso.h"
#include "platform/KeyedArchive.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QCborArray>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QTimeZone>
#include <functional>
#include <limits>

namespace {
// The class name both readings expect under "$class". The tests add that entry themselves to the
// map from toCbor().
const QString kClass = QStringLiteral("TransientQso");

// Everything a decoded QSO holds, texts marked when null, or the error that refused it.
std::string outcome(const std::optional<TransientQso>& q, const QLError& error)
{
    // The whole error text goes into the result, so two readings agree only if they refuse for the
    // same reason, not merely if both refuse.
    if (!q)
        return "refused: " + error.description.toStdString() + " / " + error.recoverySuggestion.toStdString();
    // QString compares a null and an empty text as equal; the marker keeps them apart, so a reader
    // that turns one into the other is noticed.
    auto text = [](const QString& t) { return t.isNull() ? std::string("<null>") : '"' + t.toStdString() + '"'; };
    // The time specification is written out as well, since two QDateTimes of the same instant
    // compare equal even when their specifications differ.
    std::string s = q->identifier.toString().toStdString() + " " +
                    (q->timeStamp.isValid() ? q->timeStamp.toString(Qt::ISODateWithMs).toStdString() : "<no time>") +
                    " tz" + std::to_string(q->timeStamp.timeSpec());
    s += " rx " + std::to_string(q->mainReceiveFrequency) + " sub " + std::to_string(q->subReceiveFrequency) + " tx " +
         std::to_string(q->transmitFrequency()) + " band " + std::to_string(q->band());
    s += " mode " + text(q->mode()) + " op " + text(q->operatorCall) + " station " + text(q->stationName) + " notes " +
         text(q->notes) + " flags " + std::to_string(q->flags);
    for (const Exchange* e : {&q->sentExchange, &q->receivedExchange}) {
        s += " [";
        // Goes through the fields by index up to kFieldCount, so a field added to Exchange is
        // compared without a change here.
        for (int f = 0; f < Exchange::kFieldCount; ++f)
            s += text(e->text(Exchange::Field(f))) + ",";
        s += "]";
    }
    return s;
}

// The map form's reading: the whole tree parsed, its class checked, then its fields.
std::string readAsTree(const QByteArray& bytes)
{
    QLError error;
    // The size limit is handed in explicitly; the reading from the stream is called without one,
    // and the "too large" case below checks that both refuse at the same size.
    const auto map = KeyedArchive::decode(bytes, kClass, &error, TransientQso::kMaxArchiveBytes);
    if (!map)
        return outcome(std::nullopt, error);
    // Reached only when the tree was parsed and its class accepted, so errors of form and class
    // come before errors in a field. The stream reader has to keep this precedence.
    const auto q = TransientQso::fromCbor(*map, &error);
    return outcome(q, error);
}

std::string readAsStream(const QByteArray& bytes)
{
    // One call does the parsing, the class check and the fields, and reports through the same kind
    // of error, which lets outcome() compare it with the tree's reading.
    QLError error;
    const auto q = TransientQso::unarchive(bytes, &error);
    return outcome(q, error);
}

TransientQso sample()
{
    // Nearly every member gets a value of its own, so that two fields swapped on writing or
    // reading change the result. The time has 125 milliseconds to bring the fraction of a second
    // into the bytes.
    TransientQso q;
    q.identifier = QUuid(QStringLiteral("{12345678-9abc-def0-1234-56789abcdef0}"));
    q.timeStamp = QDateTime(QDate(2026, 11, 28), QTime(0, 0, 7, 125), QTimeZone::utc());
    q.mainReceiveFrequency = 14025100;
    q.subReceiveFrequency = 7001000;
    q.setTransmitFrequency(14025300);
    q.setModeKeepingReports(QStringLiteral("CW"));
    q.receivedExchange.setCall(QStringLiteral("DL1ABC"));
    q.receivedExchange.setReport(QStringLiteral("599"));
    q.sentExchange.setSerial(QStringLiteral("17"));
    q.operatorCall = QStringLiteral("K1ZZ");
    q.stationName = QStringLiteral("Run");
    q.notes = QStringLiteral("n");
    q.flags = QsoFlag::Duplicate | QsoFlag::Pounce;
    return q;
}

// A map written key by key as given: keys may repeat and come in any order.
using Entries = QList<std::pair<QCborValue, QCborValue>>;
QByteArray mapOf(const Entries& entries)
{
    // Written through the stream writer because a QCborMap holds a key once and could not express
    // the repeated keys some cases need.
    QByteArray out;
    QCborStreamWriter w(&out);
    // The length is fixed in advance, so it has to match the number of pairs written below.
    w.startMap(quint64(entries.size()));
    for (const auto& [k, v] : entries) {
        k.toCbor(w);
        v.toCbor(w);
    }
    w.endMap();
    return out;
}

Entries entriesOf(const TransientQso& q)
{
    Entries e;
    const QCborMap m = q.toCbor();
    for (auto it = m.begin(); it != m.end(); ++it)
        e.append({it.key(), it.value()});
    // The class entry is kept last: the cases without a class or with another one take it off with
    // removeLast().
    e.append({QStringLiteral("$class"), kClass});
    return e;
}

Entries replaced(Entries e, const QString& key, const QCborValue& v)
{
    // Works on its own copy and replaces every entry with this key. An unknown key changes nothing
    // and raises no complaint, so a misspelt one would leave the good record under test.
    for (auto& [k, value] : e)
        if (k.toString() == key)
            value = v;
    return e;
}

QCborValue raw(const char* hex)
{
    // For values that are awkward to build with the QCborValue constructors. The parsed value is
    // encoded anew by mapOf(), so bytes that must stay malformed in the record are patched in
    // after encoding instead.
    return QCborValue::fromCbor(QByteArray::fromHex(hex));
}
} // namespace

TEST(QsoArchiveStream, WritesTheBytesOfTheMapForm)
{
    TestProfile profile;
    // A fixed offset of one hour, making this 00:30 UTC; it does not depend on the machine's zone
    // rules.
    const QDateTime local(QDate(2026, 3, 29), QTime(1, 30), QTimeZone(3600));
    struct Case {
        const char* what;
        std::function<void(TransientQso&)> change;
    };
    const Case cases[] = {
        {"every field", [](TransientQso&) {}},
        {"a new QSO", [](TransientQso& q) { q = TransientQso(); }},
        {"no identifier, no time",
         [](TransientQso& q) {
             q.identifier = QUuid();
             q.timeStamp = QDateTime();
         }},
        {"a time of another zone", [&](TransientQso& q) { q.timeStamp = local; }},
        {"a whole second", [](TransientQso& q) { q.timeStamp = q.timeStamp.addMSecs(-125); }},
        {"empty exchanges and texts",
         [](TransientQso& q) {
             q.sentExchange.wipe();
             q.receivedExchange.wipe();
             q.notes = QString();
             q.operatorCall = QLatin1String("");
             q.setModeKeepingReports(QString());
         }},
        {"every exchange field",
         [](TransientQso& q) {
             for (int f = 0; f < Exchange::kFieldCount; ++f) {
                 q.sentExchange.setText(Exchange::Field(f), QStringLiteral("s%1").arg(f));
                 // The received texts grow by three characters from an empty one: 0, 3, 6 and so
                 // on. Between 21 and 24 they pass the limit of 23 bytes up to which CBOR keeps a
                 // length inside the first byte.
                 q.receivedExchange.setText(Exchange::Field(f), QString(f * 3, QLatin1Char('x')));
             }
         }},
        {"texts beyond ASCII",
         [](TransientQso& q) {
             q.receivedExchange.setName(QStringLiteral("Jörg 日本 \U0001F4FB"));
             q.notes = QStringLiteral("é");
             // CBOR counts a text's length in UTF-8 bytes, not in characters: these 300 characters
             // take 600 bytes, so a header written from QString's size would be wrong.
             q.stationName = QString(300, QChar(0x416));
             q.operatorCall = QString(70, QLatin1Char('A')); // a longer text header
         }},
        {"every flag", [](TransientQso& q) { q.flags = 0xFFFFFFFFu; }},
        {"small frequencies",
         [](TransientQso& q) {
             // CBOR integers up to 23 fit in the first byte, 24 is the first to need one more
             // byte, and 255 the last for which one is enough.
             q.mainReceiveFrequency = 23;
             q.subReceiveFrequency = 24;
             q.setTransmitFrequency(255);
         }},
        {"large frequencies",
         [](TransientQso& q) {
             // 4294967296 is the first value that needs eight bytes after the first, and 65536
             // below the first that needs four.
             q.mainReceiveFrequency = 0xFFFFFFFFull + 1;
             q.subReceiveFrequency = 65536;
             q.setTransmitFrequency(std::numeric_limits<quint64>::max()); // written as a negative number
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh sample for each case, so that no change carries over into the next.
        TransientQso q = sample();
        c.change(q);
        QCborMap map = q.toCbor();
        // QCborMap keeps the order of insertion and encodes in that order, so the class comes at
        // the end, and archive() has to put it there too.
        map.insert(QStringLiteral("$class"), kClass);
        // Compared as hex, so a failure prints bytes that can be read and lined up.
        EXPECT_EQ(q.archive().toHex().toStdString(), map.toCborValue().toCbor().toHex().toStdString());
        // Compares the two readings with each other, not with the QSO written. A record that both
        // refuse with the same error passes as well.
        EXPECT_EQ(readAsStream(q.archive()), readAsTree(q.archive()));
    }
}

TEST(QsoArchiveStream, ReadsEveryInputAsTheMapFormDoes)
{
    TestProfile profile;
    const Entries good = entriesOf(sample());
    // The good record with one value exchanged and everything else intact, so whatever the result
    // shows comes from that value.
    auto bad = [&](const QString& key, const QCborValue& v) { return mapOf(replaced(good, key, v)); };
    auto exchange = [&](const QCborMap& m) { return bad(QStringLiteral("sentExchange"), m); };
    // Reversing puts the class entry first and each field in the opposite place, so neither reader
    // may count on the order archive() writes.
    Entries reversed = good;
    std::reverse(reversed.begin(), reversed.end());
    Entries repeated = good;
    repeated.append({QStringLiteral("flags"), QStringLiteral("late")});     // the first counts
    // This one stands before the real notes, so "early" is the text that must be read and "n" the
    // one ignored.
    repeated.prepend({QStringLiteral("notes"), QStringLiteral("early")});
    // The right class has already been seen by then, so this second one must not cause a refusal.
    repeated.append({QStringLiteral("$class"), QStringLiteral("Other")});
    // The exchange is the first wrong value in the bytes, yet the flags must be the one reported.
    // A stream reader therefore cannot simply return the first error it meets.
    Entries twoRefusals = replaced(good, QStringLiteral("flags"), -1);
    twoRefusals.prepend({QStringLiteral("receivedExchange"), 5});           // checked after the flags
    // The wrong mode is met long before the wrong class, but the class error has to win, so the
    // mode's error must wait until the class is known.
    Entries classLast = replaced(good, QStringLiteral("mode"), 3);
    classLast.removeLast();
    classLast.append({QStringLiteral("$class"), QStringLiteral("Activity")}); // the class first
    Entries otherKeys = good;
    otherKeys.prepend({7, QStringLiteral("an integer key")});
    // An unknown key's value has to be skipped whole, with the map and the list inside it, or the
    // reader would take its inner items for the next keys.
    otherKeys.prepend({QStringLiteral("unknown"), QCborMap{{1, QCborArray{1, 2}}}});
    Entries noClass = good;
    noClass.removeLast();
    const QByteArray whole = sample().archive();

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // No expected result is listed: the tree's reading supplies it. In the two cases with invalid
    // UTF-8, five bytes replace five in the finished record, so the length headers stay right and
    // only the text's encoding is wrong.
    const Case cases[] = {
        {"as written", whole},
        {"keys reversed", mapOf(reversed)},
        {"keys repeated", mapOf(repeated)},
        {"keys of other types", mapOf(otherKeys)},
        {"two refusals", mapOf(twoRefusals)},
        {"a wrong class and a wrong value", mapOf(classLast)},
        {"no class", mapOf(noClass)},
        {"class undefined", bad(QStringLiteral("$class"), QCborValue())},
        {"class a number", bad(QStringLiteral("$class"), 1)},
        {"identifier as text", bad(QStringLiteral("identifier"), QStringLiteral("abc"))},
        {"identifier of three bytes", bad(QStringLiteral("identifier"), raw("d82543010203"))},
        {"identifier untagged", bad(QStringLiteral("identifier"), QByteArray(16, 'u'))},
        {"identifier null", bad(QStringLiteral("identifier"), QCborValue(nullptr))},
        {"time as text", bad(QStringLiteral("timeStamp"), QStringLiteral("2026-11-28T00:00:00Z"))},
        {"time not a date", bad(QStringLiteral("timeStamp"), raw("c06378797a"))},
        {"time beyond ASCII", bad(QStringLiteral("timeStamp"), raw("c062c3a9"))},
        {"time in seconds", bad(QStringLiteral("timeStamp"), raw("c11a5e000000"))},
        {"time with an offset", bad(QStringLiteral("timeStamp"), QCborValue(QDateTime(QDate(2026, 1, 2), QTime(3, 4), QTimeZone(-7200))))},
        {"time undefined", bad(QStringLiteral("timeStamp"), QCborValue())},
        {"frequency negative", bad(QStringLiteral("mainReceiveFrequency"), -5)},
        {"frequency beyond 64 bits", bad(QStringLiteral("subReceiveFrequency"), raw("3bffffffffffffffff"))},
        {"frequency above qint64", bad(QStringLiteral("transmitFrequency"), raw("1bffffffffffffffff"))},
        {"frequency a double", bad(QStringLiteral("transmitFrequency"), 14025000.0)},
        {"frequency as text", bad(QStringLiteral("transmitFrequency"), QStringLiteral("14000000"))},
        {"frequency null", bad(QStringLiteral("transmitFrequency"), QCborValue(nullptr))},
        {"mode as number", bad(QStringLiteral("mode"), 1)},
        {"mode empty", bad(QStringLiteral("mode"), QString())},
        {"notes as bytes", bad(QStringLiteral("notes"), QByteArray("n"))},
        {"operator null", bad(QStringLiteral("operatorCall"), QCborValue(nullptr))},
        {"station a boolean", bad(QStringLiteral("stationName"), true)},
        {"flags as text", bad(QStringLiteral("flags"), QStringLiteral("7"))},
        {"flags negative", bad(QStringLiteral("flags"), -1)},
        {"flags above 32 bits", bad(QStringLiteral("flags"), qint64(1) << 32)},
        {"flags all 32 bits", bad(QStringLiteral("flags"), qint64(0xFFFFFFFF))},
        {"exchange a list", bad(QStringLiteral("sentExchange"), QCborArray{QStringLiteral("K1ZZ")})},
        {"exchange null", bad(QStringLiteral("receivedExchange"), QCborValue(nullptr))},
        {"exchange empty", exchange(QCborMap())},
        {"exchange of another class",
         exchange(QCborMap{{QStringLiteral("fields"), QCborArray{1}}, {QStringLiteral("$class"), QStringLiteral("X")}})},
        {"exchange class null", exchange(QCborMap{{QStringLiteral("$class"), QCborValue(nullptr)}})},
        {"exchange class undefined", exchange(QCborMap{{QStringLiteral("$class"), QCborValue()}})},
        {"exchange fields null", exchange(QCborMap{{QStringLiteral("fields"), QCborValue(nullptr)}})},
        {"exchange fields undefined", exchange(QCborMap{{QStringLiteral("fields"), QCborValue()}})},
        {"exchange fields a map", exchange(QCborMap{{QStringLiteral("fields"), QCborMap()}})},
        {"a number in the fields", exchange(QCborMap{{QStringLiteral("fields"), QCborArray{QStringLiteral("A"), 1}}})},
        {"a caret then a number",
         exchange(QCborMap{{QStringLiteral("fields"), QCborArray{QStringLiteral("N2^QXZ"), 1}}})},
        {"a number then a caret",
         exchange(QCborMap{{QStringLiteral("fields"), QCborArray{1, QStringLiteral("N2^QXZ")}}})},
        {"few fields, empty texts",
         exchange(QCborMap{{QStringLiteral("fields"), QCborArray{QString(), QStringLiteral("B")}}})},
        {"fourteen fields, a caret past twelve", [] {
             QCborArray f;
             for (int i = 0; i < 13; ++i)
                 f.append(QStringLiteral("f%1").arg(i));
             f.append(QStringLiteral("^"));
             return QCborMap{{QStringLiteral("fields"), f}};
         }().toCborValue().toCbor()},
        {"not a map", QCborValue(QCborArray{1, 2}).toCbor()},
        {"truncated", whole.left(whole.size() - 3)},
        {"bytes after the record", whole + QByteArray::fromHex("ff1c")},
        {"a text not UTF-8", bad(QStringLiteral("notes"), QStringLiteral("zz~zz")).replace("zz~zz", QByteArray::fromHex("7ac3287a7a"))},
        {"a key not UTF-8", mapOf(good).replace("notes", QByteArray::fromHex("6e6fedb080"))},
        {"too large", QByteArray(TransientQso::kMaxArchiveBytes + 1, '\0')},
        {"nested too deep", bad(QStringLiteral("notes"), raw("818181818181818181818181818181818181818181818181818181818181818101"))},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tree's reading is the reference. A deliberate change to what is accepted has to be
        // made in both readers, or the cases it touches fail here.
        EXPECT_EQ(readAsStream(c.bytes), readAsTree(c.bytes));
    }
    // Keys and texts in chunks (indefinite lengths) read as whole ones: the notes last, in
    // chunks, after the other keys.
    QByteArray chunked;
    {
        QCborStreamWriter w(&chunked);
        // Announces all the pairs although the loop writes one fewer; the pair appended by hand
        // afterwards makes up the count. A map of fixed length has no end mark, so none is
        // written.
        w.startMap(quint64(good.size()));
        for (const auto& [k, v] : good) {
            // Left out here because QCborStreamWriter's append() would write the key and the text
            // whole, not in chunks.
            if (k.toString() == QLatin1String("notes"))
                continue;
            k.toCbor(w);
            v.toCbor(w);
        }
    }
    chunked.append(QByteArray::fromHex("7f626e6f63746573ff" "7f6178627a79ff"));
    EXPECT_EQ(readAsStream(chunked), readAsTree(chunked));
    // Equal results alone could mean that both refused the record. This shows it was accepted and
    // the chunks of the notes were joined in order.
    EXPECT_NE(readAsStream(chunked).find("notes \"xzy\""), std::string::npos) << readAsStream(chunked);
}
