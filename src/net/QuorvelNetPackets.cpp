/*
 * Turns packets of the multi-operator network into CBOR bytes and back. Small records (chat,
 * status, activity, peer) are built and read as value trees, while QSO records go straight to and
 * from the stream, so a long log needs no tree in memory. Reading starts at decode, which checks
 * the bounds; readRoot then walks the root array and hands each payload to the reader its tag
 * calls for. Two kinds of trouble stay apart throughout: a false return means the bytes cannot be
 * read, while a filled reason means they were read but the content is refused. Unreadable bytes
 * outweigh a refusal, so reading goes on to the end after one.
 */
#include "net/QuorvelNetPackets.h"

#include <algorithm>
#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborStreamWriter>
#include <QCborValue>

#include "model/Callsigns.h"
#include "model/Exchange.h"
#include "platform/KeyedArchive.h"

namespace QuorvelNetPackets {
namespace {
const QString kClassKey = QStringLiteral("$class");
// Used here only for the text of a refusal; readArchive makes the class check itself and reports
// it as classMatches.
const QString kQsoClass = QStringLiteral("TransientQso");
const QString kActivityClass = QStringLiteral("Activity");

// Takes the map by value, so the caller's map stays as it was; recordOf takes the same key off
// again when reading.
QCborMap withClass(QCborMap map, const QString& className)
{
    map.insert(kClassKey, className);
    return map;
}

// Only an undefined third is left out and gives a two-element root; a null value would still be
// written as a third element.
QByteArray packet(qint64 tag, const QCborValue& payload, const QCborValue& third = QCborValue())
{
    QCborArray root{tag, payload};
    if (!third.isUndefined())
        root.append(third);
    return QCborValue(root).toCbor();
}

// A QSO packet written as it goes: each QSO's record straight into the bytes (the record's own
// stream form), with no tree built first; the bytes are those of the same tree written at once.
QByteArray qsoPacket(qint64 tag, const TransientQso& qso)
{
    QByteArray out;
    // A starting size only; the array grows when a record needs more.
    out.reserve(512);
    QCborStreamWriter writer(&out);
    writer.startArray(2);
    writer.append(tag);
    qso.writeArchive(writer);
    writer.endArray();
    return out;
}

QByteArray qsoListPacket(qint64 tag, const QList<TransientQso>& qsos, const QCborValue& third)
{
    QByteArray out;
    // About 400 bytes a QSO plus room for the array heads and the peer ID: 1,000 QSOs reserve
    // 400,064 bytes. It saves repeated regrowth on a full log and sets no limit.
    out.reserve(qsizetype(qsos.size()) * 400 + 64);
    QCborStreamWriter writer(&out);
    // The length is written before the elements, so this choice and the test before the third
    // element below must agree; otherwise the array would announce a count it does not hold.
    writer.startArray(third.isUndefined() ? 2 : 3);
    writer.append(tag);
    writer.startArray(quint64(qsos.size()));
    for (const TransientQso& q : qsos)
        q.writeArchive(writer);
    writer.endArray();
    if (!third.isUndefined())
        third.toCbor(writer);
    writer.endArray();
    return out;
}

// The record's map without its class key, when it holds the class asked for.
bool recordOf(const QCborValue& value, const QString& className, QCborMap& out, QString& reason)
{
    if (!value.isMap()) {
        reason = QStringLiteral("the payload is not a %1").arg(className);
        return false;
    }
    // From here on out is overwritten even if the class check then refuses the record, so callers
    // may use it only after a true return.
    out = value.toMap();
    const QCborValue cls = out.value(kClassKey);
    if (!cls.isString() || cls.toString() != className) {
        reason = QStringLiteral("the payload is not a %1").arg(className);
        return false;
    }
    out.remove(kClassKey);
    return true;
}

// The length counts UTF-16 units and the cap itself is allowed: 1,000 pass, 1,001 are refused. The
// reason is written only on failure, which lets callers chain checks with && and keep the first
// one that failed.
bool textFits(const QString& text, const char* what, QString& reason)
{
    if (text.size() <= kMaxTextLength)
        return true;
    reason = QStringLiteral("%1 is longer than %2 characters").arg(QLatin1String(what)).arg(kMaxTextLength);
    return false;
}

bool exchangeFits(const Exchange& e, QString& reason)
{
    for (int i = 0; i < Exchange::kFieldCount; ++i)
        if (!textFits(e.text(Exchange::Field(i)), "an exchange text", reason))
            return false;
    return true;
}

// Also used for activities, which pass through here as QSOs before their own extra texts are
// checked.
bool qsoFits(const TransientQso& q, QString& reason)
{
    return textFits(q.mode(), "the mode", reason) && textFits(q.operatorCall, "the operator", reason) &&
           textFits(q.stationName, "the station name", reason) && textFits(q.notes, "the notes", reason) &&
           exchangeFits(q.sentExchange, reason) && exchangeFits(q.receivedExchange, reason);
}

// One QSO record read from the stream; false when the stream cannot be read. When the record is
// refused, reason says why (and q is empty); the reader stands after the record either way.
bool readQso(QCborStreamReader& reader, std::optional<TransientQso>& q, QString& reason)
{
    QsoArchiveRead read = TransientQso::readArchive(reader);
    // The list reader hands in the same optional for each record, and moving its content out
    // leaves it engaged. Without the reset a refused record would append that leftover.
    q.reset();
    if (!read.readable)
        return false;
    if (!read.isMap || !read.classMatches) {
        reason = QStringLiteral("the payload is not a %1").arg(kQsoClass);
        return true;
    }
    if (!read.qso) {
        // The recovery suggestion is preferred as the reason, with the description as the
        // fallback.
        reason = read.refusal.recoverySuggestion.isEmpty() ? read.refusal.description : read.refusal.recoverySuggestion;
        return true;
    }
    if (qsoFits(*read.qso, reason))
        q = std::move(read.qso);
    return true;
}

// A list of QSO records read from the stream; false when the stream cannot be read. The list
// is read to its end whatever it holds (what follows may still make the packet unreadable), and
// the first refusal is kept; a list too long is refused before anything it holds.
bool readQsoList(QCborStreamReader& reader, QList<TransientQso>& out, QString& reason)
{
    out.clear();
    if (!reader.isArray()) {
        reason = QStringLiteral("the payload is not a list of QSOs");
        return KeyedArchive::skipItem(reader);
    }
    // An array of indefinite length announces no size, so this catches only a declared one; the
    // running count in the loop catches the other. Exactly 100,000 QSOs are accepted.
    const bool tooLong = reader.isLengthKnown() && reader.length() > quint64(kMaxQsos);
    if (!tooLong && reader.isLengthKnown())
        out.reserve(qsizetype(reader.length()));
    if (!reader.enterContainer())
        return false;
    qsizetype count = 0;
    QString refusal;
    std::optional<TransientQso> q;
    while (reader.hasNext()) {
        ++count;
        // Once the list is bound to be refused, the remaining records are stepped over without
        // being decoded. This also keeps the first refusal from being overwritten by a later one.
        if (tooLong || count > kMaxQsos || !refusal.isEmpty()) {
            if (!KeyedArchive::skipItem(reader))
                return false;
            continue;
        }
        if (!readQso(reader, q, refusal))
            return false;
        if (q)
            out.append(std::move(*q));
    }
    if (!reader.leaveContainer())
        return false;
    // The count wins over a record's own refusal: a list of indefinite length with a bad tenth
    // record and 100,001 entries is reported as too long.
    if (tooLong || count > kMaxQsos)
        reason = QStringLiteral("the list holds more than %1 QSOs").arg(kMaxQsos);
    else
        reason = refusal;
    // Records accepted before the refusal are dropped too, so a caller gets the whole list or none
    // of it.
    if (!reason.isEmpty())
        out.clear();
    return true;
}

bool isCall(const QString& call)
{
    // The size is tested first, so an overlong text is neither upper-cased nor parsed. Lower case
    // is accepted for the test only; the text itself is not changed.
    return call.size() <= kMaxTextLength && Callsigns::isValid(call.toUpper());
}

std::optional<Activity> readActivity(const QCborValue& value, QString& reason)
{
    QCborMap map;
    if (!recordOf(value, kActivityClass, map, reason))
        return std::nullopt;
    QLError error;
    auto a = Activity::fromCbor(map, &error);
    if (!a) {
        reason = error.recoverySuggestion.isEmpty() ? error.description : error.recoverySuggestion;
        return std::nullopt;
    }
    if (!qsoFits(*a, reason) || !textFits(a->info.value_or(QString()), "the comment", reason) ||
        !textFits(a->sourceCall.value_or(QString()), "the source call", reason))
        return std::nullopt;
    if (!isCall(a->receivedExchange.call())) {
        reason = QStringLiteral("the activity's call is no call");
        return std::nullopt;
    }
    return a;
}

// The packet stays unset, so a failed result never carries half-read content.
Decoded fail(Failure failure, const QString& reason)
{
    Decoded d;
    d.failure = failure;
    d.reason = reason;
    return d;
}
} // namespace

// The cap applies after the removal, so dropped characters do not count towards the 500.
QString cleanChatText(const QString& text)
{
    QString clean;
    clean.reserve(std::min(text.size(), kMaxChatLength));
    for (QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            continue;
        clean.append(c);
    }
    if (clean.size() > kMaxChatLength) {
        qsizetype cut = kMaxChatLength;
        // A character outside the basic plane takes two units. If its first half sits at index
        // 499, the cut moves to 499, since keeping half a pair would leave invalid text.
        if (clean.at(cut - 1).isHighSurrogate())
            --cut;
        clean.truncate(cut);
    }
    return clean;
}

QByteArray encodeText(Tag tag, const QString& text)
{
    return packet(tag, text);
}

QByteArray encodePeerInformation(const PeerInformation& info)
{
    return packet(kPeerInformation, withClass(info.toCbor(), PeerInformation::archiveClassName()));
}

QByteArray encodeActivity(Tag tag, const Activity& activity)
{
    return packet(tag, withClass(activity.toCbor(), kActivityClass));
}

QByteArray encodeQso(Tag tag, const TransientQso& qso)
{
    return qsoPacket(tag, qso);
}

QByteArray encodeQsos(Tag tag, const QList<TransientQso>& qsos, const QuorvelPeerID* replier)
{
    // The peer ID is written only when a replier is given; without one the packet has two
    // elements.
    return qsoListPacket(tag, qsos, replier ? QCborValue(replier->toCbor()) : QCborValue());
}

QByteArray encodeMergeRequest(const QuorvelPeerID& requester)
{
    return packet(kMergeRequest, requester.toCbor());
}

QByteArray encodePacket(const Packet& p)
{
    switch (p.tag) {
    case kGab:
    case kPartnerPrompt:
        return encodeText(Tag(p.tag), p.text);
    case kPeerInformation:
        return encodePeerInformation(p.status);
    case kAddActivity:
    case kChangeActivity:
    case kDeleteActivity:
        return encodeActivity(Tag(p.tag), p.activity);
    case kAddQso:
    case kChangeQso:
        return encodeQso(Tag(p.tag), p.qso);
    case kDeleteQsos:
    case kReplaceAllQsos:
        return encodeQsos(Tag(p.tag), p.qsos);
    case kMergeReply:
        return encodeQsos(kMergeReply, p.qsos, &p.peer);
    case kMergeRequest:
        return encodeMergeRequest(p.peer);
    default:
        // A tag outside the enum, such as the default -1, is still written, with the text as
        // payload; decode answers such a packet with unknownTag.
        return packet(p.tag, p.text);
    }
}

namespace {
// A payload held as a tree (the small records: chat, status, activity, peer).
Decoded decodeTreePayload(qint64 tag, const QCborValue& payload)
{
    QLError error;
    QString reason;
    Packet p;
    p.tag = tag;
    switch (p.tag) {
    case kGab:
        if (!payload.isString())
            return fail(Failure::invalid, QStringLiteral("the chat line is no text"));
        // This cap is checked on the raw text and is wider than the chat cap: a line of 800 plain
        // characters is accepted and shortened to 500, while one of 1,001 is refused.
        if (payload.toString().size() > kMaxTextLength)
            return fail(Failure::invalid, QStringLiteral("the chat line is too long"));
        p.text = cleanChatText(payload.toString());
        break;
    case kPartnerPrompt:
        if (!payload.isString())
            return fail(Failure::invalid, QStringLiteral("the partner prompt is no text"));
        p.text = payload.toString();
        // An emptied entry line clears the prompt; anything else must be a call.
        if (!p.text.isEmpty() && !isCall(p.text))
            return fail(Failure::invalid, QStringLiteral("the partner prompt is no call"));
        break;
    case kPeerInformation: {
        QCborMap map;
        if (!recordOf(payload, PeerInformation::archiveClassName(), map, reason))
            return fail(Failure::invalid, reason);
        auto info = PeerInformation::fromCbor(map, &error);
        if (!info)
            return fail(Failure::invalid, error.recoverySuggestion.isEmpty() ? error.description
                                                                             : error.recoverySuggestion);
        p.status = std::move(*info);
        break;
    }
    case kAddActivity:
    case kChangeActivity:
    case kDeleteActivity: {
        auto a = readActivity(payload, reason);
        if (!a)
            return fail(Failure::invalid, reason);
        p.activity = std::move(*a);
        break;
    }
    case kMergeRequest: {
        auto peer = QuorvelPeerID::fromCbor(payload, &error);
        if (!peer)
            return fail(Failure::invalid, QStringLiteral("the merge request names no station"));
        p.peer = *peer;
        break;
    }
    default:
        // readRoot keeps the QSO tags and tags outside 0 to 11 away from here, so this is reached
        // only if a tag is added there without a case above.
        return fail(Failure::unknownTag, QString());
    }
    Decoded d;
    d.packet = std::move(p);
    return d;
}

// readRoot asks this only after it has dealt with the two single-QSO tags, so at that point a true
// answer means a list.
bool carriesQsos(qint64 tag)
{
    return tag == kAddQso || tag == kChangeQso || tag == kDeleteQsos || tag == kReplaceAllQsos || tag == kMergeReply;
}

// Reads the packet's root array item by item: the QSO records straight from the stream, the
// other payloads as small trees. Whatever is found wrong in it, the root is read to its end,
// since bytes that cannot be read anywhere make the packet unreadable before anything else.
// Returns false when the stream cannot be read.
bool readRoot(QCborStreamReader& reader, Decoded& d)
{
    // A tree payload settles the outcome at once through decided. A QSO payload leaves it open and
    // collects any refusal in reason, because a merge reply still needs its third element.
    if (!reader.isArray()) {
        d = fail(Failure::malformed, QString());
        return KeyedArchive::skipItem(reader);
    }
    if (!reader.enterContainer())
        return false;
    KeyedArchive::StreamItem first;
    qsizetype count = 0;
    bool decided = false; // d holds the outcome
    Packet p;
    QString reason;
    while (reader.hasNext()) {
        ++count;
        if (count == 1) {
            if (!KeyedArchive::readItem(reader, first))
                return false;
            // The tag must be an integer from kGab to kReplaceAllQsos. A tag added after the last
            // one needs this upper bound moved as well, or its packets are dropped as unknown.
            if (first.kind != KeyedArchive::StreamItem::Integer) {
                d = fail(Failure::malformed, QString());
                decided = true;
            } else if (first.integer < kGab || first.integer > kReplaceAllQsos) {
                d = fail(Failure::unknownTag, QString());
                decided = true;
            }
            p.tag = first.integer;
            continue;
        }
        if (decided) {
            // Elements after the outcome is settled are read but have no effect on it, unless
            // their bytes are broken, which makes the whole packet unreadable.
            if (!KeyedArchive::skipItem(reader))
                return false;
            continue;
        }
        if (count == 2 && (p.tag == kAddQso || p.tag == kChangeQso)) {
            std::optional<TransientQso> q;
            if (!readQso(reader, q, reason))
                return false;
            if (q)
                p.qso = std::move(*q);
        } else if (count == 2 && carriesQsos(p.tag)) {
            if (!readQsoList(reader, p.qsos, reason))
                return false;
        } else if (count == 2) {
            const QCborValue payload = QCborValue::fromCbor(reader);
            if (reader.lastError() != QCborError::NoError)
                return false;
            d = decodeTreePayload(p.tag, payload);
            decided = true;
        } else if (count == 3 && p.tag == kMergeReply && reason.isEmpty()) {
            const QCborValue third = QCborValue::fromCbor(reader);
            if (reader.lastError() != QCborError::NoError)
                return false;
            QLError error;
            auto peer = QuorvelPeerID::fromCbor(third, &error);
            if (!peer)
                reason = QStringLiteral("the merge reply names no station");
            else
                p.peer = *peer;
        } else if (!KeyedArchive::skipItem(reader)) {
            return false;
        }
    }
    if (!reader.leaveContainer())
        return false;
    // Checked before decided, so a root holding only a tag is malformed whatever the tag: [99]
    // gives malformed, while [99, "x"] gives unknownTag.
    if (count < 2) {
        d = fail(Failure::malformed, QString());
        return true;
    }
    if (decided)
        return true;
    // The third element is looked at only inside the loop, so a reply that ends after its list has
    // to be caught here.
    if (reason.isEmpty() && p.tag == kMergeReply && count < 3)
        reason = QStringLiteral("the merge reply names no station");
    if (!reason.isEmpty()) {
        d = fail(Failure::invalid, reason);
        return true;
    }
    d = Decoded();
    d.packet = std::move(p);
    return true;
}
} // namespace

Decoded decode(const QByteArray& data)
{
    QLError error;
    // The size limit is applied before any parsing, so an oversized packet costs no decoding.
    if (!KeyedArchive::checkBounds(data, &error, kMaxPacketBytes))
        return fail(Failure::unreadable, error.recoverySuggestion);
    QCborStreamReader reader(data);
    Decoded d;
    // The reader must end exactly at the last byte: a complete array followed by one extra byte is
    // unreadable, and whatever readRoot put in d is discarded.
    if (!readRoot(reader, d) || reader.lastError() != QCborError::NoError || reader.currentOffset() != data.size()) {
        KeyedArchive::failUnreadable(&error);
        return fail(Failure::unreadable, error.recoverySuggestion);
    }
    return d;
}

} // namespace QuorvelNetPackets
