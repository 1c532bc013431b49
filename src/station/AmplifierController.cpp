/*
 * Connects the amplifiers to the window's actions, the radios' notifications and the program's
 * sleep, wake and quit, and keeps a table of radio drive powers per amplifier type, operate state,
 * band and mode. The amplifiers belong to the device registry and are looked up by index for each
 * action; the lookup also ties them to this controller, whose amplifierStateChanged signal passes
 * on their changes. One index serves for both sides: amplifier 0 goes with radio 0. Choices are
 * written to the user defaults, from where later calls read them.
 */
#include "station/AmplifierController.h"

#include "model/Bands.h"
#include "model/QLConstants.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"
#include "station/Amplifier.h"
#include "station/AmplifierDrivers.h"
#include "station/StationAmplifier.h"

AmplifierController* AmplifierController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<AmplifierController>(kDeviceName, &AmplifierController::make);
}

std::unique_ptr<ExternalDevice> AmplifierController::make(const QString&)
{
    return std::unique_ptr<ExternalDevice>(new AmplifierController);
}

AmplifierController::AmplifierController()
{
    // The factory must be in place before the loop, which asks the registry for amplifiers of this
    // kind. The loop's results are dropped; it runs for the side effects of amplifier(), which
    // work with this object directly and so do not need sharedInstance() while it is still being
    // built.
    ExternalDeviceRegistry::shared().provideFactory(StationAmplifier::kKind, &StationAmplifier::make);
    for (int i = 0; i < StationAmplifier::kCount; ++i)
        (void)amplifier(i);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // A missing or unreadable radio number converts to 0, which would pass for the first radio;
    // checking ok turns it into -1, for which driver() gives null.
    const auto radioIndex = [](const Notification& n) {
        bool ok = false;
        const int which = n.userInfo.value(QStringLiteral("WhichRadio")).toInt(&ok);
        return ok && which >= 0 && which < StationAmplifier::kCount ? which : -1;
    };
    center.addObserver(this, RadioController::kTransmitNotification, [this, radioIndex](const Notification& n) {
        const int which = radioIndex(n);
        if (Amplifier* d = driver(which))
            d->handleTransmitFrequencyDidChange(n.userInfo.value(QStringLiteral("RadioFrequency")).toULongLong());
    });
    // Band and mode are both part of the drive power key, so a change of either may call for
    // another power.
    for (const QString& name : {RadioController::kModeNotification, RadioController::kBandNotification})
        center.addObserver(this, name, [this, radioIndex](const Notification& n) {
            const int which = radioIndex(n);
            if (which >= 0)
                changeTransmitPowerForAmplifier(which);
        });
}

AmplifierController::~AmplifierController()
{
    // The observers capture this, so they must not outlive the controller.
    NotificationCenter::defaultCenter().removeObserver(this);
}

QString AmplifierController::key(int index, const char* suffix)
{
    return StationAmplifier::key(index, suffix);
}

QVariantMap AmplifierController::defaults()
{
    QVariantMap map;
    for (int i = 0; i < StationAmplifier::kCount; ++i) {
        map.insert(key(i, "IsOpen"), false);
        map.insert(key(i, "Type"), QStringLiteral("Phantom"));
        map.insert(key(i, "PortName"), QStringLiteral("None"));
        map.insert(key(i, "IsConnectedAtQuit"), false);
        map.insert(key(i, "IsConnectedAtSleep"), false);
        map.insert(key(i, "AutomaticallySetDrivePowerIsEnabled"), false);
        map.insert(key(i, "PowerOnState"), false);
        map.insert(key(i, "OperateModeState"), false);
        map.insert(key(i, "HasATUTune"), false);
        map.insert(key(i, "HasForwardPower"), false);
        map.insert(key(i, "ForwardPower"), 0.0);
    }
    map.insert(kDrivePowersKey, QVariantMap());
    return map;
}

void AmplifierController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}

QStringList AmplifierController::amplifierTypeNames()
{
    return AmplifierTypes::typeNames();
}

StationAmplifier* AmplifierController::amplifier(int index) const
{
    // Callers count on null for a bad index, including the -1 of a notification without a usable
    // radio number.
    if (index < 0 || index >= StationAmplifier::kCount)
        return nullptr;
    auto* amp = ExternalDeviceRegistry::shared().instance<StationAmplifier>(StationAmplifier::instanceName(index),
                                                                            StationAmplifier::kKind);
    if (amp) {
        auto* self = const_cast<AmplifierController*>(this);
        // The lookup is const for its callers, but the amplifier needs a controller it can change.
        // Since this runs at every lookup, a plain connection would be added each time and one
        // change would then be signalled many times over; Qt recognises duplicates for member
        // function pointers, not for lambdas.
        amp->setController(self);
        // One connection per amplifier instance, whichever asks first.
        connect(amp, &StationAmplifier::stateChanged, self, &AmplifierController::amplifierStateChanged,
                Qt::UniqueConnection);
    }
    return amp;
}

