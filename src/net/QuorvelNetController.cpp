/*
 * Joins this station to the multi-operator network and keeps its log, activities, status and chat
 * in step with the other stations. Local changes go out through the broadcast methods, which
 * encode and send only while a peer is connected; arriving bytes pass through handlePacket and
 * p_apply to the log, the peer table or a signal. p_join starts the status timer and the link, and
 * p_leave takes back what joining set up. A merge asks the connected peers for their logs, adds
 * the replies to this log and then sends the result to the peers as a replacement. m_connected
 * keeps the operator's wish to be joined across sleep, while the link itself is closed and started
 * again.
 */
#include "net/QuorvelNetController.h"

#include "log/RateTracker.h"
#include "platform/AlertPresenter.h"
#include "platform/AppInfo.h"
#include "platform/Clock.h"
#include "platform/Error.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/SecretStore.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

using namespace QuorvelNetPackets;

// ---- the link over the session ----------------------------------------------------------------

QuorvelNetSessionLink::QuorvelNetSessionLink(std::unique_ptr<QuorvelNetSession> session)
    : m_session(std::move(session))
{
}

// The session loses its handler before it is destroyed, so its shutdown cannot call back into the
// controller.
QuorvelNetSessionLink::~QuorvelNetSessionLink()
{
    if (m_session)
        m_session->setHandler(nullptr);
}

void QuorvelNetSessionLink::setHandler(QuorvelNetSessionHandler* handler)
{
    m_session->setHandler(handler);
}

void QuorvelNetSessionLink::setContest(const QString& contestName, const QDateTime& contestStart)
{
    m_session->setContest(contestName, contestStart);
}

void QuorvelNetSessionLink::start(bool afterWake)
{
    m_session->start(afterWake);
}

void QuorvelNetSessionLink::invalidate(bool aboutToSleep)
{
    m_session->invalidate(aboutToSleep);
}

bool QuorvelNetSessionLink::sendDataToAllPeers(const QByteArray& data)
{
    return m_session->sendDataToAllPeers(data);
}

bool QuorvelNetSessionLink::sendData(const QByteArray& data, const QList<QuorvelPeerID>& peers)
{
    return m_session->sendData(data, peers);
}

QuorvelPeerID QuorvelNetSessionLink::myPeerID() const
{
    return m_session->myPeerID();
}

QList<QuorvelPeerID> QuorvelNetSessionLink::connectedPeers() const
{
    return m_session->connectedPeers();
}

// ---- the controller ---------------------------------------------------------------------------

namespace {
// The logs' handle: calls reach the controller while it lives, and nothing after.
class ForwardingPeers : public LogPeers {
public:
    explicit ForwardingPeers(QuorvelNetController* controller)
        : m_controller(controller)
    {
    }
    bool hasConnectedPeers() const override { return m_controller && m_controller->hasConnectedPeers(); }
    void broadcastAddQso(const TransientQso& q) override
    {
        if (m_controller)
            m_controller->broadcastAddQso(q);
    }
    void broadcastDeleteQsos(const QList<TransientQso>& qsos) override
    {
        if (m_controller)
            m_controller->broadcastDeleteQsos(qsos);
    }
    void broadcastChangeQso(const TransientQso& q) override
    {
        if (m_controller)
            m_controller->broadcastChangeQso(q);
    }

private:
    QPointer<QuorvelNetController> m_controller;
};

constexpr int kMaxGabLines = 2000;

double mergeTimeoutSeconds()
{
    const QVariant v = UserDefaults::standard().value(QuorvelNetController::mergeTimeoutKey());
    const double seconds = v.isValid() ? v.toDouble() : 60.0;
    return seconds > 0 ? seconds : 60.0;
}
} // namespace

void QuorvelNetController::registerDefaults()
{
    UserDefaults::standard().registerDefaults({
        {mergeTimeoutKey(), 60.0},
        {QuorvelNetSession::discoveryMethodKey(), QStringLiteral("Automatic")},
    });
}

QuorvelNetController* QuorvelNetController::sharedInstance()
{
    return ExternalDeviceRegistry::shared().sharedInstance<QuorvelNetController>(kDeviceName,
                                                                                 &QuorvelNetController::make);
}

