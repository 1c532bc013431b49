// Band-stack register contents in their layouts, and the per-model band and range numbers.
#include "CivTestSupport.h"

using namespace civtest;
using namespace CIV;

namespace {

// Both long layouts take these 47 bytes. The frequency is BCD with the lowest digit pair first, so
// 00 40 07 14 00 reads as 14074000. Tones count in tenths: 000885 is 88.5. The three call signs,
// eight bytes apiece, start at byte 23, and later tests rely on that offset.
const QByteArray kLongRecord = hex("0040071400") + hex("01") + hex("01") + hex("00") + hex("00") + hex("00") + hex("000885")
                               + hex("000885") + hex("000023") + hex("00") + hex("000000") + QByteArray("CQCQCQ  ")
                               + QByteArray(8, ' ') + QByteArray(8, ' ');

// The same record as field values. Keep it in step with kLongRecord, because the tests turn each
// into the other and compare the results whole. The call signs keep their padding blanks, since
// reading does not trim them.
BandStackFormat longRecord()
{
    BandStackFormat r;
    r.frequency = Frequency{14074000};
    r.mode = Mode::USB;
    r.filter = Filter::Filter1;
    r.dataMode = false;
    r.duplex = MemDuplex::Off;
    r.toneType = MemTone::Off;
    r.digitalSquelch = MemDigitalSquelch::Off;
    r.repeaterTone = MemRepeaterTone{88.5f};
    r.plTone = MemRepeaterTone{88.5f};
    r.dtcs = MemDTCS{Polarity::Normal, Polarity::Normal, 23};
    r.dvDigitalSquelch = MemDigitalSquelch::Off;
    r.duplexOffset = MemDuplexOffset{0};
    r.urCallsign = QStringLiteral("CQCQCQ  ");
    r.r1Callsign = QString(8, ' ');
    r.r2Callsign = QString(8, ' ');
    // A record carries its own layout, which write(rig) falls back on when the model's tables give
    // none.
    r.layout = BandStackLayout::Long705;
    return r;
}

// Per-model numbers as a model with its own codes has them, for the lookups' walk.
class ModelTablesWithOverrides : public ModelTables {
public:
    // The code pairs a flag, telling whether the model has the band, with the band's number. The
    // number means nothing when the flag is false.
    Code bandCode(CIV::Band band, Model model) const override
    {
        if (model == Model::IC_9700) {
            switch (band) {
            case CIV::Band::Band2m: return {true, 1};
            case CIV::Band::Band70cm: return {true, 2};
            case CIV::Band::Band23cm: return {true, 3};
            default: return {false, 0};
            }
        }
        // This check has to come before the model's general rule, which could not give BandGeneral
        // the number 1.
        if (model == Model::IC_775 && band == CIV::Band::BandGeneral)
            return {true, 1};
        // The bands up to Band10m move up by one because BandGeneral holds 1: Band20m, 5 by
        // default, becomes 6. Later bands have no number on this model.
        if (model == Model::IC_775)
            return band <= CIV::Band::Band10m ? Code{true, quint8(defaultCode(band) + 1)} : Code{false, 0};
        return ModelTables::bandCode(band, model);
    }
    Code rangeCode(ScopeFreqRange range, Model model) const override
    {
        // With every range refused here, encoding and decoding a range must both fail for this
        // model.
        if (model == Model::IC_7300)
            return {false, 0};
        return ModelTables::rangeCode(range, model);
    }
    // Three models get a layout. For the others, IC_9700 among them, the lookup finds nothing.
    std::optional<BandStackLayout> bandStackLayout(Model model) const override
    {
        if (model == Model::IC_705)
            return BandStackLayout::Long705;
        if (model == Model::IC_7610)
            return BandStackLayout::Short7610;
        if (model == Model::IC_7300)
            return BandStackLayout::Generic;
        return std::nullopt;
    }
};

} // namespace

