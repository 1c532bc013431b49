#pragma once
// Renders uops to audio ahead of playback: the Morse timing of a character, a keying envelope
// smoothed against key clicks, a phase-continuous sine tone, and the HF channel that fades it.
// Mono 32-bit float at 16000 samples per second. Used from one thread at a time (its source's
// encoding strand); only isEncoding() may be asked from elsewhere.
#include "audio/dsp/FirFilter.h"
#include "audio/dsp/HfChannel.h"
#include "audio/dsp/MorseOpcode.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The keying filter: a 512-slot Blackman–Harris kernel of unit sum. A step of the envelope
// rises from 10 % to 90 % in 184 samples and comes out 256 samples late.
//
// Output n is the sum over k of h[k] * x[n - 1 - k] (zero before the first input), as a
// streaming FIR filter gives it. The keying envelope is flat between its steps, so the sum is
// taken from the steps instead of from every sample: with c the last input and d the rise of a
// step at sample t, the output is c * sum(h) less d times the kernel's taps older than
// n - 1 - t, for the steps of the last 511 samples. Between steps that is a few terms per
// sample; on a flat stretch it is one product. Any input works, only more slowly when it
// changes often.
class KeyclickFilter {
public:
    static constexpr int kLength = 512;
    KeyclickFilter();
    // Filters in any call lengths; the state runs on from call to call, and the output does not
    // depend on how the input is cut into calls.
    void filterSamples(const float* input, int count, double* output);
    static std::array<double, kLength> kernel();

private:
    struct Step {
        int64_t at;   // index of the first sample at the new level
        double rise;  // new level less the old
    };
    std::array<double, kLength> m_tail{}; // m_tail[m]: the sum of h[k] for k > m
    double m_sum = 0;                     // the sum of all taps
    std::vector<Step> m_steps;            // the steps still inside the kernel, oldest first
    size_t m_firstStep = 0;               // steps before this one have left the kernel
    int64_t m_next = 0;                   // index of the next input sample
    float m_last = 0.0f;                  // the last input sample
};
class MorseSourceEncoder {
public:
    MorseSourceEncoder();

    // Renders the uop and hands it to the completion.
    void encode(const MorseUopRef& uop, const std::function<void(const MorseUopRef&)>& completion);
    bool isEncoding(const MorseOpcode* opcode) const;

    // "1" for each key-down unit, "0" for each key-up unit.
    static std::string morseStreamForCharacter(char16_t character);
    // The Morse code of a character below 256, empty when it has none.
    static const std::string& codeForCharacter(char16_t character);

    void encodeTextOpcode(MorseOpcodeUop& uop);
    void encodeDelayOpcode(MorseOpcodeUop& uop);
    void encodeMuteOpcode(MorseOpcodeUop& uop);
    void encodeAudioParamsOpcode(MorseOpcodeUop& uop);

    // 19200 / wpm as whole samples; a speed below 1 wpm counts as 1.
    int samplesPerDit() const;
    double dPhase() const;
    const std::optional<MorseOpcodeAudioParams>& currentAudioParams() const { return m_currentAudioParams; }
    bool muted() const { return m_muted; }
    double phase() const { return m_phase; }
    HfPath& hfPath() { return m_hfPath; }
    const QString& identifier() const { return m_identifier; }
    void setIdentifier(const QString& identifier) { m_identifier = identifier; }

private:
    MorseOpcodeAudioParams params() const;

    QString m_identifier;
    KeyclickFilter m_keyclickFilter;
    HfPath m_hfPath;
    std::optional<MorseOpcodeAudioParams> m_currentAudioParams;
    mutable std::mutex m_inFlightMutex;
    std::set<const MorseOpcode*> m_opcodesInFlight;
    bool m_muted = false;
    double m_phase = 0;
    std::set<char16_t> m_refusedLogged; // characters without a code already named in the log
};
