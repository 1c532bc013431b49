/*
 * Produces repeatable random numbers from one seeded engine and shapes them into bounded, normal
 * and log-normal draws. Every draw comes down to p_wordLocked, which takes 32-bit words from the
 * script if one is set, else from the engine, and needs the mutex held. Since a run is replayed by
 * its order of words, changing how many words a draw uses shifts all later draws. The RandUtils
 * functions take their chance only from gaussianPair.
 */
#include "model/PracticeRandom.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <numbers>

Q_LOGGING_CATEGORY(lcPracticeRandom, "ql.practice.random")

PracticeRandom& PracticeRandom::shared()
{
    // Made once, on the first call, and never deleted, so the reference stays valid until the
    // process ends.
    static PracticeRandom* instance = [] {
        bool ok = false;
        quint64 seed = qEnvironmentVariable("QL_PRACTICE_SEED").toULongLong(&ok);
        if (!ok)
            seed = QRandomGenerator::system()->generate64();
        qCInfo(lcPracticeRandom, "Practice random seed: %llu", static_cast<unsigned long long>(seed));
        return new PracticeRandom(seed);
    }();
    return *instance;
}

PracticeRandom::PracticeRandom(quint64 seed) : m_seed(seed), m_engine(seed) {}

void PracticeRandom::reseed(quint64 seed)
{
    QMutexLocker lock(&m_mutex);
    m_seed = seed;
    m_engine.seed(seed);
    // The waiting high half belongs to the old sequence; kept, it would come out as the first word
    // of the new one.
    m_haveHalf = false;
    m_script = nullptr;
}

quint64 PracticeRandom::seed() const
{
    QMutexLocker lock(&m_mutex);
    return m_seed;
}

// The engine and any waiting half word are left alone, so clearing the script resumes the sequence
// where it stopped.
void PracticeRandom::setScript(std::function<quint32()> script)
{
    QMutexLocker lock(&m_mutex);
    m_script = std::move(script);
}

// The script runs with the mutex held, so it must not call back into this object: the mutex is not
// recursive and would deadlock.
quint32 PracticeRandom::p_wordLocked()
{
    if (m_script)
        return m_script();
    // Each 64-bit output gives two words, low half first.
    if (m_haveHalf) {
        m_haveHalf = false;
        return quint32(m_buffer >> 32);
    }
    m_buffer = m_engine();
    m_haveHalf = true;
    return quint32(m_buffer);
}

quint32 PracticeRandom::word()
{
    QMutexLocker lock(&m_mutex);
    return p_wordLocked();
}

quint64 PracticeRandom::below(quint64 bound)
{
    if (bound == 0)
        return 0;
    QMutexLocker lock(&m_mutex);
    return p_belowLocked(bound);
}

quint64 PracticeRandom::p_belowLocked(quint64 bound)
{
    if (bound == 0)
        return 0;
    if (bound <= 0xFFFFFFFFull) {
        // Rejection of the incomplete last block keeps every value equally likely. In 32-bit
        // arithmetic: 2^32 mod b is (2^32 - b) mod b, and the accepted words are those below
        // 2^32 - (2^32 mod b), that is those at most 2^32 - 1 - (2^32 mod b).
        const quint32 b = quint32(bound);
        // For a bound of 10, 2^32 mod 10 is 6, so highest is 4294967289 and 4294967290 words are
        // accepted, exactly 429496729 for each result.
        const quint32 highest = quint32(0xFFFFFFFFu - (quint32(0u - b) % b));
        for (;;) {
            const quint32 w = p_wordLocked();
            if (w <= highest)
                return w % b;
        }
    }
    for (;;) {
        const quint64 w = (quint64(p_wordLocked()) << 32) | p_wordLocked();
        // The limit is a multiple of bound, so the values below it form whole blocks and each
        // remainder is equally likely.
        const quint64 limit = ~quint64(0) - (~quint64(0) % bound);
        if (w < limit)
            return w % bound;
    }
}

qint64 PracticeRandom::between(qint64 low, qint64 high)
{
    if (high <= low)
        return low;
    // The added 1 makes high reachable: for -2 to 3 the bound is 6, and draws of 0 to 5 give -2 to
    // 3. Equal ends return earlier without using a word.
    return low + qint64(below(quint64(high - low) + 1));
}

std::pair<double, double> PracticeRandom::gaussianPair()
{
    double u1, u2;
    {
        // Both words are taken under one hold, so another thread's draw cannot fall between them.
        QMutexLocker lock(&m_mutex);
        u1 = double(p_wordLocked() & 0x3FFF) / 16384.0;
        u2 = double(p_wordLocked() & 0x3FFF) / 16384.0;
    }
    // The smallest nonzero u1, 1/16384, gives a radius of about 4.4, the largest finite one.
    const double r = std::sqrt(-2.0 * std::log(u1)); // u1 = 0: +infinity
    const double a = 2.0 * std::numbers::pi * u2;
    // An infinite radius times a zero cosine or sine would be NaN: keep the sign of the
    // direction and let the callers' clamps take it to the edge.
    auto part = [r](double f) { return std::isinf(r) ? (f < 0 ? -r : r) : r * f; };
    return {part(std::cos(a)), part(std::sin(a))};
}

namespace RandUtils {

std::pair<double, double> gaussianPairFromRand(PracticeRandom& random) { return random.gaussianPair(); }

double logNormalDraw(double mean, double spread, PracticeRandom& random)
{
    // Drawn before the mean is checked, so a call uses two words whatever its arguments and later
    // draws stay in step.
    const double g = random.gaussianPair().first;
    if (!(mean > 0))
        return mean;
    // Converts the wanted mean and deviation to those of the logarithm: mean 100 and spread 50
    // give sigma2 = ln 1.25, about 0.223, and mu about 4.494.
    const double sigma2 = std::log(1.0 + (spread * spread) / (mean * mean));
    const double mu = std::log(mean) - sigma2 / 2.0;
    return std::exp(mu + std::sqrt(sigma2) * g);
}

double clampedParameter(double centre, double spread, PracticeRandom& random)
{
    // Limiting the draw to three deviations also makes an infinite one finite. Centre 25 with
    // spread 6 stays within 22 to 28.
    const double g = std::clamp(random.gaussianPair().first, -3.0, 3.0);
    return centre + g * spread / 6.0;
}

double clampedParameterByLogNormal(double centre, double spread, PracticeRandom& random)
{
    const double d = logNormalDraw(centre, spread / 6.0, random);
    const double low = centre - spread / 2.0, high = centre + spread / 2.0;
    // A spread of 0 times an infinite draw gives NaN, which std::clamp would pass through.
    if (std::isnan(d))
        return centre;
    // A negative spread swaps the two edges, and std::clamp needs them in order.
    return std::clamp(d, std::min(low, high), std::max(low, high));
}

double clampedParameterByReverseLogNormal(double centre, double spread, PracticeRandom& random)
{
    const double d = logNormalDraw(centre, spread / 6.0, random);
    if (std::isnan(d))
        return centre;
    // With centre 20 and spread 12, a draw of 15 becomes 25, while a draw of 50 becomes -10 and is
    // raised to the edge at 14.
    const double mirrored = 2.0 * centre - d;
    if (d < centre)
        return std::min(mirrored, centre + spread / 2.0);
    return std::max(mirrored, centre - spread / 2.0);
}

} // namespace RandUtils
