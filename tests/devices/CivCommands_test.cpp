// The CI-V command classes: their frames, their decoders and their descriptions.
#include "CivTestSupport.h"

using namespace civtest;
using namespace CIV;
using namespace CIV::Commands;

namespace {
// At namespace scope, so that the lambdas without captures in the tables below can use it.
const FakeCivDevice kRig(Model::IC_7300);
// The scope's fixed-edge ranges exist on the IC-705, IC-7610 and IC-9700 only.
const FakeCivDevice kScopeRig(Model::IC_7610, 0x98);
}

TEST(CivCommands, RequestsSendTheirFields)
{
    struct Case {
        // The base class pointer lets one table hold commands of many classes, and frameBody has
        // to build each frame through that base.
        std::shared_ptr<BaseCommand> command;
        std::optional<QByteArray> body; // between the addresses and FD; nothing: no frame
        const char* what;
    };
    // Fields that were filled and then cleared by name must leave no trace: the frame shrinks to
    // the bare command byte 06.
    auto clearedMode = std::make_shared<SetOpMode>(Mode::CW, Filter::Filter1);
    clearedMode->setValue<"mode">(std::nullopt);
    clearedMode->setValue<"filter">(std::nullopt);
    // CW pitch maps 300 to 900 Hz onto levels 0 to 255: 600 gives (600 - 300) * 255 / 600 = 127.5,
    // sent as 0128. The RIT offset is two BCD bytes, low pair first, and a sign byte, so -150
    // becomes 50 01 01, while the five digits of 12000 do not fit. The scope span runs the other
    // way, high pair first: after the receiver byte, 00 00 00 50 00 is 5000 Hz. The reference
    // level counts tenths, so -10.5 is 05 01 with sign 01.
    const Case cases[] = {
        {std::make_shared<SetOpFrequency>(Frequency{14025000}), hex("050050021400"), "set frequency"},
        {std::make_shared<SetOpMode>(Mode::CW, Filter::Filter1), hex("060301"), "set mode with filter"},
        {std::make_shared<SetOpMode>(Mode::CW, std::nullopt), hex("0603"), "set mode without filter"},
        {clearedMode, hex("06"), "set mode, fields cleared"},
        {std::make_shared<SelectVFOB>(), hex("0701"), "VFO B"},
        {std::make_shared<SelectVFOMode>(), hex("07"), "VFO mode"},
        {std::make_shared<Dualwatch>(true), hex("070c01"), "dual watch on"},
        {std::make_shared<MainSubBand>(Receiver::Sub), hex("07d201"), "sub band"},
        {std::make_shared<SetSplitOn>(), hex("0f01"), "split on"},
        {std::make_shared<ReadSplitDupDD>(), hex("0f"), "read split"},
        {std::make_shared<SelectMemoryChannel>(Channel::Channel12), hex("0812"), "memory channel 12"},
        {std::make_shared<SetSelectChannel>(Channel::P1), std::nullopt, "P1 has no one-byte form"},
        {std::make_shared<SetFrequencyOffset>(FrequencyOffset{600}), hex("0d000600"), "offset"},
        {std::make_shared<StartDeltaFScanSpan1000>(), hex("0ea7"), "scan"},
        {std::make_shared<Commands::TuningStep>(CIV::TuningStep::Step12_5kHz), hex("1006"), "tuning step"},
        {std::make_shared<CWPitch>(quint16(600)), hex("14090128"), "pitch 600"},
        {std::make_shared<CWPitch>(quint16(300)), hex("14090000"), "pitch 300"},
        {std::make_shared<CWPitch>(quint16(900)), hex("14090255"), "pitch 900"},
        {std::make_shared<CWPitch>(quint16(950)), hex("1409"), "pitch out of range goes as a read"},
        {std::make_shared<TransceiverID>(), hex("1900"), "identity"},
        {std::make_shared<Commands::IFWidth>(CIV::IFWidth{49}), hex("1a0349"), "IF width"},
        {std::make_shared<Commands::TransceiverStatus>(CIV::TransceiverStatus::TX), hex("1c0001"), "transmit"},
        {std::make_shared<Commands::RitXitOffset>(CIV::RitXitOffset{-150}), hex("2100500101"), "RIT"},
        {std::make_shared<Commands::RitXitOffset>(CIV::RitXitOffset{12000}), std::nullopt, "RIT too far"},
        {std::make_shared<XitEnable>(false), hex("210200"), "XIT off"},
        {std::make_shared<Voice_TX>(VoiceTxOperation::PlayT3), hex("280003"), "voice T3"},
        {std::make_shared<Voice_TX>(VoiceTxOperation::Stop), hex("280000"), "voice stop"},
        {std::make_shared<Commands::BandStackRegister>(CIV::Band::Band20m, CIV::BandStackRegister::Oldest, std::nullopt),
         hex("1a010503"), "band stack, oldest"},
        {std::make_shared<Commands::ScopeData>(), hex("2700"), "scope data"},
        {std::make_shared<ScopeDataOutput>(true), hex("271101"), "scope output"},
        {std::make_shared<ScopeOnOffStatus>(false), hex("271000"), "scope off"},
        {std::make_shared<Commands::ScopeSpan>(Receiver::Main, CIV::ScopeSpan::Span5kHz), hex("2715000000005000"), "span"},
        {std::make_shared<Commands::ScopeEdge>(Receiver::Main, CIV::ScopeEdge::Edge1), hex("27160001"), "edge"},
        {std::make_shared<ScopeHold>(Receiver::Main, ScopeSpeed_T::Slow), hex("271a0002"), "speed"},
        {std::make_shared<ScopeRefLevel>(Receiver::Sub, RefLevel{-10.5f}), hex("271901050101"), "ref level"},
    };
    for (const Case& c : cases) {
        DiagnosticCapture log;
        EXPECT_EQ(frameBody(*c.command, kRig), c.body) << c.what;
        // A refused frame logs exactly one line and a sent one logs none. The pitch of 950 counts
        // as sent, so its turning into a read leaves no line.
        EXPECT_EQ(log.captured().size(), c.body ? 0 : 1) << c.what;
    }
    // The range is sent as a number looked up for the model, here 06, followed by the edge and the
    // two frequencies. That lookup is why the same command object works for one rig and fails for
    // the other.
    const Commands::ScopeFixedEdgeFreqs fixedEdges(ScopeFreqRange::Range_11MHz_15MHz, CIV::ScopeEdge::Edge2,
                                                   Frequency{14000000}, Frequency{14350000});
    EXPECT_EQ(frameBody(fixedEdges, kScopeRig), hex("271e" "06" "02" "0000001400" "0000351400"));
    DiagnosticCapture log;
    EXPECT_EQ(frameBody(fixedEdges, kRig), std::nullopt); // the IC-7300 has no fixed ranges
    EXPECT_EQ(log.captured().size(), 1);
}

