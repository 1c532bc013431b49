/*
 * Drives a WinKeyer over a serial port: it opens the keyer in host mode, keys text, sends it the
 * stored settings and interprets the bytes it returns. Opening is a chain of single requests, each
 * started by the reply to the one before: echo test, version, for some versions minor version and
 * type, then host open. Only after the last reply are the settings loaded and incoming bytes
 * treated as keyer traffic. Settings changed later go out as single commands through observers. A
 * generation counter, raised at each opening and release, lets delayed or looping work notice that
 * its session is over.
 */
#include "station/WinKeyerUSB.h"

#include <QLoggingCategory>
#include <QStringList>

#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "io/SerialPortRegistry.h"

Q_LOGGING_CATEGORY(lcWinKeyer, "quorvellogger.winkeyer")

namespace {
using WinKeyerSettings::flag;
using WinKeyerSettings::followedKeys;
using WinKeyerSettings::integer;
using WinKeyerSettings::low;

UserDefaults& settings()
{
    return UserDefaults::standard();
}

// A request's name selects the branch in p_replyByte and appears in the time-out alert. An empty
// name means that no request is pending.
const QString kEchoTest = QStringLiteral("EchoTest");
const QString kHostOpen = QStringLiteral("HostOpen");
const QString kReadMajor = QStringLiteral("ReadMajorVersion");
const QString kReadMinor = QStringLiteral("ReadMinorVersion");
const QString kReadType = QStringLiteral("ReadKeyerType");
} // namespace

qint64 WinKeyerSettings::integer(const char* key)
{
    return UserDefaults::standard().integer(QString::fromLatin1(key));
}

bool WinKeyerSettings::flag(const char* key)
{
    return UserDefaults::standard().boolean(QString::fromLatin1(key));
}

// Keeps the low eight bits, so values outside 0 to 255 wrap rather than being clamped: 300 becomes
// 44 and -1 becomes 0xFF.
char WinKeyerSettings::low(qint64 value)
{
    return char(quint8(value & 0xFF));
}

// The settings followed by single commands once the keyer is open.
const QStringList& WinKeyerSettings::followedKeys()
{
    // The constructor observes each of these keys. A key without a branch of its own in
    // p_settingChanged ends in the last one, which sends the mode byte, so a key added here that
    // is not part of that byte needs its own branch.
    static const QStringList keys{
        "WKWeighting",          "WKRatioAsByte",      "WKFirstExtension",     "WKKeyingCompensation",
        "WKDisablePaddleWatchdog", "WKPaddleEchoback", "WKKeyMode",           "WKPaddleSwap",
        "WKSerialEchoback",     "WKAutospace",        "WKContestSpacing",     "WKPaddleOnlySidetone",
        "WKSidetoneFrequency",  "WKPTTLeadTime",      "WKPTTTailTime",        "WKSpeedPotMinimum",
        "WKSpeedPotRange",      "WKFarnsworthSpeed",  "WKPaddleSwitchpoint",  "WKPaddleHang",
        "WKSidetoneEnable",     "WKPTTEnable",        "WKEnableDitDahMemory",
    };
    return keys;
}

// The highest button wins when several bits are set. Bit 0x08 is not tested, since it only marks
// the byte as a button report: 0xCA gives button 2, and 0xC8 gives 0, no button.
int WinKeyerStatus::pressedButton(quint8 status)
{
    if (status & 0x10)
        return 4;
    if (status & 0x04)
        return 3;
    if (status & 0x02)
        return 2;
    if (status & 0x01)
        return 1;
    return 0;
}

WinKeyerUSB::WinKeyerUSB(QObject* parent) : QObject(parent)
{
    reset();
    for (const QString& key : followedKeys())
        settings().observe(key, this, [this, key](const QVariant&) { p_settingChanged(key); });
}

WinKeyerUSB::~WinKeyerUSB()
{
    // The observers' callbacks hold this object's pointer, so they must go with it. The port's
    // delegate is cleared only while it is still this object; another owner may have taken the
    // port over.
    settings().removeObserver(this);
    if (m_port && m_port->delegate() == this)
        m_port->setDelegate(nullptr);
}

SerialLineSettings WinKeyerUSB::lineSettings()
{
    SerialLineSettings s;
    s.baudRate = 1200;
    s.dataBits = 8;
    s.parity = 0;
    s.stopBits = 1;
    s.dtr = true;
    s.rts = false;
    s.flowControl = false;
    return s;
}