std::unique_ptr<ExternalDevice> QuorvelNetController::make(const QString&)
{
    // One name goes to both the session and the controller: stations file a status record under
    // the name inside it but remove the row by the peer's display name, so the two have to agree.
    const QString name = AppInfo::stationName();
    auto session = std::make_unique<QuorvelNetSession>(kServiceType, QString(), kMaxPeers, name, nullptr,
                                                       SecretStore::shared(), Clock::shared());
    session->setDiscoveryMethod(QuorvelNetSession::discoveryMethodFromSetting(
        UserDefaults::standard().string(QuorvelNetSession::discoveryMethodKey())));
    return std::make_unique<QuorvelNetController>(std::make_unique<QuorvelNetSessionLink>(std::move(session)), name);
}

QuorvelNetController::QuorvelNetController(std::unique_ptr<QuorvelNetLink> link, const QString& stationName,
                                           QObject* parent)
    : QObject(parent)
    , m_link(std::move(link))
    , m_peerDisplayName(stationName)
    , m_table(new QuorvelNetPeerTable(this))
    , m_activeButtonTitle(joinTitle())
{
    // From here on the link may call this object; the destructor takes the handler back before the
    // members go.
    m_link->setHandler(this);
    // The network is never joined at launch.
    UserDefaults::standard().setBool(joinedKey(), false);
}

QuorvelNetController::~QuorvelNetController()
{
    if (m_link) {
        // The link is closed directly. p_leave would also emit signals and inform the user, which
        // does not belong in a destructor.
        if (isJoined())
            m_link->invalidate(false);
        m_link->setHandler(nullptr);
    }
}

// Made on first demand and then shared. A log may keep the handle longer than the controller
// lives, because the handle checks its pointer at each call.
std::shared_ptr<LogPeers> QuorvelNetController::logPeers()
{
    if (!m_logPeers)
        m_logPeers = std::make_shared<ForwardingPeers>(this);
    return m_logPeers;
}

// Null when no provider is set or the provider has no log; callers must test the result.
Log* QuorvelNetController::p_log() const
{
    return m_providers.currentLog ? m_providers.currentLog() : nullptr;
}

// ---- sending ----

bool QuorvelNetController::hasConnectedPeers() const
{
    // The broadcast methods ask this first, so without a peer nothing is encoded. Nothing is
    // queued either: a station that joins later catches up through a merge.
    return isJoined() && !m_link->connectedPeers().isEmpty();
}

bool QuorvelNetController::p_send(const QByteArray& data)
{
    return m_link->sendDataToAllPeers(data);
}

void QuorvelNetController::broadcastAddQso(const TransientQso& q)
{
    if (hasConnectedPeers())
        p_send(encodeQso(kAddQso, q));
}

void QuorvelNetController::broadcastChangeQso(const TransientQso& q)
{
    if (hasConnectedPeers())
        p_send(encodeQso(kChangeQso, q));
}

void QuorvelNetController::broadcastDeleteQsos(const QList<TransientQso>& qsos)
{
    if (hasConnectedPeers())
        p_send(encodeQsos(kDeleteQsos, qsos));
}

void QuorvelNetController::broadcastAddActivity(const Activity& a)
{
    if (hasConnectedPeers())
        p_send(encodeActivity(kAddActivity, a));
}

void QuorvelNetController::broadcastChangeActivity(const Activity& a)
{
    if (hasConnectedPeers())
        p_send(encodeActivity(kChangeActivity, a));
}

void QuorvelNetController::broadcastDeleteActivity(const Activity& a)
{
    if (hasConnectedPeers())
        p_send(encodeActivity(kDeleteActivity, a));
}

void QuorvelNetController::broadcastPartnerPrompt(const QString& call)
{
    if (hasConnectedPeers())
        p_send(encodeText(kPartnerPrompt, call));
}

// ---- status ----

