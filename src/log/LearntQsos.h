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
    const TransientQso& at(qsizetype k) const
    {
        const int place = places.at(k);
        if (!asJudged.isEmpty())
            if (const auto it = asJudged.constFind(place); it != asJudged.cend())
                return *it;
        return rows.at(place);
    }
};
