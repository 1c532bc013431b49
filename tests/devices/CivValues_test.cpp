// The byte forms of CI-V values and enumerations, and the scope waveform packet.
#include "CivTestSupport.h"

#include <cmath>

using namespace civtest;
using namespace CIV;

// Two digits go into a byte, with zeros on the left. The writer refuses a number that is too long
// for the given size unless the third argument lets it grow: 12345 needs five digits, so two bytes
// fail and the wider form takes three, 01 23 45.
TEST(CivBcd, WriterPadsAndRefusesReaderChecksEveryNibble)
{
    EXPECT_EQ(bcdBytes(0, 2), Encoded(hex("0000")));
    EXPECT_EQ(bcdBytes(14025000, 5), Encoded(hex("0014025000")));
    EXPECT_EQ(bcdBytes(12345, 2), Encoded(Error::insufficientBcdLength));
    EXPECT_EQ(bcdBytes(12345, 2, true), Encoded(hex("012345")));
    // No bytes read as zero and not as an error. Decoders that need a certain length have to check
    // it themselves.
    EXPECT_EQ(bcdNumber({}), std::optional<quint64>(0));
    EXPECT_EQ(bcdNumber(hex("0255")), std::optional<quint64>(255));
    // The two cases put the bad digit in the low and in the high half of the byte, so both halves
    // have to be checked.
    EXPECT_EQ(bcdNumber(hex("1a")), std::nullopt);
    EXPECT_EQ(bcdNumber(hex("a1")), std::nullopt);
    // More digits than 64 bits hold give nothing rather than a wrapped number.
    EXPECT_EQ(bcdNumber(hex("9999999999999999999999")), std::nullopt);
    EXPECT_EQ(errorCode(Error::insufficientBcdLength), 3);
}

// A frequency is ten BCD digits with the lowest byte first: 14025000 is 00 14 02 50 00 and goes
// out as 00 50 02 14 00. The largest value is therefore 9999999999 Hz, and one more is refused.
TEST(CivValues, FrequencyAndOffsets)
{
    EXPECT_EQ(Frequency{14025000}.encode(), Encoded(hex("0050021400")));
    EXPECT_EQ(Frequency::decode(hex("0050021400")), Frequency{14025000});
    EXPECT_EQ(Frequency{9999999999}.encode(), Encoded(hex("9999999999")));
    EXPECT_EQ(Frequency{10000000000}.encode(), Encoded(Error::insufficientBcdLength));
    EXPECT_EQ(Frequency::decode({}), Frequency{0});
    {
        DiagnosticCapture log;
        EXPECT_EQ(Frequency::decode(hex("00500a1400")), std::nullopt);
        // Compares the whole log, so a second line for the same failure would break the test as
        // well.
        EXPECT_EQ(log.captured(), QStringList{"Failed to decode frequency from 5 bytes"});
    }
    EXPECT_EQ(Frequency{14074000}.text(), "Frequency(value: 14074000)");

    EXPECT_EQ(FrequencyOffset{600}.encode(), Encoded(hex("000600")));
    EXPECT_EQ(FrequencyOffset::decode(hex("000600")), FrequencyOffset{600});
    // Three bytes hold six digits; a million has seven and is refused, not cut.
    EXPECT_EQ(FrequencyOffset{1000000}.encode(), Encoded(Error::insufficientBcdLength));
    EXPECT_EQ(FrequencyOffset{600}.text(), "FrequencyOffset(offset: 600)");

    // The memory offset is counted in steps of 100 Hz, again with the lowest byte first: 5000000
    // Hz is 50000 steps, 05 00 00, sent as 00 00 05. The limit follows from it, as 100 MHz would
    // be 1000000 steps and needs a seventh digit.
    EXPECT_EQ(MemDuplexOffset{5000000}.encode(), Encoded(hex("000005")));
    EXPECT_EQ(MemDuplexOffset::decode(hex("000005")), MemDuplexOffset{5000000});
    EXPECT_EQ(MemDuplexOffset{600000}.encode(), Encoded(hex("006000")));
    EXPECT_EQ(MemDuplexOffset::decode(hex("006000")), MemDuplexOffset{600000});
    EXPECT_EQ(MemDuplexOffset{100000000}.encode(), Encoded(Error::insufficientBcdLength));
}

