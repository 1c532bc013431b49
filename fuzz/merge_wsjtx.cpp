// WSJT-X ADIF records for a merge, for a Field Day log and another.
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
    WsjtxSetup setup;
    setup.contestId = QStringLiteral("ARRL-FD");
    checkImportResult(parseWsjtxAdif(text, setup), text);
    setup.contestId = QStringLiteral("CQ-WW-CW");
    setup.gridInEntry = true;
    const Result r = parseWsjtxAdif(text, setup);
    checkImportResult(r, text);
    FUZZ_CHECK(r.refusal.isEmpty() || r.qsos.isEmpty(), QStringLiteral("a refused file gives QSOs"));
    return 0;
}
