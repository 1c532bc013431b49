// The network's packets: every tag written and read back equal; bytes that are no packet, or a
// packet whose payload breaks its schema or caps, are refused whole with the reason kept.
#include <gtest/gtest.h>

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QTimeZone>
#include <QUuid>

#include "net/QuorvelNetPackets.h"

using namespace QuorvelNetPackets;

namespace {
// Varies just the call, the minute and a fresh identifier, so sampleQso("W9XYZ", 2) is a CW QSO of
// 12:02 UTC. sameQso compares the fields filled here; a field added to one needs adding to the
// other, or its loss goes unnoticed.
TransientQso sampleQso(const QString& call, int minute = 0)
{
    TransientQso q;
    q.identifier = QUuid::createUuid();
    q.timeStamp = QDateTime(QDate(2026, 11, 28), QTime(12, minute), QTimeZone::utc());
    q.setTransmitFrequency(14025000);
    q.mainReceiveFrequency = 14025000;
    q.setModeKeepingReports(QStringLiteral("CW"));
    q.receivedExchange.setCall(call);
    q.receivedExchange.setSerial(QStringLiteral("001"));
    q.sentExchange.setSerial(QStringLiteral("012"));
    q.operatorCall = QStringLiteral("K1ZZ");
    q.stationName = QStringLiteral("A");
    q.notes = QStringLiteral("note");
    q.flags = 0x15;
    return q;
}

// The two run frequencies differ by 100, so a reader that swapped them would fail the equality
// check on the whole status.
PeerInformation sampleStatus()
{
    PeerInformation p;
    p.peerHostName = QStringLiteral("A");
    p.timestamp = QDateTime(QDate(2026, 11, 28), QTime(12, 0, 5), QTimeZone::utc());
    p.operatingMode = 2;
    p.keyboardFocus = 1;
    p.transmitFocus = 1;
    p.runReceiveFrequency = 14025000;
    p.runTransmitFrequency = 14025100;
    p.runMode = QStringLiteral("CW");
    p.pounceReceiveFrequency = 7010000;
    p.pounceTransmitFrequency = 7010000;
    p.pounceMode = QStringLiteral("CW");
    p.lastTenRate = 120.5;
    p.lastTenQsoPointRate = 300;
    p.contestName = QStringLiteral("CQ World Wide WPX Contest CW");
    p.contestStartTime = QDateTime(QDate(2026, 5, 30), QTime(0, 0), QTimeZone::utc());
    p.contestEndTime = QDateTime(QDate(2026, 6, 1), QTime(0, 0), QTimeZone::utc());
    // The top bit is set, so the value exceeds the largest signed 64-bit integer, which is what a
    // QCborValue integer holds. The hash has to come back with all 64 bits, whatever form it
    // travels in.
    p.hashOfQSOs = 0xFEDCBA9876543210ull;
    return p;
}

// Sits on a sample QSO and fills five fields of its own, which sameQso does not look at; the
// round-trip test compares those one by one.
Activity sampleActivity()
{
    Activity a(sampleQso(QStringLiteral("DL1ABC")));
    a.sourceCall = QStringLiteral("K1ZZ");
    a.info = QStringLiteral("599 14");
    a.signalLevel = 12;
    a.spottedByMe = true;
    a.bearing = 45;
    return a;
}

bool sameQso(const TransientQso& a, const TransientQso& b)
{
    return a.identifier == b.identifier && a.timeStamp == b.timeStamp && a.transmitFrequency() == b.transmitFrequency() &&
           a.mainReceiveFrequency == b.mainReceiveFrequency && a.mode() == b.mode() &&
           a.receivedExchange.call() == b.receivedExchange.call() &&
           a.receivedExchange.serial() == b.receivedExchange.serial() &&
           a.sentExchange.serial() == b.sentExchange.serial() && a.operatorCall == b.operatorCall &&
           a.stationName == b.stationName && a.notes == b.notes && a.flags == b.flags;
}

// The check is non-fatal, so a refused packet is reported with its reason and an empty Packet
// comes back. The caller's comparisons then fail in the ordinary way, where reading an absent
// optional would be undefined.
Packet roundTrip(const QByteArray& bytes)
{
    const Decoded d = decode(bytes);
    EXPECT_EQ(d.failure, Failure::none) << d.reason.toStdString();
    return d.packet.value_or(Packet{});
}

QByteArray rawPacket(const QCborArray& root)
{
    return QCborValue(root).toCbor();
}

// Adds the class name, which decode looks for: the wrongClass case below differs from a good QSO
// in nothing else and is refused.
QCborMap qsoMap(const TransientQso& q)
{
    QCborMap m = q.toCbor();
    m.insert(QStringLiteral("$class"), QStringLiteral("TransientQso"));
    return m;
}
} // namespace

