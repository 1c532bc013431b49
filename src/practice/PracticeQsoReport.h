#pragma once
// The record of the operator's current QSO on one radio: the role it began in, the calls the
// operator sent, how often each message number went out and, once the QSO ended, who was
// calling. A logged QSO is judged from it.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "practice/PracticeStationUtils.h"

class Exchange;
class SimulatedStation;

class PracticeQsoReport {
public:
    PracticeQsoReport(qint64 role, qint64 radio);

    qint64 role() const { return m_role; }
    qint64 radio() const { return m_radio; }
    QDateTime qsoStartTime() const { return m_start; }
    QDateTime qsoEndTime() const { return m_end; }
    const QrzStations& qrzStations() const { return m_qrzStations; }
    const QStringList& sentCallsigns() const { return m_sentCalls; }

    void addSentCall(const QString& call) { m_sentCalls << call; }
    void addTransmittedMessageID(qint64 messageID) { m_counts[messageID] += 1; }
    // Freezes the callers and the end time.
    void endQSOWithCallers(const QrzStations& callers);

    quint64 numberOfMessagesOfTypes(const QList<qint64>& types, bool invert = false) const;
    quint64 numberOfBeginQso() const { return numberOfMessagesOfTypes({60, 62}); }
    quint64 numberOfCallAgain() const { return numberOfMessagesOfTypes({21}); }
    quint64 numberOfAgain() const { return numberOfMessagesOfTypes({7, 8}); }
    quint64 numberOfHisCall() const { return numberOfMessagesOfTypes({5, 22, -5}); }
    quint64 numberOfMyCall() const { return numberOfMessagesOfTypes({4}); }
    quint64 numberOfExchange() const { return numberOfMessagesOfTypes({2, 22, -5, 50}); }
    quint64 numberOfLog() const { return numberOfMessagesOfTypes({61, 26, -4, 50}); }
    quint64 numberOfOthers() const
    {
        return numberOfMessagesOfTypes({60, 21, 7, 8, 5, 2, 61, 26, 4, 1, 52, 53, 10, -3}, true);
    }

    // The verdict on a logged QSO: statistics and sent calls when the settings ask for them,
    // "Bad call: …" and "Bad exch: …" when the log differs from what the caller sent; empty
    // when everything is right and both settings are off.
    QString reportForClosestStation(const SimulatedStation& caller, double effectivePitch,
                                    const Exchange& receivedExchange, const QString& sentExchange,
                                    const QString& originalSentExchange) const;

private:
    qint64 m_role;
    qint64 m_radio;
    QDateTime m_start;
    QDateTime m_end;
    QrzStations m_qrzStations;
    QStringList m_sentCalls;
    QHash<qint64, quint64> m_counts;
};
using PracticeQsoReportPtr = std::shared_ptr<PracticeQsoReport>;
