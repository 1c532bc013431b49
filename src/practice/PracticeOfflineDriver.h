#pragma once
// Runs the simulated band block by block and the same every run: before each block (256 frames
// at 16000 per second) the scheduler runs what is due and the hub's graphs follow the band;
// every station's Morse source is rendered once it has finished encoding (those the graphs hear
// through the hub's audio renderer, which mixes what the operator hears, the others on their
// own so that their keying runs on); then their keying events are delivered, the block goes to
// the block sink (a sound output, a WAV file) and the clock moves to the end of the block.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

class PracticeOfflineDriver {
public:
    static constexpr quint32 kBlockFrames = 256;
    using BlockSink = std::function<void(const float* left, const float* right, quint32 frames)>;

    void setBlockSink(BlockSink sink) { m_sink = std::move(sink); }
    // Renders `seconds` of virtual time (whole blocks, at least one).
    void run(double seconds);
    // Renders one block.
    void renderBlock();
    quint64 framesRendered() const { return m_frames; }
    quint64 blocksRendered() const { return m_blocks; }
    // The last block the operator heard.
    const std::vector<float>& left() const { return m_left; }
    const std::vector<float>& right() const { return m_right; }

private:
    std::vector<float> m_left = std::vector<float>(kBlockFrames);
    std::vector<float> m_right = std::vector<float>(kBlockFrames);
    std::vector<float> m_scratch = std::vector<float>(kBlockFrames);
    BlockSink m_sink;
    quint64 m_frames = 0;
    quint64 m_blocks = 0;
};

// Collects what the driver renders and writes it as a 16 kHz stereo WAV file.
class PracticeWavRecorder {
public:
    PracticeOfflineDriver::BlockSink sink();
    const std::vector<float>& left() const { return m_left; }
    const std::vector<float>& right() const { return m_right; }
    // False with a message when the file cannot be written.
    bool write(const QString& path, QString* error = nullptr) const;

private:
    std::vector<float> m_left, m_right;
};
