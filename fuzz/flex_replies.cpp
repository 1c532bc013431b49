// What SmartSDR's CAT port sends, through the Flex driver's reply parser and its frequency and
// mode derivation, reply by reply. Property: a reply never leaves a frequency outside what its
// own digits can say (eleven digits, and six characters of offset).
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "radio/RadioTypes.h"
#include "radio/families/Flex.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RadioFlex* flex = [] {
        const QString type = QStringLiteral("SmartSDR");
        return qobject_cast<RadioFlex*>(
            RadioTypes::factoryFor(type)(*RadioTypes::model(type), {type, QString(), 0, nullptr, 1}));
    }();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& reply : bytes.split(';')) {
        flex->processResponse(reply + ';', 0);
        flex->handleFrequencyChanges();
        flex->handleModeChange();
    }
    FUZZ_CHECK(flex->vfoA() <= 99999999999ULL && flex->vfoB() <= 99999999999ULL,
               QString::number(flex->vfoA()) + QLatin1Char(' ') + QString::number(flex->vfoB()));
    FUZZ_CHECK(qAbs(flex->offset()) <= 999999, QString::number(flex->offset()));
    return 0;
}
