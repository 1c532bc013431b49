#pragma once
// The call field's interpreter: text that reads as a frequency, a band name, a mode word or
// a rotator bearing is a command, carried out by Enter or space instead of logging or moving
// on; several calls separated by commas are stacked calls (the first is being worked, the
// next comes up when the line is cleared).
#include <QString>

#include "entry/QsoEntryDelegate.h"

class QsoEntryController;

class CallEntryDelegate : public QsoEntryDelegate {
public:
    explicit CallEntryDelegate(QsoEntryController* line) : QsoEntryDelegate(line, 0) {}

    // Questions about the line's current call.
    bool isBearing() const;
    bool isBandName() const;
    bool isModeString() const;
    bool isFrequency();
    bool isTextCommand();
    bool isTransceiveFrequency() const { return m_isTransceiveFrequency; }
    bool isTransmitFrequency() const { return m_isTransmitFrequency; }
    bool isSubreceiverFrequency() const { return m_isSubreceiverFrequency; }
    QString frequencyStringKHz() const { return m_frequencyStringKHz; }

    // The same questions about any text.
    static bool isBearing(const QString& call);
    static bool isBandName(const QString& call);
    static bool isModeString(const QString& call);

    // Commands.
    void changeBearing();
    void changeBand();
    void changeFrequency();
    void changeMode();
    // Carries out the command the call is; false when it is none. A frequency marker with
    // nothing after it ("*", "&", "W1AW*") is an unfinished command: nothing is done, the text
    // stays, and the answer is true (the key is used up).
    bool performTextCommand();

    // Stacked calls.
    QString nextStackedCall() const;
    void wipeActiveCall();

    // The call field's text changed: its first comma-separated part is the call.
    void controlTextDidChange(const QString& fieldText) override;
    bool doCommandBySelector(EntryCommand command, bool shiftHeld) override;
    void handleSpecialCharacter(const QString& character, bool controlHeld = false) override;
    EntrySelection changeSelection(const QString& text, EntrySelection platform) override;
    void controlTextDidEndEditing(const QString& text) override;
    // The view tells where the cursor was when the field was left.
    void saveSelection(const EntrySelection& selection) { m_selectedRange = selection; }
    EntrySelection selectedRange() const { return m_selectedRange; }
    void moveToEndOfCall();

private:
    // The radio band and frequency commands act on: the keyboard line's radio in 2T2R, else
    // the transmitting radio.
    int p_commandRadio() const;

    EntrySelection m_selectedRange;
    bool m_isTransceiveFrequency = false;
    bool m_isTransmitFrequency = false;
    bool m_isSubreceiverFrequency = false;
    QString m_frequencyStringKHz;
};