TEST(CivCommands, RepliesDecodeTheirFields)
{
    {
        const auto f = decodeReply<ReadOpFrequency>(hex("0040071400"), kRig);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->value<"frequency">(), Frequency{14074000});
        // On an ordinary reply the blank mark is absent, not false. A test for blank memory should
        // therefore look for true.
        EXPECT_EQ(f->blankmem(), std::nullopt);
    }
    {
        const auto m = decodeReply<ReadOpMode>(hex("0102"), kRig);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->value<"mode">(), Mode::USB);
        EXPECT_EQ(m->value<"filter">(), Filter::Filter2);
    }
    // TransceiveMode accepts a mode byte alone and leaves the filter absent. ReadOpMode refuses
    // the same single byte, as the failure table below shows.
    for (const auto& t : {decodeReply<TransceiveMode>(hex("03"), kRig)}) {
        ASSERT_TRUE(t);
        EXPECT_EQ(t->value<"mode">(), Mode::CW);
        EXPECT_EQ(t->value<"filter">(), std::nullopt);
        EXPECT_TRUE(t->unsolicited());
        EXPECT_EQ(t->function(), CommandFunction::transceive);
    }
    {
        // A filter byte that does not decode leaves the optional filter absent.
        const auto s = decodeReply<SetOpMode>(hex("0304"), kRig);
        ASSERT_TRUE(s);
        // The bad filter costs just the filter, since it is optional in SetOpMode. In ReadOpMode,
        // which requires one, filter 00 makes the whole reply fail.
        EXPECT_EQ(s->value<"filter">(), std::nullopt);
    }
    // SelectMemoryChannel reads the channel from two bytes here although its request sends one, 08
    // 12. SetSelectChannel reads a single byte.
    EXPECT_EQ(decodeReply<SelectMemoryChannel>(hex("0012"), kRig)->value<"channel">(), Channel::Channel12);
    EXPECT_EQ(decodeReply<SetSelectChannel>(hex("12"), kRig)->value<"channel">(), Channel::Channel12);
    // The identity is a plain binary byte: 0x94 is 148. The width on the next line is BCD, where
    // 0x25 is 25.
    EXPECT_EQ(decodeReply<TransceiverID>(hex("94"), kRig)->value<"deviceID">(), quint8(148));
    EXPECT_EQ(decodeReply<Commands::IFWidth>(hex("25"), kRig)->value<"width">(), CIV::IFWidth{25});
    EXPECT_EQ(decodeReply<Commands::TransceiverStatus>(hex("00"), kRig)->value<"status">(), CIV::TransceiverStatus::RX);
    EXPECT_EQ(decodeReply<Commands::TuningStep>(hex("08"), kRig)->value<"step">(), CIV::TuningStep::Step25kHz);
    EXPECT_EQ(decodeReply<ReadSplitDupDD>(hex("13"), kRig)->value<"value">(), SplitDupDD::DDRPS);
    // The final 01 is the sign, and 50 01 is 150 with the low pair first.
    EXPECT_EQ(decodeReply<Commands::RitXitOffset>(hex("500101"), kRig)->value<"offset">(), CIV::RitXitOffset{-150});
    EXPECT_EQ(decodeReply<TransmitFrequency>(hex("0050021400"), kRig)->value<"frequency">(), Frequency{14025000});
    // Decoding rounds to a coarser step than the level gives: level 128 works out as 300 + 128 *
    // 600 / 255 = 601.2 and is reported as 600, and level 1 as 302.4 and is reported as 300. A
    // pitch of 600 thus survives the trip out and back.
    for (const auto& [bytes, hz] : {std::pair{"0128", 600}, std::pair{"0255", 900}, std::pair{"0001", 300}})
        EXPECT_EQ(decodeReply<CWPitch>(hex(bytes), kRig)->value<"pitch">(), quint16(hz)) << bytes;
    {
        // The reply has a leading byte that is skipped, then five bytes, the separator 0x2d and
        // five more bytes. The description prints the separator in decimal, as 45.
        const auto e = decodeReply<ReadBandEdges>(hex("00" "0000001400" "2d" "0000501400"), kRig);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->value<"loweredge">(), Frequency{14000000});
        EXPECT_EQ(e->value<"upperedge">(), Frequency{14500000});
        EXPECT_EQ(e->description(),
                  "ReadBandEdges(loweredge=Frequency(value: 14000000) separator=45 upperedge=Frequency(value: 14500000))");
        // The separator is set even in an object built without arguments, which is why the
        // identity test below has to make an exception for this class.
        EXPECT_EQ(ReadBandEdges().value<"separator">(), quint8(0x2d));
    }
    {
        // The first byte selects the receiver. The other five hold the span with the high pair
        // first, so 00 00 02 50 00 is 25000 Hz.
        const auto s = decodeReply<Commands::ScopeSpan>(hex("010000025000"), kRig);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->value<"receiver">(), Receiver::Sub);
        EXPECT_EQ(s->value<"span">(), CIV::ScopeSpan::Span25kHz);
    }
    {
        const QByteArray level = hex("01050101");
        const auto r = decodeReply<ScopeRefLevel>(level, kRig);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->value<"level">(), RefLevel{-10.5f});
        // A decoded reply can be sent as it is: after the command bytes 27 19 it must yield the
        // data it was read from.
        EXPECT_EQ(frameBody(*r, kRig), hex("2719") + level);
    }
    {
        // Range number 06 has a meaning just for models with fixed ranges, hence the second rig.
        const auto f = decodeReply<Commands::ScopeFixedEdgeFreqs>(hex("0602" "0000001400" "0000351400"), kScopeRig);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->value<"range">(), ScopeFreqRange::Range_11MHz_15MHz);
        EXPECT_EQ(f->value<"upperedge">(), Frequency{14350000});
    }
    {
        const auto b = decodeReply<Commands::BandStackRegister>(hex("0501"), kRig);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->value<"band">(), CIV::Band::Band20m);
        EXPECT_EQ(b->value<"register">(), CIV::BandStackRegister::Newest);
        // Band and register are enough for an object. The contents are optional, as a request for
        // a register carries none either.
        EXPECT_EQ(b->value<"info">(), std::nullopt);
    }
    const auto scope = decodeReply<Commands::ScopeData>(hex("000211") + hex("010203"), kRig);
    ASSERT_TRUE(scope);
    EXPECT_TRUE(scope->unsolicited());
    // The first three data bytes are a header and do not appear in scopeData.
    EXPECT_EQ(scope->value<"value">()->scopeData, hex("010203"));
    // A freshly built ScopeData is a read request and still counts as unsolicited, so the two
    // properties have to be checked separately.
    EXPECT_EQ(Commands::ScopeData().function(), CommandFunction::read);
    EXPECT_TRUE(Commands::ScopeData().unsolicited());
}

