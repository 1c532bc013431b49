// Costs of the panadapter windows: one 2,048-bin frame averaged (against a plain copy of the
// same samples), one waterfall row added to a 1,000-row history, the spectrum pane painted
// into an 800 × 300 picture, and 200 spots drawn by the overlay.
// Goals: averager < 10 µs and at most 5 × the copy; waterfall row < 1 ms; spectrum < 3 ms;
// 200 spots < 2 ms.
#include "../tests/support/FakePanadapterRadio.h"
#include "display/WaterfallBitmap.h"
#include "radio/panadapter/PanadapterDataAverager.h"
#include "ui/display/PanadapterController.h"
#include "ui/display/PanadapterOverlayView.h"
#include "ui/display/PanadapterSpectrumView.h"
#include "ui/display/PanadapterWaterfallView.h"
#include "ui/display/PanadapterWindow.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace {
// Makes the program's one QApplication on first call and hands the same object to later callers.
// It is never deleted, so widgets left alive by one benchmark still have it in the next.
QApplication& application()
{
    // QApplication keeps references to argc and argv for its whole life, so these are static and
    // not locals of the call.
    static int argc = 1;
    static char name[] = "panadapter_bench";
    static char* argv[] = {name, nullptr};
    // Must come before the constructor, which picks the platform plugin. A platform already set in
    // the environment wins; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QApplication(argc, argv);
    return *app;
}

// A fixed curve, so runs compare: a sine of ±30 around -120 plus a sawtooth of 0 to 6, which keeps
// the values between -150 and -84.
QList<double> samples(int n)
{
    QList<double> s(n);
    for (int i = 0; i < n; ++i)
        s[i] = -120 + 30 * std::sin(i * 0.05) + (i % 7);
    return s;
}

FakePanadapterRadio& radio()
{
    // The application comes first, so a benchmark that takes the radio from here can also build
    // widgets.
    application();
    static auto* r = new FakePanadapterRadio;
    return *r;
}

void BM_CopySamples(benchmark::State& state)
{
    const QList<double> in = samples(int(state.range(0)));
    for (auto _ : state) {
        // Copying through iterators allocates and fills a new buffer; a plain assignment would
        // only share the list's data and cost almost nothing.
        QList<double> copy(in.constBegin(), in.constEnd());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopySamples)->Arg(2048);

void BM_Averager(benchmark::State& state)
{
    FakePanadapterRadio& r = radio();
    PanadapterDataAverager averager;
    const PanadapterData frame = r.frame(u'A', 1, samples(int(state.range(0))));
    // Added before timing starts, so the averager's very first frame is not part of the
    // measurement.
    averager.addData(frame);
    for (auto _ : state) {
        averager.addData(frame);
        std::optional<PanadapterData> out = averager.averagedData();
        benchmark::DoNotOptimize(out->samples.data());
    }
}
BENCHMARK(BM_Averager)->Arg(2048);

void BM_WaterfallAddRow(benchmark::State& state)
{
    const QList<double> row = samples(int(state.range(0)));
    WaterfallBitmap bitmap;
    const int height = int(state.range(1));
    // Fills the history up to the height in the second argument (1,000), so the timed rows meet a
    // full bitmap and not a growing one.
    for (int i = 0; i < height; ++i)
        bitmap.addRow(row.constData(), int(row.size()), height, -130, 60);
    for (auto _ : state)
        bitmap.addRow(row.constData(), int(row.size()), height, -130, 60);
    state.counters["rows"] = bitmap.rows();
}
BENCHMARK(BM_WaterfallAddRow)->Args({2048, 1000});

void BM_SpectrumPaint(benchmark::State& state)
{
    FakePanadapterRadio& r = radio();
    PanadapterController* c = PanadapterController::controllerForPanadapter(u'A', 0);
    c->setRadio(&r);
    PanadapterSpectrumView* view = c->panadapterWindow()->drawnView()->spectrumView();
    // The frame is handed over once, before the loop, which therefore times painting alone.
    view->handleData(r.frame(u'A', 1, samples(int(state.range(0)))), false);
    QImage image(800, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The painter lives for one pass: its destructor ends painting on the image, which can
        // have only one active painter at a time.
        QPainter p(&image);
        view->paintSpectrum(p, QSizeF(800, 300));
    }
}
BENCHMARK(BM_SpectrumPaint)->Arg(2048)->Unit(benchmark::kMicrosecond);

void BM_OverlaySpots(benchmark::State& state)
{
    FakePanadapterRadio& r = radio();
    PanadapterController* c = PanadapterController::controllerForPanadapter(u'A', 0);
    c->setRadio(&r);
    PanadapterOverlayView* overlay = c->panadapterWindow()->drawnView()->waterfallView()->overlay();
    overlay->resize(800, 300);
    QList<Activity> spots;
    for (int i = 0; i < state.range(0); ++i) {
        Activity a;
        a.receivedExchange.setCall(QStringLiteral("K%1AB").arg(i));
        // Spreads the spots evenly from the lower edge: with 200 spots, number 0 lies on the edge,
        // number 100 at the center and number 199 one step below the upper edge.
        a.mainReceiveFrequency = quint64(r.center - r.span / 2 + i * r.span / state.range(0));
        spots.append(a);
    }
    overlay->setActivitySet(spots);
    QImage image(800, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        overlay->paintOn(p);
    }
}
BENCHMARK(BM_OverlaySpots)->Arg(200)->Unit(benchmark::kMicrosecond);
} // namespace
