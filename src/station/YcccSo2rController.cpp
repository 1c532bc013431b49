/*
 * Puts the box and the Mini behind one interface: routing calls go to whichever m_useMini selects,
 * while the audio maps go to the box. p_changeKeyer() picks the keyer from the same flag and
 * announces it, and runs again when a setting or the box's keyer changes. The Mini's port follows
 * the MiniIsEnabled setting through an observer, so code that wants the port closed writes the
 * setting. Window actions store their choice, and some also apply it at once.
 */
#include "station/YcccSo2rController.h"

#include <QMetaObject>

#include "io/SerialPortRegistry.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

namespace {
UserDefaults& settings()
{
    return UserDefaults::standard();
}

const QString kMiniIsEnabled = QStringLiteral("MiniIsEnabled");
const QString kMiniPortName = QStringLiteral("MiniPortName");
const QString kUseMini = QStringLiteral("UseSo2rMiniInsteadOfBox");
const QString kUseKeyer = QStringLiteral("UseYcccSo2rBoxKeyer");
} // namespace

YcccSo2rController* YcccSo2rController::sharedInstance()
{
    // The registry holds the single instance and gets make() to create it with.
    return ExternalDeviceRegistry::shared().sharedInstance<YcccSo2rController>(kDeviceName, &YcccSo2rController::make);
}

std::unique_ptr<ExternalDevice> YcccSo2rController::make(const QString&)
{
    return std::unique_ptr<ExternalDevice>(new YcccSo2rController);
}

QVariantMap YcccSo2rController::defaults()
{
    // Maps 0 and 1 give the two radios different outputs, sent as 0x30 and 0x31.
    return {
        {"UseYcccSo2rBoxKeyer", false},
        {"MiniPortName", QStringLiteral("None")},
        {"UseSo2rMiniInsteadOfBox", false},
        {"SO2RBoxRadio1Map", 0},
        {"SO2RBoxRadio2Map", 1},
        {"SO2RBlend", false},
        {"SO2RBlendPercent", 50.0},
        {"MiniIsEnabled", false},
    };
}

void YcccSo2rController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}

YcccSo2rController::YcccSo2rController()
    : m_box(std::make_unique<YcccSo2rBox>()), m_mini(std::make_unique<YcccSo2rMini>())
{
    m_mini->setDelegate(this);
    // The Mini's keyer has its bytes carried to the port by this controller, through
    // sendMiniKeyerCommand().
    m_mini->keyer()->setCommandSink([this](const QByteArray& bytes) { sendMiniKeyerCommand(bytes); });
    m_useMini = settings().boolean(kUseMini);
    m_wasEnabled = false;
    // Nothing can be connected to this object yet, so the signals from this call reach nobody;
    // what counts is that m_keyer is set.
    p_changeKeyer();
    settings().observe(kMiniIsEnabled, this, [this](const QVariant& v) {
        // Compared with the real state of the port, so writing a value that already holds neither
        // reopens nor closes it.
        if (v.toBool() && !m_mini->isOpen())
            p_openMini();
        else if (!v.toBool() && m_mini->isOpen())
            p_closeMini();
        emit stateChanged();
    });
    settings().observe(kUseMini, this, [this](const QVariant&) {
        m_useMini = settings().boolean(kUseMini);
        p_changeKeyer();
        emit stateChanged();
    });
    settings().observe(kUseKeyer, this, [this](const QVariant&) { p_changeKeyer(); });
    // The box's keyer comes and goes with the device. On removal keyer() is already null while the
    // old object still lives, so m_keyer lets go of it in time.
    connect(m_box.get(), &YcccSo2rBox::keyerChanged, this, [this] { p_changeKeyer(); });
    connect(m_box.get(), &YcccSo2rBox::availabilityChanged, this, &YcccSo2rController::stateChanged);
    connect(m_box.get(), &YcccSo2rBox::firmwareVersionChanged, this, &YcccSo2rController::stateChanged);
    connect(m_mini.get(), &YcccSo2rMini::portStateChanged, this, &YcccSo2rController::stateChanged);
    connect(m_mini.get(), &YcccSo2rMini::identificationChanged, this, &YcccSo2rController::stateChanged);
}

YcccSo2rController::~YcccSo2rController()
{
    settings().removeObserver(this);
    // The keyer manager lets go of a keyer of ours before it goes.
    if (m_keyer) {
        m_keyer = nullptr;
        emit keyerChosen(nullptr);
    }
    // The members are destroyed after this body, and their last signals must not reach a
    // controller that is half gone.
    disconnect(m_box.get(), nullptr, this, nullptr);
    disconnect(m_mini.get(), nullptr, this, nullptr);
}

void YcccSo2rController::setTransmitRadioProvider(std::function<int()> provider)
{
    m_box->setTransmitRadioProvider(std::move(provider));
}

// ---- routing -------------------------------------------------------------------------------

