/*
 * Matches a typed call against the log's, the history's and the database's calls and returns a
 * ranked list of records. Both modes first turn the snapshot into PartialSources, put the typed
 * call at the head when it is known, and skip a candidate already covered by an earlier source, so
 * a call is not listed twice. Contains mode filters with ContainsPattern and ranks by length;
 * fuzzy mode ranks by what a DruxFuzzyMatcher reports, and that matcher must be prepared with the
 * typed call before it compares.
 */
#include "entry/PartialCheck.h"

#include <algorithm>
#include <cstring>

#include "model/QLConstants.h"
#include "platform/UserDefaults.h"

namespace {
// The fallback applies just to a key with no stored value; a stored false is respected even when
// the fallback is true.
bool flag(const char* key, bool fallback)
{
    const QVariant v = UserDefaults::standard().value(QString::fromLatin1(key));
    return v.isValid() ? v.toBool() : fallback;
}
quint64 number(const char* key, quint64 fallback)
{
    const QVariant v = UserDefaults::standard().value(QString::fromLatin1(key));
    // A negative stored value becomes 0. Cast straight to unsigned, -1 would turn into the largest
    // quint64 and let every distance pass the limit.
    return v.isValid() ? quint64(std::max<qint64>(0, v.toLongLong())) : fallback;
}
} // namespace

FuzzySettings FuzzySettings::current(bool cw)
{
    FuzzySettings s;
    // Customized costs are tested first, under separate keys for CW and other modes, so they win
    // over Morse. Outside CW the choice is between Customized and Simple.
    if ((cw && flag("FuzzyMatchEnableCustomizedCostForCW", false)) ||
        (!cw && flag("FuzzyMatchEnableCustomizedCostForOther", false))) {
        s.model = Model::Customized;
        s.limit = number("FuzzyMatchCustomizedDistanceLimit", 15);
    } else if (cw && !flag("FuzzyMatchDisableMorseCodeLength", false)) {
        s.model = Model::Morse;
        s.limit = number("FuzzyMatchMorseCodeDistanceLimit", 20);
    } else {
        s.model = Model::Simple;
        s.limit = number("FuzzyMatchDistanceLimit", 15);
    }
    return s;
}

PartialSources PartialSources::from(const PartialCheckSnapshot& s)
{
    PartialSources src;
    // The set shares its data with the snapshot until unite() inserts into it, so a check without
    // spotted calls copies nothing.
    src.log = s.workedCalls;
    if (!s.spottedCalls.isEmpty())
        src.log.unite(s.spottedCalls);
    src.fullHistory = s.historyCalls;
    src.database = s.database;
    return src;
}

namespace {
// Calls are nearly always ASCII, so the common case folds without a table lookup.
inline char16_t folded(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return QChar::toCaseFolded(c);
}

// "?" takes one character, "*" any run; on a mismatch the last "*" takes one character more.
template <typename Char>
bool wildMatch(const char16_t* pat, qsizetype m, const Char* hay, qsizetype n)
{
    // The pattern must already be folded; the text is folded as it is read. star remembers the
    // last "*" and resume where its run ends, so a mismatch goes back there instead of failing.
    // With "*k1*" against "OK1X", "k" fails on "O", resume moves to 1, "K1" matches, and the last
    // "*" takes the "X".
    qsizetype p = 0, t = 0, star = -1, resume = 0;
    while (t < n) {
        if (p < m && pat[p] == u'*') {
            star = p++;
            resume = t;
        } else if (p < m && (pat[p] == u'?' || pat[p] == folded(char16_t(hay[t])))) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left of the pattern may be nothing but "*", which also
    // stands for an empty run.
    while (p < m && pat[p] == u'*')
        ++p;
    return p == m;
}

// The pointer is good while the string lives unchanged.
const char16_t* units(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.constData());
}
} // namespace

