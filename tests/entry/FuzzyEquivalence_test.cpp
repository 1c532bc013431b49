// The fuzzy lists against a plain computation kept here: a full-table weighted edit distance per
// candidate and a list built from every record of every source, over the calls of the real
// MASTER.SCP, for each cost model and several cost settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <QFile>

#include "entry/FuzzyMatcher.h"
#include "entry/PartialCheck.h"
#include "entry/Partials.h"
#include "platform/UserDefaults.h"
#include "support/TestProfile.h"

namespace {

using Model = FuzzySettings::Model;

// A missing key gives the fallback, while a stored negative number becomes 0. Cast straight to
// quint64 it would turn into a huge cost.
quint64 setting(const char* key, quint64 fallback)
{
    const QVariant v = UserDefaults::standard().value(QString::fromLatin1(key));
    if (!v.isValid())
        return fallback;
    const qint64 n = v.toLongLong();
    return n < 0 ? 0 : quint64(n);
}

// The plain comparison: the whole table, the matched cells kept, runs counted by walking back.
class PlainMatcher {
public:
    // The costs are read once, here, so a PlainMatcher has to be built after the settings under
    // test are stored. It keeps only a reference to the pair costs, so the DruxFuzzyMatcher must
    // outlive it.
    explicit PlainMatcher(const DruxFuzzyMatcher& pairs) : m_pairs(pairs)
    {
        ins = setting("FuzzyMatchInsertCost", 4);
        del = setting("FuzzyMatchDeleteCost", 4);
        sub = setting("FuzzyMatchSubstituteCost", 4);
        prependAppend = setting("FuzzyMatchPrependAppendCost", 1);
        inbetween = setting("FuzzyMatchSubstituteInbetweenCost", 3);
        minimumMatch = setting("FuzzyMatchMinimumMatch", 2);
        cIns = setting("FuzzyMatchCustomizedInsertCost", 4);
        cDel = setting("FuzzyMatchCustomizedDeleteCost", 4);
        // The substitute cost is capped at 255 and the ratio below at 100, whatever number is
        // stored.
        cSub = std::min<quint64>(setting("FuzzyMatchCustomizedSubstituteCost", 4), 255);
        longer = setting("FuzzyMatchCustomizedTreatedAsLongerCall", 5);
        ratio = std::min<quint64>(setting("FuzzyMatchRatioThreshould", 80), 100);
    }

