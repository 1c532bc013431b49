/*
 * Key events travel from the HID backend's callbacks, handed over to this object's thread, through
 * the report decoder to the key-press handler, while backlight changes go the other way as output
 * reports. start() has to come first, since it creates the HID manager; a matched device then
 * fills m_device and startup() sets m_available, and sendOutputReport() drops its data until both
 * are in place. A key-down report reaches the handler later, through either the timer's expiry or
 * the release, whichever comes first. Removal of the device and stop() both clear this state and
 * cancel a pending press.
 */
#include "station/XK24KeyPad.h"

#include <QMetaObject>

#include "devices/xk24/XK24Reports.h"
#include "platform/Clock.h"
#include "platform/StatusLog.h"

Q_LOGGING_CATEGORY(lcKeypad, "quorvel.keypad")

namespace {
constexpr int kColumns = 4;
constexpr int kFirstColumnByte = 2;

UsbSettings keypadSettings()
{
    UsbSettings s;
    s.vendorId = XK24KeyPad::kVendorID;
    s.productId = XK24KeyPad::kProductID;
    s.hidPage = XK24KeyPad::kUsagePage;
    s.usageKey = XK24KeyPad::kUsage;
    return s;
}

// The row of a column byte: a single bit 0 to 5; anything else is logged and counts as row 0.
int rowOfColumnByte(quint8 value)
{
    for (int row = 0; row < 6; ++row)
        if (value == (1u << row))
            return row;
    qCWarning(lcKeypad, "mapDataToKeyIndex unexpected byte value = %d", int(value));
    return 0;
}
} // namespace

XK24KeyPad::XK24KeyPad(std::shared_ptr<HidBackend> backend, QObject* parent)
    : QObject(parent), m_backend(backend ? std::move(backend) : HidBackend::current())
{
}

// Stopping here ends the backend's calls before the members they use are destroyed.
XK24KeyPad::~XK24KeyPad()
{
    stop();
}

bool XK24KeyPad::start()
{
    if (!m_hid)
        m_hid = std::make_unique<HIDManager>(m_backend);
    return m_hid->findDevice(keypadSettings(), this);
}

// Does not pass through shutdown(), so a deliberate stop posts no message about a vanished keypad.
// start() can be called again afterwards because it builds a new manager.
void XK24KeyPad::stop()
{
    if (m_hid)
        m_hid->stop(); // no call from the backend after this
    m_hid.reset();
    m_device.reset();
    m_available = false;
    m_firmwareVersion.clear();
    if (m_longPressTimer)
        m_longPressTimer->stop();
    m_longPressTimer.reset();
}

qint64 XK24KeyPad::mapIndexToID(qint64 index)
{
    // A column takes 8 indexes but has 6 keys, so 2 more are subtracted for each column passed.
    // Index 10 gives key 9, and index 24 gives 24 - 1 - 2 - 2 = 19.
    qint64 id = index < 6 ? index + 1 : index - 1;
    if (index >= 14)
        id -= 2;
    if (index >= 22)
        id -= 2;
    return id;
}

qint64 XK24KeyPad::mapIDToIndex(qint64 keyID)
{
    // The inverse of mapIndexToID(): the 2 unused indexes after each column are added back. Key 13
    // becomes 14 + 2 = 16, the first index of the third column.
    qint64 index = keyID < 7 ? keyID - 1 : keyID + 1;
    if (keyID >= 13)
        index += 2;
    if (keyID >= 19)
        index += 2;
    return index;
}

QByteArray XK24KeyPad::backlightReport(bool red, int state, qint64 keyID)
{
    const qint64 index = mapIDToIndex(keyID);
    if (index < 0 || index > 31)
        return {};
    // Red lights sit 32 above the blue ones, so key 13 is 16 in blue and 48 in red. Any nonzero
    // state is sent as 1.
    const char params[2] = {char(index + (red ? 32 : 0)), char(state ? 1 : 0)};
    return XK24Reports::outputReport(XK24Reports::Command::EnableBacklightsByIndex, QByteArrayView(params, 2));
}

void XK24KeyPad::startup()
{
    if (m_available)
        return;
    StatusLog::shared().informUser(QStringLiteral("Enabled XK-24 keypad"), false);
    // Must be set before the two calls below, because sendOutputReport() discards reports while it
    // is false.
    m_available = true;
    turnOffAllRedBacklights();
    turnOffAllBlueBacklights();
}

void XK24KeyPad::shutdown()
{
    if (m_available)
        StatusLog::shared().informUser(QStringLiteral("XK-24 keypad disappeared while in use"), false);
    m_available = false;
    m_firmwareVersion.clear();
}

