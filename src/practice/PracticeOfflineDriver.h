#pragma once
// Runs the simulated band faster than real time and the same every run: the Morse sources of
// every station on the band are rendered block by block (256 frames at 16000 per second), each
// only once it has finished encoding; after each block their keying events are delivered and
// the scheduler's clock moves to the end of the block, running what is due on the way.
#include <QtGlobal>
#include <vector>

class PracticeOfflineDriver {
public:
    static constexpr quint32 kBlockFrames = 256;

    // Renders `seconds` of virtual time (whole blocks, at least one).
    void run(double seconds);
    quint64 framesRendered() const { return m_frames; }
    quint64 blocksRendered() const { return m_blocks; }

private:
    std::vector<float> m_left = std::vector<float>(kBlockFrames);
    std::vector<float> m_right = std::vector<float>(kBlockFrames);
    quint64 m_frames = 0;
    quint64 m_blocks = 0;
};