    // Fills one weighted edit distance table for the pair and gathers the match counts on the way.
    // Then the Customized model adjusts the table's result by its own rules and returns, while
    // Simple and Morse look for an aligned run that makes the surplus characters cheaper.
    FuzzyMatch compare(Model model, const QString& typed, const QString& candidate)
    {
        FuzzyMatch r;
        r.call = candidate;
        // Only the first fifteen characters take part, which keeps every index inside the 16 by 16
        // tables, where row and column 0 stand for the empty prefix. The full sizes are still used
        // in a few places below.
        const int n = int(std::min<qsizetype>(typed.size(), 15));
        const int m = int(std::min<qsizetype>(candidate.size(), 15));
        // With no candidate characters, all typed ones are deleted. Simple counts the full typed
        // length and the other models the shortened one: for 17 typed characters at a delete cost
        // of 4, Simple gives 68 and Customized 60.
        if (m == 0) {
            if (model == Model::Customized) {
                r.distance = cDel * quint64(n);
                r.lengthDifference = n;
            } else if (model == Model::Simple) {
                r.distance = del * quint64(typed.size());
                r.lengthDifference = typed.size();
            } else {
                r.distance = del * quint64(n);
            }
            return r;
        }
        // Cost of dropping each typed character (left) and of adding each candidate character
        // (right), counted from 1 like the table. In the Morse model the cost is the duration of
        // the character itself, so it differs from one position to the next.
        quint64 left[16] = {}, right[16] = {};
        for (int j = 1; j <= m; ++j)
            right[j] = model == Model::Morse        ? DruxFuzzyMatcher::morseDuration(candidate[j - 1].unicode())
                       : model == Model::Customized ? cIns
                                                    : ins;
        for (int i = 1; i <= n; ++i)
            left[i] = model == Model::Morse        ? DruxFuzzyMatcher::morseDuration(typed[i - 1].unicode())
                      : model == Model::Customized ? cDel
                                                   : del;
        quint64 d[16][16] = {};
        bool matched[16][16] = {};
        // The edges hold running sums instead of i times a fixed cost, because Morse weights vary
        // by character.
        for (int i = 1; i <= n; ++i)
            d[i][0] = d[i - 1][0] + left[i];
        for (int j = 1; j <= m; ++j)
            d[0][j] = d[0][j - 1] + right[j];
        int lastI = 0, lastJ = 0;
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= m; ++j) {
                const char16_t a = typed[i - 1].unicode(), b = candidate[j - 1].unicode();
                quint64 s = 0;
                // Equal characters cost nothing. For unequal ones, Morse takes the difference of
                // the two durations plus the pair's expand cost, and Customized asks for a pair
                // cost only on the diagonal of calls of equal length, using the flat cSub
                // elsewhere.
                if (a != b) {
                    if (model == Model::Morse)
                        s = (left[i] > right[j] ? left[i] - right[j] : right[j] - left[i]) +
                            m_pairs.expandCost(a, b);
                    else if (model == Model::Customized)
                        s = n == m && i == j ? m_pairs.customizedCost(a, b) : cSub;
                    else
                        s = sub;
                }
                d[i][j] = std::min({d[i][j - 1] + right[j], d[i - 1][j] + left[i], d[i - 1][j - 1] + s});
                // Set before the run is counted below, since the walk back starts at this cell and
                // goes over cells filled in earlier rows.
                matched[i][j] = a == b;
                // In the Customized model a substitution on the diagonal whose pair cost differs
                // from cSub counts as a match too. It raises totalMatched but not
                // totalRealMatched, which is kept for equal characters.
                const bool countable =
                    a == b || (model == Model::Customized && n == m && i == j && s != cSub);
                // The count is greedy in scan order, not the longest common subsequence: a cell
                // counts only if it lies below and to the right of the last one counted. Typed ABC
                // against BCA, the A takes column 3, so B and C no longer count and the total is
                // 1, not 2.
                if (countable && i > lastI && j > lastJ) {
                    ++r.totalMatched;
                    if (model == Model::Customized && a == b)
                        ++r.totalRealMatched;
                    lastI = i;
                    lastJ = j;
                }
                if (a == b)
                    r.maxNumberOfConsecutiveMatched = std::max(
                        r.maxNumberOfConsecutiveMatched, DruxFuzzyMatcher::countConsecutiveMatched(i, j, matched));
            }
        }
        if (model == Model::Customized) {
            quint64 dist = d[n][m];
            // When some typed character stays unmatched, the length difference is charged a second
            // time. With the default costs, DL6FBX against DL6F costs two deletions, 8, plus 4 *
            // 2, which makes 16. Typed calls of up to three characters are spared this.
            if (typed.size() > 3 && r.totalMatched != quint64(n))
                dist += cSub * quint64(n > m ? n - m : m - n);
            const bool slash = candidate.left(m).contains(u'/');
            const quint64 run = r.maxNumberOfConsecutiveMatched;
            // A long enough run replaces the whole distance by one insert cost. DL6FBX against
            // DL6FBX/P has a run of 6 and 6 * 100 / 6 = 100 percent matched, above the default 80,
            // so the two insertions worth 8 become 4. A candidate with a slash needs a run of
            // `longer`, others need one more.
            if ((slash ? run >= longer : run > longer) && typed.size() > 2 && n > 0 &&
                r.totalMatched * 100 / quint64(n) > ratio)
                dist = cIns;
            r.distance = dist;
            r.lengthDifference = n - m;
            return r;
        }
        // Simple takes the full lengths here, beyond the fifteen compared characters, and Morse
        // leaves the difference at 0.
        r.lengthDifference = model == Model::Simple ? typed.size() - candidate.size() : 0;
        // The run search below reads shortS[0], so an empty typed call has to leave here with the
        // cost of inserting the whole candidate.
        if (n == 0) {
            r.distance = d[0][m];
            return r;
        }
        // The best aligned run of the short call in the long one; the rest of the long call
        // pays a flat cost.
        const bool candidateLonger = candidate.size() >= n;
        const QString shortS = candidateLonger ? typed.left(n) : candidate.left(m);
        const QString longS = candidateLonger ? candidate.left(m) : typed.left(n);
        // The surplus characters belong to the longer call, so their weights come from its side:
        // insertions if that is the candidate, deletions if it is the typed call.
        const quint64* longCost = candidateLonger ? right : left;
        const int shortLen = int(shortS.size()), longLen = int(longS.size());
        quint64 steps = 0, unmatched = 0;
        int runEnd = 0;
        bool qualifies = false;
        // Tries each place of the long call that holds the short call's first character and stops
        // at the first one that qualifies. The counters start anew at every place, so without a
        // qualifying run they describe the last place tried, and the final formula still uses
        // them.
        for (int p = 1; p <= longLen && !qualifies; ++p) {
            steps = unmatched = 0;
            if (longS[p - 1] != shortS[0])
                continue;
            // No second character can be compared here, so only the first one has matched. That is
            // enough only when the minimum is 0.
            if (p >= longLen || shortLen < 2) {
                runEnd = p;
                qualifies = minimumMatch == 0;
                continue;
            }
            bool last = false;
            int k = 2;
            // Compares the k-th short character with the one at p + k - 1 of the long call, both
            // counted from 1, until either call ends. Mismatches are counted but do not end the
            // run.
            for (;; ++k) {
                ++steps;
                last = shortS[k - 1] == longS[p + k - 2];
                unmatched += last ? 0 : 1;
                if (p + k - 1 >= longLen || k >= shortLen)
                    break;
            }
            runEnd = p + k - 1;
            // The run must end on a match. The first character is not among the steps, so a
            // minimum of 2 asks for three equal characters in all.
            qualifies = last && steps - unmatched >= minimumMatch;
        }
        quint64 saving = 0;
        if (qualifies) {
            // A run with mismatches uses the in-between cost. Simple with default costs, DL1FB
            // against DL6FBX: the table gives 8, one substitution and one insertion. The X then
            // costs 3 instead of 4, and the mismatch adds 1 below, so the distance is 8 again.
            const quint64 flat = unmatched == 0 ? prependAppend : inbetween;
            // The window of shortLen positions ending at runEnd keeps its table cost, and the
            // positions before and after it get the flat one. If the flat cost is above the
            // character's own, the unsigned difference wraps, and subtracting it below raises the
            // distance: 3 - 30 adds 27.
            for (int q = 1; q <= longLen; ++q)
                if (q <= runEnd - shortLen || q > runEnd)
                    saving += longCost[q] - flat;
        }
        // Each short character not reached by the run adds 1, as does each mismatch. DL6 against
        // DL6FBX at default costs: 12 from the table, minus 3 * 3 saved, plus 3 - 2 - 1 = 0, gives
        // 3. If the first character is found nowhere, steps is 0 and shortLen - 1 is added. As
        // steps is at most shortLen - 1, this part is never negative.
        r.distance = d[n][m] - saving + quint64(shortLen) + unmatched - steps - 1;
        return r;
    }

