/*
 * Maps bands and scope ranges to the numbers a given rig uses, and converts band-stack register
 * contents between bytes and a record. Each number lookup goes through the object
 * ModelTables::current() returns, so replacing that object changes encoding and decoding alike;
 * its atomic pointer is the one piece of mutable shared state here. A record follows a fixed
 * layout, chosen by the model or named by the caller: readers cut the bytes at constant offsets,
 * and one bad field rejects the whole record. Writing adds the same fields in the same order, so
 * the readers and BandStackFormat::write must change together.
 */
#include "devices/civ/CivBandStack.h"

#include "platform/Logging.h"
#include "devices/civ/CivModelRows.h"

#include <QLoggingCategory>
#include <QStringDecoder>

#include <atomic>

namespace CIV {

namespace {

// Indexed by the numeric value of Band, as is kGeneralBands below, so both must keep the enum's
// order; a swapped pair of entries would still compile.
constexpr const char* kBandNames[kBandCount] = {
    "Band160m", "Band80m", "Band40m", "Band30m", "Band20m", "Band17m", "Band15m",
    "Band12m", "Band10m", "Band6m", "Band2m", "Band70cm", "Band23cm", "BandGeneral",
};
constexpr ::Band kGeneralBands[kBandCount] = {
    ::Band::Band160m, ::Band::Band80m, ::Band::Band40m, ::Band::Band30m, ::Band::Band20m,
    ::Band::Band17m, ::Band::Band15m, ::Band::Band12m, ::Band::Band10m, ::Band::Band6m,
    ::Band::Band2m, ::Band::Band70cm, ::Band::Band23cm, ::Band::BandGeneral,
};
// The same rule holds for ScopeFreqRange: entry 11 must name enumerator 11, Range_45MHz_60MHz.
constexpr const char* kRangeNames[kRangeCount] = {
    "Range_30kHz_1600kHz", "Range_1600kHz_2MHz", "Range_2MHz_6MHz", "Range_6MHz_8MHz", "Range_8MHz_11MHz",
    "Range_11MHz_15MHz", "Range_15MHz_20MHz", "Range_20MHz_22MHz", "Range_22MHz_26MHz", "Range_26MHz_30MHz",
    "Range_30MHz_45MHz", "Range_45MHz_60MHz", "Range_144MHz_148MHz", "Range_430MHz_450MHz", "Range_1240MHz_1300MHz",
};

// Built on the first call, which C++ makes thread-safe for a local static, and kept until the
// program ends, so references to it may be held.
const ModelTables& defaultTables()
{
    static const ModelRowTables tables;
    return tables;
}
// Null stands for the models' own tables. The pointer is not owned: nothing here deletes what it
// points to.
std::atomic<const ModelTables*> g_tables{nullptr};

Encoded numberByte(const ModelTables::Code& code, Error lacking)
{
    // The caller names the error, so bands and ranges share this code and still report their own
    // refusal.
    if (!code.known)
        return lacking;
    // One BCD byte holds two decimal digits: number 14 becomes 0x14, and the remainder keeps the
    // value within two digits.
    return bcdBytes(code.number % 100, 1);
}

void logLayoutFailure(BandStackLayout layout, const QByteArray& bytes)
{
    qCCritical(lcCIV).noquote() << QStringLiteral("Failed to decode %1 from %2").arg(layoutName(layout), lengthText(bytes));
}

std::optional<QString> callsign(const QByteArray& bytes)
{
    // A leading byte-order mark is kept as a character: every byte of the field counts.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The conversion runs when the result is assigned to the QString, so hasError() has a meaning
    // only after this line. The Stateless flag makes a character cut off at the end of the field
    // an error instead of a pending state.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Exactly 8 bytes: whole characters while they fit, then blanks.
QByteArray callsignBytes(const QString& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one unit, since half a pair has no valid UTF-8 form.
        const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray c = text.mid(i, n).toUtf8();
        // Stops at the first character that does not fit, without trying later ones: seven ASCII
        // letters and a two-byte letter would make 9 bytes, so the seven go out with one blank.
        if (out.size() + c.size() > 8)
            break;
        out += c;
        i += n;
    }
    // leftJustified only pads here and would not shorten a longer array, so the 8-byte limit rests
    // on the loop above.
    return out.leftJustified(8, ' ');
}

// Nibble decoders of the shared tone/duplex byte.
bool readToneDuplex(char byte, BandStackFormat& out)
{
    // The low nibble is the duplex and the high nibble the tone: 0x12 gives duplex 2 and tone 1.
    // On failure out may already hold the duplex, so callers must drop the record.
    const quint8 b = quint8(byte);
    out.duplex = decodeEnum<MemDuplex>(QByteArray(1, char(b & 0x0f)));
    if (!out.duplex)
        return false;
    out.toneType = decodeEnum<MemTone>(QByteArray(1, char(b >> 4)));
    return bool(out.toneType);
}

std::optional<BandStackFormat> readLong(BandStackLayout layout, const QByteArray& bytes)
{
    // The fields before the call signs take 23 bytes, and three call signs of 8 bytes bring the
    // total to 47. The check also covers the direct index bytes[8]; bytes past 47 are ignored.
    if (bytes.size() < 47)
        return std::nullopt;
    BandStackFormat r;
    if (!(r.frequency = Frequency::decode(bytes.mid(0, 5))))
        return std::nullopt;
    if (!(r.mode = decodeEnum<Mode>(bytes.mid(5, 1))) || !(r.filter = decodeEnum<Filter>(bytes.mid(6, 1))))
        return std::nullopt;
    // The test is on the optional and not on the bool inside it, so a decoded false is a valid
    // data mode and reading goes on.
    if (!(r.dataMode = decodeBool(bytes.mid(7, 1))) || !readToneDuplex(bytes[8], r))
        return std::nullopt;
    if (!(r.digitalSquelch = decodeEnum<MemDigitalSquelch>(bytes.mid(9, 1))))
        return std::nullopt;
    if (!(r.repeaterTone = MemRepeaterTone::decode(bytes.mid(10, 3))) || !(r.plTone = MemRepeaterTone::decode(bytes.mid(13, 3))))
        return std::nullopt;
    if (!(r.dtcs = MemDTCS::decode(bytes.mid(16, 3))) || !(r.dvDigitalSquelch = decodeEnum<MemDigitalSquelch>(bytes.mid(19, 1))))
        return std::nullopt;
    if (!(r.duplexOffset = MemDuplexOffset::decode(bytes.mid(20, 3))))
        return std::nullopt;
    // Padding blanks stay in the strings: a call sign written as "ABC" reads back with five blanks
    // after it and compares unequal to the original.
    if (!(r.urCallsign = callsign(bytes.mid(23, 8))) || !(r.r1Callsign = callsign(bytes.mid(31, 8)))
        || !(r.r2Callsign = callsign(bytes.mid(39, 8))))
        return std::nullopt;
    // Remembering the layout makes a later write(device) use it again, whatever the rig's model.
    r.layout = layout;
    return r;
}

std::optional<BandStackFormat> readShort(const QByteArray& bytes)
{
    // The fields add up to 5+1+1+1+3+3 = 14. With no data mode byte, the tone/duplex byte sits at
    // 7, one place earlier than in the long layout.
    if (bytes.size() < 14)
        return std::nullopt;
    BandStackFormat r;
    if (!(r.frequency = Frequency::decode(bytes.mid(0, 5))))
        return std::nullopt;
    if (!(r.mode = decodeEnum<Mode>(bytes.mid(5, 1))) || !(r.filter = decodeEnum<Filter>(bytes.mid(6, 1))))
        return std::nullopt;
    if (!readToneDuplex(bytes[7], r))
        return std::nullopt;
    if (!(r.repeaterTone = MemRepeaterTone::decode(bytes.mid(8, 3))) || !(r.plTone = MemRepeaterTone::decode(bytes.mid(11, 3))))
        return std::nullopt;
    r.layout = BandStackLayout::Short7610;
    return r;
}

// Appends an encoder's bytes; false (with the error kept) when it refused.
struct Writer {
    QByteArray out;
    std::optional<Error> error;
    void add(const Encoded& e)
    {
        // Once an error is kept nothing more is added, so the first refusal is the one reported.
        if (error)
            return;
        if (e)
            out += e.bytes();
        else
            error = e.error();
    }
    // A kept error replaces the bytes gathered so far, so a half-built record never leaves the
    // writer.
    Encoded result() const { return error ? Encoded(*error) : Encoded(out); }
};

} // namespace

QString caseName(Band band)
{
    // The index is not checked: the argument must be one of the enumerators.
    return QString::fromLatin1(kBandNames[int(band)]);
}
::Band generalBand(Band band)
{
    return kGeneralBands[int(band)];
}
quint8 defaultCode(Band band)
{
    // Positions start at 0 and numbers at 1: Band20m, at position 4, gets 5.
    return quint8(int(band) + 1);
}
QString caseName(ScopeFreqRange range)
{
    return QString::fromLatin1(kRangeNames[int(range)]);
}
quint8 defaultCode(ScopeFreqRange range)
{
    return quint8(int(range) + 1);
}

QString layoutName(BandStackLayout layout)
{
    switch (layout) {
    case BandStackLayout::Long705: return QStringLiteral("BandStackFormat_705");
    case BandStackLayout::Long9700: return QStringLiteral("BandStackFormat_9700");
    case BandStackLayout::Short7610: return QStringLiteral("BandStackFormat_7610");
    case BandStackLayout::Generic: return QStringLiteral("BandStackFormat_Generic");
    }
    // Reached only for a value outside the enum, since each enumerator returns above.
    return {};
}

ModelTables::~ModelTables() = default;

ModelTables::Code ModelTables::bandCode(Band band, Model) const
{
    return {true, defaultCode(band)};
}

ModelTables::Code ModelTables::rangeCode(ScopeFreqRange range, Model) const
{
    return {true, defaultCode(range)};
}

std::optional<BandStackLayout> ModelTables::bandStackLayout(Model) const
{
    return std::nullopt;
}

ModelTables::Code ModelRowTables::bandCode(Band band, Model model) const
{
    const IcomFamily::Row* row = IcomFamily::row(model);
    // A rig without a row, or with Model::none, gets the default numbers. An empty entry in an
    // existing row is different: the model lacks the band, and no default fills in.
    if (!row || model == Model::none)
        return ModelTables::bandCode(band, model);
    const auto n = row->bandNumbers[size_t(band)];
    return n ? Code{true, *n} : Code{false, 0};
}

ModelTables::Code ModelRowTables::rangeCode(ScopeFreqRange range, Model model) const
{
    const IcomFamily::Row* row = IcomFamily::row(model);
    if (!row || model == Model::none)
        return ModelTables::rangeCode(range, model);
    const auto n = row->rangeNumbers[size_t(range)];
    return n ? Code{true, *n} : Code{false, 0};
}

std::optional<BandStackLayout> ModelRowTables::bandStackLayout(Model model) const
{
    const IcomFamily::Row* row = IcomFamily::row(model);
    // Unlike the numbers, the layout has no default to fall back on, so reading a record through
    // such a rig gives nothing.
    return row && model != Model::none ? row->bandStackLayout : std::nullopt;
}

const ModelTables& ModelTables::current()
{
    // The acquire load pairs with the release in install(): a thread that sees a new pointer also
    // sees the finished object behind it.
    const ModelTables* t = g_tables.load(std::memory_order_acquire);
    return t ? *t : defaultTables();
}

const ModelTables* ModelTables::install(const ModelTables* tables)
{
    // Returns the pointer that was in place, null if the models' own tables were in use, so
    // passing the result to another install() restores the earlier state.
    return g_tables.exchange(tables, std::memory_order_acq_rel);
}

Encoded encodeBand(Band band, const CIVDevice& device)
{
    return numberByte(ModelTables::current().bandCode(band, device.model()), Error::invalidBandForDevice);
}

Encoded encodeRange(ScopeFreqRange range, const CIVDevice& device)
{
    return numberByte(ModelTables::current().rangeCode(range, device.model()), Error::invalidRangeForDevice);
}

std::optional<Band> decodeBand(const QByteArray& bytes, const CIVDevice& device)
{
    const auto number = bcdNumber(bytes);
    if (!number) {
        detail::logBadBcd("Band", bytes);
        return std::nullopt;
    }
    std::optional<Band> found;
    // The loop has no early exit, which is what lets the last match win when two bands share a
    // number. With the default numbers, the byte 0x05 gives 5 and so Band20m.
    for (int i = 0; i < kBandCount; ++i) {
        const auto code = ModelTables::current().bandCode(Band(i), device.model());
        if (code.known && code.number == *number)
            found = Band(i);
    }
    return found;
}

std::optional<ScopeFreqRange> decodeRange(const QByteArray& bytes, const CIVDevice& device)
{
    const auto number = bcdNumber(bytes);
    if (!number) {
        detail::logBadBcd("ScopeFreqRange", bytes);
        return std::nullopt;
    }
    std::optional<ScopeFreqRange> found;
    for (int i = 0; i < kRangeCount; ++i) {
        const auto code = ModelTables::current().rangeCode(ScopeFreqRange(i), device.model());
        // The known test matters because a lacking range carries the number 0, which would
        // otherwise match a byte of 0x00.
        if (code.known && code.number == *number)
            found = ScopeFreqRange(i);
    }
    return found;
}

std::optional<BandStackFormat> BandStackFormat::read(BandStackLayout layout, const QByteArray& bytes)
{
    std::optional<BandStackFormat> r;
    switch (layout) {
    case BandStackLayout::Long705:
    case BandStackLayout::Long9700: r = readLong(layout, bytes); break;
    case BandStackLayout::Short7610: r = readShort(bytes); break;
    case BandStackLayout::Generic:
        // Longer input is accepted, but only its first five bytes are looked at.
        if (bytes.size() >= 5) {
            if (const auto f = Frequency::decode(bytes.left(5))) {
                r = BandStackFormat{};
                r->frequency = f;
                r->layout = layout;
            }
        }
        break;
    }
    // The helpers return without logging the layout, so each failed record gets its layout line
    // here, once.
    if (!r)
        logLayoutFailure(layout, bytes);
    return r;
}

Encoded BandStackFormat::write(BandStackLayout layout) const
{
    Writer w;
    // Dereferences both fields untested, so it may run only after the presence checks in the
    // branches below. Tone 1 and duplex 2 give 1*16+2 = 0x12, the byte readToneDuplex takes apart.
    const auto toneDuplex = [this]() -> Encoded {
        return QByteArray(1, char(rawValue(*toneType) * 16 + rawValue(*duplex)));
    };
    switch (layout) {
    case BandStackLayout::Long705:
    case BandStackLayout::Long9700:
        if (!frequency || !mode || !filter || !dataMode || !duplex || !toneType || !digitalSquelch || !repeaterTone
            || !plTone || !dtcs || !dvDigitalSquelch || !duplexOffset || !urCallsign || !r1Callsign || !r2Callsign)
            return Error::incompleteRecord;
        w.add(frequency->encode());
        w.add(encodeEnum(*mode));
        w.add(encodeEnum(*filter));
        w.add(encodeBool(*dataMode));
        w.add(toneDuplex());
        w.add(encodeEnum(*digitalSquelch));
        w.add(repeaterTone->encode());
        w.add(plTone->encode());
        w.add(dtcs->encode());
        w.add(encodeEnum(*dvDigitalSquelch));
        w.add(duplexOffset->encode());
        w.add(callsignBytes(*urCallsign));
        w.add(callsignBytes(*r1Callsign));
        w.add(callsignBytes(*r2Callsign));
        break;
    case BandStackLayout::Short7610:
        if (!frequency || !mode || !filter || !duplex || !toneType || !repeaterTone || !plTone)
            return Error::incompleteRecord;
        w.add(frequency->encode());
        w.add(encodeEnum(*mode));
        w.add(encodeEnum(*filter));
        w.add(toneDuplex());
        w.add(repeaterTone->encode());
        w.add(plTone->encode());
        break;
    case BandStackLayout::Generic:
        // An absent frequency is no error here, because no later field could shift.
        if (frequency)
            w.add(frequency->encode());
        break;
    }
    return w.result();
}

std::optional<BandStackFormat> BandStackFormat::read(const QByteArray& bytes, const CIVDevice& device)
{
    const auto layout = ModelTables::current().bandStackLayout(device.model());
    if (!layout) {
        qCCritical(lcCIV).noquote() << QStringLiteral("No band stack format found for %1").arg(device.description());
        return std::nullopt;
    }
    return read(*layout, bytes);
}

Encoded BandStackFormat::write(const CIVDevice& device) const
{
    // The record's own layout wins over the model's, so the error comes only when both are absent.
    // A record read as Long705 goes out in 47 bytes even to a rig whose model uses Short7610.
    const auto chosen = layout ? layout : ModelTables::current().bandStackLayout(device.model());
    if (!chosen)
        return Error::noInfoForDevice;
    return write(*chosen);
}

QString BandStackFormat::text() const
{
    // Shows only some of the fields; data mode, tone values and offset are among those left out,
    // so two unequal records can give the same text.
    QStringList parts;
    if (frequency)
        parts << QStringLiteral("frequency: %1").arg(frequency->text());
    if (mode)
        parts << QStringLiteral("mode: %1").arg(caseName(*mode));
    if (filter)
        parts << QStringLiteral("filter: %1").arg(caseName(*filter));
    if (duplex)
        parts << QStringLiteral("duplex: %1").arg(caseName(*duplex));
    if (toneType)
        parts << QStringLiteral("toneType: %1").arg(caseName(*toneType));
    if (urCallsign)
        parts << QStringLiteral("urCallsign: \"%1\"").arg(*urCallsign);
    return QStringLiteral("%1(%2)").arg(layout ? layoutName(*layout) : QStringLiteral("BandStackFormat"), parts.join(QStringLiteral(", ")));
}

} // namespace CIV
