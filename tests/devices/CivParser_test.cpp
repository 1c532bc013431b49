// The CI-V frame parser, the frame builder and the base command rules; and a radio on a
// serial line whose reports are cut into frames and decoded through the command classes.
#include "CivTestSupport.h"
#include "DevicesTestSupport.h"

#include "io/DeviceSerialTransport.h"
#include "io/SerialPortRegistry.h"
#include "support/TestProfile.h"

#include <QScopeGuard>

#include <cstring>
#include <random>

using namespace civtest;
using namespace CIV;

namespace {

// Feeds CI-V bytes through RespParser and checks what comes out: whole frames handed to a
// RespHandler, log lines for what is thrown away, and bytes still waiting for more. The cutting
// tests use a new parser per case, with its recorder declared first so that the pointer given to
// setHandler outlives the parser. Further tests cover the frame builder, the matching of replies
// to requests, and the decoders. The serial link test joins these parts: transport bytes reach the
// parser through the delegate calls, and every frame cut from them is tried against the command
// table.
class FrameRecorder : public RespHandler {
public:
    QList<QByteArray> frames;
    void handlePacket(const RawPacketPtr& packet) override
    {
        // The parser does not decide whether the byte after the command is a subcommand or data.
        // It leaves the length unset, and whoever picks a command class has to fill it in, as
        // CivLink does below.
        EXPECT_EQ(packet->subcommandLength, std::nullopt);
        frames << packet->data;
    }
};

// Each entry of appends is one appendData call, so a case can also say where the stream is cut.
// The expected lines are the complete log, and an empty list demands silence.
struct ParserCase {
    const char* what;
    QList<QByteArray> appends;
    QList<QByteArray> frames;
    QStringList lines;
};

} // namespace

TEST(CivParser, CutsStreamsIntoFrames)
{
    const QByteArray frame = hex("fefe94e003fd");
    const QByteArray jammed = hex("fefe94e0fcfcfcfcfcfd");
    QByteArray unterminated = hex("fefe");
    // The filler runs from 0x20 to 0x6f, so it never holds FE, FD or FC by accident. With the
    // preamble this makes 1102 bytes, enough to pass the limit of 1024.
    for (int i = 0; i < 1100; ++i)
        unterminated.append(char(0x20 + i % 0x50));
    // The boundaries sit next to each other here: five bytes are too short and six make a frame;
    // five FC in a row are a jammer and four are ordinary content. In a run of FE the last two
    // count as the preamble, so fefefe94e003fd gives the six-byte frame without its first FE.
    const QList<ParserCase> cases{
        {"one frame", {frame}, {frame}, {}},
        {"leading bytes dropped quietly", {hex("0011") + frame}, {frame}, {}},
        {"too short", {hex("fefe94e0fd")}, {}, {"appendData(_:): invalid packet: 5 bytes"}},
        {"FD right after the preamble", {hex("fefefd") + frame}, {frame}, {"appendData(_:): invalid packet: 3 bytes"}},
        {"two frames in order", {frame + hex("fefe94e00400fd")}, {frame, hex("fefe94e00400fd")}, {}},
        {"jammer then a frame", {jammed + frame}, {frame}, {"Found 5 jammer bytes. Re-syncing"}},
        {"jammer, the frame later", {jammed, frame}, {frame}, {"Found 5 jammer bytes. Re-syncing"}},
        {"four FC are no jammer", {hex("fefe94e0fcfcfcfc03fd")}, {hex("fefe94e0fcfcfcfc03fd")}, {}},
        {"no postamble within the limit", {unterminated}, {}, {"Saw 1024 bytes including preamble without a postamble. Re-syncing"}},
        {"the last of a run of preambles starts the frame", {hex("fefefe94e003fd")}, {frame}, {}},
        {"a long run of preambles, cut", {hex("fefefefe"), hex("fe94e003fd")}, {frame}, {}},
        {"a preamble waits for its next byte", {hex("fefe"), hex("94e003"), hex("fd")}, {frame}, {}},
    };
    for (const ParserCase& c : cases) {
        DiagnosticCapture log;
        FrameRecorder out;
        RespParser parser;
        parser.setHandler(&out);
        for (const QByteArray& a : c.appends)
            parser.appendData(a);
        EXPECT_EQ(out.frames, c.frames) << c.what;
        // The whole log is compared, so a case that resyncs must say so exactly once, and bytes
        // dropped in front of a preamble must not be reported at all.
        EXPECT_EQ(log.captured(), c.lines) << c.what;
    }
}