bool YcccSo2rController::receiveOnRadio2() const
{
    // Each device keeps its own receive flags, and a switch between them copies nothing, so the
    // answer can change with m_useMini.
    return m_useMini ? m_mini->receiveOnRadio2() : m_box->receiveOnRadio2();
}

bool YcccSo2rController::receiveOnBoth() const
{
    return m_useMini ? m_mini->receiveOnBoth() : m_box->receiveOnBoth();
}

void YcccSo2rController::chooseReceive1()
{
    m_useMini ? m_mini->chooseReceive1() : m_box->chooseReceive1();
}

void YcccSo2rController::chooseReceive2()
{
    m_useMini ? m_mini->chooseReceive2() : m_box->chooseReceive2();
}

void YcccSo2rController::chooseReceiveBoth()
{
    m_useMini ? m_mini->chooseReceiveBoth() : m_box->chooseReceiveBoth();
}

void YcccSo2rController::focusRadio1ForTransmit()
{
    m_useMini ? m_mini->focusRadio1ForTransmit() : m_box->focusRadio1ForTransmit();
}

void YcccSo2rController::focusRadio2ForTransmit()
{
    m_useMini ? m_mini->focusRadio2ForTransmit() : m_box->focusRadio2ForTransmit();
}

void YcccSo2rController::changeBlend()
{
    m_useMini ? m_mini->changeBlend() : m_box->changeBlend();
}

void YcccSo2rController::changeRadio1Map()
{
    m_box->changeRadio1Map(); // the Mini has no audio maps
}

void YcccSo2rController::changeRadio2Map()
{
    m_box->changeRadio2Map();
}

void YcccSo2rController::sendMiniKeyerCommand(const QByteArray& bytes)
{
    // Goes to the Mini whatever m_useMini says, since the bytes come from its own keyer.
    m_mini->sendCommand(bytes);
}

void YcccSo2rController::initializeRouting()
{
    if (m_listening.initializeRouting)
        m_listening.initializeRouting();
}

// ---- keyer choice --------------------------------------------------------------------------

void YcccSo2rController::p_changeKeyer()
{
    // Stays null when no keyer is wanted, and also when the box is selected but not present, so
    // receivers of keyerChosen must accept null.
    MorseKeyer* chosen = nullptr;
    // The casts give both branches one type, as the two keyers are of different classes.
    if (settings().boolean(kUseKeyer))
        chosen = m_useMini ? static_cast<MorseKeyer*>(m_mini->keyer()) : static_cast<MorseKeyer*>(m_box->keyer());
    m_keyer = chosen;
    // Emitted on each call, even when the choice is the same as before.
    emit keyerChosen(chosen);
    emit stateChanged();
}

// ---- window actions ------------------------------------------------------------------------

bool YcccSo2rController::chooseMiniPort()
{
    // Only looks the stored name up; the port is not opened here.
    m_miniHasValidPort = YcccSo2rMini::portNamed(settings().string(kMiniPortName)) != nullptr;
    emit stateChanged();
    return m_miniHasValidPort;
}

void YcccSo2rController::toggleBlend(bool on)
{
    m_mini->toggleBlend(on);
}

// Clears the keys of the choices not taken, numbered from 0, then stores the number: tag 2 of 4
// clears 0, 1 and 3. The chosen key itself is not written. A tag out of range clears nothing but
// is still stored.
void YcccSo2rController::p_storeChoice(const char* prefix, int count, int tag, const char* integerKey)
{
    for (int i = 0; i < count; ++i)
        if (i != tag && tag >= 0 && tag < count)
            settings().setBool(QString::fromLatin1(prefix) + QString::number(i), false);
    settings().setInteger(QString::fromLatin1(integerKey), tag);
}

void YcccSo2rController::changeRadio1Map(int tag)
{
    // The radio buttons' keys count from 1.
    for (int i = 0; i < 4; ++i)
        if (tag >= 0 && tag < 4 && i != tag)
            settings().setBool(QStringLiteral("Radio1SO2RBoxPort%1").arg(i + 1), false);
    // Stored before the call below, because the box reads the map from the settings. Tag 2 clears
    // ports 1, 2 and 4, stores 2 and sends 0x32.
    settings().setInteger(QStringLiteral("SO2RBoxRadio1Map"), tag);
    changeRadio1Map();
}

void YcccSo2rController::changeRadio2Map(int tag)
{
    for (int i = 0; i < 4; ++i)
        if (tag >= 0 && tag < 4 && i != tag)
            settings().setBool(QStringLiteral("Radio2SO2RBoxPort%1").arg(i + 1), false);
    settings().setInteger(QStringLiteral("SO2RBoxRadio2Map"), tag);
    changeRadio2Map();
}

