/*
 * Converts between the BCD bytes in the data of CI-V frames and typed values, and between device
 * levels and hertz. A decode returns nothing for malformed input, often after logging what it
 * failed on; an encode returns either bytes or an error, which composite values pass on before
 * adding their own bytes. Larger values are built from smaller ones: scope packets use the
 * fixed-edge pair, which uses plain frequencies. The scaled conversions at the end share one pair
 * of linear mappings, chosen by mode and range for the filter widths. The functions keep no state
 * between calls, so they need no order.
 */
#include "devices/civ/CivValues.h"

#include "platform/Logging.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace CIV {

namespace {

void logFailure(const char* what, const QByteArray& bytes)
{
    qCCritical(lcCIV).noquote() << QStringLiteral("Failed to decode %1 from %2").arg(QString::fromLatin1(what), lengthText(bytes));
}

QString floatText(float value)
{
    // Seven significant digits hide the noise of widening a float: 79.7 would otherwise show as
    // 79.69999695.
    return QString::number(double(value), 'g', 7);
}

QString optionalText(const std::optional<Frequency>& f)
{
    return f ? f->text() : QStringLiteral("nil");
}

// A float scaled by ten and rounded to the nearest whole number (79.7 Hz is 797, not 796).
std::optional<quint64> tenths(float value)
{
    // NaN and infinity must go first, since comparisons with NaN are false and would let it
    // through to the cast.
    if (!std::isfinite(value))
        return std::nullopt;
    const double scaled = std::round(double(value) * 10.0);
    // Casting a double outside the range of quint64 is undefined, so the bound sits well below
    // that limit.
    if (scaled < 0 || scaled > 1e18)
        return std::nullopt;
    return quint64(scaled);
}

// The sign byte: 00 positive, any other valid BCD byte negative; nothing for bad BCD.
std::optional<bool> negativeSign(char byte)
{
    const auto number = bcdByteValue(quint8(byte));
    if (!number)
        return std::nullopt;
    return *number != 0;
}

} // namespace

// Frequency and offsets

std::optional<Frequency> Frequency::decode(const QByteArray& bytes)
{
    const auto number = bcdNumberReversed(bytes);
    if (!number) {
        logFailure("frequency", bytes);
        return std::nullopt;
    }
    return Frequency{*number};
}

Encoded Frequency::encode() const
{
    // Five BCD bytes hold ten digits, so the largest frequency that fits is 9,999,999,999.
    return bcdBytesReversed(value, 5);
}

QString Frequency::text() const
{
    return QStringLiteral("Frequency(value: %1)").arg(value);
}

std::optional<FrequencyOffset> FrequencyOffset::decode(const QByteArray& bytes)
{
    const auto number = bcdNumberReversed(bytes);
    if (!number) {
        logFailure("frequency offset", bytes);
        return std::nullopt;
    }
    return FrequencyOffset{*number};
}

Encoded FrequencyOffset::encode() const
{
    return bcdBytesReversed(offset, 3);
}

QString FrequencyOffset::text() const
{
    return QStringLiteral("FrequencyOffset(offset: %1)").arg(offset);
}

std::optional<MemDuplexOffset> MemDuplexOffset::decode(const QByteArray& bytes)
{
    const auto number = bcdNumberReversed(bytes);
    // The wire counts in hundreds, so the limit is checked before multiplying by 100; otherwise a
    // long run of digits could wrap to a small offset.
    if (!number || *number > std::numeric_limits<quint64>::max() / 100) {
        logFailure("duplex offset level", bytes);
        return std::nullopt;
    }
    return MemDuplexOffset{*number * 100};
}

Encoded MemDuplexOffset::encode() const
{
    // Integer division drops anything below 100: an offset of 1250 goes out as 12 and reads back
    // as 1200.
    return bcdBytesReversed(value / 100, 3);
}

QString MemDuplexOffset::text() const
{
    return QStringLiteral("MemDuplexOffset(value: %1)").arg(value);
}

