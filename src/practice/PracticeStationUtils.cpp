/*
 * Snapshots a caller's frequency, pitch offset and station when it calls, then finds which
 * recorded caller a typed call means. closestCallerTo narrows the callers to one band and tries
 * one test after another on that subset, stopping at the first that yields an entry. The pattern
 * test folds case and accents on both sides, while the exact and containment tests compare the
 * text as typed.
 */
#include "practice/PracticeStationUtils.h"

#include <algorithm>
#include <limits>

#include "entry/FuzzyMatcher.h"
#include "model/Bands.h"
#include "platform/UserDefaults.h"

std::shared_ptr<QrzStationEntry> QrzStationEntry::entryForCallingStation(const PracticeStationPtr& calling,
                                                                        const PracticeStationPtr&)
{
    // The frequency is copied, so a station that retunes later stays filed under the band it
    // called on. A null caller gives an entry without a station and with frequency 0.
    auto entry = std::make_shared<QrzStationEntry>();
    entry->station = calling;
    if (calling) {
        entry->callingFrequency = calling->txFrequency();
        entry->pitchOffsetInCents = calling->pitchOffsetInCents();
    }
    return entry;
}

quint64 QrzStationEntry::band() const { return Bands::bandForFrequency(callingFrequency); }

namespace PracticeStationUtils {
namespace {
// Upper case without accents, for the pattern match.
QString folded(const QString& text)
{
    // Form D splits "É" into "E" and a combining accent of category Mark_NonSpacing, which the
    // loop drops, leaving "E".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c.toUpper());
    return out;
}

bool globMatch(QStringView p, QStringView s)
{
    // Iterative match with one back-tracking point for the last "*".
    qsizetype pi = 0, si = 0, star = -1, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == s[si])) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi] == u'*') {
            // The star first covers nothing; mark is where the text after it is tried next.
            star = pi++;
            mark = si;
        } else if (star >= 0) {
            // On a mismatch the last star takes in one more character and the rest of the pattern
            // is retried. "K*A" on "K1AA" first skips "1", matches the first "A" with text left
            // over, then moves mark to 3 and ends on the second "A".
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up, so only stars may remain: "K1A*" matches "K1A".
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}
} // namespace

bool matchesWildcard(const QString& pattern, const QString& call) { return globMatch(folded(pattern), folded(call)); }

QrzStationEntryPtr closestCallerTo(const QString& typed, quint64 band, const QrzStations& callers)
{
    // Null entries are dropped here, which lets the loops below dereference and return entries
    // unchecked.
    QrzStations onBand;
    for (auto it = callers.constBegin(); it != callers.constEnd(); ++it)
        if (it.value() && it.value()->band() == band)
            onBand.insert(it.key(), it.value());
    if (onBand.isEmpty())
        return nullptr;
    if (const auto exact = onBand.value(typed))
        return exact;
    for (const QrzStationEntryPtr& entry : std::as_const(onBand))
        if (entry->station && matchesWildcard(typed, entry->station->call()))
            return entry;
    UserDefaults& defaults = UserDefaults::standard();
    if (defaults.boolean(QStringLiteral("PracticeMaxMatchedCallsign"))) {
        // A negative setting must be raised to 0 before the cast, or it would become a huge
        // unsigned threshold that no score reaches.
        const qint64 threshold = std::max<qint64>(0, defaults.integer(QStringLiteral("PracticeMaxMatchedThreshold")));
        if (auto found = generatorForMaximumMatchedToCall(typed, quint64(threshold), onBand))
            return found;
    }
    if (auto found = generatorForPartialMatchToCall(typed, onBand))
        return found;
    return generatorForMinimumDistanceToCall(typed, onBand);
}

QrzStationEntryPtr generatorForPartialMatchToCall(const QString& typed, const QrzStations& callers)
{
    // Every key contains the empty string, so without this test an empty call would pick the first
    // caller.
    if (typed.isEmpty())
        return nullptr;
    // Containment works both ways: "1AB" finds "K1ABC", and "K1ABC/P" finds it too.
    for (auto it = callers.constBegin(); it != callers.constEnd(); ++it)
        if (it.key().contains(typed) || typed.contains(it.key()))
            return it.value();
    return nullptr;
}

QrzStationEntryPtr generatorForMinimumDistanceToCall(const QString& typed, const QrzStations& callers)
{
    thread_local DruxFuzzyMatcher matcher;
    QrzStationEntryPtr best;
    quint64 bestDistance = std::numeric_limits<quint64>::max();
    for (auto it = callers.constBegin(); it != callers.constEnd(); ++it) {
        const quint64 d = matcher.simpleCostFrom(typed, it.key()).distance;
        // Testing best first accepts a caller even at the largest distance; the strict comparison
        // leaves ties with the earlier key.
        if (!best || d < bestDistance) {
            best = it.value();
            bestDistance = d;
        }
    }
    return best;
}

QrzStationEntryPtr generatorForMaximumMatchedToCall(const QString& typed, quint64 threshold,
                                                    const QrzStations& callers)
{
    thread_local DruxFuzzyMatcher matcher;
    QrzStationEntryPtr best;
    quint64 bestScore = 0;
    for (auto it = callers.constBegin(); it != callers.constEnd(); ++it) {
        quint8 marks[18] = {};
        matcher.markMatched(typed, it.key(), marks);
        // Only the first ten characters of a caller's call can score, so a threshold above 10 is
        // never met.
        const qsizetype n = std::min<qsizetype>(10, it.key().size());
        quint64 score = 0;
        for (qsizetype i = 0; i < n; ++i)
            score += marks[i] ? 1 : 0;
        if (!best || score > bestScore) {
            best = it.value();
            bestScore = score;
        }
    }
    // Threshold 0 accepts a score of 0, in which case closestCallerTo never gets to its later
    // searches while this one is on.
    return best && bestScore >= threshold ? best : nullptr;
}
} // namespace PracticeStationUtils
