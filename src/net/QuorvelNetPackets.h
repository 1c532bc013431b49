#pragma once
// The packets of the multi-operator network. A packet is one CBOR array: [tag, payload] and, in
// a merge reply, the replying station's peer ID as a third element. Records travel as their
// keyed archives ({"$class": name, key: value ...}). Reading is strict: a value of another
// type, a text over its cap, "^" in an exchange, a list over 100,000 QSOs or a partner call
// that is no call refuses the whole packet, so nothing of it is applied.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "model/Activity.h"
#include "model/TransientQso.h"
#include "net/PeerInformation.h"
#include "net/QuorvelNetSession.h"

namespace QuorvelNetPackets {

enum Tag : qint64 {
    kGab = 0,             // chat line "NAME: text"
    kPeerInformation = 1, // status record
    kAddActivity = 2,
    kChangeActivity = 3,
    kDeleteActivity = 4,
    kAddQso = 5,
    kChangeQso = 6,
    kDeleteQsos = 7,
    kPartnerPrompt = 8,   // a call
    kMergeRequest = 9,    // the requesting station's peer ID
    kMergeReply = 10,     // every QSO of the replying station, its peer ID third
    kReplaceAllQsos = 11, // every QSO of the merged log
};

inline constexpr qsizetype kMaxTextLength = 1000;  // any text of a record
inline constexpr qsizetype kMaxChatLength = 500;   // a chat line
inline constexpr qsizetype kMaxQsos = 100000;      // QSOs of one list
// The largest packet read (a frame's limit).
inline constexpr qsizetype kMaxPacketBytes = qsizetype(64) * 1024 * 1024;

struct Packet {
    qint64 tag = -1;
    QString text;              // 0: the chat line; 8: the partner's call
    PeerInformation status;    // 1
    Activity activity;         // 2, 3, 4
    TransientQso qso;          // 5, 6
    QList<TransientQso> qsos;  // 7, 10, 11
    QuorvelPeerID peer;        // 9: the requesting station; 10: the replying one
};

QByteArray encodeText(Tag tag, const QString& text); // 0, 8
QByteArray encodePeerInformation(const PeerInformation& info);
QByteArray encodeActivity(Tag tag, const Activity& activity); // 2, 3, 4
QByteArray encodeQso(Tag tag, const TransientQso& qso);       // 5, 6
QByteArray encodeQsos(Tag tag, const QList<TransientQso>& qsos, const QuorvelPeerID* replier = nullptr); // 7, 10, 11
QByteArray encodeMergeRequest(const QuorvelPeerID& requester);
QByteArray encodePacket(const Packet& packet); // by its tag

enum class Failure {
    none,
    unreadable, // not CBOR (or too large, or nested too deep)
    malformed,  // the root is not an array of at least two elements
    unknownTag, // dropped without a word
    invalid,    // a payload that does not hold what its tag says
};
struct Decoded {
    std::optional<Packet> packet;
    Failure failure = Failure::none;
    QString reason; // for the system log
};
Decoded decode(const QByteArray& data);

// A chat text as it may travel: control characters removed, at most kMaxChatLength characters.
QString cleanChatText(const QString& text);

} // namespace QuorvelNetPackets
