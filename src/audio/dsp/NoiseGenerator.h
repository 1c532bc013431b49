#pragma once
// The band noise of the simulated receiver: Gaussian noise shaped to a settable width, at a
// settable level, to the left, the right or both channels. Settings are atomics read afresh at
// every render call; a new width swaps in a whole new noise source, and the old one is
// released only once no render call can still be using it.
#include "audio/AudioPull.h"
#include "audio/ObservedLock.h"
#include "audio/dsp/Noise.h"

#include <atomic>
#include <vector>

class NoiseGenerator : public AudioRenderNode {
public:
    NoiseGenerator();
    ~NoiseGenerator() override;

    void setAmplitudePercent(double percent) { m_amplitude.store(percent / 100.0); }
    double amplitude() const { return m_amplitude.load(); }
    void setBandwidthHz(double hz);
    void setPlayToLeftChannel(bool on) { m_left.store(on); }
    void setPlayToRightChannel(bool on) { m_right.store(on); }
    void setMute(bool on) { m_mute.store(on); }
    bool playToLeftChannel() const { return m_left.load(); }
    bool playToRightChannel() const { return m_right.load(); }
    bool mute() const { return m_mute.load(); }
    float passband() const;

    bool render(uint32_t& actionFlags, const AudioTimeStamp& timeStamp, uint32_t frames, uint32_t outputBus,
                AudioBufferList& output) override;
    bool renderAudioForTimestamp(const AudioTimeStamp& timeStamp, uint32_t frames, AudioBufferList& output);
    // amplitude × the next `length` noise samples; longer requests are served 1024 at a time.
    void fillBuffer(float* buffer, uint32_t length);

private:
    void collectRetired();

    std::atomic<BandpassNoise*> m_noise;
    std::atomic<BandpassNoise*> m_inUse{nullptr}; // the source a render call is using
    std::vector<BandpassNoise*> m_retired;
    ObservedMutex m_retireMutex{"NoiseGenerator retire"}; // never taken by the render thread
    std::atomic<double> m_amplitude{0.01};
    std::atomic<bool> m_left{true};
    std::atomic<bool> m_right{true};
    std::atomic<bool> m_mute{false};
};
