#pragma once
// Weighted comparison of a typed (possibly partial or mis-copied) call with a candidate call.
// Three cost models: simple (fixed costs), Morse (costs by the Morse duration of characters,
// with cheap substitutions between near codes) and customised (fixed costs, a user table of
// pair costs for equal-length calls, and a long common run taken as the same call).
//
// A matcher is not shared between threads: every comparison rewrites its tables. All tables
// are fixed-size members, so a comparison allocates nothing but its result, and at most the
// first 15 characters of each call take part.
#include <cstdint>
#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

// The record of one comparison.
struct FuzzyMatch {
    QString call;
    quint64 distance = 0;
    quint64 totalMatched = 0;
    quint64 totalRealMatched = 0;
    quint64 maxNumberOfConsecutiveMatched = 0;
    qint64 lengthDifference = 0;
    bool isInLog = false;
    bool isInArchive = false;
    bool isInSCP = false;
    bool isExact = false;

    bool isFiller() const { return call.isNull(); }
    bool operator==(const FuzzyMatch& o) const { return call == o.call; }
    int compare(const FuzzyMatch& o) const { return call.compare(o.call); }
    float consecDistanceRatio() const
    {
        return distance == 0 ? 0.0f : float(maxNumberOfConsecutiveMatched) / float(distance);
    }
    QString description() const;
};

inline size_t qHash(const FuzzyMatch& m, size_t seed = 0)
{
    return ::qHash(m.call, seed);
}

class DruxFuzzyMatcher {
public:
    static constexpr int kMaxCompared = 15;
    static QString pairFileName() { return QStringLiteral("FuzzyMatchExpandCosts.json"); }

    // Reads the settings and the pair file (writing the default one when it is missing).
    DruxFuzzyMatcher();

    FuzzyMatch simpleCostFrom(const QString& typed, const QString& candidate);
    FuzzyMatch morseCodeCostFrom(const QString& typed, const QString& candidate);
    // sane: whether the typed call holds something shaped like a call (does not enter the cost).
    FuzzyMatch customizedCostFrom(const QString& typed, const QString& candidate, bool sane);

    quint64 countConsecutiveMatched(int row, int column) const;
    static quint64 countConsecutiveMatched(int row, int column, const bool (*matched)[16]);
    // Flags in buffer (18 bytes) the candidate positions that match the typed call, for display.
    bool markMatched(const QString& typed, const QString& candidate, quint8* buffer) const;

    void defineExpandCostMatrix();
    bool saveExpandCostMatrix() const;

    // Morse duration of a character in dit units, letter space included (0 when not covered).
    static quint64 morseDuration(char16_t c);

    quint8 expandCost(char16_t typed, char16_t candidate) const;
    quint8 customizedCost(char16_t typed, char16_t candidate) const;
    quint64 customizedInsertCost() const { return m_customizedInsertCost; }

private:
    enum class Model { Simple, Morse, Customized };
    // One body per model, so the inner loop carries no model branches.
    template <Model model>
    FuzzyMatch p_compare(const QString& typed, const QString& candidate);
    void p_align(FuzzyMatch& r, const QChar* t, int n, const QChar* c, int m, qsizetype candidateFull);
    template <Model model>
    quint64 p_substitution(char16_t a, char16_t b, int n, int m, int i, int j) const;

    quint64 m_insertCost, m_deleteCost, m_substituteCost, m_expandCost, m_prependAppendCost,
        m_substituteInbetweenCost, m_minimumMatch, m_customizedInsertCost, m_customizedDeleteCost,
        m_customizedSubstituteCost, m_customizedTreatedAsLongerCall, m_ratioThreshould;
    quint64 m_distances[17][17] = {};
    quint64 m_rightDistance[16] = {};
    quint64 m_leftDistance[16] = {};
    bool m_matched[16][16] = {};
    quint8 m_expandCostMatrix[128][128];
    quint8 m_customizedCostMatrix[128][128];
};
