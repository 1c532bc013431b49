// CI-V data fields decoded from arbitrary bytes: the value types, the enumerations, the band and
// range numbers of each model, the band-stack layouts and the scope waveform packet. The first
// byte picks the decoder (and the model), the rest is the field. Property: whatever decodes and
// has a byte form writes bytes that decode to the same value.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "devices/civ/CivBandStack.h"
#include "support/FuzzEnvironment.h"

namespace {

class Rig : public CIV::CIVDevice {
public:
    explicit Rig(CIV::Model m) : m_model(m) {}
    QString description() const override { return CIV::modelName(m_model); }
    double retryTimeout() const override { return 5; }
    void setRetryTimeout(double) override {}
    quint8 deviceAddr() const override { return 0x94; }
    quint8 defaultDeviceAddr() const override { return 0x94; }
    bool sendCommand(const CIV::CommandPtr&) override { return false; }
    bool sendCommand(const CIV::CommandPtr&, CIV::CommandCompletion) override { return false; }
    CIV::Model model() const override { return m_model; }

private:
    CIV::Model m_model;
};

QString hexOf(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex(' '));
}

// decode → encode → decode gives the value again.
template <class T>
void roundTrip(const QByteArray& bytes)
{
    const auto v = T::decode(bytes);
    if (!v)
        return;
    const CIV::Encoded e = v->encode();
    if (!e)
        return; // more digits than the field has
    FUZZ_CHECK(T::decode(e.bytes()) == v, hexOf(bytes) + " -> " + hexOf(e.bytes()));
}

template <class E>
void enumRoundTrip(const QByteArray& bytes)
{
    const auto v = CIV::decodeEnum<E>(bytes);
    if (!v)
        return;
    const CIV::Encoded e = CIV::encodeEnum(*v);
    FUZZ_CHECK(e && CIV::decodeEnum<E>(e.bytes()) == v, hexOf(bytes));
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
    const Rig rig(CIV::Model(data[1] % 25));
    const QByteArray bytes(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    using namespace CIV;
    switch (data[0] % 24) {
    case 0: roundTrip<Frequency>(bytes); break;
    case 1: roundTrip<FrequencyOffset>(bytes); break;
    case 2: roundTrip<RitXitOffset>(bytes); break;
    case 3: roundTrip<RefLevel>(bytes); break;
    case 4: roundTrip<MemRepeaterTone>(bytes); break;
    case 5: roundTrip<MemDTCS>(bytes); break;
    case 6: roundTrip<MemDuplexOffset>(bytes); break;
    case 7: roundTrip<IFWidth>(bytes); break;
    case 8: roundTrip<HpfLpf>(bytes); break;
    case 9: (void)ScopeFixedEdgeFreqs::decode(bytes); break;
    case 10: {
        const auto p = ScopeData::decode(bytes);
        if (p && p->scopeData)
            FUZZ_CHECK(bytes.endsWith(*p->scopeData), hexOf(bytes));
        break;
    }
    case 11: {
        const auto b = decodeBool(bytes);
        if (b)
            FUZZ_CHECK(decodeBool(encodeBool(*b).bytes()) == b, hexOf(bytes));
        (void)decodeUInt8(bytes);
        (void)decodeUInt16(bytes);
        break;
    }
    case 12: enumRoundTrip<Mode>(bytes); break;
    case 13: enumRoundTrip<Filter>(bytes); break;
    case 14: enumRoundTrip<ScopeSpan>(bytes); break;
    case 15: enumRoundTrip<SplitDupDD>(bytes.left(1)); break;
    case 16: {
        const auto c = decodeChannel(bytes);
        if (c && *c != Channel::P1 && *c != Channel::P2)
            FUZZ_CHECK(decodeChannel(bcdBytes(rawValue(*c), 1).bytes()) == c, hexOf(bytes));
        break;
    }
    case 17:
        enumRoundTrip<TuningStep>(bytes);
        enumRoundTrip<MemDuplex>(bytes);
        enumRoundTrip<Polarity>(bytes);
        enumRoundTrip<ScopeEdge>(bytes);
        break;
    case 18: {
        const auto band = decodeBand(bytes, rig);
        if (band)
            FUZZ_CHECK(decodeBand(encodeBand(*band, rig).bytes(), rig) == band, hexOf(bytes));
        const auto range = decodeRange(bytes, rig);
        if (range)
            FUZZ_CHECK(decodeRange(encodeRange(*range, rig).bytes(), rig) == range, hexOf(bytes));
        break;
    }
    default: {
        // The band-stack layouts: what is read writes back as the bytes it was read from.
        const BandStackLayout layout = BandStackLayout(data[0] % 4);
        const auto r = BandStackFormat::read(layout, bytes);
        if (!r)
            break;
        const Encoded e = r->write(layout);
        FUZZ_CHECK(e, hexOf(bytes));
        const auto again = BandStackFormat::read(layout, e.bytes());
        FUZZ_CHECK(again && *again == *r, hexOf(bytes) + " -> " + hexOf(e.bytes()));
        (void)BandStackFormat::read(bytes, rig);
        break;
    }
    }
    return 0;
}
