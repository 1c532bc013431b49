/*
 * Owns the two radio drivers and keeps each in step with its enabled setting. A write to that
 * setting reaches p_enabledKeyChanged, which builds and opens a driver or closes it;
 * p_installRadio puts a new driver into its slot. Drivers report back through the delegate
 * methods, where frequency and mode reports from a replaced driver are dropped and the rest go on
 * to the log and to notifications. Failures clear the enabled setting, which leads back to the
 * same disable path. Quit and sleep record what was enabled so that reenable and awake can restore
 * it.
 */
#include "radio/RadioController.h"

#include "platform/Logging.h"

#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/SecretStore.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/RadioBands.h"
#include "radio/RadioTypes.h"
#include "io/SerialPortRegistry.h"

#include <QLoggingCategory>


namespace {
QString radioKey(int n, const char* suffix)
{
    // Slot 0 gives Radio1 and any other number gives Radio2, so slot 0 with the suffix PortName
    // makes "Radio1PortName".
    return QStringLiteral("Radio%1%2").arg(n == 0 ? 1 : 2).arg(QLatin1String(suffix));
}
UserDefaults& settings()
{
    return UserDefaults::standard();
}
QString kHzText(quint64 hz)
{
    // Three decimals keep single hertz: 7030125 Hz becomes "7030.125".
    return QString::asprintf("%.3f", double(hz) / 1000.0);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

RadioController::RadioController(RadioHubLinks links, QObject* parent) : QObject(parent), m_links(links)
{
    SerialPortRegistry::shared().configureSerialPorts();
    // A password left in the settings file by an older version moves to the keyring; the
    // clear copy goes once the keyring holds it.
    for (int n = 0; n < 2; ++n) {
        const QString legacy = radioKey(n, "LanPassword");
        if (!settings().hasStoredValue(legacy))
            continue;
        const QString secret = settings().string(legacy);
        // An empty value has nothing to move, so only its key is removed.
        if (secret.isEmpty()) {
            settings().removeValue(legacy);
            continue;
        }
        // The callback captures the key and slot number but not this, so it can finish after the
        // hub is gone. If the write fails, the settings keep the value and the next hub that is
        // created tries again.
        p_secretStore().writeSecret(
            lanPasswordSecretKey(n), secret, [legacy, n](bool ok, const QLError& error) {
                if (ok)
                    UserDefaults::standard().removeValue(legacy);
                else
                    qCWarning(lcHub, "Warning: the LAN password of Radio %d stays in the settings: %s", n + 1,
                              qUtf8Printable(error.recoverySuggestion));
            });
    }
    for (int n = 0; n < 2; ++n) {
        p_observeEnabledKey(n);
        m_enabledFlag[n] = settings().boolean(radioEnabledKey(n));
    }
    // Both slots start with a simulated radio, whatever type is stored. The stored type is built
    // only when the radio is enabled.
    for (int n = 0; n < 2; ++n)
        p_installRadio(n, p_buildSimulatedRadio(n), QString());
}

RadioController::~RadioController()
{
    // The observers capture this, so they go first. Each driver then loses its delegate before it
    // is deleted, which keeps a closing port from calling back into a hub that is being destroyed.
    settings().removeObserver(this);
    for (auto& r : m_radios) {
        if (r) {
            r->setRadioDelegate(nullptr);
            delete r.data();
        }
    }
}

RadioController* RadioController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<RadioController>(kDeviceName, &RadioController::make);
}

std::unique_ptr<ExternalDevice> RadioController::make(const QString&)
{
    return std::make_unique<RadioController>();
}

QVariantMap RadioController::defaults()
{
    auto& d = settings();
    QVariantMap map;
    for (int n = 0; n < 2; ++n) {
        map.insert(radioEnabledKey(n), false);
        map.insert(radioTypeNameKey(n), RadioTypes::phantomTypeName());
        map.insert(radioPortNameKey(n), QStringLiteral("None"));
        map.insert(radioKey(n, "IsEnabledAtQuit"), false);
        map.insert(radioKey(n, "IsEnabledAtSleep"), false);
        map.insert(radioConnectionTypeKey(n), 0);
        map.insert(lanUserKey(n), QStringLiteral("yorn"));
    }
    // Seconds a network radio may take to accept its connection.
    map.insert(QStringLiteral("RadioTcpConnectTimeout"), 5.0);
    // Operating settings the hub reads; the operating preferences own them and may have
    // registered them already.
    const QVariantMap operating{
        {QStringLiteral("RadioConfiguration"), 1},
        {QStringLiteral("RadioFrequencyChangeDelay"), 0.2},
        {QStringLiteral("RadioBandChangeDelay"), 0.4},
        {QStringLiteral("DelayedReEnableSerial"), 0.0},
        {QStringLiteral("ChangeModeWhenSetRadioFrequency"), true},
        {QStringLiteral("PreferCwUpperSideband"), false},
        {QStringLiteral("Radio1Submode"), 0},
        {QStringLiteral("Radio2Submode"), 0},
        {QStringLiteral("BumpFrequencyDelta"), 100},
    };
    // A key that already has a registered value is left out of the map, so registering the map
    // cannot replace it.
    for (auto it = operating.cbegin(); it != operating.cend(); ++it)
        if (!d.registeredValue(it.key()).isValid())
            map.insert(it.key(), it.value());
    return map;
}

void RadioController::registerDefaults()
{
    settings().registerDefaults(defaults());
}

QString RadioController::radioTypeNameKey(int n)
{
    return radioKey(n, "TypeName");
}
QString RadioController::radioEnabledKey(int n)
{
    return radioKey(n, "IsEnabled");
}
QString RadioController::radioPortNameKey(int n)
{
    return radioKey(n, "PortName");
}
QString RadioController::radioConnectionTypeKey(int n)
{
    return radioKey(n, "ConnectionType");
}
QString RadioController::lanUserKey(int n)
{
    return radioKey(n, "LanUser");
}
QString RadioController::lanPasswordSecretKey(int n)
{
    return radioKey(n, "LanPassword");
}

SecretStore& RadioController::p_secretStore() const
{
    // A store held in m_secrets takes the place of the shared one for the password reads, writes
    // and removals made here.
    return m_secrets ? *m_secrets : SecretStore::shared();
}

void RadioController::setLanPassword(int n, const QString& password, std::function<void(bool)> done)
{
    // The result goes to done only if the caller gave one; a failure is logged in both cases. An
    // empty password removes the stored secret instead of writing an empty one.
    auto finished = [n, done = std::move(done)](bool ok, const QLError& error) {
        if (!ok)
            qCWarning(lcHub, "Warning: the LAN password of Radio %d was not stored: %s", n + 1,
                      qUtf8Printable(error.recoverySuggestion));
        if (done)
            done(ok);
    };
    if (password.isEmpty())
        p_secretStore().removeSecret(lanPasswordSecretKey(n), std::move(finished));
    else
        p_secretStore().writeSecret(lanPasswordSecretKey(n), password, std::move(finished));
}

// ---------------------------------------------------------------------------------------------
// Access

Radio* RadioController::radio(int n) const
{
    if (n == 0 || n == 1)
        return m_radios[n];
    // Index 2 stands for the radio that transmits: slot 1 when m_transmitRadio is 1, otherwise
    // slot 0. Any index outside 0 to 2 gives null, so callers must check the result.
    if (n == 2)
        return m_radios[m_transmitRadio == 1 ? 1 : 0];
    return nullptr;
}

bool RadioController::radioIsEnabled(int n) const
{
    return (n == 0 || n == 1) && settings().boolean(radioEnabledKey(n));
}

int RadioController::bandForRadio(int n) const
{
    Radio* r = radio(n);
    return r ? RadioBands::bandForFrequency(r->transmitFrequency()) : 0;
}

int RadioController::rxBandForRadio(int n) const
{
    Radio* r = radio(n);
    if (!r)
        return 0;
    // In configuration 2 a sub receiver that is switched on decides the receive band; in all other
    // cases the main receiver does.
    if (p_config() == 2 && r->hasSubReceiver() && r->subReceiverIsOn())
        return RadioBands::bandForFrequency(r->subReceiveFrequency());
    return RadioBands::bandForFrequency(r->mainReceiveFrequency());
}

int RadioController::qsoModeForRadio(int n) const
{
    Radio* r = radio(n);
    return r ? RadioModes::qsoModeFromRadioMode(r->radioMode()) : 0;
}

QString RadioController::transmitRadioModeName() const
{
    // While practice is on, the mode is given as CW whatever the radio is set to.
    if (m_links.practice && m_links.practice->enabled())
        return QStringLiteral("CW");
    return RadioModes::qsoModeName(qsoModeForRadio(2));
}

int RadioController::transmitBand() const
{
    return bandForRadio(m_transmitRadio != 0 ? 1 : 0);
}

bool RadioController::isValidFrequency(quint64 hz)
{
    // The range runs from 1.8 MHz to 5.925 GHz with both ends included. Zero, the frequency a
    // serial driver starts with, fails the test, so a report of it is dropped.
    return hz >= 1'800'000 && hz <= 5'925'000'000ULL;
}

QStringList RadioController::radioTypesArray() const
{
    return RadioTypes::radioTypesArray();
}

int RadioController::p_config() const
{
    return int(settings().integer(QStringLiteral("RadioConfiguration")));
}

QString RadioController::p_typeName(int n) const
{
    return settings().string(radioTypeNameKey(n));
}

bool RadioController::p_isCurrent(Radio* r) const
{
    // A replaced driver can live on for a short time and still report, so the pointer is compared
    // with both slots. The slot number is checked as well because callers use it to index arrays
    // of two.
    return r && (r == m_radios[0].data() || r == m_radios[1].data()) && r->whichRadio() >= 0 &&
           r->whichRadio() <= 1;
}

void RadioController::p_alert(const QString& message, const QString& informative)
{
    Alert a;
    a.messageText = message;
    a.informativeText = informative;
    a.buttons = {QStringLiteral("OK")};
    AlertPresenter::shared().runModal(a);
}

void RadioController::p_status(const QString& text, bool show)
{
    StatusLog::shared().informUser(text, show);
}

void RadioController::p_postEnd(const QString& name)
{
    NotificationCenter::defaultCenter().post(name, this);
}

// ---------------------------------------------------------------------------------------------
// Drivers

void RadioController::p_installRadio(int n, Radio* driver, const QString& connection)
{
    QPointer<Radio> old = m_radios[n];
    if (old && old != driver) {
        // The old driver says nothing more and lets go of its port.
        old->setRadioDelegate(nullptr);
        old->disable();
        // Deletion waits for the event loop, so a call that is still running inside the old driver
        // can return before the object goes.
        old->deleteLater();
    }
    driver->setParent(this);
    m_radios[n] = driver;
    Q_UNUSED(connection);
    enableRadioMenuItems(n);
    emit radioStateChanged(n);
}

// Tells the caller what to do next. Refused means no new driver was installed and the enabled key
// must be cleared, Built means the slot holds the new driver but it is not yet opened, and Pending
// means the context's deliver callback will install and open the driver later.
RadioController::Instantiation RadioController::p_instantiateRadio(int n)
{
    auto& d = settings();
    const QString name = d.string(radioTypeNameKey(n));
    if (!RadioTypes::isKnown(name)) {
        // An unknown type opens nothing: the operator picks a type the program knows.
        p_alert(QStringLiteral("The radio type %1 is undefined.").arg(name),
                QStringLiteral("The type name may have changed, or the radio is no longer supported."));
        return Instantiation::Refused;
    }
    // p_enableRadio works out the connection with the same call. The two must agree, or a driver
    // built for one transport would be opened by the rules of another.
    const int connection = RadioTypes::effectiveConnectionType(name, int(d.integer(radioConnectionTypeKey(n))));
    const RadioTypes::RadioSlot slot{name, radioPortNameKey(n), n, this, connection};
    const RadioTypes::Built built = RadioTypes::build(slot, p_buildContext(n));
    switch (built.kind) {
    case RadioTypes::Built::Kind::Later:
        return Instantiation::Pending;
    case RadioTypes::Built::Kind::Simulated:
        p_instantiatePhantomRadio(n);
        return Instantiation::Built;
    case RadioTypes::Built::Kind::Driver:
        break;
    }
    if (!built.radio) {
        qCWarning(lcHub, "Warning: no driver could be made for Radio %d of type %s", n + 1, qUtf8Printable(name));
        return Instantiation::Refused;
    }
    p_installRadio(n, built.radio, built.radio->connectionProperties());
    return Instantiation::Built;
}

RadioTypes::BuildContext RadioController::p_buildContext(int n)
{
    RadioTypes::BuildContext context;
    context.lanUser = settings().string(lanUserKey(n));
    // A build that waits (for the keyring) stands only while no newer enable or disable came.
    const quint64 generation = ++m_enableGeneration[n];
    // The QPointer becomes null when the hub is destroyed, so these callbacks may run late without
    // touching a dead object.
    QPointer<RadioController> self(this);
    const auto stands = [self, n, generation] {
        return self && self->m_enableGeneration[n] == generation && self->radioIsEnabled(n);
    };
    context.readLanPassword = [self, n, stands](std::function<void(const QString&)> done) {
        if (!self)
            return;
        // For an outdated build done is not called at all. When the read fails or finds no secret,
        // done still runs with an empty string, so the build goes on without a password.
        self->p_secretStore().readSecret(lanPasswordSecretKey(n), [n, stands, done](const SecretResult& r) {
            if (!stands())
                return;
            if (!r.error.isNull())
                qCWarning(lcHub, "Warning: the LAN password of Radio %d could not be read: %s", n + 1,
                          qUtf8Printable(r.error.recoverySuggestion));
            done(r.found ? r.secret : QString());
        });
    };
    // Closes the slot's present driver but leaves it installed; p_installRadio replaces it when
    // the new one is delivered.
    context.releaseCurrentDriver = [self, n] {
        if (self && self->m_radios[n])
            self->m_radios[n]->disable();
    };
    context.deliver = [self, n, stands](Radio* radio) {
        if (!radio)
            return;
        if (!stands()) {
            // This driver was not installed in a slot, so nothing else here would delete it.
            delete radio;
            return;
        }
        // The driver must be in its slot before it is opened, because p_isCurrent rejects
        // frequency and mode reports from a driver that is not.
        self->p_installRadio(n, radio, radio->connectionProperties());
        radio->enable();
    };
    return context;
}

Radio* RadioController::p_buildSimulatedRadio(int n)
{
    const RadioTypes::RadioSlot slot{RadioTypes::phantomTypeName(), QStringLiteral("None"), n, this, 0};
    Radio* radio = RadioTypes::build(slot).radio;
    // The simulated radio's family is the program's own and cannot be removed.
    Q_ASSERT(radio);
    return radio;
}

void RadioController::p_instantiatePhantomRadio(int n)
{
    // The stored name is changed as well as the driver, because p_enableRadio reads it again after
    // the build and takes its phantom branch on that value.
    settings().setString(radioTypeNameKey(n), RadioTypes::phantomTypeName());
    p_installRadio(n, p_buildSimulatedRadio(n), QString());
}

void RadioController::p_enableRadio(int n)
{
    // Raising the counter before anything can be refused makes an earlier build that still waits
    // for the keyring outdated.
    ++m_enableGeneration[n];
    const Instantiation made = p_instantiateRadio(n);
    if (made == Instantiation::Refused) {
        p_setEnabledKey(n, false);
        return;
    }
    // The enabled key stays set while the build waits; the waiting callbacks test it before they
    // go on.
    if (made == Instantiation::Pending)
        return;
    const QString name = p_typeName(n);
    if (name == RadioTypes::phantomTypeName()) {
        // The simulated radio has no port to open, so enable() is not called and the hub makes the
        // report itself.
        radioDidEnable(n);
        return;
    }
    const int connection =
        RadioTypes::effectiveConnectionType(name, int(settings().integer(radioConnectionTypeKey(n))));
    // TCP and UDP radios need no serial port, so the checks on the port name below are skipped for
    // them.
    if (connection == 1 || connection == 2) {
        m_radios[n]->enable();
        return;
    }
    const QString portName = settings().string(radioPortNameKey(n));
    if (portName == QLatin1String("None") || portName.isEmpty()) {
        p_alert(QStringLiteral("Select a Radio %1 port other than None before Enabling.").arg(n + 1),
                QStringLiteral(
                    "The None port can only be used with the Phantom amplifier and the Phantom radio."));
        p_setEnabledKey(n, false);
        return;
    }
    if (SerialPortRegistry::shared().serialPortForName(portName)) {
        // Set only on the serial path. portWasRemovedFromSystem needs it before it will plan a
        // restart.
        m_wasEnabled[n] = true;
        m_radios[n]->enable();
    } else {
        p_setEnabledKey(n, false);
    }
}

void RadioController::p_disableRadio(int n)
{
    if (m_radios[n])
        m_radios[n]->disable();
    // This write does not lead back into this method: p_enabledKeyChanged holds m_inKeyChange
    // during the call, and sleep() has removed the observer by then.
    p_setEnabledKey(n, false);
    if (m_links.panadapters)
        m_links.panadapters->setRadioForPanadapters(n, nullptr);
    p_status(QStringLiteral("Disabled Radio %1 of type %2").arg(n + 1).arg(p_typeName(n)));
}

void RadioController::p_observeEnabledKey(int n)
{
    // Lets awake() tell whether sleep() took the observer away, so that it is not installed twice.
    m_observing[n] = true;
    settings().observe(radioEnabledKey(n), this,
                       [this, n](const QVariant& v) { p_enabledKeyChanged(n, v.toBool()); });
}

void RadioController::p_enabledKeyChanged(int n, bool value)
{
    m_enabledFlag[n] = value;
    emit radioStateChanged(n);
    // A write made while this radio is being enabled or disabled only records the value.
    if (m_suppressKeyAction[n] || m_inKeyChange[n])
        return;
    // Held until the enable or disable returns. Without it, a refusal that clears the key inside
    // p_enableRadio would come back here and start p_disableRadio in the middle of the enable.
    m_inKeyChange[n] = true;
    if (value)
        p_enableRadio(n);
    else
        p_disableRadio(n);
    m_inKeyChange[n] = false;
}

void RadioController::p_setEnabledKey(int n, bool value)
{
    settings().setBool(radioEnabledKey(n), value);
    // The flag is set here too because the observer that normally copies it may be removed, as it
    // is between sleep() and awake().
    m_enabledFlag[n] = value;
}

// ---------------------------------------------------------------------------------------------
// Driver reports

void RadioController::radioDidEnable(int n)
{
    if (n != 0 && n != 1)
        return;
    Radio* r = m_radios[n];
    // A newly opened driver gets the slot's submode from the hub, provided it supports the
    // operation.
    if (r && r->respondsTo(RadioOp::SubModeDidChange))
        r->subModeDidChange(subModeForRadio(n));
    // A radio without a panadapter passes null, which clears whatever the slot had before.
    if (m_links.panadapters)
        m_links.panadapters->setRadioForPanadapters(n, r && r->panadapter() ? r : nullptr);
    enableRadioMenuItems(n);
    p_status(QStringLiteral("Enabled Radio %1 of type %2").arg(n + 1).arg(p_typeName(n)));
}

void RadioController::radioDidDisable(int n)
{
    p_status(QStringLiteral("Disabled Radio %1 of type %2").arg(n + 1).arg(p_typeName(n)));
}

void RadioController::radioPortDidClose(int n)
{
    if (n == 0 || n == 1)
        enableRadioMenuItems(n);
}

void RadioController::didReceivedDecodedText(const QString& text)
{
    if (m_links.decodedText)
        m_links.decodedText->didReceiveDecodedText(text);
}

void RadioController::mainReceiveFrequencyDidChange(quint64 f, Radio* r)
{
    if (!isValidFrequency(f) || !p_isCurrent(r))
        return;
    const int n = int(r->whichRadio());
    // Two radios count separately only in configuration 0. In the others, reports from slot 1 stop
    // here and reach neither the log nor the notifications.
    if (n == 1 && p_config() != 0)
        return;
    if (m_links.log && m_links.log->hasLog())
        m_links.log->radioMainReceiveFrequencyDidChange(f, n);
    NotificationCenter::defaultCenter().post(
        kMainReceiveNotification, this,
        {{QStringLiteral("WhichRadio"), n},
         {QStringLiteral("RadioNewBand"), RadioBands::bandForFrequency(r->transmitFrequency())},
         {QStringLiteral("RadioFrequency"), f}});
    m_rxText[n] = kHzText(f);
    emit radioStateChanged(n);
}

void RadioController::subReceiveFrequencyDidChange(quint64 f, Radio* r)
{
    // A sub receive frequency counts only in configuration 2, from an installed radio that has a
    // sub receiver.
    if (!p_isCurrent(r) || !r->hasSubReceiver() || p_config() != 2 || !isValidFrequency(f))
        return;
    const int n = int(r->whichRadio());
    if (m_links.log && m_links.log->hasLog())
        m_links.log->radioSubReceiveFrequencyDidChange(f, n);
    NotificationCenter::defaultCenter().post(
        kSubReceiveNotification, this,
        {{QStringLiteral("WhichRadio"), n},
         {QStringLiteral("RadioNewBand"), RadioBands::bandForFrequency(f)},
         {QStringLiteral("RadioFrequency"), f}});
}

void RadioController::transmitFrequencyDidChange(quint64 f, Radio* r, int oldBand, int newBand)
{
    if (!isValidFrequency(f) || !p_isCurrent(r))
        return;
    const int n = int(r->whichRadio());
    const int config = p_config();
    if (n == 1 && config != 0)
        return;
    const bool haveLog = m_links.log && m_links.log->hasLog();
    const int line = config == 0 ? n : (haveLog ? m_links.log->transmitFocus() : 0);
    if (haveLog)
        m_links.log->radioTransmitFrequencyDidChange(f, oldBand, newBand, n);
    NotificationCenter::defaultCenter().post(kTransmitNotification, this,
                                             {{QStringLiteral("WhichRadio"), n},
                                              {QStringLiteral("RadioFrequency"), f},
                                              {QStringLiteral("RadioOldBand"), oldBand},
                                              {QStringLiteral("RadioNewBand"), newBand}});
    // The log has the new frequency by now, so the offset is worked out after it. A focus value
    // other than 0 or 1 updates no line.
    if (haveLog && (line == 0 || line == 1))
        m_links.log->updateTransmitFrequencyOffset(line);
    m_txText[n] = kHzText(f);
    emit radioStateChanged(n);
    // The driver is checked again because the listeners called above may have replaced it, and the
    // band notification should describe only the slot's present radio.
    if (newBand != oldBand && p_isCurrent(r))
        NotificationCenter::defaultCenter().post(
            kBandNotification, this,
            {{QStringLiteral("WhichRadio"), n},
             {QStringLiteral("RadioNewBand"), RadioBands::bandForFrequency(f)},
             {QStringLiteral("RadioMode"), r->radioMode()},
             {QStringLiteral("RadioHasChangeTransmitPower"), r->respondsTo(RadioOp::ChangeSetPower)}});
}

void RadioController::modeDidChange(quint64 m, Radio* r)
{
    if (!p_isCurrent(r))
        return;
    const int n = int(r->whichRadio());
    // In configuration 0 each radio changes its own mode state; otherwise only slot 0 does. The
    // notification below is posted for both slots in every configuration.
    if (p_config() == 0 || n == 0)
        changeModeState(m, n);
    NotificationCenter::defaultCenter().post(
        kModeNotification, this,
        {{QStringLiteral("WhichRadio"), n},
         {QStringLiteral("RadioNewBand"), RadioBands::bandForFrequency(r->transmitFrequency())},
         {QStringLiteral("RadioMode"), m},
         {QStringLiteral("RadioHasChangeTransmitPower"), r->respondsTo(RadioOp::ChangeSetPower)}});
}

// ---------------------------------------------------------------------------------------------
// Failures

void RadioController::radioDidEncounterError(int n, const QLError& error)
{
    // The alert is modal, so more errors can arrive while it is open. They are dropped for both
    // radios until it closes, which keeps alerts from piling up.
    if (n < 0 || n > 1 || m_appIsQuitting || m_errorAlertOpen)
        return;
    if (!radioIsEnabled(n))
        return; // already disabled: no second alert
    m_errorAlertOpen = true;
    const QString type = p_typeName(n);
    // The key is cleared before the alert, so the radio is already marked as disabled while the
    // operator reads the text.
    settings().setBool(radioEnabledKey(n), false);
    p_alert(QStringLiteral("Radio %1 (%2) encountered a communication error.").arg(n + 1).arg(type),
            QStringLiteral(
                "The error was \"%1\". Use Enable Radio in the Radios window to restore communication.")
                .arg(error.localizedDescription()));
    m_errorAlertOpen = false;
}

void RadioController::radioDidNotRespond(int n, double timeoutSeconds)
{
    if (n < 0 || n > 1 || !radioIsEnabled(n))
        return;
    // The time is taken before the disable and the alert, so the text gives the moment of the
    // timeout in UTC and not the moment the operator answers.
    const QString when = Clock::shared().now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss'Z'"));
    // Clearing the enabled key disables the driver and writes the status line.
    settings().setBool(radioEnabledKey(n), false);
    // If the timeout arrives during an enable, the observer only records the cleared key, and this
    // call is what closes the driver. In the usual case disable() runs a second time here.
    if (m_radios[n])
        m_radios[n]->disable();
    Alert a;
    a.messageText = QString::asprintf("Radio %d did not respond for %.1f seconds.", n + 1, timeoutSeconds);
    a.informativeText =
        QStringLiteral("The timeout occurred at %1. The radio has been disabled.\nEnable it again in the "
                       "Radios window (Radio ▸ Radios…).")
            .arg(when);
    a.buttons = {QStringLiteral("OK")};
    AlertPresenter::shared().runModal(a);
}

void RadioController::portWasRemovedFromSystem(SerialPort* port, int n)
{
    if (m_appIsQuitting || n < 0 || n > 1 || !radioIsEnabled(n))
        return;
    const double delay = settings().doubleValue(QStringLiteral("DelayedReEnableSerial"));
    // The type and port name are read before the key is cleared, because clearing it runs the
    // disable path.
    const QString type = p_typeName(n);
    const QString portName = port ? port->name() : QString();
    settings().setBool(radioEnabledKey(n), false);
    // A delay of 0 tells the operator and leaves the restart to them. A positive delay shows no
    // alert: with 2.0, a radio that had reached its serial port is enabled again two seconds
    // later.
    if (delay == 0.0)
        p_alert(QStringLiteral("The port %1 for %2 disappeared while in use.").arg(portName, type),
                QStringLiteral(
                    "Perhaps the cable was unplugged or the device was turned off. Choose the port and "
                    "then Enable in the Radios window after restoring the connection."));
    if (delay > 0.0 && m_wasEnabled[n]) {
        Clock::shared().singleShot(delay, this, [this, n] {
            p_status(QStringLiteral("Serial port for Radio %1 of type %2 is about to restart")
                         .arg(n + 1)
                         .arg(p_typeName(n)));
            // Cleared so that another restart needs p_enableRadio to find the serial port and set
            // it again.
            m_wasEnabled[n] = false;
            // With this held, the key write below is only recorded, and the direct call to
            // p_enableRadio enables the radio once instead of twice.
            m_inKeyChange[n] = true;
            settings().setBool(radioEnabledKey(n), true);
            m_enabledFlag[n] = true;
            p_enableRadio(n);
            m_inKeyChange[n] = false;
            emit radioStateChanged(n);
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Device list

void RadioController::setWindowHooks(std::function<void()> show, std::function<bool()> isVisible)
{
    m_showWindow = std::move(show);
    m_windowVisible = std::move(isVisible);
}

void RadioController::quit()
{
    // Set before the drivers close, so that an error or a lost port reported meanwhile neither
    // clears an enabled key nor raises an alert.
    m_appIsQuitting = true;
    for (int n = 0; n < 2; ++n) {
        // Only the driver is closed here. The enabled key keeps its value, which is why reenable()
        // has to deal with keys that are already set.
        settings().setBool(radioKey(n, "IsEnabledAtQuit"), settings().boolean(radioEnabledKey(n)));
        if (m_radios[n])
            m_radios[n]->disable();
    }
    settings().setBool(QStringLiteral("RadiosWindowIsOpenAtQuit"), m_windowVisible && m_windowVisible());
}

void RadioController::reenable()
{
    m_appIsQuitting = false;
    for (int n = 0; n < 2; ++n) {
        if (settings().boolean(radioKey(n, "IsEnabledAtQuit"))) {
            // quit() leaves the enabled key set, so the write below may change nothing. Calling
            // p_enableRadio directly does not depend on the observer noticing a change.
            m_inKeyChange[n] = true;
            settings().setBool(radioEnabledKey(n), true);
            m_enabledFlag[n] = true;
            p_enableRadio(n);
            m_inKeyChange[n] = false;
        } else if (settings().boolean(radioEnabledKey(n))) {
            // Left enabled by a run that did not quit cleanly: nothing is open.
            m_suppressKeyAction[n] = true;
            // With the key action suppressed, p_disableRadio does not run, so no status line
            // speaks of disabling a radio that was not opened in this run.
            p_setEnabledKey(n, false);
            m_suppressKeyAction[n] = false;
        }
        emit radioStateChanged(n);
    }
}

void RadioController::sleep()
{
    std::array<bool, 2> was{false, false};
    for (int n = 0; n < 2; ++n) {
        // The state is saved before any radio is disabled, because p_disableRadio clears the key
        // it is read from.
        was[n] = settings().boolean(radioEnabledKey(n));
        if (was[n]) {
            // Without the observer, the key can be cleared for sleep without starting a second
            // disable.
            settings().removeObserver(this, radioEnabledKey(n));
            m_observing[n] = false;
        }
        settings().setBool(radioKey(n, "IsEnabledAtSleep"), was[n]);
    }
    for (int n = 0; n < 2; ++n)
        if (was[n])
            p_disableRadio(n);
}

void RadioController::awake()
{
    for (int n = 0; n < 2; ++n) {
        if (!settings().boolean(radioKey(n, "IsEnabledAtSleep")))
            continue;
        m_inKeyChange[n] = true;
        // After sleep() the observer is still missing here, so the key write starts nothing and
        // the radio is enabled by the direct call that follows.
        p_setEnabledKey(n, true);
        p_enableRadio(n);
        m_inKeyChange[n] = false;
        if (!m_observing[n])
            p_observeEnabledKey(n);
        // Read back from the settings because p_enableRadio clears the key when it refuses, and
        // the flag must show that result.
        m_enabledFlag[n] = settings().boolean(radioEnabledKey(n));
        emit radioStateChanged(n);
    }
}

void RadioController::reopenWindow()
{
    if (settings().boolean(QStringLiteral("RadiosWindowIsOpenAtQuit")) && m_showWindow)
        m_showWindow();
}

// ---------------------------------------------------------------------------------------------
// Going to a QSO

void RadioController::goToQso(const RadioTuneTarget& qso, int n, std::function<void()> then)
{
    Radio* r = radio(n);
    // With no radio or a zero frequency there is nothing to tune, but then still runs so that the
    // caller's next step is not lost.
    if (!r || qso.mainReceiveFrequency == 0 || qso.transmitFrequency == 0) {
        if (then)
            then();
        return;
    }
    // The old band is read before the radio is tuned, since the driver may change its own transmit
    // frequency during that call.
    const int oldBand = RadioBands::bandForFrequency(r->transmitFrequency());
    const int newBand = RadioBands::bandForFrequency(qso.transmitFrequency);
    // A message being sent is stopped before the transmit frequency moves, so it does not continue
    // on the new one. If only the receive frequency changes, sending goes on.
    if (n == m_transmitRadio && qso.transmitFrequency != r->transmitFrequency() && m_links.messages)
        m_links.messages->stopTransmitting();
    r->changeReceiveFrequency(qso.mainReceiveFrequency, qso.transmitFrequency, qso.modeName);
    const quint64 tx = qso.transmitFrequency;
    // The target frequency and both bands are captured by value, because this may run on a timer
    // after qso is gone.
    auto finish = [this, n, tx, oldBand, newBand, then = std::move(then)] {
        if (oldBand != newBand)
            NotificationCenter::defaultCenter().post(kTransmitNotification, this,
                                                     {{QStringLiteral("WhichRadio"), n},
                                                      {QStringLiteral("RadioFrequency"), tx},
                                                      {QStringLiteral("RadioOldBand"), oldBand},
                                                      {QStringLiteral("RadioNewBand"), newBand}});
        if (then)
            then();
    };
    if (p_config() != 0) {
        // The radio needs a moment to settle; the rest follows on a timer so keys keep flowing.
        const double delay =
            settings().doubleValue(oldBand != newBand ? QStringLiteral("RadioBandChangeDelay")
                                                      : QStringLiteral("RadioFrequencyChangeDelay"));
        Clock::shared().singleShot(std::max(0.0, delay), this, std::move(finish));
    } else {
        // In configuration 0 there is no wait, so then has already run when this method returns.
        finish();
    }
}
