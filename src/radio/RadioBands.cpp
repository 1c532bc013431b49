/*
 * Answers band and mode questions from one constant table and a few switches. Frequency lookups go
 * through rangeFor, whose null result becomes band 0 or false. The mode functions convert between
 * radio modes and QSO modes, but not as exact inverses, since several radio modes share one QSO
 * mode.
 */
#include "radio/RadioBands.h"

#include "platform/UserDefaults.h"

#include <array>

namespace {
struct BandRange {
    int band;
    quint64 low;
    quint64 high;
    quint64 phoneEdge;  // 0 when the band has no phone sub-band
};

// Amateur allocations, widest common edges, in ascending order.
constexpr std::array<BandRange, 20> kBands{{
    {160, 1'800'000, 2'000'000, 1'843'000},
    {80, 3'500'000, 4'000'000, 3'600'000},
    {60, 5'330'500, 5'406'500, 0},
    {40, 7'000'000, 7'300'000, 7'125'000},
    {30, 10'100'000, 10'150'000, 0},
    {20, 14'000'000, 14'350'000, 14'150'000},
    {17, 18'068'000, 18'168'000, 18'110'000},
    {15, 21'000'000, 21'450'000, 21'200'000},
    {12, 24'890'000, 24'990'000, 24'930'000},
    {10, 28'000'000, 29'700'000, 28'300'000},
    {6, 50'000'000, 54'000'000, 50'100'000},
    {4, 70'000'000, 71'000'000, 0},
    {2, 144'000'000, 148'000'000, 144'100'000},
    {222, 222'000'000, 225'000'000, 0},
    {70, 420'000'000, 450'000'000, 0},
    {902, 902'000'000, 928'000'000, 0},
    {1200, 1'240'000'000, 1'300'000'000, 0},
    {2300, 2'300'000'000, 2'450'000'000, 0},
    {3300, 3'300'000'000, 3'500'000'000, 0},
    {5650, 5'650'000'000, 5'925'000'000, 0},
}};

const BandRange* rangeFor(quint64 hz)
{
    // Both edges belong to the band: 7,300,000 is still band 40, while 7,300,001 has none. The
    // ranges don't overlap, so the first match is the only one.
    for (const BandRange& r : kBands)
        if (hz >= r.low && hz <= r.high)
            return &r;
    return nullptr;
}
} // namespace

int RadioBands::bandForFrequency(quint64 hz)
{
    const BandRange* r = rangeFor(hz);
    return r ? r->band : 0;
}

quint64 RadioBands::bandEdgeForBand(int band)
{
    for (const BandRange& r : kBands)
        if (r.band == band)
            return r.low;
    return 0;
}

const QList<int>& RadioBands::allBands()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<int> bands = [] {
        QList<int> out;
        for (const BandRange& r : kBands)
            out.append(r.band);
        return out;
    }();
    return bands;
}

bool RadioBands::isInPhoneSubBand(quint64 hz)
{
    const BandRange* r = rangeFor(hz);
    // On band 40, 7,200,000 is above the edge of 7,125,000 and gives true; 5,350,000 gives false
    // because band 60 has no edge.
    return r && r->phoneEdge != 0 && hz >= r->phoneEdge;
}

int RadioModes::qsoModeFromRadioMode(quint64 m)
{
    // Sidebands and variants are lost here: radio mode 6 becomes QSO mode 5, which converts back
    // to 5.
    switch (m) {
    case 0: return 4;
    case 1: case 2: return 1;
    case 3: case 4: return 0;
    case 5: case 6: return 5;
    case 7: return 4;
    case 8: return 6;
    case 9: return 4;
    case 10: return 2;
    case 11: return 3;
    default: return 0;
    }
}

QString RadioModes::qsoModeName(int qsoMode)
{
    // The position is the QSO mode number, so the order must match the switches above and below.
    static const char* const names[] = {"CW", "SSB", "FSK", "PSK", "NS", "Data", "FM"};
    if (qsoMode < 0 || qsoMode > 6)
        return {};
    return QString::fromLatin1(names[qsoMode]);
}

int RadioModes::qsoModeFromName(const QString& name)
{
    for (int i = 0; i <= 6; ++i)
        if (name == qsoModeName(i))
            return i;
    // The comparison is case-sensitive, and an unknown name such as "ssb" gives the same 0 as
    // "CW".
    return 0;
}

quint64 RadioModes::radioModeFromQsoMode(int qsoMode, quint64 transmitHz)
{
    switch (qsoMode) {
    case 0: return UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband")) ? 4 : 3;
    case 1: return transmitHz < 14'000'000 ? 1 : 2;
    case 2: return 10;
    case 3: return 11;
    case 4: return 9;
    case 5: return 5;
    case 6: return 8;
    default: return 0;
    }
}
