/*
 * Keeps cached voice and device lists for two radios and derives flags and hints from the
 * settings, the keyers and the radio hub. Engine and device reports trigger queued reloads, while
 * changes to observed settings go through one handler that updates the flags; both paths end in
 * signals that tell the window to read again. Radios are numbered 0 and 1 in the logic but 1 and 2
 * in setting keys and control names.
 */
#include "ui/messages/VoiceKeyerWindowController.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include "messages/VoiceKeyer.h"
#include "platform/AudioDevice.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"
#include "ui/messages/VoiceKeyerWindow.h"

Q_LOGGING_CATEGORY(lcVoiceKeyerWindow, "quorvel.voicekeyerwindow")

namespace {

UserDefaults& settings()
{
    return UserDefaults::standard();
}

const char* const kPhoneticCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

} // namespace

// The lambdas look up the hub at every call, so the answers follow the radios as they change.
// Passing other functions to the constructor replaces the hub entirely.
VoiceKeyerWindowController::Radios VoiceKeyerWindowController::hubRadios()
{
    Radios r;
    r.whichRadioIsTransmit = [] { return RadioController::sharedInstance()->whichRadioIsTransmit(); };
    r.dvrIsPlaying = [] { return RadioController::sharedInstance()->dvrIsPlaying; };
    r.hasSSBMode = [](int n) {
        RadioController* hub = RadioController::sharedInstance();
        Radio* radio = hub->radio(n);
        // Modes 1 and 2 are the ones accepted as SSB. A missing or disabled radio answers false
        // before its mode is read.
        return radio && hub->radioIsEnabled(n) && (radio->radioMode() == 1 || radio->radioMode() == 2);
    };
    r.hasPTT = [](int n) {
        RadioController* hub = RadioController::sharedInstance();
        Radio* radio = hub->radio(n);
        return radio && hub->radioIsEnabled(n) && radio->respondsTo(RadioOp::TransmitMode);
    };
    return r;
}

VoiceKeyerWindowController::VoiceKeyerWindowController(QObject* parent, Radios radios)
    : AuxiliaryWindowController(QStringLiteral("VoiceKeyerWindow"), parent), m_radios(std::move(radios))
{
    // The device list and the engines may report from other threads: the reloads are queued
    // to this controller's (the main) thread.
    NotificationCenter::defaultCenter().addObserver(this, AudioDevice::kDevicesChangedNotification,
                                                    [this](const Notification&) {
                                                        // Having this object as the context also drops a
                                                        // queued reload if the controller is destroyed
                                                        // before it runs.
                                                        QMetaObject::invokeMethod(
                                                            this, [this] { reloadOutputDevices(); },
                                                            Qt::QueuedConnection);
                                                    });
    for (VoiceKeyer* keyer : {voiceKeyerRadio1(), voiceKeyerRadio2()}) {
        if (keyer && keyer->speaker())
            connect(keyer->speaker(), &Speaker::voicesChanged, this,
                    [this] { QMetaObject::invokeMethod(this, [this] { reloadVoices(); }, Qt::QueuedConnection); });
    }
    reloadVoices();
    reloadOutputDevices();
    m_observedKeys << QStringLiteral("Radio1VoiceKeyerType") << QStringLiteral("Radio2VoiceKeyerType")
                   << QStringLiteral("VoiceKeyerDefaultVoice");
    for (int n = 201; n <= 216; ++n)
        m_observedKeys << QStringLiteral("VoiceKeyerMessage%1Voice").arg(n);
    // One handler serves nineteen keys: two keyer types and seventeen voices. It is also called by
    // hand with the stored value, so the flags are right before any setting changes. At this point
    // the selected radio is 0, so radio 2's first call leaves the DVR flag alone.
    for (const QString& key : std::as_const(m_observedKeys)) {
        auto handler = [this, key](const QVariant& value) {
            if (key == u"Radio1VoiceKeyerType")
                p_typeChanged(0, value);
            else if (key == u"Radio2VoiceKeyerType")
                p_typeChanged(1, value);
            else
                p_voiceChanged();
        };
        settings().observe(key, this, handler);
        handler(settings().value(key)); // the initial call
    }
    updateTooltips();
}

VoiceKeyerWindowController::~VoiceKeyerWindowController()
{
    // The observers' lambdas hold this pointer, so they must be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
    settings().removeObserver(this);
}

VoiceKeyer* VoiceKeyerWindowController::voiceKeyerRadio1() const
{
    return VoiceKeyer::sharedInstanceForRadio1();
}