void WinKeyerUSB::reset()
{
    m_busy = false;
    m_sendingMessage = false;
    m_paddleDidBreakIn = false;
    // Outside the range 0 to 0x7F that processReceivedData takes as echoes, so no echo can match
    // until a character has been sent.
    m_sentCharacter = 0x80;
}

bool WinKeyerUSB::p_portIsOpen() const
{
    return m_port && m_port->isOpen();
}

bool WinKeyerUSB::isInHostMode() const
{
    return m_hostMode && p_portIsOpen();
}

// Bytes are dropped silently while the port is closed, so callers that need to know must check
// first.
void WinKeyerUSB::putBytes(const QByteArray& bytes)
{
    if (p_portIsOpen())
        m_port->write(bytes);
}

// ---- setting bytes -------------------------------------------------------------------------

quint8 WinKeyerUSB::modeByte()
{
    // The key mode shares two bits, so its values exclude each other, and a name not listed leaves
    // both clear. "Bug" with the paddles swapped gives 0x30 | 0x08 = 0x38.
    quint8 m = 0;
    if (flag("WKDisablePaddleWatchdog"))
        m |= 0x80;
    if (flag("WKPaddleEchoback"))
        m |= 0x40;
    const QString mode = settings().string(QStringLiteral("WKKeyMode"));
    if (mode == QLatin1String("Iambic A"))
        m |= 0x10;
    else if (mode == QLatin1String("Ultimatic"))
        m |= 0x20;
    else if (mode == QLatin1String("Bug"))
        m |= 0x30;
    if (flag("WKPaddleSwap"))
        m |= 0x08;
    if (flag("WKSerialEchoback"))
        m |= 0x04;
    if (flag("WKAutospace"))
        m |= 0x02;
    if (flag("WKContestSpacing"))
        m |= 0x01;
    return m;
}

quint8 WinKeyerUSB::sidetoneByte()
{
    static const QStringList tones{"4000 Hz", "2000 Hz", "1333 Hz", "1000 Hz", "800 Hz",
                                   "666 Hz",  "571 Hz",  "500 Hz",  "444 Hz",  "400 Hz"};
    // The code is the place in the list counted from 1, so the order of the list matters; a text
    // not found gives 0. "800 Hz" is 5, and with the paddle-only flag 0x85.
    const qsizetype i = tones.indexOf(settings().string(QStringLiteral("WKSidetoneFrequency")));
    quint8 s = i < 0 ? 0 : quint8(i + 1);
    if (flag("WKPaddleOnlySidetone"))
        s |= 0x80;
    return s;
}

// The priority bits are included only in the block loadDefaults sends; the single command leaves
// them clear. A hang of "1.66" with sidetone and PTT enabled gives 0x20 | 0x02 | 0x01 = 0x23.
quint8 WinKeyerUSB::pinByte(bool withPriority)
{
    quint8 p = 0;
    if (withPriority) {
        const QString priority = settings().string(QStringLiteral("WKDitDahPriority"));
        if (priority == QLatin1String("Dashes"))
            p |= 0x40;
        else if (priority == QLatin1String("Dots"))
            p |= 0x80;
    }
    const QString hang = settings().string(QStringLiteral("WKPaddleHang"));
    if (hang == QLatin1String("1.33"))
        p |= 0x10;
    else if (hang == QLatin1String("1.66"))
        p |= 0x20;
    else if (hang == QLatin1String("2.0"))
        p |= 0x30;
    if (flag("WKKeyOut2Enable"))
        p |= 0x08;
    if (flag("WKKeyOut1Enable"))
        p |= 0x04;
    if (flag("WKSidetoneEnable"))
        p |= 0x02;
    if (flag("WKPTTEnable"))
        p |= 0x01;
    return p;
}

// ---- keying --------------------------------------------------------------------------------

void WinKeyerUSB::sendCharacter(QChar c)
{
    // Only printable ASCII reaches the wire: anything else would be read as a command.
    const char byte = MorseKeyer::keyableByte(c);
    if (!byte) {
        qCWarning(lcWinKeyer, "WinKeyer: character U+%04X not sent; it cannot be keyed", unsigned(c.unicode()));
        return;
    }
    // The converted byte is remembered, not the character given, because it is what
    // processReceivedData compares an echo with.
    m_sentCharacter = quint8(byte);
    putBytes(QByteArray(1, byte));
}