TEST(CivParser, LeavesOnlyTheLastByteOfAnAbandonedScan)
{
    // Once the scan gives up, the search discards bytes one by one up to the buffer's last
    // byte, which cannot start a preamble on its own and waits for the next append.
    QByteArray bytes = hex("fefe");
    // No FD appears among these bytes, so only the length limit can end the scan.
    for (int i = 0; i < 1100; ++i)
        bytes.append(char(0x11));
    FrameRecorder out;
    RespParser parser;
    parser.setHandler(&out);
    DiagnosticCapture log;
    parser.appendData(bytes);
    EXPECT_EQ(parser.pendingData(), hex("11"));
    // The 1102 bytes exceed the limit once. Discarding the rest must not start another scan that
    // logs again.
    EXPECT_EQ(log.count("Saw 1024 bytes"), 1);
    // The leftover 11 now stands in front of a good frame and is dropped as a leading byte, which
    // shows that the parser has recovered.
    parser.appendData(hex("fefe94e003fd"));
    EXPECT_EQ(out.frames, QList<QByteArray>{hex("fefe94e003fd")});
}

TEST(CivParser, AnyCutThroughAStreamGivesTheSameFrames)
{
    // The set mixes a frequency, a mode, a longer scope frame and a bare FB of six bytes, the
    // shortest length that is accepted. None has FD inside its content, as that would end the
    // frame early.
    const QList<QByteArray> frames{hex("fefee0940000500214" "00fd"), hex("fefee0940103" "02fd"),
                                   hex("fefee094270000" "0211" "0102030405060708090a" "fd"), hex("fefee094fbfd")};
    QByteArray stream = hex("00ff11");
    for (const QByteArray& f : frames)
        stream += f;
    // The stream is 48 bytes long, so this tries 49 cuts. Cuts 0 and 48 make one of the two
    // appends empty, which must change nothing; the others split preambles, addresses, data and
    // postambles.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        FrameRecorder out;
        RespParser parser;
        parser.setHandler(&out);
        parser.appendData(stream.left(cut));
        parser.appendData(stream.mid(cut));
        ASSERT_EQ(out.frames, frames) << cut;
    }
    // The fixed seed makes a failing round repeat when the test is run again with the same
    // standard library.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        FrameRecorder out;
        RespParser parser;
        parser.setHandler(&out);
        for (qsizetype at = 0; at < stream.size();) {
            // A piece has at least one byte, so the loop always advances. At the end mid returns
            // just what is left, even when n reaches past it.
            const qsizetype n = std::uniform_int_distribution<qsizetype>(1, 9)(random);
            parser.appendData(stream.mid(at, n));
            at += n;
        }
        ASSERT_EQ(out.frames, frames) << round;
        // The stream ends on an FD, so nothing may be left waiting after the last frame.
        EXPECT_TRUE(parser.pendingData().isEmpty());
    }
}

// The parser may keep the bytes it is given without copying them; bytes that only borrow the
// caller's memory, or that the caller changes afterwards, must not change what it kept.
TEST(CivParser, KeepsItsOwnBytesWhateverTheCallerDoesWithHisAfterwards)
{
    const QByteArray frame = hex("fefe94e003fd");
    const QByteArray next = hex("fefe94e00400fd");
    for (bool borrowed : {false, true}) {
        SCOPED_TRACE(borrowed ? "borrowed memory" : "an array of its own");
        FrameRecorder out;
        RespParser parser;
        parser.setHandler(&out);
        // A whole frame and the start of the next one.
        char memory[16] = {};
        // Ten bytes: a complete frame of six, which is delivered at once, and fefe94e0, which the
        // parser has to keep until the next append.
        const QByteArray head = frame + next.left(4);
        std::memcpy(memory, head.constData(), size_t(head.size()));
        // fromRawData makes an array that points into memory without copying, and plain copies of
        // that array point there too. Implicit sharing alone would therefore not protect the
        // parser in the borrowed case.
        QByteArray given = borrowed ? QByteArray::fromRawData(memory, head.size()) : head;
        parser.appendData(given);
        // This overwrites the borrowed bytes behind the array's back. The fill on the next line
        // covers the other case, where the caller changes his own array. Both the kept start and
        // the frame already recorded must survive.
        std::memset(memory, 0x11, sizeof memory);
        given.fill('\x11');
        parser.appendData(next.mid(4));
        EXPECT_EQ(out.frames, (QList<QByteArray>{frame, next}));
        EXPECT_TRUE(parser.pendingData().isEmpty());
        // A frame that is all of the bytes given goes on as it was given.
        parser.appendData(given = frame);
        given.fill('\x11');
        // Two frames came from the split input and this is the third. Stopping here on a wrong
        // count keeps back() from reading an older frame or an empty list.
        ASSERT_EQ(out.frames.size(), 3);
        EXPECT_EQ(out.frames.back(), frame);
    }
}