TEST(CivCommands, BlankMemoryAndFailuresAreLoggedAsTheFamilySays)
{
    struct Case {
        // A function instead of a finished object, so that the decoding runs inside the loop while
        // that case's capture is listening. Otherwise its lines would be logged while the table is
        // being built.
        std::function<CommandPtr()> decode;
        bool object;
        // Compared whole, so an additional line or a changed order fails too. An empty list
        // demands silence.
        QStringList lines;
        const char* what;
    };
    const QString blank = "init(pkt:device:) saw blank memory byte";
    // A single FF marks blank memory and gives an object; FF followed by four bytes is taken as a
    // frequency and fails. The Invalid line prints each field, with nil for those that did not
    // decode. A pitch level of 256 is well-formed BCD but above 255 and fails silently, while 0a00
    // is not BCD and is logged. Without their leading byte the band edges slip by one: the first
    // frequency takes in 2d, which is not BCD, the separator reads 00, and four bytes are left for
    // the upper edge.
    const Case cases[] = {
        {[] { return decodeReply<ReadOpFrequency>(hex("ff"), kRig); }, true, {blank}, "frequency blank"},
        {[] { return decodeReply<ReadOpMode>(hex("ff"), kRig); }, true, {blank}, "mode blank"},
        {[] { return decodeReply<ReadFrequencyOffset>(hex("ff"), kRig); }, true, {blank}, "offset blank"},
        {[] { return decodeReply<ReadOpFrequency>(hex("ff00000000"), kRig); }, false,
         {"Failed to decode frequency from 5 bytes", "Invalid ReadOpFrequency values nil"}, "FF then four bytes"},
        {[] { return decodeReply<ReadOpFrequency>(hex("0040"), kRig); }, false, {"Invalid ReadOpFrequency values nil"}, "two bytes"},
        {[] { return decodeReply<ReadOpMode>(hex("0100"), kRig); }, false, {"Invalid ReadOpMode values USB, nil"}, "filter 00"},
        {[] { return decodeReply<ReadOpMode>(hex("03"), kRig); }, false, {"Invalid ReadOpMode values CW, nil"}, "filter missing"},
        {[] { return decodeReply<SetOpMode>(hex("1a"), kRig); }, false,
         {"Unable to decode BCD for Mode from [0x1a]", "Invalid SetOpMode values nil, nil"}, "mode 1a"},
        {[] { return decodeReply<Commands::TuningStep>(hex("09"), kRig); }, false, {"Invalid TuningStep values nil"}, "step 09"},
        {[] { return decodeReply<CWPitch>(hex("0256"), kRig); }, false, {}, "pitch level 256, silently"},
        {[] { return decodeReply<CWPitch>(hex("0a00"), kRig); }, false,
         {"Failed to decode UInt16 from 2 bytes", "Invalid CWPitch values nil"}, "pitch not BCD"},
        {[] { return decodeReply<Commands::TransceiverStatus>(hex("05"), kRig); }, false,
         {"Invalid TransceiverStatus values nil"}, "status 05"},
        {[] { return decodeReply<Commands::BandStackRegister>(hex("0504"), kRig); }, false,
         {"Invalid BandStackRegister values Band20m, nil, nil"}, "register 04"},
        {[] { return decodeReply<Commands::ScopeEdge>(hex("0000"), kRig); }, false, {"Invalid ScopeEdge values Main, nil"}, "edge 0"},
        {[] { return decodeReply<Commands::ScopeEdge>(hex("0005"), kRig); }, false, {"Invalid ScopeEdge values Main, nil"}, "edge 5"},
        {[] { return decodeReply<Commands::ScopeSpan>(hex("000000030000"), kRig); }, false,
         {"Invalid ScopeSpan values Main, nil"}, "span 30 kHz"},
        {[] { return decodeReply<Commands::ScopeData>(hex("020101"), kRig); }, false, {"Invalid ScopeData values nil"}, "scope 02"},
        {[] { return decodeReply<ReadBandEdges>(hex("0000001400" "2d" "0000501400"), kRig); }, false,
         {"Failed to decode frequency from 5 bytes", "Invalid ReadBandEdges values nil, 0, nil"},
         "band edges without the leading byte"},
        {[] { return decodeReply<SelectVFOB>(QByteArray(), kRig); }, false, {}, "no data"},
        {[] { return decodeReply<SelectVFOB>(hex("00"), kRig); }, true, {}, "any data byte"},
        {[] { return decodeReply<SetSplitOn>(hex("ff"), kRig); }, true, {}, "content not examined"},
    };
    for (const Case& c : cases) {
        DiagnosticCapture log;
        const CommandPtr object = c.decode();
        EXPECT_EQ(bool(object), c.object) << c.what;
        EXPECT_EQ(log.captured(), c.lines) << c.what;
    }
    // A blank reply gives an object with empty fields. Code that receives one must allow for
    // absent values even though decoding succeeded.
    const auto blankMode = decodeReply<ReadOpMode>(hex("ff"), kRig);
    EXPECT_EQ(blankMode->blankmem(), true);
    EXPECT_EQ(blankMode->value<"mode">(), std::nullopt);
}

