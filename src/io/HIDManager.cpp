/*
 * Binds matching USB HID devices to a handler and moves reports both ways. findDevice() stores the
 * settings and handler, starts watching the backend once, and sends the devices already present
 * through hidDeviceArrived(), the path later arrivals take too. m_open holds the devices taken and
 * decides which removals and input reports are passed on. m_mutex guards this state but is not
 * held during backend or handler calls, so those may call back into the manager.
 */
#include "io/HIDManager.h"

#include "io/DeviceUtilities.h"

#define HLOG Devices::hidLogger()

namespace {
QString identity(const UsbSettings& s)
{
    // Vendor 1240 and product 61741 give "4d8:f12d".
    return Devices::hexText(quint64(s.vendorId)) + QLatin1Char(':') + Devices::hexText(quint64(s.productId));
}
} // namespace

HIDManager::HIDManager(std::shared_ptr<HidBackend> backend) : m_backend(std::move(backend)) {}

HIDManager::~HIDManager()
{
    stop();
}

bool HIDManager::matches(const UsbSettings& s, const HidDeviceInfo& d)
{
    return s.vendorId == d.vendorId && s.productId == d.productId && s.hidPage == d.usagePage && s.usageKey == d.usage;
}

bool HIDManager::findDevice(const UsbSettings& settings, HIDDeviceHandler* handler)
{
    bool watching = false;
    {
        std::lock_guard lock(m_mutex);
        m_settings = settings;
        // A plain pointer, not owned: the handler has to stay alive until stop() has cleared it.
        m_handler = handler;
        watching = m_watching;
    }
    if (!watching) {
        const HidBackend::Outcome outcome = m_backend->watch(this);
        std::lock_guard lock(m_mutex);
        if (outcome.result != HidBackend::OpenResult::ok) {
            if (!m_reportedWatchFailure)
                qCCritical(HLOG, "HIDManager::findDevice: USB HID devices cannot be followed: %s",
                           qUtf8Printable(outcome.detail));
            m_reportedWatchFailure = true;
            return false;
        }
        m_reportedWatchFailure = false;
        // hidDeviceArrived() ignores devices reported before this is set; the walk over devices()
        // below picks them up, so it has to come afterwards.
        m_watching = true;
    }
    // The devices present now; one that arrives meanwhile is taken only once.
    for (const HidDeviceInfo& device : m_backend->devices())
        hidDeviceArrived(device);
    std::lock_guard lock(m_mutex);
    // hidDeviceArrived() returns nothing, so a failed open is passed back through this flag.
    if (m_openFailed)
        return false;
    // An absent device is no failure: the watch goes on, the result is true, and the device is
    // taken when it arrives. The message appears once until a device has been opened.
    if (m_open.isEmpty() && !m_reportedAbsent) {
        qCInfo(HLOG, "HIDManager::findDevice: no USB HID device %s (usage page 0x%llx, usage 0x%llx) is present yet",
               qUtf8Printable(identity(settings)), quint64(settings.hidPage), quint64(settings.usageKey));
        m_reportedAbsent = true;
    }
    return true;
}

void HIDManager::stop()
{
    bool watching = false;
    {
        // Reading and clearing the flag under one lock lets only one of several concurrent calls
        // unwatch, and makes hidDeviceArrived() refuse new devices from here on.
        std::lock_guard lock(m_mutex);
        watching = m_watching;
        m_watching = false;
    }
    if (watching)
        m_backend->unwatch(this); // no callback after this
    std::lock_guard lock(m_mutex);
    m_handler = nullptr;
    // An arrival still being opened finds its entry gone when it looks again, and so does not
    // reach the handler.
    m_open.clear();
}

