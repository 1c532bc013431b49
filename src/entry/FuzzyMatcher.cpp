/*
 * Scores how closely a typed call matches candidate calls under three cost models (simple, Morse
 * and customised), and marks a candidate's matching characters for display. The constructor reads
 * costs from user defaults, then fills two pair-cost tables from built-in pairs or a JSON file.
 * prepare() stores the typed call with its per-character costs and compare() or compareListed()
 * reads that state for each candidate, so prepare() must run first, and again when the typed call,
 * the model or the tables change. Both end in p_compare(), which fills an edit-distance table and
 * then adjusts the result: p_align() for Simple and Morse, match count and run length for
 * Customized. markMatched() works from its two strings alone and needs no preparation.
 */
#include "entry/FuzzyMatcher.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

#include "platform/AppFolders.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcFuzzy, "ql.fuzzy")

namespace {

// The fallback stands in for a missing key only. A stored value that cannot be read as a number
// converts to 0, and a negative one is raised to 0 so that the cast cannot turn it into a huge
// cost.
quint64 setting(const char* key, quint64 fallback)
{
    const QVariant v = UserDefaults::standard().value(QString::fromLatin1(key));
    if (!v.isValid())
        return fallback;
    const qint64 n = v.toLongLong();
    return n < 0 ? 0 : quint64(n);
}

bool flag(const char* key, bool fallback)
{
    const QVariant v = UserDefaults::standard().value(QString::fromLatin1(key));
    return v.isValid() ? v.toBool() : fallback;
}

// The kind indexes kindCost and kindEnabled in defineExpandCostMatrix() and is also the number
// written to the pair file, so it must stay within 1 to 3. A group with fewer than 14 pairs ends
// in null pointers, which the loops take as the end of the list.
struct PairGroup {
    int kind; // 1 adjacent, 2 special, 3 inverse
    const char* pairs[14];
};
const PairGroup kPairGroups[] = {
    {1, {"1J", "23", "4V", "5H", "6B", "78", "7Z", "BD", "HS", "KX", "LR", "MO", "QY", "UV"}},
    {2, {"0O", "ET"}},
    {3, {"19", "28", "37", "46", "AN", "BV", "DU", "FL", "GW"}},
};

// International Morse code of "/", the digits and the letters.
const char* morseCode(char16_t c)
{
    static const char* letters[26] = {".-",   "-...", "-.-.", "-..",  ".",   "..-.", "--.",  "....", "..",
                                      ".---", "-.-",  ".-..", "--",   "-.",  "---",  ".--.", "--.-", ".-.",
                                      "...",  "-",    "..-",  "...-", ".--", "-..-", "-.--", "--.."};
    static const char* digits[10] = {"-----", ".----", "..---", "...--", "....-",
                                     ".....", "-....", "--...", "---..", "----."};
    if (c >= u'A' && c <= u'Z')
        return letters[c - u'A'];
    if (c >= u'0' && c <= u'9')
        return digits[c - u'0'];
    if (c == u'/')
        return "-..-.";
    // Lowercase letters land here too, so MorseTable leaves them at a duration of 0.
    return nullptr;
}

// Duration of each ASCII character in dot units: 1 for a dot, 3 for a dash, 1 between elements and
// 3 for the letter space. A takes 1 + 3 + 1 + 3 = 8, and 0, the longest, takes 15 + 4 + 3 = 22.
struct MorseTable {
    quint64 d[128] = {};
    MorseTable()
    {
        for (char16_t c = 0; c < 128; ++c) {
            const char* code = morseCode(c);
            if (!code)
                continue;
            quint64 units = 3; // letter space
            const size_t len = std::strlen(code);
            for (size_t i = 0; i < len; ++i)
                units += code[i] == '.' ? 1 : 3;
            units += len - 1; // spaces between elements
            d[c] = units;
        }
        // morseCode() has no entry for the question mark, so its duration is set directly.
        d[u'?'] = 13;
    }
};
const MorseTable kMorse;

// The durations again in 16 bits, the width of the substitution rows that prepare() builds from
// them.
struct MorseDuration16 {
    quint16 d[128] = {};
    MorseDuration16()
    {
        for (int c = 0; c < 128; ++c)
            d[c] = quint16(kMorse.d[c]);
    }
};
// Copies kMorse during static initialisation, so it must stay defined after kMorse; the other way
// round it would copy zeros.
const MorseDuration16 kMorseDuration16;

// Shared by all matchers in the process: the first load of a valid pair file logs its customised
// entries, and later loads do not repeat them.
std::atomic<bool> g_customisedLogged{false};

} // namespace