private:
    const DruxFuzzyMatcher& m_pairs;
    quint64 ins, del, sub, prependAppend, inbetween, minimumMatch, cIns, cDel, cSub, longer, ratio;
};

bool callLess(const FuzzyMatch& a, const FuzzyMatch& b)
{
    return a.call.compare(b.call, Qt::CaseInsensitive) < 0;
}

// Appends the group by rising distance, and within one distance log calls first, then history,
// then database, each part sorted by call. Distance 0 is never listed, and the cap of 4096 bounds
// the loop however large the limit is.
void appendByDistance(QList<FuzzyMatch>& list, const QList<FuzzyMatch>& group, quint64 limit, bool withDatabase)
{
    for (quint64 d = 1; d <= std::min<quint64>(limit, 4096); ++d) {
        QList<FuzzyMatch> g;
        for (const FuzzyMatch& r : group)
            if (r.distance == d)
                g.append(r);
        if (g.isEmpty())
            continue;
        std::sort(g.begin(), g.end(), callLess);
        for (int pass = 0; pass < 3; ++pass)
            for (const FuzzyMatch& r : g)
                if ((pass == 0 && r.isInLog) || (pass == 1 && !r.isInLog && r.isInArchive) ||
                    (pass == 2 && withDatabase && !r.isInLog && !r.isInArchive && r.isInSCP))
                    list.append(r);
        // Tested only after a distance has been appended in full, and against the whole list
        // including earlier groups. A call made with a list that is already full therefore still
        // adds its nearest distance, which matters where the list is reordered afterwards.
        if (list.size() > PartialCheck::kPlaces)
            break;
    }
}

