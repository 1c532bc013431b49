#include "contest/definitions/VirginiaQsoParty.h"

#include <QHash>
#include <QSet>

#include "model/TransientQso.h"

void VirginiaQsoPartyInVirginia::adjustScoreMultipliers(ScoreCounts& counts) const
{
    QStringList sentCounties;
    QHash<QString, int> sentCount;
    QSet<QString> received;
    counts.forEachCounted([&](const TransientQso& qso) {
        const QString sent = qso.sentExchange.info();
        if (!sentCounties.contains(sent))
            sentCounties.append(sent);
        sentCount[sent]++;
        received.insert(qso.receivedExchange.info());
    });
    if (sentCounties.size() < 2)
        return;
    qint64 extra = 0;
    for (const QString& county : std::as_const(sentCounties))
        if (sentCount.value(county) >= 10 && !received.contains(county))
            extra++;
    counts.mults[QStringLiteral("ALL")][counts.modeKey][QStringLiteral("Region")] += extra;
    counts.mults[QStringLiteral("ALL")][counts.modeKey][QStringLiteral("ALL")] += extra;
}
