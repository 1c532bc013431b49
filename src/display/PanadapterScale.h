#pragma once
// The radio-free arithmetic of the panadapter windows: level scale, frequency grid steps, the
// label texts, the waterfall's grey levels and the fitting of a message into a width.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace PanadapterScale {

// Mini displays ("Y", "Z") show a fixed 60 dB; the others the radio's scale, at least 25 dB.
bool isMiniPan(char16_t type);
double dbRange(char16_t type, double scale);
// y of a level above the bottom edge (the reference level).
double levelY(double level, double referenceLevel, double height, double range);

// The frequency grid of a full display: a step by span (Hz). A span of 0 has no grid (0).
qint64 fullGridStep(qint64 span);
// The grid of a mini display: 500 Hz below 10 kHz, else 1000 Hz (0 without a span).
qint64 miniGridStep(qint64 span);
// Grid lines of a full display: every multiple of the step above fLeft up to fRight.
QList<qint64> fullGridFrequencies(qint64 fLeft, qint64 fRight, qint64 step);
// Grid offsets from the middle of a mini display: ±k × step inside the span, none at 0.
QList<qint64> miniGridOffsets(qint64 span);
// Level lines: from (trunc(R / 10) − 1) × 10 (0 for mini displays) every 10 dB while within
// the range above R.
QList<qint64> levelGrid(char16_t type, double referenceLevel, double range);

// "7.000.0": the centre in MHz with three decimals and the hundreds of hertz.
QString centreLabel(qint64 hz);
// Left and right labels: "-1.0kHz" / "+1.0kHz" for mini displays, the edges in MHz else.
QString leftLabel(qint64 centre, qint64 span, bool miniPan);
QString rightLabel(qint64 centre, qint64 span, bool miniPan);
// The tracking cursor's "14.025.340".
QString cursorLabel(qint64 hz);
// "-110dBm".
QString referenceLevelText(qint64 dBm);

// 0..255: the sample's height over the reference level within the range.
int grey(double sample, double referenceLevel, double range);

// The largest font size from 36 down by 4 at which width(size) + 20 fits; never below 8.
int fittingFontSize(double viewWidth, const std::function<double(int pointSize)>& textWidth);
constexpr int kMessageFontSize = 36;
constexpr int kMinimumMessageFontSize = 8;

} // namespace PanadapterScale
