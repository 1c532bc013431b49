/*
 * Formats bytes, numbers and connection states as text for diagnostics, and checks raw band
 * numbers against the known bands. The functions keep no state; each result depends on the
 * arguments alone.
 */
#include "io/DeviceUtilities.h"

namespace Devices {

QStringList hexByteList(const QByteArray& bytes)
{
    QStringList out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out.append(QStringLiteral("0x%1").arg(quint8(c), 2, 16, QLatin1Char('0')));
    return out;
}

QString hexDump(const QByteArray& bytes)
{
    static const char digits[] = "0123456789abcdef";
    QString out;
    // Six characters per byte, four for "0xfe" and two for the separator, plus the brackets: three
    // bytes reserve 20 and use 18, as the first has no separator.
    out.reserve(bytes.size() * 6 + 2);
    out.append(QLatin1Char('['));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i)
            out.append(QLatin1String(", "));
        // Unsigned, because a negative char shifted right would index before the digits.
        const quint8 b = quint8(bytes[i]);
        out.append(QLatin1String("0x"));
        out.append(QLatin1Char(digits[b >> 4]));
        out.append(QLatin1Char(digits[b & 0xf]));
    }
    out.append(QLatin1Char(']'));
    return out;
}

QString hexDumpLimited(const QByteArray& bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return hexDump(bytes);
    // The count is that of the whole block: 100 bytes with a limit of 64 end in "(100 bytes)".
    return hexDump(bytes.left(limit)) + QStringLiteral(" … (%1 bytes)").arg(bytes.size());
}

QString hexText(quint64 value)
{
    return QString::number(value, 16);
}

QString connectionStateDescription(ConnectionState state, const QString& error)
{
    switch (state) {
    case ConnectionState::Setup:
        return QStringLiteral("Setup");
    case ConnectionState::Waiting:
        return QStringLiteral("Waiting");
    case ConnectionState::Preparing:
        return QStringLiteral("Preparing");
    case ConnectionState::Ready:
        return QStringLiteral("Ready");
    case ConnectionState::Failed:
        return QStringLiteral("Failed: ") + error;
    case ConnectionState::Cancelled:
        return QStringLiteral("Cancelled");
    }
    return QStringLiteral("Unknown");
}

} // namespace Devices

std::optional<Band> bandFromRawValue(int raw)
{
    // A cast to Band would accept any int, so the list decides: 20 gives Band20m, 21 gives
    // nothing. A new enumerator has to be added here too.
    static constexpr int known[] = {0,  160, 80, 60,  40, 30,  20,   17,   15,   12,   10,  6,
                                    4,  2,   222, 70, 902, 1200, 2300, 3300, 5650, 1080, 748};
    for (int k : known)
        if (k == raw)
            return Band(raw);
    return std::nullopt;
}