void WinKeyerUSB::sendMessage(const QString& text)
{
    if (!isInHostMode()) {
        // Nothing would ever report its end: the message ends at once.
        StatusLog::shared().informUser(QStringLiteral("CW not sent: the WinKeyer is not open."), false);
        if (m_delegate)
            m_delegate->didSendMessage();
        return;
    }
    // Set before the first character goes out, so that echoes are not reported one by one and
    // p_status can recognize the message's end.
    m_sendingMessage = true;
    bool any = false;
    for (const QChar c : text) {
        if (MorseKeyer::keyableByte(c))
            any = true;
        sendCharacter(c);
    }
    // An empty text, or one with nothing keyable, never makes the keyer busy, so no status change
    // would end the message; it is ended here.
    if (!any) {
        m_sendingMessage = false;
        if (m_delegate)
            m_delegate->didSendMessage();
    }
}

void WinKeyerUSB::setSpeed(qint64 wordsPerMinute)
{
    const qint64 minimum = integer("WKSpeedPotMinimum");
    const qint64 maximum = minimum + integer("WKSpeedPotRange");
    // The speed is kept within the pot's range, and the delegate gets the limited value even when
    // the port is closed. With a minimum of 10 and a range of 25, a request for 50 becomes 35.
    const qint64 w = qBound(minimum, wordsPerMinute, maximum);
    putBytes(QByteArray{"\x02"} + low(w));
    if (m_delegate)
        m_delegate->updateSpeedPreferenceValue(w);
}

void WinKeyerUSB::stopSending()
{
    // During a paddle break nothing is sent or reset. The reset would forget the break, and
    // p_status would then never announce its end.
    if (m_paddleDidBreakIn)
        return;
    putBytes(QByteArray("\x0A", 1));
    // Clears the message flag too, so a stopped message is not followed by didSendMessage.
    reset();
}

void WinKeyerUSB::tune(qint64 state)
{
    // Only state 1 starts tuning; any other value sends 0.
    putBytes(QByteArray("\x0B", 1) + char(state == 1 ? 1 : 0));
}

void WinKeyerUSB::enableKeyOutputs(bool keyOut1, bool keyOut2)
{
    // Both settings are stored first because pinByte reads them from there. They are not among the
    // followed keys, so the command has to be sent here.
    settings().setBool(QStringLiteral("WKKeyOut1Enable"), keyOut1);
    settings().setBool(QStringLiteral("WKKeyOut2Enable"), keyOut2);
    if (p_portIsOpen())
        putBytes(QByteArray("\x09", 1) + char(pinByte(false)));
}

void WinKeyerUSB::updateWeight(qint64 wordsPerMinute)
{
    if (!flag("WKWeightSimulatesCompensation"))
        return;
    // A zero or negative compensation is turned into a weight that depends on speed; a positive
    // one leaves the weight alone. At -10 the weight is -10 for 30 words per minute and -15 for
    // 20. Storing it lets the WKWeighting observer send it, as 50 - 15 = 35 in the second case. A
    // speed of 0 gives 0 instead of a division by zero.
    const qint64 c = integer("WKKeyingCompensation");
    if (c > 0)
        return;
    settings().setInteger(QStringLiteral("WKWeighting"), wordsPerMinute == 0 ? 0 : c * 30 / wordsPerMinute);
}

// ---- settings ------------------------------------------------------------------------------

void WinKeyerUSB::loadDefaults()
{
    if (!p_portIsOpen())
        return;
    // Keeps the observer from sending a command of its own for the Farnsworth speed, which is part
    // of the block below.
    m_loading = true;
    settings().setInteger(QStringLiteral("WKFarnsworthSpeed"), 10);
    m_loading = false;
    const bool simulate = flag("WKWeightSimulatesCompensation");
    // One command byte and fifteen values without labels: the keyer tells them apart by position
    // alone, so none may be left out or moved.
    QByteArray b("\x0F", 1);
    b += char(modeByte());
    b += low(integer("WKRadio1Speed"));
    b += char(sidetoneByte());
    // The weight is stored as an offset from 50, so -15 goes out as 35.
    b += low(50 + integer("WKWeighting"));
    // Lead and tail times go out in tenths of the stored value, rounded down: 45 is sent as 4.
    b += low(integer("WKPTTLeadTime") / 10);
    b += low(integer("WKPTTTailTime") / 10);
    b += low(integer("WKSpeedPotMinimum"));
    b += low(integer("WKSpeedPotRange"));
    b += low(integer("WKFirstExtension"));
    // While the weight stands in for the compensation, the compensation itself goes out as 0, so
    // that it is not applied twice.
    b += low(simulate ? 0 : integer("WKKeyingCompensation"));
    b += low(integer("WKFarnsworthSpeed"));
    b += low(flag("WKEnableDitDahMemory") ? integer("WKPaddleSwitchpoint") : 0);
    b += low(integer("WKRatioAsByte"));
    b += char(pinByte(true));
    b += char(0);
    putBytes(b);
    // Runs after the block, with m_loading off again, so that the weight it stores is sent as a
    // command of its own.
    if (simulate)
        updateWeight(30);
}