// These values are two BCD bytes, lowest first, followed by a sign byte. An offset of -150 is
// 0150, sent as 50 01, and then 01 for the minus. Zero is written with the plus sign.
TEST(CivValues, SignedOffsetsAndLevels)
{
    struct Case {
        qint64 hz;
        const char* bytes;
    };
    for (const Case& c : {Case{-150, "500101"}, Case{150, "500100"}, Case{0, "000000"}, Case{-9999, "999901"}}) {
        EXPECT_EQ(RitXitOffset{c.hz}.encode(), Encoded(hex(c.bytes))) << c.hz;
        EXPECT_EQ(RitXitOffset::decode(hex(c.bytes)), RitXitOffset{c.hz}) << c.hz;
    }
    EXPECT_EQ(RitXitOffset::decode(hex("500105")), RitXitOffset{-150}); // any non-zero sign is negative
    EXPECT_EQ(RitXitOffset{10000}.encode(), Encoded(Error::insufficientBcdLength));
    {
        DiagnosticCapture log;
        EXPECT_EQ(RitXitOffset::decode(hex("50010a")), std::nullopt);
        EXPECT_EQ(RitXitOffset::decode(hex("5001")), std::nullopt); // too short: never read past it
        EXPECT_EQ(log.count("Failed to decode RitXitOffset from"), 2);
    }

    // The reference level is counted in tenths: 10.5 is 105, written 05 01, and the sign byte 01
    // makes it negative. A level of 1000.0 would be 10000 tenths, one digit too many for two
    // bytes.
    EXPECT_EQ(RefLevel{-10.5f}.encode(), Encoded(hex("050101")));
    EXPECT_EQ(RefLevel::decode(hex("050101")), RefLevel{-10.5f});
    EXPECT_EQ(RefLevel{20.0f}.encode(), Encoded(hex("000200")));
    EXPECT_EQ(RefLevel{1000.0f}.encode(), Encoded(Error::insufficientBcdLength));
    // NaN has no digits at all, so it is refused as an invalid value and not as one that is too
    // long.
    EXPECT_EQ(RefLevel{NAN}.encode(), Encoded(Error::invalidValue));
    DiagnosticCapture log;
    EXPECT_EQ(RefLevel::decode(hex("05")), std::nullopt);
    EXPECT_TRUE(log.contains("Failed to decode ref level from 1 bytes"));
}

TEST(CivValues, EveryStandardToneRoundTripsToTheTenth)
{
    // The 50 standard CTCSS tones; scaling by ten must round, not truncate (79.7 Hz is 797).
    const float tones[] = {67.0f,  69.3f,  71.9f,  74.4f,  77.0f,  79.7f,  82.5f,  85.4f,  88.5f,  91.5f,
                           94.8f,  97.4f,  100.0f, 103.5f, 107.2f, 110.9f, 114.8f, 118.8f, 123.0f, 127.3f,
                           131.8f, 136.5f, 141.3f, 146.2f, 151.4f, 156.7f, 159.8f, 162.2f, 165.5f, 167.9f,
                           171.3f, 173.8f, 177.3f, 179.9f, 183.5f, 186.2f, 189.9f, 192.8f, 196.6f, 199.5f,
                           203.5f, 206.5f, 210.7f, 218.1f, 225.7f, 229.1f, 233.6f, 241.8f, 250.3f, 254.1f};
    static_assert(std::size(tones) == 50);
    for (const float t : tones) {
        // The expected number is worked out in double and rounded. As a float, 79.7 is about
        // 79.699997, so ten times that is just below 797 and cutting it off would give 796.
        const auto tenths = quint64(std::lround(double(t) * 10));
        const Encoded e = MemRepeaterTone{t}.encode();
        ASSERT_TRUE(e) << t;
        EXPECT_EQ(bcdNumber(e.bytes()), tenths) << t;
        EXPECT_EQ(MemRepeaterTone::decode(e.bytes()), MemRepeaterTone{t}) << t;
    }
    // Tones are sent with the highest byte first, unlike frequencies: 797 is 00 07 97.
    EXPECT_EQ(MemRepeaterTone{79.7f}.encode(), Encoded(hex("000797")));
    EXPECT_EQ(MemRepeaterTone{88.5f}.encode(), Encoded(hex("000885")));
    EXPECT_EQ(MemRepeaterTone::decode(hex("000885")), MemRepeaterTone{88.5f});
    EXPECT_EQ(MemRepeaterTone{-1.0f}.encode(), Encoded(Error::invalidValue));
    // 100000.0 Hz is 1000000 tenths and does not fit six digits, whereas a negative tone is
    // refused for its sign.
    EXPECT_EQ(MemRepeaterTone{100000.0f}.encode(), Encoded(Error::insufficientBcdLength));
}

