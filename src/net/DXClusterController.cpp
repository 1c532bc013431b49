/*
 * Runs a line-based session over TCP as a small state machine. connectToNode checks the settings
 * and fetches the password, p_connectWithPassword opens the transport, and the transport's reports
 * come back through Bridge. Received bytes gather in m_buffer, where p_processBuffer answers the
 * prompts and then cuts lines for the transcript and the parser. Each wait is timed by one timer,
 * and m_sessionOpen decides whether a report or timeout still counts. Losses and log-outs meet in
 * p_endSession, which resets the state for the next attempt.
 */
#include "net/DXClusterController.h"

#include <QLoggingCategory>
#include <QUrl>

#include "io/DeviceNetworkTransport.h"
#include "net/DXClusterLines.h"
#include "net/RejectedCalls.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/ModifierKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/SecretStore.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcCluster, "quorvellogger.net.cluster")

namespace {
UserDefaults& settings()
{
    return UserDefaults::standard();
}

const QString kNotLoggedIn = QStringLiteral("DX Cluster: Not Logged In");

// The first setting that is on wins, in the order phone sub-band, CW, SSB. With both the CW and
// SSB settings on, the answer is CW.
DXClusterLines::ModeChoice modeChoice()
{
    if (settings().boolean(QStringLiteral("SpotModeGuessingPhoneSubBand")))
        return DXClusterLines::ModeChoice::PhoneSubBand;
    if (settings().boolean(QStringLiteral("SpotModeGuessingCW")))
        return DXClusterLines::ModeChoice::CW;
    if (settings().boolean(QStringLiteral("SpotModeGuessingSSB")))
        return DXClusterLines::ModeChoice::SSB;
    return DXClusterLines::ModeChoice::None;
}

// Strips every trailing CR and LF, not just one pair: "abc\r\n\n" gives "abc".
QString withoutLineEnd(const QString& text)
{
    QString t = text;
    while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r')))
        t.chop(1);
    return t;
}
} // namespace

// Hears the transport on the main thread and hands on to the controller while it lives.
class DXClusterController::Bridge : public DeviceTransportDelegate {
public:
    // The owner is held through a QPointer, so a report that comes after the controller is gone
    // finds null in current() and is dropped.
    explicit Bridge(DXClusterController* owner) : m_owner(owner) {}
    void deviceConnected(bool success, const std::optional<DeviceError>&, const TransportRef& t) override
    {
        if (current(t))
            m_owner->p_connected(success);
    }
    void deviceDisconnected(const std::optional<DeviceError>&, const TransportRef& t) override
    {
        if (current(t))
            m_owner->p_disconnected();
    }
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>&, const TransportRef& t) override
    {
        if (current(t))
            m_owner->p_received(data);
    }
    void dataSentToDevice(const QByteArray&, const std::optional<DeviceError>&, const TransportRef& t) override
    {
        if (current(t))
            m_owner->p_written();
    }
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}

private:
    bool current(const TransportRef& t) const
    {
        // Only the transport now in m_transport is heard. After a reconnect, a late report from
        // the replaced transport fails this comparison and cannot disturb the new session.
        return m_owner && t && t.get() == static_cast<DeviceTransport*>(m_owner->m_transport.get());
    }
    QPointer<DXClusterController> m_owner;
};

DXClusterController* DXClusterController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<DXClusterController>(kDeviceName, &DXClusterController::make);
}

std::unique_ptr<ExternalDevice> DXClusterController::make(const QString&)
{
    // The constructor is private, so std::make_unique could not reach it; this member function
    // can.
    return std::unique_ptr<ExternalDevice>(new DXClusterController);
}

DXClusterController::DXClusterController()
{
    m_bridge = std::make_shared<Bridge>(this);
    RejectedCalls::shared().rejectedCalls(); // read the file once, now
    // An announced spot goes to the node only outside practice, and sendMessage drops it when no
    // socket is up. The outgoing text gets the line in every case.
    NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("DidAnnounceActivityNotification"), [this](const Notification& n) {
            const QString message = n.userInfo.value(QStringLiteral("message")).toString();
            if (message.isEmpty())
                return;
            if (!m_practice)
                sendMessage(message);
            m_toCluster += message + QLatin1Char('\n');
            emit outgoingTextChanged();
        });
}