TEST(CivBandStack, LongLayoutReadsAndWritesByteForByte)
{
    ASSERT_EQ(kLongRecord.size(), 47);
    // The two long layouts agree on the place of each field, so one record must pass under both;
    // the expected value differs just in its layout field.
    for (const BandStackLayout layout : {BandStackLayout::Long705, BandStackLayout::Long9700}) {
        const auto r = BandStackFormat::read(layout, kLongRecord);
        ASSERT_TRUE(r);
        BandStackFormat expected = longRecord();
        expected.layout = layout;
        EXPECT_EQ(*r, expected);
        EXPECT_EQ(r->write(layout), Encoded(kLongRecord));
    }
    // Byte 8: tone type in the high nibble, duplex in the low one.
    QByteArray tsqlMinus = kLongRecord;
    // 0x21 splits into 2 for TSQL and 1 for Minus. Writing has to join the halves into the same
    // byte again.
    tsqlMinus[8] = char(0x21);
    const auto r = BandStackFormat::read(BandStackLayout::Long705, tsqlMinus);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->toneType, MemTone::TSQL);
    EXPECT_EQ(r->duplex, MemDuplex::Minus);
    EXPECT_EQ(r->write(BandStackLayout::Long705), Encoded(tsqlMinus));
}

TEST(CivBandStack, FailedFieldsNameTheLayout)
{
    struct Case {
        qsizetype at;
        char byte;
        QStringList lines;
    };
    // A field decoder may log a line of its own ahead of the layout's line, and the order counts.
    // In 0x0a the low half is not a decimal digit, so MemDuplex complains first; 0x06 is
    // well-formed BCD but gives no mode, and there the layout's line stands alone.
    const Case cases[] = {
        {8, char(0x0a), {"Unable to decode BCD for MemDuplex from [0x0a]", "Failed to decode BandStackFormat_705 from 47 bytes"}},
        {5, char(0x06), {"Failed to decode BandStackFormat_705 from 47 bytes"}},
        {0, char(0xff), {"Failed to decode frequency from 5 bytes", "Failed to decode BandStackFormat_705 from 47 bytes"}},
        {23, char(0xff), {"Failed to decode BandStackFormat_705 from 47 bytes"}}, // a call sign that is not UTF-8
    };
    for (const Case& c : cases) {
        // A fresh copy for each case limits the damage to one byte.
        QByteArray bytes = kLongRecord;
        bytes[c.at] = c.byte;
        DiagnosticCapture log;
        EXPECT_EQ(BandStackFormat::read(BandStackLayout::Long705, bytes), std::nullopt) << c.at;
        EXPECT_EQ(log.captured(), c.lines) << c.at;
    }
    DiagnosticCapture log;
    // Each input is one byte short, as the layouts need 47, 14 and 5 bytes. Just the layout's own
    // line is expected, with none from a field decoder.
    EXPECT_EQ(BandStackFormat::read(BandStackLayout::Long9700, kLongRecord.left(46)), std::nullopt);
    EXPECT_EQ(BandStackFormat::read(BandStackLayout::Short7610, kLongRecord.left(13)), std::nullopt);
    EXPECT_EQ(BandStackFormat::read(BandStackLayout::Generic, hex("00400714")), std::nullopt);
    EXPECT_EQ(log.captured(), (QStringList{"Failed to decode BandStackFormat_9700 from 46 bytes",
                                           "Failed to decode BandStackFormat_7610 from 13 bytes",
                                           "Failed to decode BandStackFormat_Generic from 4 bytes"}));
}

