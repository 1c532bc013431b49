#pragma once
// Capture of one input device. A back-end (QAudioSource on its own thread in the program, a
// tone generator in tests) delivers non-interleaved float buffers to AudioDeviceSourceNode,
// whose ring of 25 device buffers carries them to the recorder's tap thread: when the ring is
// full the newest frames are dropped, and an empty ring renders silence.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/AudioFileWriter.h"
#include "audio/AudioPull.h"
#include "audio/AudioRingBuffer.h"
#include "platform/AudioDevice.h"

class AudioInputBackend {
public:
    // Called on the back-end's capture thread with one buffer per channel.
    using Delivery = std::function<void(const AudioBufferList& buffers, uint32_t frames)>;

    virtual ~AudioInputBackend() = default;
    // Opens the device; on success *format is what the deliveries carry. False with the reason.
    virtual bool start(const AudioDevice& device, AudioStreamFormat* format, Delivery delivery, QString* error) = 0;
    // Stops; no delivery runs after it returns.
    virtual void stop() = 0;

    // The back-end the recorder uses; tests install their own (none restores the system's).
    using Factory = std::function<std::unique_ptr<AudioInputBackend>()>;
    static void setFactory(Factory factory);
    static std::unique_ptr<AudioInputBackend> make();
    // The system's back-end (QMediaDevices and QAudioSource); set by the program at start-up.
    static void setSystemFactory(Factory factory);
};

// A 1 kHz (or any) sine generator as an input: frames are produced when the test asks, on the
// asking thread, so nothing depends on real time.
class ToneInputBackend : public AudioInputBackend {
public:
    explicit ToneInputBackend(double frequency = 1000.0, double sampleRate = 48000, uint32_t channels = 1,
                              float amplitude = 0.5f)
        : m_frequency(frequency), m_rate(sampleRate), m_channels(channels), m_amplitude(amplitude)
    {
    }
    bool start(const AudioDevice& device, AudioStreamFormat* format, Delivery delivery, QString* error) override;
    void stop() override;
    // Delivers `frames` frames in buffers of `chunk` frames.
    void produce(uint32_t frames, uint32_t chunk = 480);
    bool running() const { return m_running.load(); }
    // The sample at a frame position, as produced.
    float sampleAt(uint64_t frame) const;
    bool refuseStart = false;
    QString startedWith;

private:
    double m_frequency, m_rate;
    uint32_t m_channels;
    float m_amplitude;
    uint64_t m_position = 0;
    std::atomic<bool> m_running{false};
    std::mutex m_mutex;
    Delivery m_delivery;
};

// The device's buffers on their way to the tap thread.
class AudioDeviceSourceNode {
public:
    static constexpr uint32_t kRingBuffers = 25;

    AudioDeviceSourceNode(const AudioDevice& device, const AudioStreamFormat& format, uint32_t bufferFrames);

    // Capture thread: stores the frames that fit (returned); wakes the reader.
    uint32_t handleDeviceData(const AudioBufferList& buffers, uint32_t frames);
    // Reads up to `frames` frames; returns false (and writes nothing) when the ring is empty,
    // the silence of an underrun.
    bool render(AudioBufferList& output, uint32_t frames, bool* isSilence);
    uint32_t available() { return m_ring.count(); }
    uint32_t capacity() { return m_ring.capacity(); }
    // Waits until frames are stored or wake() is called; true when frames are there.
    bool waitForFrames();
    void wake();
    QString description() const { return QStringLiteral("AudioDeviceSourceNode[%1]").arg(m_device.shortDescription()); }

private:
    AudioDevice m_device;
    AudioRingBuffer m_ring;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_woken = false;
};
