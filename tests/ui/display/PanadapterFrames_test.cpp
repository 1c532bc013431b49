// Frames, the averager and the radio-free arithmetic of the panadapter windows: which bins a
// display shows, how successive frames blend and restart, the grid steps, labels and greys.
#include <gtest/gtest.h>

#include <cmath>

#include "display/PanadapterScale.h"
#include "display/WaterfallBitmap.h"
#include "platform/UserDefaults.h"
#include "radio/panadapter/PanadapterDataAverager.h"
#include "support/FakePanadapterRadio.h"
#include "support/TestProfile.h"

namespace {
// Checks the arithmetic behind the panadapter pictures without a window or a live radio.
// FakePanadapterRadio builds the frames, PanadapterDataAverager blends them, and the static
// functions of PanadapterScale and a WaterfallBitmap turn levels into steps, texts and greys. The
// averager keeps its history between addData calls, so the order of the frames matters, and the
// tests start from a fresh averager where the history must not carry over. Expected values are
// worked out from round numbers, so a changed rounding or boundary shows up at once.
QList<double> constant(int n, double v)
{
    return QList<double>(n, v);
}
} // namespace

// The bin count is the frame's bins times adjusted span over raw span, cut to a whole number: 2048
// * 2000 / 10000 = 409.6, so 409. The first bin is half of what is left over: (2048 - 409) / 2 =
// 819.5, so 819. fullPanadapter switches this narrowing off.
TEST(PanadapterFrame, ANarrowedSpanShowsTheCentralBinsAndAFullFrameAll)
{
    FakePanadapterRadio radio;
    radio.span = 10000;
    radio.adjustedSpan = 2000;
    PanadapterData f = radio.frame(u'Y', 1, constant(2048, -100));
    EXPECT_EQ(f.span(), 2000);
    EXPECT_EQ(f.sampleCount(), 409);
    EXPECT_EQ(f.sampleLocation(), 819);
    f.fullPanadapter = true;
    EXPECT_EQ(f.sampleCount(), 2048);
    EXPECT_EQ(f.sampleLocation(), 0);
    // Without a span (raw or adjusted) the frame is shown whole instead of 0 / 0 bins.
    radio.adjustedSpan = 0;
    radio.span = 0;
    PanadapterData none = radio.frame(u'A', 1, constant(2048, -100));
    EXPECT_EQ(none.sampleCount(), 2048);
    EXPECT_EQ(none.sampleLocation(), 0);
}

// The counter is one byte, so a frame is newer when it lies a short way ahead modulo 256: 254 then
// 0 is 2 ahead and follows, while 0 then 255 is 255 ahead and counts as one step back. An equal
// number does not follow.
TEST(PanadapterFrame, FrameCountersAreComparedAcrossTheWrap)
{
    struct Case {
        int current, next;
        bool follows;
    } cases[] = {{7, 5, false}, {5, 7, true}, {255, 0, true}, {254, 0, true}, {7, 7, false}, {0, 255, false}};
    for (const Case& c : cases)
        EXPECT_EQ(PanadapterData::sequenceFollows(quint8(c.current), quint8(c.next)), c.follows)
            << c.current << " then " << c.next;
}

TEST(PanadapterAverager, FactorOneShowsFramesAsTheyCome)
{
    FakePanadapterRadio radio;
    PanadapterDataAverager a;
    EXPECT_FALSE(a.averagedData());
    a.setSmoothingFactor(1);
    // The very first frame is not reported as a restart, although there is no history to blend
    // with yet.
    EXPECT_FALSE(a.addData(radio.frame(u'A', 1, {-80, -90, -100})));
    ASSERT_TRUE(a.averagedData());
    EXPECT_EQ(a.averagedData()->samples, (QList<double>{-80, -90, -100}));
    EXPECT_EQ(a.averagedData()->sequenceID, 1);
    a.addData(radio.frame(u'A', 2, {-70, -70, -70}));
    EXPECT_EQ(a.averagedData()->samples, (QList<double>{-70, -70, -70}));
}

TEST(PanadapterAverager, ANewBinCountRestartsFromTheReferenceLevel)
{
    FakePanadapterRadio radio;
    PanadapterDataAverager a;
    a.setSmoothingFactor(5);
    // The weight of the history is the base-10 logarithm of the factor: about 0.699 for 5, and 0
    // for factor 1, which is why factor 1 shows frames unchanged.
    const double w = std::log10(5.0);
    a.addData(radio.frame(u'A', 1, {-100, -100}));
    // The first frame is blended with the reference level, here the averager's initial -130: -100
    // - 0.699 * 30 gives about -120.97.
    EXPECT_NEAR(a.averagedData()->samples[0], (1 - w) * -100 + w * -130, 1e-9);
    a.addData(radio.frame(u'A', 2, {-40, -40, -40}));
    EXPECT_EQ(a.numBins(), 3);
    // Blended with −130, not with the two-bin history.
    EXPECT_NEAR(a.averagedData()->samples[2], (1 - w) * -40 + w * -130, 1e-9);
}