void WinKeyerUSB::p_settingChanged(const QString& key)
{
    // A change made while the port is closed needs no command: loadDefaults sends the stored
    // values after the next opening.
    if (m_loading || !p_portIsOpen())
        return;
    auto one = [](char command, qint64 value) { return QByteArray(1, command) + low(value); };
    if (key == QLatin1String("WKWeighting")) {
        putBytes(one(0x03, 50 + integer("WKWeighting")));
    } else if (key == QLatin1String("WKRatioAsByte")) {
        putBytes(one(0x17, integer("WKRatioAsByte")));
    } else if (key == QLatin1String("WKFirstExtension")) {
        // Read as a fraction and cut to a whole number, so 7.9 is sent as 7.
        putBytes(one(0x10, qint64(settings().value(key).toDouble())));
    } else if (key == QLatin1String("WKKeyingCompensation")) {
        const qint64 c = integer("WKKeyingCompensation");
        // A negative value sends nothing here; updateWeight is where one is turned into a weight.
        if (c >= 0)
            putBytes(one(0x11, c));
    } else if (key == QLatin1String("WKPaddleOnlySidetone") || key == QLatin1String("WKSidetoneFrequency")) {
        putBytes(one(0x01, sidetoneByte()));
    } else if (key == QLatin1String("WKPTTLeadTime") || key == QLatin1String("WKPTTTailTime")) {
        // Both times share a command, so a change to either sends both again.
        putBytes(QByteArray("\x04", 1) + low(integer("WKPTTLeadTime") / 10) + low(integer("WKPTTTailTime") / 10));
    } else if (key == QLatin1String("WKSpeedPotMinimum") || key == QLatin1String("WKSpeedPotRange")) {
        putBytes(QByteArray("\x05", 1) + low(integer("WKSpeedPotMinimum")) + low(integer("WKSpeedPotRange")) +
                 char(0xFF));
        putBytes(QByteArray("\x02\x00", 2));
        putBytes(QByteArray("\x07", 1));
    } else if (key == QLatin1String("WKFarnsworthSpeed")) {
        putBytes(one(0x0D, integer("WKFarnsworthSpeed")));
    } else if (key == QLatin1String("WKPaddleSwitchpoint")) {
        putBytes(one(0x12, integer("WKPaddleSwitchpoint")));
    } else if (key == QLatin1String("WKEnableDitDahMemory")) {
        putBytes(one(0x12, flag("WKEnableDitDahMemory") ? integer("WKPaddleSwitchpoint") : 0));
    } else if (key == QLatin1String("WKPaddleHang") || key == QLatin1String("WKSidetoneEnable") ||
               key == QLatin1String("WKPTTEnable")) {
        putBytes(one(0x09, pinByte(false)));
    } else {
        // The keys left over are the seven modeByte reads. They share one byte, so a change to one
        // sends them all.
        putBytes(one(0x0E, modeByte()));
    }
}

// ---- opening and closing -------------------------------------------------------------------

void WinKeyerUSB::setSerialPort(SerialPort* port)
{
    // The port before is let go but not closed here, and its delegate stays if another object has
    // taken it.
    if (m_port && m_port != port && m_port->delegate() == this)
        m_port->setDelegate(nullptr);
    m_port = port;
    if (!port)
        return;
    port->setSettings(lineSettings());
    port->setDelegate(this);
    m_connectionProperties = QStringLiteral("1200 8N1");
}

bool WinKeyerUSB::openPortNamed(const QString& storedName)
{
    SerialPort* port = SerialPortRegistry::shared().serialPortForName(storedName);
    if (!port)
        return false;
    setSerialPort(port);
    return open();
}

