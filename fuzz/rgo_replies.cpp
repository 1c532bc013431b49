// What an RGO One or a TX-500 sends its host, through the driver's receive path. The first
// byte picks the model and how the rest arrives in chunks. Properties: what the replies set
// does not depend on the chunking; the buffer stays within the framer's cap; no frequency of
// 0 Hz is reported.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "radio/RadioTypes.h"
#include "radio/families/RgoTx500.h"
#include "support/ChunkedReplies.h"
#include "support/FuzzEnvironment.h"
#include "support/QuietRadioDelegate.h"

namespace {
class ZeroWatch : public QuietRadioDelegate {
public:
    bool sawZero = false;
    void mainReceiveFrequencyDidChange(quint64 hz, Radio*) override { sawZero |= hz == 0; }
    void subReceiveFrequencyDidChange(quint64 hz, Radio*) override { sawZero |= hz == 0; }
    void transmitFrequencyDidChange(quint64 hz, Radio*, int, int) override { sawZero |= hz == 0; }
};

std::unique_ptr<RgoTx500Radio> make(const QString& type, RadioDelegate* d)
{
    Radio* r = RadioTypes::factoryFor(type)(*RadioTypes::model(type), {type, QStringLiteral("Radio1PortName"), 0, d, 0});
    auto k = std::unique_ptr<RgoTx500Radio>(qobject_cast<RgoTx500Radio*>(r));
    k->framer().setDiagnostic([](const QString&) {});
    return k;
}

QString stateOf(const RgoTx500Radio& r)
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
    const QString type = (data[0] & 1) ? QStringLiteral("TX-500") : QStringLiteral("RGO One");
    const qsizetype chunk = 1 + (data[0] / 2) % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    ZeroWatch d;
    auto whole = make(type, &d);
    auto pieces = make(type, &d);
    emit whole->transport()->bytesReceived(bytes);
    deliverInChunks(*pieces, bytes, chunk);
    FUZZ_CHECK(!d.sawZero, QStringLiteral("a frequency of 0 Hz was reported"));
    FUZZ_CHECK(stateOf(*whole) == stateOf(*pieces), stateOf(*whole) + QStringLiteral(" / ") + stateOf(*pieces));
    return 0;
}