void HIDManager::hidDeviceArrived(const HidDeviceInfo& device)
{
    {
        // The test and the insertion share one lock: when findDevice() and a backend thread report
        // the same device together, only one of them goes on to open it.
        std::lock_guard lock(m_mutex);
        if (!m_watching || !m_settings || !matches(*m_settings, device) || m_open.contains(device.id))
            return;
        m_open.insert(device.id, std::nullopt); // taken: a second report of it changes nothing
    }
    const HidBackend::Outcome outcome = m_backend->open(this, device);
    if (outcome.result != HidBackend::OpenResult::ok) {
        std::lock_guard lock(m_mutex);
        // Giving the entry back lets a later report or findDevice() try this device again.
        m_open.remove(device.id);
        // Only the first failure is logged until an open succeeds and clears the flag.
        if (!m_openFailed) {
            if (outcome.result == HidBackend::OpenResult::notPermitted)
                qCCritical(HLOG,
                           "HIDManager::findDevice: opening %s failed: permission denied (%s). Make sure this user may "
                           "open hidraw devices: install the udev rule 70-quorvellogger-hid.rules (scripts/setup.sh "
                           "does)",
                           qUtf8Printable(device.path), qUtf8Printable(outcome.detail));
            else
                qCWarning(HLOG, "HIDManager::findDevice: opening %s failed: %s", qUtf8Printable(device.path),
                          qUtf8Printable(outcome.detail));
        }
        m_openFailed = true;
        return;
    }
    QString why;
    // An unreadable descriptor does not stop the match: input needs none here, and sendData()
    // tries to read it again.
    std::optional<HidReportDescriptorInfo> descriptor = descriptorOf(device, &why);
    HIDDeviceHandler* handler = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (!m_open.contains(device.id)) // removed or stopped meanwhile
            return;
        m_open.insert(device.id, descriptor);
        m_openFailed = false;
        m_reportedAbsent = false;
        handler = m_handler;
    }
    qCDebug(HLOG, "HIDManager::deviceWasConnectedCallback: device = %llu result = 0x0", device.id);
    if (handler)
        handler->deviceMatched(device);
}

void HIDManager::hidDeviceRemoved(const HidDeviceInfo& device)
{
    HIDDeviceHandler* handler = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Nothing is removed for a device that was not taken, or whose removal was already
        // handled, so the handler is not told.
        if (!m_open.remove(device.id))
            return;
        handler = m_handler;
    }
    qCDebug(HLOG, "HIDManager::deviceWasRemovedCallback: device = %llu result = 0x0", device.id);
    if (handler)
        handler->matchedDeviceRemoved(device);
}

void HIDManager::hidInputReport(const HidDeviceInfo& device, const QByteArray& report)
{
    HIDDeviceHandler* handler = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Reports of devices that are not taken, or were released by stop(), are dropped.
        if (!m_open.contains(device.id))
            return;
        handler = m_handler;
    }
    if (handler)
        handler->matchedDeviceInputReport(device, report);
}

std::optional<HidReportDescriptorInfo> HIDManager::descriptorOf(const HidDeviceInfo& device, QString* why)
{
    const std::optional<QByteArray> raw = m_backend->reportDescriptor(device);
    if (!raw) {
        *why = QStringLiteral("it cannot be read");
        return std::nullopt;
    }
    return parseHidReportDescriptor(*raw, why);
}

bool HIDManager::sendData(const HidDeviceInfo& device, const QByteArray& data)
{
    std::optional<HidReportDescriptorInfo> descriptor;
    bool known = false;
    {
        // The descriptor is copied out, so neither a slow read nor the write below holds up
        // arrivals and removals.
        std::lock_guard lock(m_mutex);
        auto it = m_open.constFind(device.id);
        if (it != m_open.constEnd()) {
            descriptor = *it;
            known = true;
        }
    }
    QString why = QStringLiteral("it cannot be read");
    // The device is not in m_open, or its descriptor could not be read on arrival. What is read
    // here is not stored, so the next write reads it again.
    if (!known || !descriptor)
        descriptor = descriptorOf(device, &why);
    if (!descriptor) {
        qCCritical(HLOG, "HIDManager::sendData: Cannot read the report descriptor of %s: %s",
                   qUtf8Printable(device.path), qUtf8Printable(why));
        return false;
    }
    if (!descriptor->firstOutput) {
        qCCritical(HLOG, "HIDManager::sendData: No output elements found");
        return false;
    }
    const HidOutputReport out = *descriptor->firstOutput;
    // Data that is too long is refused, not split over several reports. The check also keeps the
    // padding length below from going negative.
    if (data.size() > out.length) {
        qCCritical(HLOG, "HIDManager::sendData: %lld bytes do not fit the %d-byte output report", qint64(data.size()),
                   out.length);
        return false;
    }
    QByteArray report;
    // The report number comes first, then the data, then zeros up to the full length: three data
    // bytes in an 8-byte report make 1 + 3 + 5 = 9 bytes. Empty data sends a report of zeros.
    report.reserve(1 + out.length);
    report.append(char(out.reportId));
    report.append(data);
    report.append(QByteArray(out.length - data.size(), '\0'));
    const int rc = m_backend->writeOutputReport(this, device, report);
    if (rc != 0) {
        qCCritical(HLOG, "HIDManager::sendData: IOHIDDeviceSetValue error: 0x%08x", unsigned(rc));
        return false;
    }
    return true;
}
