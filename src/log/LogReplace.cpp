// A whole-log replacement in one change of the store (the Cabrillo import).
#include <algorithm>

#include "log/Log.h"
#include "log/LogContents.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

bool Log::replaceContents(LogContents contents, QLError* error)
{
    // Taken over, not copied: a large import holds its QSO list once.
    QList<PersistentQso> qsos = std::move(contents.qsos);
    // An imported file is normally in time order already: no sort (and no copies) then.
    const auto earlier = [](const PersistentQso& a, const PersistentQso& b) { return a.timeStamp < b.timeStamp; };
    if (!std::is_sorted(qsos.cbegin(), qsos.cend(), earlier))
        std::stable_sort(qsos.begin(), qsos.end(), earlier);
    // QSOs without an identifier get new ones, random as ever, handed out in ascending order
    // down the list: the store's identifier index then grows at its end, page after page, not
    // at random places all over a file the size of the log.
    QList<QUuid> fresh;
    for (PersistentQso& q : qsos) {
        q.rowId = 0;
        if (q.identifier.isNull())
            fresh << QUuid::createUuid();
    }
    std::sort(fresh.begin(), fresh.end());
    qsizetype next = 0;
    for (PersistentQso& q : qsos)
        if (q.identifier.isNull())
            q.identifier = fresh.at(next++);
    const bool wae = isWAEDCContest();
    const bool wasStable = m_logIsStable;
    m_logIsStable = false;
    const bool ok = p_commitChange(
        [&](QLError* e) {
            if (!m_store.deleteAllQsos(e) || (wae && !m_store.deleteAllQtcSeries(e)) ||
                !m_store.writeSummary(contents.summary, e) || !m_store.writeCategory(contents.category, e) ||
                !m_store.writeMe(contents.me, e) || !m_store.writeContestEvent(contents.event, e) ||
                !m_store.deleteAllOperators(e))
                return false;
            for (const Operator& op : contents.operators)
                if (!m_store.addOperator(op, e))
                    return false;
            return m_store.insertQsos(qsos, e);
        },
        error);
    if (!ok) {
        m_logIsStable = wasStable;
        return false;
    }
    m_rules->reset();
    m_category = contents.category;
    m_event = contents.event;
    m_me = contents.me;
    m_summary = contents.summary;
    m_qsos = std::move(qsos);
    ++m_qsoEpoch;
    emit qsosReset();
    m_previousRunSentSerial.clear();
    m_previousPounceSentSerial.clear();
    m_operating->clearEntryLines();
    m_refusedQtcCalls.clear();
    if (wae)
        p_openQtcRecords();
    m_stationNamesDirty = true;
    UserDefaults::standard().setBool(QStringLiteral("DoNotSuspectTimeStamp"), false);
    configureEntryControllers();
    p_publish();
    m_logIsStable = true;
    emit qsosChanged();
    return true;
}
