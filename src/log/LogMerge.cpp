// Merging QSOs into the log: another program's file, or a peer's log.
#include <algorithm>
#include <iterator>
#include <QHash>
#include <QUuid>

#include "log/Log.h"
#include "platform/Error.h"

int Log::mergeQsos(const QList<TransientQso>& qsos)
{
    setMerging(true);
    // How many stored QSOs carry each identifier: looked up by index, and kept up to date
    // with the QSOs added here, so one given twice is added once.
    QHash<QUuid, int> held;
    held.reserve(m_qsos.size() + qsos.size());
    for (const PersistentQso& q : std::as_const(m_qsos))
        ++held[q.identifier];
    QList<PersistentQso> added;
    for (const TransientQso& q : qsos) {
        PersistentQso p;
        p.copyFromQso(q);
        if (p.identifier.isNull())
            p.identifier = QUuid::createUuid();
        int& count = held[p.identifier];
        if (count >= 2)
            qWarning("Oops, found more than one persistentQso with the same UUID");
        if (count > 0)
            continue;
        count = 1;
        added.append(p);
    }
    QLError error;
    const bool stored = added.isEmpty() || p_commitChange(
                                                [&](QLError* e) {
                                                    for (PersistentQso& p : added)
                                                        if (!m_store.insertQso(p, e))
                                                            return false;
                                                    return true;
                                                },
                                                &error);
    if (!stored) {
        setMerging(false);
        p_reportFailure(error);
        return 0;
    }
    if (added.size() <= 16) {
        for (const PersistentQso& p : std::as_const(added))
            p_insertSorted(p);
    } else {
        // Many at once: one pass over both lists in time order (stored QSOs first among equal
        // times), announced as a new list.
        const auto earlier = [](const PersistentQso& a, const PersistentQso& b) { return a.timeStamp < b.timeStamp; };
        std::stable_sort(added.begin(), added.end(), earlier);
        QList<PersistentQso> merged;
        merged.reserve(m_qsos.size() + added.size());
        std::merge(std::make_move_iterator(m_qsos.begin()), std::make_move_iterator(m_qsos.end()),
                   std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
                   std::back_inserter(merged), earlier);
        m_qsos = std::move(merged);
        ++m_qsoEpoch;
        emit qsosReset();
    }
    setMerging(false);
    if (added.isEmpty())
        return 0;
    saveDocument();
    rescoreLog();
    emit qsosChanged();
    return int(added.size());
}