// Two magnitude bytes come first, then the sign byte; anything after the third byte is ignored.
// Both optionals stay empty for short input, so one check covers short data, a bad magnitude and a
// bad sign.
std::optional<RitXitOffset> RitXitOffset::decode(const QByteArray& bytes)
{
    std::optional<quint64> magnitude;
    std::optional<bool> negative;
    if (bytes.size() >= 3) {
        magnitude = bcdNumberReversed(bytes.left(2));
        negative = negativeSign(bytes[2]);
    }
    if (!magnitude || !negative) {
        logFailure("RitXitOffset", bytes);
        return std::nullopt;
    }
    return RitXitOffset{*negative ? -qint64(*magnitude) : qint64(*magnitude)};
}

Encoded RitXitOffset::encode() const
{
    // The subtraction is done unsigned because negating the smallest qint64 directly would
    // overflow.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const Encoded e = bcdBytesReversed(magnitude, 2);
    if (!e)
        return e;
    return e.bytes() + char(value < 0 ? 0x01 : 0x00);
}

QString RitXitOffset::text() const
{
    return QStringLiteral("RitXitOffset(value: %1)").arg(value);
}

// Same layout as the RIT/XIT offset, but the magnitude counts tenths: digits 205 with a nonzero
// sign byte give -20.5.
std::optional<RefLevel> RefLevel::decode(const QByteArray& bytes)
{
    std::optional<quint64> magnitude;
    std::optional<bool> negative;
    if (bytes.size() >= 3) {
        magnitude = bcdNumberReversed(bytes.left(2));
        negative = negativeSign(bytes[2]);
    }
    if (!magnitude || !negative) {
        logFailure("ref level", bytes);
        return std::nullopt;
    }
    const float level = float(*magnitude) / 10.0f;
    return RefLevel{*negative ? -level : level};
}

Encoded RefLevel::encode() const
{
    // The magnitude is taken without its sign, as tenths refuses negative numbers; the sign
    // travels in the third byte.
    const auto magnitude = tenths(std::fabs(level));
    if (!magnitude)
        return Error::invalidValue;
    const Encoded e = bcdBytesReversed(*magnitude, 2);
    if (!e)
        return e;
    return e.bytes() + char(level < 0 ? 0x01 : 0x00);
}

QString RefLevel::text() const
{
    return QStringLiteral("RefLevel(level: %1)").arg(floatText(level));
}

std::optional<MemRepeaterTone> MemRepeaterTone::decode(const QByteArray& bytes)
{
    const auto number = bcdNumber(bytes);
    if (!number) {
        logFailure("RepeaterTone info", bytes);
        return std::nullopt;
    }
    // Dividing as a double and narrowing once gives the float nearest the decimal value: 885
    // becomes 88.5.
    return MemRepeaterTone{float(double(*number) / 10.0)};
}

Encoded MemRepeaterTone::encode() const
{
    // A negative, infinite or NaN tone has no tenths and is reported as an invalid value instead
    // of being sent.
    const auto t = tenths(value);
    if (!t)
        return Error::invalidValue;
    return bcdBytes(*t, 3);
}

QString MemRepeaterTone::text() const
{
    return QStringLiteral("MemRepeaterTone(value: %1)").arg(floatText(value));
}

std::optional<MemDTCS> MemDTCS::decode(const QByteArray& bytes)
{
    if (bytes.size() >= 3) {
        const quint8 first = quint8(bytes[0]);
        // The first byte packs both polarities, transmit in the high four bits and receive in the
        // low four. Each half is widened to a byte of its own because decodeEnum takes a byte
        // array.
        const auto tx = decodeEnum<Polarity>(QByteArray(1, char(first >> 4)));
        const auto rx = tx ? decodeEnum<Polarity>(QByteArray(1, char(first & 0x0f))) : std::nullopt;
        const auto code = bcdNumber(bytes.mid(1, 2));
        if (tx && rx && code)
            return MemDTCS{*tx, *rx, quint16(*code)};
    }
    logFailure("DTCS info", bytes);
    return std::nullopt;
}

Encoded MemDTCS::encode() const
{
    const Encoded code_ = bcdBytes(code, 2);
    if (!code_)
        return code_;
    // Multiplying by 16 moves the transmit polarity to the high half, so raw values 1 and 0 make
    // the byte 0x10.
    return QByteArray(1, char(rawValue(txPolarity) * 16 + rawValue(rxPolarity))) + code_.bytes();
}

