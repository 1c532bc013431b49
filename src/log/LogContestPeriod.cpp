/*
 * Works out what a contest period means for the QSOs of a log. The functions are static and share
 * no state: each takes a contest event, a QSO list or a rules object and hands back a result,
 * except the on-time limit, which changes the event in place. The time limit must run after the
 * event's duration is set, because it clamps to it. The period filter turns the event and its off
 * periods into counted spans and tests each QSO against them, relying on time order. The check
 * sheet part asks the rules object for a code per multiplier kind and drops what has none.
 */
#include "log/LogContestPeriod.h"

#include <algorithm>

#include "model/Bands.h"
#include "model/Callsigns.h"

QString LogContestPeriod::reconciledCategoryBand(const QString& categoryBand,
                                                 const QString& eventCategoryBand,
                                                 const QList<uint>& contestBands)
{
    // Without a category band of its own the log takes the event's. "HF" and "VHF" name a group
    // and not a single band, so both turn into "All".
    if (categoryBand.isEmpty())
        return eventCategoryBand == QLatin1String("HF") || eventCategoryBand == QLatin1String("VHF")
                   ? QStringLiteral("All")
                   : eventCategoryBand;
    if (categoryBand == QLatin1String("All") || categoryBand == QLatin1String("Three Bands"))
        return categoryBand;
    // An empty contest band list means no restriction, so the category band stays as it is.
    if (contestBands.isEmpty() || contestBands.contains(uint(Bands::bandForBandName(categoryBand))))
        return categoryBand;
    // The list is not empty here. With contest bands {80, 40, 20} a category for 15 m becomes the
    // name of band 80, so the order of the list decides.
    return Bands::bandNameForBand(contestBands.first());
}

void LogContestPeriod::limitMaximumOnTime(ContestEvent& event, const QString& categoryTime)
{
    // Any other class, an empty one included, leaves the event's own maximum in place.
    if (categoryTime == QLatin1String("6-Hours"))
        event.maximumOnTime = 21600;
    else if (categoryTime == QLatin1String("12-Hours"))
        event.maximumOnTime = 43200;
    else if (categoryTime == QLatin1String("24-Hours"))
        event.maximumOnTime = 86400;
    // The clamp also applies when no class matched: "24-Hours" in an event of 43200 s gives 43200,
    // and a duration of 0 gives 0.
    if (event.maximumOnTime > event.duration)
        event.maximumOnTime = event.duration;
}

QList<PersistentQso> LogContestPeriod::qsosWithinOnPeriod(const QList<PersistentQso>& qsos,
                                                          const ContestEvent& event,
                                                          const QList<MandatoryOffPeriod>& offPeriods,
                                                          bool countAll)
{
    if (countAll || !event.startDate.isValid())
        return qsos;
    const qint64 start = event.startDate.toMSecsSinceEpoch();
    const qint64 end = event.endDate().toMSecsSinceEpoch();
    // The counted spans [from, to], both ends included.
    QList<std::pair<qint64, qint64>> spans;
    // Each span starts where the previous off period ended, so the off periods must come in order
    // of start. Their start is in seconds from the event's start: an off period with start 3600
    // and duration 1800 gives the spans [0 s, 3600 s] and [5400 s, end].
    qint64 from = start;
    for (const MandatoryOffPeriod& p : offPeriods) {
        const qint64 offStart = start + qint64(p.start * 1000.0);
        spans.append({from, offStart});
        from = offStart + qint64(p.duration * 1000.0);
    }
    spans.append({from, end});

    QList<PersistentQso> out;
    out.reserve(qsos.size()); // growing a list of stored QSOs copies every one again
    auto counts = [&spans](qint64 t) {
        return std::any_of(spans.cbegin(), spans.cend(),
                           [t](const auto& s) { return s.first <= t && t <= s.second; });
    };
    // QSOs before the start cannot count: begin at the first one at or after it.
    auto first = std::lower_bound(qsos.cbegin(), qsos.cend(), start, [](const PersistentQso& q, qint64 t) {
        return q.timeStamp.toMSecsSinceEpoch() < t;
    });
    for (auto it = first; it != qsos.cend(); ++it) {
        const qint64 t = it->timeStamp.toMSecsSinceEpoch();
        // Stopping here relies on time order; a QSO in an unordered list could be lost behind a
        // late one.
        if (t > end)
            break;
        if (counts(t))
            out.append(*it);
    }
    return out;
}

bool LogContestPeriod::workedAllRegionsInChecksheetOnBand(const QList<QHash<uint, int>>& items, uint band)
{
    static const QList<uint> counted{2, 4, 6, 10, 15, 20, 40, 70, 80, 160};
    if (!counted.contains(band))
        return true;
    // A band missing from an item's hash reads as 0 and so counts as not worked. With no items the
    // answer is true.
    return std::all_of(items.cbegin(), items.cend(),
                       [band](const auto& item) { return item.value(band) != 0; });
}

QList<LogContestPeriod::Entry> LogContestPeriod::checksheetEntries(const TransientQso& q, const ContestRulesBase& rules,
                                                                   int maxZones)
{
    QList<Entry> out;
    if (q.isDuplicateQso())
        return out;
    const QList<uint> bands = LogContestRules::bands(rules);
    if (!bands.isEmpty() && !bands.contains(q.band()))
        return out;
    const QStringList kinds = rules.contestMultTypeNames();
    auto has = [&kinds](const char* name) { return kinds.contains(QLatin1String(name)); };
    // Country.
    if (rules.couldBeMultiplier(0, q)) {
        const QString code = rules.multiplierCode(0, q, nullptr);
        if (!code.isEmpty() && !Callsigns::isMaritimeMobile(q.receivedExchange.call()))
            out.append({0, code});
    }
    // Grid: the locator multiplier, or the square of a received grid.
    if (has("Grid")) {
        const QString code = rules.multiplierCode(1, q, nullptr);
        if (!code.isEmpty())
            out.append({1, code});
    } else if (rules.activeQsoEntryFieldTags().contains(12) && q.receivedExchange.grid().size() >= 4) {
        // Without a grid multiplier, a contest that has entry field tag 12 still fills the grid
        // sheet: "fn31pr" enters as "FN31", and fewer than four characters enter nothing.
        out.append({1, q.receivedExchange.grid().left(4).toUpper()});
    }
    for (int kind : {2, 3, 4}) {
        // The kind number is the index into this table; the two empty names fill the places of
        // kinds 0 and 1, which are handled above.
        static const char* names[] = {"", "", "Other", "Prefix", "Region"};
        if (!has(names[kind]) || !rules.couldBeMultiplier(kind, q))
            continue;
        const QString code = rules.multiplierCode(kind, q, nullptr);
        if (!code.isEmpty())
            out.append({kind, code});
    }
    if (has("Zone") && rules.couldBeMultiplier(5, q)) {
        const int zone = rules.multiplierCode(5, q, nullptr).toInt();
        // A code that is no number converts to 0 and fails the range test. Going through the
        // number also makes "05" and "5" the same sheet entry.
        if (zone >= 1 && zone <= maxZones)
            out.append({5, QString::number(zone)});
    }
    return out;
}