TEST(CivValues, DtcsAndFilterEdges)
{
    // The first byte holds two polarities, one in each half, and the code follows as four digits
    // with the highest byte first. Reverse, Normal and 23 give 10 00 23.
    const MemDTCS dtcs{Polarity::Reverse, Polarity::Normal, 23};
    EXPECT_EQ(dtcs.encode(), Encoded(hex("100023")));
    EXPECT_EQ(MemDTCS::decode(hex("100023")), dtcs);
    {
        DiagnosticCapture log;
        EXPECT_EQ(MemDTCS::decode(hex("200023")), std::nullopt); // nibble 2: no polarity, no BCD line
        EXPECT_EQ(log.captured(), QStringList{"Failed to decode DTCS info from 3 bytes"});
    }
    {
        DiagnosticCapture log;
        EXPECT_EQ(MemDTCS::decode(hex("0b0023")), std::nullopt);
        // Two lines, since the half byte B is no decimal digit and the polarity decoder says so
        // before the outer decoder gives up. A half byte of 2, as above, is a good digit without a
        // meaning and adds no line of its own.
        EXPECT_EQ(log.captured(),
                  (QStringList{"Unable to decode BCD for Polarity from [0x0b]", "Failed to decode DTCS info from 3 bytes"}));
    }
    EXPECT_EQ((MemDTCS{Polarity::Normal, Polarity::Normal, 10000}.encode()), Encoded(Error::insufficientBcdLength));

    using E = HpfLpf::Edge;
    // Each side has its own byte for "through": 00 for the lower edge and 25 for the upper one.
    // Other edges are counted in steps of 100 Hz, so 2400 Hz is 24.
    const HpfLpf through{E::throughEdge(), E::throughEdge()};
    EXPECT_EQ(through.encode(), Encoded(hex("0025")));
    EXPECT_EQ(HpfLpf::decode(hex("0025")), through);
    EXPECT_EQ((HpfLpf{E::at(100), E::at(2400)}).encode(), Encoded(hex("0124")));
    EXPECT_EQ(HpfLpf::decode(hex("0124")), (HpfLpf{E::at(100), E::at(2400)}));
    // 2500 Hz and "through" share the byte 25 on the upper side. An edge set to 2500 therefore
    // does not come back as it went out: it decodes as through.
    EXPECT_EQ((HpfLpf{E::at(100), E::at(2500)}).encode(), Encoded(hex("0125")));
    EXPECT_EQ(HpfLpf::decode(hex("0125")), (HpfLpf{E::at(100), E::throughEdge()}));
    DiagnosticCapture log;
    EXPECT_EQ(HpfLpf::decode(hex("0a25")), std::nullopt);
    EXPECT_EQ(HpfLpf::decode(hex("01")), std::nullopt);
    EXPECT_EQ(log.count("Failed to decode HPF/LPF info from"), 2);
}