TEST(PanadapterAverager, AChangeOfShapeRestartsAndTheSameShapeDoesNot)
{
    FakePanadapterRadio radio, other;
    struct Case {
        const char* what;
        std::function<PanadapterData()> next;
        bool restarts;
    };
    const QList<double> s = constant(16, -90);
    const Case cases[] = {
        {"same shape", [&] { return radio.frame(u'A', 2, s); }, false},
        {"other radio", [&] { return other.frame(u'A', 2, s); }, true},
        {"other VFO", [&] { auto f = radio.frame(u'A', 2, s); f.vfo = 2; return f; }, true},
        {"other span", [&] { auto f = radio.frame(u'A', 2, s); f.rawSpan = 20000; return f; }, true},
        {"other type", [&] { return radio.frame(u'B', 2, s); }, true},
    };
    for (const Case& c : cases) {
        // A fresh averager for each case, so that a restart in one case cannot hide or cause one
        // in the next.
        PanadapterDataAverager a;
        a.addData(radio.frame(u'A', 1, s));
        EXPECT_EQ(a.addData(c.next()), c.restarts) << c.what;
    }
}

TEST(PanadapterAverager, SmoothingOutsideOneToTenIsClamped)
{
    TestProfile profile;
    PanadapterDataAverager a;
    a.setSmoothingFactorPreferenceKey(QStringLiteral("panSmoothingFactorRadio2-Z"));
    struct Case {
        // Values beyond the ends go to the nearest end, but NAN has no nearest end and falls back
        // to 5.
        double given, kept;
    } cases[] = {{0, 1}, {11, 10}, {-3, 1}, {NAN, 5}, {7, 7}};
    for (const Case& c : cases) {
        a.setSmoothingFactor(c.given);
        EXPECT_EQ(a.smoothingFactor(), c.kept) << c.given;
        // The corrected value is what gets stored under the key, not the one given.
        EXPECT_EQ(UserDefaults::standard().doubleValue(QStringLiteral("panSmoothingFactorRadio2-Z")), c.kept);
    }
    FakePanadapterRadio radio;
    // An unclamped 0 would make the weight log10(0), minus infinity, and spoil every sample
    // blended with it.
    a.setSmoothingFactor(0);
    a.addData(radio.frame(u'A', 1, {-50}));
    EXPECT_TRUE(std::isfinite(a.averagedData()->samples[0]));
}

TEST(PanadapterScale, GridStepsByDisplayAndSpan)
{
    // The boundaries differ: a mini display changes step at 10000 itself, a full display only
    // above 60000.
    EXPECT_EQ(PanadapterScale::miniGridStep(9999), 500);
    EXPECT_EQ(PanadapterScale::miniGridStep(10000), 1000);
    EXPECT_EQ(PanadapterScale::fullGridStep(60000), 5000);
    EXPECT_EQ(PanadapterScale::fullGridStep(60001), 10000);
    EXPECT_EQ(PanadapterScale::fullGridStep(2000), 500);
    EXPECT_EQ(PanadapterScale::fullGridStep(20000000), 2000000);
    EXPECT_EQ(PanadapterScale::fullGridStep(0), 0);
    // The offsets run outward from the centre in pairs and leave out 0. The order is part of the
    // comparison.
    EXPECT_EQ(PanadapterScale::miniGridOffsets(2000), (QList<qint64>{-500, 500, -1000, 1000}));
    // 6900000 is itself a multiple of 20000, yet the first line is 6920000: the line on the left
    // edge is left out.
    EXPECT_EQ(PanadapterScale::fullGridFrequencies(6900000, 7100000, 20000).first(), 6920000);
    // From one step below the reference's tens, while within the range above it.
    EXPECT_EQ(PanadapterScale::levelGrid(u'A', -110, 25), (QList<qint64>{-120, -110, -100, -90}));
    // Here the grid starts at the level 0 itself, and 60, the top of the range, is left out.
    EXPECT_EQ(PanadapterScale::levelGrid(u'Y', 0, 60), (QList<qint64>{0, 10, 20, 30, 40, 50}));
}