// Every candidate of every source compared, then grouped and ordered.
QList<FuzzyMatch> plainFuzzyMatches(const PartialCheckSnapshot& s, const FuzzySettings& settings)
{
    const PartialSources src = PartialSources::from(s);
    const QString& call = s.call;
    const bool sane = PartialCheck::isSaneCall(call);
    DruxFuzzyMatcher pairs;
    PlainMatcher matcher(pairs);
    QList<FuzzyMatch> pool;
    // Each call is taken from the first source that has it, in the order log, history, database,
    // so a record carries exactly one source flag and no call is listed twice. The typed call
    // itself is left out, since it gets the exact record.
    auto visit = [&](const QSet<QString>& set, int kind) {
        for (const QString& c : set) {
            if (c == call || (kind > 0 && src.log.contains(c)) || (kind > 1 && src.inFullHistory(c)))
                continue;
            FuzzyMatch r = matcher.compare(settings.model, call, c);
            r.isInLog = kind == 0;
            r.isInArchive = kind == 1;
            r.isInSCP = kind == 2;
            if (r.distance <= settings.limit)
                pool.append(r);
        }
    };
    visit(src.log, 0);
    if (src.fullHistory)
        visit(src.fullHistory->asSet(), 1);
    if (src.database)
        visit(src.database->asSet(), 2);

    QList<FuzzyMatch> list;
    // The exact record comes first and skips the distance grouping, which starts at 1. Its source
    // flag follows the same precedence as in visit().
    if (src.isKnown(call)) {
        FuzzyMatch exact;
        exact.call = call;
        exact.isInLog = src.log.contains(call);
        exact.isInArchive = !exact.isInLog && src.inHistory(call);
        exact.isInSCP = !exact.isInLog && !exact.isInArchive;
        exact.isExact = true;
        list.append(exact);
    }
    const bool withDatabase = bool(src.database);
    const qsizetype len = call.size();
    // The loops below count t from the typed length down to 1, so a record without a matched
    // character is never listed. An empty typed call gets no groups at all, only the exact record,
    // if any, and fillers.
    auto withMatched = [&](qsizetype t) {
        QList<FuzzyMatch> out;
        for (const FuzzyMatch& r : pool)
            if (r.totalMatched == quint64(t))
                out.append(r);
        return out;
    };
    if (settings.model != Model::Customized) {
        for (qsizetype t = len; t >= 1; --t)
            appendByDistance(list, withMatched(t), settings.limit, withDatabase);
    } else {
        for (qsizetype t = len; t >= 1; --t) {
            QList<FuzzyMatch> same, longer;
            for (const FuzzyMatch& r : withMatched(t))
                (r.lengthDifference == 0 ? same : longer).append(r);
            // A positive difference means the typed call is the longer one, so shorter candidates
            // are dropped and only those longer than the typed call remain. Both lengths are cut
            // to fifteen characters first.
            longer.removeIf([](const FuzzyMatch& r) { return r.lengthDifference > 0; });
            // A sane typed call lists candidates of its own length first, any other one the longer
            // candidates first.
            appendByDistance(list, sane ? same : longer, settings.limit, withDatabase);
            appendByDistance(list, sane ? longer : same, settings.limit, withDatabase);
        }
        const bool hasExact = !list.isEmpty() && list.first().isExact;
        // A stable regrouping by falling count, with the exact record held in first place. Records
        // whose count is 0 fall out, because c stops at 1.
        auto reorder = [&](const QList<FuzzyMatch>& in, auto count) {
            QList<FuzzyMatch> out;
            if (hasExact)
                out.append(in.first());
            for (qsizetype c = len; c >= 1; --c)
                for (qsizetype i = hasExact ? 1 : 0; i < in.size(); ++i)
                    if (count(in[i]) == quint64(c))
                        out.append(in[i]);
            return out;
        };
        // The order of the two passes matters: the second decides first, so the list ends up
        // sorted by real matches, then by longest run, then by the order built above.
        list = reorder(list, [](const FuzzyMatch& r) { return r.maxNumberOfConsecutiveMatched; });
        list = reorder(list, [](const FuzzyMatch& r) { return r.totalRealMatched; });
    }
    // Cuts a long list and fills a short one with default records, whose null call describe()
    // prints as a filler.
    list.resize(PartialCheck::kPlaces);
    return list;
}

