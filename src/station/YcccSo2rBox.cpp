/*
 * Turns settings and routing choices into two-byte requests for the box, and its input reports
 * into state, signals and keyer events. Backend callbacks move to the object's own thread, where
 * an arriving device is opened and startup() queries it, sends the routing and creates the keyer;
 * shutdown() undoes this when the device goes. Requests leave through sendRequest(), which drops
 * them without a device, so the order of steps in those two methods matters. Input passes through
 * handleInputReport() and handleInputCommand(), which hands keyer commands on to the keyer.
 */
#include "station/YcccSo2rBox.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QThread>

#include <cmath>

#include "io/HidReportDescriptor.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcSo2rBox, "quorvel.so2r.box")

namespace {
UserDefaults& settings()
{
    return UserDefaults::standard();
}

qint64 integer(const char* key)
{
    return settings().integer(QString::fromLatin1(key));
}

bool flag(const char* key)
{
    return settings().boolean(QString::fromLatin1(key));
}

// Keeps the low 8 bits, so values outside 0 to 255 wrap: 300 becomes 44 and -1 becomes 255.
quint8 low(qint64 v)
{
    return quint8(v & 0xFF);
}

const QString kNotAvailable = QStringLiteral("Box is not available");

// The settings the box keyer follows.
const QStringList& keyerKeys()
{
    // A key added here also needs its own branch in p_settingChanged(); without one, a change only
    // resends the mode byte.
    static const QStringList keys{"WKKeyingCompensation", "WKPTTEnable",   "WKContestSpacing", "WKPaddleSwap",
                                  "WKKeyMode",            "WKDitDahPriority", "WKAutospace",   "WKPTTLeadTime",
                                  "WKPTTTailTime",        "WKWeighting",   "WKSpeedPotMinimum", "WKSpeedPotRange"};
    return keys;
}
} // namespace

// ---- the box keyer -------------------------------------------------------------------------

YcccSo2rBoxKeyer::YcccSo2rBoxKeyer(YcccSo2rBox* box) : m_box(box)
{
    for (const QString& key : keyerKeys())
        settings().observe(key, this, [this, key](const QVariant&) { p_settingChanged(key); });
    // From here on the box is brought in line with the stored settings; the observers above cover
    // later changes. The box must already be available, or sendRequest() drops all of this. No
    // delegate is set yet, so setSpeed() informs nobody here.
    setSpeed(integer("WKRadio1Speed"));
    p_sendCompensation();
    p_sendPotLimits();
    p_send(0x12, modeByte());
    p_send(0x54, flag("WKAutospace") ? 1 : 0);
    p_send(0x19, low(integer("WKPTTLeadTime")));
    p_send(0x1A, low(integer("WKPTTTailTime")));
    p_send(0x1B, weightByte());
}

YcccSo2rBoxKeyer::~YcccSo2rBoxKeyer()
{
    // The observers capture this, so they must go before the object does.
    settings().removeObserver(this);
}

void YcccSo2rBoxKeyer::p_send(quint8 command, quint8 value)
{
    if (m_box)
        m_box->sendRequest(command, value);
}

// Packs five settings into one byte. Each part adds its own bits, so the sums never carry. PTT on,
// contest spacing off, Iambic A and Dashes give 0x80 + 0x10 + 0x20 + 3 = 0xB3.
quint8 YcccSo2rBoxKeyer::modeByte()
{
    quint8 m = 0;
    if (flag("WKPTTEnable"))
        m += 0x80;
    if (!flag("WKContestSpacing"))
        m += 0x10;
    if (flag("WKPaddleSwap"))
        m += 0x08;
    const QString mode = settings().string(QStringLiteral("WKKeyMode"));
    const QString priority = settings().string(QStringLiteral("WKDitDahPriority"));
    if (mode == QLatin1String("Iambic A"))
        m += 0x20;
    // The low three bits hold one choice, and the order decides it: Bug beats the priority
    // setting, and Ultimatic counts only when the priority is neither Dashes nor Dots.
    if (mode == QLatin1String("Bug"))
        m += 4;
    else if (priority == QLatin1String("Dashes"))
        m += 3;
    else if (priority == QLatin1String("Dots"))
        m += 2;
    else if (mode == QLatin1String("Ultimatic"))
        m += 1;
    return m;
}

