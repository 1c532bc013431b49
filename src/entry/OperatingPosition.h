#pragma once
// The operating position of one log: its run and pounce entry lines, keyboard and transmit
// focus, the radio events that reach the lines, the sent-exchange prompt and the message
// sequencing. Each open log is a pair {Log, OperatingPosition}: callers ask the position for
// what happens on the lines and the log for what is stored; the log keeps the QSOs, records,
// rules and score and tells the position, by its signals, what changed there.
//
// The lines are children of the position (a line whose parent is a position works for its
// log). The position goes before its log. Main thread only.
#include <functional>
#include <memory>
#include <QColor>
#include <QObject>
#include <QString>

class Log;
class OperatingPositionRadioSink;
struct LearntQsos;
class QsoEntryController;
class TransientQso;

class OperatingPosition : public QObject {
    Q_OBJECT
public:
    // The lines take the log's sent exchange and learn its exchanges; run has both focuses.
    explicit OperatingPosition(Log& log, QObject* parent = nullptr);
    ~OperatingPosition() override;

    Log& log() const { return m_log; }
    // The operating position over a log (a log has at most one), or null.
    static OperatingPosition* forLog(const Log* log);

    // Entry lines and focus.
    QsoEntryController* entryControllerForRun() const { return m_run; }
    QsoEntryController* entryControllerForPounce() const { return m_pounce; }
    QsoEntryController* entryControllerForRadioOne() const { return m_run; }
    QsoEntryController* entryControllerForRadioTwo() const { return m_pounce; }
    QsoEntryController* entryControllerWithKeyboardFocus() const { return p_line(m_keyboardFocus); }
    QsoEntryController* entryControllerWithTransmitFocus() const { return p_line(m_transmitFocus); }
    const TransientQso* transmitFocusQso() const;
    qint64 keyboardFocus() const { return m_keyboardFocus; }
    qint64 transmitFocus() const { return m_transmitFocus; }
    void setKeyboardFocus(qint64 focus);
    void setTransmitFocus(qint64 focus);
    void changeKeyboardFocusToRun() { setKeyboardFocus(0); }
    void changeKeyboardFocusToPounce() { setKeyboardFocus(1); }
    void post1T2RSwapNotification(qint64 transmit, bool pending);
    // Both lines wiped and given the log's sent exchange (a new or reopened log, new rules).
    void configureEntryControllers();
    // Both lines cleared (the log emptied or replaced).
    void clearEntryLines();
    QString hisCall() const;
    bool activeEntryBoxIsEmpty() const;
    QColor runSentSerialColor() const { return m_runSerialColor; }
    QColor pounceSentSerialColor() const { return m_pounceSerialColor; }

    // Focus commands (OperatingPositionFocus.cpp).
    void focusRunQsoEntry();
    void focusPounceQsoEntry();
    void toggleQsoEntryFocus();
    void focusCallField();
    void changeTransmitFocusToRun();
    void changeTransmitFocusToPounce();
    void toggleTransmitFocus();
    void postFocusNotificationIfNeeded(bool keyboardFocusChanged);
    void copyPounceToRunAndCQ();
    void focusRunAndSendHisCallAndExchange();
    void focusPounceAndSendMyCall();

    // Line commands (OperatingPositionActions.cpp).
    void clearFocusedQsoEntry();
    void clearUnfocusedQsoEntry();
    void wipeAndUnfilterLog();
    void copyPounceToRun();
    void copyRunToPounce();
    void copyFocusedToUnfocused();
    void stealFrequency();
    void moveQsoFromPounceToRun();
    void moveCallFromRunToPounce();
    void grabPounceWPMFromActivity();
    void grabPartnerCall();
    void addActivityForCall();
    void announceSpot();
    void callRefusedQtc();
    void updateExchangeArchive();
    // The exchange history learns the exchange of one stored QSO, and of those a rescore
    // judged to count (on its own thread, when the rules are the lines' own).
    void learnExchange(const TransientQso& q);
    void learnExchanges(const LearntQsos& counted);
    void doMagicMessage();
    // The station's (in partner mode the log's) latest QSO by time, then by id; false when
    // there is none or it could not be deleted.
    bool deleteLastQso();

    // Logging from a line: the line's QSO goes to Log::logQso as it is, and the line is wiped
    // once it is stored.
    void logIt() { logQsoForController(entryControllerWithKeyboardFocus()); }
    void logQsoForController(QsoEntryController* line);
    void correctLastQso();

    // Radio events (OperatingPositionRadio.cpp).
    void radioMainReceiveFrequencyDidChange(quint64 hz, int radio);
    void radioSubReceiveFrequencyDidChange(quint64 hz, int radio);
    void radioTransmitFrequencyDidChange(quint64 hz, int oldBand, int newBand, int radio);
    void radioModeDidChange(int radioMode, int radio);
    void handleMainReceiveFrequencyChangeInPounceMode(quint64 hz, QsoEntryController* line);
    void autofillPounceWithNearestActivity(quint64 hz, QsoEntryController* line, bool grab);
    void definePounceQso(const TransientQso& entry, bool grab);

    // Sent exchange and prompt.
    void updateSentExchanges();
    void setSentExchangePromptString();
    QString sentExchangePromptString() const { return m_sentExchangePrompt; }

    // Message sequencing (OperatingPositionMessages.cpp).
    QString hisCallToSend() const;
    QString reportToSend() const;
    QString serialNumberToSend() const;
    void defineSentSerial();
    QString qsyFrequency() const;
    QString qsoFieldValue(int tag, bool forSentExchange) const;
    void logQsoForTransmitFocus();
    bool hasStackedCall() const;
    QString nextStackedCall() const;
    bool didSendUnstackQsoMessage() const { return m_didSendUnstackQsoMessage; }
    void setDidSendUnstackQsoMessage(bool sent) { m_didSendUnstackQsoMessage = sent; }

    // The radio hub's way into this position's lines (the program installs the current log's).
    OperatingPositionRadioSink& radioSink();

signals:
    void transmitFocusChanged(qint64 focus); // after every setTransmitFocus
    void keyboardFocusChanged(qint64 focus); // after every setKeyboardFocus
    void sentExchangePromptStringChanged(const QString& prompt);

public:
    // Runs fn after the delay on the program's clock unless the log has gone or been closed.
    void later(double seconds, std::function<void(OperatingPosition&)> fn);

private:
    QsoEntryController* p_line(qint64 f) const { return f == 0 ? m_run : f == 1 ? m_pounce : nullptr; }
    void p_focusSide(int side);
    void p_transmitSide(int side);

    Log& m_log;
    QsoEntryController* m_run = nullptr;    // children of the log
    QsoEntryController* m_pounce = nullptr;
    qint64 m_keyboardFocus = 0;
    qint64 m_transmitFocus = 0;
    QColor m_runSerialColor, m_pounceSerialColor;
    QString m_sentExchangePrompt;
    bool m_didSendUnstackQsoMessage = false;
    std::unique_ptr<OperatingPositionRadioSink> m_radioSink;
};
