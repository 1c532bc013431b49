// The ICOM network protocol's packets: the bytes the program writes, written here by hand
// from the packet tables, and what a received datagram must hold to be read as a packet.
#include "IcomLanSupport.h"

#include "platform/UserDefaults.h"
#include "support/DiagnosticCapture.h"
#include "support/TestProfile.h"

#include <QLoggingCategory>
#include <QtEndian>

using namespace ICOMLan;
using namespace lantest;

namespace {

// Checks the packet code in both directions, byte by byte. The sending tests fill a packet, give
// it a context from one ConnectionContext and compare slices of the serialized bytes; that
// context's counters move on with each numbered packet, so the order of the statements decides the
// expected numbers. The receiving tests start from a zero-filled datagram made here, patch single
// offsets and parse it, usually with one fault at a time. The last tests cover the text and
// credential fields that login uses and where the substitution table is looked up.
QByteArray headerBytes(quint32 length, quint16 type, qsizetype size = -1)
{
    // Without an explicit size the buffer follows the length field but never falls below the 16
    // header bytes; an explicit size lets a test make the field and the real size disagree.
    QByteArray b(size < 0 ? qsizetype(std::max<quint32>(length, 16)) : size, '\0');
    qToLittleEndian(length, b.data());
    qToLittleEndian(type, b.data() + 4);
    return b;
}

TEST(IcomLanPackets, GoldenControlAndRequestPackets)
{
    // Must stand before the context: the first draw gives the source id and the second the token
    // id, so a context made earlier would hold other numbers.
    SeededIds ids;
    ConnectionContext ctx;
    EXPECT_EQ(ctx.sourceID, 0x11223344u);
    EXPECT_EQ(ctx.tokenID, 0x5566);

    BasePacket query;
    query.type = PacketType::IsPresentQuery;
    query.context = ctx.makePacketContext(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0);
    // Read in order: length 16, type 3, sequence 0, the source id and a target id still 0, each
    // little-endian, so 0x11223344 appears as 44332211.
    EXPECT_EQ(query.serialize(), hex("10000000030000004433221100000000"));
    EXPECT_EQ(ctx.sequenceID, 1) << "an explicit sequence leaves the counter alone";

    ctx.targetID = 0xA1B2C3D4;
    BasePacket ready;
    ready.type = PacketType::IsReady;
    ready.context = ctx.makePacketContext(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1);
    // These last ten bytes start at offset 6: sequence 1, source id, then the target id set above,
    // low byte first.
    EXPECT_TRUE(ready.serialize().endsWith(hex("010044332211d4c3b2a1")));
    EXPECT_EQ(ready.serialize().size(), 16);

    LoginPacket login;
    login.requestReply = 1;
    login.requestType = TokenCommand::None;
    login.username = QStringLiteral("ab");
    login.password = QStringLiteral("a~");
    login.hostID = QStringLiteral("QuorvelLogger");
    login.context = ctx.makePacketContext(true, true);
    // Serializing a login yields an optional because the credentials need a table; the full test
    // table makes it safe to dereference.
    const QByteArray bytes = *login.serialize(testTable());
    ASSERT_EQ(bytes.size(), 128);
    EXPECT_EQ(bytes.left(4), hex("80000000"));
    // The two packets above gave their sequence explicitly, so the login is the first to take a
    // number from the counter, which still stands at 1.
    EXPECT_EQ(bytes.mid(6, 2), hex("0100"));
    // Unlike the header, this block is big-endian: 0x70 = 112 bytes after the header, reply flag
    // 1, command 0, authenticated number 0x0030, token id 0x5566 at offset 26 and a token that is
    // still 0.
    EXPECT_EQ(bytes.mid(16, 16), hex("00000070010000300000556600000000"));
    EXPECT_EQ(bytes.mid(32, 32), QByteArray(32, '\0'));
    // 'a' at 0: T[97] = 0xC8; 'b' at 1: T[99] = 0xD6; '~' at 1: 1 + 126 = 127 wraps to T[32] = 0x01.
    EXPECT_EQ(bytes.mid(64, 16), hex("c8d6") + QByteArray(14, '\0'));
    EXPECT_EQ(bytes.mid(80, 16), hex("c801") + QByteArray(14, '\0'));
    // 13 characters and three spaces: the host name is padded with blanks, whereas the radio name
    // further down is padded with zeros.
    EXPECT_EQ(bytes.mid(96, 16), QByteArray("QuorvelLogger   "));
    EXPECT_EQ(bytes.mid(112, 16), QByteArray(16, '\0'));

    TokenPacket create;
    create.requestReply = 1;
    create.requestType = TokenCommand::Create;
    create.context = ctx.makePacketContext(true, true);
    const QByteArray token = create.serialize();
    ASSERT_EQ(token.size(), 64);
    EXPECT_EQ(quint8(token.at(21)), 0x02);
    EXPECT_EQ(token.mid(36, 2), hex("0798"));
    EXPECT_EQ(token.mid(22, 2), hex("0031")) << "the second authenticated packet";

    ConnectionInfoPacket request;
    request.requestReply = 1;
    request.requestType = TokenCommand::ConnectSubstreams;
    request.connectionInfo.macAddress = QStringLiteral("00:11:22:33:44:5A");
    request.connectionInfo.nameRaw = QStringLiteral("IC-7610");
    request.connectionInfo.rxEnable = 1;
    request.connectionInfo.txEnable = 1;
    request.connectionInfo.rxSampleRate = AudioSampleRate::Rate48k;
    request.connectionInfo.txSampleRate = AudioSampleRate::Rate48k;
    request.connectionInfo.civPort = 50002;
    request.connectionInfo.audioPort = 50003;
    request.connectionInfo.txBuffer = 150;
    request.connectionInfo.convert = 1;
    request.context = ctx.makePacketContext(true, true);
    const QByteArray conn = request.serialize();
    ASSERT_EQ(conn.size(), 144);
    EXPECT_EQ(conn.mid(39, 2), hex("1080"));
    // The colons go and the six hex pairs become six raw bytes.
    EXPECT_EQ(conn.mid(42, 6), hex("00112233445a"));
    EXPECT_EQ(conn.mid(64, 32), QByteArray("IC-7610") + QByteArray(25, '\0'));
    EXPECT_EQ(conn.mid(114, 2), hex("0404"));
    // Both sample rates are big-endian 32-bit numbers: 0xBB80 is 48000.
    EXPECT_EQ(conn.mid(116, 8), hex("0000bb800000bb80"));
    // 0xC352 is 50002 and 0xC353 is 50003, the CI-V port before the audio port.
    EXPECT_EQ(conn.mid(124, 8), hex("0000c3520000c353"));
    EXPECT_EQ(conn.mid(132, 4), hex("00000096"));
    EXPECT_EQ(quint8(conn.at(136)), 1);

    StreamOpenClosePacket open;
    open.command = OpenCloseCommand::open;
    open.context = ctx.makePacketContext(true);
    const QByteArray openBytes = open.serialize();
    ASSERT_EQ(openBytes.size(), 22);
    // Six bytes follow the 16-byte header: the marker C0, a little-endian length of 1, two zero
    // bytes and the command 04.
    EXPECT_TRUE(openBytes.endsWith(hex("c00100000004")));

    ConnectionContext civ;
    // Set by hand so that the header's sequence field shows 0200 below.
    civ.sequenceID = 2;
    CIVDataPacket data;
    data.userData = hex("fefe94e003fd");
    data.context = civ.makePacketContext(true, std::nullopt, std::nullopt, true);
    const QByteArray civBytes = data.serialize();
    EXPECT_EQ(civBytes.size(), 27);
    EXPECT_EQ(civBytes.left(8), hex("1b00000000000200"));
    // After the marker C1 come the little-endian length 6 and the bytes 00 01; the open packet,
    // whose context was made without the fourth flag, has 00 00 there. 16 + 5 + 6 gives the 27
    // bytes.
    EXPECT_EQ(civBytes.mid(16), hex("c106000001fefe94e003fd"));
    EXPECT_EQ(data.description(), "[0xfe, 0xfe, 0x94, 0xe0, 0x03, 0xfd]");
}

TEST(IcomLanPackets, CountersWrapAndTheFirstAuthenticatedPacketCarries0x30)
{
    ConnectionContext ctx;
    // A packet carries the counter's value from before the step, so 0xFFFF must still be sent and
    // only then does the 16-bit counter return to 0.
    ctx.sequenceID = 0xFFFF;
    ctx.pingSequenceID = 0xFFFF;
    const PacketContext a = ctx.makePacketContext(true, std::nullopt, true);
    EXPECT_EQ(a.sequenceID, 0xFFFF);
    EXPECT_EQ(a.pingSequenceID, 0xFFFF);
    EXPECT_EQ(ctx.sequenceID, 0);
    EXPECT_EQ(ctx.pingSequenceID, 0);
    // Zero is used like any other number after the wrap; it is not skipped.
    EXPECT_EQ(ctx.makePacketContext(true).sequenceID, 0);

    ConnectionContext fresh;
    TokenPacket t;
    t.requestType = TokenCommand::Refresh;
    // No seeded ids here: the checks look at the counters, which do not depend on the random
    // source.
    t.context = fresh.makePacketContext(true, true);
    EXPECT_EQ(t.serialize().mid(22, 2), hex("0030"));
    // A false sequence flag without an explicit number stamps 0.
    EXPECT_EQ(fresh.makePacketContext(false).sequenceID, 0);
    // The true flag moved the counter from 1 to 2, and the false flag left it there.
    EXPECT_EQ(fresh.sequenceID, 2);
}

TEST(IcomLanPackets, ReceivedDatagramsAreReadOnlyWhenTheyMatchTheirLayout)
{
    // Header types 2 and 8 are no packet types.
    EXPECT_FALSE(BasePacket::parse(headerBytes(16, 2)));
    EXPECT_FALSE(BasePacket::parse(headerBytes(16, 8)));
    EXPECT_TRUE(BasePacket::parse(headerBytes(16, 7)));
    // One byte short of a header.
    EXPECT_FALSE(BasePacket::parse(headerBytes(16, 6, 15)));
    // With the second argument true, a datagram longer than its length field is refused: 17 bytes
    // against 16.
    EXPECT_FALSE(BasePacket::parse(headerBytes(16, 6, 17), true));

    // Pings: length field 21 or 0; any non-zero byte 16 is a reply.
    QByteArray ping = headerBytes(21, 7);
    ping[16] = 2;
    // The time follows the reply byte directly, at the odd offset 17, and is little-endian.
    qToLittleEndian<quint32>(0x01020304, ping.data() + 17);
    const auto reply = PingPacket::parse(ping);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->isReply);
    EXPECT_EQ(reply->time, 0x01020304u);
    // The length field says 0 while the datagram really has 21 bytes.
    QByteArray zero = headerBytes(0, 7, 21);
    EXPECT_TRUE(PingPacket::parse(zero));
    // Field and size agree at 22, so the refusal comes from the ping's own fixed size and not from
    // a mismatch.
    QByteArray wrong = headerBytes(22, 7, 22);
    EXPECT_FALSE(PingPacket::parse(wrong));

