#pragma once
// The radio hub's way into one operating position: frequency and mode changes of the radios
// go straight to the position's entry lines, and the hub's questions about focus, the call to
// send and the status line are answered from them. The program installs the sink of the
// current log's position into the hub, and none while no log is open.
#include <QObject>

#include "radio/RadioHubLinks.h"

class OperatingPosition;

class OperatingPositionRadioSink : public QObject, public RadioLogSink {
    Q_OBJECT
public:
    explicit OperatingPositionRadioSink(OperatingPosition& position);
    // A sink that goes while it is the hub's takes itself out of the hub first.
    ~OperatingPositionRadioSink() override;

    // Makes sink (null: none) the shared radio hub's; the one it replaces stops following
    // the hub's mode changes.
    static void install(OperatingPositionRadioSink* sink);
    // install() made this sink the hub's (the radios' mode changes reach the lines while
    // the hub still holds it).
    bool isInstalled() const { return m_installed; }

    OperatingPosition& position() const { return m_position; }

    bool hasLog() const override { return true; }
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
    void p_setInstalled(bool installed);

    OperatingPosition& m_position;
    bool m_installed = false;
};