Amplifier* AmplifierController::driver(int index) const
{
    StationAmplifier* amp = amplifier(index);
    return amp ? amp->driver() : nullptr;
}

void AmplifierController::setRadioController(RadioController* radios)
{
    m_radios = radios;
    // Remembered apart from the pointer: if a controller set here has since become null, radios()
    // answers null instead of quietly turning to the shared one. Passing null here brings the
    // shared one back.
    m_radiosSet = radios != nullptr;
}

RadioController* AmplifierController::radios() const
{
    return m_radiosSet ? m_radios.data() : RadioController::sharedInstance();
}

void AmplifierController::setCwMessageIsPlayingProvider(std::function<bool()> provider)
{
    m_cwPlaying = std::move(provider);
}

void AmplifierController::setWindowHooks(std::function<bool()> isVisible, std::function<void()> show)
{
    m_windowVisible = std::move(isVisible);
    m_showWindow = std::move(show);
}

// ---- window actions ----

void AmplifierController::toggleEnable(int index, bool on)
{
    if (StationAmplifier* amp = amplifier(index))
        amp->setEnabled(on);
}

void AmplifierController::chooseAmplifierType(int index, const QString& typeName)
{
    StationAmplifier* amp = amplifier(index);
    if (!amp)
        return;
    // Stored first, because chooseType() is given no name and has to find the new type in the
    // settings.
    UserDefaults::standard().setString(key(index, "Type"), typeName);
    amp->chooseType();
}

void AmplifierController::choosePort(int index, const QString& portName)
{
    if (index < 0 || index >= StationAmplifier::kCount)
        return;
    // An empty name is stored as "None", the same value as the default. Just the setting is
    // written; the driver is not told from here.
    UserDefaults::standard().setString(key(index, "PortName"),
                                       portName.isEmpty() ? QStringLiteral("None") : portName);
}

void AmplifierController::changePowerOn(int index)
{
    StationAmplifier* amp = amplifier(index);
    if (!amp)
        return;
    amp->driver()->togglePoweredOn();
    amp->updateIndicators();
}

void AmplifierController::changeOperateMode(int index)
{
    StationAmplifier* amp = amplifier(index);
    if (!amp)
        return;
    amp->driver()->toggleOperateMode();
    amp->updateIndicators();
}

void AmplifierController::tuneATU(int index)
{
    if (Amplifier* d = driver(index); d && d->hasTuneATU)
        d->tuneATU();
}

bool AmplifierController::changeTcpSettings(int index, const QString& address, qint64 port, const QString& mac)
{
    // Checked before anything is written, so a refused call leaves all three settings as they
    // were.
    if (index < 0 || index >= StationAmplifier::kCount || port < 1 || port > 65535)
        return false;
    // The keys of the amplifier's own type and number, whatever driver it has now.
    const QString prefix =
        UserDefaults::standard().string(key(index, "Type")) + (index == 0 ? QStringLiteral(" 1") : QStringLiteral(" 2"));
    UserDefaults& d = UserDefaults::standard();
    // With type "Phantom" and index 1 the keys are "Phantom 2 TCPIP", "Phantom 2 TCPPort" and
    // "Phantom 2 MAC".
    d.setString(prefix + QStringLiteral(" TCPIP"), address);
    d.setInteger(prefix + QStringLiteral(" TCPPort"), port);
    d.setString(prefix + QStringLiteral(" MAC"), mac);
    // Refreshes the description of a network driver; nothing here asks it to reconnect.
    if (Amplifier* amp = driver(index); amp && amp->isTCP)
        amp->connectionProperties = QStringLiteral("%1:%2").arg(address).arg(port);
    emit amplifierStateChanged(index);
    return true;
}

// ---- drive power ----

QString AmplifierController::drivePowerKey(int index) const
{
    Amplifier* d = driver(index);
    RadioController* hub = radios();
    if (!d || !hub)
        return {};
    const int band = hub->bandForRadio(index);
    // Band 0 stands for no known band. The empty key it leads to makes both saving and setting the
    // drive power stop, rather than use an entry shared by unrelated frequencies.
    const QString bandName = band == 0 ? QString() : Bands::bandNameForBand(quint64(band));
    if (bandName.isEmpty())
        return {};
    // For a simulated amplifier in operate the key is "Phantom_Operate_" followed by the band
    // name, an underscore and the mode name. These strings are stored in the settings, so changing
    // their form would orphan the powers already saved.
    return QStringLiteral("%1_%2_%3_%4")
        .arg(UserDefaults::standard().string(key(index, "Type")),
             d->operateState != 0 ? QStringLiteral("Operate") : QStringLiteral("Standby"), bandName,
             QLConstants::qsoModeNameFromQsoMode(quint64(hub->qsoModeForRadio(index))));
}

