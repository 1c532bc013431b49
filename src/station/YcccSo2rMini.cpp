/*
 * Drives a two-radio switch and the keyer that shares its serial line. Opening finds the port by
 * its stored name, waits, sends the opening commands, lets the keyer send its settings, and then
 * has the delegate set up the routing. Routing and blend calls turn the kept choices into command
 * bytes, which are dropped while the port is closed. Received bytes go the other way, to the
 * keyer, which sorts them by value into text, echoes, speed changes, buttons and status, and
 * reports to its delegate. Stops, deferred characters and the busy flag together decide when a
 * character goes out and when a message counts as finished.
 */
#include "station/YcccSo2rMini.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QStringList>

#include "io/SerialPortRegistry.h"
#include "platform/Clock.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "station/WinKeyerUSB.h"
#include "station/YcccSo2rBox.h"

Q_LOGGING_CATEGORY(lcSo2rMini, "quorvel.so2r.mini")

namespace {
using WinKeyerSettings::flag;
using WinKeyerSettings::followedKeys;
using WinKeyerSettings::integer;
using WinKeyerSettings::low;

UserDefaults& settings()
{
    return UserDefaults::standard();
}

QByteArray one(char command, qint64 value)
{
    return QByteArray(1, command) + low(value);
}

// The keyer needs this long after a stop before it takes characters again.
constexpr double kSettleSeconds = 0.1;
} // namespace

// ---- the Mini keyer ------------------------------------------------------------------------

YcccSo2rMiniKeyer::YcccSo2rMiniKeyer(YcccSo2rMini* mini) : m_mini(mini)
{
    // A valid time is needed from the start: msecsTo on an invalid QDateTime gives 0, which
    // sendCharacter would take for a stop just made and so defer every character until the first
    // real stop.
    m_lastStopTime = Clock::shared().now();
    for (const QString& key : followedKeys())
        settings().observe(key, this, [this, key](const QVariant&) { p_settingChanged(key); });
}

YcccSo2rMiniKeyer::~YcccSo2rMiniKeyer()
{
    // The observers registered in the constructor capture this, so they must be gone before the
    // keyer is.
    settings().removeObserver(this);
}

// The sink takes precedence over the Mini. With neither, the bytes are dropped.
void YcccSo2rMiniKeyer::p_write(const QByteArray& bytes)
{
    if (m_sink)
        m_sink(bytes);
    else if (m_mini)
        m_mini->sendCommand(bytes);
}

// Setting changes made while the port was closed never reached the keyer, so everything is sent
// again here. The name and version are emptied first because the answer to askDeviceInformation is
// appended to them one character at a time.
void YcccSo2rMiniKeyer::open()
{
    m_deviceName.clear();
    m_codeVersion.clear();
    askDeviceInformation();
    setSpeed(integer("WKRadio1Speed"));
    // One key stands for each group that shares a command: WKPTTLeadTime also sends the tail time,
    // WKSpeedPotMinimum the range, and WKPaddleHang the whole pin byte. WKEnableDitDahMemory must
    // follow WKPaddleSwitchpoint, since both write command 0x12 and the later one, 0 with the
    // memory off, has to stand.
    for (const char* key : {"WKWeighting", "WKRatioAsByte", "WKPTTLeadTime", "WKSidetoneFrequency",
                            "WKSpeedPotMinimum", "WKKeyMode", "WKFirstExtension", "WKFarnsworthSpeed", "WKPaddleHang",
                            "WKPaddleSwitchpoint", "WKEnableDitDahMemory", "WKKeyingCompensation"})
        p_settingChanged(QString::fromLatin1(key));
}

void YcccSo2rMiniKeyer::askDeviceInformation()
{
    // The explicit length is needed: read as a C string, these bytes would end at the leading zero
    // and nothing would be sent.
    p_write(QByteArray("\x00\xF0", 2));
}