QString FuzzyMatch::description() const
{
    return QStringLiteral("%1 CDR=%2%% D=%3, TM=%4, LD=%5, CM=%6 LOG=%7 DB=%8 SCP=%9")
        .arg(call)
        .arg(double(consecDistanceRatio()))
        .arg(distance)
        .arg(totalMatched)
        .arg(lengthDifference)
        .arg(maxNumberOfConsecutiveMatched)
        .arg(int(isInLog))
        .arg(int(isInArchive))
        .arg(int(isInSCP));
}

// Characters from 128 up, and ASCII ones without a duration, give 0, so inserting or deleting them
// is free in the Morse model.
quint64 DruxFuzzyMatcher::morseDuration(char16_t c)
{
    return c < 128 ? kMorse.d[c] : 0;
}

DruxFuzzyMatcher::DruxFuzzyMatcher()
{
    m_insertCost = setting("FuzzyMatchInsertCost", 4);
    m_deleteCost = setting("FuzzyMatchDeleteCost", 4);
    m_substituteCost = setting("FuzzyMatchSubstituteCost", 4);
    m_expandCost = setting("FuzzyMatchExpandCost", 2);
    m_prependAppendCost = setting("FuzzyMatchPrependAppendCost", 1);
    m_substituteInbetweenCost = setting("FuzzyMatchSubstituteInbetweenCost", 3);
    m_minimumMatch = setting("FuzzyMatchMinimumMatch", 2);
    m_customizedInsertCost = setting("FuzzyMatchCustomizedInsertCost", 4);
    m_customizedDeleteCost = setting("FuzzyMatchCustomizedDeleteCost", 4);
    m_customizedSubstituteCost = setting("FuzzyMatchCustomizedSubstituteCost", 4);
    m_customizedTreatedAsLongerCall = setting("FuzzyMatchCustomizedTreatedAsLongerCall", 5);
    // The ratio test in p_compare() is strict and a match count cannot pass 100 percent, so a
    // setting of 100 or more turns the same-call rule off.
    m_ratioThreshould = std::min<quint64>(setting("FuzzyMatchRatioThreshould", 80), 100);
    // Must come last: it fills the tables from m_expandCost and m_customizedSubstituteCost.
    defineExpandCostMatrix();
}

// The typed character is the first index and the candidate's the second. The two directions can
// differ, because the pair file sets them separately.
quint8 DruxFuzzyMatcher::expandCost(char16_t typed, char16_t candidate) const
{
    return typed < 128 && candidate < 128 ? m_expandCostMatrix[typed][candidate]
                                          : quint8(std::min<quint64>(m_expandCost, 255));
}

// The cast loses nothing, as defineExpandCostMatrix() has limited the plain cost to 255.
quint8 DruxFuzzyMatcher::customizedCost(char16_t typed, char16_t candidate) const
{
    return typed < 128 && candidate < 128 ? m_customizedCostMatrix[typed][candidate]
                                          : quint8(m_customizedSubstituteCost);
}

// ---------------------------------------------------------------- pair tables

