#pragma once
// The packets of the ICOM network remote protocol: one UDP datagram each, on the radio's
// control, CI-V and audio ports. Every packet starts with a 16-byte header (length, type,
// sequence number, sender id, receiver id; little-endian); login, token and connection
// packets add a 16-byte authenticated block whose counters are big-endian. A packet writes
// itself with serialize() and is read back with parse(), which gives nothing when the bytes do
// not match its layout. Nothing here touches a socket or a timer.
#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace ICOMLan {

enum class PacketType : quint16 {
    Idle = 0,
    Retransmit = 1,
    IsPresentQuery = 3,
    IsPresentReply = 4,
    Disconnect = 5,
    IsReady = 6,
    Ping = 7,
};
std::optional<PacketType> packetTypeFromRaw(quint16 raw);
// "Idle", "Retransmit", "IsPresentQuery", ...
QString description(PacketType type);

enum class TokenCommand : quint8 {
    None = 0,
    Revoke = 1,
    Create = 2,
    ConnectSubstreams = 3,
    DisconnectSubstreams = 4,
    Refresh = 5,
};
std::optional<TokenCommand> tokenCommandFromRaw(quint8 raw);

enum class AudioSampleRate : quint16 {
    none = 0x0000,
    Rate8k = 0x0100,
    Rate16k = 0x0200,
    Rate32k = 0x0400,
    Rate48k = 0x0800,
    Rate11_025k = 0x1000,
    Rate22_05k = 0x2000,
    Rate44_1k = 0x4000,
    Rate12k = 0x8000,
    AllRates = 0x8B01,
};
std::optional<AudioSampleRate> sampleRateFromRaw(quint16 raw);
quint32 hertz(AudioSampleRate rate);

enum class AudioCodecType : quint8 { LPCM = 4, uLaw = 1, Opus = 2 };
enum class OpenCloseCommand : quint8 { open = 4, close = 0 };

// The identifiers and sequence numbers stamped on one packet.
struct PacketContext {
    quint32 sourceID = 0;
    quint32 targetID = 0;
    quint16 sequenceID = 0;
    quint16 authSequenceID = 0;
    quint16 pingSequenceID = 0;
    quint16 civSequenceID = 0;
    quint16 audioSequenceID = 0;
    quint16 tokenID = 0;
    quint32 token = 0;
    bool operator==(const PacketContext&) const = default;
};

// The source of the connection identifiers: the system's uniform 32-bit random numbers.
using RandomSource = std::function<quint32()>;
// Installs another source (tests: a seeded one); an empty one restores the system's. The
// previous source comes back.
RandomSource setRandomSource(RandomSource source);

// One stream's identifiers and counters. Every taken counter is its value before the
// increment; increments wrap at 16 bits.
class ConnectionContext {
public:
    ConnectionContext();

    quint32 sourceID = 0;
    std::optional<quint32> targetID;
    quint16 sequenceID = 1;
    quint16 authSequenceID = 0x0030;
    quint16 pingSequenceID = 1;
    quint16 civSequenceID = 1;
    quint16 audioSequenceID = 1;
    quint16 tokenID = 0;
    std::optional<quint32> token;
    int pingCount = 0;

    // sequence absent: the explicit number when given, else the next sequenceID; true: the
    // next sequenceID; false: the explicit number when given, else 0. Each other flag, when
    // present, takes its counter.
    PacketContext makePacketContext(std::optional<bool> sequence = std::nullopt, std::optional<bool> auth = std::nullopt,
                                    std::optional<bool> ping = std::nullopt, std::optional<bool> civ = std::nullopt,
                                    std::optional<bool> audio = std::nullopt,
                                    std::optional<quint16> explicitSequence = std::nullopt);
};

// Fixed-width readers of a datagram; nothing when it is too short.
std::optional<quint16> readUInt16(const QByteArray& data, qsizetype at, bool littleEndian);
std::optional<quint32> readUInt32(const QByteArray& data, qsizetype at, bool littleEndian);

// ---- the credential encoding ----

// The 159-entry substitution table of the login's user name and password. The program has
// no table of its own: it is the setting "ICOMLanCredentialTable" (318 hexadecimal digits),
// or one a test installs. Nothing when neither holds a table of the right size.
std::optional<QByteArray> credentialTable();
// Installs a table for this process (tests); nothing goes back to the setting.
void setCredentialTableOverride(std::optional<QByteArray> table);
inline constexpr int kCredentialTableSize = 159;

// The text's first 16 UTF-8 bytes through the table, padded with zero bytes to 16. Nothing
// when a byte is to be encoded and no table is given.
std::optional<QByteArray> encodeCredential(const QString& text, const std::optional<QByteArray>& table);
std::optional<QByteArray> encodeCredential(const QString& text);

// A text field of a fixed width: the UTF-8 bytes of the text, cut at a character boundary so
// that they fit, then padded with the pad byte.
QByteArray fixedTextField(const QString& text, int width, char pad);

// ---- packets ----

struct BasePacket {
    static constexpr quint32 kLength = 16;
    PacketType type = PacketType::Idle;
    PacketContext context;

    QByteArray serialize() const;
    // The header of any datagram of at least 16 bytes (exactly 16 with exactSize).
    static std::optional<BasePacket> parse(const QByteArray& data, bool exactSize = false);
};