TEST(QuorvelNetPackets, EveryTagReadsBackAsItWasWritten)
{
    const QuorvelPeerID peer{QUuid::createUuid(), QStringLiteral("Station B")};
    // Call and minute differ per entry, so the index-by-index comparison below also catches a list
    // that comes back in another order.
    const QList<TransientQso> three{sampleQso(QStringLiteral("K1ABC"), 1), sampleQso(QStringLiteral("W9XYZ"), 2),
                                    sampleQso(QStringLiteral("JA1AA"), 3)};

    EXPECT_EQ(roundTrip(encodeText(kGab, QStringLiteral("A: hello"))).text, QStringLiteral("A: hello"));
    EXPECT_EQ(roundTrip(encodeText(kPartnerPrompt, QStringLiteral("K1ABC"))).text, QStringLiteral("K1ABC"));
    EXPECT_EQ(roundTrip(encodePeerInformation(sampleStatus())).status, sampleStatus());
    for (Tag tag : {kAddActivity, kChangeActivity, kDeleteActivity}) {
        const Packet p = roundTrip(encodeActivity(tag, sampleActivity()));
        EXPECT_EQ(p.tag, tag);
        EXPECT_TRUE(sameQso(p.activity, sampleActivity()));
        EXPECT_EQ(p.activity.sourceCall, sampleActivity().sourceCall);
        EXPECT_EQ(p.activity.info, sampleActivity().info);
        EXPECT_EQ(p.activity.signalLevel, sampleActivity().signalLevel);
        EXPECT_EQ(p.activity.spottedByMe, true);
        EXPECT_EQ(p.activity.bearing, sampleActivity().bearing);
    }
    for (Tag tag : {kAddQso, kChangeQso}) {
        const Packet p = roundTrip(encodeQso(tag, three.first()));
        EXPECT_EQ(p.tag, tag);
        EXPECT_TRUE(sameQso(p.qso, three.first()));
    }
    for (Tag tag : {kDeleteQsos, kReplaceAllQsos}) {
        const Packet p = roundTrip(encodeQsos(tag, three));
        // Stops on a wrong count, because at(i) on a shorter list would go out of range.
        ASSERT_EQ(p.qsos.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(sameQso(p.qsos.at(i), three.at(i)));
    }
    const Packet request = roundTrip(encodeMergeRequest(peer));
    EXPECT_EQ(request.tag, kMergeRequest);
    EXPECT_EQ(request.peer, peer);
    const Packet reply = roundTrip(encodeQsos(kMergeReply, three, &peer));
    EXPECT_EQ(reply.tag, kMergeReply);
    EXPECT_EQ(reply.peer, peer);
    EXPECT_EQ(reply.qsos.size(), 3);
    const Packet empty = roundTrip(encodeQsos(kMergeReply, {}, &peer));
    EXPECT_TRUE(empty.qsos.isEmpty());

    // encodePacket writes each tag as its own encoder does.
    Packet p;
    // The merge reply is the tag tried here, since it uses both the QSO list and the peer. The
    // comparison is byte for byte, not on decoded fields.
    p.tag = kMergeReply;
    p.qsos = three;
    p.peer = peer;
    EXPECT_EQ(encodePacket(p), encodeQsos(kMergeReply, three, &peer));
}

// The kinds of failure go from the outside in: bytes that do not form exactly one CBOR item are
// unreadable, a root that is not an array with a numeric tag and a payload is malformed, a number
// outside the known tags is unknownTag, and a bad payload is invalid.
TEST(QuorvelNetPackets, BadInputIsRefusedWhole)
{
    const TransientQso good = sampleQso(QStringLiteral("K1ABC"));
    QCborMap flagsAsText = qsoMap(good);
    flagsAsText.insert(QStringLiteral("flags"), QStringLiteral("21"));
    QCborMap caretInExchange = qsoMap(good);
    // toMap and toArray hand out copies, so a change to the inner list must be inserted back level
    // by level: fields into received, received into the QSO. Without either insert the packet
    // would still be good.
    QCborMap received = caretInExchange.value(QStringLiteral("receivedExchange")).toMap();
    QCborArray fields = received.value(QStringLiteral("fields")).toArray();
    fields[1] = QStringLiteral("5^99");
    received.insert(QStringLiteral("fields"), fields);
    caretInExchange.insert(QStringLiteral("receivedExchange"), received);
    QCborMap longNotes = qsoMap(good);
    longNotes.insert(QStringLiteral("notes"), QString(1001, u'x'));
    QCborMap wrongClass = qsoMap(good);
    wrongClass.insert(QStringLiteral("$class"), QStringLiteral("Activity"));
    // The count is judged before any QSO is read: small items keep the case quick.
    QCborArray tooMany;
    for (int i = 0; i < kMaxQsos + 1; ++i)
        tooMany.append(0);
    const QCborMap one = qsoMap(good);
    // A list of exchange texts that claims two billion entries and breaks off after its first text
    // with a byte that is no item: the reading stops there (it once read the dead end forever).
    QByteArray brokenFields = QCborValue(QCborMap{{QStringLiteral("$class"), QStringLiteral("Exchange")}}).toCbor();
    // The one-entry map starts with a1; a2 makes it announce two entries, and the second is
    // appended by hand. In 9a7fffffff, 9a opens an array with a 32-bit count, here 2,147,483,647.
    // After the single text comes ff, the break code, which is no item in an array of fixed count.
    brokenFields[0] = char(0xa2);
    brokenFields += QCborValue(QStringLiteral("fields")).toCbor() + QByteArray::fromHex("9a7fffffff") +
                    QCborValue(QStringLiteral("K1ABC")).toCbor() + QByteArray::fromHex("ffff");
    // 82 opens an array of two and 05 is its tag, so the QSO's map header sits at byte 2. It is
    // raised from a1 to a2 in the same way, to make room for the receivedExchange entry that
    // carries the broken list.
    QByteArray stuckAfterText = QByteArray::fromHex("8205") + QCborValue(QCborMap{{QStringLiteral("$class"), QStringLiteral("TransientQso")}}).toCbor();
    stuckAfterText[2] = char(0xa2);
    stuckAfterText += QCborValue(QStringLiteral("receivedExchange")).toCbor() + brokenFields;

    struct Case {
        const char* name;
        QByteArray bytes;
        Failure failure;
    };
    const QList<Case> cases{
        {"not CBOR", QByteArray("\xff\xfe garbage", 10), Failure::unreadable},
        {"empty", QByteArray(), Failure::unreadable},
        {"a text list that breaks off", stuckAfterText, Failure::unreadable},
        {"trailing bytes", encodeText(kGab, QStringLiteral("x")) + QByteArray(1, '\0'), Failure::unreadable},
        {"a map root", QCborValue(QCborMap{{0, 1}}).toCbor(), Failure::malformed},
        {"a one-element array", rawPacket({5}), Failure::malformed},
        {"a text tag", rawPacket({QStringLiteral("5"), qsoMap(good)}), Failure::malformed},
        {"tag 12", rawPacket({12, QStringLiteral("x")}), Failure::unknownTag},
        {"tag -1", rawPacket({-1, QStringLiteral("x")}), Failure::unknownTag},
        {"flags as text", rawPacket({kAddQso, flagsAsText}), Failure::invalid},
        {"^ in an exchange", rawPacket({kAddQso, caretInExchange}), Failure::invalid},
        {"notes over 1,000 characters", rawPacket({kChangeQso, longNotes}), Failure::invalid},
        {"a QSO of another class", rawPacket({kAddQso, wrongClass}), Failure::invalid},
        {"a QSO that is a text", rawPacket({kAddQso, QStringLiteral("K1ABC")}), Failure::invalid},
        {"100,001 QSOs", rawPacket({kReplaceAllQsos, tooMany}), Failure::invalid},
        {"a list holding a text", rawPacket({kDeleteQsos, QCborArray{one, QStringLiteral("x")}}), Failure::invalid},
        {"a partner prompt that is no call", rawPacket({kPartnerPrompt, QStringLiteral("hello world")}),
         Failure::invalid},
        {"a partner prompt that is a number", rawPacket({kPartnerPrompt, 5}), Failure::invalid},
        {"a chat line over 1,000 characters", rawPacket({kGab, QString(1001, u'a')}), Failure::invalid},
        {"a merge reply without its station", rawPacket({kMergeReply, QCborArray{one}}), Failure::invalid},
        {"a merge request naming nobody", rawPacket({kMergeRequest, QStringLiteral("B")}), Failure::invalid},
        {"a status of another class", rawPacket({kPeerInformation, qsoMap(good)}), Failure::invalid},
        {"an activity whose call is no call", rawPacket({kAddActivity, [&] {
             // Unpacks and rebuilds the copies level by level as above. Entry 0 of fields is the
             // call, and markup in it is refused rather than stripped.
             QCborMap m = sampleActivity().toCbor();
             m.insert(QStringLiteral("$class"), QStringLiteral("Activity"));
             QCborMap r = m.value(QStringLiteral("receivedExchange")).toMap();
             QCborArray f = r.value(QStringLiteral("fields")).toArray();
             f[0] = QStringLiteral("<b>x</b>");
             r.insert(QStringLiteral("fields"), f);
             m.insert(QStringLiteral("receivedExchange"), r);
             return m;
         }()}),
         Failure::invalid},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(d.failure, c.failure) << c.name;
        // Refused whole means no packet at all, not even one with the parts that could be read.
        EXPECT_FALSE(d.packet) << c.name;
        if (c.failure == Failure::invalid)
            EXPECT_FALSE(d.reason.isEmpty()) << c.name;
    }
}

TEST(QuorvelNetPackets, ChatLinesLoseControlCharactersAndStopAt500)
{
    // BEL, ESC, CR and LF go, while the printable rest of the escape sequence, [2J, stays: eight
    // characters are left.
    EXPECT_EQ(cleanChatText(QStringLiteral("he\x07l\x1b[2Jlo\r\n")), QStringLiteral("hel[2Jlo"));
    EXPECT_EQ(cleanChatText(QStringLiteral("<b>x</b>")), QStringLiteral("<b>x</b>"));
    // An overlong text is cut here, not refused: 800 characters become kMaxChatLength. decode has
    // a limit of its own, above which 1,001 characters make the packet invalid.
    EXPECT_EQ(cleanChatText(QString(800, u'a')).size(), kMaxChatLength);
    // A received line is cleaned as it is read.
    const Decoded d = decode(rawPacket({kGab, QStringLiteral("B: a\u202Eb\x01")}));
    ASSERT_TRUE(d.packet);
    EXPECT_EQ(d.packet->text, QStringLiteral("B: ab"));
}