DXClusterController::~DXClusterController()
{
    // The observer's lambda captures this, so it must be removed before the members go.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_transport) {
        // The delegate is taken away first, so closing the socket cannot call back into an object
        // that is being destroyed.
        m_transport->setDelegate(nullptr);
        m_transport->disconnectWithoutStatus();
    }
}

void DXClusterController::reject(const QString& call)
{
    RejectedCalls::shared().reject(call);
}

void DXClusterController::saveRejectList()
{
    RejectedCalls::shared().saveRejectList();
}

bool DXClusterController::socketConnected() const
{
    // m_sessionOpen alone is not enough: it is already true while the password is read and the
    // connection is being made. Code that sends asks here instead.
    return m_transport && m_sessionOpen && m_transport->connected();
}

// --- the lifecycle -------------------------------------------------------------------------

void DXClusterController::reenable()
{
    if (settings().boolean(QStringLiteral("ClusterIsConnectedAtQuit")))
        connectToNode();
}

// What is connected must be stored before disconnectFromNode, which would otherwise always make it
// false. A pretended log-in opens no socket, so it is stored as not connected and reenable does
// not dial at the next start.
void DXClusterController::quit()
{
    settings().setBool(QStringLiteral("DXClusterWindowIsVisible"), m_windowVisible && m_windowVisible());
    settings().setBool(QStringLiteral("ClusterIsConnectedAtQuit"), socketConnected());
    saveRejectList();
    disconnectFromNode();
}

void DXClusterController::reopenWindow()
{
    if (settings().boolean(QStringLiteral("DXClusterWindowIsVisible")))
        emit showWindowRequested();
}

// --- connecting ----------------------------------------------------------------------------

void DXClusterController::changeClusterConnection(unsigned modifierKeys)
{
    if (modifierKeys & ModifierKeys::Command) {
        emit showWindowRequested();
        return;
    }
    // An attempt still under way has m_sessionOpen set, so a press during it goes to
    // disconnectFromNode, as does a press during a pretended log-in.
    if (!m_sessionOpen && !m_enabledDuringPractice)
        connectToNode();
    else
        disconnectFromNode();
}

bool DXClusterController::preflightConnect()
{
    if (settings().string(QStringLiteral("InternetLoginCall")).trimmed().size() < 3) {
        AlertPresenter::shared().showError(QLError::make(QStringLiteral("Invalid internet login call."),
                                                         QStringLiteral("Set a none-empty call in Internet preferences."), 1));
        return false;
    }
    return true;
}

// Leaves m_sessionOpen to the caller. Callers either fail before it is set or clear it first; left
// true, it would make every later connectToNode return at once.
void DXClusterController::p_failConnect(const QString& description, const QString& suggestion)
{
    p_setConnected(false);
    AlertPresenter::shared().showError(QLError::make(description, suggestion, 1));
}

void DXClusterController::connectToNode()
{
    if (m_sessionOpen)
        return;
    // The pretended log-in sets only title, flag and texts. m_sessionOpen stays false, so the
    // reading and timeout code ignores it, and m_enabledDuringPractice is what tells
    // disconnectFromNode to undo it.
    if (m_practice) {
        m_enabledDuringPractice = true;
        p_setTitle(QStringLiteral("Logged into DXSpider"));
        p_setConnected(true);
        StatusLog::shared().informUser(m_windowTitle, false);
        p_clearTexts();
        return;
    }
    if (!preflightConnect())
        return;
    const QVariantMap nodes = settings().dictionary(QStringLiteral("DXSpiderNodesDict"));
    m_nodeName = settings().string(QStringLiteral("DXSpiderNodeChoice"));
    const QString address = nodes.value(m_nodeName).toString().trimmed();
    if (address.isEmpty()) {
        p_failConnect(QStringLiteral("Missing DX Cluster Address."),
                      QStringLiteral("The entry named %1 doesn't have an address. Edit the list to correct the "
                                     "error and try again.")
                          .arg(m_nodeName));
        return;
    }
    const QStringList pieces = address.split(QLatin1Char(':'));
    QUrl url;
    // Strict parsing leaves the host empty when the name holds characters a host may not have, and
    // the check below relies on that.
    url.setHost(pieces.at(0), QUrl::StrictMode);
    bool portOk = true;
    // Without a port the telnet port 23 is used. "node:7300" gives 7300, while "node:" fails
    // because an empty text is no number. The value stays 64 bits wide until its range is checked,
    // since narrowing first would turn 65537 into 1.
    const qint64 port = pieces.size() > 1 ? pieces.at(1).trimmed().toLongLong(&portOk) : 23;
    if (pieces.at(0).isEmpty() || url.host().isEmpty() || pieces.size() > 2 || !portOk || port <= 0
        || port > 65535) {
        p_failConnect(QStringLiteral("Invalid DX Cluster URL."),
                      QStringLiteral("%1 is not a valid URL. Edit the list to correct the error and try again.")
                          .arg(pieces.at(0)));
        return;
    }
    m_host = pieces.at(0);
    m_port = quint16(port);
    m_sessionOpen = true; // taken: a second press waits for this attempt
    // The callback may find the controller destroyed; the guarded pointer then makes it do
    // nothing.
    QPointer<DXClusterController> self(this);
    SecretStore::shared().readSecret(kPasswordSecretKey, [self](const SecretResult& r) {
        // A missing password becomes an empty string, which p_processBuffer takes to mean that no
        // password prompt is to be awaited.
        if (self)
            self->p_connectWithPassword(r.found ? r.secret : QString());
    });
}

