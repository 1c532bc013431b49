#pragma once
// Measuring tools of the audio tests: tone level and phase by the Goertzel algorithm, power,
// and a recording Morse source delegate.
#include "audio/dsp/MorseSource.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace audiotest {

constexpr double kRate = 16000.0;

// The complex amplitude of the tone at `hz` over samples [from, from + n): |a| is the tone's
// peak level, arg the phase of its cosine at sample `from`.
inline std::complex<double> goertzel(const float* x, size_t n, double hz)
{
    const double w = 2 * std::numbers::pi * hz / kRate;
    std::complex<double> sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += double(x[i]) * std::polar(1.0, -w * double(i));
    return sum * (2.0 / double(n));
}
inline double toneLevel(const std::vector<float>& x, size_t from, size_t n, double hz)
{
    return std::abs(goertzel(x.data() + from, n, hz));
}
inline double power(const float* x, size_t n)
{
    double s = 0;
    for (size_t i = 0; i < n; ++i)
        s += double(x[i]) * x[i];
    return n ? s / double(n) : 0.0;
}
inline double power(const std::vector<float>& x, size_t from, size_t n) { return power(x.data() + from, n); }
inline double db(double ratio) { return 10 * std::log10(ratio); }
inline std::vector<float> sine(size_t n, double hz, double amplitude, double phase = 0)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(amplitude * std::sin(phase + 2 * std::numbers::pi * hz * double(i) / kRate));
    return x;
}
// Index of the first sample whose magnitude exceeds `level`, or n.
inline size_t firstAbove(const std::vector<float>& x, float level, size_t from = 0)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > level)
            return i;
    return x.size();
}

// Every keying event a source delivers, as one line each: "start <text> bus", "char <c> bus",
// "end <text> flags bus".
class RecordingDelegate : public MorseSourceDelegate {
public:
    std::vector<std::string> events;
    void operationStarted(MorseSource&, const MorseOpcodeRef& op, uint64_t bus) override
    {
        events.push_back("start " + name(op) + " " + std::to_string(bus));
    }
    void operationSentCharacter(MorseSource&, const MorseOpcodeRef&, char16_t c, uint64_t bus) override
    {
        events.push_back(std::string("char ") + char(c) + " " + std::to_string(bus));
    }
    bool operationComplete(MorseSource&, const MorseOpcodeRef& op, uint64_t flags, uint64_t bus) override
    {
        events.push_back("end " + name(op) + " " + std::to_string(flags) + " " + std::to_string(bus));
        return true;
    }
    static std::string name(const MorseOpcodeRef& op)
    {
        return op->type() == MorseOpcode::Text ? op->text().toStdString() : "#" + std::to_string(op->type());
    }
};

// Renders `frames` frames of one bus of a source, 256 at a time, waiting for encoding before
// each block and delivering events after it.
inline std::vector<float> renderSource(MorseSource& source, size_t frames, uint32_t bus = 0)
{
    std::vector<float> out;
    out.reserve(frames);
    float left[256], right[256];
    while (out.size() < frames) {
        const uint32_t n = uint32_t(std::min<size_t>(256, frames - out.size()));
        source.waitUntilEncoded();
        float* data[2] = {left, right};
        AudioBufferList list = makeBufferList(data, 2, n);
        uint32_t flags = 0;
        source.render(flags, AudioTimeStamp{}, n, bus, list);
        out.insert(out.end(), left, left + n);
        source.drainEvents();
    }
    return out;
}

} // namespace audiotest