TEST(CivCommands, FramesThatStopShortGiveNoObject)
{
    // No subcommand length, or a frame that ends inside its own header or setting number.
    EXPECT_FALSE(ReadOpFrequency::decode(RawPacket(hex("fefee094030040071400fd")), kRig));
    // The second argument is the length of the subcommand, here 05 and a two-byte setting number.
    // This frame has none of the number and the next has half of it. In both, FD must not be taken
    // for a part of the number.
    EXPECT_FALSE(Setting_Voice_TXLevel::decode(RawPacket(hex("fefee0941a05fd"), 3), kRig));
    EXPECT_FALSE(Setting_Voice_TXLevel::decode(RawPacket(hex("fefee0941a0501fd"), 3), kRig));
    EXPECT_FALSE(SelectVFOB::decode(RawPacket(hex("fefe"), 1), kRig));
    // A negative length must be refused before it is used as an offset, where it would point back
    // into the header.
    EXPECT_FALSE(SelectVFOB::decode(RawPacket(hex("fefee0940701fd"), -4), kRig));
    // Every class, every payload shorter than it needs: nothing read past the frame.
    DiagnosticCapture quiet;
    for (const auto& c : commandClasses()) {
        // Sixteen lengths for each of the 94 classes make 1504 frames, from no data up to fifteen
        // bytes.
        for (int length = 0; length < 16; ++length) {
            QByteArray frame = hex("fefee094");
            frame.append(char(c.command));
            if (c.subcommand)
                frame.append(char(*c.subcommand));
            // 01 is well-formed BCD, so number decoders are not stopped at the first byte and get
            // as far as the end of the data.
            frame.append(QByteArray(length, char(0x01)));
            frame.append(char(0xfd));
            // The result is ignored, as some of these frames do decode. The loop checks that every
            // call returns without reading outside the frame.
            c.decode(RawPacket(frame, c.subcommand ? 1 : 0), kRig);
        }
    }
}