VoiceKeyer* VoiceKeyerWindowController::voiceKeyerRadio2() const
{
    return VoiceKeyer::sharedInstanceForRadio2();
}

QList<SpeechVoice> VoiceKeyerWindowController::availableVoicesRadio1() const
{
    return voiceKeyerRadio1() ? voiceKeyerRadio1()->availableVoices() : QList<SpeechVoice>();
}

QList<SpeechVoice> VoiceKeyerWindowController::availableVoicesRadio2() const
{
    return voiceKeyerRadio2() ? voiceKeyerRadio2()->availableVoices() : QList<SpeechVoice>();
}

QStringList VoiceKeyerWindowController::availableOutputDevicesRadio1() const
{
    return voiceKeyerRadio1() ? voiceKeyerRadio1()->availableOutputDevices() : QStringList();
}

QStringList VoiceKeyerWindowController::availableOutputDevicesRadio2() const
{
    return voiceKeyerRadio2() ? voiceKeyerRadio2()->availableOutputDevices() : QStringList();
}

// Both lists are replaced before the signal, since the window's slot reads the two caches at once
// through voicesForRadio().
void VoiceKeyerWindowController::reloadVoices()
{
    m_voices[0] = availableVoicesRadio1();
    m_voices[1] = availableVoicesRadio2();
    emit voicesChanged();
}

void VoiceKeyerWindowController::reloadOutputDevices()
{
    m_devices[0] = availableOutputDevicesRadio1();
    m_devices[1] = availableOutputDevicesRadio2();
    emit outputDevicesChanged();
}

void VoiceKeyerWindowController::selectTab(int radio)
{
    // Any index but 1 counts as radio 1, including the -1 a tab widget reports when it has no
    // page.
    m_selectedRadio = radio == 1 ? 1 : 0;
    updateStateForSelectedTab();
}

// The DVR flag belongs to the selected tab, so a change to the other radio's type waits until
// selectTab() reads it. The authorization request is made for either radio, but for type 1
// exactly: a stored 2 clears the DVR flag without asking.
void VoiceKeyerWindowController::p_typeChanged(int radio, const QVariant& value)
{
    const qint64 t = value.toLongLong();
    if (radio == m_selectedRadio) {
        m_usingRadioDVR = t == 0;
        emit stateChanged();
    }
    if (t == 1)
        requestPersonalVoiceAuthStatusIfNeeded();
}

// A voice key does not say which radio it affects, so both flags are worked out again. They must
// be set before updateTooltips(), which picks the output device hints from them.
void VoiceKeyerWindowController::p_voiceChanged()
{
    m_usingPersonalVoice[0] = voiceKeyerRadio1() && voiceKeyerRadio1()->isPersonalVoice();
    m_usingPersonalVoice[1] = voiceKeyerRadio2() && voiceKeyerRadio2()->isPersonalVoice();
    emit stateChanged();
    updateTooltips();
}

void VoiceKeyerWindowController::updateStateForSelectedTab()
{
    const QString key = m_selectedRadio == 0 ? QStringLiteral("Radio1VoiceKeyerType")
                                             : QStringLiteral("Radio2VoiceKeyerType");
    m_usingRadioDVR = settings().integer(key) == 0;
    m_usingPersonalVoice[0] = voiceKeyerRadio1() && voiceKeyerRadio1()->isPersonalVoice();
    m_usingPersonalVoice[1] = voiceKeyerRadio2() && voiceKeyerRadio2()->isPersonalVoice();
    emit stateChanged();
}

// Inserting under an existing name replaces the old hint, so repeated calls do not grow the table.
// The ranges in the texts repeat the limits of the window's spin boxes and have to be changed
// together with them.
void VoiceKeyerWindowController::updateTooltips()
{
    for (int r = 1; r <= 2; ++r) {
        const QString n = QString::number(r);
        m_tooltips.insert(QStringLiteral("availableVoicesRadio%1Button").arg(n),
                          QStringLiteral("Selects the synthesized voice to be used"));
        m_tooltips.insert(QStringLiteral("availableOutputDevicesRadio%1Button").arg(n),
                          m_usingPersonalVoice[r - 1]
                              ? QStringLiteral("This voice plays on the system's sound output. Choose your "
                                               "device as the output in your desktop's sound settings")
                              : QStringLiteral("The output device where audio will be sent"));
        m_tooltips.insert(QStringLiteral("pitchMultiplierRadio%1Field").arg(n),
                          QStringLiteral("Select a pitch multiplier value from 0.5 to 2.0"));
        m_tooltips.insert(QStringLiteral("rateRadio%1Field").arg(n),
                          QStringLiteral("Select a rate value from 0.0 to 1.0"));
    }
    emit tooltipsChanged();
}