TEST(CivValues, ScaledWidthsAndPitches)
{
    struct Width {
        std::optional<Mode> mode;
        quint8 index;
        std::optional<quint64> hz;
    };
    // AM goes in steps of 200 Hz, so index 49 is 50 × 200 = 10000. The other modes go in steps of
    // 50 up to index 9 (500 Hz) and then of 100, so 40 is 500 + 31 × 100 = 3600. RTTY ends at 31,
    // or 2700 Hz, and no mode at all reads like USB here.
    for (const Width& w : {Width{Mode::AM, 49, 10000}, Width{Mode::AM, 0, 200}, Width{Mode::USB, 40, 3600},
                           Width{Mode::USB, 9, 500}, Width{Mode::USB, 0, 50}, Width{Mode::USB, 41, std::nullopt},
                           Width{Mode::RTTY, 31, 2700}, Width{Mode::RTTY, 32, std::nullopt},
                           Width{Mode::RTTY_R, 32, std::nullopt}, Width{std::nullopt, 28, 2400}}) {
        EXPECT_EQ(ifWidthHz(w.mode, IFWidth{w.index}), w.hz) << int(w.index);
        if (w.hz) {
            EXPECT_EQ(ifWidthIndex(*w.hz, w.mode), w.index) << *w.hz;
        }
    }
    EXPECT_EQ(ifWidthHz(Mode::USB, IFWidth{}), std::nullopt);
    // 550 Hz lies between two steps on USB and gives no index, while AM takes the step of 600 Hz.
    // A caller must not expect the width it asked for to come back on AM.
    EXPECT_EQ(ifWidthIndex(550, Mode::USB), std::nullopt);
    EXPECT_EQ(ifWidthIndex(550, Mode::AM), std::optional<quint8>(2)); // 600 Hz on the AM row
    EXPECT_EQ(IFWidth::fromHertz(2400), IFWidth{28});
    EXPECT_EQ(IFWidth{49}.encode(), Encoded(hex("49")));
    // A width without an index encodes to no bytes, and this counts as a success.
    EXPECT_EQ(IFWidth{}.encode(), Encoded(QByteArray()));

    // The levels 0 to 255 span 300 to 900 Hz. At level 128 the straight line gives 300 + 128 × 600
    // / 255, about 601, yet 600 is expected, so the pitch is more than a plain rounding to whole
    // hertz. The way back gives 127.5 for 600 Hz, which must become 128.
    for (const auto& [level, hz] : {std::pair{0, 300}, std::pair{128, 600}, std::pair{255, 900}}) {
        EXPECT_EQ(cwPitchHertz(level), std::optional<quint16>(hz));
        EXPECT_EQ(cwPitchLevel(hz), std::optional<quint16>(level));
    }
    EXPECT_EQ(cwPitchHertz(256), std::nullopt);
    EXPECT_EQ(cwPitchLevel(1000), std::nullopt);
    EXPECT_EQ(cwPitchLevel(299), std::nullopt);
}

TEST(CivValues, SwitchesAndNumbersNeverTruncate)
{
    EXPECT_EQ(decodeBool(hex("02")), true);
    EXPECT_EQ(decodeBool(hex("00")), false);
    EXPECT_EQ(encodeBool(true), Encoded(hex("01")));
    EXPECT_EQ(decodeUInt8(hex("0255")), std::optional<quint8>(255));
    EXPECT_EQ(decodeUInt16(hex("9999")), std::optional<quint16>(9999));
    // The capture starts only here, so the list below holds the three failures and would show a
    // line from nothing else.
    DiagnosticCapture log;
    EXPECT_EQ(decodeBool(hex("0a")), std::nullopt);
    // 300 does not fit a byte: nothing, rather than its low byte 44.
    EXPECT_EQ(decodeUInt8(hex("0300")), std::nullopt);
    // 70000 is above 65535, the most that 16 bits hold.
    EXPECT_EQ(decodeUInt16(hex("070000")), std::nullopt);
    EXPECT_EQ(log.captured(), (QStringList{"Failed to decode Bool from 1 bytes", "Failed to decode UInt8 from 2 bytes",
                                           "Failed to decode UInt16 from 3 bytes"}));
}