TEST(CivCommands, DescriptionsNameThePresentFields)
{
    // The blank after the bracket belongs to the expected text: it remains when the first field is
    // absent. Log lines contain these descriptions, so a change in spacing shows up in other tests
    // as well.
    EXPECT_EQ(TransceiveMode(std::nullopt, Filter::Filter1).description(), "TransceiveMode( filter=Filter1)");
    EXPECT_EQ(TransceiveMode(Mode::USB, Filter::Filter2).description(), "TransceiveMode(mode=USB filter=Filter2)");
    EXPECT_EQ(SelectVFOA().description(), "SelectVFOA()");
    EXPECT_EQ(ReadOpFrequency().description(), "ReadOpFrequency()");
    // A field with a type of its own is printed through that type's description, which puts a
    // second pair of brackets inside the first.
    EXPECT_EQ(SetFrequencyOffset(FrequencyOffset{600}).description(), "SetFrequencyOffset(offset=FrequencyOffset(offset: 600))");
    EXPECT_EQ(MainSubBand(Receiver::Main).description(), "MainSubBand(receiver=Main)");
    EXPECT_EQ(ReadSplitDupDD(SplitDupDD::SplitOn).description(), "ReadSplitDupDD(value=SplitOn)");
    EXPECT_EQ(Dualwatch(true).description(), "Dualwatch(enable=true)");
    EXPECT_EQ(Setting_Voice_TXLevel(quint8(50)).description(), "Setting_Voice_TXLevel(value=50)");
}

