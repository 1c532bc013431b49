// What a K4 sends its host, through both drivers' receive paths: the serial driver and the
// network driver (its panadapter replies included). The first byte picks how the rest arrives
// in chunks. Properties: the network driver's model does not depend on the chunking; the reply
// buffers never pass the framer's cap.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "radio/RadioTypes.h"
#include "radio/families/ElecraftK4.h"
#include "support/ChunkedReplies.h"
#include "support/FuzzEnvironment.h"
#include "support/QuietRadioDelegate.h"

namespace {
using QuietDelegate = QuietRadioDelegate;

template <typename Driver>
Driver* make(const QString& type, int which)
{
    static QuietDelegate delegate;
    Radio* r = RadioTypes::factoryFor(type)(*RadioTypes::model(type), {type, QString(), which, &delegate, 1});
    auto* d = qobject_cast<Driver*>(r);
    d->framer().setDiagnostic([](const QString&) {});
    return d;
}

QString stateOf(const ElecraftK4Tcp& r)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12")
        .arg(r.vfoA())
        .arg(r.vfoB())
        .arg(r.offsetA())
        .arg(r.offsetB())
        .arg(r.radioMode())
        .arg(r.mainAttenuation())
        .arg(r.receiverBandwidth())
        .arg(r.trackingMode())
        .arg(r.cwPitch())
        .arg(r.storedSpan(1, 20))
        .arg(r.storedCenter(1, 20))
        .arg(r.hasDiversity());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Made once: each network driver owns two threads.
    static ElecraftK4Serial* serial = make<ElecraftK4Serial>(QStringLiteral("K4 Serial"), 0);
    static ElecraftK4Tcp* whole = make<ElecraftK4Tcp>(QStringLiteral("K4 TCP"), 0);
    static ElecraftK4Tcp* pieces = make<ElecraftK4Tcp>(QStringLiteral("K4 TCP"), 1);
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    emit serial->transport()->bytesReceived(bytes);
    emit whole->transport()->bytesReceived(bytes);
    deliverInChunks(*pieces, bytes, chunk);
    FUZZ_CHECK(serial->framer().buffered() <= ReplyFramer::kDefaultCap, QString::number(serial->framer().buffered()));
    // Both start the next input from a clean cut.
    serial->framer().reset();
    whole->framer().reset();
    pieces->framer().reset();
    FUZZ_CHECK(stateOf(*whole) == stateOf(*pieces), stateOf(*whole) + QStringLiteral(" / ") + stateOf(*pieces));
    return 0;
}
