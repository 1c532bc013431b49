#pragma once
// The receiver's narrow CW filter: a sharp linear-phase band-pass of settable centre, width and
// skirt, run as a long FIR filter by overlap-add fast convolution (FFTW, real transforms). Input
// gathers in a ring until a whole block is there, so the output starts after the first block
// and is continuous from then on, whatever the call sizes, late by the frames played before
// the first block plus the filter's own (L - 1) / 2 frames.
//
// A new centre or width is designed off the render thread into a spare response and taken up
// by the render thread at the next block; scalars are atomics. A new skirt replaces the
// arrays and may only be set while the filter is not rendering.
#include "audio/AudioPull.h"
#include "audio/AudioRingBuffer.h"
#include "audio/ObservedLock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class BandpassFilterUnit : public AudioRenderNode {
public:
    BandpassFilterUnit();
    ~BandpassFilterUnit() override;

    void setInput(AudioInputConnection input) { m_input = input; }

    void setCenterFrequency(uint64_t hz);
    void setBandwidth(uint64_t hz);
    void setSkirt(uint64_t hz);
    uint64_t centerFrequency() const { return m_centerFrequency.load(); }
    uint64_t bandwidth() const { return m_bandwidth.load(); }
    uint64_t skirt() const { return m_skirt.load(); }

    bool allocateRenderResources() override;
    void deallocateRenderResources() override;
    bool render(uint32_t& actionFlags, const AudioTimeStamp& timeStamp, uint32_t frames, uint32_t outputBus,
                AudioBufferList& output) override;

    void recalculateFFT();
    void updateEnvelope();

    static uint64_t filterLengthForSkirt(uint64_t skirt);
    static uint64_t fftSizeForSkirt(uint64_t skirt);
    uint64_t fftLength() const { return fftSizeForSkirt(skirt()); }
    uint64_t filterLength() const { return filterLengthForSkirt(skirt()); }
    uint64_t overlapLength() const { return filterLength() - 1; }
    uint64_t currentFftLength() const { return m_currentFftLength; }
    uint64_t maxAudioFrames() const { return m_maxAudioFrames; }
    AudioRingBuffer& ringBufferIn() { return m_ringBufferIn; }
    AudioRingBuffer& ringBufferOut() { return m_ringBufferOut; }

    // The band-pass taps for a centre and width (edges clamped to 0-8000 Hz) over L points.
    static std::vector<double> designTaps(int64_t centerFrequency, int64_t bandwidth, uint64_t filterLength);
    // Transform plans made by every filter of the process so far.
    static int plansMade();

private:
    struct Spectral;
    void freeAllocatedData();
    void processBlock(size_t block);

    std::atomic<uint64_t> m_centerFrequency{500};
    std::atomic<uint64_t> m_bandwidth{100};
    std::atomic<uint64_t> m_skirt{10};
    AudioInputConnection m_input;
    std::vector<float> m_pcm;    // 2 channels × maximumFramesToRender
    std::vector<float> m_fftPcm; // 2 channels × fftLength
    AudioRingBuffer m_ringBufferIn;
    AudioRingBuffer m_ringBufferOut;
    std::unique_ptr<Spectral> m_spectral;
    ObservedMutex m_designMutex{"BandpassFilterUnit design"}; // never taken by the render thread
    uint64_t m_currentFftLength = 0;
    uint64_t m_maxAudioFrames = 1024;
    bool m_outputStarted = false; // the render thread's
};