// The second write uses the same command byte as setSpeed, with zero as its value, so it replaces
// a speed sent before it, as happens in open().
void YcccSo2rMiniKeyer::changeSpeedPot()
{
    p_write(QByteArray("\x05", 1) + low(integer("WKSpeedPotMinimum")) + low(integer("WKSpeedPotRange")) + char(0xFF));
    p_write(QByteArray("\x02\x00", 2));
    p_write(QByteArray("\x07", 1));
}

// Sends the one command that carries the changed setting. Where several settings share a command,
// the whole command is rebuilt from the stored values, so a change to either one resends both. A
// key that no branch names ends in the mode byte.
void YcccSo2rMiniKeyer::p_settingChanged(const QString& key)
{
    if (key == QLatin1String("WKWeighting")) {
        // The setting is an offset from 50: a stored -10 is sent as 40, and 0 as 50.
        p_write(one(0x03, 50 + integer("WKWeighting")));
    } else if (key == QLatin1String("WKRatioAsByte")) {
        p_write(one(0x17, integer("WKRatioAsByte")));
    } else if (key == QLatin1String("WKFirstExtension")) {
        p_write(one(0x10, qint64(settings().value(key).toDouble())));
    } else if (key == QLatin1String("WKKeyingCompensation")) {
        // One unsigned byte: a negative compensation is not sent, as the WinKeyer does.
        const qint64 c = qint64(settings().value(key).toDouble());
        if (c >= 0)
            p_write(one(0x11, c));
    } else if (key == QLatin1String("WKPaddleOnlySidetone") || key == QLatin1String("WKSidetoneFrequency")) {
        p_write(one(0x01, WinKeyerUSB::sidetoneByte()));
    } else if (key == QLatin1String("WKPTTLeadTime") || key == QLatin1String("WKPTTTailTime")) {
        // Both times go out in tens: a lead time of 40 is sent as 4.
        p_write(QByteArray("\x04", 1) + low(integer("WKPTTLeadTime") / 10) + low(integer("WKPTTTailTime") / 10));
    } else if (key == QLatin1String("WKSpeedPotMinimum") || key == QLatin1String("WKSpeedPotRange")) {
        changeSpeedPot();
    } else if (key == QLatin1String("WKFarnsworthSpeed")) {
        p_write(one(0x0D, integer("WKFarnsworthSpeed")));
    } else if (key == QLatin1String("WKPaddleSwitchpoint")) {
        p_write(one(0x12, integer("WKPaddleSwitchpoint")));
    } else if (key == QLatin1String("WKEnableDitDahMemory")) {
        p_write(one(0x12, flag("WKEnableDitDahMemory") ? integer("WKPaddleSwitchpoint") : 0));
    } else if (key == QLatin1String("WKPaddleHang") || key == QLatin1String("WKSidetoneEnable") ||
               key == QLatin1String("WKPTTEnable")) {
        p_write(one(0x09, WinKeyerUSB::pinByte(false)));
    } else {
        p_write(one(0x0E, WinKeyerUSB::modeByte()));
    }
}

void YcccSo2rMiniKeyer::setSpeed(qint64 wordsPerMinute)
{
    p_write(one(0x02, wordsPerMinute));
    if (m_delegate)
        m_delegate->updateSpeedPreferenceValue(wordsPerMinute);
}

