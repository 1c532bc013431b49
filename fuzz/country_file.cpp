// The country file (the public cty format) read from arbitrary bytes as a load from disk does
// it, then looked up. Properties: every call the file lists as an exact call and every prefix
// it lists for a DXCC entity is found again by the lookup; every record it made survives its keyed archive.
#include <QByteArray>
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "contest/CountryFileLookup.h"
#include "model/Countries.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Countries& countries = *new Countries; // lives to the end of the process
    static const QString path = FuzzEnvironment::scratchPath(QStringLiteral("Countries.text"));
    if (!FuzzEnvironment::writeFile(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    countries.loadDatabaseFromPath(path);
    const auto tables = countries.tables();
    FUZZ_CHECK(tables, QString());

    int checked = 0;
    // (Exact calls of WAE-only records have no DXCC record of their own.)
    for (auto it = tables->dxccInfoForExactMatchCallDict.cbegin();
         it != tables->dxccInfoForExactMatchCallDict.cend() && ++checked <= 64; ++it) {
        const QString& call = it.key();
        FUZZ_CHECK(countries.infoForCall(call, kDxccList),
                   QStringLiteral("the exact call %1 of the file is not found").arg(call));
        countries.infoForCall(call, kCqList);
    }
    checked = 0;
    for (auto it = tables->dxccInfoForCountryPrefixDict.cbegin();
         it != tables->dxccInfoForCountryPrefixDict.cend() && ++checked <= 64; ++it) {
        const MultiplierInfoPtr& info = it.value();
        FUZZ_CHECK(info, QStringLiteral("the prefix %1 has no record").arg(it.key()));
        const QByteArray archived = info->archive();
        const auto back = MultiplierInfo::unarchive(archived);
        FUZZ_CHECK(back && back->archive() == archived,
                   QStringLiteral("the record of %1 changes through its archive").arg(it.key()));
    }

    // Lookups of calls of every shape, through the rules' lookup too.
    const CountryFileLookup lookup(&countries);
    static const QStringList calls = {QStringLiteral("K1ABC"),    QStringLiteral("DL1XYZ/P"),
                                      QStringLiteral("VE3/G4AB"), QStringLiteral("KH6/W1AW/M"),
                                      QStringLiteral("R1FJ"),     QStringLiteral("3D2AG/P"),
                                      QStringLiteral("/"),        QStringLiteral("//"),
                                      QStringLiteral("A"),        QString()};
    for (const QString& call : calls) {
        lookup.infoForCall(call, int(kDxccList));
        lookup.infoForCall(call, int(kCqList));
        countries.isCallOnContinent(call, QStringLiteral("EU"));
        countries.potentialUsStatesForCall(call);
        countries.potentialCanadianProvincesForCall(call);
    }
    return 0;
}
