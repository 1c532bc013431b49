// The WRTC 2018 text log and its CSV side file. Also: one side-file line per QSO.
// Parsing only, from arbitrary bytes taken as UTF-8. Property: every QSO read has a valid UTC
// time, and no more QSOs are read than the text has lines.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "log/LogImporters.h"
#include "support/FuzzEnvironment.h"
#include "support/ImportChecks.h"

using namespace LogImporters;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    WrtcSetup setup;
    setup.firstStationCall = QStringLiteral("Y81A");
    setup.guessLocation = [](const TransientQso&) { return std::optional<QLLocation>(QLLocation(40.0, -75.0)); };
    const Result r = parseWrtc2018(text, setup);
    checkImportResult(r, text);
    FUZZ_CHECK(r.sideFile.count(u'\n') == r.qsos.size() + 1, QStringLiteral("side file lines"));
    return 0;
}
