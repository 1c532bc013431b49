#pragma once
// The entry lines' radios over the program's radio hub: every question asks the hub for the
// radio anew (enabling a radio replaces its driver), and an absent radio does nothing.
#include <functional>
#include <QPointer>

#include "entry/EntryServices.h"

class RadioController;

class HubEntryRadios : public EntryRadios {
public:
    explicit HubEntryRadios(RadioController* hub);
    // The hub asked each time (the program's is created on first use).
    explicit HubEntryRadios(std::function<RadioController*()> hub);

    EntryRadioState radio(int which) const override;
    bool hasSubReceiver(int which) const override;
    void changeReceiveFrequency(int which, quint64 receiveHz, quint64 transmitHz,
                                const QString& modeName) override;
    void changeSubReceiverFrequency(int which, quint64 hz, const QString& modeName) override;
    void changeBand(int which, int band) override;
    void changeMode(int qsoMode, int radioNumber) override;
    void toggleSpotTone() override;
    void goToQso(int radioNumber, quint64 receiveHz, quint64 transmitHz, const QString& modeName) override;
    void changeSubReceiver(quint64 receiveHz, quint64 transmitHz, const QString& modeName) override;
    void transmitRadio1() override;
    void transmitRadio2() override;
    void toggleTransmitRadio() override;
    bool keyboardFocusMatchesTransmitRadio() const override;
    bool listeningOnRadio1() const override;
    bool listeningOnRadio2() const override;
    void listenToRadio1() override;
    void listenToRadio2() override;
    void listenToBothRadios() override;

private:
    RadioController* p_hub() const;
    QPointer<RadioController> m_fixed;
    std::function<RadioController*()> m_provider;
};
