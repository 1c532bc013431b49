// The stored exchange and the keyed archives of the exchange, the QSO, the band-map activity and
// the multiplier record, from arbitrary bytes. The first byte picks the reader; the rest is its
// input. Whatever a reader accepts must survive its own writer: encoding the decoded value and
// decoding that again gives the same encoding (decode of encode equals the value). The QSO record,
// read straight from the stream, reads every input as the tree of the whole input does.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <QTimeZone>
#include <QUuid>

#include "model/Activity.h"
#include "model/Exchange.h"
#include "model/MultiplierInfo.h"
#include "model/TransientQso.h"
#include "platform/KeyedArchive.h"
#include "support/FuzzEnvironment.h"

namespace {

template <typename Decode, typename Encode>
void roundTrip(const QByteArray& input, Decode decode, Encode encode, const char* what)
{
    QLError error;
    auto first = decode(input, &error);
    if (!first)
        return;
    const QByteArray encoded = encode(*first);
    auto second = decode(encoded, &error);
    FUZZ_CHECK(second, QStringLiteral("%1: its own archive is refused: %2")
                           .arg(QLatin1String(what), error.recoverySuggestion));
    FUZZ_CHECK(encode(*second) == encoded, QStringLiteral("%1: the archive changes on a second round")
                                               .arg(QLatin1String(what)));
}

// The QSO record is read straight from the stream; the tree of the whole input (the map form)
// must read every input the same way: the same QSO, or the same refusal. And the record written
// straight is the map form's bytes.
void sameAsTree(const QByteArray& input)
{
    const QString qsoClass = QStringLiteral("TransientQso");
    QLError streamError, treeError;
    const auto streamed = TransientQso::unarchive(input, &streamError);
    std::optional<TransientQso> tree;
    if (const auto map = KeyedArchive::decode(input, qsoClass, &treeError, TransientQso::kMaxArchiveBytes))
        tree = TransientQso::fromCbor(*map, &treeError);
    FUZZ_CHECK(bool(streamed) == bool(tree), QStringLiteral("TransientQso: read as a stream %1, as a tree %2")
                                                 .arg(QLatin1String(streamed ? "accepted" : "refused"), QLatin1String(tree ? "accepted" : "refused")));
    if (!streamed) {
        FUZZ_CHECK(streamError.description == treeError.description &&
                       streamError.recoverySuggestion == treeError.recoverySuggestion,
                   QStringLiteral("TransientQso: refused as a stream (%1), as a tree (%2)")
                       .arg(streamError.recoverySuggestion, treeError.recoverySuggestion));
        return;
    }
    FUZZ_CHECK(streamed->archive() == KeyedArchive::encode(qsoClass, streamed->toCbor()),
               QStringLiteral("TransientQso: the record written straight is not the map form"));
    FUZZ_CHECK(streamed->archive() == tree->archive() && streamed->timeStamp.timeSpec() == tree->timeStamp.timeSpec(),
               QStringLiteral("TransientQso: read as a stream and as a tree to other values"));
    for (int f = 0; f < Exchange::kFieldCount; ++f)
        FUZZ_CHECK(streamed->sentExchange.text(Exchange::Field(f)).isNull() ==
                           tree->sentExchange.text(Exchange::Field(f)).isNull() &&
                       streamed->receivedExchange.text(Exchange::Field(f)).isNull() ==
                           tree->receivedExchange.text(Exchange::Field(f)).isNull(),
                   QStringLiteral("TransientQso: an empty exchange text read otherwise"));
}
} // namespace

