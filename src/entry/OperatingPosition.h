#pragma once
// The operating position of one log: its run and pounce entry lines, keyboard and transmit
// focus, the radio events that reach the lines, the sent-exchange prompt and the message
// sequencing. The log forwards its operations on the lines to this object
// (LogOperatingPosition), so callers keep asking the log; the log keeps the QSOs, records,
// rules and score.
//
// The lines are children of the log (a line whose parent is a log works for that log).
// Main thread only.
#include <functional>
#include <memory>
#include <QColor>
#include <QString>

#include "log/LogOperatingPosition.h"

class Log;
class OperatingPositionRadioSink;
class QsoEntryController;

class OperatingPosition : public LogOperatingPosition {
public:
    explicit OperatingPosition(Log& log);
    ~OperatingPosition() override;

    // Makes the operating position of every log made from now on that names none of its own
    // (the program and the test programs call it once at start).
    static void installAsDefault();
    static std::unique_ptr<LogOperatingPosition> make(Log& log);

    Log& log() const { return m_log; }

    // Entry lines and focus.
    QsoEntryController* entryControllerForRun() const override { return m_run; }
    QsoEntryController* entryControllerForPounce() const override { return m_pounce; }
    QsoEntryController* entryControllerWithKeyboardFocus() const override { return p_line(m_keyboardFocus); }
    QsoEntryController* entryControllerWithTransmitFocus() const override { return p_line(m_transmitFocus); }
    const TransientQso* transmitFocusQso() const override;
    qint64 keyboardFocus() const override { return m_keyboardFocus; }
    qint64 transmitFocus() const override { return m_transmitFocus; }
    void setKeyboardFocus(qint64 focus) override;
    void setTransmitFocus(qint64 focus) override;
    void post1T2RSwapNotification(qint64 transmit, bool pending) override;
    void configureEntryControllers() override;
    void clearEntryLines() override;
    QString hisCall() const override;
    bool activeEntryBoxIsEmpty() const override;
    QColor runSentSerialColor() const override { return m_runSerialColor; }
    QColor pounceSentSerialColor() const override { return m_pounceSerialColor; }

    // Focus commands (OperatingPositionFocus.cpp).
    void focusRunQsoEntry() override;
    void focusPounceQsoEntry() override;
    void toggleQsoEntryFocus() override;
    void focusCallField() override;
    void changeTransmitFocusToRun() override;
    void changeTransmitFocusToPounce() override;
    void toggleTransmitFocus() override;
    void postFocusNotificationIfNeeded(bool keyboardFocusChanged) override;
    void copyPounceToRunAndCQ() override;
    void focusRunAndSendHisCallAndExchange() override;
    void focusPounceAndSendMyCall() override;

    // Line commands (OperatingPositionActions.cpp).
    void clearFocusedQsoEntry() override;
    void clearUnfocusedQsoEntry() override;
    void wipeAndUnfilterLog() override;
    void copyPounceToRun() override;
    void copyRunToPounce() override;
    void copyFocusedToUnfocused() override;
    void stealFrequency() override;
    void moveQsoFromPounceToRun() override;
    void moveCallFromRunToPounce() override;
    void grabPounceWPMFromActivity() override;
    void grabPartnerCall() override;
    void addActivityForCall() override;
    void announceSpot() override;
    void callRefusedQtc() override;
    void updateExchangeArchive() override;
    void learnExchange(const TransientQso& q) override;
    void doMagicMessage() override;
    // The station's (in partner mode the log's) latest QSO by time, then by id; false when
    // there is none or it could not be deleted.
    bool deleteLastQso() override;

    // Logging from a line.
    void logQsoForController(QsoEntryController* line) override;
    void correctLastQso() override;

    // Radio events (OperatingPositionRadio.cpp).
    void radioMainReceiveFrequencyDidChange(quint64 hz, int radio) override;
    void radioSubReceiveFrequencyDidChange(quint64 hz, int radio) override;
    void radioTransmitFrequencyDidChange(quint64 hz, int oldBand, int newBand, int radio) override;
    void radioModeDidChange(int radioMode, int radio) override;
    void handleMainReceiveFrequencyChangeInPounceMode(quint64 hz, QsoEntryController* line) override;
    void autofillPounceWithNearestActivity(quint64 hz, QsoEntryController* line, bool grab) override;
    void definePounceQso(const TransientQso& entry, bool grab) override;

    // Sent exchange and prompt.
    void updateSentExchanges() override;
    void setSentExchangePromptString() override;
    QString sentExchangePromptString() const override { return m_sentExchangePrompt; }

    // Message sequencing (OperatingPositionMessages.cpp).
    QString hisCallToSend() const override;
    QString reportToSend() const override;
    QString serialNumberToSend() const override;
    void defineSentSerial() override;
    QString qsyFrequency() const override;
    QString qsoFieldValue(int tag, bool forSentExchange) const override;
    void logQsoForTransmitFocus() override;
    bool hasStackedCall() const override;
    QString nextStackedCall() const override;
    bool didSendUnstackQsoMessage() const override { return m_didSendUnstackQsoMessage; }
    void setDidSendUnstackQsoMessage(bool sent) override { m_didSendUnstackQsoMessage = sent; }

    // The radio hub's way into this position's lines (the program installs the current log's).
    OperatingPositionRadioSink& radioSink();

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
