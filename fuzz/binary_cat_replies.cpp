// What a binary-CAT Yaesu sends its host, through each driver's receive path. The first byte
// picks the model, the second how the rest arrives in chunks. Properties: nothing crashes, the
// read buffer never passes the framer's cap, and for the models that cut records from the
// stream (FT-1000D, FT-1000MP) what the records set does not depend on the chunking.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "radio/RadioTypes.h"
#include "radio/families/YaesuBinary.h"
#include "support/ChunkedReplies.h"
#include "support/FuzzEnvironment.h"
#include "support/QuietRadioDelegate.h"

namespace {
const char* const kTypes[] = {"FT-847", "FT-857", "FT-100", "FT-817", "FT-1000D", "FT-1000MP"};

std::unique_ptr<YaesuBinaryRadio> make(const QString& type, RadioDelegate* d)
{
    Radio* r = RadioTypes::factoryFor(type)(*RadioTypes::model(type), {type, QStringLiteral("Radio1PortName"), 0, d, 0});
    return std::unique_ptr<YaesuBinaryRadio>(qobject_cast<YaesuBinaryRadio*>(r));
}

QString stateOf(const Radio& r)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(r.mainReceiveFrequency())
        .arg(r.subReceiveFrequency())
        .arg(r.transmitFrequency())
        .arg(r.radioMode());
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
    const QString type = QString::fromLatin1(kTypes[data[0] % 6]);
    const qsizetype chunk = 1 + data[1] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    QuietRadioDelegate d;
    auto whole = make(type, &d);
    auto pieces = make(type, &d);
    emit whole->transport()->bytesReceived(bytes);
    deliverInChunks(*pieces, bytes, chunk);
    if (type.startsWith(QLatin1String("FT-1000")))
        FUZZ_CHECK(stateOf(*whole) == stateOf(*pieces), stateOf(*whole) + QStringLiteral(" / ") + stateOf(*pieces));
    return 0;
}
