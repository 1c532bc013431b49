#pragma once
// The score engine's counts as a contest's own score rules adjust them.
#include <functional>
#include <QMap>
#include <QString>
#include <QStringList>

class TransientQso;

// After counting, the engine hands these to the rules (ContestRulesBase::adjustScoreMultipliers):
// the multiplier counts by band, mode and kind, each level with its "ALL" sums, which the rules
// may change; the QSO counts by band and mode; and the counted QSOs (inside the contest period,
// neither dupes nor suspects) in time order.
struct ScoreCounts {
    using Counts = QMap<QString, qint64>;
    QMap<QString, QMap<QString, Counts>>& mults;
    const QMap<QString, Counts>& qsos;
    const QStringList& bands; // the contest's band names, "160m" ...
    const QStringList& kinds; // the contest's multiplier kinds, "Country" ...
    QString modeKey;          // the mode column the total reads: the log's one mode, else "ALL"
    QString categoryStation;  // the log's category station ("Rover" ...)
    std::function<void(const std::function<void(const TransientQso&)>&)> forEachCounted;

    // The sum over the kinds of mults[band][mode][kind].
    qint64 sumOfKinds(const QString& band, const QString& mode) const
    {
        qint64 sum = 0;
        for (const QString& k : kinds)
            sum += mults.value(band).value(mode).value(k);
        return sum;
    }
};