    // Retransmit requests.
    QByteArray four = headerBytes(24, 1);
    // Four 16-bit numbers after the header make 24 bytes; the 7 is there twice and the order is
    // mixed on purpose.
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<quint16>(QList<quint16>{7, 5, 7, 6}.at(i), four.data() + 16 + 2 * i);
    const auto asked = RetransmitRequest::parse(four);
    ASSERT_TRUE(asked);
    // The numbers come out sorted and without the duplicate.
    EXPECT_EQ(asked->requestedIDs, (std::vector<quint16>{5, 6, 7}));
    QByteArray single = headerBytes(16, 1);
    // A request of header size has no list, so the one wanted number is read from the header's
    // sequence field at offset 6.
    qToLittleEndian<quint16>(9, single.data() + 6);
    ASSERT_TRUE(RetransmitRequest::parse(single));
    EXPECT_EQ(RetransmitRequest::parse(single)->requestedIDs, (std::vector<quint16>{9}));
    EXPECT_FALSE(RetransmitRequest::parse(headerBytes(16, 1, 17)));
    // The field promises two numbers but the datagram holds four.
    EXPECT_FALSE(RetransmitRequest::parse(headerBytes(20, 1, 24)));

    // CI-V data with n = 6.
    QByteArray civ = headerBytes(27, 0, 27);
    civ[16] = char(0xC1);
    // The payload length at 17 is little-endian; the two bytes at 19 stay zero and the data begins
    // at 21.
    qToLittleEndian<quint16>(6, civ.data() + 17);
    civ.replace(21, 6, hex("fefee098fbfd"));
    ASSERT_TRUE(CIVDataPacket::parse(civ));
    EXPECT_EQ(CIVDataPacket::parse(civ)->userData, hex("fefee098fbfd"));
    QByteArray badLength = civ;
    // Only the length field changes, the 27 bytes stay; the next check does the opposite, 26 bytes
    // under a field of 27.
    qToLittleEndian<quint32>(26, badLength.data());
    EXPECT_FALSE(CIVDataPacket::parse(badLength));
    EXPECT_FALSE(CIVDataPacket::parse(civ.left(26)));
    QByteArray noMarker = civ;
    // C0 is the marker of the open and close packet, so the marker alone tells the two layouts
    // apart.
    noMarker[16] = char(0xC0);
    EXPECT_FALSE(CIVDataPacket::parse(noMarker));
}

