/*
 * Converts between numbers and BCD bytes in both byte orders, names errors, models and features,
 * and builds the frame in which a command is sent. The BCD writers report a value that does not
 * fit as an Error inside Encoded, and frameData is where a command's Error ends as a log line and
 * no frame. The readers return nothing for bad input. The enumeration decoders at the end hold the
 * cases that need rules of their own, and no function keeps state between calls.
 */
#include "devices/civ/CivCore.h"

#include "io/DeviceUtilities.h"
#include "devices/civ/CivCommand.h"
#include "devices/civ/CivEnums.h"

#include <QLoggingCategory>

#include <cstring>
#include <limits>

namespace CIV {

QString errorName(Error error)
{
    switch (error) {
    case Error::noInfoForDevice: return QStringLiteral("noInfoForDevice");
    case Error::invalidBandForDevice: return QStringLiteral("invalidBandForDevice");
    case Error::invalidRangeForDevice: return QStringLiteral("invalidRangeForDevice");
    case Error::insufficientBcdLength: return QStringLiteral("insufficientBcdLength");
    case Error::badTokenRequest: return QStringLiteral("badTokenRequest");
    case Error::incompleteRecord: return QStringLiteral("incompleteRecord");
    case Error::invalidValue: return QStringLiteral("invalidValue");
    }
    // Reached just by a number cast to Error that is no case. Without a default label the compiler
    // can warn when a new case is missing above.
    return QStringLiteral("Error(%1)").arg(int(error));
}

std::optional<quint8> bcdByteValue(quint8 byte)
{
    // 0x47 splits into 4 and 7 and gives 47; 0x4a has a low nibble of 10 and is refused.
    const quint8 high = byte >> 4, low = byte & 0x0f;
    if (high > 9 || low > 9)
        return std::nullopt;
    return quint8(high * 10 + low);
}

std::optional<quint64> bcdNumber(const QByteArray& bytes)
{
    quint64 number = 0;
    for (const char c : bytes) {
        const auto digits = bcdByteValue(quint8(c));
        if (!digits)
            return std::nullopt;
        // 20 digits are the most a 64-bit number holds; more overflow.
        if (number > (std::numeric_limits<quint64>::max() - *digits) / 100)
            return std::nullopt;
        // Each byte is one digit in base 100: 01 23 gives 1, then 1 * 100 + 23 = 123.
        number = number * 100 + *digits;
    }
    return number;
}

Encoded bcdBytes(quint64 value, int length, bool minimal)
{
    // At most ten pairs of digits in a 64-bit number; built from the end, most significant first.
    char pairs[10];
    int n = 0;
    // The body runs at least once, so 0 still gives one 00 byte, even in minimal form.
    do {
        const quint8 pair = quint8(value % 100);
        // Fills the buffer from its last place: 12345 puts 0x45 in pairs[9], 0x23 in pairs[8] and
        // 0x01 in pairs[7], leaving n at 3.
        pairs[9 - n++] = char(((pair / 10) << 4) | (pair % 10));
        value /= 100;
    } while (value > 0);
    if (minimal)
        return QByteArray(pairs + 10 - n, n);
    // length counts bytes, not digits: 12345 needs three and is refused for two. Zero needs one as
    // well, so a length of 0 always fails.
    if (n > length)
        return Error::insufficientBcdLength;
    QByteArray out(length, '\0');
    // Right-aligned, so the padding comes first: 12345 in five bytes is 00 00 01 23 45.
    std::memcpy(out.data() + (length - n), pairs + 10 - n, size_t(n));
    return out;
}

std::optional<quint64> bcdNumberReversed(const QByteArray& bytes)
{
    quint64 number = 0;
    // Starts at the last byte, the most significant one: 00 40 19 14 00 reads as 14194000.
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        const auto digits = bcdByteValue(quint8(bytes[i]));
        // The digits must be tested first, since the second test dereferences them. That test
        // comes before the multiplication because unsigned overflow would wrap silently.
        if (!digits || number > (std::numeric_limits<quint64>::max() - *digits) / 100)
            return std::nullopt;
        number = number * 100 + *digits;
    }
    return number;
}

Encoded bcdBytesReversed(quint64 value, int length)
{
    QByteArray out(length, '\0');
    for (int i = 0; i < length; ++i) {
        const quint8 pair = quint8(value % 100);
        out[i] = char(((pair / 10) << 4) | (pair % 10));
        value /= 100;
    }
    // Anything left over would be lost leading digits: 12345 in two bytes writes 45 23, keeps 1
    // and is refused.
    if (value > 0)
        return Error::insufficientBcdLength;
    return out;
}

QByteArray reversed(const QByteArray& bytes)
{
    QByteArray out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[bytes.size() - 1 - i] = bytes[i];
    return out;
}

QString byteList(const QByteArray& bytes)
{
    return Devices::hexDump(bytes);
}

QString lengthText(const QByteArray& bytes)
{
    return QStringLiteral("%1 bytes").arg(bytes.size());
}

QString modelName(Model model)
{
    // Indexed by the enumerator's number, so the names must stand in the order of Model; a model
    // added there needs its name at the same place here.
    static const char* const names[] = {
        "none", "IC_703", "IC_705", "IC_706MKII", "IC_706MKIIG", "IC_7000", "IC_7100", "IC_718", "IC_7200",
        "IC_7300", "IC_746Pro", "IC_751A", "IC_756", "IC_756Pro", "IC_756ProII", "IC_756ProIII", "IC_7600",
        "IC_7610", "IC_7700", "IC_775", "IC_7800", "IC_7850", "IC_9100", "IC_910H", "IC_9700",
    };
    return QString::fromLatin1(names[int(model)]);
}