TEST(CivBandStack, ShortAndFrequencyOnlyLayouts)
{
    // Fourteen bytes: frequency, mode, filter, the shared tone and duplex byte, then two tones.
    // 0x12 means Tone with Plus. The tones differ on purpose of order: 001000 is 100.0, which
    // shows that the second one is plTone.
    const QByteArray shortRecord = hex("0040071400") + hex("03") + hex("02") + hex("12") + hex("000885") + hex("001000");
    const auto r = BandStackFormat::read(BandStackLayout::Short7610, shortRecord);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->frequency, Frequency{14074000});
    EXPECT_EQ(r->mode, Mode::CW);
    EXPECT_EQ(r->filter, Filter::Filter2);
    EXPECT_EQ(r->toneType, MemTone::Tone);
    EXPECT_EQ(r->duplex, MemDuplex::Plus);
    EXPECT_EQ(r->plTone, MemRepeaterTone{100.0f});
    // Fields that the layout lacks stay absent instead of taking a default, so a caller can tell
    // them from a real Off or zero.
    EXPECT_EQ(r->dataMode, std::nullopt);
    EXPECT_EQ(r->dtcs, std::nullopt);
    EXPECT_EQ(r->urCallsign, std::nullopt);
    EXPECT_EQ(r->write(BandStackLayout::Short7610), Encoded(shortRecord));
    BandStackFormat withDtcs = *r;
    withDtcs.dtcs = MemDTCS{Polarity::Reverse, Polarity::Reverse, 754};
    EXPECT_EQ(withDtcs.write(BandStackLayout::Short7610), Encoded(shortRecord)); // no DTCS bytes in this layout

    // Generic takes the first five bytes as the frequency and leaves the rest undecoded, so 01 02
    // does not become a mode and a filter.
    const auto f = BandStackFormat::read(BandStackLayout::Generic, hex("0040071400") + hex("0102"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->frequency, Frequency{14074000});
    EXPECT_EQ(f->mode, std::nullopt);
    EXPECT_EQ(f->write(BandStackLayout::Generic), Encoded(hex("0040071400")));
    // Without a frequency this layout gives an empty but successful result, whereas a missing
    // field in the other layouts is an error.
    EXPECT_EQ(BandStackFormat{}.write(BandStackLayout::Generic), Encoded(QByteArray()));
}

TEST(CivBandStack, WritesNeverShiftTheBytesAfterAField)
{
    // Call signs go out as exactly eight bytes, padded with blanks or cut.
    BandStackFormat r = longRecord();
    r.urCallsign = QStringLiteral("CQCQCQ");
    // These eleven characters are cut to the first eight. The six above gain two blanks, and the
    // null string below becomes eight blanks.
    r.r1Callsign = QStringLiteral("JA1YRL ABCD");
    r.r2Callsign = QString();
    const Encoded written = r.write(BandStackLayout::Long705);
    ASSERT_TRUE(written);
    // Fields are found by position, so a call sign of any other length would move the ones after
    // it.
    EXPECT_EQ(written.bytes().size(), 47);
    EXPECT_EQ(written.bytes().mid(23), QByteArray("CQCQCQ  JA1YRL A        "));
    const auto back = BandStackFormat::read(BandStackLayout::Long705, written.bytes());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->r1Callsign, "JA1YRL A");

    // A long or short record without one of its fields is refused, not written shorter.
    BandStackFormat missing = longRecord();
    missing.dtcs.reset();
    EXPECT_EQ(missing.write(BandStackLayout::Long705), Encoded(Error::incompleteRecord));
    missing = longRecord();
    // toneType shares its byte with duplex, so without it half of that byte would have no value.
    missing.toneType.reset();
    EXPECT_EQ(missing.write(BandStackLayout::Short7610), Encoded(Error::incompleteRecord));
    BandStackFormat tooHigh = longRecord();
    // Eleven digits do not fit into five BCD bytes, which end at 9999999999. No field is missing
    // here, so the error is about the number and not the record.
    tooHigh.frequency = Frequency{10000000000};
    EXPECT_EQ(tooHigh.write(BandStackLayout::Long9700), Encoded(Error::insufficientBcdLength));
}