std::string describe(const FuzzyMatch& r)
{
    // arg() replaces the lowest numbered place left, so the arguments must stay in the order of
    // the numbers.
    return QStringLiteral("%1 D=%2 TM=%3 TRM=%4 CM=%5 LD=%6 L=%7 A=%8 S=%9 X=%10")
        .arg(r.call.isNull() ? QStringLiteral("<filler>") : r.call)
        .arg(r.distance)
        .arg(r.totalMatched)
        .arg(r.totalRealMatched)
        .arg(r.maxNumberOfConsecutiveMatched)
        .arg(r.lengthDifference)
        .arg(int(r.isInLog))
        .arg(int(r.isInArchive))
        .arg(int(r.isInSCP))
        .arg(int(r.isExact))
        .toStdString();
}

// As lists of strings, a failed comparison prints readable records.
std::vector<std::string> described(const QList<FuzzyMatch>& list)
{
    std::vector<std::string> out;
    for (const FuzzyMatch& r : list)
        out.push_back(describe(r));
    return out;
}

// The program's list for the snapshot is the plain comparison's, place for place.
void expectPlainList(const PartialCheckSnapshot& s, Model model, int limit)
{
    FuzzySettings settings;
    settings.model = model;
    settings.limit = limit;
    EXPECT_EQ(described(PartialCheck::fuzzyMatches(s, settings)), described(plainFuzzyMatches(s, settings)));
}

bool sameRecord(const FuzzyMatch& a, const FuzzyMatch& b)
{
    // QString treats a null and an empty string as equal, so isNull() is compared as well.
    // Otherwise a filler could pass for an empty call.
    return a.call == b.call && a.call.isNull() == b.call.isNull() && a.distance == b.distance &&
           a.totalMatched == b.totalMatched && a.totalRealMatched == b.totalRealMatched &&
           a.maxNumberOfConsecutiveMatched == b.maxNumberOfConsecutiveMatched &&
           a.lengthDifference == b.lengthDifference && a.isInLog == b.isInLog && a.isInArchive == b.isInArchive &&
           a.isInSCP == b.isInSCP && a.isExact == b.isExact;
}

// Long lists are compared record by record; the first difference is shown.
void expectSameRecords(const QList<FuzzyMatch>& got, const QList<FuzzyMatch>& expected)
{
    // The sizes must agree before the loop, which indexes both lists. A failed ASSERT returns from
    // this function only, and the test goes on with its next case.
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        if (!sameRecord(got[i], expected[i])) {
            ADD_FAILURE() << "record " << i << ": " << describe(got[i]) << " instead of " << describe(expected[i]);
            return;
        }
}

// One round of stored settings, given as key and value pairs. Keys that are not listed keep what
// they had before, they do not go back to the default.
struct CostSetting {
    const char* name;
    std::vector<std::pair<const char*, qint64>> numbers;
    std::vector<std::pair<const char*, bool>> flags;
    const char* pairFile; // written before the matcher reads it; null leaves the default one
};