bool WinKeyerUSB::open()
{
    if (!m_port)
        return false;
    // Calls off a close that is still waiting for its delay, so that it does not release the port
    // under the new session.
    m_closing = false;
    if (m_port->isOpen()) {
        // A port that is already open will not announce an opening, so the handshake is started
        // directly.
        serialPortWasOpened(m_port);
        return true;
    }
    return m_port->open();
}

void WinKeyerUSB::serialPortWasOpened(SerialPort*)
{
    // Makes a delayed close or a receive loop left from the session before give up.
    ++m_openGeneration;
    reset();
    m_hostMode = false;
    m_ignoreDidReadData = true;
    m_echoTestRetryCount = 0;
    emit portStateChanged();
    // The length is given because the command starts with a zero byte, which would otherwise end
    // the string at once.
    p_request(QByteArray("\x00\x04\x55", 3), kEchoTest, 1.0);
}

void WinKeyerUSB::serialPortDidEncounterError(SerialPort* port, const QString& message)
{
    // Only a failed opening is reported; an error on a port that is open is passed over.
    if (port != m_port || port->isOpen())
        return;
    StatusLog::shared().informUser(
        QStringLiteral("The WinKeyer port %1 could not be opened: %2").arg(port->name(), message), true);
}

void WinKeyerUSB::p_request(const QByteArray& bytes, const QString& name, double timeout)
{
    // One request is pending at a time, and a new one replaces it. It is recorded before its bytes
    // are written, so that a reply finds it.
    m_request = {bytes, name, timeout};
    putBytes(bytes);
    // A timer of the clock in force now; inside its own time-out the one that fired serves.
    if (!m_requestTimer || !m_inTimeout) {
        m_requestTimer = Clock::shared().createTimer();
        m_requestTimer->setCallback([this] {
            // p_timedOut may repeat the echo test through p_request. The flag makes it reuse this
            // timer instead of replacing the one whose callback is still running.
            m_inTimeout = true;
            p_timedOut();
            m_inTimeout = false;
        });
    }
    m_requestTimer->start(timeout, false);
}

void WinKeyerUSB::serialPortDidReceiveData(SerialPort* port, const QByteArray& data)
{
    if (port != m_port)
        return;
    // Handling a byte can close or reopen the port; the remaining bytes of this chunk then belong
    // to a session that has ended.
    const quint64 generation = m_openGeneration;
    for (const char ch : data) {
        if (generation != m_openGeneration || !m_port)
            return; // closed or reopened by what a byte did
        const quint8 byte = quint8(ch);
        // A pending request takes the byte first. Without one, bytes count as keyer traffic, and
        // are dropped until p_hostOpened allows them.
        if (!m_request.name.isEmpty())
            p_replyByte(byte);
        else if (!m_ignoreDidReadData)
            processReceivedData(byte);
    }
}

void WinKeyerUSB::p_replyByte(quint8 byte)
{
    const QString name = m_request.name;
    // The echo test takes only the byte it sent; anything else waits for the time-out.
    if (name == kEchoTest && byte != 0x55)
        return;
    if (m_requestTimer)
        m_requestTimer->stop();
    // Cleared before the branches below, which may start the next request; clearing afterwards
    // would erase that one.
    m_request = {};
    if (name == kEchoTest) {
        p_request(QByteArray("\x00\x09", 2), kReadMajor, 10.0);
    } else if (name == kReadMajor) {
        m_majorVersion = byte;
        // Major versions up to 19 are refused. The enable setting is switched off as well, so that
        // it does not claim a keyer that was closed.
        if (m_majorVersion <= 19) {
            StatusLog::shared().informUser(
                QStringLiteral("Unsupported WinKeyer version: %1.").arg(m_majorVersion), true);
            settings().setBool(QStringLiteral("WinKeyerIsEnabled"), false);
            close();
            return;
        }
        // From 30 on the minor version is asked for too. Older keyers get type 5, for which
        // p_hostOpened shows the major version alone, such as "v23".
        if (m_majorVersion >= 30) {
            p_request(QByteArray("\x00\x17", 2), kReadMinor, 10.0);
        } else {
            m_keyerType = 5;
            p_requestHostOpen();
        }
    } else if (name == kReadMinor) {
        m_minorVersion = byte;
        // Version 30 with a minor version up to 3 is taken as type 1 without asking; 30 with 4, or
        // a major version of 31, is asked for its type.
        if (m_majorVersion > 30 || m_minorVersion > 3) {
            p_request(QByteArray("\x00\x18", 2), kReadType, 10.0);
        } else {
            m_keyerType = 1;
            p_requestHostOpen();
        }
    } else if (name == kReadType) {
        m_keyerType = (byte >= 1 && byte <= 4) ? byte : 5;
        p_requestHostOpen();
    } else if (name == kHostOpen) {
        p_hostOpened();
    } else {
        qCWarning(lcWinKeyer, "%s unhandled request response name: %s", "WinKeyerUSB::p_replyByte",
                  qUtf8Printable(name));
    }
}