QString MemDTCS::text() const
{
    return QStringLiteral("MemDTCS(txPolarity: %1, rxPolarity: %2, code: %3)").arg(caseName(txPolarity), caseName(rxPolarity)).arg(code);
}

// IF width

IFWidth IFWidth::fromHertz(quint64 hertz)
{
    // Without a mode the AM and RTTY tables are never chosen: 2400 Hz gives index 28 from the
    // general table, whatever mode the radio is in.
    return IFWidth{ifWidthIndex(hertz, std::nullopt)};
}

std::optional<IFWidth> IFWidth::decode(const QByteArray& bytes)
{
    // One BCD byte: an index up to 99.
    const auto number = bcdNumber(bytes);
    if (!number || *number > 99)
        return std::nullopt;
    return IFWidth{quint8(*number)};
}

Encoded IFWidth::encode() const
{
    // An unset width encodes as no bytes, not as an error.
    if (!valueCIV)
        return QByteArray();
    return bcdBytes(*valueCIV % 100, 1);
}

QString IFWidth::text() const
{
    return QStringLiteral("IFWidth(valueCIV: %1)").arg(valueCIV ? QString::number(*valueCIV) : QStringLiteral("nil"));
}

// HPF/LPF

std::optional<HpfLpf> HpfLpf::decode(const QByteArray& bytes)
{
    if (bytes.size() >= 2) {
        const auto lower = bcdByteValue(quint8(bytes[0]));
        const auto upper = bcdByteValue(quint8(bytes[1]));
        if (lower && upper) {
            HpfLpf out;
            // Edges are sent in hundreds of hertz, so 3 means 300 Hz. The ends of the scale are
            // markers instead: 0 for a lower edge and 25 for an upper edge mean no cut on that
            // side.
            out.lowerEdge = *lower == 0 ? Edge::throughEdge() : Edge::at(quint16(*lower * 100));
            out.upperEdge = *upper == 25 ? Edge::throughEdge() : Edge::at(quint16(*upper * 100));
            return out;
        }
    }
    logFailure("HPF/LPF info", bytes);
    return std::nullopt;
}

Encoded HpfLpf::encode() const
{
    QByteArray out;
    const auto edgeByte = [](const Edge& edge, char throughByte) -> char {
        if (edge.through)
            return throughByte;
        // The remainder keeps the number to two digits, so it fits the single byte that at(0)
        // reads. 2400 Hz becomes 24, sent as 0x24.
        return bcdBytes((edge.frequency / 100) % 100, 1).bytes().at(0);
    };
    if (lowerEdge)
        out.append(edgeByte(*lowerEdge, 0x00));
    // 0x25 is the BCD form of the 25 that decode compares with, not decimal 25.
    if (upperEdge)
        out.append(edgeByte(*upperEdge, 0x25));
    return out;
}

QString HpfLpf::text() const
{
    const auto edgeText = [](const std::optional<Edge>& e) {
        if (!e)
            return QStringLiteral("nil");
        return e->through ? QStringLiteral("through") : QStringLiteral("frequency(frequency: %1)").arg(e->frequency);
    };
    return QStringLiteral("HpfLpf(lowerEdge: %1, upperEdge: %2)").arg(edgeText(lowerEdge), edgeText(upperEdge));
}

// Scope

std::optional<ScopeFixedEdgeFreqs> ScopeFixedEdgeFreqs::decode(const QByteArray& bytes)
{
    if (bytes.size() >= 10) {
        const auto lower = Frequency::decode(bytes.mid(0, 5));
        const auto upper = lower ? Frequency::decode(bytes.mid(5, 5)) : std::nullopt;
        if (lower && upper)
            return ScopeFixedEdgeFreqs{lower, upper};
    }
    logFailure("ScopeFixedEdgeFreqs", bytes);
    return std::nullopt;
}

