// What a CTR2-MIDI controller sends: MIDI messages of one to four bytes (a length in the top
// bits of each leading byte) into the device's MIDI callback, with a stored knob map decoded
// from the first 32 bytes. Properties: reports name knob modes 100 to 115 and switches the
// controller has, wheel steps stay within 0 to 64 and slider values within 0 to 127.
#include <QByteArray>
#include <QCborArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "devices/accessories/CTR2MIDI.h"
#include "support/FuzzEnvironment.h"

namespace {

class Reports : public CTR2MIDIDelegate {
public:
    void ctr2MidiConnectionChanged(CTR2MIDI&) override {}
    void ctr2MidiDisconnected(CTR2MIDI&) override {}
    void ctr2MidiButton(CTR2MIDI&, CTR2MIDI::Button b, std::optional<CTR2MIDI::KnobMode> m, CTR2MIDI::ButtonState) override
    {
        FUZZ_CHECK(CTR2MIDI::buttonFromRaw(int(b)).has_value(), QString::number(int(b)));
        FUZZ_CHECK(!m || CTR2MIDI::knobModeFromRaw(int(*m)).has_value(), QString::number(int(*m)));
    }
    void ctr2MidiWheel(CTR2MIDI&, CTR2MIDI::KnobMode m, CTR2MIDI::WheelDirection, int steps) override
    {
        FUZZ_CHECK(CTR2MIDI::knobModeFromRaw(int(m)).has_value() && steps >= 0 && steps <= 64, QString::number(steps));
    }
    void ctr2MidiSlider(CTR2MIDI&, CTR2MIDI::KnobMode m, int value) override
    {
        FUZZ_CHECK(CTR2MIDI::knobModeFromRaw(int(m)).has_value() && value >= 0 && value <= 127, QString::number(value));
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Reports reports;
    std::shared_ptr<CTR2MIDI> device = std::make_shared<CTR2MIDI>(false);
    // A stored map from the first bytes (read without connecting: the transport kind is none).
    if (size >= 32) {
        QCborMap map = device->encode();
        QCborArray flat;
        for (size_t i = 0; i < 32; ++i)
            flat.append(int(data[i]));
        for (qsizetype i = 0; i < flat.size(); i += 2)
            flat[i] = 100 + (flat.at(i).toInteger() % 20);
        for (qsizetype i = 1; i < flat.size(); i += 2)
            flat[i] = flat.at(i).toInteger() % 6;
        map.insert(QStringLiteral("knobPersonalities"), flat);
        map.insert(QStringLiteral("transportSettings"), DeviceTransportType::none().encode());
        QLError error;
        if (auto stored = ConnectableDevice::decode<CTR2MIDI>(map, &error))
            device = stored;
        data += 32;
        size -= 32;
    }
    device->setDelegate(&reports);
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(size_t(data[at] >> 6) + 1, size - at);
        QByteArray message(reinterpret_cast<const char*>(data) + at, qsizetype(length));
        message[0] = char(data[at] | 0x80);
        at += length;
        device->deviceSentMidiEvent(MidiEvent{message, 1}, std::nullopt, nullptr);
    }
    return 0;
}