TEST(IcomLanPackets, CapabilitiesOfOneRadioWithKnownRatesOnly)
{
    QByteArray caps = headerBytes(168, 0);
    // The number of radios is big-endian, while the rates and the baud rate below are
    // little-endian.
    qToBigEndian<quint16>(1, caps.data() + 64);
    caps.replace(76, 6, hex("0090c7aabbcc"));
    caps.replace(82, 7, QByteArray("IC-9700"));
    caps[148] = char(0xA2);
    qToLittleEndian<quint16>(0x0800, caps.data() + 149);
    qToLittleEndian<quint16>(0x8B01, caps.data() + 151);
    qToLittleEndian<quint32>(115200, caps.data() + 156);
    const auto ok = RadioCapabilitiesPacket::parse(caps);
    ASSERT_TRUE(ok);
    ASSERT_EQ(ok->radioInfos.size(), 1);
    EXPECT_EQ(ok->radioInfos.first().macAddress, "00:90:C7:AA:BB:CC");
    EXPECT_EQ(ok->radioInfos.first().civAddr, 0xA2);
    EXPECT_EQ(ok->radioInfos.first().rxSampleRate, AudioSampleRate::Rate48k);
    EXPECT_EQ(ok->radioInfos.first().txSampleRate, AudioSampleRate::AllRates);
    EXPECT_EQ(ok->radioInfos.first().baudRate, 115200u);
    EXPECT_TRUE(ok->radioInfos.first().nameRaw.startsWith("IC-9700"));

    QByteArray rate = caps;
    // A rate value outside the known ones refuses the whole packet rather than leaving one field
    // empty.
    qToLittleEndian<quint16>(0x0300, rate.data() + 149);
    EXPECT_FALSE(RadioCapabilitiesPacket::parse(rate));

    DiagnosticCapture log;
    QByteArray two = caps;
    // The datagram still has room for just one radio; the count alone leads to the refusal and its
    // log line.
    qToBigEndian<quint16>(2, two.data() + 64);
    EXPECT_FALSE(RadioCapabilitiesPacket::parse(two));
    EXPECT_EQ(log.count("Only a single radio is supported, but found 2 reported radios"), 1);
}