struct AuthenticatedPacket : BasePacket {
    static constexpr quint32 kLength = 32;
    quint16 dataSize = 0;
    quint8 requestReply = 0;
    TokenCommand requestType = TokenCommand::None;

    // The block as the packet of the given length writes it (payload size length − 16).
    void writeBlock(QByteArray& out, quint32 length) const;
    // Header and block of a datagram; nothing when too short or byte 21 is no command.
    static std::optional<AuthenticatedPacket> parse(const QByteArray& data);
};

struct PingPacket : BasePacket {
    static constexpr quint32 kLength = 21;
    bool isReply = false;
    quint32 time = 0;

    // Without a time: milliseconds since the start of the local day, by the shared clock.
    static PingPacket make(bool isReply, std::optional<quint32> time, const PacketContext& context);
    QByteArray serialize() const;
    static std::optional<PingPacket> parse(const QByteArray& data);
};

struct RetransmitRequest : BasePacket {
    std::vector<quint16> requestedIDs; // distinct, ascending
    static std::optional<RetransmitRequest> parse(const QByteArray& data);
};

struct StreamOpenClosePacket : BasePacket {
    static constexpr quint32 kLength = 22;
    quint16 data = 0x01C0;
    quint16 sendSequence = 0;
    OpenCloseCommand command = OpenCloseCommand::open;
    QByteArray serialize() const;
};

struct CIVDataPacket : BasePacket {
    static constexpr quint32 kHeaderLength = 21;
    quint8 reply = 0xC1;
    QByteArray userData; // one CI-V frame
    quint16 sendSequence = 0;

    quint32 packetLength() const { return kHeaderLength + quint32(userData.size()); }
    QByteArray serialize() const;
    // Writes the packet of a frame straight into out (the hot path of every CI-V write).
    static void serializeInto(QByteArray& out, const QByteArray& frame, const PacketContext& context);
    static std::optional<CIVDataPacket> parse(const QByteArray& data);
    // "[0x.., 0x..]"
    QString description() const;
};

struct TokenPacket : AuthenticatedPacket {
    static constexpr quint32 kLength = 64;
    quint16 authStartID = 0; // not written
    QByteArray serialize() const;
};

struct StreamStatusPacket : AuthenticatedPacket {
    static constexpr quint32 kLength = 80;
    quint16 authStartID = 0;
    quint16 commonCapabilities = 0;
    QString macAddress;
    quint32 error = 0;
    quint8 disconnect = 0;
    quint16 civPort = 0;
    quint16 audioPort = 0;
    static std::optional<StreamStatusPacket> parse(const QByteArray& data);
};

struct LoginResponsePacket : AuthenticatedPacket {
    static constexpr quint32 kLength = 96;
    quint16 authStartID = 0;
    quint32 error = 0;
    QString connectionType;
    static std::optional<LoginResponsePacket> parse(const QByteArray& data);
};

// The user name and password go out through the credential encoding: serialize() gives
// nothing when there is no table.
struct LoginPacket : AuthenticatedPacket {
    static constexpr quint32 kLength = 128;
    QString username;
    QString password;
    QString hostID;
    std::optional<QByteArray> serialize(const std::optional<QByteArray>& table) const;
};

struct ConnectionInfo {
    quint16 authStartID = 0;
    quint16 commonCapabilities = 0;
    QString macAddress;
    QString nameRaw;
    quint32 busy = 0;
    QString computerNameRaw;
    QString ipAddress;
    QByteArray usernameRaw;
    quint8 rxEnable = 0;
    quint8 txEnable = 0;
    AudioCodecType rxCodec = AudioCodecType::LPCM;
    AudioCodecType txCodec = AudioCodecType::LPCM;
    AudioSampleRate rxSampleRate = AudioSampleRate::none;
    AudioSampleRate txSampleRate = AudioSampleRate::none;
    quint32 civPort = 0;
    quint32 audioPort = 0;
    quint32 txBuffer = 0;
    quint8 convert = 0;

    // nameRaw without its zero characters.
    QString name() const;
};

struct ConnectionInfoPacket : AuthenticatedPacket {
    static constexpr quint32 kLength = 144;
    ConnectionInfo connectionInfo;
    // The request form (what the program sends).
    QByteArray serialize() const;
    // The announcement form (what the radio sends).
    static std::optional<ConnectionInfoPacket> parse(const QByteArray& data);
};

struct RadioCapabilities {
    quint16 commonCapabilities = 0;
    QString macAddress;
    QString nameRaw;
    QString audioNameRaw;
    quint16 connectionType = 0;
    quint8 civAddr = 0;
    AudioSampleRate rxSampleRate = AudioSampleRate::none;
    AudioSampleRate txSampleRate = AudioSampleRate::none;
    quint32 baudRate = 0;
    quint16 capabilities1 = 0; // bytes 160-161, LE; nothing reads them
    quint16 capabilities2 = 0; // bytes 162-163, LE
};

struct RadioCapabilitiesPacket : AuthenticatedPacket {
    static constexpr quint32 kLength = 168;
    QList<RadioCapabilities> radioInfos;
    static std::optional<RadioCapabilitiesPacket> parse(const QByteArray& data);
};

// The datagram as "[0x.., 0x..]" for the protocol's log lines; counts its calls, so a
// measurement can show that no line was formatted while debug output was off.
QString byteListText(const QByteArray& bytes);
quint64 byteListTextCount();

} // namespace ICOMLan
