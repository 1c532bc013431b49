#pragma once
// The simulator's one source of chance. Every draw of the simulator, its stations, its audio
// and the contests' exchange generators comes from here, so that one seed replays a whole
// run. The engine is the standard 64-bit Mersenne twister, whose output the language fixes;
// the transforms (bounded draws, normal pairs, shuffles) are this file's own, so a seed gives
// the same run on every build and standard library.
#include <QList>
#include <QMutex>
#include <QString>
#include <functional>
#include <random>
#include <utility>

class PracticeRandom {
public:
    // The program's engine: seeded on first use from the environment variable
    // QL_PRACTICE_SEED when it holds a number, else from the system; the seed is logged.
    static PracticeRandom& shared();

    explicit PracticeRandom(quint64 seed);

    // Starts the sequence again from this seed (and drops a script).
    void reseed(quint64 seed);
    quint64 seed() const;
    // Tests: every 32-bit word comes from the script instead of the engine; an empty function
    // returns to the engine.
    void setScript(std::function<quint32()> script);

    // One uniform 32-bit word.
    quint32 word();
    // Uniform in [0, bound); 0 for a bound of 0.
    quint64 below(quint64 bound);
    // Uniform in [low, high] (both included); low when high < low.
    qint64 between(qint64 low, qint64 high);
    // Two independent standard normal values (Box-Muller on 14-bit uniforms: each uniform is
    // the low 14 bits of a word / 16384, so it lies in [0, 1); a first uniform of 0 gives an
    // infinite radius, which the clamped draws bring to their edge).
    std::pair<double, double> gaussianPair();

    template <typename T> void shuffle(QList<T>& list)
    {
        Draws draws(*this);
        for (qsizetype i = list.size() - 1; i > 0; --i)
            list.swapItemsAt(i, qsizetype(draws.below(quint64(i) + 1)));
    }

    // Several draws in a row with one hold of the engine: the same values as the plain calls
    // one after the other, without another thread's draw between them. Nothing else of the
    // engine may be called while one is alive on the same thread.
    class Draws {
    public:
        explicit Draws(PracticeRandom& random) : m_random(random), m_lock(&random.m_mutex) {}
        quint32 word() { return m_random.p_wordLocked(); }
        quint64 below(quint64 bound) { return m_random.p_belowLocked(bound); }

    private:
        PracticeRandom& m_random;
        QMutexLocker<QMutex> m_lock;
    };

private:
    quint32 p_wordLocked();
    quint64 p_belowLocked(quint64 bound);

    mutable QMutex m_mutex;
    quint64 m_seed = 0;
    std::mt19937_64 m_engine;
    quint64 m_buffer = 0;
    bool m_haveHalf = false;
    std::function<quint32()> m_script;
};

// Normal and log-normal draws limited to a range given by a centre and a spread
// (the range is centre - spread/2 .. centre + spread/2).
namespace RandUtils {
std::pair<double, double> gaussianPairFromRand(PracticeRandom& random = PracticeRandom::shared());
// A log-normal value of the given mean and standard deviation; a mean of 0 or less has no
// log-normal law and gives the mean itself.
double logNormalDraw(double mean, double spread, PracticeRandom& random = PracticeRandom::shared());
// Centre plus a normal draw of spread/6 standard deviations, limited to three of them.
double clampedParameter(double centre, double spread, PracticeRandom& random = PracticeRandom::shared());
double clampedParameterByLogNormal(double centre, double spread,
                                   PracticeRandom& random = PracticeRandom::shared());
// The log-normal draw mirrored about the centre: its long tail points to small values.
double clampedParameterByReverseLogNormal(double centre, double spread,
                                          PracticeRandom& random = PracticeRandom::shared());
} // namespace RandUtils
