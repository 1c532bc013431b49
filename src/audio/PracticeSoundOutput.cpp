/*
 * Carries stereo 16 kHz frames through a ring to a sound device, or to a null sink that throws
 * them away when no device works. The device's sink lives on a worker thread and pulls through
 * PullDevice into fillDevice(), which reads the ring, resamples and converts to the device's
 * sample format. start() first stops what was running; a failed start, a device error or a stalled
 * pull all end in p_startNull(), so frames can keep being taken from the ring.
 */
#include "audio/PracticeSoundOutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/AudioPull.h"
#include "audio/PracticeResampler.h"

// ---- StereoFrameRing ---------------------------------------------------------------------------

StereoFrameRing::StereoFrameRing(uint32_t capacity) : m_capacity(capacity), m_left(capacity), m_right(capacity) {}

// Takes only what fits and returns that count, so unread frames are not overwritten. Head and tail
// count frames without wrapping and only the index is reduced: with capacity 8, head 10 and tail
// 4, six frames wait, two fit, and they go to positions 2 and 3.
uint32_t StereoFrameRing::write(const float* left, const float* right, uint32_t frames)
{
    const uint64_t head = m_head.load(std::memory_order_relaxed);
    const uint64_t tail = m_tail.load(std::memory_order_acquire);
    const uint32_t n = std::min<uint32_t>(frames, uint32_t(m_capacity - (head - tail)));
    for (uint32_t i = 0; i < n; ++i) {
        const size_t at = size_t((head + i) % m_capacity);
        m_left[at] = left[i];
        m_right[at] = right[i];
    }
    // Stored after the samples, with release, so a reader that sees the new head also sees the
    // frames behind it.
    m_head.store(head + n, std::memory_order_release);
    return n;
}

uint32_t StereoFrameRing::read(float* left, float* right, uint32_t frames)
{
    const uint64_t tail = m_tail.load(std::memory_order_relaxed);
    const uint64_t head = m_head.load(std::memory_order_acquire);
    const uint32_t n = std::min<uint32_t>(frames, uint32_t(head - tail));
    for (uint32_t i = 0; i < n; ++i) {
        const size_t at = size_t((tail + i) % m_capacity);
        left[i] = m_left[at];
        right[i] = m_right[at];
    }
    // The release hands the places back to the writer only after the samples have been copied out.
    m_tail.store(tail + n, std::memory_order_release);
    return n;
}

uint32_t StereoFrameRing::size() const
{
    return uint32_t(m_head.load(std::memory_order_acquire) - m_tail.load(std::memory_order_acquire));
}

void StereoFrameRing::clear()
{
    // Moves the reader's index, so it must not run while something else is reading.
    m_tail.store(m_head.load(std::memory_order_acquire), std::memory_order_release);
}

// ---- The device's pull -------------------------------------------------------------------------

