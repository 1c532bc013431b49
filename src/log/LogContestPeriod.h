#pragma once
// The contest event of a log and what follows from it: the category band reconciled with the
// event and the contest's bands, the maximum on time limited by the operating-time class, the
// QSOs that count (inside the contest period and outside its mandatory off periods), and which
// check sheets a QSO enters under which code.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "log/LogRecords.h"
#include "log/LogContestRules.h"
#include "log/PersistentQso.h"

class LogContestPeriod {
public:
    // The category band after the event was filled from its template.
    static QString reconciledCategoryBand(const QString& categoryBand, const QString& eventCategoryBand,
                                          const QList<uint>& contestBands);
    // The maximum on time by the operating-time class ("6-Hours", "12-Hours", "24-Hours"), never
    // beyond the event's duration.
    static void limitMaximumOnTime(ContestEvent& event, const QString& categoryTime);

    // The QSOs that count, in time order (qsos must be in time order). Every QSO is taken once,
    // also one exactly on the end of one span and the start of the next.
    static QList<PersistentQso> qsosWithinOnPeriod(const QList<PersistentQso>& qsos,
                                                   const ContestEvent& event,
                                                   const QList<MandatoryOffPeriod>& offPeriods,
                                                   bool countAll);

    // Whether every item has been worked on the band; bands outside 2..160 m never say no.
    static bool workedAllRegionsInChecksheetOnBand(const QList<QHash<uint, int>>& itemCountsByBand,
                                                   uint band);

    // The check sheets a QSO enters: multiplier kind (country, locator, other, prefix, region,
    // zone) and code. None for a duplicate or a QSO outside the contest's bands; a
    // maritime-mobile call enters every sheet but the country sheet.
    struct Entry {
        int kind;
        QString code;
        bool operator==(const Entry&) const = default;
    };
    static QList<Entry> checksheetEntries(const TransientQso& q, const ContestRulesBase& rules, int maxZones = 90);
};
