#pragma once
// What an entry line asks of the log that owns it. LogEntryHost answers it from the log;
// tests may give a line a host of their own.
#include <QString>

#include "entry/EntryFields.h"

class QsoEntryController;
class Log;
class ContestRulesBase;
class OperatingPosition;

class EntryHost {
public:
    virtual ~EntryHost() = default;
    // The contest's rules; null when the line has none (a line that guesses nothing and shows
    // the call field alone). Asked anew each time: replacing a log's contest replaces them.
    virtual ContestRulesBase* rules() const = 0;
    virtual void updateQsoFlags(TransientQso& q) const = 0;
    virtual qint64 nextSerialNumber() const = 0;
    virtual void setNextSerialNumber(qint64 n) = 0;
    virtual qint64 keyboardFocus() const = 0;
    virtual qint64 transmitFocus() const = 0;
    // Whether a multiplier key of the kind (country, locator, other, prefix, region, zone) was worked.
    virtual bool multiplierWorked(int kind, const QString& key) const = 0;
    virtual void updatePassInformation(const TransientQso* q) { (void)q; }
    // True while the log is logging the QSO of a line.
    virtual bool isCommitingQso() const { return false; }
    // A click in a line asks the log to focus it.
    virtual void focusLine(bool pounce) { (void)pounce; }

    // The key commands of the lines, carried out by the log.
    // Logs the line with keyboard focus (queued by the caller).
    virtual void logIt() {}
    // Runs the magic-message sequence of the line with keyboard focus.
    virtual void doMagicMessage() {}
    virtual void clearFocusedQsoEntry() {}
    virtual void clearUnfocusedQsoEntry() {}
    virtual void correctLastQso() {}
    // The line with keyboard focus; null when the host has no lines.
    virtual QsoEntryController* lineWithKeyboardFocus() const { return nullptr; }
};

// The host over a log's operating position; the lines ask the log's contest rules object itself.
class LogEntryHost : public EntryHost {
public:
    explicit LogEntryHost(OperatingPosition* position);
    ~LogEntryHost() override;

    ContestRulesBase* rules() const override;
    void updateQsoFlags(TransientQso& q) const override;
    qint64 nextSerialNumber() const override;
    void setNextSerialNumber(qint64 n) override;
    qint64 keyboardFocus() const override;
    qint64 transmitFocus() const override;
    bool multiplierWorked(int kind, const QString& key) const override;
    void updatePassInformation(const TransientQso* q) override;
    bool isCommitingQso() const override;
    void focusLine(bool pounce) override;
    void logIt() override;
    void doMagicMessage() override;
    void clearFocusedQsoEntry() override;
    void clearUnfocusedQsoEntry() override;
    void correctLastQso() override;
    QsoEntryController* lineWithKeyboardFocus() const override;

private:
    OperatingPosition* m_position;
    Log* m_log;
};
