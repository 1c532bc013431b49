/*
 * Multiplies the overall region multiplier count by 5, then rebuilds the grand total from it.
 */
#include "contest/definitions/PortugalDayContest.h"

void PortugalDayContest::adjustScoreMultipliers(ScoreCounts& counts) const
{
    const QString all = QStringLiteral("ALL");
    counts.mults[all][all][QStringLiteral("Region")] *= 5;
    counts.mults[all][all][all] = counts.sumOfKinds(all, all);
}
