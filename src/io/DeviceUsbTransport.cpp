/*
 * Carries bytes between a USB HID device and the delegate, leaving matching, opening and writing
 * to an HIDManager. connect() registers this object as the manager's handler; the manager's
 * callbacks then record the bound device and status under m_mutex and queue the delegate's calls.
 * Being connected simply means that m_hidDevice holds a value. m_mutex is released before finding,
 * stopping or sending through the manager, because findDevice() can call deviceMatched() on the
 * same thread, which locks it again.
 */
#include "io/DeviceUsbTransport.h"

#include "io/DeviceUtilities.h"

DeviceUsbTransport::DeviceUsbTransport(DeviceTransportType settings, std::shared_ptr<HidBackend> backend)
    : m_settings(std::move(settings)), m_backend(std::move(backend))
{
}

DeviceUsbTransport::~DeviceUsbTransport()
{
    // No backend thread may reach this object while it is taken apart.
    if (m_hidManager)
        m_hidManager->stop();
}

QString DeviceUsbTransport::description() const
{
    const auto s = settings().usbSettings();
    if (!s)
        return QStringLiteral("USB(VID=?\?, PID=?\?)");
    return QStringLiteral("USB(VID=0x") + Devices::hexText(quint64(s->vendorId)) + QStringLiteral(", PID=0x")
           + Devices::hexText(quint64(s->productId)) + QLatin1Char(')');
}

DeviceTransportType DeviceUsbTransport::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void DeviceUsbTransport::setSettings(const DeviceTransportType& settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
}

QString DeviceUsbTransport::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

bool DeviceUsbTransport::connected() const
{
    std::lock_guard lock(m_mutex);
    return m_hidDevice.has_value();
}

std::optional<HidDeviceInfo> DeviceUsbTransport::hidDevice() const
{
    std::lock_guard lock(m_mutex);
    return m_hidDevice;
}

HIDManager& DeviceUsbTransport::hidManager()
{
    // The manager is made on first use and then kept, so the returned reference stays valid after
    // the lock is released.
    std::lock_guard lock(m_mutex);
    if (!m_hidManager)
        m_hidManager = std::make_unique<HIDManager>(m_backend ? m_backend : HidBackend::current());
    return *m_hidManager;
}

SerialQueue* DeviceUsbTransport::eventQueue() const
{
    // Read in place: asked once per report, it copies no settings.
    std::lock_guard lock(m_mutex);
    return m_settings.typeID() == DeviceTransportType::TypeID::usb ? m_settings.delegateQueue() : nullptr;
}

bool DeviceUsbTransport::connect()
{
    const std::optional<UsbSettings> usb = settings().usbSettings();
    if (!usb)
        return false;
    {
        // The hold on itself keeps the transport alive for callbacks until disconnect() drops it;
        // shared_from_this() requires that a shared_ptr already owns the object.
        std::lock_guard lock(m_mutex);
        m_selfPtr = shared_from_this();
    }
    // Devices already present are reported through deviceMatched() before findDevice() returns.
    // Its result alone is not enough: it is also true when no matching device is there yet.
    const bool open = hidManager().findDevice(*usb, this);
    return open && connected();
}

bool DeviceUsbTransport::disconnect(const std::optional<QString>& status)
{
    HIDManager* manager = nullptr;
    {
        std::lock_guard lock(m_mutex);
        manager = m_hidManager.get(); // made once, kept until the transport goes
    }
    // Stopping comes before the state is cleared, so that a late match does not bind a device
    // again. The delegate gets no deviceDisconnected() from here; only deviceRemoved() queues that
    // call.
    if (manager)
        manager->stop();
    std::shared_ptr<DeviceTransport> self; // let go last: it may be the final hold on this transport
    {
        std::lock_guard lock(m_mutex);
        m_hidDevice.reset();
        m_status = status.value_or(QStringLiteral("Disconnected"));
        self = std::move(m_selfPtr);
    }
    return true;
}

bool DeviceUsbTransport::sendData(const QByteArray& data, bool sensitive)
{
    const std::optional<HidDeviceInfo> device = hidDevice();
    if (!device) {
        qCCritical(log(), "Why is %s called without a valid hidDevice?", "sendData(_:)");
        return false;
    }
    if (!sensitive)
        qCDebug(log(), "%s: sending %s", qUtf8Printable(description()), qUtf8Printable(Devices::hexDumpLimited(data)));
    return hidManager().sendData(*device, data);
}

void DeviceUsbTransport::deviceMatched(const HidDeviceInfo& device)
{
    SerialQueue* queue = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (!m_settings.usbSettings())
            return; // settings of another kind: a new device is not taken
        // A further matching device replaces the one bound before, so sendData() writes to the
        // latest.
        m_hidDevice = device;
        m_status = QStringLiteral("Connected");
        queue = m_settings.delegateQueue();
    }
    qCDebug(log(), "USB Device %s:%s connected", qUtf8Printable(Devices::hexText(device.vendorId)),
            qUtf8Printable(Devices::hexText(device.productId)));
    scheduleDelegate(queue, [](DeviceTransportDelegate& d, const std::shared_ptr<DeviceTransport>& t) {
        d.deviceConnected(true, std::nullopt, t);
    });
}

void DeviceUsbTransport::deviceRemoved()
{
    {
        std::lock_guard lock(m_mutex);
        m_hidDevice.reset();
        m_status = QStringLiteral("Disconnected");
    }
    // eventQueue() locks m_mutex itself, so the block above has to end first: one thread must not
    // lock a std::mutex twice.
    scheduleDelegate(eventQueue(), [](DeviceTransportDelegate& d, const std::shared_ptr<DeviceTransport>& t) {
        d.deviceDisconnected(std::nullopt, t);
    });
}

void DeviceUsbTransport::inputReportReceived(const QByteArray& data)
{
    // The bytes are captured by value because the call runs later, when the caller's reference may
    // no longer be valid.
    scheduleDelegate(eventQueue(), [data](DeviceTransportDelegate& d, const std::shared_ptr<DeviceTransport>& t) {
        d.deviceSentData(data, std::nullopt, t);
    });
}
