#pragma once
// The operating position of a log as the log sees it: the run and pounce entry lines, keyboard
// and transmit focus, the radio events that reach the lines, the sent-exchange prompt and the
// message sequencing. It lives in the operating layer (OperatingPosition, src/entry/); the log
// holds one and forwards its operations on the lines to it, so callers keep
// asking the log. Every operation has a plain default: a log without an operating position
// (a tool or a test that only stores QSOs) has no lines, focus 0 and an empty prompt.
//
// The log only passes entry lines around by pointer; it never looks into one.
#include <QColor>
#include <QString>

class QsoEntryController;
class QLLocation;
class TransientQso;

class LogOperatingPosition {
public:
    virtual ~LogOperatingPosition() = default;

    // ---- Entry lines and focus --------------
    virtual QsoEntryController* entryControllerForRun() const { return nullptr; }
    virtual QsoEntryController* entryControllerForPounce() const { return nullptr; }
    virtual QsoEntryController* entryControllerWithKeyboardFocus() const { return nullptr; }
    virtual QsoEntryController* entryControllerWithTransmitFocus() const { return nullptr; }
    // The QSO of the transmit-focus entry line (its frequency and mode follow the radio).
    virtual const TransientQso* transmitFocusQso() const { return nullptr; }
    virtual qint64 keyboardFocus() const { return 0; }
    virtual qint64 transmitFocus() const { return 0; }
    virtual void setKeyboardFocus(qint64 focus) { (void)focus; }
    virtual void setTransmitFocus(qint64 focus) { (void)focus; }
    virtual void post1T2RSwapNotification(qint64 transmit, bool pending)
    {
        (void)transmit;
        (void)pending;
    }
    // Both lines wiped and given the log's sent exchange (a new or reopened log, new rules).
    virtual void configureEntryControllers() {}
    // Both lines cleared (the log emptied or replaced).
    virtual void clearEntryLines() {}
    virtual QString hisCall() const { return {}; }
    virtual bool activeEntryBoxIsEmpty() const { return true; }
    virtual QColor runSentSerialColor() const { return {}; }
    virtual QColor pounceSentSerialColor() const { return {}; }

    // ---- Commands on the lines --------------
    virtual void focusRunQsoEntry() {}
    virtual void focusPounceQsoEntry() {}
    virtual void toggleQsoEntryFocus() {}
    virtual void focusCallField() {}
    virtual void changeTransmitFocusToRun() {}
    virtual void changeTransmitFocusToPounce() {}
    virtual void toggleTransmitFocus() {}
    virtual void postFocusNotificationIfNeeded(bool keyboardFocusChanged) { (void)keyboardFocusChanged; }
    virtual void clearFocusedQsoEntry() {}
    virtual void clearUnfocusedQsoEntry() {}
    virtual void wipeAndUnfilterLog() {}
    virtual void copyPounceToRun() {}
    virtual void copyRunToPounce() {}
    virtual void copyFocusedToUnfocused() {}
    virtual void stealFrequency() {}
    virtual void moveQsoFromPounceToRun() {}
    virtual void moveCallFromRunToPounce() {}
    virtual void copyPounceToRunAndCQ() {}
    virtual void focusRunAndSendHisCallAndExchange() {}
    virtual void focusPounceAndSendMyCall() {}
    virtual void grabPounceWPMFromActivity() {}
    virtual void grabPartnerCall() {}
    virtual void addActivityForCall() {}
    virtual void announceSpot() {}
    virtual void callRefusedQtc() {}
    virtual void updateExchangeArchive() {}
    // The exchange history learns the exchange of one stored QSO (a rescore replays the log).
    virtual void learnExchange(const TransientQso& q) { (void)q; }
    virtual void doMagicMessage() {}
    virtual bool deleteLastQso() { return false; }

    // ---- Logging from a line --------------
    virtual void logQsoForController(QsoEntryController* line) { (void)line; }
    virtual void correctLastQso() {}

    // ---- Radio events --------------
    virtual void radioMainReceiveFrequencyDidChange(quint64 hz, int radio)
    {
        (void)hz;
        (void)radio;
    }
    virtual void radioSubReceiveFrequencyDidChange(quint64 hz, int radio)
    {
        (void)hz;
        (void)radio;
    }
    virtual void radioTransmitFrequencyDidChange(quint64 hz, int oldBand, int newBand, int radio)
    {
        (void)hz;
        (void)oldBand;
        (void)newBand;
        (void)radio;
    }
    virtual void radioModeDidChange(int radioMode, int radio)
    {
        (void)radioMode;
        (void)radio;
    }
    virtual void handleMainReceiveFrequencyChangeInPounceMode(quint64 hz, QsoEntryController* line)
    {
        (void)hz;
        (void)line;
    }
    virtual void autofillPounceWithNearestActivity(quint64 hz, QsoEntryController* line, bool grab)
    {
        (void)hz;
        (void)line;
        (void)grab;
    }
    virtual void definePounceQso(const TransientQso& entry, bool grab)
    {
        (void)entry;
        (void)grab;
    }

    // ---- Sent exchange on the lines and the prompt --------------
    virtual void updateSentExchanges() {}
    virtual void setSentExchangePromptString() {}
    virtual QString sentExchangePromptString() const { return {}; }

    // ---- Message sequencing --------------
    virtual QString hisCallToSend() const { return {}; }
    virtual QString reportToSend() const { return {}; }
    virtual QString serialNumberToSend() const { return {}; }
    virtual void defineSentSerial() {}
    virtual QString qsyFrequency() const { return {}; }
    virtual QString qsoFieldValue(int tag, bool forSentExchange) const
    {
        (void)tag;
        (void)forSentExchange;
        return {};
    }
    virtual void logQsoForTransmitFocus() {}
    virtual bool hasStackedCall() const { return false; }
    virtual QString nextStackedCall() const { return {}; }
    virtual bool didSendUnstackQsoMessage() const { return false; }
    virtual void setDidSendUnstackQsoMessage(bool sent) { (void)sent; }
};