void WinKeyerUSB::p_requestHostOpen()
{
    p_request(QByteArray("\x00\x02", 2), kHostOpen, 10.0);
}

void WinKeyerUSB::p_hostOpened()
{
    // Pads to two digits, so major 30 and minor 3 of type 1 read "SMT v30.03".
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString version;
    switch (m_keyerType) {
    case 1:
        version = QStringLiteral("SMT v%1.%2").arg(m_majorVersion).arg(two(m_minorVersion));
        break;
    case 2:
        // Each type counts its minor versions from its own base, here 50: major 31 and minor 52
        // read "DIP v31.02".
        version = QStringLiteral("DIP v%1.%2").arg(m_majorVersion).arg(two(m_minorVersion - 50));
        break;
    case 3:
        version = QStringLiteral("AF v%1.%2").arg(m_majorVersion).arg(two(m_minorVersion - 100));
        break;
    case 4:
        version = QStringLiteral("Mini v%1.%2").arg(m_majorVersion).arg(two(m_minorVersion - 150));
        break;
    default:
        version = QStringLiteral("v%1").arg(m_majorVersion);
        break;
    }
    putBytes(QByteArray("\x00\x0B", 2));
    loadDefaults();
    m_ignoreDidReadData = false;
    // Set before hostModeChanged is emitted, so that a listener asking isInHostMode() already gets
    // true.
    m_hostMode = true;
    p_setVersionString(version);
    emit hostModeChanged(true);
    StatusLog::shared().informUser(QStringLiteral("Enabled WinKeyer"), false);
}

void WinKeyerUSB::p_setVersionString(const QString& version)
{
    if (version == m_versionString)
        return;
    m_versionString = version;
    emit versionStringChanged(version);
}

void WinKeyerUSB::p_timedOut()
{
    const Request r = m_request;
    // Cleared first, because the retry below records a new request.
    m_request = {};
    if (r.name.isEmpty())
        return;
    // The echo test gets one more try after a preceding command. At one second each, a keyer that
    // never answers is given up after about two seconds.
    if (r.name == kEchoTest && m_echoTestRetryCount == 0) {
        putBytes(QByteArray("\x00\x01", 2));
        ++m_echoTestRetryCount;
        p_request(r.bytes, r.name, r.timeout);
        return;
    }
    AlertPresenter::shared().showError(QLError::make(
        QStringLiteral("WinKeyer command %1 timed out with no response after %2 seconds.")
            .arg(r.name)
            .arg(r.timeout, 0, 'f', 1),
        QStringLiteral("Confirm that the WinKeyer has a solid USB connection."), 1));
    p_setVersionString({});
    // Without an echo or host mode the enable setting is switched off. A time-out while reading
    // version or type is handled as a lost port instead: the delegate is told, and the setting is
    // not changed here.
    if (r.name == kHostOpen || r.name == kEchoTest) {
        settings().setBool(QStringLiteral("WinKeyerIsEnabled"), false);
        p_releasePort();
    } else {
        p_portLost();
    }
}

void WinKeyerUSB::p_releasePort()
{
    if (m_requestTimer)
        m_requestTimer->stop();
    m_request = {};
    // close() clears host mode and announces it before the delayed release, so the signal at the
    // end is not sent twice.
    const bool wasOpen = m_hostMode;
    m_hostMode = false;
    m_ignoreDidReadData = true;
    m_closing = false;
    ++m_openGeneration;
    reset();
    p_setVersionString({});
    if (m_port) {
        SerialPort* port = m_port;
        // Forgotten before it is closed, so that a notice arriving during the close no longer
        // matches m_port and is ignored.
        m_port = nullptr;
        if (port->delegate() == this)
            port->setDelegate(nullptr);
        port->close();
        emit portStateChanged();
    }
    if (wasOpen)
        emit hostModeChanged(false);
}