TEST(CivCommands, IdentityOfEveryClass)
{
    // Each class's bytes and role, as requests built in their read form carry them.
    ASSERT_EQ(commandClasses().size(), 94u);
    // make() builds the class without field values, so the description is expected to be the name
    // and empty brackets. Comparing the object with its table entry catches an entry whose bytes
    // or role have drifted from the class.
    for (const auto& c : commandClasses()) {
        const CommandPtr request = c.make();
        ASSERT_TRUE(request) << c.name;
        EXPECT_EQ(request->command(), c.command) << c.name;
        EXPECT_EQ(request->subcommand(), c.subcommand) << c.name;
        EXPECT_EQ(request->function(), c.function) << c.name;
        EXPECT_EQ(request->unsolicited(), c.unsolicited) << c.name;
        if (std::string_view(c.name) != "ReadBandEdges") { // its read form carries the separator
            EXPECT_EQ(request->description(), QString::fromLatin1(c.name) + "()") << c.name;
        }
        // The pointer must lead to this very entry. Two entries with the same name would fail
        // here, because a lookup by name can return just one of them.
        EXPECT_EQ(commandClass(c.name), &c);
    }
    // Written out by hand as a second source. The loop fails both for a flag that is missing and
    // for one set on another class.
    const QStringList unsolicited{"TransceiveFrequencyData", "TransceiveMode", "ScopeData"};
    for (const auto& c : commandClasses())
        EXPECT_EQ(c.unsolicited, unsolicited.contains(c.name)) << c.name;
    // One example for each of three roles: set, setdata and setread.
    EXPECT_EQ(commandClass("Voice_TX")->function, CommandFunction::set);
    EXPECT_EQ(commandClass("SelectMemoryChannel")->function, CommandFunction::setdata);
    EXPECT_EQ(commandClass("Setting_TXOutputPowerForTranceive")->function, CommandFunction::setread);
}

TEST(CivSettings, SettingNumbersFollowTheModel)
{
    // Each column holds the setting's number on that model, in hex digits. A null pointer means
    // that the model has no such setting.
    struct Row {
        const char* setting;
        const char* ic705;
        const char* ic7300;
        const char* ic7610;
        const char* ic7850;
        const char* ic9700;
    };
    // Four digits stand for a two-byte number and two digits for a single byte. Numbers do not
    // carry over between models: 0010 is the CW filter on the IC-7610 but the DV filter on the
    // IC-9700, so a number taken from the wrong column would address another setting.
    const Row rows[] = {
        {"Setting_ToneControl_RXFilters_SSB", nullptr, nullptr, "0001", nullptr, "0001"},
        {"Setting_ToneControl_RXFilters_DV", nullptr, nullptr, nullptr, nullptr, "0010"},
        {"Setting_ToneControl_RXFilters_CW", nullptr, nullptr, "0010", nullptr, "0013"},
        {"Setting_Function_BeepLevel", nullptr, nullptr, "0020", nullptr, "0027"},
        {"Setting_Voice_TXLevel", "0243", "0195", "0263", "0319", "0215"},
        {"Setting_Voice_AutoMonitor", "0244", "0180", "0264", "0235", "0216"},
        {"Setting_Voice_RepeatInterval", "0245", "0181", "0265", "0236", "0217"},
        {"Setting_AutoDVRXCallsignsOutput", nullptr, nullptr, nullptr, nullptr, "00"},
        {"Setting_AutoDVRXMessageOutput", nullptr, nullptr, nullptr, nullptr, "00"},
        {"Setting_AutoDVRXDataOutput", nullptr, nullptr, nullptr, nullptr, "00"},
        {"Setting_TXOutputPowerSetting", nullptr, nullptr, nullptr, nullptr, "00"},
        {"Setting_TXOutputPowerForTranceive", nullptr, nullptr, nullptr, nullptr, "01"},
    };
    for (const Row& r : rows) {
        // One request serves every model in the inner loop. The number is worked out from the rig
        // at each call and is not kept in the command.
        const CommandPtr request = commandClass(r.setting)->make();
        // The last three entries have no number for any of these settings. They cover models
        // without a column and the rig of no model.
        const std::pair<Model, const char*> models[] = {{Model::IC_705, r.ic705},   {Model::IC_7300, r.ic7300},
                                                        {Model::IC_7610, r.ic7610}, {Model::IC_7850, r.ic7850},
                                                        {Model::IC_9700, r.ic9700}, {Model::IC_7100, nullptr},
                                                        {Model::IC_7600, nullptr},  {Model::none, nullptr}};
        for (const auto& [model, number] : models) {
            const FakeCivDevice rig(model);
            EXPECT_EQ(request->subcommandCode(rig), number ? std::optional(hex(number)) : std::nullopt)
                << r.setting << " " << modelName(model).toStdString();
        }
    }
}