namespace PartialCheck {

ContainsPattern::ContainsPattern(const QString& typed)
{
    // "K?X" becomes "k?x" and must cover the whole call, "K*X" becomes "*k*x*" and may match
    // inside one, and "K1" has no wildcard and goes through the plain substring search in
    // contains().
    m_wild = typed.contains(u'?') || typed.contains(u'*');
    // "*call*" unless the call holds "?": then the call itself, matched whole.
    const QString shape = m_wild && !typed.contains(u'?') ? QStringLiteral("*") + typed + QStringLiteral("*") : typed;
    m_folded.reserve(shape.size());
    bool ascii = true;
    for (QChar c : shape) {
        const char16_t f = folded(c.unicode());
        m_folded.append(QChar(f));
        // A line feed separates the calls in a set's search text, so a pattern that holds one
        // could match across two calls. It gets no byte form, and scan() then tests the calls one
        // by one.
        ascii = ascii && f < 0x80 && f != u'\n';
    }
    if (ascii)
        m_ascii = m_folded.toLatin1();
}

bool ContainsPattern::matches(QStringView text) const
{
    return m_wild ? wildMatch(units(m_folded), m_folded.size(), text.utf16(), text.size()) : contains(text);
}

void ContainsPattern::scan(const CallSet& set, const std::function<bool(const QString&)>& visit) const
{
    // The byte search needs both a search text and a pattern in bytes; otherwise the slower loop
    // below gives the same kind of visit through matches().
    if (set.hasSearchText() && !m_ascii.isNull()) {
        scanText(set, visit);
        return;
    }
    for (const QString& c : set)
        if (matches(c) && visit(c))
            return;
}

void ContainsPattern::scanText(const CallSet& set, const std::function<bool(const QString&)>& visit) const
{
    const QByteArray& text = set.searchText();
    const char* base = text.constData();
    const qsizetype n = text.size();
    // The offset at which the search goes on. The wildcard branch reads from it up to the next
    // line feed, so it must be at the start of a line on each round.
    qsizetype from = 0;
    while (from < n) {
        qsizetype hit = from;
        if (m_wild) {
            const char* eol = static_cast<const char*>(std::memchr(base + from, '\n', size_t(n - from)));
            const qsizetype end = eol ? eol - base : n;
            // The bytes are read as uchar because a plain char may be signed, and a byte from 0x80
            // up would then widen to the wrong character.
            if (!wildMatch(units(m_folded), m_folded.size(), reinterpret_cast<const uchar*>(base + from),
                           end - from)) {
                from = end + 1;
                continue;
            }
        } else if (!m_ascii.isEmpty()) {
            // One search over the rest of the text jumps past the calls that do not match. It
            // compares byte for byte, so it relies on the text being in lower case like the folded
            // pattern.
            const void* found = memmem(base + from, size_t(n - from), m_ascii.constData(), size_t(m_ascii.size()));
            if (!found)
                return;
            hit = static_cast<const char*>(found) - base;
        }
        // callAt() turns the offset of the hit, which may lie in the middle of a call, into the
        // call itself and moves from on.
        const QString& call = set.callAt(hit, &from);
        if (visit(call))
            return;
    }
}

bool ContainsPattern::contains(QStringView text) const
{
    const qsizetype m = m_folded.size();
    const qsizetype n = text.size();
    if (m == 0)
        return true;
    const char16_t* needle = units(m_folded);
    const char16_t* hay = text.utf16();
    // A text shorter than the pattern fails this condition at once, so the reads below stay inside
    // the text.
    for (qsizetype i = 0; i + m <= n; ++i) {
        if (folded(hay[i]) != needle[0])
            continue;
        qsizetype k = 1;
        while (k < m && folded(hay[i + k]) == needle[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

// fuzzyMatches() uses the answer under the Customized model to choose whether candidates of the
// same length or longer ones come first.
bool isSaneCall(const QString& call)
{
    return QLConstants::sharedConstants().callsignRegex().match(call).hasMatch();
}

namespace {
// The closest calls a source offers, at most `room` of them, closest first: the shortest (the
// typed text is most of the call, so "6XX" finds K6XX before KH6XX), then in alphabetical order.
// A source with many matches cannot crowd the closest ones out, and a scan of a large source
// holds no more than `room` calls.
class ClosestCalls {
public:
    explicit ClosestCalls(qsizetype room) : m_room(room) {}
    void offer(const QString& call)
    {
        // With no room nothing is kept, and a full list turns away a call that does not beat its
        // last one. With room 2 and K6XX, KH6XX held, N6XX gets in and pushes KH6XX out.
        if (m_room <= 0 || (m_calls.size() == m_room && !closer(call, m_calls.back())))
            return;
        m_calls.insert(std::upper_bound(m_calls.begin(), m_calls.end(), call, closer), call);
        if (m_calls.size() > m_room)
            m_calls.removeLast();
    }
    const QStringList& calls() const { return m_calls; }

private:
    static bool closer(const QString& a, const QString& b)
    {
        // The list is kept sorted by this order, which upper_bound() relies on to find the place.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
    qsizetype m_room;
    QStringList m_calls;
};
} // namespace

QList<FuzzyMatch> containsMatches(const PartialCheckSnapshot& s)
{
    const PartialSources src = PartialSources::from(s);
    const ContainsPattern pattern(s.call);
    QList<FuzzyMatch> list;
    auto add = [&](const QString& c, bool exact) {
        FuzzyMatch r;
        r.call = c;
        r.isInLog = src.log.contains(c);
        r.isInArchive = src.inFullHistory(c);
        // inDatabase() leaves out history calls that are not in the log, but not log calls, so the
        // log has to be ruled out here.
        r.isInSCP = !r.isInLog && src.inDatabase(c);
        r.isExact = exact;
        list.append(r);
        // True tells the caller that the eight places are taken.
        return list.size() >= kPlaces;
    };
    // Offers one source's matches through `scan` and adds the closest that still fit; true
    // when the list is full.
    auto addClosest = [&](const auto& scan) {
        // Room is what the earlier sources left: after three records, five more calls can be kept.
        ClosestCalls closest(kPlaces - list.size());
        scan(closest);
        for (const QString& c : closest.calls())
            if (add(c, false))
                return true;
        return false;
    };
    // The typed call takes the first place here, and the scans below pass over it so that it does
    // not come up again.
    if (src.isKnown(s.call) && add(s.call, true))
        return list;
    if (addClosest([&](ClosestCalls& closest) {
            for (const QString& c : src.log)
                if (pattern.matches(c) && c != s.call)
                    closest.offer(c);
        }))
        return list;
    if (src.fullHistory && addClosest([&](ClosestCalls& closest) {
            pattern.scan(*src.fullHistory, [&](const QString& c) {
                if (c != s.call && !src.log.contains(c))
                    closest.offer(c);
                // The scan is not cut short, because a shorter and therefore closer call may still
                // follow in the set's order.
                return false;
            });
        }))
        return list;
    if (src.database)
        addClosest([&](ClosestCalls& closest) {
            pattern.scan(*src.database, [&](const QString& c) {
                // Calls of the log and the history had their turn above, whether or not they
                // matched.
                if (c != s.call && !src.log.contains(c) && !src.inFullHistory(c))
                    closest.offer(c);
                return false;
            });
        });
    return list;
}

namespace {
DruxFuzzyMatcher::Model costModel(FuzzySettings::Model model)
{
    switch (model) {
    case FuzzySettings::Model::Customized:
        return DruxFuzzyMatcher::Model::Customized;
    case FuzzySettings::Model::Morse:
        return DruxFuzzyMatcher::Model::Morse;
    case FuzzySettings::Model::Simple:
        break;
    }
    return DruxFuzzyMatcher::Model::Simple;
}

// Visits every call of the set in the set's own order as visit(units, size, call), where call()
// gives the QString. With a search text that spells the calls the characters come from the
// text, one contiguous block, rather than from tens of thousands of separate strings.
template <typename Visit>
void forEachCall(const CallSet& set, Visit visit)
{
    // The text may stand in for the calls just when its lines spell them; otherwise the strings
    // themselves are read.
    if (!set.hasSearchText() || !set.linesSpellCalls()) {
        for (const QString& c : set)
            visit(units(c), c.size(), [&c]() -> const QString& { return c; });
        return;
    }
    const QByteArray& text = set.searchText();
    const char* line = text.constData();
    const char* const end = line + text.size();
    char16_t spelled[DruxFuzzyMatcher::kMaxCompared];
    for (qsizetype index = 0; line < end; ++index) {
        qsizetype size = 0;
        // The loop stops at a line feed and nowhere else, so the text's last line must end with
        // one too.
        for (; line[size] != '\n'; ++size) {
            // Characters past the buffer are counted but not stored: size is the call's true
            // length, while no more than kMaxCompared units may be read from spelled.
            if (size < DruxFuzzyMatcher::kMaxCompared) {
                const char16_t u = uchar(line[size]);
                // The search text is in lower case, so its letters are raised again: "k6xx" is
                // handed on as "K6XX".
                spelled[size] = u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
            }
        }
        // The QString is looked up by line number when the visitor asks for it, which spares the
        // lookup for candidates that are turned down.
        visit(spelled, size, [&set, index]() -> const QString& { return set.callOfLine(index); });
        line += size + 1;
    }
}

bool callLess(const FuzzyMatch& a, const FuzzyMatch& b)
{
    return a.call.compare(b.call, Qt::CaseInsensitive) < 0;
}

// Appends group's records of each distance 1..limit, log before history before database;
// stops after a distance once more than eight records are listed.
void appendByDistance(QList<FuzzyMatch>& list, const QList<FuzzyMatch>& group, quint64 limit,
                      bool withDatabase)
{
    if (group.isEmpty())
        return;
    // One bucket for each distance, with index 0 left empty: a limit of 15 gives 16 buckets. The
    // cap keeps a huge limit in the settings from allocating a huge list; records beyond it are
    // dropped.
    QList<QList<FuzzyMatch>> byDistance(qsizetype(std::min<quint64>(limit, 4096)) + 1);
    for (const FuzzyMatch& r : group)
        if (r.distance >= 1 && r.distance < quint64(byDistance.size()))
            byDistance[qsizetype(r.distance)].append(r);
    for (qsizetype d = 1; d < byDistance.size(); ++d) {
        QList<FuzzyMatch>& g = byDistance[d];
        if (g.isEmpty())
            continue;
        // Sorting first means that the three passes below each come out in alphabetical order.
        std::sort(g.begin(), g.end(), callLess);
        for (const FuzzyMatch& r : g)
            if (r.isInLog)
                list.append(r);
        for (const FuzzyMatch& r : g)
            if (!r.isInLog && r.isInArchive)
                list.append(r);
        if (withDatabase)
            for (const FuzzyMatch& r : g)
                if (!r.isInLog && !r.isInArchive && r.isInSCP)
                    list.append(r);
        // The list also counts what earlier calls of this function added, so once nine are listed,
        // a later call gets through just its first non-empty distance.
        if (list.size() > kPlaces)
            break;
    }
}
} // namespace

QList<FuzzyMatch> fuzzyMatchesToCall(const QString& call, const QSet<QString>& set,
                                     const FuzzySettings& settings, DruxFuzzyMatcher& matcher)
{
    QList<FuzzyMatch> out;
    matcher.prepare(costModel(settings.model), call);
    FuzzyMatch r;
    for (const QString& candidate : set) {
        matcher.compare(units(candidate), candidate.size(), r);
        // Unlike fuzzyMatches(), this keeps distance 0 as well. r is reused between candidates and
        // copied on append, so the name is set on the copy.
        if (r.distance <= settings.limit) {
            out.append(r);
            out.last().call = candidate;
        }
    }
    return out;
}

QList<FuzzyMatch> fuzzyMatches(const PartialCheckSnapshot& s, const FuzzySettings& settings)
{
    const PartialSources src = PartialSources::from(s);
    const QString& call = s.call;
    const bool sane = isSaneCall(call);
    DruxFuzzyMatcher matcher;
    matcher.prepare(costModel(settings.model), call);

    // Only records with 1..len matched characters and a distance of 1..limit are listed, so a
    // candidate is compared first and looked up in the other sources only when it may be listed.
    const qsizetype len = call.size();
    // Indexed by the number of matched characters; the test against len in consider() keeps that
    // index in range.
    QList<QList<FuzzyMatch>> byMatched(len + 1);
    FuzzyMatch r;
    auto consider = [&](const char16_t* candidate, qsizetype size, const auto& callOf, int kind, const auto& skip) {
        // The comparison comes before the name and the source lookups, so those are paid for just
        // by candidates that can be listed.
        if (!matcher.compareListed(candidate, size, settings.limit, r) || r.totalMatched > quint64(len))
            return;
        const QString& c = callOf();
        if (skip(c))
            return;
        QList<FuzzyMatch>& group = byMatched[qsizetype(r.totalMatched)];
        group.append(r);
        FuzzyMatch& kept = group.last();
        kept.call = c;
        // One source is marked for each record, so a call in both the log and the history counts
        // as a log call here. containsMatches() sets both flags in that case.
        kept.isInLog = kind == 0;
        kept.isInArchive = kind == 1;
        kept.isInSCP = kind == 2;
    };
    for (const QString& c : src.log)
        consider(units(c), c.size(), [&c]() -> const QString& { return c; }, 0,
                 [&](const QString& x) { return x == call; });
    if (src.fullHistory)
        forEachCall(*src.fullHistory, [&](const char16_t* u, qsizetype size, const auto& callOf) {
            consider(u, size, callOf, 1, [&](const QString& x) { return x == call || src.log.contains(x); });
        });
    if (src.database)
        forEachCall(*src.database, [&](const char16_t* u, qsizetype size, const auto& callOf) {
            consider(u, size, callOf, 2, [&](const QString& x) {
                return x == call || src.log.contains(x) || src.inFullHistory(x);
            });
        });

    QList<FuzzyMatch> list;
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

    if (settings.model != FuzzySettings::Model::Customized) {
        // More matched characters outrank a smaller distance: for "K6XX" the candidates with four
        // matches are listed first, by distance, then those with three, two and one.
        for (qsizetype t = len; t >= 1; --t)
            appendByDistance(list, byMatched[t], settings.limit, withDatabase);
    } else {
        for (qsizetype t = len; t >= 1; --t) {
            QList<FuzzyMatch> same, longer;
            for (const FuzzyMatch& r : byMatched[t]) {
                // Candidates with a positive lengthDifference go into neither list and are left
                // out of the Customized result.
                if (r.lengthDifference == 0)
                    same.append(r);
                else if (r.lengthDifference < 0)
                    longer.append(r);
            }
            // When the typed text already has the shape of a call, candidates of its own length
            // come first; otherwise it is treated as a fragment and the longer ones do.
            appendByDistance(list, sane ? same : longer, settings.limit, withDatabase);
            appendByDistance(list, sane ? longer : same, settings.limit, withDatabase);
        }
        const bool hasExact = !list.isEmpty() && list.first().isExact;
        auto reorder = [&](const QList<FuzzyMatch>& in, auto count) {
            QList<FuzzyMatch> out;
            if (hasExact)
                out.append(in.first());
            // A stable regrouping from the highest count down to 1: records with equal counts keep
            // their order, and those with a count of 0 or above len drop out. The exact record
            // stays in front without being counted.
            for (qsizetype c = len; c >= 1; --c)
                for (qsizetype i = hasExact ? 1 : 0; i < in.size(); ++i)
                    if (count(in[i]) == quint64(c))
                        out.append(in[i]);
            return out;
        };
        // The later pass decides first. A record with 3 consecutive and 2 real matches leads after
        // this pass, but falls behind one with 2 consecutive and 3 real matches after the next;
        // the consecutive count settles ties.
        list = reorder(list, [](const FuzzyMatch& r) { return r.maxNumberOfConsecutiveMatched; });
        list = reorder(list, [](const FuzzyMatch& r) { return r.totalRealMatched; });
    }
    // appendByDistance() finishes a distance before it stops, so the list can run past eight. It
    // is cut after the reordering, which may have moved later records forward.
    if (list.size() > kPlaces)
        list.resize(kPlaces);
    while (list.size() < kPlaces)
        list.append(FuzzyMatch());
    return list;
}

} // namespace PartialCheck
