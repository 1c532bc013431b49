/*
 * Declares a station role that runs one contact as a state machine. The station drives it through
 * the overridden delegate methods: messages enter at handleMessage and messageCompleted, moves at
 * findFrequency and stationMovedToFrequency. The const overrides hand back what the role has
 * decided, as plain reads of its fields. Those fields are the shared state: m_qsoState holds the
 * step reached, while separate flags, optionals and two timer handles carry the rest, so a change
 * of step has to keep them in agreement.
 */
#pragma once
// The behaviour of a computer-operated caller: it tunes to a runner it may call, waits for its
// CQ or the end of its QSO, sends its call, checks what the runner sends back (correcting a
// wrong copy, calling again on a partial one), exchanges, answers queries and requests to
// change frequency, gives up when the QSO stalls and moves on after "TU".
#include <QHash>
#include <QObject>
#include <memory>

#include "model/WeightedObjectGenerator.h"
#include "practice/SimulatedStation.h"

// A forward declaration is enough here because the header names this type only by reference; code
// that reads its members needs the full definition.
struct Notification;

class PracticeSearchAndPounceRole : public PracticeStationRoleDelegate {
public:
    // The enumerators are unscoped with a qint64 base, so they convert silently to the qint64 that
    // m_qsoState, setQsoState and stateName use. Nothing stops a number outside 0 to 7 from being
    // stored there.
    enum State : qint64 {
        QRV = 0,
        WAITING_TO_SEND_FIRST_CALL = 1,
        WAITING_TO_SEND_CALL = 2,
        WAITING_FOR_MY_CALL = 3,
        WAITING_TO_SEND_EXCHANGE = 4,
        WAITING_FOR_ACKNOWLEDGE = 5,
        WAITING_FOR_QRG_FILL = 6,
        GOING_QRT = 7
    };

    explicit PracticeSearchAndPounceRole(SimulatedStation& station);
    ~PracticeSearchAndPounceRole() override;

    qint64 role() const override { return PracticeRole::SearchAndPounce; }
    // Readiness comes from m_qsoState but inQSO comes from its own flag, so the two can disagree
    // if a path updates one and not the other.
    bool isQRV() const override { return m_qsoState == QRV; }
    bool inQSO() const override { return m_inQSO; }
    bool shouldQSY() const override { return m_shouldQSY; }
    bool shouldQRT() const override { return m_shouldQRT; }
    quint64 qsyDelay() const override { return m_qsyDelay; }
    std::optional<double> qsyWaitTime() const override { return m_qsyWaitTime; }
    QString qsoStateString() const override { return stateName(m_qsoState); }
    static QString stateName(qint64 state);
    QString className() const override { return QStringLiteral("PracticeSearchAndPounceRole"); }
    void reset() override;
    // The two flags before cancelSending are adjacent bools, so swapping them at a call site
    // compiles without complaint. Leaving out the last argument passes true.
    void resetStation(SimulatedStation& station, const QString& reason, bool shouldQSY, bool shouldQRT,
                      bool cancelSending = true);
    bool handleMessage(const PracticeMessagePtr& item, SimulatedStation& station) override;
    void messageCompleted(const PracticeMessagePtr& item, SimulatedStation& station) override;
    void shutdownStation(SimulatedStation& station) override;
    quint64 findFrequency(SimulatedStation& station, QVariantMap& userInfo) override;
    void stationMovedToFrequency(SimulatedStation& station, quint64 hertz, const QVariantMap& userInfo) override;