std::optional<PeerInformation> QuorvelNetController::peerInformation() const
{
    Log* log = p_log();
    // Without a log there is no contest, rate or hash to report, so there is no record at all and
    // no status is sent.
    if (!log)
        return std::nullopt;
    PeerInformation p;
    p.peerHostName = m_peerDisplayName;
    p.timestamp = Clock::shared().now();
    // Without a provider the entry fields keep their defaults; only the operating mode is then
    // read from the saved setting.
    const EntryState entry = m_providers.entryState ? m_providers.entryState() : EntryState{};
    p.operatingMode = m_providers.entryState
                          ? entry.operatingMode
                          : UserDefaults::standard().integer(QStringLiteral("RadioConfiguration"));
    p.keyboardFocus = entry.keyboardFocus;
    p.transmitFocus = entry.transmitFocus;
    p.runReceiveFrequency = entry.runReceiveFrequency;
    p.runTransmitFrequency = entry.runTransmitFrequency;
    p.runMode = entry.runMode;
    p.pounceReceiveFrequency = entry.pounceReceiveFrequency;
    p.pounceTransmitFrequency = entry.pounceTransmitFrequency;
    p.pounceMode = entry.pounceMode;
    p.lastTenRate = log->rateTracker().lastTenRate();
    p.lastTenQsoPointRate = log->rateTracker().lastTenQsoPointRate();
    // A log may have no contest rules; the name is then empty.
    p.contestName = log->contestRules() ? log->contestRules()->contestName() : QString();
    p.contestStartTime = log->contestEvent().startDate;
    p.contestEndTime = log->contestEvent().endDate();
    p.hashOfQSOs = log->hashOfQSOs();
    return p;
}

// The table wants this station's record beside each one it stores. Without a log a record with
// just the name stands in, so peers' rows can still be stored.
PeerInformation QuorvelNetController::p_ownForTable() const
{
    if (auto own = peerInformation())
        return *own;
    PeerInformation p;
    p.peerHostName = m_peerDisplayName;
    return p;
}

// Runs on the status timer, right after joining and after each packet of peer QSOs that were
// added, changed, deleted or replaced, so the peers see the new hash without waiting for the
// timer.
void QuorvelNetController::doBroadcastPeerInformation()
{
    const std::optional<PeerInformation> own = peerInformation();
    if (!own)
        return;
    // This station's own row, present while joined even with no peer.
    m_table->store(*own, *own);
    if (hasConnectedPeers())
        p_send(encodePeerInformation(*own));
}

// ---- join, leave, sleep, wake ----

void QuorvelNetController::p_setTitle(const QString& title)
{
    // The title is also the state that toggleNetworkStatus tests, so it may change only together
    // with joining and leaving. An unchanged title sends no signal.
    if (m_activeButtonTitle == title)
        return;
    m_activeButtonTitle = title;
    emit activeButtonTitleChanged(title);
}

void QuorvelNetController::joinQuorvelNet()
{
    // Set before joining: if the start fails within p_join, sessionCouldNotStart leaves the
    // network and clears this again. Set afterwards, it would stay true and awake() would try to
    // join.
    m_connected = true;
    p_join(false);
}

void QuorvelNetController::leaveQuorvelNet()
{
    p_leave(false);
    m_connected = false;
}

void QuorvelNetController::toggleNetworkStatus()
{
    if (m_activeButtonTitle == joinTitle())
        joinQuorvelNet();
    else
        leaveQuorvelNet();
}

void QuorvelNetController::p_join(bool afterWake)
{
    // A second join would replace the running timer and start the link twice.
    if (isJoined())
        return;
    // Title, flag and timer are in place before the link starts, so a failure reported during the
    // start finds a complete joined state for p_leave to undo.
    p_setTitle(leaveTitle());
    UserDefaults::standard().setBool(joinedKey(), true);
    m_statusTimer = Clock::shared().createTimer();
    m_statusTimer->setCallback([this] { doBroadcastPeerInformation(); });
    m_statusTimer->start(kStatusInterval, true);
    emit joinedChanged(true);
    // The contest's passphrase admits the peers: its name and start salt the key.
    if (Log* log = p_log())
        m_link->setContest(log->contestRules() ? log->contestRules()->contestName() : QString(),
                           log->contestEvent().startDate);
    m_link->start(afterWake);
    // The start may already have failed and led to p_leave; then this station's row must not go
    // into the table that was just cleared.
    if (isJoined())
        doBroadcastPeerInformation();
}

