// The Russian district list from arbitrary bytes (decoded as the file is). Properties: every
// record stands under its own code and is found again by the table's resolver.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "contest/regions/RegionDataFile.h"
#include "contest/regions/RussianDistricts.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text =
        RegionDataFile::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const RegionTable table = RussianDistricts::parseRDAList(text);
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        FUZZ_CHECK(it.value(), QStringLiteral("no record under ") + it.key());
        FUZZ_CHECK(it.value()->code == it.key(),
                   QStringLiteral("the record of %1 holds the code %2").arg(it.key(), it.value()->code));
        const MultiplierInfo* found = RegionTables::resolve(table, nullptr, it.key());
        FUZZ_CHECK(found && found->code == it.key(), QStringLiteral("%1 is not found again").arg(it.key()));
    }
    RegionTables::groupTitles(table);
    RegionTables::infoCodes(table, nullptr);
    return 0;
}