// Sends the character now, or queues it if a stop was less than 100 ms ago or others are already
// queued. With a stop at 0 ms, a character at 40 ms starts the timer and leaves at 140 ms; one at
// 110 ms is past the settling time but still queues, so the order holds.
void YcccSo2rMiniKeyer::sendCharacter(QChar c)
{
    // Only printable ASCII reaches the wire: a control byte would be read as a keyer command.
    const char byte = MorseKeyer::keyableByte(c);
    if (!byte) {
        qCWarning(lcSo2rMini, "SO2R Mini keyer: character U+%04X not sent; it cannot be keyed", unsigned(c.unicode()));
        return;
    }
    const QDateTime now = Clock::shared().now();
    if (!m_beginMessageDate)
        m_beginMessageDate = now;
    // Noted even when the character is only queued, so that handleMiniResponse can recognise its
    // echo later.
    m_sentCharacter = quint8(byte);
    if (!m_deferred.isEmpty()) {
        m_deferred.append(byte); // behind the ones still waiting
        return;
    }
    if (m_lastStopTime.msecsTo(now) < qint64(kSettleSeconds * 1000)) {
        // Right after a stop the keyer is given a moment; the caller does not wait for it.
        m_deferred.append(byte);
        if (!m_deferTimer) {
            m_deferTimer = Clock::shared().createTimer();
            m_deferTimer->setCallback([this] { p_flushDeferred(); });
        }
        m_deferTimer->start(kSettleSeconds, false);
        return;
    }
    p_write(QByteArray(1, byte));
}

void YcccSo2rMiniKeyer::p_flushDeferred()
{
    const QByteArray bytes = m_deferred;
    // The queue must be empty again after the flush: while it holds anything, sendCharacter
    // appends to it without starting the timer, and later characters would stay there.
    m_deferred.clear();
    for (const char b : bytes)
        p_write(QByteArray(1, b));
}

// The end of a message is reported by p_status when the keyer goes from busy to idle. Text with no
// keyable character would never make it busy, hence the check beforehand.
void YcccSo2rMiniKeyer::sendMessage(const QString& text)
{
    bool any = false;
    for (const QChar c : text)
        if (MorseKeyer::keyableByte(c))
            any = true;
    if (!any) {
        // Nothing would ever report the end: the message ends at once.
        if (m_delegate)
            m_delegate->didSendMessage();
        return;
    }
    // Set before the first character, so that echoes are not reported one by one during a message.
    m_sendingMessage = true;
    for (const QChar c : text)
        sendCharacter(c);
}

// Drops the queued characters and their timer before the stop command; otherwise the timer would
// key the rest of the stopped text afterwards. The delegate gets no didSendMessage for a stopped
// message, because m_sendingMessage is already false when the keyer goes idle.
void YcccSo2rMiniKeyer::stopSending()
{
    m_sendingMessage = false;
    m_deferred.clear();
    if (m_deferTimer)
        m_deferTimer->stop();
    p_write(QByteArray("\x0A", 1));
    // Echoes are at most 0x7F, so this value matches none, and a late echo of a stopped character
    // is not reported.
    m_sentCharacter = 0x80;
    m_lastStopTime = Clock::shared().now();
}

// Only state 1 switches tuning on; any other value switches it off.
void YcccSo2rMiniKeyer::tune(qint64 state)
{
    p_write(QByteArray("\x0B", 1) + char(state == 1 ? 1 : 0));
}

void YcccSo2rMiniKeyer::enableKeyOutputs(bool keyOut1, bool keyOut2)
{
    // Stored first because pinByte is not handed the two flags.
    settings().setBool(QStringLiteral("WKKeyOut1Enable"), keyOut1);
    settings().setBool(QStringLiteral("WKKeyOut2Enable"), keyOut2);
    p_write(one(0x09, WinKeyerUSB::pinByte(false)));
}