class FuzzyEquivalence : public ::testing::Test {
protected:
    // The file is parsed once for all tests of the suite. If it cannot be read, s_sample stays
    // null, and SetUp() skips each test on that sign.
    static void SetUpTestSuite()
    {
        QFile f(TestProfile::sharedDataPath(QStringLiteral("MASTER.SCP")));
        if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
            return;
        PartialFileContents contents;
        Partials::parseFile(f.readAll(), {}, &contents);
        s_sample = new QSet<QString>;
        s_few = new QSet<QString>;
        int i = 0;
        // Every position divisible by 16 is also divisible by 4, so s_few is a subset of s_sample.
        for (const QString& c : std::as_const(contents.calls)) {
            if (i % 4 == 0)
                s_sample->insert(c);
            if (i % 16 == 0)
                s_few->insert(c);
            ++i;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_sample;
        delete s_few;
        s_sample = s_few = nullptr;
    }
    void SetUp() override
    {
        if (!s_sample)
            GTEST_SKIP() << "MASTER.SCP is not in the shared data folder";
    }
    // Must run before a matcher is built for the round. The pair file is closed when f goes out of
    // scope, so its contents are written out by the time apply() returns.
    void apply(const CostSetting& c)
    {
        for (const auto& [key, value] : c.numbers)
            UserDefaults::standard().setInteger(QString::fromLatin1(key), value);
        for (const auto& [key, value] : c.flags)
            UserDefaults::standard().setBool(QString::fromLatin1(key), value);
        if (c.pairFile) {
            QFile f(m_profile.supportFolder() + "/" + DruxFuzzyMatcher::pairFileName());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.pairFile);
        }
    }
    static inline QSet<QString>* s_sample = nullptr; // a quarter of the file's calls
    static inline QSet<QString>* s_few = nullptr;    // a sixteenth of them
    TestProfile m_profile;
};

// The order matters, because apply() resets nothing within a test: the defaults have to come
// first, and each later round builds on the earlier ones. The pair file round, for example, still
// has the insert cost 3 of the round before, and the last round still finds the pair file.
const CostSetting kSettings[] = {
    {"defaults", {}, {}, nullptr},
    {"other costs",
     {{"FuzzyMatchInsertCost", 3},
      {"FuzzyMatchDeleteCost", 5},
      {"FuzzyMatchSubstituteCost", 7},
      {"FuzzyMatchExpandCost", 1},
      {"FuzzyMatchPrependAppendCost", 0},
      {"FuzzyMatchSubstituteInbetweenCost", 2},
      {"FuzzyMatchMinimumMatch", 0},
      {"FuzzyMatchSpecialCodeCost", 2},
      {"FuzzyMatchCustomizedInsertCost", 2},
      {"FuzzyMatchCustomizedDeleteCost", 6},
      {"FuzzyMatchCustomizedSubstituteCost", 3},
      {"FuzzyMatchCustomizedTreatedAsLongerCall", 3},
      {"FuzzyMatchRatioThreshould", 40}},
     {{"FuzzyMatchEnableSpecialCodeCost", true}, {"FuzzyMatchEnableAdjacentCodeCost", false}},
     nullptr},
    {"pair file",
     {{"FuzzyMatchMinimumMatch", 3}, {"FuzzyMatchPrependAppendCost", 30}, {"FuzzyMatchCustomizedSubstituteCost", 9}},
     {},
     R"({"J?1": 1, "1?J": 2, "O?0": 1, "0?O": 1, "S?5": 7, "D?B": 3, "B?6": 0, "X?K": 255, "1J": 1, "J1": 1,
         "DB": 3, "BD": 3, "5S": 2, "S5": 2, "FL": 3})"},
    {"free edits", {{"FuzzyMatchInsertCost", 0}, {"FuzzyMatchDeleteCost", 1}, {"FuzzyMatchSubstituteCost", 0},
                    {"FuzzyMatchCustomizedInsertCost", 0}, {"FuzzyMatchCustomizedSubstituteCost", 0},
                    {"FuzzyMatchCustomizedTreatedAsLongerCall", 0}, {"FuzzyMatchRatioThreshould", 0}},
     {}, nullptr},
};

// Typed calls: whole, partial, portable, with "?", lower case, longer than fifteen characters,
// non-ASCII, empty.
QStringList typedCalls(const QSet<QString>& all)
{
    // Sorted first, so that the picks below depend on the calls in the set and not on its hash
    // order.
    QStringList sorted(all.cbegin(), all.cend());
    std::sort(sorted.begin(), sorted.end());
    QString portable;
    for (const QString& c : sorted)
        if (c.contains(u'/') && c.size() >= 6) {
            portable = c;
            break;
        }
    const QString whole = sorted.value(sorted.size() / 3);
    QString withUnknown = whole;
    withUnknown[1] = u'?';
    // The positions matter to the first test, which uses only the even ones with costs other than
    // the defaults. The partial call, the one with "?", the overlong one and the empty one are
    // thus tried there with the default costs only.
    return {whole,
            sorted.value(sorted.size() / 2).left(3),
            portable,
            withUnknown,
            sorted.value(2 * sorted.size() / 3).toLower(),
            QStringLiteral("DL6FBX"),
            QStringLiteral("K1AR"),
            whole + QStringLiteral("/QRP/ABCDEFGHIJ"),
            QStringLiteral("DL1\u00c4BC"),
            QString()};
}