// Scales a percentage to 0 to 255, then flips the top bit, which makes it a signed offset from the
// middle: 0 gives 0x80 (-128), 50 gives 127 and so 0xFF (-1), 100 gives 0x7F (127).
quint8 YcccSo2rBoxKeyer::weightByte()
{
    return low(integer("WKWeighting") * 255 / 100) ^ 0x80;
}

void YcccSo2rBoxKeyer::p_sendCompensation()
{
    const quint8 c = low(integer("WKKeyingCompensation"));
    p_send(0x50, c);
    p_send(0x51, c);
}

// The upper limit is sent as a sum, not as the range, so a change of the minimum moves both
// values: minimum 10 and range 25 send 10 and 35.
void YcccSo2rBoxKeyer::p_sendPotLimits()
{
    p_send(0x1E, low(integer("WKSpeedPotMinimum")));
    p_send(0x1F, low(integer("WKSpeedPotMinimum") + integer("WKSpeedPotRange")));
}

// Resends only what depends on the changed key. The last branch serves the five settings that
// share the mode byte, which has to be rebuilt whole.
void YcccSo2rBoxKeyer::p_settingChanged(const QString& key)
{
    if (key == QLatin1String("WKKeyingCompensation"))
        p_sendCompensation();
    else if (key == QLatin1String("WKAutospace"))
        p_send(0x54, flag("WKAutospace") ? 1 : 0);
    else if (key == QLatin1String("WKPTTLeadTime"))
        p_send(0x19, low(integer("WKPTTLeadTime")));
    else if (key == QLatin1String("WKPTTTailTime"))
        p_send(0x1A, low(integer("WKPTTTailTime")));
    else if (key == QLatin1String("WKWeighting"))
        p_send(0x1B, weightByte());
    else if (key == QLatin1String("WKSpeedPotMinimum") || key == QLatin1String("WKSpeedPotRange"))
        p_sendPotLimits();
    else
        p_send(0x12, modeByte());
}

void YcccSo2rBoxKeyer::setSpeed(qint64 wordsPerMinute)
{
    // The full value is kept and passed to the delegate; the box gets its low 8 bits.
    m_wpm = wordsPerMinute;
    p_send(0x11, low(wordsPerMinute));
    if (m_delegate)
        m_delegate->updateSpeedPreferenceValue(wordsPerMinute);
}

void YcccSo2rBoxKeyer::sendCharacter(QChar c)
{
    // Only printable ASCII reaches the box: anything else would not be a character to key.
    char byte = MorseKeyer::keyableByte(c);
    if (!byte) {
        qCWarning(lcSo2rBox, "SO2R box keyer: character U+%04X not sent; it cannot be keyed", unsigned(c.unicode()));
        return;
    }
    // The swap comes before the character is buffered, so that the box's echo of '#' matches the
    // buffer.
    if (byte == '|')
        byte = '#';
    m_messageBuffer.append(QChar::fromLatin1(byte));
    p_send(0x13, quint8(byte));
}

// Clears the buffer along with the abort, so characters from the stopped message are not compared
// with later echoes. The delegate is not told.
void YcccSo2rBoxKeyer::stopSending()
{
    p_send(0x15, 0x00);
    m_messageBuffer.clear();
}

void YcccSo2rBoxKeyer::tune(qint64 state)
{
    p_send(0x16, state == 1 ? 0x0A : 0x09);
}