TEST(IcomLanPackets, ConnectionInformationAndStatusAsTheRadioSendsThem)
{
    QByteArray info = headerBytes(144, 0);
    info.replace(42, 6, hex("0090c7010203"));
    info.replace(64, 7, QByteArray("IC-7610"));
    qToLittleEndian<quint32>(1, info.data() + 96);
    info.replace(100, 5, QByteArray("shack"));
    // The four address bytes are in reading order: C0 A8 01 14 is 192.168.1.20.
    info.replace(132, 4, hex("c0a80114"));
    const auto c = ConnectionInfoPacket::parse(info);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->connectionInfo.name(), "IC-7610");
    EXPECT_EQ(c->connectionInfo.nameRaw.size(), 32) << "zero characters stay in the raw text";
    EXPECT_EQ(c->connectionInfo.busy, 1u);
    EXPECT_EQ(c->connectionInfo.ipAddress, "192.168.1.20");
    EXPECT_EQ(c->connectionInfo.macAddress, "00:90:C7:01:02:03");
    // The length field still says 144 while only 120 bytes arrived.
    EXPECT_FALSE(ConnectionInfoPacket::parse(info.left(120)));

    QByteArray status = headerBytes(80, 0);
    qToBigEndian<quint16>(50002, status.data() + 66);
    qToBigEndian<quint16>(50003, status.data() + 70);
    // All ones at offset 48 do not keep the packet from being read.
    qToLittleEndian<quint32>(0xFFFFFFFF, status.data() + 48);
    const auto s = StreamStatusPacket::parse(status);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->civPort, 50002);
    EXPECT_EQ(s->audioPort, 50003);
    // 96 bytes is the size of the login response below, not that of a status.
    EXPECT_FALSE(StreamStatusPacket::parse(headerBytes(96, 0)));

    // A token command byte past Refresh is no authenticated packet.
    QByteArray login = headerBytes(96, 0);
    login[21] = 6;
    EXPECT_FALSE(LoginResponsePacket::parse(login));
    login[21] = 0;
    // The token is big-endian, so the bytes read in the order of the expected number.
    login.replace(28, 4, hex("0a0b0c0d"));
    ASSERT_TRUE(LoginResponsePacket::parse(login));
    EXPECT_EQ(LoginResponsePacket::parse(login)->context.token, 0x0A0B0C0Du);
}

