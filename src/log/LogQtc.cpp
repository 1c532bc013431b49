// The log's QTC records: reading the stored series, storing and deleting a series with the
// did-QTC flags of the QSOs it reports, and the rules' view of the series.
#include <algorithm>

#include "log/Log.h"
#include "log/QtcSeriesController.h"
#include "log/Score.h"
#include "platform/Error.h"

const QList<QtcSeriesRecord>& Log::fetchQtcSeries()
{
    // The list read replaces the old one even when the load fails, and the generation number rises
    // either way, so it counts replacements and not successes.
    QList<QtcSeriesRecord> series;
    QLError error;
    if (!m_store.loadQtcSeries(series, &error))
        p_reportFailure(error); // "Unable to fetch items named QtcSeries from your log"
    m_qtcSeries = std::move(series);
    ++m_qtcSeriesGeneration;
    return m_qtcSeries;
}

void Log::p_openQtcRecords()
{
    QList<QtcSeriesRecord> series;
    QLError error;
    // A closed store is not an error: nothing is read or reported, and the series list ends up
    // empty.
    const bool read = m_store.isOpen() && m_store.loadQtcSeries(series, &error);
    if (!read && m_store.isOpen())
        p_reportFailure(error);
    m_qtcSeries = std::move(series);
    ++m_qtcSeriesGeneration;
    // A did-QTC flag without a stored QTC is what a series open at a crash left behind (or an
    // older program wrote): the QSO was never reported.
    if (read) {
        // Runs only after a good read. After a failed one the list may lack series, and the flags
        // of QSOs that were reported would be cleared.
        QSet<QUuid> reported;
        for (const QtcSeriesRecord& s : std::as_const(m_qtcSeries))
            for (const QtcRecord& r : s.qtcs)
                if (!r.qsoIdentifier.isNull())
                    reported.insert(r.qsoIdentifier);
        QList<int> cleared;
        for (int i = 0; i < m_qsos.size(); ++i)
            if (m_qsos.at(i).didQtc() && !reported.contains(m_qsos.at(i).identifier))
                cleared.append(i);
        if (!cleared.isEmpty()) {
            QLError e;
            // The store is changed first, on copies of the QSOs; the log's own list follows only
            // once that went through. If it fails, the flags in memory stay as they were.
            const bool ok = p_commitChange(
                [&](QLError* err) {
                    for (int i : std::as_const(cleared)) {
                        PersistentQso q = m_qsos.at(i);
                        q.setDidQtc(false);
                        if (!m_store.updateQso(q, err))
                            return false;
                    }
                    return true;
                },
                &e);
            if (ok) {
                for (int i : std::as_const(cleared)) {
                    PersistentQso q = m_qsos.at(i);
                    q.setDidQtc(false);
                    p_replaceQso(i, q);
                }
            } else {
                p_reportFailure(e);
            }
        }
    }
    if (isWAEDCContest()) {
        auto controller = std::make_shared<QtcSeriesController>(*this);
        // The new controller takes over the transmit radio before the old one is released by the
        // assignment below.
        if (m_qtcController)
            controller->takeTransmitRadioFrom(*m_qtcController);
        m_qtcController = std::move(controller);
    } else {
        m_qtcController.reset();
        setQtcEligibility(nullptr);
    }
}

void Log::setQtcEligibility(std::shared_ptr<const QtcEligibility> eligibility)
{
    m_context.qtcEligibility = std::move(eligibility);
    p_publish();
}

// True means that the QSO was found, also when its flag already had the wanted value.
bool Log::setQsoDidQtc(const QUuid& identifier, bool did)
{
    for (int i = 0; i < m_qsos.size(); ++i) {
        if (m_qsos.at(i).identifier != identifier)
            continue;
        setQsoDidQtcAt(i, did);
        return true;
    }
    return false;
}

void Log::setQsoDidQtcAt(int index, bool did)
{
    if (index < 0 || index >= m_qsos.size() || m_qsos.at(index).didQtc() == did)
        return;
    PersistentQso q = m_qsos.at(index);
    q.setDidQtc(did);
    p_replaceQso(index, q);
}