void YcccSo2rBoxKeyer::p_processSentCharacter(quint8 c)
{
    // This form is for the log only; the comparison below uses the raw byte.
    const char shown = (c >= 0x20 && c <= 0x7E) ? char(c) : '?';
    if (m_messageBuffer.isEmpty()) {
        qCWarning(lcSo2rBox, "ERROR: SO2R+ Keyer sent '%c', but buffer was empty. Aborting current message buffer",
                  shown);
        stopSending();
        return;
    }
    // Echoes must come in the order of the buffer. After a mismatch the two sides no longer agree
    // on the position in the message, so the whole message is dropped.
    if (m_messageBuffer.at(0).unicode() != c) {
        qCWarning(lcSo2rBox, "ERROR: SO2R+ Keyer sent '%c', but expected '%c'. Aborting current message buffer", shown,
                  m_messageBuffer.at(0).toLatin1());
        stopSending();
        return;
    }
    m_messageBuffer.remove(0, 1);
    if (!m_messageBuffer.isEmpty())
        p_send(0x13, quint8(m_messageBuffer.at(0).toLatin1()));
}

void YcccSo2rBoxKeyer::handleInputCommand(quint8 command, quint8 value)
{
    switch (command) {
    case 0x10:
        if (value & 0x08)
            qCInfo(lcSo2rBox, "Keyer is disabled");
        break;
    case 0x13:
        if (value == 1)
            stopSending();
        break;
    case 0x15:
        // An abort reported by the box goes to the delegate; values 2 and 4 are accepted silently.
        if (value == 1) {
            if (m_delegate)
                m_delegate->stopSending();
        } else if (value != 2 && value != 4) {
            qCWarning(lcSo2rBox, "Unexpected CMD_KEYER_ABORT value: %x", unsigned(value));
        }
        break;
    case 0x17:
        if (value == 0)
            qCInfo(lcSo2rBox, "Keyer ignore event");
        else if (value == 1) {
            if (m_delegate)
                m_delegate->didSendCharacter();
        } else if (value == 3)
            qCInfo(lcSo2rBox, "Keyer buffer was cleared with overwrite 0");
        else if (value == 4)
            stopSending();
        break;
    case 0x1C:
        // A speed report counts only while the box keyer is the chosen one, so an unused box
        // cannot change the speed setting. The top bit is masked off: 0x99 means 25. The value
        // goes straight to the delegate, not through setSpeed(), and so is not sent back to the
        // box.
        if (flag("UseYcccSo2rBoxKeyer") && m_delegate)
            m_delegate->updateSpeedPreferenceValue(value & 0x7F);
        break;
    case 0x1D:
        p_processSentCharacter(value);
        break;
    default:
        break;
    }
}

// ---- the box -------------------------------------------------------------------------------

YcccSo2rBox::YcccSo2rBox(std::shared_ptr<HidBackend> backend, QObject* parent)
    : QObject(parent), m_backend(backend ? std::move(backend) : HidBackend::current()),
      m_firmwareVersion(kNotAvailable)
{
}

// Emits no signals, unlike stop(): the keyer simply goes with the members.
YcccSo2rBox::~YcccSo2rBox()
{
    if (m_watching)
        m_backend->unwatch(this); // no callback after this
    m_watching = false;
}

void YcccSo2rBox::start()
{
    if (m_watching)
        return;
    const HidBackend::Outcome outcome = m_backend->watch(this);
    if (outcome.result != HidBackend::OpenResult::ok) {
        qCWarning(lcSo2rBox, "YcccSo2rBox: USB HID devices cannot be followed: %s", qUtf8Printable(outcome.detail));
        return;
    }
    // Must be set before the loop, because p_arrived() refuses devices while not watching. If
    // watch() failed, the flag stays false and start() can be called again.
    m_watching = true;
    // Devices already present take the same path as those plugged in later. One that is also
    // announced by a callback does no harm, since p_arrived() ignores it once a box is held.
    for (const HidDeviceInfo& device : m_backend->devices())
        hidDeviceArrived(device);
}