// Sorts each byte by its value, and the order of the tests matters: 0xFF also has all the bits of
// 0xAA set, so the error byte must be caught before the text markers.
void YcccSo2rMiniKeyer::handleMiniResponse(const QByteArray& bytes)
{
    // A delegate call may destroy the keyer; the loop then ends instead of going on with a dead
    // object.
    const QPointer<YcccSo2rMiniKeyer> alive(this);
    for (qsizetype i = 0; i < bytes.size() && alive; ++i) {
        const quint8 b = quint8(bytes[i]);
        if (b == 0xFF) {
            qCWarning(lcSo2rMini, "\nMini Keyer error byte");
        } else if ((b & 0xAA) == 0xAA) {
            // A marker byte is followed by one character of text: 0xAA with 'A' adds an A to the
            // name, and another marker adds to the version. A marker at the end of the block, or
            // one followed by zero, has no character.
            if (i + 1 >= bytes.size() || bytes[i + 1] == 0)
                return; // the rest of the block is dropped
            const QChar c = QChar::fromLatin1(bytes[++i]);
            if (b == 0xAA)
                m_deviceName.append(c);
            else
                m_codeVersion.append(c);
            if (m_mini)
                m_mini->setMiniIdentification(QStringLiteral("%1 %2").arg(m_deviceName, m_codeVersion));
        } else if (b <= 0x7F) {
            // Only the echo of the last character handed over counts, and only outside a message.
            if (m_sendingMessage || b != m_sentCharacter)
                continue;
            if (m_delegate)
                m_delegate->didSendCharacter();
        } else if (b <= 0x9F) {
            // The low five bits are an offset from the pot's minimum: 0x8A with a minimum of 15
            // gives 10 + 15 = 25.
            const qint64 speed = integer("WKSpeedPotMinimum") + (b & 0x1F);
            // Queued, so the delegate is called after this block has been worked through. With
            // this as the context, the call is discarded if the keyer is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, speed] {
                    if (m_delegate)
                        m_delegate->updateSpeedPreferenceValue(speed);
                },
                Qt::QueuedConnection);
        } else if (b >= 0xC0 && b <= 0xDF) {
            if (b & 0x08) {
                const int button = WinKeyerStatus::pressedButton(quint8(b));
                if (button && m_delegate)
                    m_delegate->didPressButton(button);
            } else {
                p_status(b);
            }
        }
    }
}

// A message ends on the step from busy to idle: 0xC4 and then 0xC0 during a message calls
// didSendMessage once. Break-in is likewise reported only when its bit changes, not with each
// status byte.
void YcccSo2rMiniKeyer::p_status(quint8 byte)
{
    const bool busyNow = byte & 0x04;
    const bool breakIn = byte & 0x02;
    if (m_sendingMessage && m_busy && !busyNow) {
        m_sendingMessage = false;
        m_busy = false;
        if (m_delegate)
            m_delegate->didSendMessage();
    } else {
        // Outside a message, busy is held false. Otherwise keying from the paddle could leave it
        // true, and the first idle status after sendMessage would end the new message before it
        // began.
        m_busy = m_sendingMessage ? busyNow : false;
    }
    const double ms = m_beginMessageDate ? double(m_beginMessageDate->msecsTo(Clock::shared().now())) : 0.0;
    if (breakIn && !m_paddleDidBreakIn) {
        m_paddleDidBreakIn = true;
        qCInfo(lcSo2rMini, "Did begin paddleBreakIn at %.1f ms", ms);
        qCInfo(lcSo2rMini, "Keyer began paddle breakin");
        if (m_delegate)
            m_delegate->didBeginPaddleBreak();
    } else if (!breakIn && m_paddleDidBreakIn) {
        m_paddleDidBreakIn = false;
        qCInfo(lcSo2rMini, "Did end paddleBreakIn at %.1f ms", ms);
        qCInfo(lcSo2rMini, "Keyer ended paddle breakin");
        if (m_delegate)
            m_delegate->didEndPaddleBreak();
    }
    m_paddleDidBreakIn = breakIn;
}

// ---- the Mini ------------------------------------------------------------------------------

YcccSo2rMini::YcccSo2rMini(QObject* parent) : QObject(parent), m_keyer(std::make_unique<YcccSo2rMiniKeyer>(this)) {}

YcccSo2rMini::~YcccSo2rMini()
{
    // The port can outlive the Mini, so its pointer back is cleared, but only if no other object
    // has become its delegate since.
    if (m_port && m_port->delegate() == this)
        m_port->setDelegate(nullptr);
    m_keyer.reset();
}

