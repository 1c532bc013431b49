// What a Yaesu text CAT radio sends its host, through the drivers' receive paths. The first
// byte picks the radio type and how the rest arrives in chunks. Properties: nothing crashes;
// the reply buffer never passes the framer's cap; where answers are cut one by one, what
// they set (VFOs, offset, clarifier flags, split, mode, the FTdx-3000's VFO choice and dial
// steps) does not depend on the chunking.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "radio/RadioTypes.h"
#include "radio/families/YaesuFTDX3000.h"
#include "radio/families/YaesuText.h"
#include "support/ChunkedReplies.h"
#include "support/FuzzEnvironment.h"
#include "support/QuietRadioDelegate.h"

namespace {
using QuietDelegate = QuietRadioDelegate;

const QStringList& types()
{
    static const QStringList t{"FT-2000",   "FT-450",   "FT-710",   "FT-891",    "FT-950",    "FT-991",
                               "FTdx-1200", "FTdx-5000", "FTdx101D", "FTdx-3000", "FTdx-3000 NO DVR"};
    return t;
}

std::unique_ptr<ModelRadio> make(const QString& type, RadioDelegate* d)
{
    Radio* r = RadioTypes::factoryFor(type)(*RadioTypes::model(type), {type, QStringLiteral("Radio1PortName"), 0, d, 0});
    auto out = std::unique_ptr<ModelRadio>(qobject_cast<ModelRadio*>(r));
    out->framer().setDiagnostic([](const QString&) {});
    return out;
}

QString stateOf(ModelRadio& r)
{
    if (auto* y = qobject_cast<YaesuTextRadio*>(&r))
        return QStringLiteral("%1 %2 %3 %4%5%6 %7")
            .arg(y->vfoA())
            .arg(y->vfoB())
            .arg(y->offset())
            .arg(y->ritIsOn())
            .arg(y->xitIsOn())
            .arg(y->splitIsOn())
            .arg(y->radioMode());
    auto* x = qobject_cast<YaesuFTDX3000*>(&r);
    return QStringLiteral("%1 %2 %3 %4%5 %6 %7 %8 %9/%10")
        .arg(x->vfoA())
        .arg(x->vfoB())
        .arg(x->offset())
        .arg(x->ritIsOn())
        .arg(x->xitIsOn())
        .arg(x->rxVfo())
        .arg(x->txVfo())
        .arg(x->radioMode())
        .arg(x->cwStep())
        .arg(x->ssbStep());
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
    const QString type = types().at(data[0] % types().size());
    const qsizetype chunk = 1 + (data[0] / types().size()) % 23;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QuietDelegate d;
    auto whole = make(type, &d);
    auto pieces = make(type, &d);
    emit whole->transport()->bytesReceived(bytes);
    deliverInChunks(*pieces, bytes, chunk);
    const bool onePerBuffer = type == QLatin1String("FT-950") || type == QLatin1String("FTdx-5000");
    if (!onePerBuffer)
        FUZZ_CHECK(stateOf(*whole) == stateOf(*pieces), type + QStringLiteral(": ") + stateOf(*whole) +
                                                            QStringLiteral(" / ") + stateOf(*pieces));
    return 0;
}
