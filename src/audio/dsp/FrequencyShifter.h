#pragma once
// A single-sideband frequency shifter: every component of a real signal moves by the same
// number of hertz (a pure tone at f comes out at |f + shift|, exactly). The analytic signal is
// made by a windowed Hilbert transformer against the input delayed by the same amount, and
// turned by a complex oscillator; the output is its real part, late by kDelay frames.
//
// The shift may change between calls. process() neither allocates nor waits; after
// kDelay frames of silence in, a silent call costs nothing more than looking at its input.
#include <array>
#include <cstdint>

class FrequencyShifter {
public:
    static constexpr int32_t kHalfLength = 127;               // taps each side of the centre
    static constexpr int32_t kDelay = kHalfLength;            // frames from input to output
    static constexpr int32_t kMaxFrames = 1024;               // most frames per process() call

    explicit FrequencyShifter(double sampleRate = 16000.0);

    void setShift(double hz);
    double shift() const { return m_shift; }
    // Forgets every earlier input (the next output starts from silence).
    void reset();

    // Shifts `frames` frames (at most kMaxFrames) of input into output; input and output may be
    // the same memory. Returns false when the output is all silence.
    bool process(const float* input, float* output, uint32_t frames);
    // As process(), adding gain × the shifted signal to output instead.
    bool processAdding(const float* input, float* output, uint32_t frames, float gain);

private:
    bool p_run(const float* input, uint32_t frames);

    double m_sampleRate;
    double m_shift = 0;
    // The oscillator as a unit vector, turned by the step once per frame.
    double m_cos = 1, m_sin = 0, m_stepCos = 1, m_stepSin = 0;
    int64_t m_quietFrames = 2 * kHalfLength; // trailing silent input frames (capped)
    std::array<float, kHalfLength / 2 + 1> m_taps{}; // the odd taps 1, 3, ..., kHalfLength
    // The last 2 × kHalfLength inputs, then room for one call's.
    std::array<float, 2 * kHalfLength + kMaxFrames> m_history{};
    std::array<float, kMaxFrames> m_quadrature{};
    std::array<float, kMaxFrames> m_result{};
};