void WinKeyerUSB::p_portLost()
{
    // The delegate is told before the release, while the port and host mode are still as they
    // were.
    if (m_delegate)
        m_delegate->keyerPortWasRemovedFromSystem(this);
    p_releasePort();
}

void WinKeyerUSB::serialPortWasRemovedFromSystem(SerialPort* port)
{
    if (port != m_port)
        return;
    p_portLost();
}

void WinKeyerUSB::closeHostMode()
{
    putBytes(QByteArray("\x00\x03", 2));
}

void WinKeyerUSB::close()
{
    if (m_requestTimer)
        m_requestTimer->stop();
    // Forgetting the pending request keeps a time-out alert from following a deliberate close.
    m_request = {};
    if (!p_portIsOpen()) {
        p_releasePort();
        return;
    }
    // A second call during the delay neither sends the closing command again nor starts another
    // timer.
    if (m_closing)
        return;
    m_closing = true;
    closeHostMode();
    const bool wasOpen = m_hostMode;
    // Host mode ends at once, not after the delay, so a message sent in between is refused by
    // sendMessage.
    m_hostMode = false;
    m_ignoreDidReadData = true;
    if (wasOpen)
        emit hostModeChanged(false);
    const quint64 generation = m_openGeneration;
    Clock::shared().singleShot(0.010, this, [this, generation] {
        // The port was reopened or already released during the delay; it must not be closed now.
        if (generation != m_openGeneration || !m_closing)
            return;
        p_releasePort();
        StatusLog::shared().informUser(QStringLiteral("Disabled WinKeyer"), false);
    });
}

// ---- received bytes ------------------------------------------------------------------------

void WinKeyerUSB::processReceivedData(quint8 byte)
{
    // The value range tells what a byte is: up to 0x7F an echo, 0x80 to 0x9F the speed pot, 0xC0
    // to 0xDF status or buttons. 0xFF and the remaining values are ignored.
    if (byte == 0xFF)
        return;
    if (byte <= 0x7F) {
        // Outside a message, only the echo of the character sent last is reported.
        if (m_sendingMessage || byte != m_sentCharacter)
            return;
        if (m_delegate)
            m_delegate->didSendCharacter();
        return;
    }
    if (byte <= 0x9F) {
        // The low five bits are the pot's offset from its minimum: with a minimum of 10, 0x8C
        // means 12 + 10 = 22.
        const qint64 speed = integer("WKSpeedPotMinimum") + (byte & 0x1F);
        // Delivered from the event loop rather than inside the receive loop. Qt drops the call if
        // this object is gone by then, and the delegate is checked when it runs.
        QMetaObject::invokeMethod(
            this,
            [this, speed] {
                if (m_delegate)
                    m_delegate->updateSpeedPreferenceValue(speed);
            },
            Qt::QueuedConnection);
        return;
    }
    if (byte >= 0xC0 && byte <= 0xDF) {
        // Bit 0x08 marks a button report. Its lower bits then mean buttons, so it must not reach
        // p_status, which would read them as busy and break-in.
        if (byte & 0x08) {
            const int button = WinKeyerStatus::pressedButton(quint8(byte));
            if (button && m_delegate)
                m_delegate->didPressButton(button);
            return;
        }
        p_status(byte);
    }
}

void WinKeyerUSB::p_status(quint8 byte)
{
    const bool busyNow = byte & 0x04;
    const bool breakIn = byte & 0x02;
    // Only the change from busy to idle ends a message, as in 0xC4 followed by 0xC0; an idle
    // status before keying has begun does not. The flag is cleared before the delegate is told, so
    // the delegate can start the next message from that call.
    if (!busyNow && m_busy && m_sendingMessage) {
        m_sendingMessage = false;
        if (m_delegate)
            m_delegate->didSendMessage();
    }
    m_busy = busyNow;
    // Begin and end are announced once per break, however often the status repeats: 0xC2, 0xC2,
    // 0xC0 gives one of each.
    if (breakIn && !m_paddleDidBreakIn) {
        m_paddleDidBreakIn = true;
        if (m_delegate)
            m_delegate->didBeginPaddleBreak();
    } else if (!breakIn && m_paddleDidBreakIn) {
        if (m_delegate)
            m_delegate->didEndPaddleBreak();
        // Cleared only after the delegate is told, so a stopSending made from within that call
        // still does nothing.
        m_paddleDidBreakIn = false;
    } else {
        m_paddleDidBreakIn = breakIn;
    }
}
