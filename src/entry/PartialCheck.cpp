#include "entry/PartialCheck.h"

#include <algorithm>

#include "model/QLConstants.h"
#include "platform/UserDefaults.h"

namespace {
bool flag(const char* key, bool fallback)
{
    const QVariant v = UserDefaults::standard().value(QString::fromLatin1(key));
    return v.isValid() ? v.toBool() : fallback;
}
quint64 number(const char* key, quint64 fallback)
{
    const QVariant v = UserDefaults::standard().value(QString::fromLatin1(key));
    return v.isValid() ? quint64(std::max<qint64>(0, v.toLongLong())) : fallback;
}
} // namespace

FuzzySettings FuzzySettings::current(bool cw)
{
    FuzzySettings s;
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
    src.log = s.workedCalls;
    if (!s.spottedCalls.isEmpty())
        src.log.unite(s.spottedCalls);
    src.fullHistory = s.historyCalls;
    src.database = s.database;
    return src;
}

namespace PartialCheck {

ContainsPattern::ContainsPattern(const QString& typed) : m_typed(typed)
{
    m_wild = typed.contains(u'?') || typed.contains(u'*');
    if (!m_wild) {
        m_matcher = QStringMatcher(typed, Qt::CaseInsensitive);
        return;
    }
    // "*call*" unless the call holds "?": then the call itself, matched whole.
    const QString shape = typed.contains(u'?') ? typed : QStringLiteral("*") + typed + QStringLiteral("*");
    QString rx;
    QString literal;
    auto flush = [&] {
        rx += QRegularExpression::escape(literal);
        literal.clear();
    };
    for (QChar c : shape) {
        if (c == u'*' || c == u'?') {
            flush();
            rx += c == u'*' ? QStringLiteral(".*") : QStringLiteral(".");
        } else {
            literal += c;
        }
    }
    flush();
    m_regex = QRegularExpression(QRegularExpression::anchoredPattern(rx),
                                 QRegularExpression::CaseInsensitiveOption |
                                     QRegularExpression::DotMatchesEverythingOption);
    m_regex.optimize();
}

bool ContainsPattern::matches(const QString& text) const
{
    if (!m_wild)
        return m_matcher.indexIn(text) >= 0;
    return m_regex.match(text).hasMatch();
}

bool isSaneCall(const QString& call)
{
    return QLConstants::sharedConstants().callsignRegex().match(call).hasMatch();
}

QList<FuzzyMatch> containsMatches(const PartialCheckSnapshot& s)
{
    const PartialSources src = PartialSources::from(s);
    const ContainsPattern pattern(s.call);
    QList<FuzzyMatch> list;
    auto add = [&](const QString& c, bool exact) {
        FuzzyMatch r;
        r.call = c;
        r.isInLog = src.log.contains(c);
        r.isInArchive = src.fullHistory.contains(c);
        r.isInSCP = !r.isInLog && src.inDatabase(c);
        r.isExact = exact;
        list.append(r);
        return list.size() >= kPlaces;
    };
    if (src.isKnown(s.call) && add(s.call, true))
        return list;
    for (const QString& c : src.log)
        if (c != s.call && pattern.matches(c) && add(c, false))
            return list;
    for (const QString& c : src.fullHistory)
        if (c != s.call && pattern.matches(c) && !src.log.contains(c) && add(c, false))
            return list;
    if (src.database) {
        for (const QString& c : *src.database) {
            if (c == s.call || !pattern.matches(c) || src.log.contains(c) || src.fullHistory.contains(c))
                continue;
            if (add(c, false))
                return list;
        }
    }
    return list;
}

namespace {
FuzzyMatch compareWith(DruxFuzzyMatcher& matcher, const FuzzySettings& settings, const QString& call,
                       const QString& candidate, bool sane)
{
    switch (settings.model) {
    case FuzzySettings::Model::Customized:
        return matcher.customizedCostFrom(call, candidate, sane);
    case FuzzySettings::Model::Morse:
        return matcher.morseCodeCostFrom(call, candidate);
    case FuzzySettings::Model::Simple:
        break;
    }
    return matcher.simpleCostFrom(call, candidate);
}

template <typename Skip>
void collect(QList<FuzzyMatch>& out, DruxFuzzyMatcher& matcher, const FuzzySettings& settings,
             const QString& call, const QSet<QString>& set, bool sane, Skip skip)
{
    for (const QString& candidate : set) {
        if (skip(candidate))
            continue;
        FuzzyMatch r = compareWith(matcher, settings, call, candidate, sane);
        if (r.distance <= settings.limit)
            out.append(std::move(r));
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
    QList<QList<FuzzyMatch>> byDistance(qsizetype(std::min<quint64>(limit, 4096)) + 1);
    for (const FuzzyMatch& r : group)
        if (r.distance >= 1 && r.distance < quint64(byDistance.size()))
            byDistance[qsizetype(r.distance)].append(r);
    for (qsizetype d = 1; d < byDistance.size(); ++d) {
        QList<FuzzyMatch>& g = byDistance[d];
        if (g.isEmpty())
            continue;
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
        if (list.size() > kPlaces)
            break;
    }
}
} // namespace

QList<FuzzyMatch> fuzzyMatchesToCall(const QString& call, const QSet<QString>& set,
                                     const FuzzySettings& settings, DruxFuzzyMatcher& matcher)
{
    QList<FuzzyMatch> out;
    const bool sane = settings.model == FuzzySettings::Model::Customized && isSaneCall(call);
    collect(out, matcher, settings, call, set, sane, [](const QString&) { return false; });
    return out;
}

QList<FuzzyMatch> fuzzyMatches(const PartialCheckSnapshot& s, const FuzzySettings& settings)
{
    const PartialSources src = PartialSources::from(s);
    const QString& call = s.call;
    const bool sane = isSaneCall(call);
    DruxFuzzyMatcher matcher;

    QList<FuzzyMatch> pool;
    auto mark = [&](qsizetype from, int kind) {
        for (qsizetype i = from; i < pool.size(); ++i) {
            pool[i].isInLog = kind == 0;
            pool[i].isInArchive = kind == 1;
            pool[i].isInSCP = kind == 2;
        }
    };
    const auto notTyped = [&](const QString& c) { return c == call; };
    collect(pool, matcher, settings, call, src.log, sane, notTyped);
    mark(0, 0);
    qsizetype start = pool.size();
    collect(pool, matcher, settings, call, src.fullHistory, sane,
            [&](const QString& c) { return c == call || src.log.contains(c); });
    mark(start, 1);
    if (src.database) {
        start = pool.size();
        collect(pool, matcher, settings, call, *src.database, sane, [&](const QString& c) {
            return c == call || src.log.contains(c) || src.fullHistory.contains(c);
        });
        mark(start, 2);
    }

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
    const qsizetype len = call.size();
    QList<QList<FuzzyMatch>> byMatched(len + 1);
    for (const FuzzyMatch& r : pool)
        if (r.totalMatched >= 1 && r.totalMatched <= quint64(len))
            byMatched[qsizetype(r.totalMatched)].append(r);

    if (settings.model != FuzzySettings::Model::Customized) {
        for (qsizetype t = len; t >= 1; --t)
            appendByDistance(list, byMatched[t], settings.limit, withDatabase);
    } else {
        for (qsizetype t = len; t >= 1; --t) {
            QList<FuzzyMatch> same, longer;
            for (const FuzzyMatch& r : byMatched[t]) {
                if (r.lengthDifference == 0)
                    same.append(r);
                else if (r.lengthDifference < 0)
                    longer.append(r);
            }
            appendByDistance(list, sane ? same : longer, settings.limit, withDatabase);
            appendByDistance(list, sane ? longer : same, settings.limit, withDatabase);
        }
        const bool hasExact = !list.isEmpty() && list.first().isExact;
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
        list = reorder(list, [](const FuzzyMatch& r) { return r.maxNumberOfConsecutiveMatched; });
        list = reorder(list, [](const FuzzyMatch& r) { return r.totalRealMatched; });
    }
    if (list.size() > kPlaces)
        list.resize(kPlaces);
    while (list.size() < kPlaces)
        list.append(FuzzyMatch());
    return list;
}

} // namespace PartialCheck