TEST(CivEnums, DecodersTellBadBcdFromUnknownNumbers)
{
    // The check is a function so that the decoding runs inside the loop, under its own log
    // capture, and not while the table is being built.
    struct Case {
        std::function<bool()> check;
        const char* log; // nullptr: no line
        const char* what;
    };
    // Two kinds of failure are kept apart. A byte with a digit above 9 gives nothing and a log
    // line; a proper number without a case, such as mode 06, gives nothing in silence. Spans have
    // the highest byte first, so 00 00 00 25 00 is 2500 Hz. Channels run on past 99, with 0100 as
    // P1 and 0101 as P2.
    const Case cases[] = {
        {[] { return decodeEnum<Mode>(hex("12")) == Mode::PSK; }, nullptr, "mode 12"},
        {[] { return decodeEnum<Mode>(hex("17")) == Mode::PSK_R; }, nullptr, "mode 17"},
        {[] { return decodeEnum<Mode>(hex("06")) == std::nullopt; }, nullptr, "mode 06"},
        {[] { return decodeEnum<Mode>(hex("1a")) == std::nullopt; }, "Unable to decode BCD for Mode from [0x1a]", "mode 1a"},
        {[] { return decodeEnum<Filter>(hex("00")) == std::nullopt; }, nullptr, "filter 00"},
        {[] { return decodeEnum<Filter>(hex("04")) == std::nullopt; }, nullptr, "filter 04"},
        {[] { return decodeEnum<Filter>(hex("03")) == Filter::Filter3; }, nullptr, "filter 03"},
        {[] { return decodeEnum<BandStackRegister>(hex("01")) == BandStackRegister::Newest; }, nullptr, "register"},
        {[] { return decodeEnum<ScopeEdge>(hex("04")) == ScopeEdge::Edge4; }, nullptr, "edge 4"},
        {[] { return decodeEnum<ScopeEdge>(hex("00")) == std::nullopt; }, nullptr, "edge 0"},
        {[] { return decodeEnum<TuningStep>(hex("08")) == TuningStep::Step25kHz; }, nullptr, "step 8"},
        {[] { return decodeEnum<TuningStep>(hex("09")) == std::nullopt; }, nullptr, "step 9"},
        {[] { return decodeEnum<VoiceTxOperation>(hex("08")) == VoiceTxOperation::PlayT8; }, nullptr, "voice 8"},
        {[] { return decodeEnum<ScopeSpan>(hex("0000002500")) == ScopeSpan::Span2_5kHz; }, nullptr, "span 2.5"},
        {[] { return decodeEnum<ScopeSpan>(hex("0000500000")) == ScopeSpan::Span500kHz; }, nullptr, "span 500"},
        {[] { return decodeEnum<ScopeSpan>(hex("0000003000")) == std::nullopt; }, nullptr, "span 30"},
        {[] { return decodeChannel(hex("0099")) == Channel::Channel99; }, nullptr, "channel 99"},
        {[] { return decodeChannel(hex("0100")) == Channel::P1; }, nullptr, "P1"},
        {[] { return decodeChannel(hex("0101")) == Channel::P2; }, nullptr, "P2"},
        {[] { return decodeChannel(hex("0102")) == std::nullopt; }, nullptr, "channel 0102"},
        {[] { return decodeEnum<SplitDupDD>(hex("10")) == SplitDupDD::Simplex; }, nullptr, "simplex"},
        {[] { return decodeEnum<SplitDupDD>(hex("13")) == SplitDupDD::DDRPS; }, nullptr, "DD RPS"},
        {[] { return decodeEnum<SplitDupDD>(hex("14")) == std::nullopt; }, nullptr, "split 14"},
        {[] { return decodeEnum<SplitDupDD>(hex("1a")) == std::nullopt; }, "Unable to decode BCD for SplitDupDD from [0x1a]", "split 1a"},
        {[] { return decodeEnum<Polarity>(hex("0b")) == std::nullopt; }, "Unable to decode BCD for Polarity from [0x0b]", "polarity b"},
        {[] { return decodeEnum<Polarity>(hex("02")) == std::nullopt; }, nullptr, "polarity 2"},
    };
    for (const Case& c : cases) {
        DiagnosticCapture log;
        EXPECT_TRUE(c.check()) << c.what;
        // For the rows without a text the log has to be empty, so a decoder that starts to report
        // unknown numbers fails here.
        EXPECT_EQ(log.captured(), c.log ? QStringList{c.log} : QStringList{}) << c.what;
    }
}

TEST(CivEnums, EncodersWriteTheRawValue)
{
    EXPECT_EQ(encodeEnum(Mode::CW_R), Encoded(hex("07")));
    EXPECT_EQ(encodeEnum(Mode::PSK_R), Encoded(hex("17")));
    EXPECT_EQ(encodeEnum(Filter::Filter2), Encoded(hex("02")));
    EXPECT_EQ(encodeEnum(BandStackRegister::Newest), Encoded(hex("01")));
    EXPECT_EQ(encodeEnum(ScopeSpan::Span25kHz), Encoded(hex("0000025000")));
    EXPECT_EQ(encodeEnum(SplitDupDD::DupMinus), Encoded(hex("11"))); // the byte itself, not BCD of 17
    EXPECT_EQ(caseName(Mode::PSK_R), "PSK_R");
    EXPECT_EQ(caseName(Channel::Channel12), "Channel12");
    EXPECT_EQ(caseName(Channel::P2), "P2");
    // The mode numbers have a gap at 6, so a number from outside must go through fromRawValue()
    // and not through a cast.
    EXPECT_EQ(fromRawValue<Mode>(6), std::nullopt);
}

