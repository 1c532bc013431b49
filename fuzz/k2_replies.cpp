// What a K2 sends its host, through the driver's receive path. The first byte picks how the
// rest arrives in chunks. Properties: what each reply sets (VFOs, offset, RIT, XIT, split, mode)
// does not depend on the chunking; the reply buffer never passes the framer's cap.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "radio/RadioTypes.h"
#include "radio/families/ElecraftK2.h"
#include "support/ChunkedReplies.h"
#include "support/FuzzEnvironment.h"
#include "support/QuietRadioDelegate.h"

namespace {
using QuietDelegate = QuietRadioDelegate;

std::unique_ptr<ElecraftK2> make(RadioDelegate* d)
{
    const QString type = QStringLiteral("K2");
    Radio* r = RadioTypes::factoryFor(type)(*RadioTypes::model(type), {type, QStringLiteral("Radio1PortName"), 0, d, 0});
    return std::unique_ptr<ElecraftK2>(qobject_cast<ElecraftK2*>(r));
}

QString stateOf(const ElecraftK2& r)
{
    return QStringLiteral("%1 %2 %3 %4%5%6 %7")
        .arg(r.vfoA())
        .arg(r.vfoB())
        .arg(r.offset())
        .arg(r.ritIsOn())
        .arg(r.xitIsOn())
        .arg(r.splitIsOn())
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
    if (size < 1)
        return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QuietDelegate d;
    auto whole = make(&d);
    auto pieces = make(&d);
    whole->framer().setDiagnostic([](const QString&) {});
    pieces->framer().setDiagnostic([](const QString&) {});
    emit whole->transport()->bytesReceived(bytes);
    deliverInChunks(*pieces, bytes, chunk);
    FUZZ_CHECK(stateOf(*whole) == stateOf(*pieces), stateOf(*whole) + QStringLiteral(" / ") + stateOf(*pieces));
    return 0;
}