void DruxFuzzyMatcher::defineExpandCostMatrix()
{
    // Morse rows prepared earlier hold costs from the old table, so the next one-by-one comparison
    // has to build them again.
    m_prepared = false;
    // Table cells are 8 bits wide, and p_compare() recognises a special pair by its cell differing
    // from this value. With a plain cost of 300 the cells would hold 44 and every pair would look
    // special.
    m_customizedSubstituteCost = std::min<quint64>(m_customizedSubstituteCost, 255);
    // Both tables start at the plain costs. Later steps overwrite single pairs, and a failed load
    // leaves the tables as they are here.
    std::memset(m_expandCostMatrix, int(quint8(m_expandCost)), sizeof m_expandCostMatrix);
    std::memset(m_customizedCostMatrix, int(quint8(m_customizedSubstituteCost)),
                sizeof m_customizedCostMatrix);

    // Indexed by pair kind. Kinds start at 1, so slot 0 is filler.
    const quint64 kindCost[4] = {0, setting("FuzzyMatchAdjacentCodeCost", 0),
                                 setting("FuzzyMatchSpecialCodeCost", 1),
                                 setting("FuzzyMatchInverseCodeCost", 3)};
    const bool kindEnabled[4] = {false, flag("FuzzyMatchEnableAdjacentCodeCost", true),
                                 flag("FuzzyMatchEnableSpecialCodeCost", false),
                                 flag("FuzzyMatchEnableInverseCodeCost", true)};

    const QString folder = AppFolders::applicationSupportFolder();
    const QString path = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + pairFileName();
    // Without a pair file the built-in groups apply and are written out for the next load. An
    // existing file replaces them entirely: a pair it does not list keeps the plain cost.
    if (path.isEmpty() || !QFile::exists(path)) {
        for (const PairGroup& g : kPairGroups) {
            if (!kindEnabled[g.kind])
                continue;
            for (const char* pair : g.pairs) {
                if (!pair)
                    break;
                // Built-in pairs work both ways: 1 for J costs the same as J for 1.
                m_expandCostMatrix[uchar(pair[0])][uchar(pair[1])] = quint8(kindCost[g.kind]);
                m_expandCostMatrix[uchar(pair[1])][uchar(pair[0])] = quint8(kindCost[g.kind]);
            }
        }
        if (!path.isEmpty())
            saveExpandCostMatrix();
        return;
    }

    QFile file(path);
    QJsonParseError parseError{};
    QJsonDocument doc;
    if (file.open(QIODevice::ReadOnly))
        doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    else
        parseError.error = QJsonParseError::IllegalValue;
    // A file that could not be opened was given a parse error above, so it fails here as well. The
    // built-in pairs are not used instead.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString why = !file.isOpen() ? file.errorString()
                            : parseError.error != QJsonParseError::NoError
                                ? parseError.errorString()
                                : QStringLiteral("the top level is not an object");
        qCWarning(lcFuzzy, "%s: Unable to load FuzzyMatchExpandCosts.json, error was: %s", Q_FUNC_INFO,
                  qUtf8Printable(why));
        return;
    }
    const bool logCustomised = !g_customisedLogged.exchange(true);
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const qint64 value = it.value().toInteger(-1);
        const bool ascii = std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 128; });
        // A two-character key is the typed character, then the candidate's, and its value is a
        // kind, not a cost. One direction is set per key, so a two-way pair needs both 1J and J1.
        // A key of a disabled kind is skipped without a warning.
        if (ascii && key.size() == 2 && value >= 1 && value <= 3) {
            if (kindEnabled[value])
                m_expandCostMatrix[key.at(0).unicode()][key.at(1).unicode()] = quint8(kindCost[value]);
            continue;
        }
        // A three-character key carries a cost of its own. Its last character is the typed one,
        // its first the candidate's, and the middle one is not used: A>B with value 2 makes a
        // typed B cost 2 against A.
        if (ascii && key.size() == 3 && it.value().isDouble()) {
            // Zero becomes 1, because compareListed() drops candidates at distance 0. Negative and
            // fractional numbers, and those above 255, become 255, the most a cell can hold.
            const qint64 cost = value == 0 ? 1 : (value >= 255 || value < 0) ? 255 : value;
            m_customizedCostMatrix[key.at(2).unicode()][key.at(0).unicode()] = quint8(cost);
            if (logCustomised)
                qCInfo(lcFuzzy, "%s: customized format found in FuzzyMatchExpandCosts.json: \"%s\" : %lld",
                       Q_FUNC_INFO, qUtf8Printable(key), cost);
            continue;
        }
        qCWarning(lcFuzzy, "%s: Unknown format in FuzzyMatchExpandCosts.json: \"%s\" : %lld", Q_FUNC_INFO,
                  qUtf8Printable(key), value);
    }
}

