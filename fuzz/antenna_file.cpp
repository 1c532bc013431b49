// The antenna configuration file as the operator writes it, through the reader the program
// uses. Properties: every antenna kept has a six-bit number (or none), six-bit relays and
// conflicts, so no switch command can carry anything else; reading is the same every time.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "station/AntennaConfiguration.h"
#include "support/FuzzEnvironment.h"

namespace {
bool sixBit(qint64 v)
{
    return v >= 0 && v <= 63;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<AntennaConfiguration> first = AntennaFile::parse(json);
    const std::optional<AntennaConfiguration> again = AntennaFile::parse(json);
    FUZZ_CHECK(first.has_value() == again.has_value(), QStringLiteral("read differently"));
    if (!first)
        return 0;
    FUZZ_CHECK(first->antennas.size() == again->antennas.size(), QStringLiteral("antenna count differs"));
    for (const YXAntenna& a : first->antennas) {
        FUZZ_CHECK(!a.antennaID || sixBit(*a.antennaID), QString::number(*a.antennaID));
        for (qint64 c : a.conflicts)
            FUZZ_CHECK(sixBit(c), QString::number(c));
        for (const BandSegment& s : a.bandSegments)
            for (const QList<qint64>* list :
                 {&s.radio1RelayIDs, &s.radio2RelayIDs, &s.radio1AlternateRelayIDs, &s.radio2AlternateRelayIDs})
                for (qint64 r : *list)
                    FUZZ_CHECK(sixBit(r), QString::number(r));
    }
    return 0;
}
