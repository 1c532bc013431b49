#pragma once
// The QSOs a rescore judged to count, handed to the exchange history at the end of the pass.
#include <QHash>
#include <QList>

#include "log/PersistentQso.h"

struct LearntQsos {
    // The log's rows when the pass ended (a shared copy of its list).
    QList<PersistentQso> rows;
    // The places of the rows that count, in the log's order.
    QList<int> places;
    // The rows that changed once judged (their generated notes, a rover mark they keep), as
    // they were judged: the history learns each QSO as it was then.
    QHash<int, TransientQso> asJudged;

    qsizetype size() const { return places.size(); }
    // The k-th QSO that counts, as it was judged.
    const TransientQso& at(qsizetype k) const { return judgedAt(places.at(k), rows); }
    // The QSO at this place of from (the log's rows), as it was judged.
    const TransientQso& judgedAt(int place, const QList<PersistentQso>& from) const
    {
        if (!asJudged.isEmpty())
            if (const auto it = asJudged.constFind(place); it != asJudged.cend())
                return *it;
        return from.at(place);
    }
};
