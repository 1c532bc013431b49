#pragma once
// The operator's own station on the simulated band, one per radio: its frequencies follow the
// radio and what it sends is given to it (by the message engine in the program, by a script in
// tests) rather than chosen by a role. It is heard and hears like any station, collects the
// stations calling it, turns the engine's messages into simulator messages, tells the engine
// when a whole message has been keyed and keeps the report from which a logged QSO is judged.
#include <QHash>

#include "messages/MessageQueueItem.h"
#include "practice/PracticeQsoReport.h"
#include "practice/SimulatedStation.h"

// What the operator's station needs of the logger: the entry line, the transmit focus and the
// message engine. The hub's program installs one; without it the station keys what it is given
// and tells nobody.
class PracticeOperatorLink {
public:
    virtual ~PracticeOperatorLink() = default;
    // The call in the entry line of the log's transmit focus.
    virtual QString hisCall() const = 0;
    // 0 run, 1 pounce.
    virtual qint64 transmitFocus() const = 0;
    // The engine's text for a message number (its exchange for 2, its TU for 23 ...).
    virtual QString messageText(qint64 messageID) const = 0;
    virtual void didEndTransmittingMessage(const MessageQueueItemPtr& item) = 0;
    virtual void cacheSentCall(const QString& call, int radio) = 0;
    // A message the simulator cannot key: the status line, then all sending stops.
    virtual void refuseMessage(const QString& statusLine) = 0;
};

class PracticeTransmitterStation : public SimulatedStation {
public:
    PracticeTransmitterStation(const QString& call, quint64 band, qint64 mode, int radio);

    bool isUserStation() const override { return true; }
    qint64 radio() const override { return m_radio; }
    QString className() const override { return QStringLiteral("PracticeTransmitterStation"); }
    // 1 run, 2 search and pounce: from the transmit focus (1T1R, 1T2R) or the radio's submode
    // (2T2R); a test without a link sets it.
    qint64 role() const override;
    void setRole(qint64 role) { m_role = role; }
    bool inQSO() const override { return m_inQSO; }
    // A QSO of the operator starts or ends: the saw-tooth count and the caller limit follow.
    void markQsoStarted();
    void markQsoComplete();

    void startStation() override;
    // Reads the radio's frequencies again.
    void updateFrequenciesFromRadio();
    void handleMessage(const PracticeMessagePtr& item) override;
    // Keys a message of the given number and text in the station's role.
    MorseOpcodeRef transmit(qint64 messageID, const QString& text, const QVariantMap& info = {});

    // The message engine's item, turned into the simulator's messages and keyed.
    void transmitMessage(const MessageQueueItemPtr& item);
    // The entry line's call changed: a call being keyed follows it as far as the source allows.
    void updateSentCall(const QString& call);
    // A QSO was logged; with none of its exchange left to log, a new report begins.
    void qsoWasLoggedFor(const QString& call, quint64 remainingQSOs);
    PracticeQsoReportPtr report() const { return m_report; }
    MorseOpcodeRef currentSentCallOpcode() const { return m_currentSentCall; }

    bool operationComplete(MorseSource& source, const MorseOpcodeRef& opcode, uint64_t flags,
                           uint64_t bus) override;

    static PracticeOperatorLink* link();
    static void setLink(PracticeOperatorLink* link);

private:
    void p_newReport();
    MorseOpcodeRef p_send(qint64 messageID, const QString& text, const MessageQueueItemPtr& completion,
                          const QVariantMap& info = {});
    void p_sendUnchanged(const MessageQueueItemPtr& item);
    void p_sendCall(const MessageQueueItemPtr& completion, bool withCompletion);

    int m_radio = 0;
    qint64 m_role = PracticeRole::Run;
    bool m_inQSO = false;
    PracticeQsoReportPtr m_report;
    MorseOpcodeRef m_currentSentCall;
    // The engine's item each keyed piece completes, by the piece's message.
    QHash<const MessageQueueItem*, MessageQueueItemPtr> m_completion;
};
