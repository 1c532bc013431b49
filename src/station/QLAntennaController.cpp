/*
 * Keeps one radio's transmit frequency flowing to a serial port so that the antenna stays tuned.
 * p_open takes the port named in the settings and becomes its delegate, but the work starts in
 * serialPortWasOpened, which sends the current frequency and subscribes to the antenna and
 * transmit notifications. Their handlers share m_radio, the radio being followed, and m_frequency,
 * the value new frequencies are compared with. The stored enable switch is copied at quit and at
 * sleep, and reenable and awake decide from those copies.
 */
#include "station/QLAntennaController.h"

#include <QTimer>

#include "io/SerialPortRegistry.h"
#include "platform/AlertPresenter.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"
#include "station/AntennaConfiguration.h"
#include "station/YXAntenna.h"

namespace {
const QString kPortName = QStringLiteral("SteppIrPortName");
const QString kIsOpen = QStringLiteral("SteppIrIsOpen");
const QString kIsOpenAtSleep = QStringLiteral("SteppIrIsOpenAtSleep");
const QString kIsOpenAtQuit = QStringLiteral("SteppIrIsOpenAtQuit");
const QString kWindowOpenAtQuit = QStringLiteral("AntennasWindowOpenAtQuit");

UserDefaults& settings()
{
    return UserDefaults::standard();
}
} // namespace

QLAntennaController* QLAntennaController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<QLAntennaController>(kDeviceName, &QLAntennaController::make);
}

std::unique_ptr<ExternalDevice> QLAntennaController::make(const QString&)
{
    return std::unique_ptr<ExternalDevice>(new QLAntennaController);
}

QLAntennaController::QLAntennaController() = default;

// The notification handlers capture this, so they must be gone before the object is. The port is
// closed and released only while this object is still its delegate, since another owner may have
// taken it over.
QLAntennaController::~QLAntennaController()
{
    p_removeObservers();
    if (m_port && m_port->delegate() == this) {
        m_port->close();
        m_port->setDelegate(nullptr);
    }
}

// "None" is the port name p_open treats as no choice, so enabling before a port is picked ends in
// its alert.
QVariantMap QLAntennaController::defaults()
{
    return {{kPortName, QStringLiteral("None")},
            {kIsOpen, false},
            {kIsOpenAtSleep, false},
            {kIsOpenAtQuit, false},
            {kWindowOpenAtQuit, false}};
}

void QLAntennaController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}

void QLAntennaController::setTransmitFrequencyProvider(std::function<quint64(int)> provider)
{
    m_transmitFrequency = std::move(provider);
}

void QLAntennaController::setWindowHooks(std::function<bool()> isVisible, std::function<void()> show)
{
    m_windowVisible = std::move(isVisible);
    m_showWindow = std::move(show);
}

// An installed provider replaces the radio lookup entirely. Without one, a radio that does not
// exist gives 0, which serialPortWasOpened takes as nothing to send.
quint64 QLAntennaController::p_transmitFrequency(int radio) const
{
    if (m_transmitFrequency)
        return m_transmitFrequency(radio);
    const Radio* r = RadioController::sharedInstance()->radio(radio);
    return r ? r->transmitFrequency() : 0;
}

void QLAntennaController::setEnabled(bool on)
{
    settings().setBool(kIsOpen, on);
    if (on)
        p_open();
    else
        p_close();
}

bool QLAntennaController::isOpen() const
{
    return m_port && m_port->isOpen();
}

void QLAntennaController::p_open()
{
    if (isOpen())
        return;
    const QString name = settings().string(kPortName);
    if (name.isEmpty() || name == QLatin1String("None")) {
        Alert alert;
        alert.messageText = QStringLiteral("Select a SteppIr port before Enabling.");
        AlertPresenter::shared().runModal(alert);
        // setEnabled has already stored true, so the switch is put back once control returns to
        // the event loop. With this as the context, the call is dropped if the controller is
        // destroyed first.
        QTimer::singleShot(0, this, [] { settings().setBool(kIsOpen, false); });
        return;
    }
    SerialPort* port = SerialPortRegistry::shared().serialPortForName(name);
    if (!port) {
        QTimer::singleShot(0, this, [] { settings().setBool(kIsOpen, false); });
        return;
    }
    // Reached only while the old port is not open, so it needs no close; giving up its delegate
    // stops its events from arriving here.
    if (m_port && m_port != port && m_port->delegate() == this)
        m_port->setDelegate(nullptr);
    m_port = port;
    // The delegate must be set before open(), because the first frequency and the subscriptions
    // come from serialPortWasOpened.
    port->setDelegate(this);
    port->setSettings(SerialLineSettings{38400, 8, 0, 1, false, true, true, false});
    // Written by hand, so it must be changed together with the settings above.
    m_serialProperties = QStringLiteral("38400 8N1");
    if (!port->open())
        QTimer::singleShot(0, this, [] { settings().setBool(kIsOpen, false); });
}

void QLAntennaController::p_close()
{
    if (!m_port)
        return;
    // Read before close(), after which isOpen() could no longer tell whether there was anything to
    // report. m_port itself is kept, so a later p_open can reuse it.
    const bool wasOpen = m_port->isOpen();
    m_port->close();
    m_responseBuffer.clear();
    p_removeObservers();
    if (wasOpen)
        StatusLog::shared().informUser(QStringLiteral("Disabled SteppIR"), false);
}

