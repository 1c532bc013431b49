// The bytes of a QSO list packet: written QSO by QSO, they are the very bytes of the packet's
// whole tree written at once, so stations of either kind read each other's lists.
#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QTimeZone>
#include <QUuid>

#include "net/QuorvelNetPackets.h"

using namespace QuorvelNetPackets;

namespace {
// Checks that the streaming packet writer and reader behave exactly like code that handles the
// whole CBOR tree at once. The first test encodes lists with encodeQsos(), compares them byte for
// byte with asOneTree() and decodes them again. The second builds packets with chosen faults and
// checks the kind of failure and its exact reason, which shows the order in which the reader
// judges them. The QSOs vary with their index, so that a list holds odd and even modes, empty and
// filled notes and a text with a character of more than one byte.
TransientQso qso(int i)
{
    TransientQso q;
    q.identifier = QUuid::createUuid();
    q.timeStamp = QDateTime(QDate(2026, 11, 28), QTime(12, i % 60, i % 7), QTimeZone::utc());
    q.setTransmitFrequency(7025000 + quint64(i) * 100);
    q.mainReceiveFrequency = 7025000;
    q.subReceiveFrequency = quint64(i % 2) * 14025000;
    q.setModeKeepingReports(i % 2 ? QStringLiteral("CW") : QStringLiteral("USB"));
    q.receivedExchange.setCall(QStringLiteral("DL%1ABC").arg(i));
    q.receivedExchange.setSerial(QString::number(i + 1));
    q.sentExchange.setSerial(QString::number(i + 100));
    q.operatorCall = QStringLiteral("K1ZZ");
    q.stationName = QStringLiteral("Station ü");
    q.notes = i % 3 ? QString() : QStringLiteral("a note");
    q.flags = quint32(i);
    return q;
}

// The reference the streamed bytes are measured against. It builds the complete tree and leaves
// the encoding to Qt.
QByteArray asOneTree(Tag tag, const QList<TransientQso>& qsos, const QuorvelPeerID* replier)
{
    QCborArray list;
    for (const TransientQso& q : qsos) {
        QCborMap m = q.toCbor();
        // QCborMap keeps the order of insertion, so the class comes after the fields. The
        // streaming writer has to put it in the same place for the bytes to be equal.
        m.insert(QStringLiteral("$class"), QStringLiteral("TransientQso"));
        list.append(m);
    }
    QCborArray root{qint64(tag), list};
    // The station is a third element only when there is one; without it the root has two elements,
    // not a null in third place.
    if (replier)
        root.append(replier->toCbor());
    return QCborValue(root).toCbor();
}
} // namespace

// The sizes 0, 1 and 31 matter because CBOR writes a count up to 23 inside the first byte of the
// array, while 31 needs a second byte.
TEST(QuorvelNetPackets, QsoListsAreTheBytesOfTheWholeTree)
{
    const QuorvelPeerID peer{QUuid::createUuid(), QStringLiteral("Station B")};
    QList<TransientQso> qsos;
    for (int i = 0; i < 30; ++i)
        qsos.append(qso(i));
    qsos.append(TransientQso()); // no identifier, no time: keys left out
    struct Case {
        Tag tag;
        qsizetype count;
        const QuorvelPeerID* replier;
    };
    for (const Case& c : {Case{kDeleteQsos, 0, nullptr}, Case{kDeleteQsos, 1, nullptr},
                          Case{kReplaceAllQsos, qsos.size(), nullptr}, Case{kMergeReply, 0, &peer},
                          Case{kMergeReply, qsos.size(), &peer}}) {
        const QList<TransientQso> some = qsos.mid(0, c.count);
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << ", " << c.count << " QSOs");
        const QByteArray bytes = encodeQsos(c.tag, some, c.replier);
        EXPECT_EQ(bytes, asOneTree(c.tag, some, c.replier));
        const Decoded d = decode(bytes);
        // Equal bytes alone would not show that the reader accepts them, so each list is also read
        // back and counted.
        ASSERT_EQ(d.failure, Failure::none) << d.reason.toStdString();
        EXPECT_EQ(d.packet->qsos.size(), some.size());
    }
}

