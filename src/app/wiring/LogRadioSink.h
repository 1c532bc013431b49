#pragma once
// The current log as radio control reaches it: frequency changes are handed to the log's
// entry lines, the mode notification is observed, and the focus and entry-line questions of
// the radio hub are answered from the current log. Without a current log the hub is told
// there is none and nothing is called.
#include <functional>
#include <QObject>

#include "radio/RadioHubLinks.h"

class Log;

class LogRadioSink : public QObject, public RadioLogSink {
    Q_OBJECT
public:
    // currentLog answers the log radio events go to (null: none).
    explicit LogRadioSink(std::function<Log*()> currentLog, QObject* parent = nullptr);
    ~LogRadioSink() override;

    // The program's radio events go straight to the current log's operating position: its
    // sink is installed into the shared radio hub whenever a log becomes current (none while
    // no log is open).
    static void installIntoProgram();

    bool hasLog() const override;
    void radioMainReceiveFrequencyDidChange(quint64 hz, int radio) override;
    void radioSubReceiveFrequencyDidChange(quint64 hz, int radio) override;
    void radioTransmitFrequencyDidChange(quint64 hz, int oldBand, int newBand, int radio) override;
    void updateTransmitFrequencyOffset(int line) override;
    int keyboardFocus() const override;
    int transmitFocus() const override;
    void setTransmitFocus(int focus) override;
    void changeTransmitFocusToRun() override;
    void changeTransmitFocusToPounce() override;
    void toggleQsoEntryFocus() override;
    QString nextStackedCall() const override;
    QString hisCallToSend() const override;
    void setEntryStatus(const QString& text) override;

private:
    Log* p_log() const { return m_currentLog ? m_currentLog() : nullptr; }
    std::function<Log*()> m_currentLog;
};