void DXClusterController::p_connectWithPassword(const QString& password)
{
    m_password = password;
    // At least one second, so a setting of 0 or a negative one still leaves time to connect.
    const qint64 timeout = std::max<qint64>(1, settings().integer(QStringLiteral("internetAccessibilityPingTimeout")));
    NetworkTcpSettings s;
    s.ipAddr = m_host;
    s.ipPort = m_port;
    s.connectTimeout = double(timeout);
    s.delegateUsesMainQueue = true;
    // The old transport may still be held by others or have reports on the way, so it is silenced
    // before it is replaced.
    if (m_transport)
        m_transport->setDelegate(nullptr);
    m_transport = std::make_shared<DeviceTcpTransport>(s);
    m_transport->setThreadName(QStringLiteral("DX Cluster"));
    // Set before connect() below, so that no report of the attempt can be missed.
    m_transport->setDelegate(m_bridge);
    m_readTimer = Clock::shared().createTimer(); // a new session waits on the clock of now
    m_readTimer->setCallback([this] { p_readTimedOut(); });
    // Everything left from an earlier session is reset before connecting. A stale m_closing would
    // make a real loss end silently, and a stale m_closeAfterWrite would end the new session at
    // its first completed write.
    m_buffer.clear();
    m_read = Read::none;
    m_skipPromptBlank = false;
    m_closing = false;
    m_closeAfterWrite = false;
    m_didReceiveWWVForecastHeader = false;
    if (!m_transport->connect()) {
        // Cleared so that the user can try again; no report from the transport is needed to end
        // this attempt.
        m_sessionOpen = false;
        p_failConnect(QStringLiteral("Internet is not accessible."),
                      QStringLiteral("Could not start a connection to %1 (%2:%3).").arg(m_nodeName, m_host).arg(m_port));
        return;
    }
    p_setTitle(QStringLiteral("Connected to DX Cluster at %1 as %2")
                   .arg(m_host, settings().string(QStringLiteral("InternetLoginCall"))));
    StatusLog::shared().informUser(m_windowTitle, false);
    p_clearTexts();
}