TEST(CivFrames, BuilderWritesSubcommandCodeAndDataOrNothing)
{
    const FakeCivDevice ic705(Model::IC_705);
    // The host address is passed first, but the frame carries the radio's address first: 94, then
    // e0. After command 1a and subcommand 05 comes the setting number 0243, with no data behind it
    // because this is a read.
    EXPECT_EQ(ic705.frameData(Commands::Setting_Voice_TXLevel(), 0xe0, 0x94), hex("fefe94e01a050243fd"));
    // The frequency is written as ten decimal digits, two per byte, lowest pair first: 0014074000
    // becomes 00 40 07 14 00. The different addresses show that both come from the arguments and
    // not from the model.
    EXPECT_EQ(ic705.frameData(Commands::SetOpFrequency(Frequency{14074000}), 0xe1, 0xa4), hex("fefea4e1050040071400fd"));
    EXPECT_EQ(ic705.frameData(Commands::ReadOpFrequency(), 0xe0, 0x94), hex("fefe94e003fd"));
    DiagnosticCapture log;
    // Five bytes hold ten digits, so 9999999999 is the largest value that fits. This one has
    // eleven, and the builder must return nothing and log the reason instead of sending a
    // shortened frequency.
    EXPECT_EQ(ic705.frameData(Commands::SetOpFrequency(Frequency{10000000000}), 0xe0, 0x94), std::nullopt);
    EXPECT_EQ(log.captured(),
              QStringList{"Unable to serialize SetOpFrequency(frequency=Frequency(value: 10000000000)): insufficientBcdLength"});
}

