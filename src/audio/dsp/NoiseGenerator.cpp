/*
 * Fills audio buffers with scaled band noise while another thread may change the width. render()
 * checks the buffers and picks the channels, and fillBuffer() produces the samples without taking
 * a lock. A width change publishes the new source first and only then looks at m_inUse to decide
 * which old ones to free. That one slot can protect a single fillBuffer() call at a time, so calls
 * must not overlap.
 */
#include "audio/dsp/NoiseGenerator.h"

#include <algorithm>
#include <mutex>

NoiseGenerator::NoiseGenerator() : m_noise(new BandpassNoise(1000.0f)) {}

NoiseGenerator::~NoiseGenerator()
{
    delete m_noise.load();
    for (BandpassNoise* n : m_retired)
        delete n;
}

float NoiseGenerator::passband() const
{
    // The lock keeps setBandwidthHz() from replacing and freeing the source while its pass band is
    // read.
    std::lock_guard lock(const_cast<ObservedMutex&>(m_retireMutex));
    return m_noise.load()->passband();
}

void NoiseGenerator::setBandwidthHz(double hz)
{
    auto* fresh = new BandpassNoise(float(hz));
    std::lock_guard lock(m_retireMutex);
    // The exchange must come before collectRetired() reads m_inUse. A source still in use then
    // stays in the list until a later width change or the destructor frees it.
    m_retired.push_back(m_noise.exchange(fresh, std::memory_order_seq_cst));
    collectRetired();
}

// Frees the replaced sources that no render call holds.
void NoiseGenerator::collectRetired()
{
    const BandpassNoise* busy = m_inUse.load(std::memory_order_seq_cst);
    std::erase_if(m_retired, [busy](BandpassNoise* n) {
        if (n == busy)
            return false;
        delete n;
        return true;
    });
}

void NoiseGenerator::fillBuffer(float* buffer, uint32_t length)
{
    // Announce the source in use, then make sure it is still the current one, so that a
    // replacement made meanwhile is never freed under this call.
    BandpassNoise* noise = m_noise.load(std::memory_order_seq_cst);
    for (;;) {
        // Suppose A was loaded, but B replaced it and A was freed before this store. The second
        // load then returns B, and A is never dereferenced.
        m_inUse.store(noise, std::memory_order_seq_cst);
        BandpassNoise* again = m_noise.load(std::memory_order_seq_cst);
        if (again == noise)
            break;
        noise = again;
    }
    const double amplitude = m_amplitude.load(std::memory_order_relaxed);
    // A request for 2500 samples is served as 1024, 1024 and 452, each piece copied out before the
    // next call overwrites it.
    for (uint32_t done = 0; done < length;) {
        const int piece = int(std::min<uint32_t>(length - done, BandpassNoise::kMaxSamples));
        const double* samples = noise->samples(piece);
        for (int i = 0; i < piece; ++i)
            buffer[done + i] = float(amplitude * samples[i]);
        done += uint32_t(piece);
    }
    m_inUse.store(nullptr, std::memory_order_seq_cst);
}

bool NoiseGenerator::renderAudioForTimestamp(const AudioTimeStamp&, uint32_t frames, AudioBufferList& output)
{
    if (output.numberBuffers < 2) {
        if (output.numberBuffers == 1 && !m_mute.load())
            fillBuffer(output.buffers[0].data, frames);
        else if (output.numberBuffers == 1)
            std::fill_n(output.buffers[0].data, frames, 0.0f);
        return true;
    }
    float* left = output.buffers[0].data;
    float* right = output.buffers[1].data;
    const bool l = m_left.load(), r = m_right.load();
    if (m_mute.load() || (!l && !r)) {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
    } else if (l && r) {
        // One fill is copied, so both channels carry identical noise and the generator advances
        // only once per block.
        fillBuffer(left, frames);
        std::copy_n(left, frames, right);
    } else if (l) {
        fillBuffer(left, frames);
        std::fill_n(right, frames, 0.0f);
    } else {
        fillBuffer(right, frames);
        std::fill_n(left, frames, 0.0f);
    }
    return true;
}

bool NoiseGenerator::render(uint32_t&, const AudioTimeStamp& timeStamp, uint32_t frames, uint32_t,
                            AudioBufferList& output)
{
    for (uint32_t c = 0; c < output.numberBuffers; ++c)
        if (!output.buffers[c].data)
            return false;
    return renderAudioForTimestamp(timeStamp, frames, output);
}