// Both subscriptions are registered under m_observer, so one removal drops the two. The reset
// makes a repeated call, as from p_close and serialPortWasClosed, do nothing.
void QLAntennaController::p_removeObservers()
{
    if (m_observer) {
        NotificationCenter::defaultCenter().removeObserver(m_observer.get());
        m_observer.reset();
    }
}

void QLAntennaController::p_sendFrequency(qint64 hz)
{
    if (!m_port || !m_port->isOpen())
        return;
    // Pads with leading zeros to eight digits: 7025000 Hz goes out as "FA07025000;" and then
    // "FB07025000;". A longer number is not cut.
    const QByteArray digits = QByteArray::number(hz).rightJustified(8, '0');
    m_port->write("FA" + digits + ';');
    m_port->write("FB" + digits + ';');
}

void QLAntennaController::serialPortWasOpened(SerialPort* port)
{
    if (port != m_port)
        return;
    StatusLog::shared().informUser(QStringLiteral("Enabled SteppIr"), false);
    m_responseBuffer.clear();
    if (m_radio == 0 || m_radio == 1) {
        m_frequency = qint64(p_transmitFrequency(int(m_radio)));
        if (m_frequency >= 1)
            p_sendFrequency(m_frequency);
    }
    // A second opened report must not subscribe twice, and the old key has to be unregistered
    // before the next line destroys it.
    p_removeObservers();
    m_observer = std::make_unique<QObject>();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(m_observer.get(), QStringLiteral("AntennaSelectionDidChangeNotification"),
                       [this](const Notification& n) {
                           const QVariant value = n.userInfo.value(QStringLiteral("Antenna"));
                           if (!value.canConvert<YXAntenna>() || !value.value<YXAntenna>().isSteppIr)
                               return;
                           bool ok = false;
                           const int radio = n.userInfo.value(QStringLiteral("WhichRadio")).toInt(&ok);
                           // Choosing the antenna again for the radio already followed changes
                           // nothing; only a move to the other radio sends at once.
                           if (!ok || (radio != 0 && radio != 1) || radio == m_radio)
                               return;
                           m_radio = radio;
                           m_frequency = qint64(p_transmitFrequency(radio));
                           p_sendFrequency(m_frequency);
                       });
    center.addObserver(m_observer.get(), RadioController::kTransmitNotification, [this](const Notification& n) {
        bool ok = false;
        const int radio = n.userInfo.value(QStringLiteral("WhichRadio")).toInt(&ok);
        if (!ok || radio != m_radio)
            return;
        const qint64 f = n.userInfo.value(QStringLiteral("RadioFrequency")).toLongLong();
        // m_frequency changes only when a send is due, so small steps add up: from 14025000, a
        // move to 14034000 (9000 Hz) is held back and 14034001 is sent.
        if (std::llabs(f - m_frequency) >= 9001) {
            m_frequency = f;
            p_sendFrequency(f);
        }
    });
}

void QLAntennaController::serialPortDidReceiveData(SerialPort* port, const QByteArray& data)
{
    if (port != m_port)
        return;
    m_responseBuffer.append(data);
    // Replies end in ";" and nothing acts on them.
    const qsizetype end = m_responseBuffer.lastIndexOf(';');
    // Drops everything through the last ";" and keeps the unfinished tail: "FA14025000;FB1" leaves
    // "FB1".
    if (end >= 0)
        m_responseBuffer.remove(0, end + 1);
    if (m_responseBuffer.size() > kResponseLimit) {
        qCWarning(lcAntenna, "serialPortDidReceiveData: Response string accumulated 100 characters with no ';' terminator: %s",
                  qUtf8Printable(QString::fromLatin1(m_responseBuffer)));
        m_responseBuffer.clear();
    }
}

void QLAntennaController::serialPortWasRemovedFromSystem(SerialPort* port)
{
    if (port != m_port || m_quitting)
        return;
    settings().setBool(kIsOpen, false);
    Alert alert;
    alert.messageText = QStringLiteral("The port used by SteppIr disappeared while in use.");
    alert.informativeText = QStringLiteral(
        "Perhaps the cable was unplugged or the device was turned off. Choose the port and Enable in the Antennas "
        "window after restoring the connection.");
    AlertPresenter::shared().runModal(alert);
    // Must run before m_port is cleared, since p_close returns early without a port and would
    // leave the subscriptions in place.
    p_close();
    if (m_port && m_port->delegate() == this)
        m_port->setDelegate(nullptr);
    m_port = nullptr;
}

void QLAntennaController::serialPortWasClosed(SerialPort* port)
{
    if (port != m_port)
        return;
    p_removeObservers();
    StatusLog::shared().informUser(QStringLiteral("Disabled SteppIR"), false);
}

void QLAntennaController::quit()
{
    m_quitting = true;
    // Copies the stored switch, not the state of the port. p_close leaves that switch alone, so it
    // still holds the operator's choice at the next start.
    settings().setBool(kIsOpenAtQuit, settings().boolean(kIsOpen));
    p_close();
    settings().setBool(kWindowOpenAtQuit, m_windowVisible && m_windowVisible());
}

void QLAntennaController::reenable()
{
    if (settings().boolean(kIsOpenAtQuit))
        p_open();
}

void QLAntennaController::sleep()
{
    settings().setBool(kIsOpenAtSleep, settings().boolean(kIsOpen));
    p_close();
}

void QLAntennaController::awake()
{
    if (settings().boolean(kIsOpenAtSleep))
        p_open();
}

void QLAntennaController::reopenWindow()
{
    if (settings().boolean(kWindowOpenAtQuit) && m_showWindow)
        m_showWindow();
}
