#pragma once
// The current log's operating position as radio control reaches it: frequency changes are
// handed to its entry lines, the mode notification is observed, and the focus and entry-line questions of
// the radio hub are answered from the current log. Without a current log the hub is told
// there is none and nothing is called.
#include <functional>
#include <QObject>

#include "radio/RadioHubLinks.h"

class OperatingPosition;

class LogRadioSink : public QObject, public RadioLogSink {
    Q_OBJECT
public:
    // currentPosition answers the operating position radio events go to (null: none).
    explicit LogRadioSink(std::function<OperatingPosition*()> currentPosition, QObject* parent = nullptr);
    ~LogRadioSink() override;

    // The program's sink over the document controller's current log, installed into the
    // shared radio hub.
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
    OperatingPosition* p_position() const { return m_currentPosition ? m_currentPosition() : nullptr; }
    std::function<OperatingPosition*()> m_currentPosition;
};