QString ScopeFixedEdgeFreqs::text() const
{
    return QStringLiteral("ScopeFixedEdgeFreqs(loweredge: %1, upperedge: %2)").arg(optionalText(loweredge), optionalText(upperedge));
}

// Bytes 0 to 2 are the receiver, the packet number and the packet count. The sweep's settings
// occupy bytes 3 to 14 and come only in a lone packet or the first of several; fields that a
// packet doesn't carry stay unset, so a caller must combine the packets of a sweep itself.
std::optional<ScopeData> ScopeData::decode(const QByteArray& bytes)
{
    if (bytes.size() < 3)
        return std::nullopt;
    ScopeData out;
    const quint8 receiver = quint8(bytes[0]);
    if (receiver > 1)
        return std::nullopt;
    out.receiver = Receiver(receiver);
    const auto packetNum = bcdByteValue(quint8(bytes[1]));
    const auto perFrame = bcdByteValue(quint8(bytes[2]));
    if (!packetNum || !perFrame)
        return std::nullopt;
    out.packetNum = *packetNum;
    out.packetsPerFrame = *perFrame;

    const bool single = out.packetsPerFrame == 1;
    if (single || out.packetNum == 1) {
        // Mode at 3, ten bytes of frequencies at 4 to 13 and the range flag at 14 make 15 bytes,
        // which must be there before they are indexed below.
        if (bytes.size() < 15)
            return std::nullopt;
        const quint8 mode = quint8(bytes[3]);
        if (mode > 3)
            return std::nullopt;
        out.mode = ScopeMode(mode);
        if (out.mode == ScopeMode::Center) {
            out.centerFreq = Frequency::decode(bytes.mid(4, 5));
            if (!out.centerFreq)
                return std::nullopt;
            // Centre mode splits the ten bytes into a centre frequency and a span; the other modes
            // use them for a lower and an upper edge.
            out.span = decodeEnum<ScopeSpan>(bytes.mid(9, 5));
            if (!out.span)
                return std::nullopt;
        } else {
            out.edges = ScopeFixedEdgeFreqs::decode(bytes.mid(4, 10));
            if (!out.edges)
                return std::nullopt;
        }
        // The flag is inverted on the wire: zero means in range.
        out.inRange = bytes[14] == '\0';
        // The first packet of several holds settings only, so samples are taken here just for a
        // lone packet. They are kept as raw bytes, not read as BCD.
        if (single)
            out.scopeData = bytes.mid(15);
    } else if (out.packetNum >= 2) {
        out.scopeData = bytes.mid(3);
    }
    return out;
}

QString ScopeData::text() const
{
    QString s = QStringLiteral("ScopeData(receiver: %1, packetNum: %2, packetsPerFrame: %3")
                    .arg(caseName(receiver))
                    .arg(packetNum)
                    .arg(packetsPerFrame);
    if (mode)
        s += QStringLiteral(", mode: %1").arg(caseName(*mode));
    if (centerFreq)
        s += QStringLiteral(", centerFreq: %1").arg(centerFreq->text());
    if (span)
        s += QStringLiteral(", span: %1").arg(caseName(*span));
    if (edges)
        s += QStringLiteral(", edges: %1").arg(edges->text());
    if (inRange)
        s += QStringLiteral(", inRange: %1").arg(*inRange ? "true" : "false");
    if (scopeData)
        s += QStringLiteral(", scopeData: %1 bytes").arg(scopeData->size());
    return s + QLatin1Char(')');
}

// Plain numbers

std::optional<bool> decodeBool(const QByteArray& bytes)
{
    const auto number = bcdNumber(bytes);
    if (!number) {
        logFailure("Bool", bytes);
        return std::nullopt;
    }
    return *number != 0;
}

Encoded encodeBool(bool value)
{
    return QByteArray(1, value ? '\x01' : '\x00');
}

std::optional<quint8> decodeUInt8(const QByteArray& bytes)
{
    const auto number = bcdNumber(bytes);
    // The limit applies to the decimal number, not the byte count: digits 0255 pass and 0256 fail.
    if (!number || *number > 0xff) {
        logFailure("UInt8", bytes);
        return std::nullopt;
    }
    return quint8(*number);
}