void YcccSo2rBox::stop()
{
    if (m_watching)
        m_backend->unwatch(this);
    // Arrivals still queued from another thread are ignored from here on.
    m_watching = false;
    if (m_device) {
        // Cleared before shutdown(), so whatever its listeners try to send is dropped.
        m_device.reset();
        shutdown();
    }
}

// Runs fn at once on the object's own thread, else posts it there. Posted calls run later, so
// callers must capture their data by value; Qt discards them if this object is destroyed first.
void YcccSo2rBox::p_onMainThread(std::function<void()> fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void YcccSo2rBox::hidDeviceArrived(const HidDeviceInfo& device)
{
    // Filtered before the thread change, so other devices post nothing. Removals need no such
    // filter, as p_removed() compares the id.
    if (device.vendorId != kVendorId || device.productId != kProductId)
        return;
    p_onMainThread([this, device] { p_arrived(device); });
}

void YcccSo2rBox::hidDeviceRemoved(const HidDeviceInfo& device)
{
    p_onMainThread([this, device] { p_removed(device); });
}

void YcccSo2rBox::hidInputReport(const HidDeviceInfo& device, const QByteArray& report)
{
    p_onMainThread([this, device, report] {
        // Checked when the call runs, not when it is posted: the device may have gone in between.
        if (m_device && m_device->id == device.id)
            handleInputReport(report);
    });
}

void YcccSo2rBox::p_arrived(const HidDeviceInfo& device)
{
    if (m_device || !m_watching)
        return; // one box per program
    const HidBackend::Outcome outcome = m_backend->open(this, device);
    if (outcome.result != HidBackend::OpenResult::ok) {
        qCWarning(lcSo2rBox, "YcccSo2rBox: opening %s failed: %s%s", qUtf8Printable(device.path),
                  qUtf8Printable(outcome.detail),
                  outcome.result == HidBackend::OpenResult::notPermitted
                      ? " (install the udev rule 70-quorvellogger-hid.rules)"
                      : "");
        return;
    }
    // These defaults stand when the descriptor cannot be read or parsed. They are set for each
    // device, so nothing carries over from the one before.
    m_numberedInput = false;
    m_outputReportId = 0;
    m_outputLength = 2;
    if (const std::optional<QByteArray> raw = m_backend->reportDescriptor(device)) {
        if (const std::optional<HidReportDescriptorInfo> info = parseHidReportDescriptor(*raw)) {
            m_numberedInput = info->numbered;
            if (info->firstOutput) {
                m_outputReportId = info->firstOutput->reportId;
                // At least 2, for the command and the value; sendRequest() pads by the length less
                // 2.
                m_outputLength = qMax(2, info->firstOutput->length);
            }
        }
    }
    // Set before startup(), whose requests need it.
    m_device = device;
    startup();
}

void YcccSo2rBox::p_removed(const HidDeviceInfo& device)
{
    if (!m_device || m_device->id != device.id)
        return;
    m_device.reset();
    shutdown();
}

void YcccSo2rBox::startup()
{
    m_map1 = 4;
    m_map2 = 0x40;
    // Set before the requests below, which would otherwise be dropped. Listeners to the signal
    // find keyer() still null; keyerChanged follows once it exists.
    m_available = true;
    emit availabilityChanged(true);
    // The firmware version and build, the state, switches, configuration, blend and maps.
    sendRequest(0x00, 0x00);
    // The build is asked for after the version, because its answer is appended to the text that
    // the version answer starts.
    sendRequest(0x01, 0x01);
    sendRequest(0x00, 0x30);
    sendRequest(0x00, 0x32);
    sendRequest(0x00, 0x31);
    sendRequest(0x00, 0x33);
    sendRequest(0x00, 0x34);
    sendRequest(0x00, 0x35);
    // Sends the stored receive choice too, since setState() writes all routing bits together.
    synchronizeTransmitFocus();
    changeRadio1Map();
    changeRadio2Map();
    m_keyer = std::make_unique<YcccSo2rBoxKeyer>(this);
    emit keyerChanged();
}

void YcccSo2rBox::shutdown()
{
    // Makes a repeated call silent: with nothing to take down, no signals or messages go out.
    const bool had = m_available || m_keyer;
    m_available = false;
    m_firmwareVersion = kNotAvailable;
    // Moved out first, so keyer() is already null during the signals while the object itself still
    // lives for those who hold a pointer to it.
    std::unique_ptr<YcccSo2rBoxKeyer> gone = std::move(m_keyer);
    m_map1 = 4;
    m_map2 = 0x40;
    if (!had)
        return;
    emit availabilityChanged(false);
    emit firmwareVersionChanged(m_firmwareVersion);
    emit keyerChanged(); // the keyer manager lets go of the old keyer before it is destroyed
    gone.reset();
    StatusLog::shared().informUser(QStringLiteral("Disabled YCCC SO2R Box"), false);
}

void YcccSo2rBox::sendRequest(quint8 command, quint8 value)
{
    if (!m_available || !m_device)
        return;
    // The report ID leads and zeros fill the rest. With ID 0 and length 2, speed 25 goes out as 00
    // 11 19; with length 8, six zeros follow. A failed write is logged and not repeated.
    QByteArray report(1, char(m_outputReportId));
    report.append(char(command));
    report.append(char(value));
    report.append(QByteArray(m_outputLength - 2, '\0'));
    const int rc = m_backend->writeOutputReport(this, *m_device, report);
    if (rc != 0)
        qCWarning(lcSo2rBox, "YcccSo2rBox::sendRequest Error: system error %d writing to %s", rc,
                  qUtf8Printable(m_device->path));
}

void YcccSo2rBox::handleInputReport(const QByteArray& report)
{
    QByteArray bytes = report;
    // Only a three-byte report loses its first byte; two bytes are taken as command and value even
    // from a device with numbered reports.
    if (m_numberedInput && bytes.size() == 3)
        bytes.remove(0, 1); // the report ID
    if (bytes.size() != 2) {
        qCWarning(lcSo2rBox, "Ignoring element with cookie = %d and byte count = %ld", 4, long(bytes.size()));
        return;
    }
    handleInputCommand(quint8(bytes[0]), quint8(bytes[1]));
}

void YcccSo2rBox::handleInputCommand(quint8 command, quint8 value)
{
    if (command == 0x00) {
        // High and low half of the byte: 0x25 reads as 2.5. A following build value of 7 makes it
        // 2.5-7.
        m_firmwareVersion = QStringLiteral("Box firmware %1.%2").arg(value >> 4).arg(value & 0x0F);
        emit firmwareVersionChanged(m_firmwareVersion);
    } else if (command == 0x01) {
        m_firmwareVersion += QStringLiteral("-%1").arg(value);
        emit firmwareVersionChanged(m_firmwareVersion);
        StatusLog::shared().informUser(QStringLiteral("Found YCCC SO2R Box with firmware %1").arg(m_firmwareVersion),
                                       false);
    } else if (command >= 0x0A && command <= 0x0D) {
        // ignored
    } else if ((command >= 0x10 && command <= 0x1F) || (command >= 0x50 && command <= 0x54)) {
        // Keyer reports that come before the keyer is created are dropped.
        if (m_keyer)
            m_keyer->handleInputCommand(command, value);
    } else if (command == 0x30) {
        // This and the values below hold what the box reports, not what was sent to it.
        m_state = value;
    } else if (command == 0x31) {
        m_config = value;
    } else if (command == 0x32) {
        m_switches = value;
    } else if (command == 0x33) {
        m_blendLevel = value;
    } else if (command == 0x34) {
        m_map1 = value;
    } else if (command == 0x35) {
        m_map2 = value;
    } else {
        qCWarning(lcSo2rBox, "Unhandled SO2R input command = 0x%02x value = 0x%02x", unsigned(command),
                  unsigned(value));
    }
}

// ---- routing -------------------------------------------------------------------------------

void YcccSo2rBox::setState()
{
    // The three flags share one byte, so each change sends them all: transmit on radio 2 with both
    // receivers gives 0x05.
    quint8 bits = 0;
    if (m_transmitOnRadio2)
        bits |= 0x01;
    if (m_receiveOnRadio2)
        bits |= 0x02;
    if (m_receiveOnBoth)
        bits |= 0x04;
    sendRequest(0x30, bits);
}

// The receive choice is stored even when it cannot be sent, without a box or with the switch not
// on auto; the next setState() carries it.
void YcccSo2rBox::chooseReceive1()
{
    m_receiveOnBoth = false;
    m_receiveOnRadio2 = false;
    if (m_available && isReceiveSwitchAuto())
        setState();
}

void YcccSo2rBox::chooseReceive2()
{
    m_receiveOnBoth = false;
    m_receiveOnRadio2 = true;
    if (m_available && isReceiveSwitchAuto())
        setState();
}

void YcccSo2rBox::chooseReceiveBoth()
{
    m_receiveOnBoth = true;
    m_receiveOnRadio2 = false;
    if (m_available && isReceiveSwitchAuto())
        setState();
}

// Unlike a receive choice, a refused transmit choice is not remembered: the flag keeps its old
// value.
void YcccSo2rBox::focusRadio1ForTransmit()
{
    if (!m_available || !isTransmitSwitchAuto())
        return;
    m_transmitOnRadio2 = false;
    setState();
}

void YcccSo2rBox::focusRadio2ForTransmit()
{
    if (!m_available || !isTransmitSwitchAuto())
        return;
    m_transmitOnRadio2 = true;
    setState();
}

void YcccSo2rBox::synchronizeTransmitFocus()
{
    // Configurations 1 and 2 put transmit on radio 1, and 0 asks the provider, which counts from
    // 0; without one, radio 1 is used. Other values send nothing.
    const qint64 configuration = integer("RadioConfiguration");
    if (configuration == 1 || configuration == 2) {
        focusRadio1ForTransmit();
    } else if (configuration == 0) {
        const int radio = m_transmitRadio ? m_transmitRadio() : 0;
        radio == 1 ? focusRadio2ForTransmit() : focusRadio1ForTransmit();
    }
}

quint8 YcccSo2rBox::blendLevelFor(double percent)
{
    // Ties go to even, as the box's own software rounds: 10 % (25.5) gives 26.
    const double level = std::nearbyint(percent * 2.55);
    // NaN and infinity have no integer value, and the bounds below keep the conversion in range.
    // Above 100 % the level wraps: 101 gives 258, sent as 2.
    if (!std::isfinite(level))
        return 0;
    return quint8(qint64(qBound(-1.0e15, level, 1.0e15)) & 0xFF);
}

void YcccSo2rBox::changeBlend()
{
    const bool on = flag("SO2RBlend");
    // Changes only bit 0x08 of the configuration last reported, keeping the others: 0x01 becomes
    // 0x09 when on. Off also sends level 0.
    sendRequest(0x31, on ? quint8(m_config | 0x08) : quint8(m_config & ~0x08));
    sendRequest(0x33, on ? blendLevelFor(settings().doubleValue(QStringLiteral("SO2RBlendPercent"))) : 0);
}

void YcccSo2rBox::changeRadio1Map()
{
    // The setting counts from 0 and is added to 0x30, so choice 2 is sent as 0x32.
    sendRequest(0x34, low(0x30 + integer("SO2RBoxRadio1Map")));
}

void YcccSo2rBox::changeRadio2Map()
{
    sendRequest(0x35, low(0x30 + integer("SO2RBoxRadio2Map")));
}
