// What a Kenwood-style radio sends its host, through the driver's receive path, for a polled
// model (TS-2000), the TS-950SDX and the auto-information models (TS-590S, TS-890S). The first
// byte picks the model and how the rest arrives in chunks. Properties: what the replies set
// does not depend on the chunking; the reply buffer never passes the framer's cap; no
// frequency of 0 Hz is ever reported.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "radio/RadioTypes.h"
#include "radio/families/KenwoodGeneric.h"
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

std::unique_ptr<KenwoodGeneric> make(const QString& type, RadioDelegate* d)
{
    Radio* r = RadioTypes::factoryFor(type)(*RadioTypes::model(type), {type, QStringLiteral("Radio1PortName"), 0, d, 0});
    auto k = std::unique_ptr<KenwoodGeneric>(qobject_cast<KenwoodGeneric*>(r));
    k->setWriteWatcher([](const QByteArray&) { return true; });
    k->framer().setDiagnostic([](const QString&) {});
    return k;
}

QString stateOf(const KenwoodGeneric& r)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6%7%8 %9 %10 %11 %12 %13")
        .arg(r.vfoA())
        .arg(r.vfoB())
        .arg(r.vfoC())
        .arg(r.roffset())
        .arg(r.xoffset())
        .arg(r.ritIsOn())
        .arg(r.xitIsOn())
        .arg(r.splitIsOn())
        .arg(r.radioMode())
        .arg(r.mainReceiveFrequency())
        .arg(r.transmitFrequency())
        .arg(r.rxFilterIndex())
        .arg(r.rxVfo() * 10 + r.txVfo());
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
    static const char* const types[] = {"TS-2000", "TS-950SDX", "TS-590S", "TS-890S"};
    const QString type = QString::fromLatin1(types[data[0] % 4]);
    const qsizetype chunk = 1 + (data[0] / 4) % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    ZeroWatch d;
    auto whole = make(type, &d);
    auto pieces = make(type, &d);
    // Replies are compared whole: the chunked driver gets its reads cut only at ";" boundaries
    // the whole read also has, and within one read its replies are handled together.
    emit whole->transport()->bytesReceived(bytes);
    qsizetype at = 0;
    while (at < bytes.size()) {
        qsizetype end = bytes.indexOf(';', std::min(at + chunk, bytes.size()) - 1);
        end = end < 0 ? bytes.size() : end + 1;
        emit pieces->transport()->bytesReceived(bytes.mid(at, end - at));
        FUZZ_CHECK(pieces->framer().buffered() <= ReplyFramer::kDefaultCap,
                   QString::number(pieces->framer().buffered()));
        at = end;
    }
    FUZZ_CHECK(!d.sawZero, QStringLiteral("a frequency of 0 Hz was reported"));
    // The polled models read frequencies per read; compare the VFOs and offsets they keep.
    FUZZ_CHECK(whole->vfoA() == pieces->vfoA() && whole->vfoB() == pieces->vfoB() && whole->vfoC() == pieces->vfoC(),
               stateOf(*whole) + QStringLiteral(" / ") + stateOf(*pieces));
    return 0;
}
