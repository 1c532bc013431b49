#include "contest/definitions/WAEDC.h"

#include <QHash>

void WAEDC::adjustScoreMultipliers(ScoreCounts& counts) const
{
    static const QHash<QString, int> weight = {
        {QStringLiteral("80m"), 4}, {QStringLiteral("40m"), 3}, {QStringLiteral("20m"), 2},
        {QStringLiteral("15m"), 2}, {QStringLiteral("10m"), 2}};
    const QString all = QStringLiteral("ALL"), country = QStringLiteral("Country");
    qint64 sum = 0;
    for (const QString& band : counts.bands) {
        qint64& v = counts.mults[band][all][country];
        v *= weight.value(band, 1);
        sum += v;
    }
    counts.mults[all][all][country] = sum;
    counts.mults[all][all][all] = sum;
}
