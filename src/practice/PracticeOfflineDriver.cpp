#include "practice/PracticeOfflineDriver.h"

#include <cmath>

#include "audio/AudioPull.h"
#include "practice/PracticeSpectrum.h"
#include "practice/SimScheduler.h"

void PracticeOfflineDriver::run(double seconds)
{
    SimScheduler& scheduler = SimScheduler::shared();
    const double blockSeconds = double(kBlockFrames) / AudioFormat::sampleRate;
    const quint64 blocks = std::max<quint64>(1, quint64(std::ceil(seconds / blockSeconds - 1e-9)));
    for (quint64 b = 0; b < blocks; ++b) {
        scheduler.runDue();
        const QList<SimulatedStationPtr> stations = PracticeSpectrum::sharedInstance().allStations();
        for (const auto& station : stations)
            station->source()->waitUntilEncoded();
        for (const auto& station : stations) {
            float* data[2] = {m_left.data(), m_right.data()};
            AudioBufferList list = makeBufferList(data, 2, kBlockFrames);
            AudioTimeStamp stamp;
            stamp.sampleTime = double(m_frames);
            stamp.flags = AudioTimeStamp::SampleTimeValid;
            uint32_t flags = 0;
            station->source()->render(flags, stamp, kBlockFrames, 0, list);
        }
        for (const auto& station : stations)
            station->source()->drainEvents();
        m_frames += kBlockFrames;
        ++m_blocks;
        scheduler.advance(blockSeconds);
    }
}