void QuorvelNetController::p_leave(bool forSleep)
{
    // Read before the state is taken down. Leaving can run twice, for instance by sleep and then
    // by the operator, and joinedChanged(false) must go out only for the first.
    const bool wasJoined = isJoined();
    m_link->invalidate(forSleep);
    m_statusTimer.reset();
    p_setTitle(joinTitle());
    UserDefaults::standard().setBool(joinedKey(), false);
    m_table->clear();
    m_selectedRow = -1;
    m_gabLines.clear();
    m_gabHighlighted = false;
    // Highlight timers still pending carry an older number and will do nothing, even if the
    // station joins again and new chat arrives before they fire.
    ++m_gabGeneration;
    emit messagesChanged();
    // The merge is ended, not finished: no replacement goes to the peers, and the QSOs merged so
    // far stay in this log.
    if (m_mergeRunning) {
        StatusLog::shared().informUser(tr("The merge of the logs ended: this station left QuorvelNet."), false);
        p_endMerge();
    }
    if (wasJoined)
        emit joinedChanged(false);
}

// Goes through p_leave and not leaveQuorvelNet, so m_connected stays true and awake() knows to
// join again. If the operator had left before, neither of the two does anything.
void QuorvelNetController::sleep()
{
    if (m_connected)
        p_leave(true);
}

void QuorvelNetController::awake()
{
    if (m_connected)
        p_join(true);
}

void QuorvelNetController::quit()
{
    if (isJoined())
        p_leave(false);
    // With the wish cleared, a later awake() does not join again.
    m_connected = false;
}

// A failed start counts as leaving by the operator: m_connected is cleared too, so waking does not
// repeat the attempt.
void QuorvelNetController::sessionCouldNotStart(const QString& reason)
{
    StatusLog::shared().informUser(reason, true);
    leaveQuorvelNet();
}

void QuorvelNetController::peerWasRefused(const QString& stationName, const QString& reason)
{
    StatusLog::shared().informUser(
        tr("QuorvelNet refused %1: %2").arg(stationName.isEmpty() ? tr("a station") : stationName, reason), false);
}

void QuorvelNetController::peerChangedToConnected(const QuorvelPeerID&)
{
    // The peer's row comes with its first status.
}

void QuorvelNetController::peerChangedToDisconnected(const QuorvelPeerID& peer)
{
    // The row is keyed by the name in the peer's status record, so it is found only when that name
    // equals the display name.
    m_table->removeStation(peer.displayName);
    // A station that leaves during a merge will not reply: that counts as its reply.
    if (m_awaitedReplies.contains(peer.uuid))
        p_replyReceived(peer);
}

// Gives the run transmit frequency, in hertz, of the selected station. An empty result means an
// empty table; a station that reported no frequency gives 0.
std::optional<quint64> QuorvelNetController::frequencyForPassing() const
{
    if (m_table->count() == 0)
        return std::nullopt;
    // A selection that no longer fits falls back to the first row: -1 after leaving, or row 3 when
    // only two rows are left.
    const int row = m_selectedRow >= 0 && m_selectedRow < m_table->count() ? m_selectedRow : 0;
    return m_table->record(row).runTransmitFrequency;
}

// ---- chat ----

void QuorvelNetController::sendGabMessage(const QString& text)
{
    doSetGabMessage(text, true);
    emit toggleGabRequested();
}

void QuorvelNetController::doSetGabMessage(const QString& text, bool broadcast)
{
    // Cleaned before the test, so a text that cleaning reduces to nothing is neither shown nor
    // sent.
    const QString clean = cleanChatText(text);
    if (clean.isEmpty())
        return;
    if (broadcast) {
        // The station name is part of the text sent, and the receiver shows the line as it comes.
        // With broadcast the station "Shack" shows and sends "Shack: QSY"; without it, only this
        // station shows "Shack: (QSY)".
        const QString line = QStringLiteral("%1: %2").arg(m_peerDisplayName, clean);
        p_handleGab(line);
        if (hasConnectedPeers())
            p_send(encodeText(kGab, line));
    } else {
        p_handleGab(QStringLiteral("%1: (%2)").arg(m_peerDisplayName, clean));
    }
}