QString caseName(ICOMFeature feature)
{
    switch (feature) {
    case ICOMFeature::dualwatch: return QStringLiteral("dualwatch");
    case ICOMFeature::LAN: return QStringLiteral("LAN");
    case ICOMFeature::panadapter: return QStringLiteral("panadapter");
    case ICOMFeature::voicetx: return QStringLiteral("voicetx");
    }
    return {};
}

std::optional<ICOMFeature> featureFromName(const QString& name)
{
    // Goes through caseName, so the spelling is kept in one place and the match is exact,
    // including upper and lower case. A new feature has to be added to this list by hand.
    for (ICOMFeature f : {ICOMFeature::dualwatch, ICOMFeature::LAN, ICOMFeature::panadapter, ICOMFeature::voicetx})
        if (caseName(f) == name)
            return f;
    return std::nullopt;
}

CIVDevice::~CIVDevice() = default;

std::optional<QByteArray> CIVDevice::frameData(const BaseCommand& command, quint8 hostAddr, quint8 deviceAddr) const
{
    QByteArray frame;
    frame.reserve(16);
    // Two fe bytes open the frame, then the receiver's address comes before the sender's.
    frame.append(char(0xfe)).append(char(0xfe)).append(char(deviceAddr)).append(char(hostAddr));
    frame.append(char(command.command()));
    // Tests whether a subcommand exists, not its value, so 0x00 is written too.
    if (command.subcommand())
        frame.append(char(*command.subcommand()));
    // A missing setting number is no error at this point; SettingCommand refuses in commandData
    // below.
    if (const auto code = command.subcommandCode(*this))
        frame.append(*code);
    const Encoded data = command.commandData(*this);
    if (!data) {
        qCCritical(lcCIV).noquote() << QStringLiteral("Unable to serialize %1: %2").arg(command.description(), errorName(data.error()));
        return std::nullopt;
    }
    frame.append(data.bytes());
    frame.append(char(0xfd));
    return frame;
}

// Enumerations

namespace detail {
void logBadBcd(const char* type, const QByteArray& bytes)
{
    qCCritical(lcCIV).noquote() << QStringLiteral("Unable to decode BCD for %1 from %2").arg(QString::fromLatin1(type), byteList(bytes));
}
} // namespace detail

QString caseName(Channel channel)
{
    if (channel == Channel::P1)
        return QStringLiteral("P1");
    if (channel == Channel::P2)
        return QStringLiteral("P2");
    return QStringLiteral("Channel%1").arg(quint16(channel));
}

QString caseName(MemChannel channel)
{
    switch (channel) {
    case MemChannel::A1: return QStringLiteral("A1");
    case MemChannel::B1: return QStringLiteral("B1");
    case MemChannel::B2: return QStringLiteral("B2");
    case MemChannel::A3: return QStringLiteral("A3");
    case MemChannel::B3: return QStringLiteral("B3");
    case MemChannel::C1: return QStringLiteral("C1");
    case MemChannel::C2: return QStringLiteral("C2");
    default: return QStringLiteral("Channel%1").arg(quint16(channel));
    }
}

std::optional<Channel> channelFromRawValue(quint64 raw)
{
    // Takes the enumerator's number, not BCD. The gap from 100 to 255 is refused.
    if (raw <= 99 || raw == 256 || raw == 257)
        return Channel(quint16(raw));
    return std::nullopt;
}

template <>
std::optional<SplitDupDD> decodeEnum<SplitDupDD>(const QByteArray& bytes)
{
    // Used just to check the nibbles; the number itself is dropped.
    if (!bcdNumber(bytes)) {
        detail::logBadBcd("SplitDupDD", bytes);
        return std::nullopt;
    }
    // The case is the byte's plain value, not its BCD number.
    quint64 plain = 0;
    // Byte 0x11 becomes 17, which is DupMinus. Its BCD number, 11, would match no case.
    for (const char c : bytes)
        plain = (plain << 8) | quint8(c);
    if (bytes.size() > 8)
        return std::nullopt;
    return fromRawValue<SplitDupDD>(plain);
}

std::optional<Channel> decodeChannel(const QByteArray& bytes)
{
    // Must come before the BCD reading, where 01 00 would be 100 and fail the limit of 99. Read as
    // plain bytes the two pairs are 256 and 257, the raw values of P1 and P2.
    if (bytes.size() == 2 && bytes[0] == '\x01' && (bytes[1] == '\x00' || bytes[1] == '\x01'))
        return bytes[1] == '\x00' ? Channel::P1 : Channel::P2;
    const auto number = bcdNumber(bytes);
    if (!number) {
        detail::logBadBcd("Channel", bytes);
        return std::nullopt;
    }
    if (*number > 99)
        return std::nullopt;
    return Channel(quint16(*number));
}

template <>
std::optional<ScopeSpan> decodeEnum<ScopeSpan>(const QByteArray& bytes)
{
    // The number is the span in hertz, most significant byte first: 00 00 02 50 00 is 25000,
    // Span25kHz. A valid number that is no listed span gives nothing and no log line.
    const auto number = bcdNumber(bytes);
    if (!number) {
        detail::logBadBcd("ScopeSpan", bytes);
        return std::nullopt;
    }
    return fromRawValue<ScopeSpan>(*number);
}

} // namespace CIV