TEST(CivBandStack, DefaultTablesNumberEveryBandAndRangeAndKnowNoLayout)
{
    // A rig of no model has no entries in the models' tables: the defaults apply.
    const FakeCivDevice rig(Model::none);
    // The casts rely on enumerators that run without gaps from 0 to kBandCount - 1. A default
    // number is that position plus one.
    for (int i = 0; i < kBandCount; ++i) {
        const Encoded e = encodeBand(CIV::Band(i), rig);
        ASSERT_TRUE(e);
        EXPECT_EQ(bcdNumber(e.bytes()), quint64(i + 1));
        EXPECT_EQ(decodeBand(e.bytes(), rig), CIV::Band(i));
    }
    for (int i = 0; i < kRangeCount; ++i) {
        EXPECT_EQ(encodeRange(ScopeFreqRange(i), rig), Encoded(bcdBytes(quint64(i + 1), 1)));
        EXPECT_EQ(decodeRange(bcdBytes(quint64(i + 1), 1).bytes(), rig), ScopeFreqRange(i));
    }
    // The leading :: is needed, because the using directive for CIV makes a bare Band ambiguous.
    EXPECT_EQ(generalBand(CIV::Band::Band2m), ::Band::Band2m);
    EXPECT_EQ(generalBand(CIV::Band::BandGeneral), ::Band::BandGeneral);
    EXPECT_EQ(caseName(ScopeFreqRange::Range_1240MHz_1300MHz), "Range_1240MHz_1300MHz");
    DiagnosticCapture log;
    // 0x15 is a well-formed 15 with no band behind it and fails without a log line; 0x1a is not
    // BCD and logs one.
    EXPECT_EQ(decodeBand(hex("15"), rig), std::nullopt);
    EXPECT_EQ(decodeBand(hex("1a"), rig), std::nullopt);
    EXPECT_EQ(BandStackFormat::read(kLongRecord, rig), std::nullopt);
    EXPECT_EQ(longRecord().write(rig), Encoded(kLongRecord)); // the record's own layout
    BandStackFormat noLayout = longRecord();
    noLayout.layout.reset();
    // Neither rig nor record names a layout, so write returns an error. It logs nothing: the two
    // captured lines come from 0x1a and from the read.
    EXPECT_EQ(noLayout.write(rig), Encoded(Error::noInfoForDevice));
    EXPECT_EQ(log.captured(), (QStringList{"Unable to decode BCD for Band from [0x1a]",
                                           "No band stack format found for FakeCivDevice(none)"}));
}

TEST(CivBandStack, ModelTablesDecideNumbersAndLayouts)
{
    // The tables must be declared before the scope that points to them. Destruction runs in
    // reverse, so the former tables are back in place before these are gone.
    const ModelTablesWithOverrides tables;
    const ScopedModelTables scope(&tables);
    const FakeCivDevice ic9700(Model::IC_9700), ic775(Model::IC_775), ic705(Model::IC_705), ic7300(Model::IC_7300);
    EXPECT_EQ(encodeBand(CIV::Band::Band2m, ic9700), Encoded(hex("01")));
    EXPECT_EQ(encodeBand(CIV::Band::Band20m, ic9700), Encoded(Error::invalidBandForDevice));
    EXPECT_EQ(decodeBand(hex("01"), ic9700), CIV::Band::Band2m);
    // 0x11 is a well-formed 11, which is none of this model's three numbers, and the defaults are
    // not tried instead.
    EXPECT_EQ(decodeBand(hex("11"), ic9700), std::nullopt);
    EXPECT_EQ(decodeBand(hex("01"), ic775), CIV::Band::BandGeneral);
    EXPECT_EQ(encodeRange(ScopeFreqRange::Range_144MHz_148MHz, ic7300), Encoded(Error::invalidRangeForDevice));
    EXPECT_EQ(decodeRange(hex("13"), ic7300), std::nullopt);

    const auto fromRig = BandStackFormat::read(kLongRecord, ic705);
    ASSERT_TRUE(fromRig);
    EXPECT_EQ(fromRig->layout, BandStackLayout::Long705);
    BandStackFormat noLayout = longRecord();
    noLayout.layout.reset();
    // The record has no layout, so the model's is used. Generic writes the frequency and drops the
    // other fields without an error.
    EXPECT_EQ(noLayout.write(ic7300), Encoded(hex("0040071400")));
}

TEST(CivBandStack, ReplacedTablesAreRestored)
{
    // Addresses are compared and not contents, so an equal copy put in its place would not pass.
    const ModelTables* before = &ModelTables::current();
    {
        const ModelTablesWithOverrides tables;
        const ScopedModelTables scope(&tables);
        EXPECT_EQ(&ModelTables::current(), &tables);
    }
    EXPECT_EQ(&ModelTables::current(), before);
}
