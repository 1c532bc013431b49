/*
 * Chooses the capture back-end, generates a test tone, and passes captured frames from the
 * delivering thread to a reading one. A back-end calls the delivery it got in start();
 * handleDeviceData() then fills the ring and wakes the reader, which waits in waitForFrames() and
 * empties the ring with render(). m_woken, guarded by m_mutex, remembers a wake-up until the
 * reader takes it.
 */
#include "audio/AudioInput.h"

#include <QMutex>
#include <cmath>

namespace {
QMutex g_factoryMutex;
// Built on first use, so it does not depend on the initialisation order of globals elsewhere.
AudioInputBackend::Factory& testFactory()
{
    static AudioInputBackend::Factory f;
    return f;
}
AudioInputBackend::Factory& systemFactory()
{
    static AudioInputBackend::Factory f;
    return f;
}
} // namespace

void AudioInputBackend::setFactory(Factory factory)
{
    QMutexLocker lock(&g_factoryMutex);
    testFactory() = std::move(factory);
}

void AudioInputBackend::setSystemFactory(Factory factory)
{
    QMutexLocker lock(&g_factoryMutex);
    systemFactory() = std::move(factory);
}

std::unique_ptr<AudioInputBackend> AudioInputBackend::make()
{
    Factory f;
    {
        QMutexLocker lock(&g_factoryMutex);
        // Copied under the lock but called after it is released, so a factory may itself install
        // another without a deadlock.
        f = testFactory() ? testFactory() : systemFactory();
    }
    return f ? f() : nullptr;
}

bool ToneInputBackend::start(const AudioDevice& device, AudioStreamFormat* format, Delivery delivery,
                             QString* error)
{
    if (refuseStart) {
        if (error)
            *error = QStringLiteral("The device cannot be opened.");
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    startedWith = device.name;
    format->sampleRate = m_rate;
    format->channels = m_channels;
    m_delivery = std::move(delivery);
    m_running = true;
    return true;
}

void ToneInputBackend::stop()
{
    // produce() delivers under the same mutex, so this waits for a delivery in progress. A
    // delivery must therefore not call stop().
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running = false;
    m_delivery = {};
}

float ToneInputBackend::sampleAt(uint64_t frame) const
{
    // At 1000 Hz and 48000 frames per second a period is 48 frames, so frame 12 gives the full
    // amplitude.
    return m_amplitude * float(std::sin(2.0 * M_PI * m_frequency * double(frame) / m_rate));
}

void ToneInputBackend::produce(uint32_t frames, uint32_t chunk)
{
    // 1000 frames in chunks of 480 go out as 480, 480 and 40. `chunk` must be above 0, or the loop
    // makes no progress.
    std::vector<std::vector<float>> data(m_channels, std::vector<float>(chunk));
    while (frames > 0) {
        const uint32_t n = std::min(frames, chunk);
        for (uint32_t i = 0; i < n; ++i) {
            const float v = sampleAt(m_position + i);
            for (auto& ch : data)
                ch[i] = v;
        }
        std::vector<float*> ptrs;
        for (auto& ch : data)
            ptrs.push_back(ch.data());
        const AudioBufferList list = makeBufferList(ptrs.data(), m_channels, n);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_running && m_delivery)
                m_delivery(list, n);
        }
        // Advances even when nothing is delivered, so the tone's phase follows the frames asked
        // for.
        m_position += n;
        frames -= n;
    }
}

AudioDeviceSourceNode::AudioDeviceSourceNode(const AudioDevice& device, const AudioStreamFormat& format,
                                             uint32_t bufferFrames)
    : m_device(device),
      m_ring(format.channels, sizeof(float), kRingBuffers * std::max<uint32_t>(bufferFrames, 1),
             uint32_t(format.sampleRate))
{
}

uint32_t AudioDeviceSourceNode::handleDeviceData(const AudioBufferList& buffers, uint32_t frames)
{
    // Frames the ring has no room for are dropped.
    const uint32_t stored = m_ring.addFrames(buffers, nullptr, frames, /*overwrite=*/false);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so a wake-up cannot fall between the reader's test and its sleep.
        m_woken = true;
    }
    m_cond.notify_one();
    return stored;
}

bool AudioDeviceSourceNode::render(AudioBufferList& output, uint32_t frames, bool* isSilence)
{
    if (m_ring.isEmpty()) {
        if (isSilence)
            *isSilence = true;
        return false;
    }
    if (isSilence)
        *isSilence = false;
    m_ring.getFrames(output, nullptr, frames, false, false);
    return true;
}

bool AudioDeviceSourceNode::waitForFrames()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The flag filters out spurious wake-ups and keeps one that came before the wait.
    m_cond.wait(lock, [this] { return m_woken; });
    m_woken = false;
    return !m_ring.isEmpty();
}

void AudioDeviceSourceNode::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_cond.notify_one();
}
