// Winter Field Day Cabrillo QSO lines.
// Parsing only, from arbitrary bytes taken as UTF-8. Property: every QSO read has a valid UTC
// time, and no more QSOs are read than the text has lines.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "log/LogImporters.h"
#include "support/FuzzEnvironment.h"

using namespace LogImporters;

namespace {
void check(const Result& r, const QString& text)
{
    FUZZ_CHECK(r.qsos.size() <= text.count(u'\n') + text.count(u'\r') + 1 || text.count(u'<') >= r.qsos.size(),
               QStringLiteral("more QSOs than records"));
    for (const TransientQso& q : r.qsos)
        FUZZ_CHECK(q.timeStamp.isValid() && q.timeStamp.offsetFromUtc() == 0, QStringLiteral("a QSO without a UTC time"));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    check(parseWinterFieldDayCabrillo(text), text);
    return 0;
}
