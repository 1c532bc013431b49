#pragma once
// The behaviour of a computer-operated runner: it holds a frequency and calls CQ, picks one
// caller out of the pile-up, sends its call and the exchange, waits for the caller's exchange,
// sends "TU" and calls CQ again; it repeats on request, answers queries, drops a caller that
// keeps asking, moves when another runner defends the frequency and closes down after its
// quota of QSOs.
#include <QList>

#include "practice/SimulatedStation.h"

class PracticeRunRole : public PracticeStationRoleDelegate {
public:
    enum State : qint64 { QRV = 0, CALLING_CQ = 1, WAITING_FOR_CALLER = 2, WAITING_FOR_EXCHANGE = 3, GOING_QRT = 4 };
    struct PileupEntry {
        PracticeMessagePtr message;
        bool complete = false;
    };

    explicit PracticeRunRole(SimulatedStation& cqStation);
    ~PracticeRunRole() override;

    qint64 role() const override { return PracticeRole::Run; }
    bool isQRV() const override { return m_qsoState == QRV; }
    bool inQSO() const override { return m_inQSO; }
    bool shouldQSY() const override { return m_shouldQSY; }
    bool shouldQRT() const override { return m_shouldQRT; }
    quint64 qsyDelay() const override { return 0; }
    std::optional<double> qsyWaitTime() const override { return std::nullopt; }
    QString qsoStateString() const override;
    QString className() const override { return QStringLiteral("PracticeRunRole"); }
    void reset() override { reset(true); }
    void reset(bool startCalling);
    bool handleMessage(const PracticeMessagePtr& item, SimulatedStation& station) override;
    void messageCompleted(const PracticeMessagePtr& item, SimulatedStation& station) override;
    void shutdownStation(SimulatedStation&) override
    {
        invalidateTimer();
        m_pileupCallers.clear();
        m_lastSentMessages.clear();
    }
    quint64 findFrequency(SimulatedStation& station, QVariantMap& userInfo) override;
    void stationMovedToFrequency(SimulatedStation&, quint64, const QVariantMap&) override {}

    void startCQing();
    PracticeMessagePtr choosePileupWinner();
    void handleMessageHisCall(const PracticeMessagePtr& item, SimulatedStation& station);
    void handleMessageExchange(const PracticeMessagePtr& item, SimulatedStation& station);
    void startTimer();
    void invalidateTimer();
    static QString cqText(const QString& call, quint64 r);

    qint64 qsoState() const { return m_qsoState; }
    void setQsoState(qint64 s) { m_qsoState = s; }
    qint64 pileupWinnerType() const { return m_pileupWinnerType; }
    void setPileupWinnerType(qint64 t) { m_pileupWinnerType = t; }
    QList<PileupEntry>& pileupCallers() { return m_pileupCallers; }
    QString currentQsoCall() const { return m_currentQsoCall; }
    quint64 totalQSOs() const { return m_totalQSOs; }
    quint64 qsosWithoutID() const { return m_qsosWithoutID; }
    quint64 maxQSOsWithoutID() const { return m_maxQSOsWithoutID; }
    quint64 numAgainsSeen() const { return m_numAgainsSeen; }
    bool forceIDAtNextChance() const { return m_forceIDAtNextChance; }
    const QList<MessageQueueItemPtr>& lastSentMessages() const { return m_lastSentMessages; }
    // The winner type for a draw v (1..100) with "PracticeCallBackProbability" p.
    static qint64 winnerTypeFor(quint64 v, qint64 p, qint64 previous);

private:
    void p_log(const QString& text);

    SimulatedStation& m_station;
    bool m_shouldQRT = false;
    bool m_shouldQSY = false;
    bool m_inQSO = false;
    bool m_forceIDAtNextChance = false;
    QList<MessageQueueItemPtr> m_lastSentMessages;
    QString m_currentQsoCall;
    qint64 m_qsoState = QRV;
    quint64 m_qsosWithoutID = 0;
    quint64 m_maxQSOsWithoutID = 0;
    quint64 m_totalQSOs = 0;
    quint64 m_numAgainsSeen = 0;
    SimTaskRef m_timeoutTimer;
    double m_preCQDelay = 0;
    QList<PileupEntry> m_pileupCallers;
    qint64 m_pileupWinnerType = 3;
};
