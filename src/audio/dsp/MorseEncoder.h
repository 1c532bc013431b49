#pragma once
// Renders uops to audio ahead of playback: the Morse timing of a character, a keying envelope
// smoothed against key clicks, a phase-continuous sine tone, and the HF channel that fades it.
// Mono 32-bit float at 16000 samples per second. Used from one thread at a time (its source's
// encoding strand); only isEncoding() may be asked from elsewhere.
#include "audio/dsp/FirFilter.h"
#include "audio/dsp/HfChannel.h"
#include "audio/dsp/MorseOpcode.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

// The keying filter: a 512-slot Blackman–Harris kernel of unit sum. A step of the envelope
// rises from 10 % to 90 % in 184 samples and comes out 256 samples late.
class KeyclickFilter {
public:
    static constexpr int kLength = 512;
    KeyclickFilter();
    // Filters in consecutive chunks of 512; the state runs on from chunk to chunk and call to call.
    void filterSamples(const float* input, int count, double* output);
    static std::array<double, kLength> kernel();

private:
    FirFilter m_filter;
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