namespace {
// The seed corpus: values of each kind made through the writers (QL_FUZZ_WRITE_SEEDS=folder).
void writeSeeds(const QString& folder)
{
    const auto seed = [&](const QString& name, char kind, const QByteArray& bytes) {
        FuzzEnvironment::writeFile(folder + u'/' + name, QByteArray(1, kind) + bytes);
    };
    Exchange e;
    e.setCall(QStringLiteral("K1ABC"));
    e.setReport(QStringLiteral("599"));
    e.setSerial(QStringLiteral("0042"));
    e.setInfo(QStringLiteral("MA"));
    e.setName(QStringLiteral("Jürgen"));
    seed(QStringLiteral("stored_exchange"), 0, e.exchangeAsData());
    seed(QStringLiteral("stored_exchange_latin1"), 0, QByteArray("K1ABC^^^^^M\xe4^^^^599^1^05"));
    seed(QStringLiteral("exchange"), 1, e.archive());

    TransientQso q;
    q.identifier = QUuid::fromString(QStringLiteral("{6f1c1c52-0c7e-4a3c-9f7e-2b1b8d8a0001}"));
    q.timeStamp = QDateTime(QDate(2026, 12, 12), QTime(0, 1), QTimeZone::utc());
    q.setTransmitFrequency(14025000);
    q.mainReceiveFrequency = 14025000;
    q.setMode(QStringLiteral("CW"));
    q.receivedExchange = e;
    q.sentExchange.setCall(QStringLiteral("W3HQ"));
    q.notes = QStringLiteral("note");
    q.operatorCall = QStringLiteral("K1ABC");
    q.stationName = QStringLiteral("W3HQ-0");
    q.setIsPounceQso(true);
    seed(QStringLiteral("qso"), 2, q.archive());

    Activity a(q);
    a.sourceCall = QStringLiteral("DL1XYZ");
    a.info = QStringLiteral("CQ 25 WPM");
    a.signalLevel = 12.5;
    a.bearing = 271;
    seed(QStringLiteral("activity"), 3, a.archive());

    MultiplierInfo m;
    m.code = QStringLiteral("DL");
    m.prefix = QStringLiteral("DL");
    m.name = QStringLiteral("Germany");
    m.cqZone = 14;
    m.ituZone = 28;
    m.continent = QStringLiteral("EU");
    m.latitude = 51;
    m.longitude = -10;
    m.utOffset = -1;
    m.isWaeCountry = true;
    seed(QStringLiteral("multiplier"), 4, m.archive());

    // Deeply nested headers (about 3 KB): each must be refused or read within milliseconds.
    seed(QStringLiteral("nested_arrays"), 2, QByteArray(3072, char(0x81)));
    seed(QStringLiteral("nested_maps"), 4, QByteArray("\xa1\x60", 2).repeated(1536));
    seed(QStringLiteral("nested_tags"), 1, QByteArray(3072, char(0xc6)));
    seed(QStringLiteral("nested_indefinite"), 3, QByteArray(3072, char(0x9f)));
    seed(QStringLiteral("nested_maps_of_25"), 2, QByteArray(3072, char(0xb9)));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    if (qEnvironmentVariableIsSet("QL_FUZZ_WRITE_SEEDS")) {
        writeSeeds(qEnvironmentVariable("QL_FUZZ_WRITE_SEEDS"));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 5) {
    case 0: {
        // The stored form: twelve texts joined by "^". What it reads, it writes back as read
        // (for UTF-8 input), and reading that again gives the same texts.
        const Exchange e(input);
        const QByteArray stored = e.exchangeAsData();
        const Exchange again(stored);
        FUZZ_CHECK(again.exchangeAsData() == stored, QStringLiteral("stored exchange changes on a second round"));
        for (int f = 0; f < Exchange::kFieldCount; ++f)
            FUZZ_CHECK(again.text(Exchange::Field(f)) == e.text(Exchange::Field(f)),
                       QStringLiteral("stored exchange field %1 changes").arg(f));
        break;
    }
    case 1:
        roundTrip(
            input, [](const QByteArray& d, QLError* e) { return Exchange::unarchive(d, e); },
            [](const Exchange& v) { return v.archive(); }, "Exchange");
        break;
    case 2:
        sameAsTree(input);
        roundTrip(
            input, [](const QByteArray& d, QLError* e) { return TransientQso::unarchive(d, e); },
            [](const TransientQso& v) { return v.archive(); }, "TransientQso");
        break;
    case 3:
        roundTrip(
            input, [](const QByteArray& d, QLError* e) { return Activity::unarchive(d, e); },
            [](const Activity& v) { return v.archive(); }, "Activity");
        break;
    case 4:
        roundTrip(
            input, [](const QByteArray& d, QLError* e) { return MultiplierInfo::unarchive(d, e); },
            [](const MultiplierInfo& v) { return v.archive(); }, "MultiplierInfo");
        break;
    }
    return 0;
}
