/*
 * Answers the exchange generators' questions about calls from the partial-call database, and about
 * states, provinces and names from the two exchange archives. Sorted call lists are built on first
 * request and kept until the database publishes another group; the names are read once and kept.
 * One mutex guards both caches, whose members are mutable because the interface is const.
 */
#include "practice/PracticeSourcesFromPartials.h"

#include <algorithm>

#include "practice/PracticeExchangeArchiver.h"

namespace {
// The group's set of `which`, or nothing for the continent and society lists.
CallSetPtr callSet(const PartialCallGroup& g, PracticeSources::Calls which)
{
    using C = PracticeSources::Calls;
    switch (which) {
    case C::Scp: return g.scp;
    case C::Dx: return g.dx;
    case C::Us: return g.us;
    case C::Canada: return g.canada;
    case C::UsAndCanada: return g.usAndCanada;
    case C::Ss: return g.ss;
    case C::Wae: return g.wae;
    default: return {};
    }
}

QStringList sortedCalls(const PartialCallGroup& g, PracticeSources::Calls which)
{
    using C = PracticeSources::Calls;
    CallSetPtr set;
    CallArrayPtr array;
    switch (which) {
    case C::Scp: set = g.scp; break;
    case C::Dx: set = g.dx; break;
    case C::Us: set = g.us; break;
    case C::Canada: set = g.canada; break;
    case C::UsAndCanada: set = g.usAndCanada; break;
    case C::Ss: set = g.ss; break;
    case C::Wae: set = g.wae; break;
    case C::Af: array = g.af; break;
    case C::As: array = g.as; break;
    case C::Eu: array = g.eu; break;
    case C::Na: array = g.na; break;
    case C::Oc: array = g.oc; break;
    case C::Sa: array = g.sa; break;
    case C::Iaru: array = g.iaru; break;
    }
    // When the group has no set or array for the choice, the list stays empty.
    QStringList list;
    if (set) {
        const QSet<QString> calls = set->asSet();
        list = QStringList(calls.begin(), calls.end());
    } else if (array) {
        list = *array;
    }
    // A QSet has no fixed order, and the binary search in contains() needs an ascending one.
    std::sort(list.begin(), list.end());
    return list;
}
} // namespace

QStringList PracticeSourcesFromPartials::calls(Calls which) const
{
    const PartialCallGroupPtr group = Partials::group();
    if (!group)
        return {};
    QMutexLocker lock(&m_mutex);
    // A new group makes every cached list stale, so all are dropped and not just the one asked
    // for.
    if (group != m_group) {
        m_group = group;
        m_sorted.clear();
    }
    auto it = m_sorted.find(int(which));
    if (it == m_sorted.end())
        it = m_sorted.insert(int(which), sortedCalls(*group, which));
    return *it;
}

bool PracticeSourcesFromPartials::contains(Calls which, const QString& call) const
{
    const PartialCallGroupPtr group = Partials::group();
    if (!group)
        return false;
    // A set answers by lookup. The continent and society lists, and a set the group lacks, go
    // through the sorted list, which is empty in the last case.
    if (const CallSetPtr set = callSet(*group, which))
        return set->contains(call);
    const QStringList sorted = calls(which);
    return std::binary_search(sorted.begin(), sorted.end(), call);
}

QString PracticeSourcesFromPartials::historyState(const QString& call) const
{
    // A call without this entry gives an empty string.
    return ExchangeArchiver::sharedExchangeArchiver().info(call).value(QStringLiteral("InfoKindState")).toString();
}

QString PracticeSourcesFromPartials::historyProvince(const QString& call) const
{
    return ExchangeArchiver::sharedExchangeArchiver().info(call).value(QStringLiteral("InfoKindProvince")).toString();
}

QStringList PracticeSourcesFromPartials::names() const
{
    QMutexLocker lock(&m_mutex);
    // The flag, and not an empty list, marks the read as done, so an archive without names is also
    // read only once.
    if (!m_haveNames) {
        m_names = PracticeExchangeArchiver::sharedPracticeExchangeArchiver().allNames();
        m_haveNames = true;
    }
    return m_names;
}

void PracticeSourcesFromPartials::installIfMissing()
{
    if (!PracticeSources::isInstalled())
        PracticeSources::install(std::make_shared<const PracticeSourcesFromPartials>());
}