TEST_F(FuzzyEquivalence, EightPlacesMatchThePlainListForEveryModelAndSetting)
{
    QSet<QString> worked, history;
    QSet<QString> database;
    int i = 0;
    // One call in nine goes to the log and about half of the others to the history. The rest is
    // only in the database, which with the default costs is the whole sample and so also repeats
    // the calls of the other two.
    for (const QString& c : std::as_const(*s_sample)) {
        if (i % 9 == 0)
            worked.insert(c);
        else if (i % 2 == 0)
            history.insert(c);
        ++i;
    }
    // A call of the log in lower case and one nowhere else; the history also knows one of the log.
    worked.insert(QStringLiteral("dl6fbx"));
    worked.insert(QStringLiteral("DL6FBQ/P"));
    history.insert(*worked.cbegin());
    const QStringList typed = typedCalls(*s_sample);
    for (const CostSetting& cost : kSettings) {
        SCOPED_TRACE(cost.name);
        apply(cost);
        for (const Model model : {Model::Simple, Model::Morse, Model::Customized}) {
            for (const bool withDatabase : {true, false}) {
                if (!withDatabase && &cost != &kSettings[0])
                    continue; // the database's absence with the default costs only
                for (qsizetype t = 0; t < typed.size(); ++t) {
                    if (t % 2 && &cost != &kSettings[0])
                        continue; // half the typed calls with the other costs
                    const QString& call = typed[t];
                    // The usual limits, and a wide one for every other typed call.
                    const quint64 limit = t % 2 ? 40 : model == Model::Morse ? 20 : 15;
                    {
                        SCOPED_TRACE(call.toStdString() + " model " + std::to_string(int(model)) + " limit " +
                                     std::to_string(limit) + (withDatabase ? " with database" : ""));
                        PartialCheckSnapshot s;
                        s.call = call;
                        s.workedCalls = worked;
                        s.spottedCalls = {QStringLiteral("DL6FBY")};
                        if (t % 3 == 0)
                            s.spottedCalls.insert(call); // the typed call known: the exact record first
                        s.historyCalls = std::make_shared<const CallSet>(history, CallSet::Layout::WithSearchText);
                        if (withDatabase)
                            s.database = std::make_shared<const CallSet>(
                                &cost == &kSettings[0] ? *s_sample : *s_few, CallSet::Layout::WithSearchText);
                        expectPlainList(s, model, limit);
                    }
                }
            }
        }
    }
}

TEST_F(FuzzyEquivalence, SourcesWithoutSearchTextGiveTheSameList)
{
    QSet<QString> history, database;
    int i = 0;
    // Here the two sources share no call and the log is empty, unlike in the test above.
    for (const QString& c : std::as_const(*s_sample))
        (i++ % 3 == 0 ? history : database).insert(c);
    database.insert(QStringLiteral("dl6fbx")); // lower case: the search text cannot stand for it
    for (const Model model : {Model::Simple, Model::Morse, Model::Customized}) {
        for (const QString& call : {QStringLiteral("DL6FBX"), QStringLiteral("K1A"), QStringLiteral("dl6fb")}) {
            SCOPED_TRACE(call.toStdString() + " model " + std::to_string(int(model)));
            PartialCheckSnapshot s;
            s.call = call;
            s.historyCalls = std::make_shared<const CallSet>(history);
            s.database = std::make_shared<const CallSet>(database, CallSet::Layout::WithSearchText);
            // Guards the premise of the test: if both sources had search text, the comparison
            // would not reach the case it is meant for.
            ASSERT_FALSE(s.database->hasSearchText() && s.historyCalls->hasSearchText());
            expectPlainList(s, model, 40);
        }
    }
}