SerialLineSettings YcccSo2rMini::lineSettings()
{
    SerialLineSettings s;
    s.baudRate = 9600;
    s.dataBits = 8;
    s.parity = 0;
    s.stopBits = 1;
    s.flowControl = false;
    return s;
}

// Listed names are tried first. Other text is looked up as a path only if it has the form of a
// device path; anything else gives null, as do an empty name and "None".
SerialPort* YcccSo2rMini::portNamed(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String("None"))
        return nullptr;
    SerialPortRegistry& registry = SerialPortRegistry::shared();
    if (SerialPort* listed = registry.listedPortForName(name))
        return listed;
    return SerialPortRegistry::isDevicePath(name) ? registry.portForPath(name) : nullptr;
}

bool YcccSo2rMini::isOpen() const
{
    return m_port && m_port->isOpen();
}

void YcccSo2rMini::setMiniIdentification(const QString& text)
{
    // Called for each character of the keyer's answer, so the signal is sent only when the text
    // differs.
    if (text == m_identification)
        return;
    m_identification = text;
    emit identificationChanged(text);
}

void YcccSo2rMini::sendCommand(const QByteArray& bytes)
{
    if (!isOpen() || bytes.isEmpty())
        return;
    for (const char b : bytes)
        m_port->write(QByteArray(1, b));
}

void YcccSo2rMini::open()
{
    SerialPort* port = portNamed(settings().string(QStringLiteral("MiniPortName")));
    if (!port)
        return;
    if (m_port && m_port != port && m_port->delegate() == this)
        m_port->setDelegate(nullptr);
    // Port and delegate are set before opening, because serialPortWasOpened ignores any port other
    // than m_port.
    m_port = port;
    port->setSettings(lineSettings());
    port->setDelegate(this);
    m_openingComplete = false;
    emit portStateChanged();
    // A port that is already open will not announce its opening, so that step is taken directly.
    if (port->isOpen())
        serialPortWasOpened(port);
    else
        port->open();
}

void YcccSo2rMini::close()
{
    if (!isOpen())
        return;
    setMiniIdentification({});
    // Must go out before p_dropPort, since sendCommand needs m_port. Dropping the port also
    // detaches the delegate, so closing it does not bring a second status message through
    // serialPortWasClosed.
    sendCommand(QByteArray("\x00\x03", 2));
    SerialPort* port = m_port;
    p_dropPort();
    port->close();
    StatusLog::shared().informUser(QStringLiteral("Disabled YCCC SO2R Mini"), false);
}

void YcccSo2rMini::p_dropPort()
{
    // Makes a pending opening timer out of date.
    ++m_openGeneration;
    m_openingComplete = false;
    if (m_port && m_port->delegate() == this)
        m_port->setDelegate(nullptr);
    m_port = nullptr;
    emit portStateChanged();
}

void YcccSo2rMini::serialPortWasOpened(SerialPort* port)
{
    if (port != m_port)
        return;
    // Each opening and each drop gets a new number, and the timer acts only if its own is still
    // current. Opened as 1, closed as 2 and reopened as 3, the first timer finds 3 and does
    // nothing, so the reopened port still gets its full five seconds.
    const quint64 generation = ++m_openGeneration;
    emit portStateChanged();
    if (integer("NeoInsteadOfMini") != 0) {
        p_completeOpening();
        return;
    }
    Clock::shared().singleShot(5.0, this, [this, generation] {
        if (generation == m_openGeneration && isOpen())
            p_completeOpening();
    });
}

// The switch's own commands go first, then the keyer's settings. The delegate is called once
// m_openingComplete is true, so it can already send routing.
void YcccSo2rMini::p_completeOpening()
{
    sendCommand(QByteArray("\x81", 1));
    sendCommand(QByteArray("\x82", 1));
    sendCommand(QByteArray("\x84", 1));
    sendCommand(QByteArray("\x00\x02", 2));
    sendCommand(QByteArray("\x00\x0B", 2));
    m_keyer->open();
    m_openingComplete = true;
    if (m_delegate)
        m_delegate->initializeRouting();
    StatusLog::shared().informUser(QStringLiteral("Enabled YCCC SO2R Mini"), false);
    changeBlend();
    emit portStateChanged();
}

