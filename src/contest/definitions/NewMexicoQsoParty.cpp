#include "contest/definitions/NewMexicoQsoParty.h"

#include <QSet>

#include "contest/regions/UnitedStatesCounties.h"
#include "model/TransientQso.h"

void NewMexicoQsoPartyInNewMexico::adjustScoreMultipliers(ScoreCounts& counts) const
{
    if (!counts.categoryStation.startsWith(QStringLiteral("Rover")))
        return;
    // The received info of this contest is the county: a region multiplier of a New Mexico
    // county whose sent and received pair was already counted is a repeat.
    const RegionTable& nmCounties = UnitedStatesCounties::newMexicoCounties();
    QSet<QString> seen;
    qint64 repeats = 0;
    counts.forEachCounted([&](const TransientQso& qso) {
        if (!qso.testFlag(QsoFlag::RegionMultiplier))
            return;
        const QString received = qso.receivedExchange.info();
        if (!nmCounties.contains(received))
            return;
        const QString pair = qso.sentExchange.info() + received;
        if (seen.contains(pair))
            repeats++;
        seen.insert(pair);
    });
    const QString all = QStringLiteral("ALL");
    counts.mults[all][all][all] -= repeats;
}
