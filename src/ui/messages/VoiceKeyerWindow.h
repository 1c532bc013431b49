#pragma once
// The voice keyer window: a tab per radio with the keyer type, voice, output device, pitch and
// rate, the voices of the sixteen voice messages and the phonetic words, over its controller.
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QTabWidget;
class VoiceKeyerWindowController;

class VoiceKeyerWindow : public QWidget {
    Q_OBJECT
public:
    explicit VoiceKeyerWindow(VoiceKeyerWindowController* controller);
    QTabWidget* tabView() const { return m_tabs; }

private:
    void p_fillVoices();
    void p_fillDevices();
    void p_applyTooltips();
    void p_applyState();

    VoiceKeyerWindowController* m_controller;
    QTabWidget* m_tabs;
    QList<QComboBox*> m_voiceCombos;  // radio 1, radio 2, then messages 201 to 216
    QStringList m_voiceKeys;          // the key each voice combo edits
    QComboBox* m_deviceCombos[2] = {nullptr, nullptr};
    QWidget* m_speechControls[2] = {nullptr, nullptr};
};
