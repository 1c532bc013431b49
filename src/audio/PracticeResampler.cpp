/*
 * Runs one libsamplerate stereo stream at a fixed ratio. process() interleaves the two channels
 * into a buffer made at construction and hands it to the converter; if the converter could not be
 * made, it returns 0 frames.
 */
#include "audio/PracticeResampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

PracticeResampler::PracticeResampler(double inputRate, double outputRate)
    : m_ratio(outputRate / inputRate), m_interleaved(2 * kMaxInputFrames)
{
    int error = 0;
    m_state = src_new(SRC_SINC_FASTEST, 2, &error);
    if (m_state && src_set_ratio(m_state, m_ratio) != 0) {
        src_delete(m_state);
        m_state = nullptr;
    }
}

PracticeResampler::~PracticeResampler()
{
    if (m_state)
        src_delete(m_state);
}

uint32_t PracticeResampler::outputFramesFor(uint32_t frames) const
{
    // From 16 kHz to 48 kHz, 160 frames give ceil(160 * 3) + 1 = 481.
    return uint32_t(std::ceil(frames * m_ratio)) + 1;
}

void PracticeResampler::reset()
{
    if (m_state)
        src_reset(m_state);
}

uint32_t PracticeResampler::process(const float* left, const float* right, uint32_t frames, float* output,
                                    uint32_t maxOutputFrames)
{
    if (!m_state)
        return 0;
    frames = std::min(frames, kMaxInputFrames);
    for (uint32_t i = 0; i < frames; ++i) {
        m_interleaved[2 * i] = left[i];
        m_interleaved[2 * i + 1] = right[i];
    }
    SRC_DATA data{};
    data.data_in = m_interleaved.data();
    data.input_frames = long(frames);
    data.data_out = output;
    data.output_frames = long(maxOutputFrames);
    data.src_ratio = m_ratio;
    // The stream goes on, so the converter holds back the frames it still needs for the next call.
    data.end_of_input = 0;
    if (src_process(m_state, &data) != 0)
        return 0;
    return uint32_t(data.output_frames_gen);
}