// Only the transmitting radio can count as playing: with radio 1 transmitting, asking for index 1
// gives false even while the DVR plays. Without a transmit function the answer is false as well.
bool VoiceKeyerWindowController::messageIsPlayingForRadio(int radio) const
{
    if (!m_radios.whichRadioIsTransmit || m_radios.whichRadioIsTransmit() != radio)
        return false;
    if (m_radios.dvrIsPlaying && m_radios.dvrIsPlaying())
        return true;
    VoiceKeyer* keyer = VoiceKeyer::sharedInstanceForRadio(radio);
    return keyer && keyer->isPlaying();
}

bool VoiceKeyerWindowController::messageIsPlayingForRadio2() const
{
    // Any configuration but 0 reports radio 2 as busy, whether or not something is playing.
    if (settings().integer(QStringLiteral("RadioConfiguration")) != 0)
        return true;
    return messageIsPlayingForRadio(1);
}

bool VoiceKeyerWindowController::canModifyVoiceKeyerRadio1() const
{
    VoiceKeyer* keyer = voiceKeyerRadio1();
    // Each function is tested before it is called, because calling an empty std::function throws.
    return keyer && keyer->isVoiceSynth() && !messageIsPlayingForRadio1() && m_radios.hasSSBMode &&
           m_radios.hasSSBMode(0) && m_radios.hasPTT && m_radios.hasPTT(0);
}

bool VoiceKeyerWindowController::canModifyVoiceKeyerRadio2() const
{
    return settings().integer(QStringLiteral("RadioConfiguration")) == 0 && !messageIsPlayingForRadio2() &&
           m_radios.hasSSBMode && m_radios.hasSSBMode(1) && m_radios.hasPTT && m_radios.hasPTT(1);
}

// Playing messages are not considered, so this can be true while both per-radio answers are false,
// for example when radio 1 is ready but its message is playing and the configuration is not 0.
bool VoiceKeyerWindowController::canModifyVoiceKeyer() const
{
    auto ready = [this](int r) {
        VoiceKeyer* keyer = VoiceKeyer::sharedInstanceForRadio(r);
        return keyer && keyer->isVoiceSynth() && m_radios.hasSSBMode && m_radios.hasSSBMode(r) && m_radios.hasPTT &&
               m_radios.hasPTT(r);
    };
    return ready(0) || ready(1);
}

// Removes the keys instead of writing words, so later reads fall back to whatever the defaults
// supply. The 36 characters and Stroke must match the set of fields the window builds.
void VoiceKeyerWindowController::resetPhoneticsPrefs()
{
    for (const char* c = kPhoneticCharacters; *c; ++c)
        settings().removeValue(QStringLiteral("VoiceKeyerPhoneticFor") + QChar(*c));
    settings().removeValue(QStringLiteral("VoiceKeyerPhoneticForStroke"));
}

// The counter rises on every call, even with no engine. Radio 2's keyer is asked only when radio 1
// has none; a radio 1 keyer without a speaker gives 2, the same as no keyer at all.
void VoiceKeyerWindowController::requestPersonalVoiceAuthStatusIfNeeded()
{
    ++m_permissionRequests;
    VoiceKeyer* keyer = voiceKeyerRadio1() ? voiceKeyerRadio1() : voiceKeyerRadio2();
    const int answer = keyer && keyer->speaker() ? keyer->speaker()->personalVoiceAuthorizationStatus() : 2;
    switch (answer) {
    case 0:
        qCInfo(lcVoiceKeyerWindow,
               "The speech engine has not yet said whether QuorvelLogger may use its voices");
        break;
    case 1:
        qCInfo(lcVoiceKeyerWindow, "The speech engine does not let QuorvelLogger use its voices");
        break;
    case 2:
        qCInfo(lcVoiceKeyerWindow, "No speech engine is installed");
        break;
    // The one answer that refreshes the lists, as voices may now be offered that were not there at
    // the last reload.
    case 3:
        reloadVoices();
        break;
    default:
        break;
    }
}

QWidget* VoiceKeyerWindowController::makeWindow()
{
    auto* w = new VoiceKeyerWindow(this);
    return w;
}
