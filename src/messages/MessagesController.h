#pragma once
// The message engine: every transmission of a stored or built message text goes through it by
// message identifier. It decides whether a request is sent, queued or dropped, builds the text
// from the log's messages, keeps the first-in first-out queue, hands each item to the CW keyer,
// the voice keyer, the radio's data path or the simulator, hears the ends, logs the QSO where the
// message says so, repeats beacon and alternating CQs and chooses radios and audio in two-radio
// operation. Main thread only; every wait is a timer of the shared clock.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <QColor>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include "messages/MessageOutputs.h"
#include "messages/MessageQueueItem.h"

class Log;
class OperatingPosition;
class QsoEntryController;
struct MorseMessage;

// A message's source before expansion: its text and, for stored messages, the record's label.
struct MessageSource {
    QString text;
    QString label;
    bool byRecord = false; // looked up by record (the QRG label rule applies)
};

class MessagesController : public QObject {
    Q_OBJECT
public:
    MessagesController(QObject* parent = nullptr);
    ~MessagesController() override;

    // The program's engine, created on first use.
    static MessagesController* sharedMessagesController();
    // The contest rules read the sent-exchange text ("&") of the program's engine.
    static void installAsRulesSentExchangeText();

    // Wiring. Any of them may be absent: nothing is sent there.
    // The operating position of the current log (its lines, focus and message sequencing).
    void setPositionProvider(std::function<OperatingPosition*()> provider) { m_positionProvider = std::move(provider); }
    void setRadio(MessageRadioLink* radio) { m_radio = radio; }
    void setCwKeyer(CwKeyerOutput* keyer) { m_cw = keyer; }
    void setVoiceKeyer(int radio, VoiceKeyerOutput* keyer) { m_voice[radio == 1 ? 1 : 0] = keyer; }
    void setPractice(PracticeOutput* practice) { m_practice = practice; }
    void setApp(MessageAppLink* app) { m_app = app; }
    // The wait of stop for the keyer's PTT tail (milliseconds); blocks the calling thread.
    void setTailWait(std::function<void(int)> wait) { m_tailWait = std::move(wait); }
    OperatingPosition* position() const { return m_positionProvider ? m_positionProvider() : nullptr; }
    Log* log() const;
    CwKeyerOutput* cwKeyer() const { return m_cw; }
    VoiceKeyerOutput* voiceKeyer(int radio) const { return m_voice[radio == 1 ? 1 : 0]; }
    MessageAppLink* app() const { return m_app; }

    // Requests.
    void sendMessage(qint64 id);
    void sendFunctionKeyMessage(qint64 tag);
    void sendBeginQsoMessage();
    void sendEndQsoMessage();
    void sendHisCallAndExchangeMessages() { sendMessage(22); }
    void sendExchangeAndLogit() { sendMessage(50); }
    void sendShortAcknowledgeMessageAndLogit() { sendMessage(26); }
    void sendAcknowledgeMessageAndLogit() { sendMessage(23); }
    void sendHisCallAndAcknowledgeMessagesAndLogit() { sendMessage(24); }
    void sendSerialNumber() { sendMessage(28); }
    void repeatExchange() { sendMessage(64); }
    void sendMagicMessageRunNoCall() { sendMessage(-6); }
    void sendMagicMessageRunExchange() { sendMessage(-5); }
    void sendMagicMessageRunFinish() { sendMessage(-4); }
    void sendMagicMessagePounceCall() { sendMessage(-3); }
    void sendMagicMessagePounceExchange() { sendMessage(-2); }
    void sendMagicMessagePounceFinish() { sendMessage(-1); }
    void winkeyerDidButtonPress(qint64 button);
    void sendQtc(const QString& text);
    // The transmit radio (0 radio 1, 1 radio 2).
    int transmitRadioIndex() const { return p_transmitRadio(); }
    void stopTransmitting();

    // Queries.
    bool queueIsEmpty() const { return m_queue.isEmpty(); }
    bool canSendMessages() const { return true; }
    bool messageIsTransmitting() const;
    bool messageIsTransmittingOrDelayed() const;
    bool shouldSendPounceMessage() const;
    int currentMode(qint64 id) const;
    MessageSource morseMessageForMessageID(qint64 id) const;
    MessageSource voiceSynthMessageForMessageID(qint64 id) const;
    MessageSource dataMessageForMessageID(qint64 id) const;
    QString messageForID(qint64 id) const;
    QString getCwMessage(qint64& id);
    MessageQueueItemPtr getCWMessageItem(const QString& text, qint64 id, bool allowPadding) const;
    bool willLog(const MessageQueueItemPtr& item) const;
    void cacheSentCall(const QString& call, int radio);
    void winkeyerDidEndSendingHisCall(const QString& call);
    QString sentCall(int radio) const { return m_sentCall[radio == 1 ? 1 : 0]; }
    void toggleTransmitRadio();
    void didEndTransmittingMessage(const MessageQueueItemPtr& item);
    void unqueueMessage();
    const QList<MessageQueueItemPtr>& queue() const { return m_queue; }
    MessageQueueItemPtr currentItem() const { return m_current; }