TEST(CivBaseCommand, RepliesAnswerRequestsByCommandAndSubcommand)
{
    using namespace Commands;
    struct Case {
        std::shared_ptr<BaseCommand> reply;
        std::shared_ptr<BaseCommand> request;
        bool answers;
        const char* what;
    };
    // A subcommand must agree in both directions, so having one and having none is a mismatch
    // either way round. The setting number after 1A 05 is not compared, so two different settings
    // still count as request and reply.
    const Case cases[] = {
        {std::make_shared<OKResponse>(), std::make_shared<Setting_Voice_TXLevel>(), true, "FB answers anything"},
        {std::make_shared<ErrorResponse>(), std::make_shared<SelectVFOB>(), true, "FA answers anything"},
        {std::make_shared<ReadOpFrequency>(), std::make_shared<ReadOpFrequency>(), true, "03 answers 03"},
        {std::make_shared<ReadOpFrequency>(), std::make_shared<SetOpFrequency>(), false, "03 does not answer 05"},
        {std::make_shared<SelectVFOB>(), std::make_shared<SelectVFOMode>(), false, "07 01 does not answer 07"},
        {std::make_shared<SelectVFOMode>(), std::make_shared<SelectVFOB>(), false, "07 does not answer 07 01"},
        {std::make_shared<Setting_Voice_TXLevel>(), std::make_shared<Setting_Voice_AutoMonitor>(), true,
         "1A 05 ignores the setting number"},
        {std::make_shared<Commands::IFWidth>(), std::make_shared<Setting_Voice_AutoMonitor>(), false, "1A 03 does not answer 1A 05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.reply->isResponse(*c.request), c.answers) << c.what;
}

TEST(CivBaseCommand, IdentityDescriptionsAndReplyDecoders)
{
    using namespace Commands;
    const FakeCivDevice rig;
    const ReadOpFrequency a, b;
    EXPECT_TRUE(a == a);
    // Equality is by object: two separate reads of the same kind differ although their hashes
    // agree. Code that looks up commands by hash must still compare the objects.
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.hashValue(), b.hashValue());
    EXPECT_NE(a.hashValue(), SetOpFrequency().hashValue());
    EXPECT_NE(SelectVFOMode().hashValue(), SelectVFOA().hashValue()); // no subcommand is not subcommand 00

    const BaseCommand base(0x03, std::nullopt, CommandFunction::read, false);
    EXPECT_EQ(base.description(), "CIV Base Command");
    // An empty array means there is nothing to add after the command; it is not the same as a
    // failed encoding.
    EXPECT_EQ(base.commandData(rig), Encoded(QByteArray()));
    EXPECT_EQ(base.subcommandCode(rig), std::nullopt);

    EXPECT_EQ(OKResponse().description(), "OKResponse()");
    EXPECT_EQ(ErrorResponse().description(), "ErrorResponse()");
    EXPECT_EQ(OKResponse().function(), CommandFunction::response);
    EXPECT_FALSE(OKResponse().unsolicited());
    EXPECT_EQ(OKResponse().commandData(rig), Encoded(QByteArray()));
    EXPECT_TRUE(OKResponse::decode(RawPacket(hex("fefee094fb00fd")), rig));
    // A bare OK frame has no data and decodes to nothing here, while one extra byte before FD is
    // enough to give an object. ErrorResponse follows the same rule.
    EXPECT_FALSE(OKResponse::decode(RawPacket(hex("fefee094fbfd")), rig));
    EXPECT_TRUE(ErrorResponse::decode(RawPacket(hex("fefee094fa01fd")), rig));
    EXPECT_FALSE(ErrorResponse::decode(RawPacket(hex("fefee094fafd")), rig));

    const RawPacket p(hex("fefee0941a0502fd"));
    EXPECT_EQ(p.subcommand(), quint8(0x05));
    EXPECT_EQ(p.description(), "0xfe, 0xfe, 0xe0, 0x94, 0x1a, 0x05, 0x02, 0xfd");
    // In this five-byte packet the FD stands where the command would be, so there is no byte at
    // the subcommand's place and the lookup must return nothing.
    EXPECT_EQ(RawPacket(hex("fefee094fd")).subcommand(), std::nullopt);
}

// A radio on a serial line: what it sends is cut into frames and decoded by the command
// classes, and what is sent to it is the builder's frame.
namespace {
class CivLink : public DeviceTransportDelegate, public RespHandler {
public:
    // The parser is a member of its own handler, so the pointer stays good as long as the object
    // is not copied or moved.
    explicit CivLink(Model model) : rig(model) { parser.setHandler(this); }
    FakeCivDevice rig;
    RespParser parser;
    std::vector<CommandPtr> decoded;
    QStringList undecoded;

    void deviceConnected(bool, const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceDisconnected(const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>&, const TransportRef&) override
    {
        parser.appendData(data);
    }
    void handlePacket(const RawPacketPtr& packet) override
    {
        // The classes a frame may be: reads, set-and-reads and reports, as the command table
        // narrows them by command and subcommand.
        for (const auto& c : Commands::commandClasses()) {
            // OKResponse and ErrorResponse have the function response and are skipped here, so an
            // FB or FA frame ends up in undecoded.
            if (c.function != CommandFunction::read && c.function != CommandFunction::setread
                && c.function != CommandFunction::transceive)
                continue;
            // Two FE and two addresses come first, which puts the command at index 4. The parser
            // rejects packets of five bytes or fewer, so this index exists and is not the
            // postamble.
            const quint8 command = quint8(packet->data.at(4));
            if (c.command != command || (c.subcommand && packet->subcommand() != c.subcommand))
                continue;
            // This has to be set before decode and again for each candidate: 1 for a scope frame
            // 27 00, 0 for a frequency report 00, whose next byte is already data.
            packet->subcommandLength = c.subcommand ? 1 : 0;
            // A class that matches but cannot decode the frame does not end the search. The first
            // one that succeeds wins, so the order of the table matters.
            if (auto object = c.decode(*packet, rig)) {
                decoded.push_back(object);
                return;
            }
        }
        undecoded << packet->description();
    }
};
} // namespace

TEST(CivSerialLink, ReportsFromARadioDecodeThroughTheCommandClasses)
{
    TestProfile profile;
    devicetest::PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    SerialPortRegistry registry; // the system's ports; the radio's is named by its path
    SerialPortRegistry::setShared(&registry);
    auto link = std::make_shared<CivLink>(Model::IC_7300);
    {
        auto transport = std::make_shared<DeviceSerialTransport>(
            DeviceTransportType(SerialPortSettings::make({}, peer.path(), 19200, {}, {}, {}, true)));
        transport->setDelegate(link);
        ASSERT_TRUE(transport->connect());

        // The radio at 94 reports a frequency, a mode to everyone, a three-packet sweep and
        // an OK, with line noise in front and cuts in odd places.
        const QByteArray header = hex("00") + hex("0050021400") + hex("0000050000") + hex("00");
        QByteArray wave(40, '\0');
        // The largest value is 39 * 3 = 117, or 0x75, so the wave cannot contain a preamble, a
        // postamble or jammer bytes.
        for (int i = 0; i < wave.size(); ++i)
            wave[i] = char(i * 3);
        const QByteArray stream = hex("0000") + hex("fefee094000040071400fd") + hex("fefe00940103" "02fd")
                                  + hex("fefee094270000" "0103") + header + hex("fd")
                                  + hex("fefee094270000" "0203") + wave.left(20) + hex("fd")
                                  + hex("fefee094270000" "0303") + wave.mid(20) + hex("fd") + hex("fefee094fbfd");
        // The 109 bytes go out in sixteen writes, the last of four bytes, so frame borders fall
        // inside the pieces.
        for (qsizetype at = 0; at < stream.size(); at += 7)
            peer.send(stream.mid(at, 7));
        ASSERT_TRUE(devicetest::waitUntil([&] { return link->decoded.size() + size_t(link->undecoded.size()) >= 5; }));
        ASSERT_EQ(link->decoded.size(), 5u) << link->undecoded.join('\n').toStdString();

        const auto frequency = std::dynamic_pointer_cast<Commands::TransceiveFrequencyData>(link->decoded[0]);
        ASSERT_TRUE(frequency);
        EXPECT_EQ(frequency->value<"frequency">(), Frequency{14074000});
        EXPECT_TRUE(frequency->unsolicited());
        const auto mode = std::dynamic_pointer_cast<Commands::TransceiveMode>(link->decoded[1]);
        ASSERT_TRUE(mode);
        EXPECT_EQ(mode->description(), "TransceiveMode(mode=CW filter=Filter2)");
        QByteArray swept;
        for (int i = 2; i < 5; ++i) {
            const auto packet = std::dynamic_pointer_cast<Commands::ScopeData>(link->decoded[size_t(i)]);
            ASSERT_TRUE(packet) << i;
            const auto& value = packet->value<"value">();
            ASSERT_TRUE(value);
            // The sweep starts at index 2 of decoded, so indexes 2, 3 and 4 must carry packet
            // numbers 1, 2 and 3.
            EXPECT_EQ(value->packetNum, i - 1);
            EXPECT_EQ(value->packetsPerFrame, 3);
            if (i == 2) {
                EXPECT_EQ(value->centerFreq, Frequency{14025000});
                EXPECT_EQ(value->span, ScopeSpan::Span50kHz);
            } else {
                // The first packet has only the header; the other two bring 20 bytes each, which
                // must join to the wave in order.
                swept += value->scopeData.value_or(QByteArray());
            }
        }
        EXPECT_EQ(swept, wave);
        EXPECT_EQ(link->undecoded, QStringList{"0xfe, 0xfe, 0xe0, 0x94, 0xfb, 0xfd"}); // FB is the dispatch's to make

        // A request goes out as the builder's frame.
        const auto frame = link->rig.frameData(Commands::SetOpMode(Mode::CW_R, Filter::Filter1), 0xe0, 0x94);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(transport->sendData(*frame));
        EXPECT_EQ(peer.waitForBytes(8), hex("fefe94e0060701fd"));
        EXPECT_TRUE(transport->disconnectWithoutStatus());
    }
    devicetest::settle();
    // The registry is a local of this test, so the shared pointer has to be cleared before it
    // goes, and after the transport has been destroyed with the inner scope.
    SerialPortRegistry::setShared(nullptr);
}

TEST(CivLogging, CodecLinesGoToTheCiVCategory)
{
    // A message handler is a plain function pointer, so the lambda cannot capture anything; a
    // static list is still within its reach. It keeps its contents between runs in one process,
    // hence the clear.
    static QStringList categories;
    categories.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString&) { categories << QString::fromLatin1(context.category); });
    // The guard puts the earlier handler back however the test is left.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    RespParser parser;
    parser.appendData(hex("fefe94e0fd"));
    (void)Frequency::decode(hex("ff"));
    (void)decodeEnum<Mode>(hex("ff"));
    const FakeCivDevice rig(Model::IC_7100);
    (void)rig.frameData(Commands::Setting_Voice_TXLevel(), 0xe0, 0x94);
    (void)decodeReply<Commands::ReadOpMode>(hex("ff"), rig);
    // The five calls above must leave exactly five lines, all in this category; a missing line, an
    // extra one or another category fails the test.
    EXPECT_EQ(categories, QStringList(5, "quorvel.CI-V"));
}