QVariant AmplifierController::drivePowerForKey(const QString& drivePowerKey, int index) const
{
    // The operate state is already part of the key; the index matters just for the fallback. With
    // no valid entry an operating amplifier gets 25 and one in standby, or a missing driver, 100.
    const QVariantMap table = UserDefaults::standard().dictionary(kDrivePowersKey);
    const auto it = table.constFind(drivePowerKey);
    if (it != table.constEnd() && it->isValid())
        return *it;
    Amplifier* d = driver(index);
    return (d && d->operateState != 0) ? 25 : 100;
}

void AmplifierController::saveAmplifierDrivePower(int index)
{
    Amplifier* d = driver(index);
    RadioController* hub = radios();
    // A power set while the amplifier is off is not recorded, so it cannot replace the one meant
    // for use with the amplifier.
    if (!d || !hub || d->powerState != 1)
        return;
    const QString drivePower = drivePowerKey(index);
    if (drivePower.isEmpty())
        return;
    QVariantMap table = UserDefaults::standard().dictionary(kDrivePowersKey);
    // Without a valid power from the radio the entry is removed, and drivePowerForKey falls back
    // to its 25 or 100 for this key.
    const QVariant power = hub->transmitPowerForRadio(index);
    if (power.isValid())
        table.insert(drivePower, power);
    else
        table.remove(drivePower);
    UserDefaults::standard().setValue(kDrivePowersKey, table);
    qCInfo(lcAmplifier, "%s Saved drive power %s for key %s.", "saveAmplifierDrivePower",
           qUtf8Printable(power.toString()), qUtf8Printable(drivePower));
}

void AmplifierController::changeTransmitPowerForAmplifier(int index)
{
    Amplifier* d = driver(index);
    RadioController* hub = radios();
    if (!d || !hub || !UserDefaults::standard().boolean(key(index, "AutomaticallySetDrivePowerIsEnabled")))
        return;
    // Until the amplifier has told both states, an operate state not yet known could be taken
    // for standby and the radio's full power sent into an amplifier that is operating.
    if (d->powerState == 0 || !d->powerReported || !d->operateReported)
        return;
    const QString drivePower = drivePowerKey(index);
    if (drivePower.isEmpty())
        return;
    // If 40 was saved for this key, 40 is sent; with nothing saved, an operating amplifier leads
    // to 25.
    hub->changeTransmitPower(drivePowerForKey(drivePower, index), index);
}

// ---- forward power ----

void AmplifierController::forwardPowerDidChange(int index)
{
    Amplifier* d = driver(index);
    if (!d || index < 0 || index >= StationAmplifier::kCount)
        return;
    // The shown value holds the peak: readings of 30, 80 and 50 show 30, 80 and 80. A lower
    // reading other than 0 leaves it alone, and a 0 clears it once nothing is being sent.
    const double value = d->forwardPower;
    double& shown = m_shownForwardPower[index];
    if (value > shown) {
        shown = value;
    } else if (value == 0) {
        RadioController* hub = radios();
        const Radio* radio = hub ? hub->radio(index) : nullptr;
        // A zero in a pause of a message or transmission must not drop the peak. The peak then
        // stays until a later zero arrives with all of these sources idle, as no timer clears it.
        const bool playing = (m_cwPlaying && m_cwPlaying()) || (radio && radio->isTransmitting()) ||
                             (hub && (hub->dvrIsPlaying || hub->voicesynthIsPlaying || hub->dataIsPlaying));
        if (!playing)
            shown = 0;
    }
    // Stored and signalled on every report, even when the peak has not moved.
    UserDefaults::standard().setDouble(key(index, "ForwardPower"), shown);
    emit amplifierStateChanged(index);
}

double AmplifierController::shownForwardPower(int index) const
{
    return index >= 0 && index < StationAmplifier::kCount ? m_shownForwardPower[index] : 0;
}

// ---- lifecycle ----

void AmplifierController::quit()
{
    for (int i = 0; i < StationAmplifier::kCount; ++i)
        if (StationAmplifier* amp = amplifier(i))
            amp->quit();
    // Without a visibility hook the window counts as closed, so it is not reopened at the next
    // start.
    UserDefaults::standard().setBool(kWindowOpenAtQuit, m_windowVisible && m_windowVisible());
}

void AmplifierController::reenable()
{
    for (int i = 0; i < StationAmplifier::kCount; ++i)
        if (StationAmplifier* amp = amplifier(i))
            amp->reenable();
}

void AmplifierController::sleep()
{
    for (int i = 0; i < StationAmplifier::kCount; ++i)
        if (StationAmplifier* amp = amplifier(i))
            amp->sleep();
}

void AmplifierController::awake()
{
    for (int i = 0; i < StationAmplifier::kCount; ++i)
        if (StationAmplifier* amp = amplifier(i))
            amp->awake();
}

void AmplifierController::reopenWindow()
{
    // Relies on the flag written by quit() and on setWindowHooks having been called before;
    // without a show hook nothing happens.
    if (UserDefaults::standard().boolean(kWindowOpenAtQuit) && m_showWindow)
        m_showWindow();
}
