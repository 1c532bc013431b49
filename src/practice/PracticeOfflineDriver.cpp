/*
 * Renders the simulated band in fixed blocks on the scheduler's clock and can record the result.
 * run() turns a duration into blocks and renderBlock() does each one; the recorder hooks in
 * through the block sink, gathers both channels in memory and writes them in one go.
 */
#include "practice/PracticeOfflineDriver.h"

#include <QString>
#include <cmath>

#include "audio/AudioPull.h"
#include "audio/PracticeAudioRenderer.h"
#include "audio/dsp/OfflineRenderer.h"
#include "practice/Practice.h"
#include "practice/PracticeSpectrum.h"
#include "practice/SimScheduler.h"

void PracticeOfflineDriver::run(double seconds)
{
    const double blockSeconds = double(kBlockFrames) / AudioFormat::sampleRate;
    // A block lasts 256 / 16000 = 0.016 s, so 0.1 s is 6.25 blocks and renders 7. The small
    // subtraction stops a rounding error from adding a block to an exact multiple.
    const quint64 blocks = std::max<quint64>(1, quint64(std::ceil(seconds / blockSeconds - 1e-9)));
    for (quint64 b = 0; b < blocks; ++b)
        renderBlock();
}

void PracticeOfflineDriver::renderBlock()
{
    SimScheduler& scheduler = SimScheduler::shared();
    const double blockSeconds = double(kBlockFrames) / AudioFormat::sampleRate;
    scheduler.runDue();
    Practice& hub = Practice::sharedPractice();
    hub.syncAudio();
    // Taken after the due work has run; all the loops below use this one list, so the set of
    // stations is fixed for the block.
    const QList<SimulatedStationPtr> stations = PracticeSpectrum::sharedInstance().allStations();
    // Without this wait the output would depend on how fast the encoding happens to finish.
    for (const auto& station : stations)
        station->source()->waitUntilEncoded();
    PracticeAudioRenderer* renderer = hub.audioRenderer();
    // On failure the buffers are cleared, otherwise the sink would get the previous block again.
    if (!renderer || !renderer->render(kBlockFrames, m_left.data(), m_right.data(), double(m_frames))) {
        std::fill(m_left.begin(), m_left.end(), 0.0f);
        std::fill(m_right.begin(), m_right.end(), 0.0f);
    }
    for (const auto& station : stations) {
        // Already rendered by the mixer; a second render would run its keying ahead.
        if (renderer && renderer->rendersSource(station->source()))
            continue;
        float* data[1] = {m_scratch.data()};
        AudioBufferList list = makeBufferList(data, 1, kBlockFrames);
        AudioTimeStamp stamp;
        stamp.sampleTime = double(m_frames);
        stamp.flags = AudioTimeStamp::SampleTimeValid;
        uint32_t flags = 0;
        station->source()->render(flags, stamp, kBlockFrames, 0, list);
    }
    // Delivered only after every station has rendered, so no reaction falls between two renders of
    // the same block.
    for (const auto& station : stations)
        station->source()->drainEvents();
    if (m_sink)
        m_sink(m_left.data(), m_right.data(), kBlockFrames);
    if (renderer)
        renderer->collect();
    // Moves only now, because both render paths used it as the block's sample time: 0, then 256,
    // then 512.
    m_frames += kBlockFrames;
    ++m_blocks;
    scheduler.advance(blockSeconds);
}

PracticeOfflineDriver::BlockSink PracticeWavRecorder::sink()
{
    // The sink holds a bare pointer to the recorder, which must outlive every use of it.
    return [this](const float* left, const float* right, quint32 frames) {
        m_left.insert(m_left.end(), left, left + frames);
        m_right.insert(m_right.end(), right, right + frames);
    };
}

bool PracticeWavRecorder::write(const QString& path, QString* error) const
{
    return OfflineRenderer::writeWav(path, m_left, m_right, error);
}