void YcccSo2rController::changeAudioRoutingNotTransmitting(int tag)
{
    for (int i = 0; i < 3; ++i)
        if (tag >= 0 && tag < 3 && i != tag)
            settings().setBool(QStringLiteral("AudioRoutingNotTransmitting%1").arg(i), false);
    // The last branch is a temporary, so the expression yields a copy, which the reference keeps
    // alive. A tag out of range gives an empty function, and so does a callback that was not set;
    // neither is called.
    const std::function<void()>& listen = tag == 0   ? m_listening.listenToRadio1
                                          : tag == 1 ? m_listening.listenToRadio2
                                          : tag == 2 ? m_listening.listenToBothRadios
                                                     : std::function<void()>{};
    if (listen)
        listen();
    settings().setInteger(QStringLiteral("ReceiveAudioRoutingNotTransmitting"), tag);
}

void YcccSo2rController::changeAudioRoutingRadio1Transmitting(int tag)
{
    // Only stores the choice; no routing is sent to the box or the Mini here.
    p_storeChoice("AudioRoutingRadio1Transmitting", 4, tag, "ReceiveAudioRoutingRadio1Transmitting");
}

void YcccSo2rController::changeAudioRoutingRadio2Transmitting(int tag)
{
    p_storeChoice("AudioRoutingRadio2Transmitting", 4, tag, "ReceiveAudioRoutingRadio2Transmitting");
}

// ---- the Mini's port -----------------------------------------------------------------------

void YcccSo2rController::p_openMini()
{
    // Opens the port only if a name is chosen and the system has it; both other cases show an
    // alert and end with the setting off.
    const QString name = settings().string(kMiniPortName);
    if (name.isEmpty() || name == QLatin1String("None")) {
        Alert a;
        a.messageText = QStringLiteral("Select a Mini port before Enabling.");
        AlertPresenter::shared().runModal(a);
        // Posted, so the setting is written after the current call has returned, which may itself
        // come from that setting's observer.
        QMetaObject::invokeMethod(this, [this] { p_disableMini(); }, Qt::QueuedConnection);
        return;
    }
    if (YcccSo2rMini::portNamed(name)) {
        m_mini->open();
        // Lets portWasRemovedFromSystem() try a restart.
        m_wasEnabled = true;
        return;
    }
    settings().setBool(kMiniIsEnabled, false);
    // The missing name is forgotten, so the next attempt asks for a port. The alert below uses the
    // local copy.
    settings().setString(kMiniPortName, QStringLiteral("None"));
    Alert a;
    a.messageText = QStringLiteral("Mini port %1 isn't available.").arg(name);
    a.informativeText = QStringLiteral("The port name can change when the Mini is plugged in again. Choose its "
                                       "/dev/serial/by-id name, which stays the same.");
    AlertPresenter::shared().runModal(a);
    QMetaObject::invokeMethod(this, [this] { p_disableMini(); }, Qt::QueuedConnection);
}

void YcccSo2rController::p_closeMini()
{
    m_mini->close();
}

void YcccSo2rController::p_disableMini()
{
    settings().setBool(kMiniIsEnabled, false);
}

void YcccSo2rController::portWasRemovedFromSystem(SerialPort*)
{
    if (m_appIsQuitting)
        return;
    // Zero shows the alert and leaves the Mini off. A positive delay skips the alert and tries
    // again after that time. A negative one does neither.
    const double delay = settings().doubleValue(QStringLiteral("DelayedReEnableSerial"));
    if (delay == 0) {
        Alert a;
        a.messageText = QStringLiteral("The port being used by YCCC SO2R Mini disappeared while in use.");
        a.informativeText = QStringLiteral("Perhaps the cable was unplugged or the device was turned off. Choose the "
                                           "port and Enable in the Morse Keyers window after restoring the connection.");
        AlertPresenter::shared().runModal(a);
    }
    // Turning the setting off makes the observer close the port if it still counts as open.
    p_disableMini();
    if (delay > 0 && m_wasEnabled) {
        Clock::shared().singleShot(delay, this, [this] {
            StatusLog::shared().informUser(QStringLiteral("Serial port for YCCC SO2R Mini is about to restart"), false);
            // p_openMini() sets this again only when it finds the port.
            m_wasEnabled = false;
            p_openMini();
            settings().setBool(kMiniIsEnabled, true);
        });
    }
    emit stateChanged();
}

// ---- lifecycle -----------------------------------------------------------------------------

void YcccSo2rController::quit()
{
    // Set first, so a port that disappears while the program quits raises no alert and no restart.
    m_appIsQuitting = true;
    settings().setBool(QStringLiteral("YCCCMiniIsOpenAtQuit"), settings().boolean(kMiniIsEnabled));
    // Without a callback the window counts as closed.
    settings().setBool(QStringLiteral("YCCCSO2RWindowIsOpenAtQuit"), m_windowVisible && m_windowVisible());
}

void YcccSo2rController::reenable()
{
    // The setting is already on here, so the port is opened directly and not by writing the
    // setting.
    if (settings().boolean(kMiniIsEnabled))
        p_openMini();
}

void YcccSo2rController::reopenWindow()
{
    // Uses the state that quit() stored; without a callback nothing happens.
    if (settings().boolean(QStringLiteral("YCCCSO2RWindowIsOpenAtQuit")) && m_showWindow)
        m_showWindow();
}
