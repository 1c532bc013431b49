/*
 * Turns Morse uops into sample buffers, one at a time and in the order they are to sound. Text
 * becomes a string of key-down and key-up units, then an on/off envelope that the keyclick filter
 * smooths, a sine multiplies and the HF channel alters in place; the result is stored in the uop.
 * Mute and parameter uops yield no samples but change the state with which later text uops are
 * rendered. Filter history and tone phase carry over between text uops, so the order of encode()
 * calls shapes the output.
 */
#include "audio/dsp/MorseEncoder.h"

#include "audio/AudioLogging.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace {
// Built once, on first use, and indexed by character code. An entry that is not assigned stays an
// empty string, which codeForCharacter() hands out as "no code".
const std::array<std::string, 256>& morseTable()
{
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        const char* letters[26] = {".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",
                                   ".---", "-.-",  ".-..", "--",   "-.",  "---",  ".--.", "--.-", ".-.",
                                   "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--.."};
        for (int i = 0; i < 26; ++i) {
            t['a' + i] = letters[i];
            t['A' + i] = t['a' + i];
        }
        const char* digits[10] = {"-----", ".----", "..---", "...--", "....-",
                                  ".....", "-....", "--...", "---..", "----."};
        for (int i = 0; i < 10; ++i)
            t['0' + i] = digits[i];
        t['('] = "-.--.";
        t[')'] = "-.--.-";
        t['+'] = ".-.-.";
        t[','] = "--..--";
        t['-'] = "-....-";
        t['.'] = ".-.-.-";
        t['/'] = "-..-.";
        t['='] = "-...-";
        t['?'] = "..--..";
        t['@'] = ".--.-.";
        // Joined signs.
        t[':'] = "-.--.";
        t[';'] = ".-.-";
        // '<' shares its code with '+', as ':' does with '(', so a code does not lead back to a
        // single character.
        t['<'] = ".-.-.";
        t['>'] = "...-.-";
        return t;
    }();
    return table;
}
} // namespace

// ---- KeyclickFilter ------------------------------------------------------------------------

std::array<double, KeyclickFilter::kLength> KeyclickFilter::kernel()
{
    std::array<double, kLength> k{};
    // The peak sits at slot 255 and the window falls off evenly to slots 0 and 510. Slot 511 has
    // no partner and is set to 0 below, which keeps the kernel symmetric.
    k[255] = 1.0;
    for (int m = 1; m <= 255; ++m) {
        const double w = blackmanHarris(256 - m);
        k[255 - m] = w;
        k[255 + m] = w;
    }
    double sum = 0;
    for (int i = 0; i < 511; ++i)
        sum += k[i];
    for (int i = 0; i < 511; ++i)
        k[i] /= sum;
    k[511] = 0;
    return k;
}

KeyclickFilter::KeyclickFilter()
{
    const std::array<double, kLength> h = kernel();
    double tail = 0;
    // Goes from the oldest tap down and stores before adding, so m_tail[m] leaves out h[m] itself.
    // After the loop, tail holds the sum of all taps.
    for (int m = kLength - 1; m >= 0; --m) {
        m_tail[m] = tail;
        tail += h[m];
    }
    m_sum = tail;
}

