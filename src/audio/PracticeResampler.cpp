#include "audio/PracticeResampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

PracticeResampler::PracticeResampler(double inputRate, double outputRate)
    : m_ratio(outputRate / inputRate), m_interleaved(2 * kMaxInputFrames)
{
    // A whole multiple of the source's rate (16 kHz to 32 or 48 kHz, the usual devices): the
    // same linear interpolation worked out directly, at a fraction of the converter's cost.
    if (m_ratio >= 1 && m_ratio <= 8 && m_ratio == std::floor(m_ratio))
        m_multiple = uint32_t(m_ratio);
    int error = 0;
    // Linear interpolation: the practice audio lies below 4 kHz (tones, band-passed noise), so
    // the images it leaves start above 12 kHz at a 16 kHz source, some 40 dB or more down, and
    // the converter costs a small part of a sinc converter's time on the audio thread.
    m_state = src_new(SRC_LINEAR, 2, &error);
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
    return uint32_t(std::ceil(frames * m_ratio)) + 1;
}

void PracticeResampler::reset()
{
    if (m_state)
        src_reset(m_state);
    m_lastLeft = m_lastRight = 0;
}

uint32_t PracticeResampler::process(const float* left, const float* right, uint32_t frames, float* output,
                                    uint32_t maxOutputFrames)
{
    if (!m_state)
        return 0;
    frames = std::min(frames, kMaxInputFrames);
    if (m_multiple) {
        // Each input frame gives `m_multiple` output frames on the line from the frame before it.
        const uint32_t n = m_multiple;
        frames = std::min(frames, maxOutputFrames / n);
        const float step = 1.0f / float(n);
        float* out = output;
        for (uint32_t i = 0; i < frames; ++i) {
            const float dl = left[i] - m_lastLeft, dr = right[i] - m_lastRight;
            for (uint32_t k = 0; k < n; ++k) {
                const float t = float(k + 1) * step;
                *out++ = m_lastLeft + t * dl;
                *out++ = m_lastRight + t * dr;
            }
            m_lastLeft = left[i];
            m_lastRight = right[i];
        }
        return frames * n;
    }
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
    data.end_of_input = 0;
    if (src_process(m_state, &data) != 0)
        return 0;
    return uint32_t(data.output_frames_gen);
}