void QuorvelNetController::p_handleGab(const QString& line)
{
    // Ends the previous highlight first, so a listener sees it go off and on again for each new
    // line. An empty line only ends it.
    p_unhighlightGab();
    if (line.isEmpty())
        return;
    // The time is that of arrival at this station, in UTC, not the sender's.
    m_gabLines.append(Clock::shared().now().toUTC().toString(QStringLiteral("HH:mm:ss")) + u' ' + line);
    // Lines come one at a time, so removing one is enough to hold the limit.
    if (m_gabLines.size() > kMaxGabLines)
        m_gabLines.removeFirst();
    m_gabHighlighted = true;
    const quint64 generation = ++m_gabGeneration;
    emit messagesChanged();
    Clock::shared().singleShot(kGabHighlightSeconds, this, [this, generation] {
        if (generation == m_gabGeneration)
            p_unhighlightGab();
    });
}

void QuorvelNetController::p_unhighlightGab()
{
    if (!m_gabHighlighted)
        return;
    m_gabHighlighted = false;
    emit messagesChanged();
}

QString QuorvelNetController::messages() const
{
    QString text;
    for (const QString& line : m_gabLines)
        text += line + u'\n';
    return text;
}

// ---- receiving ----

void QuorvelNetController::handlePacket(const QByteArray& data)
{
    // The packet may be read only when the failure is none; in the other cases the data is dropped
    // and the network goes on.
    const Decoded d = decode(data);
    switch (d.failure) {
    case Failure::none:
        p_apply(*d.packet);
        return;
    case Failure::unreadable:
        qWarning("%s %s", "handlePacket", qUtf8Printable(d.reason));
        return;
    case Failure::malformed:
        qWarning("%s malformed packet", "handlePacket");
        return;
    // No warning here: a station that sends kinds of packets this one does not know would fill the
    // log.
    case Failure::unknownTag:
        return;
    case Failure::invalid:
        qWarning("%s %s", "handlePacket", qUtf8Printable(d.reason));
        return;
    }
}

void QuorvelNetController::p_apply(const Packet& p)
{
    Log* log = p_log();
    switch (p.tag) {
    case kGab:
        p_handleGab(p.text);
        break;
    case kPeerInformation:
        // The name is the key of the table, so a record without one cannot be stored.
        if (!p.status.peerHostName.isEmpty())
            m_table->store(p.status, p_ownForTable());
        break;
    case kAddActivity: {
        // A new entry from the peer's: what it says of the station, not where it lies from there.
        Activity a(static_cast<const TransientQso&>(p.activity));
        // The construction above takes only the TransientQso part. These four fields are copied by
        // hand, so a field added to Activity arrives with new entries only if it is copied here
        // too; changes and deletions pass the whole activity on.
        a.sourceCall = p.activity.sourceCall;
        a.info = p.activity.info;
        a.signalLevel = p.activity.signalLevel;
        a.spottedByMe = p.activity.spottedByMe;
        emit activityAdded(a);
        break;
    }
    case kChangeActivity:
        emit activityChanged(p.activity);
        break;
    case kDeleteActivity:
        emit activityDeleted(p.activity);
        break;
    case kAddQso:
        if (log) {
            QLError error;
            const bool typeAhead = m_providers.typeAheadIsActive && m_providers.typeAheadIsActive();
            // The signal goes out only when the log took the QSO; a refusal is written to the log
            // with its reason.
            if (log->addPeerQso(p.qso, &error, typeAhead))
                emit peerQsoAdded(p.qso);
            else
                qWarning("%s %s", "addPeerQso", qUtf8Printable(error.description + u' ' + error.recoverySuggestion));
        }
        // Sent even when the QSO was refused, so the peers learn the hash this log really has.
        doBroadcastPeerInformation();
        break;
    case kChangeQso:
        if (log)
            log->changePeerQso(p.qso);
        doBroadcastPeerInformation();
        break;
    case kDeleteQsos:
        if (log)
            log->deleteQsos(p.qsos);
        doBroadcastPeerInformation();
        break;
    case kPartnerPrompt:
        // The sending side does not look at this setting: each receiving station decides for
        // itself whether it takes the prompt.
        if (UserDefaults::standard().boolean(partnerModeKey())) {
            if (log)
                log->setPartnerPrompt(p.text);
            emit partnerPromptReceived(p.text);
        }
        break;
    case kMergeRequest: {
        // The whole log goes to the requesting station only (an empty list without a log).
        const QuorvelPeerID me = m_link->myPeerID();
        // This station's own id goes with the reply, because the requester matches it with the
        // stations it waits for. An empty list is sent as well, since the requester would
        // otherwise wait for its timeout.
        m_link->sendData(encodeQsos(kMergeReply, p_allQsos(), &me), {p.peer});
        break;
    }
    case kMergeReply:
        p_handleMergeReply(p.qsos, p.peer);
        break;
    case kReplaceAllQsos:
        p_replaceAll(p.qsos);
        // Sent whether or not the operator agreed to the replacement.
        doBroadcastPeerInformation();
        break;
    default:
        break;
    }
}