// Writes kinds rather than costs, disabled kinds included, so that changed cost settings or flags
// still take effect with an existing file. Each pair goes in both orders because loading sets one
// direction per key.
bool DruxFuzzyMatcher::saveExpandCostMatrix() const
{
    QJsonObject object;
    for (const PairGroup& g : kPairGroups) {
        for (const char* pair : g.pairs) {
            if (!pair)
                break;
            const QString p = QString::fromLatin1(pair);
            object.insert(p, g.kind);
            object.insert(QString(p.at(1)) + p.at(0), g.kind);
        }
    }
    const QString path = AppFolders::applicationSupportFolder() + QLatin1Char('/') + pairFileName();
    const QByteArray data = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // QSaveFile writes to a temporary file that commit() moves into place, so a failed write
    // leaves an earlier file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        qCWarning(lcFuzzy, "FuzzyMatchExpandCosts.json write failed withe NSError: %s",
                  qUtf8Printable(out.errorString()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- comparisons

quint64 DruxFuzzyMatcher::countConsecutiveMatched(int row, int column, const bool (*matched)[16])
{
    // The cell asked about is taken as matched without a look at the table. In row or column 1 it
    // has no earlier neighbour on the diagonal, so the run is 1.
    if (row <= 1 || column <= 1)
        return 1;
    quint64 run = 1;
    // Walks up and left: for cell (3,4), with (2,3) matched and (1,2) not, the run is 2.
    for (int r = row - 1, c = column - 1; r >= 1 && c >= 1 && matched[r][c]; --r, --c)
        ++run;
    return run;
}

FuzzyMatch DruxFuzzyMatcher::simpleCostFrom(const QString& typed, const QString& candidate)
{
    return p_compareWhole(Model::Simple, typed, candidate);
}

FuzzyMatch DruxFuzzyMatcher::morseCodeCostFrom(const QString& typed, const QString& candidate)
{
    return p_compareWhole(Model::Morse, typed, candidate);
}

FuzzyMatch DruxFuzzyMatcher::customizedCostFrom(const QString& typed, const QString& candidate, bool sane)
{
    (void)sane;
    return p_compareWhole(Model::Customized, typed, candidate);
}

// Common path of the three one-by-one calls. compare() fills in the figures but not the call,
// which is set here.
FuzzyMatch DruxFuzzyMatcher::p_compareWhole(Model model, const QString& typed, const QString& candidate)
{
    // Comparisons one by one often keep the typed call.
    const bool same = m_prepared && m_model == model && m_typedFull == typed.size() &&
                      std::equal(m_typed, m_typed + m_n, reinterpret_cast<const char16_t*>(typed.constData()));
    // The model, the full length and the stored leading characters are all a comparison uses of
    // the typed call, so when they agree the prepared state gives the same result.
    if (!same)
        prepare(model, typed);
    FuzzyMatch r;
    compare(reinterpret_cast<const char16_t*>(candidate.constData()), candidate.size(), r);
    r.call = candidate;
    return r;
}

// Keeps two lengths: m_typedFull is the real one and m_n the compared one, cut at kMaxCompared.
// That limit must stay below 16, because the rows in p_compare() have 16 slots and count
// characters from 1.
void DruxFuzzyMatcher::prepare(Model model, const QString& typed)
{
    m_prepared = true;
    m_model = model;
    m_typedFull = typed.size();
    m_n = int(std::min<qsizetype>(m_typedFull, kMaxCompared));
    m_typedAscii[0] = m_typedAscii[1] = 0;
    m_typedWide = false;
    for (int i = 1; i <= m_n; ++i) {
        const char16_t a = typed.at(i - 1).unicode();
        m_typed[i - 1] = a;
        m_leftDistance[i] = model == Model::Morse        ? morseDuration(a)
                            : model == Model::Customized ? m_customizedDeleteCost
                                                         : m_deleteCost;
        // Bit set of the ASCII characters present, 64 to a word, which lets compareListed() turn a
        // candidate away before filling the table. Characters from 128 up share one flag, so for
        // them the answer is only "maybe".
        if (a < 128)
            m_typedAscii[a >> 6] |= quint64(1) << (a & 63);
        else
            m_typedWide = true;
        if (model == Model::Morse) {
            // Durations are at most 22 units and pair costs at most 255.
            const quint16 da = quint16(m_leftDistance[i]);
            const quint16 other = quint16(std::min<quint64>(m_expandCost, 255));
            // One finished row per typed character: difference in duration plus pair cost. Typed 1
            // (20 units) against J (16 units) with a pair cost of 0 gives 4.
            quint16* out = m_morseSubstitution[i];
            if (a < 128) {
                const quint8* pairs = m_expandCostMatrix[a];
                for (int b = 0; b < 128; ++b) {
                    const quint16 db = kMorseDuration16.d[b];
                    out[b] = quint16((da > db ? da - db : db - da) + pairs[b]);
                }
            } else {
                for (int b = 0; b < 128; ++b) {
                    const quint16 db = kMorseDuration16.d[b];
                    out[b] = quint16((da > db ? da - db : db - da) + other);
                }
            }
            out[128] = quint16(da + other); // any character of 128 or more: no duration
        }
    }
}

void DruxFuzzyMatcher::compare(const char16_t* c, qsizetype size, FuzzyMatch& r)
{
    switch (m_model) {
    case Model::Simple:
        p_compare<Model::Simple, false>(c, size, 0, r);
        return;
    case Model::Morse:
        p_compare<Model::Morse, false>(c, size, 0, r);
        return;
    case Model::Customized:
        p_compare<Model::Customized, false>(c, size, 0, r);
        return;
    }
}

// Like compare(), but returns false for a candidate that is not to be listed: nothing matched, a
// distance of 0, or one above the limit. After false, r may be partly filled and must not be used.
bool DruxFuzzyMatcher::compareListed(const char16_t* c, qsizetype size, quint64 limit, FuzzyMatch& r)
{
    switch (m_model) {
    case Model::Simple:
        return p_compare<Model::Simple, true>(c, size, limit, r);
    case Model::Morse:
        return p_compare<Model::Morse, true>(c, size, limit, r);
    case Model::Customized:
        return p_compare<Model::Customized, true>(c, size, limit, r);
    }
    return false;
}

// The matched characters taken in order: in each row the first countable cell right of the
// last one counted. A cell counts when its characters are equal or, in the customised model,
// when it is on the diagonal of equal-length calls and its pair cost is not the plain one.
template <DruxFuzzyMatcher::Model model>
void DruxFuzzyMatcher::p_countMatched(const char16_t* c, int m, const quint64* diagonalCost, FuzzyMatch& r) const
{
    const int n = m_n;
    const bool pairsOnDiagonal = model == Model::Customized && n == m;
    quint64 total = 0, real = 0;
    quint32 open = (quint32(1) << m) - 1; // bit j - 1: column j is right of the last one counted
    // This is greedy, not a longest common sequence. For typed ABC against BCA, A takes column 3,
    // no column stays open and the total is 1, although B and C would give 2.
    for (int i = 1; i <= n && open; ++i) {
        const char16_t a = m_typed[i - 1];
        quint32 equal = 0;
        for (int j = 0; j < m; ++j)
            equal |= quint32(a == c[j]) << j;
        quint32 countable = equal;
        // diagonalCost is read for the customised model at equal lengths only, so the other models
        // can pass a null pointer.
        if (pairsOnDiagonal && diagonalCost[i] != m_customizedSubstituteCost)
            countable |= quint32(1) << (i - 1);
        countable &= open;
        if (countable) {
            const int bit = std::countr_zero(countable);
            ++total;
            // A cell counted through its pair cost alone raises the total but not the real
            // matches.
            if (model == Model::Customized)
                real += (equal >> bit) & 1;
            // Closes the counted column and those to its left: a match at bit 2 clears bits 0 to
            // 2.
            open &= ~((quint32(2) << bit) - 1);
        }
    }
    r.totalMatched = total;
    r.totalRealMatched = real;
}

// The longest run of equal characters the two calls share (the longest diagonal of matched cells).
quint64 DruxFuzzyMatcher::p_longestRun(const char16_t* c, int m) const
{
    // Holds a single row of run lengths. Since run[j] is overwritten on the way, its old value is
    // carried in "before" for the next column.
    quint8 run[16] = {};
    quint8 longest = 0;
    for (int i = 1; i <= m_n; ++i) {
        const char16_t a = m_typed[i - 1];
        quint8 before = 0; // the run of the cell up and left
        for (int j = 1; j <= m; ++j) {
            const quint8 here = a == c[j - 1] ? quint8(before + 1) : quint8(0);
            before = run[j];
            run[j] = here;
            longest = std::max(longest, here);
        }
    }
    return longest;
}

// The distance table is kept one row at a time.
template <DruxFuzzyMatcher::Model model, bool listedOnly>
bool DruxFuzzyMatcher::p_compare(const char16_t* c, qsizetype candidateFull, quint64 limit, FuzzyMatch& r)
{
    r.distance = r.totalMatched = r.totalRealMatched = r.maxNumberOfConsecutiveMatched = 0;
    r.lengthDifference = 0;
    const int n = m_n;
    const int m = int(std::min<qsizetype>(candidateFull, kMaxCompared));
    const char16_t* t = m_typed;

    // An empty candidate costs the deletion of the typed call. Simple charges its full length, the
    // other two the compared part, and Morse uses the flat delete cost here instead of durations.
    if (m == 0) {
        if (listedOnly)
            return false; // nothing matched
        if (model == Model::Customized) {
            r.distance = m_customizedDeleteCost * quint64(n);
            r.lengthDifference = n;
        } else if (model == Model::Simple) {
            r.distance = m_deleteCost * quint64(m_typedFull);
            r.lengthDifference = m_typedFull;
        } else {
            r.distance = m_deleteCost * quint64(n);
        }
        return true;
    }

    quint64 right[16];
    quint64 row[16];
    quint8 column[16]; // the candidate's characters as indexes of the Morse table
    quint64 shared = 0;
    quint64 inTyped = 0; // the candidate's characters that may be in the typed call
    // The row starts as the cost of inserting the candidate's first j characters after an empty
    // typed call; slot 0 is the border.
    row[0] = 0;
    for (int j = 1; j <= m; ++j) {
        const char16_t b = c[j - 1];
        right[j] = model == Model::Morse        ? (b < 128 ? kMorse.d[b] : 0)
                   : model == Model::Customized ? m_customizedInsertCost
                                                : m_insertCost;
        row[j] = row[j - 1] + right[j];
        column[j] = b < 128 ? quint8(b) : quint8(128);
        if (listedOnly) {
            const quint64 typed = b < 128 ? (m_typedAscii[b >> 6] >> (b & 63)) & 1 : quint64(m_typedWide);
            shared |= typed;
            inTyped += typed;
        }
    }

    // The customised model takes the pair table on the diagonal of equal-length calls.
    const bool pairsOnDiagonal = model == Model::Customized && n == m;
    quint64 diagonalCost[16];
    if constexpr (model == Model::Customized) {
        if (pairsOnDiagonal) {
            for (int i = 1; i <= n; ++i) {
                diagonalCost[i] = customizedCost(t[i - 1], c[i - 1]);
                // A special pair counts as a match on the diagonal, so it keeps a candidate
                // without any equal character from being turned away below.
                if (listedOnly)
                    shared |= quint64(diagonalCost[i] != m_customizedSubstituteCost);
            }
        }
    }
    if (listedOnly && !shared)
        return false; // nothing matched

    // The customised model lists a candidate over the limit only as the same call, when the two
    // share a long run of characters; a run is no longer than the shorter call, nor than the
    // candidate's characters found in the typed call.
    bool hasSlash = false;
    bool sameCallPossible = true;
    if constexpr (model == Model::Customized) {
        for (int j = 0; j < m; ++j)
            hasSlash = hasSlash || c[j] == u'/';
        if (listedOnly) {
            const quint64 runAtMost = std::min(quint64(std::min(n, m)), inTyped);
            // The same-call rule sets the distance to one insert cost, so it can rescue a
            // candidate only if that cost is within the limit. With the setting at 5, a run of 5
            // is enough when the candidate has a slash; otherwise it takes 6.
            sameCallPossible = m_typedFull > 2 && m_customizedInsertCost <= limit &&
                               (hasSlash ? runAtMost >= m_customizedTreatedAsLongerCall
                                         : runAtMost > m_customizedTreatedAsLongerCall);
        }
    }
    // Every path to the last cell crosses each row and no step costs less than nothing, so once a
    // whole row is above this the distance is too.
    const quint64 stopAbove = model == Model::Customized && listedOnly && !sameCallPossible
                                  ? limit
                                  : std::numeric_limits<quint64>::max();

    // cost(morseRow, i, j): the substitution cost of two different characters. False when the
    // rows were left off above stopAbove.
    const auto fillRows = [&](const auto& cost) {
        for (int i = 1; i <= n; ++i) {
            const char16_t a = t[i - 1];
            const quint64 li = m_leftDistance[i];
            const quint16* morseRow = m_morseSubstitution[i];
            // From column j on, the row still holds the previous row's values. The one up and left
            // must be saved before it is overwritten.
            quint64 diagonal = row[0];
            row[0] += li;
            quint64 left = row[0];
            quint64 lowest = left;
            for (int j = 1; j <= m; ++j) {
                const quint64 sub = a == c[j - 1] ? 0 : cost(morseRow, i, j);
                const quint64 up = row[j];
                // The three ways into a cell: insert the candidate's character, delete the typed
                // one, or substitute, which is free for equal characters.
                const quint64 d = std::min({left + right[j], up + li, diagonal + sub});
                diagonal = up;
                row[j] = left = d;
                if constexpr (model == Model::Customized && listedOnly)
                    lowest = std::min(lowest, d);
            }
            // Simple and Morse cannot stop early, because p_align() may still lower their
            // distance. Their stopAbove is the maximum, so this test never passes for them.
            if (lowest > stopAbove)
                return false;
        }
        return true;
    };
    if constexpr (model == Model::Morse)
        fillRows([&](const quint16* morseRow, int, int j) { return quint64(morseRow[column[j]]); });
    else if constexpr (model == Model::Customized) {
        const bool filled =
            pairsOnDiagonal
                ? fillRows([&](const quint16*, int i, int j) { return i == j ? diagonalCost[i] : m_customizedSubstituteCost; })
                : fillRows([this](const quint16*, int, int) { return m_customizedSubstituteCost; });
        if (!filled)
            return false;
    } else
        fillRows([this](const quint16*, int, int) { return m_substituteCost; });

    if constexpr (model == Model::Customized) {
        // Length penalty of one substitution cost per character of difference. It is charged when
        // the typed call is longer than 3 and not all its compared characters were matched.
        const quint64 extra = m_customizedSubstituteCost * quint64(n > m ? n - m : m - n);
        // Over the limit whatever is matched, unless a long run makes it the same call.
        if (listedOnly && row[m] > limit && (m_typedFull <= 3 || row[m] + extra > limit) && !sameCallPossible)
            return false;
        p_countMatched<model>(c, m, diagonalCost, r);
        const quint64 total = r.totalMatched;
        quint64 d = row[m];
        if (m_typedFull > 3 && total != quint64(n))
            d += extra;
        // Whole percent, strictly above the threshold: at 80, 4 of 5 matched (80) fails and 5 of 6
        // (83) passes. The test on n prevents a division by zero.
        const bool ratioReached = m_typedFull > 2 && n > 0 && total * 100 / quint64(n) > m_ratioThreshould;
        quint64 longest = 0;
        bool longestKnown = false;
        // The same-call rule: a long shared run replaces the distance by one insert cost. Typed
        // DL1ABC against DL1ABC/P needs two inserts, 8 at the default costs, and comes out as 4.
        if (ratioReached) {
            longest = p_longestRun(c, m);
            longestKnown = true;
            if (hasSlash ? longest >= m_customizedTreatedAsLongerCall : longest > m_customizedTreatedAsLongerCall)
                d = m_customizedInsertCost;
        }
        if (listedOnly && (d == 0 || d > limit || total == 0))
            return false;
        r.maxNumberOfConsecutiveMatched = longestKnown ? longest : p_longestRun(c, m);
        r.distance = d;
        r.lengthDifference = n - m;
        return true;
    } else {
        // Must precede the limit test, since the adjustment can move the distance either way.
        p_align(r, c, m, candidateFull, right, row[m]);
        if (listedOnly && (r.distance == 0 || r.distance > limit))
            return false;
        p_countMatched<model>(c, m, nullptr, r);
        if (listedOnly && r.totalMatched == 0)
            return false;
        r.maxNumberOfConsecutiveMatched = p_longestRun(c, m);
        // Simple reports the difference of the uncut lengths, negative when the candidate is
        // longer. Morse reports 0.
        r.lengthDifference = model == Model::Simple ? m_typedFull - candidateFull : 0;
        return true;
    }
}

// Charges only a flat cost for the characters of the longer call outside the best aligned run.
void DruxFuzzyMatcher::p_align(FuzzyMatch& r, const char16_t* c, int m, qsizetype candidateFull,
                               const quint64* right, quint64 distance) const
{
    const int n = m_n;
    // An empty typed call has no first character to look for, so the distance stays as computed.
    if (n == 0) {
        r.distance = distance;
        return;
    }
    const bool candidateLonger = candidateFull >= n;
    // Roles: the long call is scanned for the short call's first character.
    const char16_t* shortS = candidateLonger ? m_typed : c;
    const char16_t* longS = candidateLonger ? c : m_typed;
    const int shortLen = candidateLonger ? n : m;
    const int longLen = candidateLonger ? m : n;
    const quint64* longCost = candidateLonger ? right : m_leftDistance;

    quint64 steps = 0, unmatched = 0;
    int runEnd = 0;
    bool qualifies = false;
    // Tries each place where the short call's first character occurs and stops at the first that
    // qualifies, even if a later one would fit better.
    for (int p = 1; p <= std::max(longLen, 1); ++p) {
        if (longS[p - 1] != shortS[0]) {
            steps = unmatched = 0;
            continue;
        }
        // There is no second character to compare from here, so this start qualifies only when no
        // minimum is set.
        if (p >= longLen || shortLen < 2) {
            steps = unmatched = 0;
            runEnd = p;
            qualifies = m_minimumMatch == 0;
        } else {
            bool lastMatched = false;
            steps = unmatched = 0;
            int k = 2;
            for (;; ++k) {
                const int longPos = p + k - 1;
                ++steps;
                lastMatched = shortS[k - 1] == longS[longPos - 1];
                if (!lastMatched)
                    ++unmatched;
                if (longPos >= longLen || k >= shortLen)
                    break;
            }
            runEnd = p + k - 1;
            // steps leaves out the first character, so a minimum of 2 asks for three matches, and
            // the last compared character must be one of them.
            qualifies = lastMatched && steps - unmatched >= m_minimumMatch;
        }
        if (qualifies)
            break;
    }

    quint64 saving = 0;
    if (qualifies) {
        const quint64 flat = unmatched == 0 ? m_prependAppendCost : m_substituteInbetweenCost;
        // Exchanges the table cost of each outside character for the flat one. If the flat cost is
        // the larger, the unsigned sum wraps, and subtracting it below restores the right value.
        for (int q = 1; q <= runEnd - shortLen; ++q)
            saving += longCost[q] - flat;
        for (int q = runEnd + 1; q <= longLen; ++q)
            saving += longCost[q] - flat;
    }
    // With Simple default costs, K1AB against K1ABC has distance 4, saving 4 - 1 = 3 and three
    // steps: 4 - 3 + 4 + 0 - 3 - 1 = 1. If the first character is nowhere in the long call, steps
    // is 0 and shortLen - 1 is added, so K1AB against N1AB goes from 4 to 7.
    r.distance = distance - saving + quint64(shortLen) + unmatched - steps - 1;
}

// ---------------------------------------------------------------- display marks

bool DruxFuzzyMatcher::markMatched(const QString& typed, const QString& candidate, quint8* buffer) const
{
    // The caller's buffer needs room for 18 bytes. Byte c - 1 stands for candidate character c,
    // and an empty candidate leaves all of them 0.
    std::memset(buffer, 0, 18);
    const int n = int(std::min<qsizetype>(typed.size(), kMaxCompared));
    const int m = int(std::min<qsizetype>(candidate.size(), kMaxCompared));
    if (m == 0)
        return true;
    bool equal[16][16] = {};
    int total = 0;
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= m; ++c)
            total += (equal[r][c] = typed.at(r - 1) == candidate.at(c - 1));

    // Decides whether taking row r for column c blocks too much. Equal cells further right in rows
    // up to r ("before") would be lost, those below r ("after") stay usable. For typed AB against
    // BAB, the first B has before 2, after 0 and total 3; 0 + 4 + 1 is over 3, so it is refused
    // and the later A and B get marked.
    auto acceptable = [&](int r, int c) {
        if (c == m)
            return true;
        int before = 0, after = 0;
        for (int cc = c + 1; cc <= m; ++cc)
            for (int rr = 1; rr <= n; ++rr)
                (rr <= r ? before : after) += equal[rr][cc];
        return before <= after || after + 2 * before + 1 <= total;
    };

    bool best[16] = {};
    int bestCount = 0;
    for (int s = 1; s <= m; ++s) {
        bool marks[16] = {};
        int count = 0, lastRow = 0;
        // A greedy pass from start column s. Rows only move forward, so the marks follow the typed
        // order and use each typed character at most once.
        for (int c = s; c <= m; ++c) {
            for (int r = lastRow + 1; r <= n; ++r) {
                if (equal[r][c] && acceptable(r, c)) {
                    marks[c] = true;
                    lastRow = r;
                    ++count;
                    break;
                }
            }
        }
        // Strictly greater, so the earliest start wins a tie.
        if (count > bestCount) {
            bestCount = count;
            std::memcpy(best, marks, sizeof best);
        }
        // The next start has only m - s columns left and could not mark more than that.
        if (bestCount >= m - s)
            break;
    }
    for (int c = 1; c <= m; ++c)
        if (best[c])
            buffer[c - 1] = 1;
    return true;
}