TEST(CivScopePacket, HeaderWaveformAndMultiPacketSweeps)
{
    // The last byte, A0, is not BCD. The waveform is raw data and must pass unchecked.
    const QByteArray wave = hex("0102030405a0");
    // Twelve bytes: the mode, five for the centre frequency with the lowest byte first, five for
    // the span with the highest first, and the range flag, where 00 means in range.
    const QByteArray header = hex("00") + hex("0050021400") + hex("0000002500") + hex("00");
    {
        const auto p = ScopeData::decode(hex("000101") + header + wave);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->receiver, Receiver::Main);
        EXPECT_EQ(p->packetNum, 1);
        EXPECT_EQ(p->packetsPerFrame, 1);
        EXPECT_EQ(p->mode, ScopeMode::Center);
        EXPECT_EQ(p->centerFreq, Frequency{14025000});
        EXPECT_EQ(p->span, ScopeSpan::Span2_5kHz);
        EXPECT_EQ(p->edges, std::nullopt);
        EXPECT_EQ(p->inRange, true);
        EXPECT_EQ(p->scopeData, wave);
    }
    {
        // Fixed mode carries the two edges; a non-zero flag says out of range.
        const auto p = ScopeData::decode(hex("010101") + hex("01") + hex("0000001400") + hex("0050351400") + hex("01"));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->receiver, Receiver::Sub);
        EXPECT_EQ(p->mode, ScopeMode::Fixed);
        // Both edges are read like any frequency: 00 50 35 14 00 is 14355000 Hz. They take the ten
        // bytes that hold the centre and the span in the other mode, so the mode byte has to be
        // read first.
        EXPECT_EQ(p->edges, (ScopeFixedEdgeFreqs{Frequency{14000000}, Frequency{14355000}}));
        EXPECT_EQ(p->centerFreq, std::nullopt);
        EXPECT_EQ(p->inRange, false);
        // Empty and not absent: a sweep in a single packet always has a waveform field, even if no
        // bytes are left for it.
        EXPECT_EQ(p->scopeData, QByteArray());
    }
    {
        // The count 11 is BCD and means eleven packets, not seventeen. In such a sweep the first
        // packet brings only the header and the later ones only waveform, so a reader has to keep
        // the header of the first to make sense of the rest.
        const auto first = ScopeData::decode(hex("000111") + header);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->centerFreq, Frequency{14025000});
        EXPECT_EQ(first->scopeData, std::nullopt);
        const auto second = ScopeData::decode(hex("000211") + wave);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->packetNum, 2);
        EXPECT_EQ(second->packetsPerFrame, 11);
        EXPECT_EQ(second->mode, std::nullopt);
        EXPECT_EQ(second->inRange, std::nullopt);
        EXPECT_EQ(second->scopeData, wave);
        // Number 0 is neither the first packet nor a later one. It decodes, but with no header and
        // no waveform, so the fields have to be tested before use.
        const auto zero = ScopeData::decode(hex("000011") + wave);
        ASSERT_TRUE(zero);
        EXPECT_EQ(zero->scopeData, std::nullopt);
        EXPECT_EQ(zero->mode, std::nullopt);
    }
    DiagnosticCapture log;
    EXPECT_EQ(ScopeData::decode(hex("020101") + header + wave), std::nullopt); // receiver 02
    EXPECT_EQ(ScopeData::decode(hex("000101") + hex("04") + header.mid(1)), std::nullopt); // mode 04
    // Ten of the twelve header bytes: the decoder has to check the length before it reads the end
    // of the span and the flag.
    EXPECT_EQ(ScopeData::decode(hex("000101") + header.left(10)), std::nullopt);        // header cut short
    EXPECT_EQ(ScopeData::decode(hex("0001")), std::nullopt);
    EXPECT_EQ(ScopeData::decode(hex("000101") + hex("00") + hex("0050021400") + hex("0000003000") + hex("00")), std::nullopt);
    // The refused packets leave no log line, so the null result is the only sign a caller gets.
    EXPECT_TRUE(log.captured().isEmpty()) << log.captured().join('\n').toStdString();
}