void DXClusterController::p_connected(bool success)
{
    if (!success) {
        // Worked out in the same way as when the attempt began, so the alert names the limit that
        // was applied.
        const qint64 timeout =
            std::max<qint64>(1, settings().integer(QStringLiteral("internetAccessibilityPingTimeout")));
        const QString why = m_transport->lastError();
        m_sessionOpen = false;
        p_setTitle(kNotLoggedIn);
        p_failConnect(QStringLiteral("Internet is not accessible."),
                      QStringLiteral("Attempt to reach the DX cluster node %1 (%2:%3) failed within %4 seconds%5.")
                          .arg(m_nodeName, m_host)
                          .arg(m_port)
                          .arg(timeout)
                          .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return;
    }
    m_spotCount = 0;
    // The button changes only now, when the socket is up; during the attempt it still offers the
    // log-in.
    p_setButton(QStringLiteral("Log Out"));
    p_readFor(Read::loginPrompt, kLoginPromptTimeout);
}

// --- reading -------------------------------------------------------------------------------

void DXClusterController::p_readFor(Read read, double seconds)
{
    // One timer serves all kinds of read. It is stopped and started anew, so only the latest wait
    // can run out, and m_read tells both p_processBuffer and p_readTimedOut what was awaited.
    m_read = read;
    if (!m_readTimer) {
        m_readTimer = Clock::shared().createTimer();
        m_readTimer->setCallback([this] { p_readTimedOut(); });
    }
    m_readTimer->stop();
    m_readTimer->start(seconds, false);
}

void DXClusterController::p_received(const QByteArray& bytes)
{
    if (!m_sessionOpen)
        return;
    // TCP keeps no message bounds: one delivery may hold half a line or several. Whatever cannot
    // be used yet stays in the buffer for the next delivery.
    m_buffer += bytes;
    p_processBuffer();
}

void DXClusterController::p_showText(const QByteArray& bytes)
{
    // Latin-1 maps each byte to one character, so a piece may be cut at any byte without breaking
    // a character.
    QString text = QString::fromLatin1(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    addMessageFromDXCluster(text);
}

void DXClusterController::p_processBuffer()
{
    // The floor of 0.1 seconds keeps an unset or zero interval from timing out at once after every
    // line.
    const double keepAlive = std::max(0.1, settings().doubleValue(QStringLiteral("DXClusterKeepAliveInterval")));
    // m_sessionOpen is tested on every turn because handling a line emits signals, and a receiver
    // may log out, which also empties the buffer.
    while (m_sessionOpen && !m_buffer.isEmpty()) {
        if (m_read == Read::loginPrompt || m_read == Read::passwordPrompt) {
            const QByteArray prompt = m_read == Read::loginPrompt ? QByteArray("login:") : QByteArray("password:");
            // Prompts end without a line feed, so they are searched for anywhere in the buffer.
            // Any greeting before the prompt is shown along with it.
            const qsizetype at = m_buffer.indexOf(prompt);
            if (at < 0) {
                if (m_buffer.size() > kLineLimit) { // show what came, keep what may begin the prompt
                    // A prompt can be split between deliveries, so one byte less than its length
                    // is held back: 5 bytes for "login:", 8 for "password:". If "logi" has
                    // arrived, it is still there when "n:" follows.
                    const qsizetype keep = prompt.size() - 1;
                    p_showText(m_buffer.left(m_buffer.size() - keep));
                    m_buffer.remove(0, m_buffer.size() - keep);
                }
                return;
            }
            qsizetype end = at + prompt.size();
            while (end < m_buffer.size() && m_buffer.at(end) == ' ') // the prompt's own blank
                ++end;
            // When the prompt ends the buffer, its blank may still be on the way. With "login:"
            // alone the flag is set and a " " in the next delivery is dropped; with "login:\r\n"
            // the bytes that follow are already here and nothing is skipped.
            m_skipPromptBlank = end == m_buffer.size();
            p_showText(m_buffer.left(end));
            m_buffer.remove(0, end);
            if (m_read == Read::loginPrompt) {
                sendMessage(settings().string(QStringLiteral("InternetLoginCall")));
                // The wait after the call is 5 seconds either way. Without a password the code
                // goes straight to lines, so a node that then asks for one and sends no full line
                // runs into the timeout.
                if (!m_password.isEmpty())
                    p_readFor(Read::passwordPrompt, kLoginPromptTimeout);
                else
                    p_readFor(Read::line, kLoginPromptTimeout);
            } else {
                // Sent directly and marked sensitive for the transport; sendMessage would send it
                // unmarked.
                p_sendBytes(m_password.toUtf8() + '\n', true);
                p_readFor(Read::line, keepAlive);
            }
            continue;
        }
        // After a timeout m_read is none: bytes that still arrive are left unread until
        // p_endSession clears them.
        if (m_read != Read::line)
            return;
        if (m_skipPromptBlank) {
            qsizetype blanks = 0;
            while (blanks < m_buffer.size() && m_buffer.at(blanks) == ' ')
                ++blanks;
            m_buffer.remove(0, blanks);
            // The flag stays set when only blanks have come, since more may follow in the next
            // delivery.
            if (m_buffer.isEmpty())
                return;
            m_skipPromptBlank = false;
        }
        qsizetype end = m_buffer.indexOf('\n');
        bool cut = false;
        if (end < 0) {
            // Up to 8192 bytes may wait for their line feed. One more and the first 8192 are taken
            // as a cut line, so a node that never ends its line cannot grow the buffer without
            // bound.
            if (m_buffer.size() <= kLineLimit)
                return;
            end = kLineLimit - 1;
            cut = true;
        } else if (end >= kLineLimit) {
            // A line is cut only when it exceeds 8192 bytes with its line feed: a feed at index
            // 8191 passes whole, one at 8192 does not.
            end = kLineLimit - 1;
            cut = true;
        }
        QByteArray lineBytes = m_buffer.left(end + 1);
        m_buffer.remove(0, end + 1);
        if (cut) {
            lineBytes += '\n';
            qCWarning(lcCluster, "A line from the node was longer than %d bytes and was cut", kLineLimit);
        }
        // isConnected therefore means that the node has sent a line after the log-in exchange, not
        // merely that the socket is up.
        p_setConnected(true);
        QString line = QString::fromLatin1(lineBytes);
        line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        addMessageFromDXCluster(line);
        // During practice the real node's lines are shown but not parsed, so they do not mix with
        // the simulated band. A cut line is shown too, but its end is missing, so it is not
        // parsed.
        if (!m_practice && !cut)
            handleReceivedLine(line);
        // Every line restarts the keep-alive wait, so the timeout measures silence and not the
        // length of the session.
        p_readFor(Read::line, keepAlive);
    }
}

void DXClusterController::p_readTimedOut()
{
    if (!m_sessionOpen)
        return;
    // Only a missing login prompt leads to an ordinary log-out. A missing password prompt and a
    // silent node both go on to the steps below.
    if (m_read == Read::loginPrompt) {
        StatusLog::shared().informUser(QStringLiteral("DX Cluster did not ask for login call"), true);
        disconnectFromNode();
        return;
    }
    // One line feed to the node; the session ends once it is out (or at once when it cannot go).
    m_read = Read::none;
    m_closeAfterWrite = true;
    if (!socketConnected() || !m_transport->sendData(QByteArrayLiteral("\n")))
        p_lost(QStringLiteral("Read operation timed out"));
}

// Called for each completed write; the flag singles out the one that is to end the session.
void DXClusterController::p_written()
{
    if (m_closeAfterWrite && m_sessionOpen)
        p_lost(QStringLiteral("Read operation timed out"));
}

// A report after p_endSession finds m_sessionOpen false and is ignored, so a session that has been
// ended is not announced as lost.
void DXClusterController::p_disconnected()
{
    if (!m_sessionOpen)
        return;
    if (m_closing) {
        p_endSession();
        return;
    }
    const QString why = m_transport ? m_transport->lastError() : QString();
    p_lost(why.isEmpty() ? QStringLiteral("The connection was closed") : why);
}

void DXClusterController::p_lost(const QString& error)
{
    StatusLog::shared().informUser(QStringLiteral("DXCluster lost connection with error: %1\nPossibly not a "
                                                  "DXSpider node, or node needs a password")
                                       .arg(error),
                                   false);
    // Set before the transport is closed: a disconnect report arriving during that call then takes
    // the quiet branch of p_disconnected instead of coming back here. p_endSession may run twice
    // in that case, and the second run changes nothing further.
    m_closing = true;
    if (m_transport && m_transport->connected())
        m_transport->disconnectWithoutStatus();
    p_endSession();
}

// The single place where a real session's state is reset. The transport object itself is kept
// until the next connect replaces it, because this can run inside one of its own callbacks. The
// password is dropped and is read from the secret store again for the next session.
void DXClusterController::p_endSession()
{
    if (m_readTimer)
        m_readTimer->stop();
    m_read = Read::none;
    m_sessionOpen = false;
    m_closeAfterWrite = false;
    m_buffer.clear();
    m_password.clear();
    p_setButton(QStringLiteral("Log In"));
    p_setConnected(false);
    p_setTitle(kNotLoggedIn);
}

// May be called in any state: with nothing open it still clears the spot count and texts and
// resets the title. The pretended log-in is tested first, as it has no socket to close.
void DXClusterController::disconnectFromNode()
{
    if (m_enabledDuringPractice) {
        m_enabledDuringPractice = false;
        p_setConnected(false);
        emit clearAllActivitiesRequested();
        StatusLog::shared().informUser(QStringLiteral("DX Practice Cluster: Logged Out"), false);
    } else if (m_sessionOpen) {
        if (socketConnected())
            p_sendBytes(QByteArrayLiteral("Bye\n"));
        m_closing = true;
        if (m_transport) {
            // The farewell is flushed before the disconnect, which could otherwise discard it
            // unsent.
            m_transport->flush();
            m_transport->disconnectWithoutStatus();
        }
        p_endSession();
        StatusLog::shared().informUser(QStringLiteral("DX Cluster: Logged Out"), false);
    }
    m_spotCount = 0;
    p_clearTexts();
    p_setTitle(kNotLoggedIn);
    emit stateChanged();
}

// --- sending -------------------------------------------------------------------------------

void DXClusterController::p_sendBytes(const QByteArray& bytes, bool sensitive)
{
    // Bytes for a closed or unfinished connection are dropped, not queued for later.
    if (socketConnected())
        m_transport->sendData(bytes, sensitive);
}

void DXClusterController::sendMessage(const QString& text)
{
    if (!socketConnected())
        return;
    p_sendBytes((text + QLatin1Char('\n')).toUtf8());
}

void DXClusterController::updateSpotFilter()
{
    if (!socketConnected())
        return;
    const QString filter = settings().string(QStringLiteral("DXSpiderSpotFilter"));
    if (filter.isEmpty())
        return;
    QStringList buddies;
    // The buddy list is looked up only when the filter uses it, because an empty list has a side
    // effect: the operator's own call, or else the MyCall setting, is added as a buddy. With no
    // buddies and MyCall "AB1CDE", the filter gets just that call.
    if (filter.contains(QLatin1String("<buddies>"))) {
        if (m_buddies.calls)
            buddies = m_buddies.calls();
        if (buddies.isEmpty()) {
            QString own = m_buddies.ownCall ? m_buddies.ownCall() : QString();
            if (own.isEmpty())
                own = settings().string(QStringLiteral("MyCall"));
            if (!own.isEmpty()) {
                if (m_buddies.addCall)
                    m_buddies.addCall(own);
                buddies << own;
            }
        }
    }
    QStringList rejected;
    if (filter.contains(QLatin1String("<rejects>"))) {
        const QSet<QString> set = RejectedCalls::shared().rejectedCalls();
        rejected = QStringList(set.cbegin(), set.cend());
        // A QSet has no fixed order; sorting makes the same calls give the same filter text each
        // time.
        std::sort(rejected.begin(), rejected.end());
    }
    QStringList leftOut;
    const QString text = DXClusterLines::spotFilter(filter, buddies, rejected, &leftOut);
    // Calls that were left out do not stop the filter from being sent; they are only logged, at
    // most 40 characters each.
    for (const QString& call : leftOut)
        qCWarning(lcCluster, "Left \"%s\" out of the spot filter: not a call", qPrintable(call.left(40)));
    sendMessage(text);
}

void DXClusterController::getWWVForecast()
{
    sendMessage(QStringLiteral("sh/wwv 1"));
}

bool DXClusterController::returnPressedInOutgoingText(const QString& text, int cursor)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Starts at -1 so that after each line total is the position of that line's end. For "ab\ncd"
    // the ends are 2 and 5: a caret at 2 picks "ab", a caret at 3 picks "cd". An empty line is not
    // sent.
    int total = -1;
    QString line;
    for (const QString& l : lines) {
        line = l;
        total += int(l.size()) + 1;
        if (total >= cursor)
            break;
    }
    if (!line.isEmpty())
        sendMessage(line);
    return cursor >= text.size();
}

// --- what the node sends -------------------------------------------------------------------

void DXClusterController::addMessageFromDXCluster(const QString& text)
{
    // The text right after the forecast header is the one read for the report. The flag is used up
    // here, before the header test below, so the header is not parsed as its own data, and an
    // unreadable row leaves the stored report as it was.
    if (m_didReceiveWWVForecastHeader) {
        m_didReceiveWWVForecastHeader = false;
        if (const auto report = DXClusterLines::reportFromForecast(withoutLineEnd(text)))
            settings().setString(QStringLiteral("LatestWWVReport"), *report);
    }
    if (text.startsWith(DXClusterLines::kForecastHeader))
        m_didReceiveWWVForecastHeader = true;
    if (text.startsWith(QLatin1String("DX de"))) {
        // Spots are counted even when they are hidden; the setting only keeps them out of the
        // transcript.
        ++m_spotCount;
        emit stateChanged();
        if (!m_showSpotMessages)
            return;
    }
    appendTrimmed(m_fromCluster, text);
    emit transcriptChanged();
}

void DXClusterController::appendTrimmed(QString& transcript, const QString& text, int limit)
{
    transcript += text;
    if (transcript.size() <= limit)
        return;
    // With limit 10, "abc\ndefgh\nij" has 12 characters, so cut is 2, inside "abc". The next line
    // feed is at 3, cut becomes 4 and "defgh\nij" remains. If no line feed follows, the text is
    // cut in mid-line and exactly limit characters stay.
    qsizetype cut = transcript.size() - limit;
    // Begin at a line start: drop the rest of the line the cut falls in.
    if (cut > 0 && transcript.at(cut - 1) != QLatin1Char('\n')) {
        const qsizetype nl = transcript.indexOf(QLatin1Char('\n'), cut);
        if (nl >= 0)
            cut = nl + 1;
    }
    transcript.remove(0, cut);
}

// Chooses by the line's beginning, and lines of other kinds are ignored here. The simulated band
// can call this directly, with no session open; replies to the node then go nowhere, as
// sendMessage needs a socket.
void DXClusterController::handleReceivedLine(const QString& line)
{
    if (line.startsWith(QLatin1String("login:"))) {
        if (settings().boolean(QStringLiteral("DXClusterUpdateSpotFilterAtLogIn")))
            updateSpotFilter();
        if (settings().boolean(QStringLiteral("DXClusterGetWWVForecastAtLogIn")))
            getWWVForecast();
        return;
    }
    if (line.startsWith(QLatin1String("Capabilities"))) {
        if (!line.contains(QLatin1String("rbn")))
            StatusLog::shared().informUser(QStringLiteral("DXSpider node doesn't support skimmer spots"), true);
        return;
    }
    if (line.startsWith(QLatin1String("WWV de"))) {
        // A line that yields no report leaves the last stored one in place.
        if (const auto report = DXClusterLines::reportFromAnnouncement(line, Clock::shared().now()))
            settings().setString(QStringLiteral("LatestWWVReport"), *report);
        return;
    }
    if (!line.startsWith(QLatin1String("DX de")))
        return;
    // The settings are read for every spot, so a changed age limit or mode choice applies from the
    // next line without a reconnect.
    DXClusterLines::SpotContext context;
    context.now = Clock::shared().now();
    context.ageThresholdMinutes = settings().integer(QStringLiteral("ActivityAgeThreshold"));
    context.ignoreBandEdge = settings().boolean(QStringLiteral("IgnoreBandEdgeAnnouncements"));
    context.modeChoice = modeChoice();
    context.myCall = settings().string(QStringLiteral("MyCall"));
    context.isRejected = [](const QString& call) { return RejectedCalls::shared().isRejected(call); };
    QString diagnostic;
    const std::optional<Activity> spot = DXClusterLines::parseSpot(line, context, &diagnostic);
    // Logged on its own, whether or not a spot came out of the line.
    if (!diagnostic.isEmpty())
        qCInfo(lcCluster, "%s", qPrintable(diagnostic));
    if (spot)
        emit spotReceived(*spot);
}

// --- state ---------------------------------------------------------------------------------

void DXClusterController::setPracticeEnabled(bool on)
{
    if (m_practice == on)
        return;
    m_practice = on;
    // Leaving practice ends a pretended log-in, which has no node behind it. Entering practice
    // leaves a real session open, but its lines are no longer parsed and announced spots are not
    // sent.
    if (!on && m_enabledDuringPractice)
        disconnectFromNode();
}

void DXClusterController::p_setTitle(const QString& title)
{
    m_windowTitle = title;
    emit stateChanged();
}

void DXClusterController::p_setButton(const QString& title)
{
    m_buttonTitle = title;
    emit stateChanged();
}

void DXClusterController::p_setConnected(bool on)
{
    // This is called for each received line, so the early return spares the window a stateChanged
    // per line.
    if (m_isConnected == on)
        return;
    m_isConnected = on;
    emit stateChanged();
}

void DXClusterController::p_clearTexts()
{
    m_fromCluster.clear();
    m_toCluster.clear();
    emit transcriptChanged();
    emit outgoingTextChanged();
}