// Writes the series and the QSOs it reports in one change. The QSOs go out as they stand in
// memory, so their did-QTC flags must have been set before the call. Received QTCs have no QSO
// identifier and touch no QSO.
bool Log::storeQtcSeries(QtcSeriesRecord& series, QLError* error)
{
    QSet<QUuid> ids;
    for (const QtcRecord& r : std::as_const(series.qtcs))
        if (!r.qsoIdentifier.isNull())
            ids.insert(r.qsoIdentifier);
    // The store works on a copy, so a failed change leaves the caller's record as it was; on
    // success the caller gets the stored one back.
    QtcSeriesRecord stored = series;
    const bool ok = p_commitChange(
        [&](QLError* e) {
            if (!m_store.insertQtcSeries(stored, e))
                return false;
            for (const PersistentQso& q : std::as_const(m_qsos))
                if (ids.contains(q.identifier) && !m_store.updateQso(q, e))
                    return false;
            return true;
        },
        error);
    if (!ok)
        return false;
    series = stored;
    m_qtcSeries.append(stored);
    ++m_qtcSeriesGeneration;
    // The snapshot is refilled before the publish, and the score is updated last, from a log that
    // already holds the series.
    p_fillQtcSnapshot();
    p_publish();
    m_score->update(*this); // the QTCs count in the score
    return true;
}

bool Log::deleteQtcSeries(qint64 rowId, QLError* error)
{
    const auto it = std::find_if(m_qtcSeries.cbegin(), m_qtcSeries.cend(),
                                 [rowId](const QtcSeriesRecord& s) { return s.rowId == rowId; });
    if (it == m_qtcSeries.cend())
        return failWith(error, QStringLiteral("Unable to delete the QTC series"),
                        QStringLiteral("The series is not in the log."));
    QSet<QUuid> ids;
    for (const QtcRecord& r : it->qtcs)
        if (!r.qsoIdentifier.isNull())
            ids.insert(r.qsoIdentifier);
    // Positions in m_qsos, found once and used twice: for the rows in the store and, after the
    // change went through, for the list in memory. The list must keep its order in between.
    QList<int> freed;
    for (int i = 0; i < m_qsos.size(); ++i)
        if (ids.contains(m_qsos.at(i).identifier))
            freed.append(i);
    const bool ok = p_commitChange(
        [&](QLError* e) {
            if (!m_store.deleteQtcSeries(rowId, e))
                return false;
            for (int i : std::as_const(freed)) {
                PersistentQso q = m_qsos.at(i);
                q.setDidQtc(false);
                if (!m_store.updateQso(q, e))
                    return false;
            }
            return true;
        },
        error);
    if (!ok)
        return false;
    m_qtcSeries.erase(it);
    ++m_qtcSeriesGeneration;
    for (int i : std::as_const(freed)) {
        PersistentQso q = m_qsos.at(i);
        q.setDidQtc(false);
        p_replaceQso(i, q);
    }
    p_fillQtcSnapshot();
    p_publish();
    m_score->update(*this);
    return true;
}

// Rebuilds the rules' copy of the series in full. A sent QTC's QSO identifier is turned into a row
// id; the table for that is filled only if some QTC names a QSO, so a log of received series alone
// costs no pass over the QSOs.
void Log::p_fillQtcSnapshot()
{
    QHash<QUuid, qint64> rows;
    bool anyReported = false;
    for (const QtcSeriesRecord& s : std::as_const(m_qtcSeries))
        for (const QtcRecord& r : s.qtcs)
            anyReported = anyReported || !r.qsoIdentifier.isNull();
    if (anyReported) {
        rows.reserve(m_qsos.size());
        for (const PersistentQso& q : std::as_const(m_qsos))
            rows.insert(q.identifier, q.rowId);
    }
    m_context.qtcSeries.clear();
    m_context.qtcSeries.reserve(m_qtcSeries.size());
    for (const QtcSeriesRecord& s : std::as_const(m_qtcSeries)) {
        LoggedQtcSeries series;
        series.frequency = s.frequency;
        series.mode = s.mode;
        series.receivedByCall = s.receivedByCall;
        series.sentByCall = s.sentByCall;
        series.seriesCount = s.seriesCount;
        series.seriesNumber = s.seriesNumber;
        series.timeStamp = s.timeStamp;
        for (const QtcRecord& r : s.qtcs) {
            LoggedQtc qtc;
            qtc.qsoCall = r.qsoCall;
            qtc.qsoHourMinute = r.qsoHourMinute;
            qtc.qsoSerial = r.qsoSerial;
            // 0 stands for a received QTC and also for a QSO that is not in the log, as value()
            // gives 0 for a missing key.
            qtc.qsoRowId = r.qsoIdentifier.isNull() ? 0 : rows.value(r.qsoIdentifier);
            series.qtcs.append(qtc);
        }
        m_context.qtcSeries.append(std::move(series));
    }
    // Stable, so series with equal time stamps keep the order of m_qtcSeries.
    std::stable_sort(m_context.qtcSeries.begin(), m_context.qtcSeries.end(),
                     [](const LoggedQtcSeries& a, const LoggedQtcSeries& b) { return a.timeStamp < b.timeStamp; });
}