std::optional<quint16> decodeUInt16(const QByteArray& bytes)
{
    const auto number = bcdNumber(bytes);
    if (!number || *number > 0xffff) {
        logFailure("UInt16", bytes);
        return std::nullopt;
    }
    return quint16(*number);
}

// Scaled conversions

std::optional<quint64> levelToScaledValue(quint64 level, quint64 a, quint64 b, quint64 c, quint64 d, quint64 step)
{
    // The range check also keeps the unsigned level - a from wrapping, and the last two tests
    // prevent division by zero.
    if (level < a || level > b || b == a || step == 0)
        return std::nullopt;
    const double v = (double(level - a) / double(b - a) * (double(d) - double(c)) + double(c)) / double(step);
    return quint64(std::round(v) * double(step));
}

std::optional<quint64> scaledValueToLevel(quint64 value, quint64 c, quint64 d, quint64 a, quint64 b, quint64 step)
{
    // The range is tested before snapping, so a value just outside is refused rather than pulled
    // in to the nearest step.
    if (value < c || value > d || d == c || step == 0)
        return std::nullopt;
    const double snapped = std::round(double(value) / double(step)) * double(step);
    const double level = std::round((snapped - double(c)) / (double(d) - double(c)) * double(b - a) + double(a));
    // Snapping can carry a value past c or d when they are not multiples of step; the clamp then
    // keeps the level within a..b. It needs a no greater than b.
    return quint64(std::clamp(level, double(a), double(b)));
}

std::optional<quint16> cwPitchHertz(quint64 level)
{
    const auto v = levelToScaledValue(level, 0, 255, 300, 900, 5);
    return v ? std::optional<quint16>(quint16(*v)) : std::nullopt;
}

std::optional<quint16> cwPitchLevel(quint64 hertz)
{
    // The inverse of cwPitchHertz: 600 Hz is halfway, 127.5, and rounds up to level 128.
    const auto v = scaledValueToLevel(hertz, 300, 900, 0, 255, 5);
    return v ? std::optional<quint16>(quint16(*v)) : std::nullopt;
}

namespace {
// One straight stretch of a width table: indexes a..b cover c..d hertz in steps of step. In each
// row below one index equals one step, as in 30 indexes for the 3000 Hz of kWide, so a row's ends
// must be changed together.
struct WidthRow {
    quint64 a, b, c, d, step;
};
constexpr WidthRow kAm{0, 49, 200, 10000, 200};
constexpr WidthRow kNarrow{0, 9, 50, 500, 50};
constexpr WidthRow kWideRtty{10, 31, 600, 2700, 100};
constexpr WidthRow kWide{10, 40, 600, 3600, 100};

bool isRtty(std::optional<Mode> mode)
{
    return mode == Mode::RTTY || mode == Mode::RTTY_R;
}
} // namespace

std::optional<quint64> ifWidthHz(std::optional<Mode> mode, std::optional<IFWidth> width)
{
    if (!width || !width->valueCIV)
        return std::nullopt;
    const quint64 index = *width->valueCIV;
    // AM is tested first because its indexes overlap the others: index 9 is 2000 Hz in AM but 500
    // Hz elsewhere. RTTY stops at index 31, so a higher one gives nothing there.
    const WidthRow row = mode == Mode::AM ? kAm : index <= 9 ? kNarrow : isRtty(mode) ? kWideRtty : kWide;
    return levelToScaledValue(index, row.a, row.b, row.c, row.d, row.step);
}

std::optional<quint8> ifWidthIndex(quint64 hertz, std::optional<Mode> mode)
{
    // Outside AM, widths between 500 and 600 Hz belong to no row: 550 falls to a wide row, fails
    // its lower limit and gives nothing. Widths below 50 Hz end the same way.
    const WidthRow row = mode == Mode::AM ? kAm : (hertz >= 50 && hertz <= 500) ? kNarrow : isRtty(mode) ? kWideRtty : kWide;
    const auto level = scaledValueToLevel(hertz, row.c, row.d, row.a, row.b, row.step);
    return level ? std::optional<quint8>(quint8(*level)) : std::nullopt;
}

} // namespace CIV
