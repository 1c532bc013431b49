// The phone sub-band edges file (the band-table import) from arbitrary bytes, read over the
// default table as at a fresh start. Property: the edges the import gives every band are
// written by the export, and importing that file at a fresh start gives the same edges.
#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>

#include "model/Bands.h"
#include "support/FuzzEnvironment.h"

namespace {
QList<quint64> edges()
{
    QList<quint64> out;
    for (quint64 band : Bands::allBands())
        out << Bands::phoneBandEdgeForBand(band);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = FuzzEnvironment::scratchPath(QStringLiteral("edges.txt"));
    Bands::reinitializeForTesting();
    if (!FuzzEnvironment::writeFile(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    if (!Bands::loadPhoneBandEdgesFromURL(path))
        return 0;
    const QList<quint64> imported = edges();
    for (quint64 hz : {quint64(1840000), quint64(3750000), quint64(7150000), quint64(14200000),
                       quint64(28500000), quint64(50150000), quint64(0), ~quint64(0)})
        Bands::isInPhoneSubBand(hz);

    const QByteArray written = Bands::phoneBandEdgesFileData();
    Bands::reinitializeForTesting();
    FUZZ_CHECK(FuzzEnvironment::writeFile(path, written), QString());
    FUZZ_CHECK(Bands::loadPhoneBandEdgesFromURL(path),
               QStringLiteral("the exported table is refused:\n") + QString::fromUtf8(written));
    FUZZ_CHECK(edges() == imported,
               QStringLiteral("the exported table reads back differently:\n") + QString::fromUtf8(written));
    FUZZ_CHECK(Bands::phoneBandEdgesFileData() == written, QStringLiteral("the export is not stable"));
    return 0;
}