    // Text expansion.
    QString expandMessageNToken(const QString& text, int mode);
    QString expandSentExchangeToken(const QString& text);
    QString expandSentCallToken(const QString& text) const;
    QString expandReceivedNameToken(const QString& text) const;
    QString expandQSYFrequencyToken(const QString& text) const;
    QString possiblyInsertSentReport(const QString& text, bool forSpeech) const;
    QString expandSentSerialToken(const MessageQueueItemPtr& item) const;
    QString cutifySerial(const QString& serial, bool ignoreCut) const;
    QString expandedExchangeMessage(bool forSpeech);
    QString defineCallAgainMessage() const;
    double callAgainDelay();
    double cwMessageDuration(const QString& text) const;
    // The whole preparation of a text for an identifier and QSO mode (0 CW, 1 speech, 2/3 data);
    // id may become 54.
    QString prepareText(qint64& id, int mode);

    // Repeating CQs.
    int beaconState() const { return m_beaconState; } // 0 off, 1 on, -1 paused
    int cqMode() const { return m_cqMode; }
    QString CQModeString() const { return m_cqModeString; }
    QColor CQModeStringColor() const { return m_cqModeColor; }
    void turnOnBeaconCQ();
    void turnOffBeaconCQ();
    void pauseBeaconCQ();
    void changeBeaconCQState();
    void transmitBeaconCQ();
    double beaconCQDelay(int radio) const;
    void setCQMode(int mode);
    void turnOffAlternatingCQ();
    void startAlternatingCQ();
    void handleStartAlternatingCQ();
    void abortCQ();
    void abortRepeatCQ();
    void deleteNextMessageIfItsAltCQ(bool onlyIfCallEmpty);
    bool is2T2RRunAndPounce() const;
    bool alternatingIsAllowed() const;
    bool isNormalCQMode() const { return m_cqMode == 0 && m_beaconState == 0; }

    // Two radios.
    void setTransmitAudioRouting(const MessageQueueItemPtr& item);
    void setReceiveAudioRouting();
    bool examineNextQueueSentToSameRadio() const;
    void updateQueueStatusColors();
    QColor radioOneModeTextColor() const { return m_radioColor[0]; }
    QColor radioTwoModeTextColor() const { return m_radioColor[1]; }
    int keepAudioRouting() const { return m_keepAudioRouting; }
    void setKeepAudioRouting(int count) { m_keepAudioRouting = count; }

    // Delayed message armed for the moment a radio receives again.
    bool hasDelayedMessageID = false;
    qint64 delayedMessageID = 0;
    int whichRadio = 0;
    bool shouldAbortDelayedMessage = false;

    // Magic messages: the next message of the QSO from the entry line of the transmit focus.
    void doMagicMessage();
    struct RunOrPounce {
        bool isRun = true;
        bool isKeyboardLine = false;
        QsoEntryController* entry = nullptr;
    };
    RunOrPounce determineRunOrPounce() const;
    void doMagicMessageV1(const RunOrPounce& rp);
    void doMagicMessageV3(const RunOrPounce& rp);
    bool allFieldsAreValid(QsoEntryController* entry) const;

    // Plain colours of the labels.
    static QColor plainColor() { return QColor(); }
    static QColor orangeColor() { return QColor(255, 165, 0); }

signals:
    void queueStatusColorsChanged();
    void cqModeChanged();
    void itemStarted(const MessageQueueItemPtr& item);

private:
    // The busy rule: true when a request must be dropped while an item is current.
    bool p_dropWhileBusy(qint64 id) const;
    void p_sendCw(qint64 id);
    void p_sendVoice(qint64 id);
    void p_sendDvr(qint64 id, int radio);
    void p_sendSpeech(qint64 id, int radio);
    void p_sendData(qint64 id, int mode);
    void p_queue(const MessageQueueItemPtr& item);
    void p_handOver(const MessageQueueItemPtr& item);
    void p_startDelayed(const MessageQueueItemPtr& item, std::function<void()> start);
    void p_correctCall(const MessageQueueItemPtr& item);
    void p_plainEnd();
    void p_endCQModes(const MessageQueueItemPtr& item);
    void p_beaconEnd(const MessageQueueItemPtr& item);
    void p_alternatingEnd();
    void p_qsoEnd();
    void p_scheduleBeacon(double seconds);
    void p_radioEnd(const QString& kind);
    void p_walk(int r0, const MessageQueueItemPtr& item, bool anyQueued);
    int p_config() const;
    int p_submode(int radio) const;
    int p_keyboardFocus() const;
    int p_transmitFocus() const;
    int p_transmitRadio() const;
    bool p_practiceOn() const { return m_practice && m_practice->enabled(); }
    VoiceKeyerOutput* p_voiceKeyer(int radio) const { return m_voice[radio == 1 ? 1 : 0]; }
    QString p_recordText(qint64 number, int set) const; // set 0 CW, 1 voice, 2 data
    MessageSource p_record(qint64 number, int set) const;
    QString p_expandN(const QString& text, int mode, QSet<qint64>& active, int depth);
    QsoEntryController* p_lineForRadio(int radio) const;

    std::function<OperatingPosition*()> m_positionProvider;
    MessageRadioLink* m_radio = nullptr;
    CwKeyerOutput* m_cw = nullptr;
    std::array<VoiceKeyerOutput*, 2> m_voice{nullptr, nullptr};
    PracticeOutput* m_practice = nullptr;
    MessageAppLink* m_app = nullptr;
    std::function<void(int)> m_tailWait;

    QList<MessageQueueItemPtr> m_queue;
    MessageQueueItemPtr m_current;
    MessageQueueItemPtr m_dataItem, m_dvrItem;
    std::array<QString, 2> m_sentCall;
    QString m_qtcText;
    int m_cqMode = 0;
    int m_beaconState = 0;
    QString m_cqModeString;
    QColor m_cqModeColor;
    int m_keepAudioRouting = -1;
    std::array<QColor, 2> m_radioColor;
};
