/*
 * Builds and reads the binary packets of the Icom network protocol and supplies the counters,
 * random identifiers and credential encoding they need. Packets begin with a common 16-byte
 * header, and authenticated ones continue with a block up to byte 32; their parsers read header,
 * block and own fields in that order. Byte order changes from field to field: the header is
 * little-endian, while the block's size, sequence number and token id are big-endian. A parser
 * returns nothing when a check on size, length or type fails, never a half-filled packet.
 * ConnectionContext owns the counters and hands out snapshots of them. The random source, the
 * table override and the byte list counter are shared by the whole process.
 */
#include "devices/icomlan/IcomLanPackets.h"

#include "io/DeviceUtilities.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <QMutex>
#include <QRandomGenerator>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace ICOMLan {

namespace {

// Guards the random source, both its replacement and its use. Built on first use, so it exists
// however early a caller comes.
QMutex& sourceMutex()
{
    static QMutex m;
    return m;
}

RandomSource& randomSource()
{
    static RandomSource source;
    return source;
}

quint32 nextRandom()
{
    // The source runs with the lock held, so a replacement must not call setRandomSource itself:
    // the mutex is not recursive and would deadlock. With no source set, the system generator
    // answers.
    QMutexLocker lock(&sourceMutex());
    if (randomSource())
        return randomSource()();
    return QRandomGenerator::system()->generate();
}

// While this holds a table, the stored setting is not consulted.
std::optional<QByteArray>& tableOverride()
{
    static std::optional<QByteArray> table;
    return table;
}

std::atomic<quint64> g_byteListCount{0};

// These helpers write through a bare pointer without a bounds check: the array must already reach
// past the field. Offsets may be odd.
void putLE16(QByteArray& b, qsizetype at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void putLE32(QByteArray& b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }
void putBE16(QByteArray& b, qsizetype at, quint16 v) { qToBigEndian(v, b.data() + at); }
void putBE32(QByteArray& b, qsizetype at, quint32 v) { qToBigEndian(v, b.data() + at); }

// Fills bytes 0 to 15 and nothing else; out must already have at least that size. The length is
// that of the whole packet, header included.
void writeHeader(QByteArray& out, quint32 length, PacketType type, const PacketContext& c)
{
    putLE32(out, 0, length);
    putLE16(out, 4, quint16(type));
    putLE16(out, 6, c.sequenceID);
    putLE32(out, 8, c.sourceID);
    putLE32(out, 12, c.targetID);
}

// "AA:BB:CC:DD:EE:FF" from six bytes.
QString macText(const QByteArray& data, qsizetype at)
{
    QStringList parts;
    // Two digits with a leading zero, so byte 0x0A reads "0A". The caller has checked that six
    // bytes are there.
    for (qsizetype i = 0; i < 6; ++i)
        parts << QStringLiteral("%1").arg(quint8(data.at(at + i)), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

QString nameText(const QByteArray& data, qsizetype at, qsizetype width)
{
    // The explicit width means that NUL padding does not end the text but stays in it;
    // ConnectionInfo::name() strips it.
    return QString::fromUtf8(data.constData() + at, width);
}

// A length field that reads; the caller compares it.
std::optional<quint32> lengthField(const QByteArray& data) { return readUInt32(data, 0, true); }

} // namespace

// ---- enumerations ----

std::optional<PacketType> packetTypeFromRaw(quint16 raw)
{
    switch (raw) {
    // Value 2 is not a type, so a range test would let a wrong value through the cast.
    case 0: case 1: case 3: case 4: case 5: case 6: case 7: return PacketType(raw);
    default: return std::nullopt;
    }
}

QString description(PacketType type)
{
    switch (type) {
    case PacketType::Idle: return QStringLiteral("Idle");
    case PacketType::Retransmit: return QStringLiteral("Retransmit");
    case PacketType::IsPresentQuery: return QStringLiteral("IsPresentQuery");
    case PacketType::IsPresentReply: return QStringLiteral("IsPresentReply");
    case PacketType::Disconnect: return QStringLiteral("Disconnect");
    case PacketType::IsReady: return QStringLiteral("IsReady");
    case PacketType::Ping: return QStringLiteral("Ping");
    }
    return QString();
}

std::optional<TokenCommand> tokenCommandFromRaw(quint8 raw)
{
    if (raw <= 5)
        return TokenCommand(raw);
    return std::nullopt;
}

std::optional<AudioSampleRate> sampleRateFromRaw(quint16 raw)
{
    switch (raw) {
    // Combined bits are not accepted: 0x0300 gives nothing, and RadioCapabilitiesPacket::parse
    // then refuses its whole packet.
    case 0x0000: case 0x0100: case 0x0200: case 0x0400: case 0x0800: case 0x1000: case 0x2000: case 0x4000:
    case 0x8000: case 0x8B01:
        return AudioSampleRate(raw);
    default: return std::nullopt;
    }
}

quint32 hertz(AudioSampleRate rate)
{
    switch (rate) {
    case AudioSampleRate::none: return 0;
    case AudioSampleRate::Rate8k: return 8000;
    case AudioSampleRate::Rate16k: return 16000;
    case AudioSampleRate::Rate32k: return 32000;
    case AudioSampleRate::Rate48k: return 48000;
    case AudioSampleRate::Rate11_025k: return 11025;
    case AudioSampleRate::Rate22_05k: return 22050;
    case AudioSampleRate::Rate44_1k: return 44100;
    case AudioSampleRate::Rate12k: return 12000;
    // Gives the same figure as Rate48k, so a rate cannot be recovered from its hertz value.
    case AudioSampleRate::AllRates: return 48000;
    }
    return 0;
}

// ---- context ----

RandomSource setRandomSource(RandomSource source)
{
    QMutexLocker lock(&sourceMutex());
    // The previous source is handed back so that the caller can restore it later.
    RandomSource previous = std::move(randomSource());
    randomSource() = std::move(source);
    return previous;
}

ConnectionContext::ConnectionContext()
{
    // Two draws in this order, the full 32 bits for the source and the low 16 bits for the token
    // id; a scripted source has to supply them in that order.
    sourceID = nextRandom();
    tokenID = quint16(nextRandom());
}

PacketContext ConnectionContext::makePacketContext(std::optional<bool> sequence, std::optional<bool> auth,
                                                   std::optional<bool> ping, std::optional<bool> civ,
                                                   std::optional<bool> audio, std::optional<quint16> explicitSequence)
{
    PacketContext p;
    p.sourceID = sourceID;
    // Target and token are unknown until the radio has answered, and go out as 0 until then.
    p.targetID = targetID.value_or(0);
    p.tokenID = tokenID;
    p.token = token.value_or(0);
    // With the counter at 7 and no explicit number, leaving sequence out or passing true uses 7
    // and moves the counter to 8, while false uses 0 and leaves it at 7. An explicit number counts
    // when sequence is left out or false, and true ignores it.
    if (!sequence.has_value()) {
        p.sequenceID = explicitSequence ? *explicitSequence : sequenceID++;
    } else if (*sequence) {
        p.sequenceID = sequenceID++;
    } else {
        p.sequenceID = explicitSequence.value_or(0);
    }
    // The four counters below advance whenever their argument has a value; leave it out to hold
    // the counter still.
    if (auth)
        p.authSequenceID = authSequenceID++;
    if (ping)
        p.pingSequenceID = pingSequenceID++;
    if (civ)
        p.civSequenceID = civSequenceID++;
    if (audio)
        p.audioSequenceID = audioSequenceID++;
    return p;
}

// The parsers here dereference the result directly only after checking that the data is long
// enough; anywhere else it has to be tested.
std::optional<quint16> readUInt16(const QByteArray& data, qsizetype at, bool littleEndian)
{
    return Devices::integerFromBytes<quint16>(data, at, littleEndian);
}

std::optional<quint32> readUInt32(const QByteArray& data, qsizetype at, bool littleEndian)
{
    return Devices::integerFromBytes<quint32>(data, at, littleEndian);
}

// ---- credentials and texts ----

std::optional<QByteArray> credentialTable()
{
    // The override comes first, then the stored hexadecimal text. With neither in usable form
    // there is no table, and a non-empty credential cannot be encoded.
    if (tableOverride())
        return tableOverride();
    const QString text = UserDefaults::standard().string(QStringLiteral("ICOMLanCredentialTable")).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // fromHex skips characters that are not hex digits, so the text may contain separators; the
    // size test decides whether it is a table.
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    if (bytes.size() != kCredentialTableSize)
        return std::nullopt;
    return bytes;
}

void setCredentialTableOverride(std::optional<QByteArray> table)
{
    // A table of the wrong size is dropped, which also clears any earlier override and brings the
    // stored setting back into use.
    if (table && table->size() != kCredentialTableSize)
        table.reset();
    tableOverride() = std::move(table);
}

std::optional<QByteArray> encodeCredential(const QString& text, const std::optional<QByteArray>& table)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray out(16, '\0');
    // Only the first 16 bytes of the UTF-8 text count; a shorter text leaves zero bytes behind it.
    const qsizetype n = std::min<qsizetype>(bytes.size(), 16);
    // An empty text needs no table and encodes to sixteen zero bytes.
    if (n > 0 && (!table || table->size() != kCredentialTableSize))
        return std::nullopt;
    for (qsizetype i = 0; i < n; ++i) {
        // The table index is the byte plus its position, so equal letters encode differently along
        // the text. 'a' (97) at position 2 looks up entry 99; 'z' (122) at position 5 makes 127,
        // which wraps to 32 + 0 = 32.
        int v = int(i) + quint8(bytes.at(i));
        if (v > 126)
            v = 32 + (v % 127);
        out[i] = table->at(v);
    }
    return out;
}

std::optional<QByteArray> encodeCredential(const QString& text)
{
    return encodeCredential(text, credentialTable());
}

// Returns exactly width bytes, which the packet writers need for replacing a field in place. With
// width 4, "abcé" takes five bytes; the cut moves back from 4 to 3, and one pad byte follows
// "abc".
QByteArray fixedTextField(const QString& text, int width, char pad)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() > width) {
        qsizetype cut = width;
        // Back up over continuation bytes so that no character is split.
        while (cut > 0 && (quint8(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    // Not an else branch: backing up over a split character can leave the text short of the width.
    if (bytes.size() < width)
        bytes.append(QByteArray(width - bytes.size(), pad));
    return bytes;
}

// ---- header and block ----

QByteArray BasePacket::serialize() const
{
    QByteArray out(kLength, '\0');
    writeHeader(out, kLength, type, context);
    return out;
}

std::optional<BasePacket> BasePacket::parse(const QByteArray& data, bool exactSize)
{
    // A longer packet passes unless exactSize is set, because other parsers use this for the
    // header at their front. The length field is not compared here; that is left to them.
    if (data.size() < 16 || (exactSize && data.size() != 16))
        return std::nullopt;
    const auto type = packetTypeFromRaw(*readUInt16(data, 4, true));
    if (!type)
        return std::nullopt;
    BasePacket p;
    p.type = *type;
    p.context.sequenceID = *readUInt16(data, 6, true);
    p.context.sourceID = *readUInt32(data, 8, true);
    p.context.targetID = *readUInt32(data, 12, true);
    return p;
}

void AuthenticatedPacket::writeBlock(QByteArray& out, quint32 length) const
{
    // Counts the bytes after the 16-byte header, so an 80-byte packet carries 64. The array must
    // hold at least 32 bytes, and bytes 16, 17, 24 and 25 keep what they had.
    putBE16(out, 18, quint16(length - 16));
    out[20] = char(requestReply);
    out[21] = char(requestType);
    putBE16(out, 22, context.authSequenceID);
    putBE16(out, 26, context.tokenID);
    putLE32(out, 28, context.token);
}

std::optional<AuthenticatedPacket> AuthenticatedPacket::parse(const QByteArray& data)
{
    // The last field of the block is the token in bytes 28 to 31.
    if (data.size() < 32)
        return std::nullopt;
    const auto header = BasePacket::parse(data);
    if (!header)
        return std::nullopt;
    // An unknown command refuses the whole packet, so requestType holds a declared value.
    const auto command = tokenCommandFromRaw(quint8(data.at(21)));
    if (!command)
        return std::nullopt;
    AuthenticatedPacket p;
    p.type = header->type;
    p.context = header->context;
    p.dataSize = *readUInt16(data, 18, false);
    p.requestReply = quint8(data.at(20));
    p.requestType = *command;
    // Header parsing filled only the sequence, source and target of the context; the block adds
    // the remaining identifiers.
    p.context.authSequenceID = *readUInt16(data, 22, false);
    p.context.tokenID = *readUInt16(data, 26, false);
    p.context.token = *readUInt32(data, 28, false);
    return p;
}

// ---- ping ----

PingPacket PingPacket::make(bool isReply, std::optional<quint32> time, const PacketContext& context)
{
    PingPacket p;
    p.type = PacketType::Ping;
    p.context = context;
    p.isReply = isReply;
    if (time) {
        p.time = *time;
    } else {
        const QDateTime local = Clock::shared().now().toLocalTime();
        // Milliseconds since local midnight: one o'clock gives 3,600,000. The largest value, just
        // under 86.4 million, fits 32 bits easily.
        p.time = quint32(local.time().msecsSinceStartOfDay());
    }
    return p;
}

QByteArray PingPacket::serialize() const
{
    QByteArray out(kLength, '\0');
    writeHeader(out, kLength, PacketType::Ping, context);
    out[16] = isReply ? 1 : 0;
    // The one-byte reply flag at 16 puts the time at the odd offset 17.
    putLE32(out, 17, time);
    return out;
}

std::optional<PingPacket> PingPacket::parse(const QByteArray& data)
{
    if (data.size() < 21)
        return std::nullopt;
    const auto header = BasePacket::parse(data);
    if (!header || header->type != PacketType::Ping)
        return std::nullopt;
    const quint32 length = *lengthField(data);
    // A length field of 0 is accepted as well as the true length.
    if (length != kLength && length != 0)
        return std::nullopt;
    PingPacket p;
    p.type = PacketType::Ping;
    p.context = header->context;
    p.isReply = data.at(16) != 0;
    p.time = *readUInt32(data, 17, true);
    return p;
}

// ---- retransmit ----

std::optional<RetransmitRequest> RetransmitRequest::parse(const QByteArray& data)
{
    // Read before the header so that a packet too short for its length field is logged rather than
    // dropped silently.
    const auto length = lengthField(data);
    if (!length) {
        qCCritical(Devices::icomLanLogger(), "Unable to parse length from RetransmitRequest: %s",
                   qUtf8Printable(byteListText(data)));
        return std::nullopt;
    }
    const auto header = BasePacket::parse(data);
    if (!header || header->type != PacketType::Retransmit)
        return std::nullopt;
    RetransmitRequest r;
    r.type = PacketType::Retransmit;
    r.context = header->context;
    // The short form names a single packet, and its number sits in the header's own sequence
    // field.
    if (*length == 16) {
        if (data.size() != 16)
            return std::nullopt;
        r.requestedIDs.push_back(header->context.sequenceID);
        return r;
    }
    if (*length != 24)
        return std::nullopt;
    // The long form has four slots of two bytes, at 16, 18, 20 and 22. Data shorter than its
    // length field claims fails on the slot that is missing.
    for (qsizetype at = 16; at < 24; at += 2) {
        const auto id = readUInt16(data, at, true);
        if (!id) {
            qCCritical(Devices::icomLanLogger(), "Unable to parse RetransmitRequest: %s",
                       qUtf8Printable(byteListText(data)));
            return std::nullopt;
        }
        r.requestedIDs.push_back(*id);
    }
    // Sorted first because unique removes only neighbouring duplicates: slots 7, 5, 7, 5 become 5,
    // 7.
    std::sort(r.requestedIDs.begin(), r.requestedIDs.end());
    r.requestedIDs.erase(std::unique(r.requestedIDs.begin(), r.requestedIDs.end()), r.requestedIDs.end());
    return r;
}

// ---- stream open/close ----

QByteArray StreamOpenClosePacket::serialize() const
{
    QByteArray out(kLength, '\0');
    writeHeader(out, kLength, type, context);
    putLE16(out, 16, data);
    // Big-endian, unlike the field before it; byte 18 between the two stays zero.
    putBE16(out, 19, sendSequence);
    out[21] = char(command);
    return out;
}

// ---- CI-V data ----

void CIVDataPacket::serializeInto(QByteArray& out, const QByteArray& frame, const PacketContext& context)
{
    const quint32 length = kHeaderLength + quint32(frame.size());
    // resize does not clear old or new bytes, so each byte of the packet has to be written below:
    // header 0 to 15, marker 16, size 17 and 18, sequence 19 and 20, then the frame.
    out.resize(length);
    writeHeader(out, length, PacketType::Idle, context);
    out[16] = char(0xC1);
    // The size field has 16 bits, so a frame must not exceed 65,535 bytes.
    putLE16(out, 17, quint16(frame.size()));
    putBE16(out, 19, context.civSequenceID);
    if (!frame.isEmpty())
        std::memcpy(out.data() + kHeaderLength, frame.constData(), size_t(frame.size()));
}

QByteArray CIVDataPacket::serialize() const
{
    QByteArray out;
    serializeInto(out, userData, context);
    // serializeInto has put the fixed 0xC1 here; this packet's own reply byte replaces it.
    out[16] = char(reply);
    return out;
}

std::optional<CIVDataPacket> CIVDataPacket::parse(const QByteArray& data)
{
    if (data.size() < 21)
        return std::nullopt;
    const auto header = BasePacket::parse(data);
    if (!header || quint8(data.at(16)) != 0xC1)
        return std::nullopt;
    const quint16 n = *readUInt16(data, 17, true);
    // Both length fields must agree: a 6-byte frame needs 27 in the header. Bytes after the
    // announced frame are tolerated and left out of userData.
    if (data.size() < 21 + qsizetype(n) || *lengthField(data) != 21u + n)
        return std::nullopt;
    CIVDataPacket p;
    p.type = header->type;
    p.context = header->context;
    p.reply = 0xC1;
    p.sendSequence = *readUInt16(data, 19, false);
    p.userData = data.mid(21, n);
    return p;
}

QString CIVDataPacket::description() const { return byteListText(userData); }

// ---- token ----

QByteArray TokenPacket::serialize() const
{
    QByteArray out(kLength, '\0');
    writeHeader(out, kLength, type, context);
    writeBlock(out, kLength);
    out[36] = char(0x07);
    out[37] = char(0x98);
    return out;
}

// ---- stream status ----

std::optional<StreamStatusPacket> StreamStatusPacket::parse(const QByteArray& data)
{
    // The size covers the last field read, the audio port at 70 and 71. An absent length compares
    // unequal to kLength and is refused by the same test.
    if (data.size() < 72 || lengthField(data) != kLength)
        return std::nullopt;
    const auto block = AuthenticatedPacket::parse(data);
    if (!block)
        return std::nullopt;
    StreamStatusPacket p;
    // Copies the shared header and block part in one step; the fields below belong to this packet
    // type alone.
    static_cast<AuthenticatedPacket&>(p) = *block;
    p.authStartID = *readUInt16(data, 32, true);
    p.commonCapabilities = *readUInt16(data, 39, true);
    p.macAddress = macText(data, 42);
    p.error = *readUInt32(data, 48, true);
    p.disconnect = quint8(data.at(64));
    // The ports are big-endian, while the error above is little-endian.
    p.civPort = *readUInt16(data, 66, false);
    p.audioPort = *readUInt16(data, 70, false);
    return p;
}

// ---- login ----

std::optional<LoginResponsePacket> LoginResponsePacket::parse(const QByteArray& data)
{
    if (data.size() < 80 || lengthField(data) != kLength)
        return std::nullopt;
    const auto block = AuthenticatedPacket::parse(data);
    if (!block)
        return std::nullopt;
    LoginResponsePacket p;
    static_cast<AuthenticatedPacket&>(p) = *block;
    p.authStartID = *readUInt16(data, 32, true);
    p.error = *readUInt32(data, 48, true);
    // Keeps its padding, as nameText does not trim.
    p.connectionType = nameText(data, 64, 16);
    return p;
}

std::optional<QByteArray> LoginPacket::serialize(const std::optional<QByteArray>& table) const
{
    const auto user = encodeCredential(username, table);
    const auto pass = encodeCredential(password, table);
    // If either credential cannot be encoded there is no packet, so no login goes out with a
    // missing name or password.
    if (!user || !pass)
        return std::nullopt;
    QByteArray out(kLength, '\0');
    writeHeader(out, kLength, type, context);
    writeBlock(out, kLength);
    // Each replacement is exactly as long as the field it covers; any other length would shift the
    // fields behind it and change the packet's size.
    out.replace(64, 16, *user);
    out.replace(80, 16, *pass);
    out.replace(96, 16, fixedTextField(hostID, 16, ' '));
    return out;
}

// ---- connection information ----

QString ConnectionInfo::name() const
{
    QString n = nameRaw;
    // Removes every NUL, not only those at the end; nameRaw itself stays as received, so serialize
    // can send it back.
    n.remove(QChar(0));
    return n;
}

QByteArray ConnectionInfoPacket::serialize() const
{
    // From byte 96 on this layout differs from the one parse reads: the user name goes out where a
    // received packet has the busy value and computer name. Writing and parsing do not make a
    // round trip.
    const ConnectionInfo& c = connectionInfo;
    QByteArray out(kLength, '\0');
    writeHeader(out, kLength, type, context);
    writeBlock(out, kLength);
    out[39] = char(0x10);
    out[40] = char(0x80);
    const QStringList parts = c.macAddress.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // At most six parts are used. A part that is not hexadecimal becomes 0, and missing parts
    // leave their bytes zero.
    for (int i = 0; i < parts.size() && i < 6; ++i)
        out[42 + i] = char(parts.at(i).toUInt(nullptr, 16) & 0xFF);
    out.replace(64, 32, fixedTextField(c.nameRaw, 32, '\0'));
    // The name is already in bytes and is not encoded here; it is cut or zero-filled to its
    // 16-byte field.
    QByteArray user = c.usernameRaw.left(16);
    user.append(QByteArray(16 - user.size(), '\0'));
    out.replace(96, 16, user);
    out[112] = char(c.rxEnable);
    out[113] = char(c.txEnable);
    out[114] = char(c.rxCodec);
    out[115] = char(c.txCodec);
    // Rates go out in hertz, not as the enumeration's code: 48000 is written as 00 00 BB 80.
    putBE32(out, 116, hertz(c.rxSampleRate));
    putBE32(out, 120, hertz(c.txSampleRate));
    putBE32(out, 124, c.civPort);
    putBE32(out, 128, c.audioPort);
    putBE32(out, 132, c.txBuffer);
    out[136] = char(c.convert);
    return out;
}

std::optional<ConnectionInfoPacket> ConnectionInfoPacket::parse(const QByteArray& data)
{
    // 136 bytes reach just past the four address bytes at 132, the last ones read.
    if (data.size() < 136 || lengthField(data) != kLength)
        return std::nullopt;
    const auto block = AuthenticatedPacket::parse(data);
    if (!block)
        return std::nullopt;
    ConnectionInfoPacket p;
    static_cast<AuthenticatedPacket&>(p) = *block;
    ConnectionInfo& c = p.connectionInfo;
    c.authStartID = *readUInt16(data, 32, true);
    c.commonCapabilities = *readUInt16(data, 39, true);
    c.macAddress = macText(data, 42);
    c.nameRaw = nameText(data, 64, 32);
    c.busy = *readUInt32(data, 96, true);
    c.computerNameRaw = nameText(data, 100, 16);
    c.ipAddress = QStringLiteral("%1.%2.%3.%4")
                      .arg(quint8(data.at(132)))
                      .arg(quint8(data.at(133)))
                      .arg(quint8(data.at(134)))
                      .arg(quint8(data.at(135)));
    return p;
}

// ---- capabilities ----

std::optional<RadioCapabilitiesPacket> RadioCapabilitiesPacket::parse(const QByteArray& data)
{
    if (data.size() < 164 || lengthField(data) != kLength)
        return std::nullopt;
    const auto block = AuthenticatedPacket::parse(data);
    if (!block)
        return std::nullopt;
    const quint16 radios = *readUInt16(data, 64, false);
    // Checked before the radio's fields are read, because the offsets below describe a single
    // entry.
    if (radios != 1) {
        qCCritical(Devices::icomLanLogger(), "Only a single radio is supported, but found %hu reported radios", radios);
        return std::nullopt;
    }
    const auto rx = sampleRateFromRaw(*readUInt16(data, 149, true));
    const auto tx = sampleRateFromRaw(*readUInt16(data, 151, true));
    // A rate outside the known codes refuses the packet, so the enumeration values stored below
    // are declared ones.
    if (!rx || !tx)
        return std::nullopt;
    RadioCapabilitiesPacket p;
    static_cast<AuthenticatedPacket&>(p) = *block;
    RadioCapabilities r;
    r.commonCapabilities = *readUInt16(data, 73, true);
    r.macAddress = macText(data, 76);
    r.nameRaw = nameText(data, 82, 32);
    r.audioNameRaw = nameText(data, 114, 32);
    r.connectionType = *readUInt16(data, 146, true);
    r.civAddr = quint8(data.at(148));
    r.rxSampleRate = *rx;
    r.txSampleRate = *tx;
    r.baudRate = *readUInt32(data, 156, true);
    r.capabilities1 = *readUInt16(data, 160, true);
    r.capabilities2 = *readUInt16(data, 162, true);
    // A packet that parses therefore holds exactly one entry.
    p.radioInfos.append(r);
    return p;
}

// ---- log texts ----

QString byteListText(const QByteArray& bytes)
{
    // Counts each formatting, so a caller can tell from byteListTextCount whether log text was
    // built at all. Relaxed order is enough because nothing else is synchronised through the
    // counter.
    g_byteListCount.fetch_add(1, std::memory_order_relaxed);
    return QLatin1Char('[') + Devices::hexByteList(bytes).join(QStringLiteral(", ")) + QLatin1Char(']');
}

quint64 byteListTextCount() { return g_byteListCount.load(std::memory_order_relaxed); }

} // namespace ICOMLan
