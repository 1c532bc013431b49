#include "contest/definitions/BARTGSprintContest.h"

#include <QSet>

#include "model/TransientQso.h"

void BARTGSprintContest::adjustScoreMultipliers(ScoreCounts& counts) const
{
    // A call without a country record adds no continent.
    QSet<QString> continents;
    counts.forEachCounted([&](const TransientQso& qso) {
        if (const MultiplierInfoPtr info = infoForCall(qso.receivedExchange.call()))
            if (!info->continent.isEmpty())
                continents.insert(info->continent);
    });
    const QString all = QStringLiteral("ALL");
    counts.mults[all][QStringLiteral("FSK")][all] *= continents.size();
}
