// What a Ten-Tec radio (Omni VII, Eagle, Omni VI) or an ICOM radio on the CI-V serial driver
// sends its host, through each driver's receive path. The first byte picks the driver, the
// second how the rest arrives in chunks. Properties: nothing crashes, the buffers stay bounded
// (the framer's cap, the CI-V parser's), and the Eagle's lines set the same state in any
// chunking.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "radio/RadioTypes.h"
#include "radio/families/IcomGeneric.h"
#include "radio/families/TenTec.h"
#include "support/FuzzEnvironment.h"
#include "support/QuietRadioDelegate.h"

namespace {
const char* const kTypes[] = {"TenTec Omni VII", "TenTec Eagle", "TenTec Omni VI", "IC-7300"};

std::unique_ptr<ModelRadio> make(const QString& type, RadioDelegate* d)
{
    const RadioTypes::RadioSlot slot{type, QStringLiteral("Radio1PortName"), 0, d, 0};
    if (type == QLatin1String("IC-7300")) {
        auto civ = std::make_unique<IcomGeneric>(slot);
        civ->setDiagnostic([](const QString&) {});
        return civ;
    }
    Radio* r = RadioTypes::factoryFor(type)(*RadioTypes::model(type), slot);
    return std::unique_ptr<ModelRadio>(qobject_cast<ModelRadio*>(r));
}

QString stateOf(const Radio& r)
{
    return QStringLiteral("%1 %2 %3").arg(r.mainReceiveFrequency()).arg(r.transmitFrequency()).arg(r.radioMode());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QString type = QString::fromLatin1(kTypes[data[0] % 4]);
    const qsizetype chunk = 1 + data[1] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    QuietRadioDelegate d;
    auto whole = make(type, &d);
    auto pieces = make(type, &d);
    whole->framer().setDiagnostic([](const QString&) {});
    pieces->framer().setDiagnostic([](const QString&) {});
    emit whole->transport()->bytesReceived(bytes);
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        emit pieces->transport()->bytesReceived(bytes.mid(at, std::min(chunk, bytes.size() - at)));
        FUZZ_CHECK(pieces->framer().buffered() <= ReplyFramer::kDefaultCap, QString::number(pieces->framer().buffered()));
        if (auto* six = qobject_cast<TenTecOmni6*>(pieces.get()))
            FUZZ_CHECK(six->buffered() <= 2048 + chunk, QString::number(six->buffered()));
        if (auto* civ = qobject_cast<IcomGeneric*>(pieces.get()))
            FUZZ_CHECK(civ->parserPending() <= 2048, QString::number(civ->parserPending()));
    }
    if (type == QLatin1String("TenTec Eagle"))
        FUZZ_CHECK(stateOf(*whole) == stateOf(*pieces), stateOf(*whole) + QStringLiteral(" / ") + stateOf(*pieces));
    return 0;
}