void XK24KeyPad::sendOutputReport(const QByteArray& report)
{
    // The empty check also catches a key number that backlightReport() could not map.
    if (!m_available || !m_device || !m_hid || report.isEmpty())
        return;
    m_hid->sendData(*m_device, report); // failures are logged by the HID manager
}

void XK24KeyPad::turnOffAllBlueBacklights()
{
    const char params[2] = {0, 0};
    sendOutputReport(XK24Reports::outputReport(XK24Reports::Command::EnableBacklightsByRow, QByteArrayView(params, 2)));
}

void XK24KeyPad::turnOffAllRedBacklights()
{
    const char params[2] = {1, 0};
    sendOutputReport(XK24Reports::outputReport(XK24Reports::Command::EnableBacklightsByRow, QByteArrayView(params, 2)));
}

void XK24KeyPad::changeBlueBacklight(int state, qint64 keyID)
{
    sendOutputReport(backlightReport(false, state, keyID));
}

void XK24KeyPad::changeRedBacklight(int state, qint64 keyID)
{
    sendOutputReport(backlightReport(true, state, keyID));
}

void XK24KeyPad::handleInputReport(const QByteArray& report)
{
    if (report.size() < 6) {
        qCWarning(lcKeypad, "XK-24 input report expected at least 6 bytes, got %ld", long(report.size()));
        return;
    }
    std::optional<qint64> key;
    for (int column = 0; column < kColumns; ++column) {
        const quint8 value = quint8(report.at(kFirstColumnByte + column));
        if (value == 0)
            continue;
        // The first column with a bit set wins and later columns are not read. Byte 3 holding 0x04
        // is column 1, row 2, so index 10 and key 9.
        key = mapIndexToID(8 * column + rowOfColumnByte(value));
        break;
    }
    if (key) {
        // A press: the one long-press timer starts again, so an earlier press never fires.
        m_pendingKey = *key;
        if (!m_longPressTimer) {
            m_longPressTimer = Clock::shared().createTimer();
            m_longPressTimer->setCallback([this] { p_longPressFired(); });
        }
        m_longPressTimer->stop();
        m_longPressTimer->start(kLongPressSeconds, false);
        return;
    }
    // A release: a short press when the long press has not been reported yet.
    if (m_longPressTimer && m_longPressTimer->isActive()) {
        m_longPressTimer->stop();
        // The radio is passed counting from zero: 0 for a short press, 1 from the long-press path.
        if (m_keyPress)
            m_keyPress(int(m_pendingKey), 0);
    }
}

void XK24KeyPad::p_longPressFired()
{
    // Leaves the timer inactive, so the release that follows does not report the same press again
    // as a short one.
    if (m_longPressTimer)
        m_longPressTimer->stop();
    if (m_keyPress)
        m_keyPress(int(m_pendingKey), 1);
}

void XK24KeyPad::deviceMatched(const HidDeviceInfo& device)
{
    // The device is captured by value because the call may be queued from another thread and run
    // after the caller's reference has gone.
    QMetaObject::invokeMethod(this, [this, device] { p_deviceMatched(device); }, Qt::AutoConnection);
}

void XK24KeyPad::matchedDeviceRemoved(const HidDeviceInfo& device)
{
    QMetaObject::invokeMethod(this, [this, device] { p_deviceRemoved(device); }, Qt::AutoConnection);
}

void XK24KeyPad::matchedDeviceInputReport(const HidDeviceInfo& device, const QByteArray& data)
{
    QMetaObject::invokeMethod(
        this,
        [this, device, data] {
            // Checked when the call runs, not when it is posted, so reports from an ignored second
            // keypad or from one already removed are dropped.
            if (m_device && m_device->id == device.id)
                handleInputReport(data);
        },
        Qt::AutoConnection);
}

void XK24KeyPad::p_deviceMatched(const HidDeviceInfo& device)
{
    if (m_device) {
        qCInfo(lcKeypad, "A second XK-24 keypad (%s) is ignored while %s is in use", qUtf8Printable(device.path),
               qUtf8Printable(m_device->path));
        return;
    }
    // Has to precede startup(), whose backlight reports need a device to go to.
    m_device = device;
    startup();
}

void XK24KeyPad::p_deviceRemoved(const HidDeviceInfo& device)
{
    if (!m_device || m_device->id != device.id)
        return;
    qCInfo(lcKeypad, "deviceRemovedCallback");
    shutdown();
    m_device.reset();
    // A key held while the keypad is unplugged sends no release, so without this its long press
    // would still be reported.
    if (m_longPressTimer)
        m_longPressTimer->stop();
}