// Candidates the real file does not hold: empty, non-ASCII, lower case, longer than fifteen
// characters, equal to the typed call but for one character, with "/".
TEST_F(FuzzyEquivalence, UnusualCandidatesGiveThePlainList)
{
    // The empty call has no matched character, so the plain list never holds it, and the program's
    // list must leave it out too.
    const QSet<QString> odd{QString(),
                            QStringLiteral("\u00c4L6FBX"),
                            QStringLiteral("DL6F\u00dfX"),
                            QStringLiteral("dl6fbx"),
                            QStringLiteral("Dl6FbX/p"),
                            QStringLiteral("DL6FBXDL6FBXDL6FBX"),
                            QStringLiteral("DL6FBXABCDEFGHIJKLM/P"),
                            QStringLiteral("DL6FBY"),
                            QStringLiteral("DL6FB/X"),
                            QStringLiteral("XL6FBX"),
                            QStringLiteral("JL1QBX"),
                            QStringLiteral("QQQ"),
                            QStringLiteral("D"),
                            QStringLiteral("\u00df\u00c4Q"), // shares only non-ASCII characters
                            QStringLiteral("DL6FBX")};
    QSet<QString> sampleAndOdd;
    int i = 0;
    for (const QString& c : std::as_const(*s_few))
        if (i++ % 4 == 0)
            sampleAndOdd.insert(c);
    sampleAndOdd.unite(odd);
    // Several of these are in the odd set as well, so they are known calls and their lists begin
    // with the exact record.
    const QStringList typed{QStringLiteral("DL6FBX"), QStringLiteral("DL6F\u00dfX"), QStringLiteral("dl6fbx"),
                            QStringLiteral("DL6FBXDL6FBXDL6FBX"), QStringLiteral("D"), QStringLiteral("DL1?BX"),
                            QStringLiteral("\u00c4W\u00df")};
    for (const CostSetting& cost : kSettings) {
        SCOPED_TRACE(cost.name);
        apply(cost);
        for (const Model model : {Model::Simple, Model::Morse, Model::Customized}) {
            for (const QString& call : typed) {
                SCOPED_TRACE(call.toStdString() + " model " + std::to_string(int(model)));
                PartialCheckSnapshot s;
                s.call = call;
                s.workedCalls = {QStringLiteral("DL6FBQ"), QStringLiteral("\u00c4L6FBQ")};
                // The odd calls are in both the history and the database, so each of them must
                // appear as a history call only.
                s.historyCalls = std::make_shared<const CallSet>(odd, CallSet::Layout::WithSearchText);
                s.database = std::make_shared<const CallSet>(sampleAndOdd, CallSet::Layout::WithSearchText);
                expectPlainList(s, model, 40);
            }
        }
    }
}

TEST_F(FuzzyEquivalence, EveryRecordOfTheSetMatchesThePlainComparison)
{
    const QStringList typed = typedCalls(*s_sample);
    for (const CostSetting& cost : kSettings) {
        SCOPED_TRACE(cost.name);
        apply(cost);
        // Built anew for every round, after apply(), so that the plain costs are the ones just
        // stored.
        DruxFuzzyMatcher pairs;
        PlainMatcher plain(pairs);
        for (const Model model : {Model::Simple, Model::Morse, Model::Customized}) {
            for (const QString& call : typed) {
                SCOPED_TRACE(call.toStdString() + " model " + std::to_string(int(model)));
                FuzzySettings settings;
                settings.model = model;
                settings.limit = std::numeric_limits<quint64>::max(); // every record
                DruxFuzzyMatcher matcher;
                const QSet<QString>& calls = *s_few;
                const QList<FuzzyMatch> all = PartialCheck::fuzzyMatchesToCall(call, calls, settings, matcher);
                QList<FuzzyMatch> expected;
                // The records are expected in the iteration order of the set, so both sides must
                // walk the same unchanged set. No call is skipped here, not even one equal to the
                // typed call.
                for (const QString& c : calls)
                    expected.append(plain.compare(model, call, c));
                expectSameRecords(all, expected);

                // Within a limit: the same records in the same order.
                settings.limit = 12;
                QList<FuzzyMatch> near;
                for (const FuzzyMatch& r : expected)
                    if (r.distance <= settings.limit)
                        near.append(r);
                expectSameRecords(PartialCheck::fuzzyMatchesToCall(call, calls, settings, matcher), near);
            }
        }
    }
}

} // namespace
