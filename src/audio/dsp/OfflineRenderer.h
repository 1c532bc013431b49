#pragma once
// Renders a chain offline, faster than real time and the same every run: 256-frame blocks,
// each rendered only once every Morse source has finished encoding what it was given, with
// the sources' keying events delivered (on the calling thread) after each block. The result
// is two channel buffers, or a 32-bit float WAV file written by libsndfile.
#include "audio/AudioPull.h"

#include <QString>

#include <vector>

class MorseSource;

class OfflineRenderer {
public:
    static constexpr uint32_t kBlockFrames = 256;

    explicit OfflineRenderer(AudioRenderNode& root, uint32_t outputBus = 0);

    void addSource(MorseSource* source) { m_sources.push_back(source); }
    // Renders `frames` more frames and appends them to left and right.
    bool render(uint64_t frames, std::vector<float>& left, std::vector<float>& right);
    // Renders `frames` frames into a WAV file; false with a message when it cannot be written.
    bool renderToFile(const QString& path, uint64_t frames, QString* error = nullptr);
    uint64_t framesRendered() const { return m_sampleTime; }

    static bool writeWav(const QString& path, const std::vector<float>& left, const std::vector<float>& right,
                         QString* error = nullptr);

private:
    AudioRenderNode& m_root;
    uint32_t m_outputBus;
    std::vector<MorseSource*> m_sources;
    uint64_t m_sampleTime = 0;
};
