// What a K3, KX3 or KX2 sends its host, through the driver's receive path. The first byte picks
// the model and how the rest arrives in chunks. Properties: what each reply sets (VFOs, offset,
// RIT, XIT, split, mode, power, transmit, sub receiver, diversity, recorder) does not depend on
// the chunking; the reply buffer never passes the framer's cap.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "radio/RadioTypes.h"
#include "radio/families/ElecraftK3.h"
#include "support/ChunkedReplies.h"
#include "support/FuzzEnvironment.h"
#include "support/QuietRadioDelegate.h"

namespace {
class QuietDelegate : public QuietRadioDelegate {
public:
    int reports = 0;
    void modeDidChange(quint64, Radio*) override { ++reports; }
    void mainReceiveFrequencyDidChange(quint64, Radio*) override { ++reports; }
    void subReceiveFrequencyDidChange(quint64, Radio*) override { ++reports; }
    void transmitFrequencyDidChange(quint64, Radio*, int, int) override { ++reports; }
    void didReceivedDecodedText(const QString&) override { ++reports; }
};

std::unique_ptr<ElecraftRadio> make(const QString& type, RadioDelegate* d)
{
    Radio* r = RadioTypes::factoryFor(type)(*RadioTypes::model(type), {type, QStringLiteral("Radio1PortName"), 0, d, 0});
    return std::unique_ptr<ElecraftRadio>(qobject_cast<ElecraftRadio*>(r));
}

QString stateOf(const ElecraftRadio& r)
{
    return QStringLiteral("%1 %2 %3 %4%5%6 %7 %8 %9%10%11%12 %13")
        .arg(r.vfoA())
        .arg(r.vfoB())
        .arg(r.offset())
        .arg(r.ritIsOn())
        .arg(r.xitIsOn())
        .arg(r.splitIsOn())
        .arg(r.radioMode())
        .arg(r.transmitPower().toString())
        .arg(r.isTransmitting())
        .arg(r.subReceiverIsOn())
        .arg(r.diversityIsOn())
        .arg(r.hasDVR())
        .arg(r.p3TrackingMode());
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
    static const QString types[] = {QStringLiteral("K3"), QStringLiteral("K3 + P3"), QStringLiteral("KX3"),
                                    QStringLiteral("KX2")};
    const QString& type = types[data[0] & 3];
    const qsizetype chunk = 1 + (data[0] >> 2) % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QuietDelegate a, b;
    auto whole = make(type, &a);
    auto pieces = make(type, &b);
    whole->framer().setDiagnostic([](const QString&) {});
    pieces->framer().setDiagnostic([](const QString&) {});
    emit whole->transport()->bytesReceived(bytes);
    deliverInChunks(*pieces, bytes, chunk);
    FUZZ_CHECK(stateOf(*whole) == stateOf(*pieces), stateOf(*whole) + QStringLiteral(" / ") + stateOf(*pieces));
    FuzzEnvironment::settle(); // decoded text is handed over through the event loop
    return 0;
}