void KeyclickFilter::filterSamples(const float* input, int count, double* output)
{
    for (int i = 0; i < count; ++i) {
        const int64_t n = m_next + i;
        // Steps whose age reaches the end of the kernel weigh nothing any more.
        while (m_firstStep < m_steps.size() && n - 1 - m_steps[m_firstStep].at >= kLength - 1)
            ++m_firstStep;
        if (m_firstStep == m_steps.size()) {
            // Flat over the whole kernel: one product until the next step comes in.
            m_steps.clear();
            m_firstStep = 0;
            const double level = double(m_last) * m_sum;
            output[i] = level;
            // An output depends on inputs only up to the sample before it, so the level can be
            // copied forward while input[i] still equals m_last. The loop stops at the first
            // differing input, whose own output is already written.
            while (i + 1 < count && input[i] == m_last)
                output[++i] = level;
            if (input[i] != m_last) {
                // The loop above may have moved i, so the index is computed again; n would be too
                // early.
                m_steps.push_back({m_next + i, double(input[i]) - double(m_last)});
                m_last = input[i];
            }
            continue;
        }
        double y = double(m_last) * m_sum;
        // Takes off what the taps still looking at the old level would have missed. A step at
        // sample 100 first counts in output 101 with age 0, where only tap 0 sees the new level
        // and m_tail[0] covers the rest; at output 612 its age is 511 and it is dropped.
        for (size_t s = m_firstStep; s < m_steps.size(); ++s)
            y -= m_steps[s].rise * m_tail[size_t(n - 1 - m_steps[s].at)];
        output[i] = y;
        if (input[i] != m_last) {
            m_steps.push_back({n, double(input[i]) - double(m_last)});
            m_last = input[i];
        }
    }
    m_next += count;
    // Drop the steps that left the kernel once they are many, so a busy input keeps a short list.
    if (m_firstStep >= 256) {
        m_steps.erase(m_steps.begin(), m_steps.begin() + ptrdiff_t(m_firstStep));
        m_firstStep = 0;
    }
}

// ---- MorseSourceEncoder --------------------------------------------------------------------

MorseSourceEncoder::MorseSourceEncoder() : m_hfPath(Model::modelForType(Model::kDirectPath, 0)) {}

// The reference stays valid for the life of the program, since both the table and the empty
// fallback are static.
const std::string& MorseSourceEncoder::codeForCharacter(char16_t character)
{
    static const std::string none;
    return character < 256 ? morseTable()[character] : none;
}

std::string MorseSourceEncoder::morseStreamForCharacter(char16_t character)
{
    if (character >= 256) {
        qCWarning(lcAudio, "Invalid morse character %s. No encoding is known",
                  qUtf8Printable(QString(QChar(character))));
        return {};
    }
    // Character 0 is what an empty text opcode expands to; it takes no time at all.
    if (character == 0)
        return {};
    if (character == u' ')
        return "000";
    if (character == u'|')
        return "0";
    std::string stream;
    // Every element carries one key-up unit of its own, and the "00" after the loop widens the
    // last one to a gap of three. 'A' (".-") gives "10", "1110" and "00", eight units in all. A
    // character below 256 without a code gives just "00".
    for (char element : morseTable()[character])
        stream += element == '.' ? "10" : "1110";
    stream += "00";
    return stream;
}

// Defaults apply until the first parameter uop has been encoded.
MorseOpcodeAudioParams MorseSourceEncoder::params() const
{
    return m_currentAudioParams ? *m_currentAudioParams : MorseOpcodeAudioParams{};
}

int MorseSourceEncoder::samplesPerDit() const
{
    const uint64_t wpm = std::max<uint64_t>(params().wpm, 1); // no timing at 0 wpm
    // A dit lasts 1.2 / wpm seconds, which at 16000 samples per second is 19200 / wpm. The
    // fraction is cut off: 20 wpm gives 960 samples and 7 wpm gives 2742. Above 19200 wpm the
    // result is 0, and text then renders to no samples.
    return int(19200.0f / float(wpm));
}

// Radians the tone advances per sample; a pitch of 800 gives a cycle of 20 samples.
double MorseSourceEncoder::dPhase() const { return double(params().pitch) * 2 * std::numbers::pi / 16000.0; }

