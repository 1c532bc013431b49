// What a K-Pod sends its host: input reports straight into the device's receive path, each led
// by a length byte (0 to 15), the device connected to nothing and MIDI going nowhere.
// Properties: knob steps stay within ±32767, button reports name F1 to F8, and answers never
// queue a packet.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "devices/accessories/KPod.h"
#include "io/MIDIConnectionManager.h"
#include "support/FuzzEnvironment.h"

namespace {

// A MIDI system with no sources that takes every message.
class SilentMidi : public MidiBackend {
public:
    bool start(const QString&, MidiBackendListener*, QString*) override { return true; }
    void stop() override {}
    QList<MidiSource> sources() override { return {}; }
    bool openInput(const QString&, const MidiSource&, QString*) override { return true; }
    void closeInput(const QString&) override {}
    bool addVirtualOutput(const QString&, QString*) override { return true; }
    bool hasVirtualOutput(const QString&) override { return true; }
    void removeVirtualOutput(const QString&) override {}
    bool sendThroughVirtualOutput(const QString&, const QByteArray& bytes) override
    {
        FUZZ_CHECK(bytes.size() == 3 && !(bytes.at(1) & 0x80) && !(bytes.at(2) & 0x80), QString::fromLatin1(bytes.toHex()));
        return true;
    }
};

class Reports : public KPodDelegate {
public:
    void kpodConnected(KPod&) override {}
    void kpodDisconnected(KPod&) override {}
    void kpodVersionRead(KPod& k) override { FUZZ_CHECK(k.firmwareVersion().has_value(), QString()); }
    void kpodButton(KPod&, int index, KPod::ButtonState s) override
    {
        FUZZ_CHECK(index >= 0 && index < 8 && s != KPod::ButtonState::Inactive, QString::number(index));
    }
    void kpodTicks(KPod&, qint16 ticks) override { FUZZ_CHECK(ticks != 0 && ticks >= -32767, QString::number(ticks)); }
    void kpodRocker(KPod&, KPod::RockerState) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    MIDIConnectionManager::setShared(std::make_shared<MIDIConnectionManager>(std::make_shared<SilentMidi>()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Reports reports;
    auto kpod = std::make_shared<KPod>(false);
    kpod->setDelegate(&reports);
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at] & 0x0F, size - at - 1);
        const QByteArray report(reinterpret_cast<const char*>(data) + at + 1, qsizetype(length));
        at += 1 + length;
        kpod->deviceSentData(report, std::nullopt, nullptr);
        FUZZ_CHECK(kpod->encoderTicks() >= -32767, QString::number(kpod->encoderTicks()));
        FUZZ_CHECK(kpod->commandQueue().empty(), QString::number(kpod->commandQueue().size()));
        if (data[at - 1 - length] & 0x80)
            kpod->postTicksToDelegate();
    }
    return 0;
}
