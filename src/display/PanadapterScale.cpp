/*
 * Converts spans, levels and frequencies into grid positions, label texts and grey values for the
 * panadapters. The functions keep no state and depend just on their arguments. The panadapter type
 * selects the range and grid rules, and a range from dbRange can be passed on to levelY, levelGrid
 * and grey. Unusable spans, steps or ranges yield zero or an empty list.
 */
#include "display/PanadapterScale.h"

#include <cmath>

namespace PanadapterScale {

bool isMiniPan(char16_t type)
{
    return type == u'Y' || type == u'Z';
}

double dbRange(char16_t type, double scale)
{
    if (isMiniPan(type))
        return 60.0;
    return std::isfinite(scale) ? qMax(25.0, scale) : 25.0;
}

double levelY(double level, double referenceLevel, double height, double range)
{
    return range > 0 ? (level - referenceLevel) * height / range : 0;
}

qint64 fullGridStep(qint64 span)
{
    if (span <= 0)
        return 0;
    static const qint64 table[][2] = {{2000, 500},       {10000, 1000},      {40000, 2000},      {60000, 5000},
                                      {100000, 10000},   {400000, 20000},    {600000, 50000},    {1000000, 100000},
                                      {4000000, 200000}, {6000000, 500000},  {10000000, 1000000}};
    // Rows ascend and their limits are inclusive, so the first match wins: 10000 gives 1000, 10001
    // gives 2000.
    for (const auto& row : table)
        if (span <= row[0])
            return row[1];
    return 2000000;
}

qint64 miniGridStep(qint64 span)
{
    if (span <= 0)
        return 0;
    return span < 10000 ? 500 : 1000;
}

QList<qint64> fullGridFrequencies(qint64 fLeft, qint64 fRight, qint64 step)
{
    QList<qint64> out;
    if (step <= 0 || fRight < fLeft)
        return out;
    // A multiple exactly at the left edge is skipped: from 7000000 with step 1000 the first line
    // is 7001000. One at the right edge is kept.
    for (qint64 f = (fLeft / step) * step + step; f <= fRight; f += step)
        out.append(f);
    return out;
}

QList<qint64> miniGridOffsets(qint64 span)
{
    QList<qint64> out;
    const qint64 step = miniGridStep(span);
    if (step <= 0)
        return out;
    for (qint64 d = step; d <= span / 2; d += step) {
        out.append(-d);
        out.append(d);
    }
    return out;
}

QList<qint64> levelGrid(char16_t type, double r, double range)
{
    QList<qint64> out;
    if (!(range > 0) || !std::isfinite(r))
        return out;
    // Starting a step lower puts the first line at or below r: -115 truncates to -11 and starts at
    // -120. The size test below bounds the list for huge ranges.
    qint64 level = isMiniPan(type) ? 0 : (qint64(std::trunc(r / 10)) - 1) * 10;
    for (; double(level) - r < range && out.size() < 1000; level += 10)
        out.append(level);
    return out;
}

QString centreLabel(qint64 hz)
{
    // Cutting to whole kilohertz first keeps printf from rounding up: 14025600 gives "14.025.6",
    // not "14.026.6".
    const double mhz = double((hz / 1000) * 1000) / 1000000.0;
    const qint64 hundreds = (hz % 1000) / 100;
    return QString::asprintf("%.03f.%lld", mhz, static_cast<long long>(hundreds));
}

QString leftLabel(qint64 centre, qint64 span, bool miniPan)
{
    if (miniPan)
        return QString::asprintf("-%.01fkHz", double(span) / 2 / 1000);
    return QString::asprintf("%.03f", (double(centre) - double(span) / 2) / 1000000.0);
}

QString rightLabel(qint64 centre, qint64 span, bool miniPan)
{
    if (miniPan)
        return QString::asprintf("+%.01fkHz", double(span) / 2 / 1000);
    return QString::asprintf("%.03f", (double(centre) + double(span) / 2) / 1000000.0);
}

QString cursorLabel(qint64 hz)
{
    hz = qMax<qint64>(0, hz);
    return QString::asprintf("%lld.%03lld.%03lld", static_cast<long long>(hz / 1000000),
                             static_cast<long long>((hz / 1000) % 1000), static_cast<long long>(hz % 1000));
}

QString referenceLevelText(qint64 dBm)
{
    return QStringLiteral("%1dBm").arg(dBm);
}

int grey(double sample, double referenceLevel, double range)
{
    if (!(range > 0) || !std::isfinite(sample))
        return 0;
    // Clamped at both ends: 30 dB above the reference in a 60 dB range gives 0.5 and grey 127.
    const double v = qMin(1.0, qMax(0.0, sample - referenceLevel) / range);
    return int(v * 255);
}

int fittingFontSize(double viewWidth, const std::function<double(int)>& textWidth)
{
    int size = kMessageFontSize;
    // The minimum is returned even if the text still does not fit.
    while (size > kMinimumMessageFontSize && textWidth(size) + 20 > viewWidth)
        size = qMax(kMinimumMessageFontSize, size - 4);
    return size;
}

} // namespace PanadapterScale