// An empty list means either no log or a log without QSOs; the receiver of a merge reply treats
// both alike.
QList<TransientQso> QuorvelNetController::p_allQsos() const
{
    QList<TransientQso> all;
    Log* log = p_log();
    if (!log)
        return all;
    all.reserve(log->qsoCount());
    for (const PersistentQso& q : log->persistentQsos())
        all.append(q.transientCopy());
    return all;
}

// ---- merging ----

void QuorvelNetController::mergeLogs()
{
    Alert alert;
    alert.messageText = QStringLiteral("Do you really want to Merge Logs?");
    alert.informativeText = QStringLiteral("Your log will be merged with all other logs, then all logs will be "
                                           "replaced with the merged log. This could take some time.");
    alert.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    // The result is the index of the chosen button, so 0 is "Yes" only while that button comes
    // first in the list.
    if (AlertPresenter::shared().runModal(alert) == 0)
        doMergeLogs();
}

void QuorvelNetController::doMergeLogs()
{
    // The awaited stations and the timer belong to one merge, so a second cannot run beside it.
    if (m_mergeRunning)
        return;
    const QList<QuorvelPeerID> peers = isJoined() ? m_link->connectedPeers() : QList<QuorvelPeerID>{};
    if (peers.isEmpty()) {
        StatusLog::shared().informUser(tr("No QuorvelNet station is connected: there is no log to merge with."),
                                       true);
        return;
    }
    m_mergeRunning = true;
    emit mergeRunningChanged(true);
    m_awaitedReplies.clear();
    m_awaitedNames.clear();
    for (const QuorvelPeerID& peer : peers) {
        // Stations are awaited by id, so two with the same name are counted separately; the names
        // serve only the timeout message.
        m_awaitedReplies.insert(peer.uuid);
        m_awaitedNames.insert(peer.uuid, peer.displayName);
    }
    m_mergeTimer = Clock::shared().createTimer();
    m_mergeTimer->setCallback([this] {
        QStringList silent;
        for (const QUuid& id : std::as_const(m_awaitedReplies))
            silent.append(m_awaitedNames.value(id));
        // The set has no fixed order; sorting gives a steady message.
        silent.sort();
        StatusLog::shared().informUser(tr("No merge reply from %1 within %2 seconds: merging without it")
                                           .arg(silent.join(QStringLiteral(", ")))
                                           .arg(mergeTimeoutSeconds()),
                                       false);
        m_awaitedReplies.clear();
        p_finishMerge();
    });
    m_mergeTimer->start(mergeTimeoutSeconds(), false);
    // Sent last: a reply or a disconnection that comes during the call already finds the awaited
    // stations and the timer in place.
    m_link->sendData(encodeMergeRequest(m_link->myPeerID()), peers);
}

