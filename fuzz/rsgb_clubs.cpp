// The RSGB club list from arbitrary bytes. Properties: the codes are the names' keys, sorted,
// none empty; every club line's code and name stand on one line; the date has no line break.
#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "contest/definitions/RSGBClubs.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RSGBClubs::Table table =
        RSGBClubs::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QStringList keys = table.names.keys();
    std::sort(keys.begin(), keys.end());
    FUZZ_CHECK(keys == table.codes, QStringLiteral("the codes are not the sorted keys"));
    for (auto it = table.names.cbegin(); it != table.names.cend(); ++it) {
        FUZZ_CHECK(!it.key().isEmpty(), QStringLiteral("an empty code"));
        const QString line = it.value() + QLatin1Char(',') + it.key();
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')),
                   QStringLiteral("a club spans lines"));
        FUZZ_CHECK(line.count(QLatin1Char(',')) == 1, QStringLiteral("a club with a comma inside"));
    }
    FUZZ_CHECK(!table.modificationDate.contains(QLatin1Char('\n')) && !table.modificationDate.contains(QLatin1Char('\r')),
               QStringLiteral("the date spans lines"));
    return 0;
}