TEST(CivSettings, FramesForTheModelOrNone)
{
    const FakeCivDevice ic7300(Model::IC_7300), ic9700(Model::IC_9700), ic7610(Model::IC_7610), ic7100(Model::IC_7100);
    // The frame is 1a 05, the number 0195 for this model, then the value 50 as one BCD byte. The
    // next line has no value and ends after the number, which makes it a read.
    EXPECT_EQ(frameBody(Setting_Voice_TXLevel(quint8(50)), ic7300), hex("1a05019550"));
    EXPECT_EQ(frameBody(Setting_Voice_TXLevel(), ic7300), hex("1a050195"));
    EXPECT_EQ(frameBody(Setting_Voice_TXLevel(quint8(150)), ic7300), hex("1a05019550")); // the last two digits
    EXPECT_EQ(frameBody(Setting_Voice_RepeatInterval(quint8(150)), ic7300), hex("1a05018150"));
    // Here the number is the single byte 01 after 24 00, and the last 01 is the value true.
    EXPECT_EQ(frameBody(Setting_TXOutputPowerForTranceive(true), ic9700), hex("24000101"));
    EXPECT_EQ(frameBody(Setting_TXOutputPowerSetting(false), ic9700), hex("24000000"));
    EXPECT_EQ(frameBody(Setting_ToneControl_RXFilters_CW(), ic7610), hex("1a050010"));
    EXPECT_EQ(frameBody(Setting_ToneControl_RXFilters_CW(), ic9700), hex("1a050013"));
    EXPECT_EQ(frameBody(Setting_ToneControl_RXFilters_DV(), ic9700), hex("1a050010"));
    // The two edges share two BCD bytes and count in hundreds of hertz: 100 becomes 01 and 2400
    // becomes 24.
    EXPECT_EQ(frameBody(Setting_ToneControl_RXFilters_SSB(HpfLpf{HpfLpf::Edge::at(100), HpfLpf::Edge::at(2400)}), ic7610),
              hex("1a0500010124"));
    // This value takes two BCD bytes, so 128 is sent as 01 28 and not as a single binary byte.
    EXPECT_EQ(frameBody(Setting_Function_BeepLevel(quint16(128)), ic7610), hex("1a0500200128"));
    DiagnosticCapture log;
    // Without a setting number the radio would take the data for one: no frame at all.
    EXPECT_EQ(frameBody(Setting_Voice_TXLevel(quint8(50)), ic7100), std::nullopt);
    EXPECT_EQ(frameBody(Setting_Voice_TXLevel(), ic7100), std::nullopt);
    // Five digits do not fit into two BCD bytes, and the command is refused. The one-byte settings
    // above behave differently and drop the leading digit of 150.
    EXPECT_EQ(frameBody(Setting_Function_BeepLevel(quint16(12345)), ic7610), std::nullopt);
    // commandData reports the error to its caller without logging it. Four refusals therefore
    // leave three lines, one for each call of frameBody.
    EXPECT_EQ(Setting_Function_BeepLevel(quint16(12345)).commandData(ic7610), Encoded(Error::insufficientBcdLength));
    EXPECT_EQ(log.captured(), (QStringList{"Unable to serialize Setting_Voice_TXLevel(value=50): noInfoForDevice",
                                           "Unable to serialize Setting_Voice_TXLevel(): noInfoForDevice",
                                           "Unable to serialize Setting_Function_BeepLevel(value=12345): insufficientBcdLength"}));
}

