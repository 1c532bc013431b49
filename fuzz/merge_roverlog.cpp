// RoverLog Cabrillo QSO lines for a merge.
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
    checkImportResult(parseRoverLog(text), text);
    return 0;
}
