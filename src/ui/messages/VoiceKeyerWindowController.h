#pragma once
// The voice keyer window's controller: the voices and output devices offered to each radio,
// kept current when the engine's voices or the audio devices change (delivered to the main
// thread whatever thread reports them), the enabled states derived from the radios and keyers,
// the hints of the controls and the reset of the phonetic words. The settings themselves are
// the user defaults the window's controls edit.
#include <functional>
#include <QHash>
#include <QList>
#include <QStringList>

#include "platform/Speaker.h"
#include "ui/AuxiliaryWindowController.h"

class VoiceKeyer;

class VoiceKeyerWindowController : public AuxiliaryWindowController {
    Q_OBJECT
public:
    // What the controller reads of radio control (radio 0 or 1).
    struct Radios {
        std::function<int()> whichRadioIsTransmit;
        std::function<bool()> dvrIsPlaying;
        std::function<bool(int)> hasSSBMode;
        std::function<bool(int)> hasPTT;
    };
    // Radio control of the program (the radio hub).
    static Radios hubRadios();

    explicit VoiceKeyerWindowController(QObject* parent = nullptr, Radios radios = hubRadios());
    ~VoiceKeyerWindowController() override;

    // The selected tab: 0 radio 1 ("radio1"), 1 radio 2.
    int selectedRadio() const { return m_selectedRadio; }
    void selectTab(int radio); // the tab view's selection
    VoiceKeyer* voiceKeyerRadio1() const;
    VoiceKeyer* voiceKeyerRadio2() const;

    // The contents of the list controllers.
    QList<SpeechVoice> voicesForRadio(int radio) const { return m_voices[radio == 1 ? 1 : 0]; }
    QStringList outputDevicesForRadio(int radio) const { return m_devices[radio == 1 ? 1 : 0]; }
    QList<SpeechVoice> availableVoicesRadio1() const;
    QList<SpeechVoice> availableVoicesRadio2() const;
    QStringList availableOutputDevicesRadio1() const;
    QStringList availableOutputDevicesRadio2() const;

    bool usingRadioDVR() const { return m_usingRadioDVR; }
    bool usingPersonalVoiceRadio1() const { return m_usingPersonalVoice[0]; }
    bool usingPersonalVoiceRadio2() const { return m_usingPersonalVoice[1]; }

    bool messageIsPlayingForRadio(int radio) const;
    bool messageIsPlayingForRadio1() const { return messageIsPlayingForRadio(0); }
    bool messageIsPlayingForRadio2() const;
    bool canModifyVoiceKeyerRadio1() const;
    bool canModifyVoiceKeyerRadio2() const;
    bool canModifyVoiceKeyer() const;

    // The hint of each control, by the control's name ("availableVoicesRadio1Button" and so on).
    QHash<QString, QString> tooltips() const { return m_tooltips; }
    void updateTooltips();
    void updateStateForSelectedTab();
    void resetPhoneticsPrefs();
    void requestPersonalVoiceAuthStatusIfNeeded();
    int permissionRequests() const { return m_permissionRequests; }

    // Reloads of the list controllers (main thread).
    void reloadVoices();
    void reloadOutputDevices();

signals:
    void voicesChanged();
    void outputDevicesChanged();
    void stateChanged(); // usingRadioDVR, usingPersonalVoice…, canModifyVoiceKeyer
    void tooltipsChanged();

protected:
    QWidget* makeWindow() override;

private:
    void p_typeChanged(int radio, const QVariant& value);
    void p_voiceChanged();

    Radios m_radios;
    int m_selectedRadio = 0;
    bool m_usingRadioDVR = true;
    bool m_usingPersonalVoice[2] = {false, false};
    QList<SpeechVoice> m_voices[2];
    QStringList m_devices[2];
    QHash<QString, QString> m_tooltips;
    int m_permissionRequests = 0;
    QStringList m_observedKeys;
};
