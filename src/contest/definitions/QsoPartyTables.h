#pragma once
// What the state QSO-party families write as data: the party's area, its region table as a
// recipe of tables added and codes removed, points by mode, the exchange layouts with serials,
// names or no report, bonus stations by slot, and the Cabrillo lines made safe.
#include <initializer_list>
#include <memory>
#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>

#include "contest/definitions/QsoPartyBases.h"
#include "model/QsoWalk.h"
#include "model/TransientQso.h"

namespace QsoPartyTables {

// The party's state, name, information kind of its counties and county table.
template <class Rules>
void setArea(Rules& rules, const char* code, const char* name, const char* countyKind, const RegionTable& counties)
{
    rules.setStateCode(QString::fromLatin1(code));
    rules.setStateName(QString::fromLatin1(name));
    rules.setCountyInfoKind(QString::fromLatin1(countyKind));
    rules.setCounties(std::make_shared<const RegionTable>(counties));
}

// One step of a region table: a table added (a later entry replaces an earlier one of the
// same code), then a code removed.
struct RegionStep {
    const RegionTable* add = nullptr;
    const char* remove = nullptr;
};
std::shared_ptr<const RegionTable> regionTable(std::initializer_list<RegionStep> steps);

// The country table of list 0 without the home countries (K, VE, KH6, KL).
std::shared_ptr<CountryTable> countriesWithoutHome(int listId = 0);

struct ModePoints {
    QLatin1String mode;
    qint64 points;
};
// -1 for a QSO that is not viable; else the points of its mode, `otherwise` for another mode.
qint64 pointsByMode(const ContestRulesBase& rules, const TransientQso& qso, std::initializer_list<ModePoints> table,
                    qint64 otherwise);

// Exchange layouts: call, serial and information; call, name and information; call and
// information alone. The sent caption is the party's.
void useSerialExchange(ContestRulesBase& rules, const QString& sentDescription);
void useNameExchange(ContestRulesBase& rules, const QString& sentDescription);
void useCallAndInfoExchange(ContestRulesBase& rules, const QString& sentDescription);

// Cabrillo lines of the three builders, one line whatever the exchange texts hold; the name
// line cuts a received name to its ten columns.
void appendSerialLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso);
void appendNameLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso);
void appendInfoLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso);

// The bonus call of a slot (empty when the file names none).
QString bonusCall(const QsoPartyIdentity& party, int slot);
// The number of slots whose station is worked at least once, each weighed by its points.
qint64 slotsWorked(const QsoPartyIdentity& party, const QList<const TransientQso*>& qsos,
                   std::initializer_list<qint64> slotPoints);
// The QSOs with any of the party's bonus stations.
qint64 qsosWithAnyBonusStation(const QsoPartyIdentity& party, const QList<const TransientQso*>& qsos);

// How many of the QSOs `keep` takes were sent with each sent info (the county a station sent
// from, say), in one walk over the list. A run of QSOs sent with the same info, as a station
// sends while it stays in one place, is added at once when the run ends.
template <typename Keep>
QHash<QString, qint64> countBySentInfo(const QList<const TransientQso*>& qsos, Keep keep)
{
    QHash<QString, qint64> counts;
    const QString* run = nullptr; // the sent info of the run being counted
    qint64 length = 0;
    QsoWalk::forEachReading(&TransientQso::sentExchange, qsos, [&](const TransientQso* qso) {
        if (!qso || !keep(*qso))
            return;
        const QString& info = qso->sentExchange.info();
        if (run && info == *run) {
            ++length;
            return;
        }
        if (run)
            counts[*run] += length;
        run = &info;
        length = 1;
    });
    if (run)
        counts[*run] += length;
    return counts;
}

} // namespace QsoPartyTables
