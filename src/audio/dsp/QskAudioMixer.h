#pragma once
// The mixer through which the operator hears one simulated radio: any number of input buses
// (stations, band noise) summed into one stereo output, with full break-in keying. One input
// bus carries the operator's own transmitter: it is never mixed in, but while it carries any
// non-zero sample, and for a tail after its last one, the receive audio is muted.
#include "audio/AudioPull.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class QskAudioMixer : public AudioRenderNode {
public:
    static constexpr uint32_t kMaxBuses = 128;
    static constexpr uint64_t kNoBus = ~uint64_t(0);

    QskAudioMixer();

    // A new input bus, or kNoBus when 128 exist already.
    uint64_t nextAvailableBus();
    uint32_t inputBusCount() const { return uint32_t(m_inputs.size()); }
    void setInput(uint32_t bus, AudioInputConnection connection);

    bool allocateRenderResources() override;
    void deallocateRenderResources() override;
    bool render(uint32_t& actionFlags, const AudioTimeStamp& timeStamp, uint32_t frames, uint32_t outputBus,
                AudioBufferList& output) override;

    // Read afresh at every render call.
    void setTransmitBus(uint64_t bus) { m_transmitBus.store(bus, std::memory_order_relaxed); }
    uint64_t transmitBus() const { return m_transmitBus.load(std::memory_order_relaxed); }
    void setVolume(float v) { m_volume.store(v, std::memory_order_relaxed); }
    float volume() const { return m_volume.load(std::memory_order_relaxed); }
    void setEnableQSK(bool on) { m_enableQSK.store(on, std::memory_order_relaxed); }
    bool enableQSK() const { return m_enableQSK.load(std::memory_order_relaxed); }
    void setQskTail(double seconds) { m_qskTail.store(seconds, std::memory_order_relaxed); }
    double qskTail() const { return m_qskTail.load(std::memory_order_relaxed); }

private:
    std::vector<AudioInputConnection> m_inputs;
    std::vector<float> m_storage; // 128 input buses and the output, 2 channels each, made with the render resources
    std::array<int64_t, AudioFormat::channels> m_silenceSamples{};
    // Whether the transmitter's last sample of the previous call was non-zero, per channel: a
    // key-up on a buffer edge still starts the tail.
    std::array<bool, AudioFormat::channels> m_previousNonZero{};
    std::atomic<uint64_t> m_transmitBus{0};
    std::atomic<float> m_volume{1.0f};
    std::atomic<bool> m_enableQSK{true};
    std::atomic<double> m_qskTail{0.1};
};
