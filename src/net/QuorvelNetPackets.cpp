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
const QString kQsoClass = QStringLiteral("TransientQso");
const QString kActivityClass = QStringLiteral("Activity");

QCborMap withClass(QCborMap map, const QString& className)
{
    map.insert(kClassKey, className);
    return map;
}

QByteArray packet(qint64 tag, const QCborValue& payload, const QCborValue& third = QCborValue())
{
    QCborArray root{tag, payload};
    if (!third.isUndefined())
        root.append(third);
    return QCborValue(root).toCbor();
}

// A list packet written as it goes: each QSO's record straight into the bytes, with no tree
// of the whole list built first (the bytes are those of the same tree written at once).
QByteArray qsoListPacket(qint64 tag, const QList<TransientQso>& qsos, const QCborValue& third)
{
    QByteArray out;
    out.reserve(qsizetype(qsos.size()) * 400 + 64);
    QCborStreamWriter writer(&out);
    writer.startArray(third.isUndefined() ? 2 : 3);
    writer.append(tag);
    writer.startArray(quint64(qsos.size()));
    for (const TransientQso& q : qsos)
        withClass(q.toCbor(), kQsoClass).toCborValue().toCbor(writer);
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
    out = value.toMap();
    const QCborValue cls = out.value(kClassKey);
    if (!cls.isString() || cls.toString() != className) {
        reason = QStringLiteral("the payload is not a %1").arg(className);
        return false;
    }
    out.remove(kClassKey);
    return true;
}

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

bool qsoFits(const TransientQso& q, QString& reason)
{
    return textFits(q.mode(), "the mode", reason) && textFits(q.operatorCall, "the operator", reason) &&
           textFits(q.stationName, "the station name", reason) && textFits(q.notes, "the notes", reason) &&
           exchangeFits(q.sentExchange, reason) && exchangeFits(q.receivedExchange, reason);
}

std::optional<TransientQso> readQso(const QCborValue& value, QString& reason)
{
    // The QSO reads only the keys it knows, so its class key may stay: taking it out would
    // copy a map that the packet's tree still shares.
    if (!value.isMap()) {
        reason = QStringLiteral("the payload is not a %1").arg(kQsoClass);
        return std::nullopt;
    }
    const QCborMap map = value.toMap();
    const QCborValue cls = map.value(kClassKey);
    if (!cls.isString() || cls.toString() != kQsoClass) {
        reason = QStringLiteral("the payload is not a %1").arg(kQsoClass);
        return std::nullopt;
    }
    QLError error;
    auto q = TransientQso::fromCbor(map, &error);
    if (!q) {
        reason = error.recoverySuggestion.isEmpty() ? error.description : error.recoverySuggestion;
        return std::nullopt;
    }
    if (!qsoFits(*q, reason))
        return std::nullopt;
    return q;
}

bool readQsoList(const QCborValue& value, QList<TransientQso>& out, QString& reason)
{
    if (!value.isArray()) {
        reason = QStringLiteral("the payload is not a list of QSOs");
        return false;
    }
    const QCborArray list = value.toArray();
    if (list.size() > kMaxQsos) {
        reason = QStringLiteral("the list holds more than %1 QSOs").arg(kMaxQsos);
        return false;
    }
    out.clear();
    out.reserve(list.size());
    for (const QCborValue& item : list) {
        auto q = readQso(item, reason);
        if (!q)
            return false;
        out.append(std::move(*q));
    }
    return true;
}

bool isCall(const QString& call)
{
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

Decoded fail(Failure failure, const QString& reason)
{
    Decoded d;
    d.failure = failure;
    d.reason = reason;
    return d;
}
} // namespace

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
    return packet(tag, withClass(qso.toCbor(), kQsoClass));
}

QByteArray encodeQsos(Tag tag, const QList<TransientQso>& qsos, const QuorvelPeerID* replier)
{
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
        return packet(p.tag, p.text);
    }
}

Decoded decode(const QByteArray& data)
{
    QLError error;
    const auto root = KeyedArchive::parseValue(data, &error, kMaxPacketBytes);
    if (!root)
        return fail(Failure::unreadable, error.recoverySuggestion);
    if (!root->isArray() || root->toArray().size() < 2)
        return fail(Failure::malformed, QString());
    const QCborArray items = root->toArray();
    if (!items.at(0).isInteger())
        return fail(Failure::malformed, QString());
    Packet p;
    p.tag = items.at(0).toInteger();
    if (p.tag < kGab || p.tag > kReplaceAllQsos)
        return fail(Failure::unknownTag, QString());
    const QCborValue payload = items.at(1);
    QString reason;
    switch (p.tag) {
    case kGab:
        if (!payload.isString())
            return fail(Failure::invalid, QStringLiteral("the chat line is no text"));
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
    case kAddQso:
    case kChangeQso: {
        auto q = readQso(payload, reason);
        if (!q)
            return fail(Failure::invalid, reason);
        p.qso = std::move(*q);
        break;
    }
    case kDeleteQsos:
    case kReplaceAllQsos:
    case kMergeReply:
        if (!readQsoList(payload, p.qsos, reason))
            return fail(Failure::invalid, reason);
        if (p.tag == kMergeReply) {
            if (items.size() < 3)
                return fail(Failure::invalid, QStringLiteral("the merge reply names no station"));
            auto peer = QuorvelPeerID::fromCbor(items.at(2), &error);
            if (!peer)
                return fail(Failure::invalid, QStringLiteral("the merge reply names no station"));
            p.peer = *peer;
        }
        break;
    case kMergeRequest: {
        auto peer = QuorvelPeerID::fromCbor(payload, &error);
        if (!peer)
            return fail(Failure::invalid, QStringLiteral("the merge request names no station"));
        p.peer = *peer;
        break;
    }
    }
    Decoded d;
    d.packet = std::move(p);
    return d;
}

} // namespace QuorvelNetPackets
