#pragma once
// Small pieces the state and provincial QSO-party families share when they set themselves up:
// the party's identity and county table, power tables, points by mode and bonus counts.
#include <memory>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "contest/definitions/QsoPartyBases.h"
#include "model/TransientQso.h"

namespace PartySetup {

// The party's state (or province), its name in messages, the kind of its county information
// and its county table (the table is shared, never copied record by record).
template <class Rules>
void identify(Rules& rules, const QString& code, const QString& name, const QString& countyKind,
              const RegionTable& counties)
{
    rules.setStateCode(code);
    rules.setStateName(name);
    rules.setCountyInfoKind(countyKind);
    rules.setCounties(std::make_shared<const RegionTable>(counties));
}

inline PowerMultiplierTable power(double low, double qrp)
{
    return {{QStringLiteral("High"), 1}, {QStringLiteral("Low"), low}, {QStringLiteral("QRP"), qrp}};
}

// The points of a viable QSO by its mode name (exact text), `otherwise` for any other mode;
// -1 for a QSO that is not viable.
inline qint64 pointsByMode(const ContestRulesBase& rules, const TransientQso& qso,
                           const QHash<QString, qint64>& points, qint64 otherwise)
{
    if (!rules.maybeViable(qso))
        return -1;
    return points.value(qso.mode(), otherwise);
}

// The QSOs (neither dupes nor suspects) whose received call is one of the calls.
inline qint64 qsosWithAny(const QStringList& calls, const QList<const TransientQso*>& qsos)
{
    if (calls.isEmpty())
        return 0;
    qint64 n = 0;
    for (const TransientQso* qso : qsos) {
        if (qso && !qso->isDuplicateQso() && !qso->isSuspectQso() && calls.contains(qso->receivedExchange.call()))
            ++n;
    }
    return n;
}

// The distinct texts `key` gives for the QSOs (neither dupes nor suspects) with one of the calls.
template <class Key>
qsizetype distinctWithAny(const QStringList& calls, const QList<const TransientQso*>& qsos, Key key)
{
    QSet<QString> seen;
    if (calls.isEmpty())
        return 0;
    for (const TransientQso* qso : qsos) {
        if (qso && !qso->isDuplicateQso() && !qso->isSuspectQso() && calls.contains(qso->receivedExchange.call()))
            seen.insert(key(*qso));
    }
    return seen.size();
}

} // namespace PartySetup