void YcccSo2rMini::serialPortDidReceiveData(SerialPort* port, const QByteArray& data)
{
    if (port != m_port)
        return;
    m_keyer->handleMiniResponse(data);
}

void YcccSo2rMini::serialPortWasRemovedFromSystem(SerialPort* port)
{
    // The port is dropped before the delegate hears of it, so isAvailable() is already false by
    // then. The delegate is told of other ports too.
    const bool ours = port == m_port;
    if (ours)
        p_dropPort();
    if (m_delegate)
        m_delegate->portWasRemovedFromSystem(port);
}

void YcccSo2rMini::serialPortDidEncounterError(SerialPort*, const QString&) {}

void YcccSo2rMini::serialPortWasClosed(SerialPort*)
{
    StatusLog::shared().informUser(QStringLiteral("Disabled YCCC SO2R Mini"), false);
}

// One byte carries the whole routing, so each change of receive or transmit resends both: transmit
// on radio 2 with receive on both gives 0x90 + 4 + 2 = 0x96.
void YcccSo2rMini::p_sendRouting()
{
    const int t = m_transmitRadio1 ? 0 : 4;
    const int r = m_receiveOnBoth ? 2 : (m_receiveOnRadio2 ? 1 : 0);
    sendCommand(QByteArray(1, char(0x90 + t + r)));
}

void YcccSo2rMini::chooseReceive1()
{
    // While the port is closed the choice is not kept either, so the flags tell what was last
    // sent. The other routing calls do the same.
    if (!isOpen())
        return;
    m_receiveOnBoth = false;
    m_receiveOnRadio2 = false;
    p_sendRouting();
}

void YcccSo2rMini::chooseReceive2()
{
    if (!isOpen())
        return;
    m_receiveOnBoth = false;
    m_receiveOnRadio2 = true;
    p_sendRouting();
}

void YcccSo2rMini::chooseReceiveBoth()
{
    if (!isOpen())
        return;
    m_receiveOnBoth = true;
    m_receiveOnRadio2 = false;
    p_sendRouting();
}

void YcccSo2rMini::focusRadio1ForTransmit()
{
    if (!isOpen())
        return;
    m_transmitRadio1 = true;
    p_sendRouting();
}

void YcccSo2rMini::focusRadio2ForTransmit()
{
    if (!isOpen())
        return;
    m_transmitRadio1 = false;
    p_sendRouting();
}

void YcccSo2rMini::p_sendBlendOn()
{
    // The level is split into two four-bit halves, high half first, each added to 0xC0: a level of
    // 0x7F goes out as 0x87, 0xC7, 0xCF.
    const quint8 level = YcccSo2rBox::blendLevelFor(settings().doubleValue(QStringLiteral("SO2RBlendPercent")));
    sendCommand(QByteArray(1, char(0x87)));
    sendCommand(QByteArray(1, char(0xC0 + (level >> 4))));
    sendCommand(QByteArray(1, char(0xC0 + (level & 0x0F))));
}

void YcccSo2rMini::changeBlend()
{
    if (!isOpen())
        return;
    if (flag("SO2RBlend"))
        p_sendBlendOn();
    else
        sendCommand(QByteArray(1, char(0x86)));
}

// Follows the argument and leaves the stored "SO2RBlend" alone, whereas changeBlend follows that
// setting.
void YcccSo2rMini::toggleBlend(bool on)
{
    if (!isOpen())
        return;
    if (on)
        p_sendBlendOn();
    else
        sendCommand(QByteArray(1, char(0x86)));
}