void QuorvelNetController::p_handleMergeReply(const QList<TransientQso>& qsos, const QuorvelPeerID& replier)
{
    // Only the stations asked in a running merge are heard.
    if (!m_mergeRunning || !m_awaitedReplies.contains(replier.uuid)) {
        qWarning("%s unexpected merge reply from %s", "handlePacket", qUtf8Printable(replier.displayName));
        return;
    }
    qWarning("%s returned %ld QSOs", qUtf8Printable(replier.displayName), long(qsos.size()));
    Log* log = p_log();
    // An empty reply adds nothing, but it still counts as a reply below.
    if (!qsos.isEmpty() && log) {
        // Taken before the merge, so the message names the size of the log that received the QSOs:
        // 12 of 40 QSOs merged into 500 leave 512.
        const long before = long(log->qsoCount());
        const QDateTime started = Clock::shared().now();
        const long added = log->mergeQsos(qsos);
        const double seconds = started.msecsTo(Clock::shared().now()) / 1000.0;
        StatusLog::shared().informUser(QString::asprintf("Merged %ld of %ld QSOs from %s into %ld QSOs in %.1f seconds",
                                                         added, long(qsos.size()),
                                                         qUtf8Printable(replier.displayName), before, seconds),
                                       false);
    }
    // Must come after the merge: the last reply finishes it and sends the whole log, which has to
    // hold these QSOs already.
    p_replyReceived(replier);
}

void QuorvelNetController::p_replyReceived(const QuorvelPeerID& peer)
{
    // A station counts once, so a disconnection after its reply changes nothing. With two stations
    // asked, a reply from one and the disconnection of the other empty the set and finish the
    // merge.
    if (!m_awaitedReplies.remove(peer.uuid))
        return;
    if (m_awaitedReplies.isEmpty())
        p_finishMerge();
}

void QuorvelNetController::p_finishMerge()
{
    if (!m_mergeRunning)
        return;
    // Goes to every peer connected now, including one that joined during the merge or did not
    // reply in time. With no peer left, only the sending falls away and the merge still ends.
    if (hasConnectedPeers())
        p_send(encodeQsos(kReplaceAllQsos, p_allQsos()));
    StatusLog::shared().informUser(QStringLiteral("Replacing peer logs with the %1 log").arg(m_peerDisplayName), false);
    p_endMerge();
}

// The common end of a merge, whether it was finished or cut short by leaving.
void QuorvelNetController::p_endMerge()
{
    m_mergeTimer.reset();
    m_awaitedReplies.clear();
    m_awaitedNames.clear();
    if (!m_mergeRunning)
        return;
    // Cleared before the signal, when the awaited stations and the timer are gone too, so a
    // listener may start the next merge at once.
    m_mergeRunning = false;
    emit mergeRunningChanged(false);
}

void QuorvelNetController::p_replaceAll(const QList<TransientQso>& qsos)
{
    Log* log = p_log();
    if (!log)
        return;
    // A merged log replaces this one only with the operator's word, and after a backup.
    Alert alert;
    alert.messageText = tr("Replace the QSOs of this log with the merged log of QuorvelNet?");
    alert.informativeText = tr("The merged log holds %1 QSOs. This log is backed up first; QSOs that only this "
                               "log holds are kept.")
                                .arg(qsos.size());
    alert.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
    // Any answer but "Yes" leaves the log as it is.
    if (AlertPresenter::shared().runModal(alert) != 0)
        return;
    QLError error;
    const QString backup = log->backUpFile(&error);
    // An empty path means that the backup failed; without a backup nothing is replaced.
    if (backup.isEmpty()) {
        AlertPresenter::shared().showError(error);
        return;
    }
    // An empty result means that the replacement failed. The operator then sees the error, and no
    // success message follows.
    const auto counts = log->replaceAllQsos(qsos, &error);
    if (!counts) {
        AlertPresenter::shared().showError(error);
        return;
    }
    StatusLog::shared().informUser(QStringLiteral("Did replace the %1 log").arg(m_peerDisplayName), false);
    // Names the backup file, so the operator can find the log as it was before.
    StatusLog::shared().informUser(tr("%1 QSOs replaced, %2 added, %3 kept; the log before is in %4")
                                       .arg(counts->replaced)
                                       .arg(counts->added)
                                       .arg(counts->kept)
                                       .arg(backup),
                                   false);
}
