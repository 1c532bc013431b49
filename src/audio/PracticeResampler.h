#pragma once
// Stereo 16 kHz frames to a sound device's own rate (libsamplerate, fastest sinc), in place of
// the device's interleaved float frames. Made with its buffers; process() allocates nothing.
#include <cstdint>
#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

class PracticeResampler {
public:
    static constexpr uint32_t kMaxInputFrames = 1024;

    PracticeResampler(double inputRate, double outputRate);
    ~PracticeResampler();
    PracticeResampler(const PracticeResampler&) = delete;
    PracticeResampler& operator=(const PracticeResampler&) = delete;

    bool isValid() const { return m_state != nullptr; }
    double ratio() const { return m_ratio; }
    // Converts `frames` (at most kMaxInputFrames) input frames of left and right into interleaved
    // stereo output frames, at most maxOutputFrames of them; returns how many were made. The
    // converter keeps what it has not yet given out for the next call.
    uint32_t process(const float* left, const float* right, uint32_t frames, float* output, uint32_t maxOutputFrames);
    // Output frames that `frames` input frames give, rounded up.
    uint32_t outputFramesFor(uint32_t frames) const;
    void reset();

private:
    SRC_STATE* m_state = nullptr;
    double m_ratio;
    std::vector<float> m_interleaved;
};