TEST(IcomLanPackets, CredentialEncodingAndFixedTextFields)
{
    const QByteArray table = testTable();
    EXPECT_EQ(encodeCredential(QString(), table), QByteArray(16, '\0'));
    // Empty text needs no table and gives zeros; the next check shows that a single character does
    // need one.
    EXPECT_EQ(encodeCredential(QString(), std::nullopt), QByteArray(16, '\0'));
    EXPECT_FALSE(encodeCredential(QStringLiteral("a"), std::nullopt)) << "no table, no login";
    // 20 characters: the first 16 only; 'p' at 15 makes 127, which wraps to T[32] = 0x01.
    const auto twenty = encodeCredential(QStringLiteral("abcdefghijklmnopqrst"), table);
    ASSERT_TRUE(twenty);
    // The characters after the sixteenth leave no trace, so both texts encode alike.
    EXPECT_EQ(*twenty, *encodeCredential(QStringLiteral("abcdefghijklmnop"), table));
    EXPECT_EQ(quint8(twenty->at(15)), 0x01);
    // The highest index: U+E000 starts with 0xEE; at position 15 that makes 253, which wraps
    // to 32 + 126 = 158, the table's last entry ((158 * 7 + 0x21) mod 256 = 0x73).
    const auto high = encodeCredential(QString(15, QLatin1Char(' ')) + QChar(0xE000), table);
    ASSERT_TRUE(high);
    EXPECT_EQ(quint8(high->at(15)), 0x73);

    // Host ID: cut or padded with spaces to 16 bytes.
    EXPECT_EQ(fixedTextField(QStringLiteral("ABCDEFGHIJKLMNOPQRST"), 16, ' '), QByteArray("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(fixedTextField(QStringLiteral("abc"), 16, ' '), QByteArray("abc             "));
    // Radio name: 40 characters give 32; 5 give 27 zero bytes after.
    EXPECT_EQ(fixedTextField(QString(40, QLatin1Char('R')), 32, '\0'), QByteArray(32, 'R'));
    EXPECT_EQ(fixedTextField(QStringLiteral("IC705"), 32, '\0'), QByteArray("IC705") + QByteArray(27, '\0'));
    // Text beyond ASCII is cut at a character boundary, never inside one.
    EXPECT_EQ(fixedTextField(QStringLiteral("QuorvelLogger\u00C4\u00C4"), 16, ' '),
              QByteArray("QuorvelLogger") + hex("c384") + QByteArray(" "));
    // Ten characters of three UTF-8 bytes take 30 bytes and fit whole; the remaining two bytes are
    // filled with zeros.
    EXPECT_EQ(fixedTextField(QString(10, QChar(0x20AC)), 32, '\0'),
              QString(10, QChar(0x20AC)).toUtf8().left(30) + QByteArray(2, '\0'));
    // Four characters of four bytes fill the 16 bytes exactly, so the X falls away and no padding
    // follows.
    EXPECT_EQ(fixedTextField(QStringLiteral("\U0001F4E1\U0001F4E1\U0001F4E1\U0001F4E1X"), 16, ' '),
              QStringLiteral("\U0001F4E1\U0001F4E1\U0001F4E1\U0001F4E1").toUtf8());
}

TEST(IcomLanPackets, TheCredentialTableComesFromItsSettingOrNowhere)
{
    TestProfile profile;
    // No override may be in force, or the setting tested below would not be the one consulted.
    setCredentialTableOverride(std::nullopt);
    EXPECT_FALSE(credentialTable()) << "the program ships no table";
    UserDefaults::standard().setString(QStringLiteral("ICOMLanCredentialTable"), QString::fromLatin1(testTable().toHex()));
    EXPECT_EQ(credentialTable(), testTable());
    // Valid hex but just two bytes, so the size check refuses it.
    UserDefaults::standard().setString(QStringLiteral("ICOMLanCredentialTable"), QStringLiteral("00ff"));
    EXPECT_FALSE(credentialTable());
    // The setting has to go first, so that the override is the only possible source in the checks
    // that follow.
    UserDefaults::standard().removeValue(QStringLiteral("ICOMLanCredentialTable"));
    setCredentialTableOverride(QByteArray(10, 'x'));
    EXPECT_FALSE(credentialTable()) << "a table of the wrong size is none";
    {
        // Replaces the ten-byte override; its destructor clears the override instead of restoring
        // the old one, so the check after the block finds neither source.
        ScopedTable t;
        EXPECT_EQ(credentialTable(), testTable());
    }
    EXPECT_FALSE(credentialTable());
}

} // namespace