TEST(PanadapterScale, LabelTexts)
{
    EXPECT_EQ(PanadapterScale::centreLabel(7000000), QStringLiteral("7.000.0"));
    // The edge labels lie half a span from the centre: 7000000 - 100000 gives 6.900. With the last
    // argument true they show the distance instead, 2000 / 2 being 1.0 kHz.
    EXPECT_EQ(PanadapterScale::leftLabel(7000000, 200000, false), QStringLiteral("6.900"));
    EXPECT_EQ(PanadapterScale::rightLabel(7000000, 200000, false), QStringLiteral("7.100"));
    EXPECT_EQ(PanadapterScale::leftLabel(7000000, 2000, true), QStringLiteral("-1.0kHz"));
    EXPECT_EQ(PanadapterScale::rightLabel(7000000, 2000, true), QStringLiteral("+1.0kHz"));
    EXPECT_EQ(PanadapterScale::cursorLabel(14025340), QStringLiteral("14.025.340"));
    EXPECT_EQ(PanadapterScale::referenceLevelText(-110), QStringLiteral("-110dBm"));
}

TEST(PanadapterScale, GreyByHeightOverTheReference)
{
    const double range = PanadapterScale::dbRange(u'A', 20);
    EXPECT_EQ(range, 25);
    // Ten dB over the reference in a range of 25 is 10 / 25 * 255 = 102. Levels outside the range
    // stop at 0 and 255 instead of wrapping round.
    EXPECT_EQ(PanadapterScale::grey(-100, -110, range), 102);
    EXPECT_EQ(PanadapterScale::grey(-70, -110, range), 255);
    EXPECT_EQ(PanadapterScale::grey(-130, -110, range), 0);
    // For the same scale of 20 a mini display has a range of 60 dB, not 25.
    EXPECT_EQ(PanadapterScale::dbRange(u'Z', 20), 60);
}

TEST(PanadapterScale, AMessageShrinksByFourPointsDownToEight)
{
    // A text 10 points wide per point of font size.
    const auto width = [](int size) { return 10.0 * size; };
    EXPECT_EQ(PanadapterScale::fittingFontSize(1000, width), 36);
    // At 36 points the text is exactly 360 wide and is still refused: it must be narrower than the
    // room.
    EXPECT_EQ(PanadapterScale::fittingFontSize(360, width), 32);
    EXPECT_EQ(PanadapterScale::fittingFontSize(300, width), 28);
    // At 8 points the text is 80 wide and does not fit in 10, but the size goes no lower.
    // Shortening the text is left to the caller.
    EXPECT_EQ(PanadapterScale::fittingFontSize(10, width), 8);
}

TEST(WaterfallBitmapTest, RowsComeInAtTheTopAndResizingKeepsTheMiddle)
{
    WaterfallBitmap w;
    const double rowA[4] = {-100, -100, -100, -100}; // grey 102 over −110 in 25 dB
    const double rowB[4] = {-70, -120, -70, -120};
    w.addRow(rowA, 4, 5, -110, 25);
    w.addRow(rowB, 4, 5, -110, 25);
    EXPECT_EQ(w.rows(), 2);
    EXPECT_EQ(w.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(w.pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(w.pixel(0, 1), 0xFF666666u);
    // Rows not filled yet are 0, fully transparent, which differs from the opaque black of a level
    // below the reference.
    EXPECT_EQ(w.pixel(0, 3), 0u);
    for (int i = 0; i < 10; ++i)
        w.addRow(rowA, 4, 5, -110, 25);
    EXPECT_EQ(w.rows(), 4); // at most height − 1

    // Narrower: the middle two columns of each row are kept.
    WaterfallBitmap n;
    n.addRow(rowB, 4, 5, -110, 25);
    const double two[2] = {-100, -100};
    n.addRow(two, 2, 5, -110, 25);
    EXPECT_EQ(n.pixel(0, 1), 0xFF000000u); // column 1 of the old row
    EXPECT_EQ(n.pixel(1, 1), 0xFFFFFFFFu); // column 2
    // Wider: centred.
    WaterfallBitmap wide;
    wide.addRow(two, 2, 5, -110, 25);
    wide.addRow(rowB, 4, 5, -110, 25);
    EXPECT_EQ(wide.pixel(0, 1), 0u);
    EXPECT_EQ(wide.pixel(1, 1), 0xFF666666u);
    EXPECT_EQ(wide.pixel(2, 1), 0xFF666666u);
    EXPECT_EQ(wide.pixel(3, 1), 0u);
}
