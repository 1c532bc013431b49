/*
 * Counts as multipliers the mode groups worked on each band, and writes the counts into the score.
 */
#include "contest/definitions/WinterFieldDay.h"

void WinterFieldDay::adjustScoreMultipliers(ScoreCounts& counts) const
{
    static const QList<QStringList> groups = {
        {QStringLiteral("CW")},
        {QStringLiteral("SSB"), QStringLiteral("FM")},
        {QStringLiteral("FSK"), QStringLiteral("PSK"), QStringLiteral("Data")}};
    const QString all = QStringLiteral("ALL");
    qint64 total = 0;
    for (const QString& band : counts.bands) {
        const ScoreCounts::Counts perMode = counts.qsos.value(band);
        qint64 worked = 0;
        for (const QStringList& group : groups) {
            qint64 n = 0;
            for (const QString& mode : group)
                n += perMode.value(mode);
            // A group counts once however many QSOs it holds: 30 CW, 2 SSB and 5 FM on one band
            // give 2, one for CW and one for phone.
            worked += n > 0 ? 1 : 0;
        }
        counts.mults[band][all][all] = worked;
        total += worked;
    }
    counts.mults[all][all][all] = total;
}