void MorseSourceEncoder::encodeTextOpcode(MorseOpcodeUop& uop)
{
    const char16_t c = uop.character();
    std::string stream;
    if (c >= 256) {
        // Named in the log once per character, however often it is sent or rendered again.
        if (m_refusedLogged.insert(c).second)
            stream = morseStreamForCharacter(c);
    } else {
        stream = morseStreamForCharacter(c);
    }
    const int spd = samplesPerDit();
    const size_t n = stream.size() * size_t(spd);
    if (n == 0) {
        uop.setSamples(nullptr);
        return;
    }
    const MorseOpcodeAudioParams p = params();
    const float on = float(double(p.amplitude) * 0.707);
    std::vector<float> envelope(n);
    for (size_t s = 0; s < stream.size(); ++s) {
        // Muting lowers the level but keeps the length, so muted text takes the same time as
        // audible text.
        const float level = (stream[s] == '1' && !m_muted) ? on : 0.0f;
        std::fill_n(envelope.begin() + s * spd, spd, level);
    }
    std::vector<double> smoothed(n);
    // Silent stretches are filtered too, since the delayed end of an earlier key-up may still have
    // to come out in this buffer.
    m_keyclickFilter.filterSamples(envelope.data(), int(n), smoothed.data());
    auto samples = std::make_shared<std::vector<float>>(n);
    const double step = dPhase();
    constexpr double twoPi = 2 * std::numbers::pi;
    for (size_t k = 0; k < n; ++k) {
        (*samples)[k] = float(smoothed[k] * std::sin(m_phase));
        m_phase += step;
        // Keeps the phase small, so sine precision does not fade over a long session. One
        // subtraction is enough while the step is at most 2π, that is, for a pitch up to 16000.
        if (m_phase > twoPi)
            m_phase -= twoPi;
    }
    m_hfPath.applyPathToSamples(samples->data(), int(n));
    uop.setSamples(std::move(samples));
}

void MorseSourceEncoder::encodeDelayOpcode(MorseOpcodeUop& uop)
{
    const double seconds = uop.delay();
    // Cuts to whole samples: 0.5 s gives 8000 zeros, while a zero or negative delay, or one
    // shorter than a sample, gives a null buffer. The zeros bypass filter, oscillator and channel,
    // whose state stands still meanwhile.
    const size_t n = seconds > 0 ? size_t(seconds * 16000.0) : 0;
    uop.setSamples(n ? std::make_shared<std::vector<float>>(n, 0.0f) : nullptr);
}

void MorseSourceEncoder::encodeMuteOpcode(MorseOpcodeUop& uop)
{
    m_muted = uop.mute();
    uop.setSamples(nullptr);
}

void MorseSourceEncoder::encodeAudioParamsOpcode(MorseOpcodeUop& uop)
{
    if (const MorseOpcodeAudioParams* p = uop.audioParams()) {
        m_currentAudioParams = *p;
        // Parameters without a model leave the present channel in place.
        if (p->hfModel)
            m_hfPath.setModel(p->hfModel);
    }
    uop.setSamples(nullptr);
}

// The parent counts as in flight from its first uop until after the completion of its last, so
// isEncoding() still returns true inside that completion. The mutex is held only around the set,
// never while rendering or calling the completion, which may therefore call isEncoding() itself.
void MorseSourceEncoder::encode(const MorseUopRef& uop, const std::function<void(const MorseUopRef&)>& completion)
{
    if (uop->isFirstUop()) {
        std::lock_guard lock(m_inFlightMutex);
        m_opcodesInFlight.insert(uop->parent());
    }
    switch (uop->type()) {
    case MorseOpcode::Text:
        encodeTextOpcode(*uop);
        break;
    case MorseOpcode::Delay:
        encodeDelayOpcode(*uop);
        break;
    case MorseOpcode::Mute:
        encodeMuteOpcode(*uop);
        break;
    case MorseOpcode::AudioParams:
        encodeAudioParamsOpcode(*uop);
        break;
    default:
        break;
    }
    if (completion)
        completion(uop);
    if (uop->isLastUop()) {
        std::lock_guard lock(m_inFlightMutex);
        m_opcodesInFlight.erase(uop->parent());
    }
}

bool MorseSourceEncoder::isEncoding(const MorseOpcode* opcode) const
{
    std::lock_guard lock(m_inFlightMutex);
    return m_opcodesInFlight.contains(opcode);
}
