#pragma once
// Weighted comparison of a typed (possibly partial or mis-copied) call with a candidate call.
// Three cost models: simple (fixed costs), Morse (costs by the Morse duration of characters,
// with cheap substitutions between near codes) and customised (fixed costs, a user table of
// pair costs for equal-length calls, and a long common run taken as the same call).
//
// A matcher is not shared between threads: every comparison rewrites its tables. All tables
// are fixed-size, so a comparison allocates nothing but its result, and at most the first 15
// characters of each call take part.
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

    // The run of matched cells on the diagonal that ends at (row, column), counted back.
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

    // One typed call against many candidates: the typed call's side is worked out once (again
    // after the pair tables change), and a comparison fills a record without its call, so the
    // caller copies only the calls it keeps.
    enum class Model { Simple, Morse, Customized };
    void prepare(Model model, const QString& typed);
    // The candidate's first kMaxCompared code units are read; size is its whole length.
    void compare(const char16_t* candidate, qsizetype size, FuzzyMatch& r);
    // The same for a caller that lists only records with a matched character and a distance of
    // 1..limit: false, leaving r unspecified, for any other record. Counts that do not enter
    // the distance are worked out only for a listed record.
    bool compareListed(const char16_t* candidate, qsizetype size, quint64 limit, FuzzyMatch& r);

private:
    // One body per model, so the inner loop carries no model branches.
    template <Model model, bool listedOnly>
    bool p_compare(const char16_t* c, qsizetype candidateFull, quint64 limit, FuzzyMatch& r);
    template <Model model>
    void p_countMatched(const char16_t* c, int m, const quint64* diagonalCost, FuzzyMatch& r) const;
    quint64 p_longestRun(const char16_t* c, int m) const;
    void p_align(FuzzyMatch& r, const char16_t* c, int m, qsizetype candidateFull, const quint64* right,
                 quint64 distance) const;
    FuzzyMatch p_compareWhole(Model model, const QString& typed, const QString& candidate);

    quint64 m_insertCost, m_deleteCost, m_substituteCost, m_expandCost, m_prependAppendCost,
        m_substituteInbetweenCost, m_minimumMatch, m_customizedInsertCost, m_customizedDeleteCost,
        m_customizedSubstituteCost, m_customizedTreatedAsLongerCall, m_ratioThreshould;
    // The prepared typed call: its first characters, whole length and per-character costs.
    bool m_prepared = false; // false until prepare() and after the pair tables change
    Model m_model = Model::Simple;
    char16_t m_typed[16] = {};
    int m_n = 0;
    qsizetype m_typedFull = 0;
    quint64 m_leftDistance[16] = {};
    // Morse substitution costs by typed position and candidate character (128: any other).
    quint16 m_morseSubstitution[16][129] = {};
    quint64 m_typedAscii[2] = {}; // the typed call's characters below 128, as bits
    bool m_typedWide = false;     // whether the typed call holds a character of 128 or more
    quint8 m_expandCostMatrix[128][128];
    quint8 m_customizedCostMatrix[128][128];
};