// A list is read record by record from the stream, yet refused as the whole tree was: bytes that
// cannot be read anywhere come first, then the root's shape, then the list's length, then the
// first record refused (its class before its fields, its fields in a fixed order).
TEST(QuorvelNetPackets, ListsAreRefusedAsTheirWholeTreeWas)
{
    const QuorvelPeerID peer{QUuid::createUuid(), QStringLiteral("Station B")};
    const TransientQso good = qso(1);
    // Makes a record that is valid except for the given changes. They are inserted last, and
    // insert() on an existing key replaces its value without moving it, so the order of the keys
    // stays the same. With classLast false the class stands before the fields.
    auto record = [&](const QList<std::pair<QString, QCborValue>>& changes, bool classLast = true) {
        QCborMap m = good.toCbor();
        QCborMap out;
        if (!classLast)
            out.insert(QStringLiteral("$class"), QStringLiteral("TransientQso"));
        for (auto it = m.begin(); it != m.end(); ++it)
            out.insert(it.key(), it.value());
        if (classLast)
            out.insert(QStringLiteral("$class"), QStringLiteral("TransientQso"));
        for (const auto& [k, v] : changes)
            out.insert(k, v);
        return out;
    };
    auto root = [](const QCborArray& items) { return QCborValue(items).toCbor(); };
    const QCborMap ok = record({});
    // A single QSO's packet is written straight as well.
    EXPECT_EQ(encodeQso(kAddQso, good), root({kAddQso, ok}));
    // Identifier and time are cleared explicitly, so the single-QSO writer also meets a record
    // with nothing to write for them.
    TransientQso bare;
    bare.identifier = QUuid();
    bare.timeStamp = QDateTime();
    QCborMap bareMap = bare.toCbor();
    bareMap.insert(QStringLiteral("$class"), QStringLiteral("TransientQso"));
    EXPECT_EQ(encodeQso(kChangeQso, bare), root({kChangeQso, bareMap}));
    // An indefinite-length list, its records counted as they come.
    auto longList = [&](qsizetype n, const QByteArray& firstItem) {
        // The list carries no count in its head, so the reader knows its length only by going
        // through it. firstItem and n - 1 one-byte zeros make n elements, and the station follows
        // as the third element of the root.
        QByteArray b = QByteArray::fromHex("830a9f") + firstItem;
        b.append(QByteArray(n - 1, '\x00'));
        b.append('\xff');
        return b + QCborValue(peer.toCbor()).toCbor();
    };
    // Already encoded, because longList() joins bytes and not CBOR values.
    const QByteArray badFlags = QCborValue(record({{QStringLiteral("flags"), QStringLiteral("7")}})).toCbor();
    struct Case {
        const char* what;
        QByteArray bytes;
        Failure failure;
        const char* reason;
        qsizetype qsos;
    };
    // Several cases hold two faults at once, and the expected reason tells which is judged first.
    // With flags and identifier both wrong, identifier is named. With 100001 elements the length
    // is named although the first record is bad, while at exactly 100000 that record is. An add
    // packet expects 0 because its single QSO is not counted in qsos.
    const Case cases[] = {
        {"an indefinite root with more elements",
         QByteArray::fromHex("9f07") + QCborValue(QCborArray{ok, ok}).toCbor() + QByteArray::fromHex("00ff"),
         Failure::none, "", 2},
        {"extra elements", root({kAddQso, ok, 1, QStringLiteral("x")}), Failure::none, "", 0},
        {"a refused record, then bytes that cannot be read",
         root({kDeleteQsos, QCborArray{record({{QStringLiteral("flags"), -1}}), ok}}).chopped(3) + "\x62\xc3\x28",
         Failure::unreadable, "The archive cannot be read.", 0},
        {"a refused record, then trailing bytes",
         root({kDeleteQsos, QCborArray{record({{QStringLiteral("flags"), -1}})}}) + QByteArray(1, '\0'),
         Failure::unreadable, "The archive cannot be read.", 0},
        {"one element of an unknown tag", root({12}), Failure::malformed, "", 0},
        {"a tag above qint64", QByteArray::fromHex("821bffffffffffffffff80"), Failure::malformed, "", 0},
        {"the class before the fields",
         root({kAddQso, record({{QStringLiteral("flags"), QStringLiteral("7")},
                                {QStringLiteral("$class"), QStringLiteral("Activity")}})}),
         Failure::invalid, "the payload is not a TransientQso", 0},
        {"the class first, a field refused",
         root({kChangeQso, record({{QStringLiteral("mode"), 1}}, false)}), Failure::invalid,
         "The value for \"mode\" is not a text.", 0},
        {"the first field in order refused",
         root({kReplaceAllQsos, QCborArray{ok, record({{QStringLiteral("flags"), -1}, {QStringLiteral("identifier"), 1}})}}),
         Failure::invalid, "The value for \"identifier\" is not an identifier.", 0},
        {"the first record refused counts",
         root({kReplaceAllQsos,
               QCborArray{ok, QStringLiteral("x"), record({{QStringLiteral("notes"), QString(1001, u'n')}})}}),
         Failure::invalid, "the payload is not a TransientQso", 0},
        {"a text over its cap",
         root({kReplaceAllQsos, QCborArray{ok, record({{QStringLiteral("notes"), QString(1001, u'n')}})}}),
         Failure::invalid, "the notes is longer than 1000 characters", 0},
        {"a caret in an exchange",
         root({kAddQso, record({{QStringLiteral("sentExchange"),
                                 QCborMap{{QStringLiteral("fields"), QCborArray{QStringLiteral("^")}}}}})}),
         Failure::invalid, "An exchange text contains \"^\".", 0},
        {"a list too long, its first record refused", longList(kMaxQsos + 1, badFlags), Failure::invalid,
         "the list holds more than 100000 QSOs", 0},
        {"a list at its cap, its first record refused", longList(kMaxQsos, badFlags), Failure::invalid,
         "The value for \"flags\" is not an integer.", 0},
        {"a refused list and no station", root({kMergeReply, QCborArray{QStringLiteral("x")}}), Failure::invalid,
         "the payload is not a TransientQso", 0},
        {"a refused list and a station", root({kMergeReply, QCborArray{QStringLiteral("x")}, peer.toCbor()}),
         Failure::invalid, "the payload is not a TransientQso", 0},
        {"a list and no station", root({kMergeReply, QCborArray{ok}}), Failure::invalid,
         "the merge reply names no station", 0},
        {"a list and a station that is none", root({kMergeReply, QCborArray{ok}, 5}), Failure::invalid,
         "the merge reply names no station", 0},
        {"a list and a station", root({kMergeReply, QCborArray{ok, ok}, peer.toCbor()}), Failure::none, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(d.failure, c.failure);
        // The whole text is compared, so a case with an empty reason also requires that none is
        // given.
        EXPECT_EQ(d.reason.toStdString(), c.reason);
        if (c.failure == Failure::none) {
            ASSERT_TRUE(d.packet);
            EXPECT_EQ(d.packet->qsos.size(), c.qsos);
        } else {
            // A refused packet gives no result at all, so records read before the fault are not
            // handed on.
            EXPECT_FALSE(d.packet);
        }
    }
}