    bool handleStartOfMessage(const PracticeMessagePtr& item, SimulatedStation& station);
    bool handleCQ(const PracticeMessagePtr& item, SimulatedStation& station);
    bool handleHisCall(const PracticeMessagePtr& item, SimulatedStation& station);
    bool handleExchange(const PracticeMessagePtr& item, SimulatedStation& station);
    bool handleAcknowledge(const PracticeMessagePtr& item, SimulatedStation& station);
    bool handleQSY(const PracticeMessagePtr& item, SimulatedStation& station, const QString& action);
    bool handleCallCorrection(const PracticeMessagePtr& item, SimulatedStation& station);
    bool possiblyResendCall(const PracticeMessagePtr& item, SimulatedStation& station);
    bool resendLastMessage(const PracticeMessagePtr& item, SimulatedStation& station);
    bool handleCallQuery(const PracticeMessagePtr& item, SimulatedStation& station);
    bool handlePartialExchangeQuery(const PracticeMessagePtr& item, SimulatedStation& station);
    bool possiblySendQueryForStation(SimulatedStation& station);
    void possiblyStartQsoTimerForStation(SimulatedStation& station);
    void startWatchdogTimer(SimulatedStation& station);
    void runnerWillQSY(const Notification& notification);
    // The query text for a draw r (0..99).
    static QString queryText(quint64 r);

    qint64 qsoState() const { return m_qsoState; }
    // Assigns the state alone: m_inQSO, the stored call and both timers stay as they were, so the
    // calling code must bring them into line.
    void setQsoState(qint64 s) { m_qsoState = s; }
    QString currentQsoCall() const { return m_currentQsoCall; }
    std::optional<quint64> qsyFrequency() const { return m_qsyFrequency; }
    void setQsyFrequency(std::optional<quint64> f) { m_qsyFrequency = f; }
    void setQsyWaitMinutes(quint64 m) { m_qsyWaitMinutes = m; }
    void setPendingQsyFrequency(std::optional<quint64> f) { m_pendingQsyFrequency = f; }
    quint64 queriesSent() const { return m_queriesSent; }
    bool resendingCallAllowed() const { return m_resendingCallAllowed; }
    bool needsCallCorrection() const { return m_needsCallCorrection; }
    // The handle is tested before it is used because it may be empty. A handle that is set but
    // whose task is no longer pending also gives false.
    bool qsoTimerRunning() const { return m_qsoTimeout && m_qsoTimeout->isPending(); }
    bool watchdogRunning() const { return m_watchdog && m_watchdog->isPending(); }
    MessageQueueItemPtr lastSentMessage() const { return m_lastSentMessage; }

private:
    bool p_handleState(const PracticeMessagePtr& item, SimulatedStation& station);
    bool p_waitingToSendCall(const PracticeMessagePtr& item, SimulatedStation& station, bool sentCallPreviously);
    void p_send(SimulatedStation& station, const MessageQueueItemPtr& message, bool replays);
    void p_observeQsy();
    void p_stopObservingQsy();
    bool p_fromCurrent(const PracticeMessagePtr& item) const;

    // Held by reference, so the station must outlive the role, and the role cannot be assigned or
    // pointed at another station.
    SimulatedStation& m_station;
    bool m_shouldQSY = false;
    bool m_shouldQRT = false;
    bool m_inQSO = false;
    bool m_heardPartialCall = false;
    bool m_needsCallCorrection = false;
    bool m_resendingCallAllowed = true;
    bool m_allowReplays = true;
    quint64 m_qsyDelay = 0;
    std::optional<double> m_qsyWaitTime;
    // An empty optional means no frequency is set, which stays distinct from a stored 0. Setting
    // m_pendingQsyFrequency does not touch this field.
    std::optional<quint64> m_qsyFrequency;
    MessageQueueItemPtr m_lastSentMessage;
    // QHash::insert replaces the value under an existing key, so inserting again keeps just the
    // newer message for that key.
    QHash<qint64, PracticeMessagePtr> m_lastMessagesFromRunner;
    QString m_currentQsoCall;
    qint64 m_qsoState = QRV;
    quint64 m_qsyWaitMinutes = 0;
    std::optional<quint64> m_pendingQsyFrequency;
    quint64 m_queriesSent = 0;
    SimTaskRef m_watchdog;
    SimTaskRef m_qsoTimeout;
    WeightedGenerator<qint64> m_qsyResponseGen;
    WeightedGenerator<qint64> m_exchangeResponseGenLid1;
    WeightedGenerator<qint64> m_exchangeResponseGenLid2;
    // Owned by the role and deleted with it. Qt drops a connection when its receiver or context
    // object is destroyed, so connections tied to this object end when it is released.
    std::unique_ptr<QObject> m_qsyObserver;
};
