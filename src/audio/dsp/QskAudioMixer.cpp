/*
 * Pulls each input bus into its own slice of one preallocated buffer, then sums the slices into
 * the output. Buses are handed out first and connected afterwards, and allocateRenderResources has
 * to succeed before render produces anything. The transmitter's slice is left out of the sum but
 * drives the muting, whose state runs on from one call to the next. Volume, break-in and transmit
 * bus are atomics, so a change reaches the next render call.
 */
#include "audio/dsp/QskAudioMixer.h"

#include <algorithm>

QskAudioMixer::QskAudioMixer() { m_inputs.reserve(kMaxBuses); }

uint64_t QskAudioMixer::nextAvailableBus()
{
    // The constructor reserved room for kMaxBuses, so with this limit push_back does not
    // reallocate m_inputs.
    if (m_inputs.size() >= kMaxBuses)
        return kNoBus;
    m_inputs.push_back({});
    return m_inputs.size() - 1;
}

void QskAudioMixer::setInput(uint32_t bus, AudioInputConnection connection)
{
    // A kNoBus narrowed to 32 bits is 4294967295, which is past the end and is ignored here.
    if (bus < m_inputs.size())
        m_inputs[bus] = connection;
}

bool QskAudioMixer::allocateRenderResources()
{
    // Slice number kMaxBuses is the extra one for the output. render uses m_maximumFramesToRender
    // as its stride, so the value has to stay the same until the next allocation.
    m_storage.assign(size_t(kMaxBuses + 1) * AudioFormat::channels * m_maximumFramesToRender, 0.0f);
    m_silenceSamples.fill(0);
    m_previousNonZero.fill(false);
    return AudioRenderNode::allocateRenderResources();
}

void QskAudioMixer::deallocateRenderResources()
{
    AudioRenderNode::deallocateRenderResources();
    m_storage.clear();
    m_storage.shrink_to_fit();
}

bool QskAudioMixer::render(uint32_t& actionFlags, const AudioTimeStamp& timeStamp, uint32_t frames, uint32_t,
                           AudioBufferList& output)
{
    if (!m_renderResourcesAllocated || frames > m_maximumFramesToRender)
        return false;
    const uint32_t channels = std::min(output.numberBuffers, AudioFormat::channels);
    const size_t stride = m_maximumFramesToRender;
    // With 2 channels, bus 3 channel 1 starts at 3 * 2 + 1 = 7 strides.
    auto busChannel = [&](size_t bus, uint32_t c) { return m_storage.data() + (bus * AudioFormat::channels + c) * stride; };
    // 1. The output, in the mixer's own memory where the host gave none (never in an input's).
    for (uint32_t c = 0; c < channels; ++c) {
        AudioBuffer& b = output.buffers[c];
        b.numberChannels = 1;
        b.dataByteSize = frames * sizeof(float);
        if (!b.data)
            b.data = busChannel(kMaxBuses, c);
        std::fill_n(b.data, frames, 0.0f);
    }
    // 2. Every input is pulled every call, also when muted, so the sources' time runs on.
    const size_t buses = m_inputs.size();
    for (size_t bus = 0; bus < buses; ++bus) {
        float* data[AudioFormat::channels] = {busChannel(bus, 0), busChannel(bus, 1)};
        AudioBufferList in = makeBufferList(data, AudioFormat::channels, frames);
        const AudioInputConnection& source = m_inputs[bus];
        // A source gets its own copy, so a silence flag set by one bus does not mark the whole
        // mix.
        uint32_t flags = actionFlags;
        if (!source.node || !source.node->render(flags, timeStamp, frames, source.bus, in))
            for (uint32_t c = 0; c < AudioFormat::channels; ++c)
                std::fill_n(data[c], frames, 0.0f);
    }
    // 3. Volume 0: flagged silence.
    const float volume = m_volume.load(std::memory_order_relaxed);
    if (volume <= 0.0f) {
        actionFlags |= AudioRenderFlags::OutputIsSilence;
        return true;
    }
    // 4. Mix every bus but the transmitter's.
    const uint64_t transmit = m_transmitBus.load(std::memory_order_relaxed);
    for (size_t bus = 0; bus < buses; ++bus) {
        if (bus == transmit)
            continue;
        for (uint32_t c = 0; c < channels; ++c) {
            const float* in = busChannel(bus, c);
            float* out = output.buffers[c].data;
            for (uint32_t i = 0; i < frames; ++i)
                out[i] += in[i];
        }
    }
    // 5. Break-in: silent while the transmitter is non-zero and for the tail after it.
    if (m_enableQSK.load(std::memory_order_relaxed) && transmit < buses) {
        const int64_t tail = int64_t(m_qskTail.load(std::memory_order_relaxed) * AudioFormat::sampleRate);
        for (uint32_t c = 0; c < channels; ++c) {
            const float* tx = busChannel(transmit, c);
            float* out = output.buffers[c].data;
            int64_t& counter = m_silenceSamples[c];
            bool previous = m_previousNonZero[c];
            for (uint32_t i = 0; i < frames; ++i) {
                const float x = tx[i];
                // With a tail of 3, transmitter samples 1 0 0 0 0 mute the first four and pass the
                // fifth: the key-up sets the counter to 3 and each muted sample takes one off.
                if (x == 0.0f && previous)
                    counter = tail;
                if (x == 0.0f && counter < 1) {
                    // receive audio passes
                } else {
                    out[i] = 0.0f;
                    counter = std::max<int64_t>(counter - 1, 0);
                }
                previous = x != 0.0f;
            }
            m_previousNonZero[c] = previous;
        }
    }
    // 6. Volumes below 1 scale the output; above 1 leave it.
    if (volume < 1.0f)
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < frames; ++i)
                output.buffers[c].data[i] *= volume;
    return true;
}
