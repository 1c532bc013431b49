#pragma once
// Least forms of the log's time and rate trackers and its window hooks; the
// tracking windows and the log window replace them.
#include <QDateTime>
#include <QList>
#include <QString>

#include "log/LogRecords.h"

class TimeTracker {
public:
    void reset(const ContestEvent& event, const QList<MandatoryOffPeriod>& offPeriods)
    {
        m_event = event;
        m_offPeriods = offPeriods;
        m_status.clear();
        m_lastQso = {};
        m_resetCount++;
    }
    void didCommitQso(const QDateTime& t)
    {
        m_lastQso = t;
        if (m_event.startDate.isValid() && t < m_event.startDate)
            m_status = QStringLiteral("== QSO before Start Date ==");
        else if (m_event.startDate.isValid() && t > m_event.endDate())
            m_status = QStringLiteral("== QSO beyond end date ==");
        else if (isInMandatoryOffPeriod(t))
            m_status = QStringLiteral("== QSO in mandatory off period ==");
        else
            m_status.clear();
        m_commits++;
    }
    void updateLastOffPeriod() {}
    // One "OFFTIME:" line per recorded off period; the least form records none.
    void appendOfftimesToCabrillo(QString& text) const { Q_UNUSED(text); }
    bool isInMandatoryOffPeriod(const QDateTime& t) const
    {
        if (!m_event.startDate.isValid())
            return false;
        for (const MandatoryOffPeriod& p : m_offPeriods) {
            const QDateTime a = m_event.startDate.addMSecs(qint64(p.start * 1000));
            const QDateTime b = a.addMSecs(qint64(p.duration * 1000));
            if (t > a && t < b)
                return true;
        }
        return false;
    }
    QString status() const { return m_status; }
    int commitCount() const { return m_commits; }
    int resetCount() const { return m_resetCount; }

private:
    ContestEvent m_event;
    QList<MandatoryOffPeriod> m_offPeriods;
    QString m_status;
    QDateTime m_lastQso;
    int m_commits = 0;
    int m_resetCount = 0;
};

class RateTracker {
public:
    bool isUpdatingRates() const { return m_updating; }
    void setUpdatingRates(bool on) { m_updating = on; }
    void updatePerBandCumulativeRates() { m_cumulativeUpdates++; }
    int cumulativeUpdates() const { return m_cumulativeUpdates; }

private:
    bool m_updating = false;
    int m_cumulativeUpdates = 0;
};

// What the log asks of its window and panels; no-ops until the window exists.
class LogWindowHooks {
public:
    virtual ~LogWindowHooks() = default;
    virtual void select() {} // back to the entry line
    virtual void makeLogWindowKey() {}
    virtual void resetTableFilterAndSortNewestFirst() {}
    virtual void updatePassInformation(const QsoRecord&) {}
    virtual void updateChecksheets(const QsoRecord&, bool rebuild) {}
    virtual void resetChecksheets() {}
    virtual void refreshChecksheets() {}
    virtual void beep() {}
    virtual void scorePanelUpdate() {}
};