TEST(CivSettings, RepliesDecodeAfterTheSettingNumber)
{
    const FakeCivDevice ic7610(Model::IC_7610), ic9700(Model::IC_9700);
    // The data given here starts after the setting number, so these bytes are the value alone.
    EXPECT_EQ(decodeReply<Setting_Voice_RepeatInterval>(hex("05"), ic7610)->value<"value">(), quint8(5));
    EXPECT_EQ(decodeReply<Setting_Function_BeepLevel>(hex("0128"), ic7610)->value<"value">(), quint16(128));
    EXPECT_EQ(decodeReply<Setting_Voice_AutoMonitor>(hex("01"), ic7610)->value<"value">(), true);
    EXPECT_EQ(decodeReply<Setting_Voice_AutoMonitor>(hex("00"), ic7610)->value<"value">(), false);
    // The end positions mean that the filter is open: 00 for the lower edge and 25 for the upper
    // one. Read as hundreds of hertz they would be 0 and 2500.
    EXPECT_EQ(decodeReply<Setting_ToneControl_RXFilters_CW>(hex("0025"), ic9700)->value<"value">(),
              (HpfLpf{HpfLpf::Edge::throughEdge(), HpfLpf::Edge::throughEdge()}));
    EXPECT_EQ(decodeReply<Setting_AutoDVRXDataOutput>(hex("01"), ic9700)->value<"value">(), true);
    DiagnosticCapture log;
    // Two lines belong to each failure: the first names the value type and the byte count, the
    // second the command and its missing field.
    EXPECT_FALSE(decodeReply<Setting_Voice_AutoMonitor>(hex("0a"), ic7610));
    EXPECT_FALSE(decodeReply<Setting_Voice_TXLevel>(hex("0300"), ic7610));
    EXPECT_EQ(log.captured(), (QStringList{"Failed to decode Bool from 1 bytes", "Invalid Setting_Voice_AutoMonitor values nil",
                                           "Failed to decode UInt8 from 2 bytes", "Invalid Setting_Voice_TXLevel values nil"}));
}

TEST(CivBandStackCommand, ContentsFollowTheRigsLayout)
{
    // A local table gives one model a layout, so the test does not depend on which layouts the
    // default tables know.
    class Tables : public ModelTables {
    public:
        std::optional<BandStackLayout> bandStackLayout(Model model) const override
        {
            return model == Model::IC_7300 ? std::optional(BandStackLayout::Generic) : std::nullopt;
        }
    } tables;
    // Declared after the tables it points to, and so destroyed before them.
    const ScopedModelTables scope(&tables);
    const FakeCivDevice ic7300(Model::IC_7300), ic705(Model::IC_705);
    // Band 05 and register 01 come first, and the remaining five bytes go to the Generic layout as
    // a frequency.
    const auto reply = decodeReply<Commands::BandStackRegister>(hex("0501") + hex("0040071400"), ic7300);
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->value<"info">());
    EXPECT_EQ(reply->value<"info">()->frequency, Frequency{14074000});
    // Writing the reply again must reproduce the contents too, not just the band and the register.
    EXPECT_EQ(frameBody(*reply, ic7300), hex("1a01" "0501" "0040071400"));
    DiagnosticCapture log;
    // A model without a layout still gives band and register.
    const auto noLayout = decodeReply<Commands::BandStackRegister>(hex("0501") + hex("0040071400"), ic705);
    ASSERT_TRUE(noLayout);
    EXPECT_EQ(noLayout->value<"info">(), std::nullopt);
    // The unread contents are reported once, by the layout lookup. The command adds no Invalid
    // line, because its object is still valid.
    EXPECT_EQ(log.captured(), QStringList{"No band stack format found for FakeCivDevice(IC_705)"});
}
