/*
 * Forwards the entry lines' radio requests to the radio hub and looks up hub and radio again on
 * every call, so no driver pointer outlives a replacement. Commands without a hub or radio are
 * dropped, while queries return a default. The listening calls do more than forward: they also set
 * the hub's two listening flags, which depend on whether the station is configured with two
 * transmitters.
 */
#include "app/wiring/HubEntryRadios.h"

#include "platform/UserDefaults.h"
#include "radio/RadioController.h"

namespace {
bool twoTransmitters()
{
    // The value 0 means two transmitters. The setting is read on each call, so a change takes
    // effect at the next listening command.
    return UserDefaults::standard().integer(QStringLiteral("RadioConfiguration")) == 0;
}
} // namespace

HubEntryRadios::HubEntryRadios(RadioController* hub) : m_fixed(hub) {}

HubEntryRadios::HubEntryRadios(std::function<RadioController*()> hub) : m_provider(std::move(hub)) {}

RadioController* HubEntryRadios::p_hub() const
{
    // The provider wins when one was given. Otherwise the fixed hub is used, held in a QPointer
    // that becomes null when the hub is destroyed.
    return m_provider ? m_provider() : m_fixed.data();
}

EntryRadioState HubEntryRadios::radio(int which) const
{
    EntryRadioState s;
    Radio* r = p_hub() ? p_hub()->radio(which) : nullptr;
    // No hub or no such radio returns the state as default-constructed.
    if (!r)
        return s;
    s.mainReceiveFrequency = r->mainReceiveFrequency();
    s.subReceiveFrequency = r->subReceiveFrequency();
    s.transmitFrequency = r->transmitFrequency();
    s.radioMode = int(r->radioMode());
    return s;
}

bool HubEntryRadios::hasSubReceiver(int which) const
{
    Radio* r = p_hub() ? p_hub()->radio(which) : nullptr;
    return r && r->hasSubReceiver();
}

void HubEntryRadios::changeReceiveFrequency(int which, quint64 receiveHz, quint64 transmitHz,
                                            const QString& modeName)
{
    if (Radio* r = p_hub() ? p_hub()->radio(which) : nullptr)
        r->changeReceiveFrequency(receiveHz, transmitHz, modeName);
}

void HubEntryRadios::changeSubReceiverFrequency(int which, quint64 hz, const QString& modeName)
{
    if (Radio* r = p_hub() ? p_hub()->radio(which) : nullptr)
        r->changeSubReceiverFrequency(hz, modeName);
}

void HubEntryRadios::changeBand(int which, int band)
{
    if (Radio* r = p_hub() ? p_hub()->radio(which) : nullptr)
        r->changeBand(band);
}

void HubEntryRadios::changeMode(int qsoMode, int radioNumber)
{
    if (p_hub())
        p_hub()->changeMode(qsoMode, radioNumber);
}

void HubEntryRadios::toggleSpotTone()
{
    if (p_hub())
        p_hub()->performOp(RadioOp::ToggleSpotTone, std::nullopt);
}

void HubEntryRadios::goToQso(int radioNumber, quint64 receiveHz, quint64 transmitHz, const QString& modeName)
{
    if (p_hub())
        p_hub()->goToQso({receiveHz, transmitHz, modeName}, radioNumber);
}

void HubEntryRadios::changeSubReceiver(quint64 receiveHz, quint64 transmitHz, const QString& modeName)
{
    if (p_hub())
        p_hub()->changeSubReceiver({receiveHz, transmitHz, modeName});
}

void HubEntryRadios::transmitRadio1()
{
    if (p_hub())
        p_hub()->transmitRadio1();
}

void HubEntryRadios::transmitRadio2()
{
    if (p_hub())
        p_hub()->transmitRadio2();
}

void HubEntryRadios::toggleTransmitRadio()
{
    if (p_hub())
        p_hub()->toggleTransmitRadio();
}

bool HubEntryRadios::keyboardFocusMatchesTransmitRadio() const
{
    // Without a hub there is nothing to disagree with, so the answer is true.
    return !p_hub() || p_hub()->keyboardFocusMatchesTransmitRadio();
}

bool HubEntryRadios::listeningOnRadio1() const
{
    // Without a hub radio 1 counts as heard and radio 2 does not, so the lines always have one
    // radio to listen to.
    return !p_hub() || p_hub()->listeningOnRadio1;
}

bool HubEntryRadios::listeningOnRadio2() const
{
    return p_hub() && p_hub()->listeningOnRadio2;
}

void HubEntryRadios::listenToRadio1()
{
    if (!p_hub())
        return;
    // The listening link is optional. The flags below are set with or without it, so the two
    // queries stay in step with the last command.
    if (RadioListeningLink* l = p_hub()->links().listening)
        l->listenToRadio1();
    p_hub()->listeningOnRadio1 = true;
    p_hub()->listeningOnRadio2 = false;
}

void HubEntryRadios::listenToRadio2()
{
    if (!p_hub())
        return;
    if (RadioListeningLink* l = p_hub()->links().listening)
        l->listenToRadio2();
    // With two transmitters the flags become 1 off, 2 on. With one they become 1 on, 2 off, even
    // though the link was told to listen to radio 2.
    const bool two = twoTransmitters();
    p_hub()->listeningOnRadio1 = !two;
    p_hub()->listeningOnRadio2 = two;
}

void HubEntryRadios::listenToBothRadios()
{
    if (!p_hub())
        return;
    p_hub()->listeningOnRadio1 = true;
    // Radio 1 is on in either case; radio 2 joins only with two transmitters.
    p_hub()->listeningOnRadio2 = twoTransmitters();
}
