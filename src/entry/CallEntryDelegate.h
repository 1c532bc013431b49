#pragma once
// The call field's interpreter: text that reads as a frequency, a band name, a mode word or
// a rotator bearing is a command, and several calls separated by commas are stacked calls
// (the first is being worked, the next comes up when the line is cleared).
#include <QString>

class QsoEntryController;

class CallEntryDelegate {
public:
    explicit CallEntryDelegate(QsoEntryController* line) : m_line(line) {}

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

    // Stacked calls.
    QString nextStackedCall() const;
    void wipeActiveCall();

    // The call field's text changed: its first comma-separated part is the call.
    void controlTextDidChange(const QString& fieldText);

private:
    QsoEntryController* m_line;
    bool m_isTransceiveFrequency = false;
    bool m_isTransmitFrequency = false;
    bool m_isSubreceiverFrequency = false;
    QString m_frequencyStringKHz;
};