namespace {
constexpr uint32_t kChunk = 160; // 10 ms at 16 kHz

class PullDevice : public QIODevice {
public:
    explicit PullDevice(PracticeSoundOutput* output) : m_output(output) {}
    bool isSequential() const override { return true; }
    // Claims a megabyte at any time so that the sink keeps asking; a ring that runs dry is filled
    // up with silence in fillDevice().
    qint64 bytesAvailable() const override { return (1 << 20) + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return m_output->fillDevice(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    PracticeSoundOutput* m_output;
};
} // namespace

// What one opened device needs between pulls. The resampler is declared before pending because its
// ratio sets that buffer's size: at 48 kHz it is 2 * (481 + 64) = 1090 floats.
struct PracticeSoundOutput::DeviceState {
    DeviceState(int rate, int channels, QAudioFormat::SampleFormat format)
        : resampler(16000.0, double(rate)), channels(channels), format(format),
          pending(2 * size_t(resampler.outputFramesFor(kChunk) + 64))
    {
    }
    PracticeResampler resampler;
    int channels;
    QAudioFormat::SampleFormat format;
    std::array<float, kChunk> left{}, right{};
    std::vector<float> pending; // interleaved stereo at the device's rate
    uint32_t pendingCount = 0;
    uint32_t pendingOffset = 0;
};

// Fills the device's buffer with whole frames and returns the bytes written. Converted frames that
// do not fit stay in pending, between pendingOffset and pendingCount, and go out first at the next
// pull.
qint64 PracticeSoundOutput::fillDevice(char* data, qint64 bytes)
{
    DeviceState* d = m_device.get();
    if (!d)
        return 0;
    int bytesPerSample = 4;
    switch (d->format) {
    case QAudioFormat::UInt8: bytesPerSample = 1; break;
    case QAudioFormat::Int16: bytesPerSample = 2; break;
    default: bytesPerSample = 4; break;
    }
    const qint64 bytesPerFrame = qint64(d->channels) * bytesPerSample;
    // Rounds down to whole frames: with two float channels a frame is 8 bytes, so a request for
    // 1003 bytes gets at most 125 frames, 1000 bytes.
    const qint64 wanted = bytes / bytesPerFrame;
    qint64 produced = 0;
    int idle = 0;
    while (produced < wanted) {
        if (d->pendingOffset >= d->pendingCount) {
            const uint32_t got = m_ring.read(d->left.data(), d->right.data(), kChunk);
            // A short read is padded to a full chunk: 100 frames read means 60 of silence and 60
            // more underruns.
            if (got < kChunk) {
                std::fill(d->left.begin() + got, d->left.end(), 0.0f);
                std::fill(d->right.begin() + got, d->right.end(), 0.0f);
                m_underruns.fetch_add(kChunk - got, std::memory_order_relaxed);
            }
            // Counts the padding too, so it measures the time the device has taken. The watchdog
            // therefore does not mistake an empty ring for a stalled device.
            m_pulled.fetch_add(kChunk, std::memory_order_release);
            d->pendingCount = d->resampler.process(d->left.data(), d->right.data(), kChunk, d->pending.data(),
                                                   uint32_t(d->pending.size() / 2));
            d->pendingOffset = 0;
            // Gives up at the ninth chunk that yields nothing, so this loop cannot spin on a
            // converter without output.
            if (d->pendingCount == 0 && ++idle > 8)
                break; // the converter is filling its own history
            continue;
        }
        const uint32_t take = uint32_t(std::min<qint64>(d->pendingCount - d->pendingOffset, wanted - produced));
        for (uint32_t i = 0; i < take; ++i) {
            const float* frame = d->pending.data() + 2 * size_t(d->pendingOffset + i);
            char* out = data + (produced + i) * bytesPerFrame;
            for (int c = 0; c < d->channels; ++c) {
                // A mono device gets the mean of both sides; channels beyond the second get
                // silence.
                const float v = d->channels == 1 ? 0.5f * (frame[0] + frame[1]) : (c < 2 ? frame[c] : 0.0f);
                const float x = std::clamp(v, -1.0f, 1.0f);
                switch (d->format) {
                case QAudioFormat::UInt8: {
                    // Unsigned samples are centred on 128: -1 becomes 1, 0 becomes 128 and +1
                    // becomes 255.
                    const quint8 s = quint8(std::lround(x * 127.0f) + 128);
                    std::memcpy(out + c, &s, 1);
                    break;
                }
                case QAudioFormat::Int16: {
                    const qint16 s = qint16(std::lround(x * 32767.0f));
                    std::memcpy(out + 2 * c, &s, 2);
                    break;
                }
                case QAudioFormat::Int32: {
                    // Scaled in double because a float cannot hold 2147483647; it would round up
                    // to 2147483648, which overflows qint32 at full level.
                    const qint32 s = qint32(std::lround(double(x) * 2147483647.0));
                    std::memcpy(out + 4 * c, &s, 4);
                    break;
                }
                default:
                    std::memcpy(out + 4 * c, &x, 4);
                    break;
                }
            }
        }
        d->pendingOffset += take;
        produced += take;
    }
    return produced * bytesPerFrame;
}

// ---- PracticeSoundOutput -----------------------------------------------------------------------

PracticeSoundOutput::PracticeSoundOutput(QObject* parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("PracticeSound"));
    m_thread.start();
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
}

PracticeSoundOutput::~PracticeSoundOutput()
{
    stop();
    // The worker is deleted on its own thread, which needs the event loop still running, so quit()
    // comes after.
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { delete w; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

uint32_t PracticeSoundOutput::write(const float* left, const float* right, uint32_t frames)
{
    return m_ring.write(left, right, frames);
}

bool PracticeSoundOutput::start(const QByteArray& deviceId, bool paced)
{
    // Also clears the ring, so frames written before start() are not played.
    stop();
    m_paced = paced;
    m_pulled.store(0);
    m_underruns.store(0);
    QString why;
    bool ok = false;
    // The call waits for the worker, so the lambda can use this function's locals by reference. It
    // must not be made from the worker thread itself, which would wait for itself.
    QMetaObject::invokeMethod(
        m_worker,
        [&] {
            QAudioDevice chosen;
            if (deviceId.isEmpty()) {
                chosen = QMediaDevices::defaultAudioOutput();
            } else {
                // An id that matches no device leaves chosen null and the start fails; it does not
                // fall back to the default output.
                for (const QAudioDevice& d : QMediaDevices::audioOutputs())
                    if (d.id() == deviceId)
                        chosen = d;
            }
            if (chosen.isNull()) {
                why = QStringLiteral("no sound output device");
                return;
            }
            QAudioFormat f = chosen.preferredFormat();
            if (f.sampleRate() <= 0)
                f.setSampleRate(48000);
            if (f.channelCount() <= 0)
                f.setChannelCount(2);
            QAudioFormat floats = f;
            floats.setSampleFormat(QAudioFormat::Float);
            // Float is preferred at the device's own rate and channel count. Otherwise the
            // preferred sample format stays, with Int16 standing in for an unknown one.
            if (chosen.isFormatSupported(floats))
                f = floats;
            else if (f.sampleFormat() == QAudioFormat::Unknown)
                f.setSampleFormat(QAudioFormat::Int16);
            m_device = std::make_unique<DeviceState>(f.sampleRate(), f.channelCount(), f.sampleFormat());
            if (!m_device->resampler.isValid()) {
                why = QStringLiteral("no sample-rate converter for %1 Hz").arg(f.sampleRate());
                m_device.reset();
                return;
            }
            m_audioSink = new QAudioSink(chosen, f);
            // The duration is in microseconds, so this asks for 80 ms: 3840 frames at 48 kHz.
            m_audioSink->setBufferSize(f.bytesForDuration(80000));
            m_io = new PullDevice(this);
            m_io->open(QIODevice::ReadOnly);
            QPointer<PracticeSoundOutput> self(this);
            QObject::connect(m_audioSink, &QAudioSink::stateChanged, m_worker, [this, self](QAudio::State state) {
                if (!m_audioSink || state != QAudio::StoppedState || m_audioSink->error() == QAudio::NoError)
                    return;
                const QString lost = QStringLiteral("the sound device stopped (error %1)").arg(int(m_audioSink->error()));
                // Queued to the owner's thread because deviceLost() makes a blocking call to the
                // worker, which would deadlock if made from here.
                QMetaObject::invokeMethod(
                    self.data(), [self, lost] { if (self) self->deviceLost(lost); }, Qt::QueuedConnection);
            });
            m_audioSink->start(m_io);
            if (m_audioSink->error() != QAudio::NoError) {
                why = QStringLiteral("the sound device did not start (error %1)").arg(int(m_audioSink->error()));
                delete m_audioSink;
                m_audioSink = nullptr;
                delete m_io;
                m_io = nullptr;
                m_device.reset();
                return;
            }
            m_deviceRate = f.sampleRate();
            m_deviceChannels = f.channelCount();
            ok = true;
        },
        Qt::BlockingQueuedConnection);
    if (ok) {
        m_sink = Sink::Device;
        m_error.clear();
        if (!m_watchdog) {
            m_watchdog = new QTimer(this);
            m_watchdog->setInterval(500);
            connect(m_watchdog, &QTimer::timeout, this, [this] {
                const uint64_t pulled = m_pulled.load();
                // Four ticks of 500 ms without progress count as a stall, so it is noticed 2 to
                // 2.5 seconds after the last pull.
                m_stalledTicks = pulled == m_watchedPulled ? m_stalledTicks + 1 : 0;
                m_watchedPulled = pulled;
                if (m_stalledTicks >= 4)
                    deviceLost(QStringLiteral("the sound device stopped taking audio"));
            });
        }
        m_watchedPulled = 0;
        m_stalledTicks = 0;
        m_watchdog->start();
        emit sinkChanged();
        return true;
    }
    m_error = why;
    // False means that no device is playing, but the null sink is running and m_error holds the
    // reason.
    p_startNull(paced);
    emit statusLine(why);
    return false;
}

void PracticeSoundOutput::p_stopDevice()
{
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            if (m_audioSink) {
                // Disconnected first, so that this deliberate stop is not reported as a loss. The
                // sink then goes before m_io and m_device, which it pulls from.
                QObject::disconnect(m_audioSink, nullptr, m_worker, nullptr);
                m_audioSink->stop();
                delete m_audioSink;
            }
            m_audioSink = nullptr;
            delete m_io;
            m_io = nullptr;
            m_device.reset();
        },
        Qt::BlockingQueuedConnection);
}

void PracticeSoundOutput::p_startNull(bool paced)
{
    m_sink = Sink::Null;
    // The count goes on from where the device left it, so m_pulled does not jump back when a
    // device is lost.
    m_nullStartPulled = m_pulled.load();
    m_nullClock.start();
    if (paced) {
        if (!m_nullTimer) {
            m_nullTimer = new QTimer(this);
            m_nullTimer->setInterval(20);
            connect(m_nullTimer, &QTimer::timeout, this, [this] {
                // Worked out from the clock and not from the number of ticks, at 16 frames per ms,
                // so a late tick catches up: 50 ms after the start the target is 800 frames
                // further on. One tick takes at most a ring's worth.
                const uint64_t target = m_nullStartPulled + uint64_t(m_nullClock.elapsed()) * 16;
                const uint64_t pulled = m_pulled.load();
                if (target > pulled)
                    pullNull(uint32_t(std::min<uint64_t>(target - pulled, kRingFrames)));
            });
        }
        m_nullTimer->start();
    }
    emit sinkChanged();
}

// Reads frames and drops them, counting pulls and underruns as a device would. Without pacing no
// timer calls it, and the ring drains only when a caller does.
void PracticeSoundOutput::pullNull(uint32_t frames)
{
    if (m_sink != Sink::Null)
        return;
    while (frames > 0) {
        const uint32_t n = std::min<uint32_t>(frames, uint32_t(m_discardLeft.size()));
        const uint32_t got = m_ring.read(m_discardLeft.data(), m_discardRight.data(), n);
        if (got < n)
            m_underruns.fetch_add(n - got, std::memory_order_relaxed);
        m_pulled.fetch_add(n, std::memory_order_release);
        frames -= n;
    }
}

void PracticeSoundOutput::deviceLost(const QString& why)
{
    // The error signal and the watchdog may both report one loss; the second finds the null sink
    // in place and does nothing.
    if (m_sink != Sink::Device)
        return;
    if (m_watchdog)
        m_watchdog->stop();
    p_stopDevice();
    m_error = why;
    p_startNull(m_paced);
    emit statusLine(why);
}

void PracticeSoundOutput::stop()
{
    // The device is stopped before the ring is cleared, so its pull is no longer moving the tail.
    if (m_sink == Sink::Device)
        p_stopDevice();
    if (m_watchdog)
        m_watchdog->stop();
    if (m_nullTimer)
        m_nullTimer->stop();
    m_sink = Sink::None;
    m_ring.clear();
}
