/*
 * Captures from an input device on a thread of its own. start() and stop() run their work on that
 * thread through m_worker and wait for it, so the source, the delivery callback and the split
 * buffers are used only there and need no lock. Each readyRead then leads to readAvailable(),
 * which splits the interleaved samples by channel and calls the delivery. Neither start() nor
 * stop() may be called from the delivery, since the thread would wait for itself.
 */
#include "audio/QtAudioInput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

#include "audio/AudioLogging.h"

QtAudioInput::QtAudioInput()
{
    m_thread.setObjectName(QStringLiteral("AudioCapture"));
    m_thread.start();
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
}

// The worker is deleted on its own thread while the event loop still runs; after quit() a blocking
// call to it would never return.
QtAudioInput::~QtAudioInput()
{
    stop();
    QMetaObject::invokeMethod(m_worker, [w = m_worker] { delete w; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool QtAudioInput::start(const AudioDevice& device, AudioStreamFormat* format, Delivery delivery, QString* error)
{
    bool ok = false;
    QString why;
    QMetaObject::invokeMethod(
        m_worker,
        [&] {
            QAudioDevice chosen;
            for (const QAudioDevice& d : QMediaDevices::audioInputs())
                if (d.id() == device.deviceID)
                    chosen = d;
            if (chosen.isNull()) {
                why = QStringLiteral("the device is gone");
                return;
            }
            QAudioFormat f = chosen.preferredFormat();
            // readAvailable() reads the bytes as float, so only the rate and channel count follow
            // the device's preference.
            f.setSampleFormat(QAudioFormat::Float);
            if (f.sampleRate() <= 0)
                f.setSampleRate(48000);
            if (f.channelCount() <= 0)
                f.setChannelCount(1);
            f.setChannelCount(std::min(f.channelCount(), int(AudioBufferList::kMaxBuffers)));
            if (!chosen.isFormatSupported(f)) {
                f.setSampleRate(48000);
                f.setChannelCount(1);
            }
            m_source = new QAudioSource(chosen, f);
            // The duration is in microseconds: 100 ms, which at 48000 Hz mono is 4800 frames or
            // 19200 bytes.
            m_source->setBufferSize(f.bytesForDuration(100000));
            m_channels = uint32_t(f.channelCount());
            m_delivery = std::move(delivery);
            // The returned QIODevice belongs to the source, so m_io is only set to null later, not
            // deleted.
            m_io = m_source->start();
            if (!m_io || m_source->error() != QAudio::NoError) {
                why = QStringLiteral("QAudioSource error %1").arg(int(m_source->error()));
                delete m_source;
                m_source = nullptr;
                m_io = nullptr;
                return;
            }
            QObject::connect(m_io, &QIODevice::readyRead, m_worker, [this] { readAvailable(); });
            format->sampleRate = f.sampleRate();
            format->channels = m_channels;
            // Qt may read a whole buffer (or more, when the thread was late) at once.
            format->framesPerBuffer =
                uint32_t(std::max<qsizetype>(m_source->bufferSize(), f.bytesForDuration(100000)) / f.bytesPerFrame());
            ok = true;
        },
        Qt::BlockingQueuedConnection);
    if (!ok && error)
        *error = why;
    return ok;
}

void QtAudioInput::readAvailable()
{
    if (!m_io)
        return;
    const QByteArray bytes = m_io->readAll();
    const uint32_t frames = uint32_t(bytes.size() / qsizetype(sizeof(float) * m_channels));
    if (frames == 0)
        return;
    const float* in = reinterpret_cast<const float*>(bytes.constData());
    // While the channel count stays the same, the buffers are replaced only by longer ones; they
    // may exceed this block, so the frame count is passed along separately.
    if (m_split.size() != m_channels || m_split.front().size() < frames)
        m_split.assign(m_channels, std::vector<float>(frames));
    std::vector<float*> ptrs;
    for (uint32_t c = 0; c < m_channels; ++c) {
        // With two channels, frame 3 of channel 1 is at index 3 * 2 + 1 = 7.
        for (uint32_t i = 0; i < frames; ++i)
            m_split[c][i] = in[size_t(i) * m_channels + c];
        ptrs.push_back(m_split[c].data());
    }
    // The list points into m_split, which the next block overwrites: the receiver must copy what
    // it wants to keep.
    if (m_delivery)
        m_delivery(makeBufferList(ptrs.data(), m_channels, frames), frames);
}

// The work runs on the thread that also delivers, so no block is delivered between its end and the
// next start().
void QtAudioInput::stop()
{
    QMetaObject::invokeMethod(
        m_worker,
        [this] {
            if (m_source) {
                m_source->stop();
                delete m_source;
            }
            m_source = nullptr;
            m_io = nullptr;
            m_delivery = {};
        },
        Qt::BlockingQueuedConnection);
}
