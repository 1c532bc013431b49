// Speed of the maps: one grey-line contour, a full overlay rebuild (with the grey line reused
// while its date holds, as on a rotator report, and traced anew), the worked squares of a big
// log, opening a large map image, and one keystroke through the locator formatter.
#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <new>

#include "display/MapImageFile.h"
#include "display/MapOverlays.h"
#include "display/Terminator.h"
#include "model/QLLocation.h"
#include "ui/display/GridFormatter.h"

// Counts the allocations of this program, to show that the contour allocates nothing.
namespace {
// Atomic because allocations may come from more than one thread.
std::atomic<long> g_allocations{0};
}
// Replaces operator new for the whole program, and the standard new[] comes through here as well.
// Memory that code takes straight from malloc is not counted.
void* operator new(std::size_t n)
{
    ++g_allocations;
    // malloc(0) may return null, which would look like a lack of memory, so a request for nothing
    // takes one byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Both forms must use free, to match the malloc above; the compiler may pick the sized one where
// it knows the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {
const QDateTime kDate(QDate(2024, 6, 20), QTime(18, 30), Qt::UTC);

void BM_TerminatorContour(benchmark::State& state)
{
    Terminator t;
    const QLLocation observer(42.5, -71.5);
    long allocations = 0;
    for (auto _ : state) {
        // Read right around the call, so allocations made elsewhere in the run stay out of the
        // sum.
        const long before = g_allocations.load();
        benchmark::DoNotOptimize(t.terminator(&observer, kDate));
        allocations += g_allocations.load() - before;
    }
    // A total over the iterations, not a mean: a single allocation in the first pass shows as 1.
    state.counters["allocations"] = double(allocations);
}
BENCHMARK(BM_TerminatorContour);

MapOverlays::Input everyOverlay()
{
    MapOverlays::Input in;
    in.width = in.height = 2000;
    in.mapLocation = QLLocation(42.5, -71.5);
    in.pixelsPerMeter = 2000 / 40031606.15829118;
    in.dot = 2;
    in.showReceive = in.showTransmit = in.showTerminator = in.showTarget = in.showWorkedCountries = true;
    in.twoTransmitters = true;
    in.receive = MapOverlays::Beam{QStringLiteral("Beverage"), QStringLiteral("Unidirectional"), 45, 60};
    in.transmit1 = MapOverlays::Beam{QStringLiteral("Yagi"), QStringLiteral("Unidirectional"), 10, 60};
    in.transmit2 = MapOverlays::Beam{QStringLiteral("Dipole"), QStringLiteral("DipoleHarmonicA"), 90, 80};
    in.terminatorDate = kDate;
    in.hasCountryMultipliers = true;
    // Scatters the points over latitudes -60 to 69 and longitudes -180 to 179: i = 4 gives 148 %
    // 130 - 60 = -42 and 212 - 180 = 32. No longitude comes twice, as 53 and 360 share no factor.
    for (int i = 0; i < 340; ++i)
        in.workedCountries.append(QLLocation(-60 + (i * 37) % 130, -180 + (i * 53) % 360));
    return in;
}

// A rotator report: the beams move, the date holds.
void BM_OverlayRebuild(benchmark::State& state)
{
    MapOverlays::Input in = everyOverlay();
    // Lives across the passes, since it is what carries the grey line from one build to the next.
    MapOverlays::Builder builder;
    double bearing = 0;
    for (auto _ : state) {
        in.transmit1->bearing = bearing;
        bearing = bearing >= 359 ? 0 : bearing + 1;
        benchmark::DoNotOptimize(builder.build(in));
    }
}
BENCHMARK(BM_OverlayRebuild)->Unit(benchmark::kMicrosecond);

// The once-a-minute refresh: a new date, the grey line traced three times.
void BM_OverlayRebuildNewDate(benchmark::State& state)
{
    MapOverlays::Input in = everyOverlay();
    MapOverlays::Builder builder;
    for (auto _ : state) {
        // Moves on before each build, so the date never equals that of the build before.
        in.terminatorDate = in.terminatorDate.addSecs(60);
        benchmark::DoNotOptimize(builder.build(in));
    }
}
BENCHMARK(BM_OverlayRebuildNewDate)->Unit(benchmark::kMicrosecond);

void BM_WorkedSquares(benchmark::State& state)
{
    QStringList squares;
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQR");
    // i = 1234 gives AM34, and i = 1800 moves the first letter on, to BA00. Squares would repeat
    // only after 32,400.
    for (int i = 0; squares.size() < state.range(0); ++i)
        squares.append(QStringLiteral("%1%2%3%4")
                           .arg(letters[(i / 100 / 18) % 18])
                           .arg(letters[(i / 100) % 18])
                           .arg((i / 10) % 10)
                           .arg(i % 10));
    const QLLocation centre(42.5, -71.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(MapOverlays::workedSquaresPath(centre, 1000 / 3336000.0, QPointF(500, 500), squares));
}
BENCHMARK(BM_WorkedSquares)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_MapOpen(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.tif"));
    QImage image(2000, 2000, QImage::Format_RGB32);
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 2000; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 3) & 0xFF, ((x ^ y) * 5) & 0xFF));
    if (!MapImageFile::writeTiff(path, image, QStringLiteral("FN42"))) {
        state.SkipWithError("cannot write the map");
        return;
    }
    for (auto _ : state) {
        const std::optional<MapImageFile::Contents> c = MapImageFile::read(path);
        // A failed read ends the run with an error, so it cannot pass for a fast one.
        if (!c || c->keyword != QStringLiteral("FN42")) {
            state.SkipWithError("cannot read the map");
            return;
        }
        // constBits does not detach, so no copy of the 16 MB of pixels enters the timing here.
        benchmark::DoNotOptimize(c->image.constBits());
    }
}
BENCHMARK(BM_MapOpen)->Unit(benchmark::kMillisecond);

void BM_GridFormatterKeystroke(benchmark::State& state)
{
    GridFormatter formatter;
    for (auto _ : state) {
        // Set afresh in each pass, since validate may rewrite the text and the cursor position; 5
        // is the place after the last character.
        QString text = QStringLiteral("fn42a");
        int pos = 5;
        benchmark::DoNotOptimize(formatter.validate(text, pos));
    }
}
BENCHMARK(BM_GridFormatterKeystroke);
} // namespace
