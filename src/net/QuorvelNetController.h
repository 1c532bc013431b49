#pragma once
// The multi-operator network: one controller per process. It joins and leaves the network,
// sends every change of the local log and band maps to the other stations, applies what they
// send, broadcasts this station's status every 5 seconds into the peer table, carries the
// operators' chat, passes the run call to a partner and merges all logs into one on request.
//
// The log reaches it as its LogPeers; band maps, entry lines and the window follow its typed
// signals and its providers, which the program installs. Everything here runs on the main
// thread; the transport hands packets and peer changes over there.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include "log/Log.h"
#include "model/Activity.h"
#include "net/PeerInformation.h"
#include "net/QuorvelNetPackets.h"
#include "net/QuorvelNetPeerTable.h"
#include "net/QuorvelNetSession.h"
#include "platform/ExternalDevice.h"

class Timer;

// What the controller asks of its transport: the session on the LAN in the program, an
// in-process pair in tests of the controller alone.
class QuorvelNetLink {
public:
    virtual ~QuorvelNetLink() = default;
    virtual void setHandler(QuorvelNetSessionHandler* handler) = 0;
    virtual void setContest(const QString& contestName, const QDateTime& contestStart) = 0;
    virtual void start(bool afterWake) = 0;
    virtual void invalidate(bool aboutToSleep) = 0;
    virtual bool sendDataToAllPeers(const QByteArray& data) = 0;
    virtual bool sendData(const QByteArray& data, const QList<QuorvelPeerID>& peers) = 0;
    virtual QuorvelPeerID myPeerID() const = 0;
    virtual QList<QuorvelPeerID> connectedPeers() const = 0;
};

// The link over a QuorvelNetSession (owned).
class QuorvelNetSessionLink : public QuorvelNetLink {
public:
    explicit QuorvelNetSessionLink(std::unique_ptr<QuorvelNetSession> session);
    ~QuorvelNetSessionLink() override;
    QuorvelNetSession* session() const { return m_session.get(); }
    void setHandler(QuorvelNetSessionHandler* handler) override;
    void setContest(const QString& contestName, const QDateTime& contestStart) override;
    void start(bool afterWake) override;
    void invalidate(bool aboutToSleep) override;
    bool sendDataToAllPeers(const QByteArray& data) override;
    bool sendData(const QByteArray& data, const QList<QuorvelPeerID>& peers) override;
    QuorvelPeerID myPeerID() const override;
    QList<QuorvelPeerID> connectedPeers() const override;

private:
    std::unique_ptr<QuorvelNetSession> m_session;
};

class QuorvelNetController : public QObject,
                             public ExternalDevice,
                             public QuorvelNetSessionHandler,
                             public LogPeers {
    Q_OBJECT
public:
    static inline const QString kDeviceName = QStringLiteral("QuorvelNetController");
    static inline const QString kServiceType = QStringLiteral("quorvel-network");
    static constexpr quint64 kMaxPeers = 3;
    static constexpr double kStatusInterval = 5.0;
    static constexpr double kGabHighlightSeconds = 30.0;
    static QString joinedKey() { return QStringLiteral("QuorvelNetJoined"); }
    static QString partnerModeKey() { return QStringLiteral("PartnerMode"); }
    // Seconds a merge waits for the last reply (60 when unset).
    static QString mergeTimeoutKey() { return QStringLiteral("QuorvelNetMergeTimeout"); }
    static QString joinTitle() { return QStringLiteral("Join QuorvelNet"); }
    // The network's settings with their defaults: a merge waits 60 s; discovery "Automatic"
    // (DNS-SD when the avahi daemon answers, else the multicast announcement).
    static void registerDefaults();
    static QString leaveTitle() { return QStringLiteral("Leave QuorvelNet"); }

    // The registry's instance, made on first call (with the session on the LAN).
    static QuorvelNetController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);

    // A controller over the given link (tests make two over an in-process pair); the station's
    // name is taken now.
    QuorvelNetController(std::unique_ptr<QuorvelNetLink> link, const QString& stationName, QObject* parent = nullptr);
    ~QuorvelNetController() override;

    QuorvelNetLink* link() const { return m_link.get(); }
    QString stationName() const { return m_peerDisplayName; }

    // What the controller reads of the program. Unset: no log, no type-ahead, entry lines at 0.
    struct EntryState {
        qint64 operatingMode = 1; // "RadioConfiguration"
        qint64 keyboardFocus = 0;
        qint64 transmitFocus = 0;
        quint64 runReceiveFrequency = 0, runTransmitFrequency = 0;
        QString runMode;
        quint64 pounceReceiveFrequency = 0, pounceTransmitFrequency = 0;
        QString pounceMode;
    };
    struct Providers {
        std::function<Log*()> currentLog;
        std::function<bool()> typeAheadIsActive; // the CW keyer's type-ahead
        std::function<EntryState()> entryState;
    };
    void setProviders(Providers providers) { m_providers = std::move(providers); }

    // The handle the logs hold as their peers (calls reach this controller while it lives).
    std::shared_ptr<LogPeers> logPeers();

    // LogPeers: the log's changes, sent as tags 5, 6 and 7.
    bool hasConnectedPeers() const override;
    void broadcastAddQso(const TransientQso& q) override;
    void broadcastChangeQso(const TransientQso& q) override;
    void broadcastDeleteQsos(const QList<TransientQso>& qsos) override;
    // The band maps' own changes (tags 2, 3, 4) and the run call for a partner (tag 8).
    void broadcastAddActivity(const Activity& a);
    void broadcastChangeActivity(const Activity& a);
    void broadcastDeleteActivity(const Activity& a);
    void broadcastPartnerPrompt(const QString& call);

    // This station's status record from the current log and entry lines; none without a log.
    std::optional<PeerInformation> peerInformation() const;

    // Join and leave (the user's, or the log closing), sleep and wake.
    void joinQuorvelNet();
    void leaveQuorvelNet();
    void toggleNetworkStatus(); // the window's button
    bool isConnected() const { return m_connected; }
    bool isJoined() const { return m_statusTimer != nullptr; }
    QString activeButtonTitle() const { return m_activeButtonTitle; }
    void sleep() override;
    void awake() override;
    void quit() override;

    // The peer table; the selected row (-1 none) chooses the frequency for passing.
    QuorvelNetPeerTable* peerTable() const { return m_table; }
    void setSelectedRow(int row) { m_selectedRow = row; }
    // The run transmit frequency of the selected row, else of the first; none without rows.
    std::optional<quint64> frequencyForPassing() const;

    // Chat. Lines are "HH:mm:ss line"; the newest stands out until the next or for 30 s.
    void sendGabMessage(const QString& text);
    void doSetGabMessage(const QString& text, bool broadcast);
    QStringList gabLines() const { return m_gabLines; }
    bool lastGabLineHighlighted() const { return m_gabHighlighted; }
    QString messages() const; // the whole chat text

    // Merging every station's log: asks first ("Do you really want to Merge Logs?").
    void mergeLogs();
    void doMergeLogs();
    bool mergeIsRunning() const { return m_mergeRunning; }
    qint64 mergeCount() const { return m_awaitedReplies.size(); }

    // QuorvelNetSessionHandler.
    void handlePacket(const QByteArray& data) override;
    void peerChangedToConnected(const QuorvelPeerID& peer) override;
    void peerChangedToDisconnected(const QuorvelPeerID& peer) override;
    void peerWasRefused(const QString& stationName, const QString& reason) override;
    void sessionCouldNotStart(const QString& reason) override;

    // Sends this station's status now (also every 5 s while joined).
    void doBroadcastPeerInformation();

signals:
    void activeButtonTitleChanged(const QString& title);
    void joinedChanged(bool joined);
    void messagesChanged();
    void mergeRunningChanged(bool running);
    // A peer's band-map changes, for the band's store (by the activity's band).
    void activityAdded(const Activity& a);
    void activityChanged(const Activity& a);
    void activityDeleted(const Activity& a);
    // A peer's QSO has been stored: its band's needed flags follow.
    void peerQsoAdded(const TransientQso& q);
    // A partner's run call reached this station's log (partner mode only).
    void partnerPromptReceived(const QString& call);
    // The chat field's Return: the window toggles between itself and the log window.
    void toggleGabRequested();

private:
    void p_join(bool afterWake);
    void p_leave(bool forSleep);
    void p_setTitle(const QString& title);
    bool p_send(const QByteArray& data);
    void p_handleGab(const QString& line);
    void p_unhighlightGab();
    void p_apply(const QuorvelNetPackets::Packet& packet);
    void p_handleMergeReply(const QList<TransientQso>& qsos, const QuorvelPeerID& replier);
    void p_replyReceived(const QuorvelPeerID& peer);
    void p_finishMerge();
    void p_endMerge();
    void p_replaceAll(const QList<TransientQso>& qsos);
    Log* p_log() const;
    QList<TransientQso> p_allQsos() const;
    PeerInformation p_ownForTable() const;

    std::unique_ptr<QuorvelNetLink> m_link;
    QString m_peerDisplayName;
    Providers m_providers;
    std::unique_ptr<Timer> m_statusTimer;
    std::unique_ptr<Timer> m_mergeTimer;
    QuorvelNetPeerTable* m_table = nullptr;
    int m_selectedRow = -1;
    bool m_connected = false;
    QString m_activeButtonTitle;
    QStringList m_gabLines;
    bool m_gabHighlighted = false;
    quint64 m_gabGeneration = 0;
    QSet<QUuid> m_awaitedReplies;
    QHash<QUuid, QString> m_awaitedNames;
    bool m_mergeRunning = false;
    std::shared_ptr<LogPeers> m_logPeers;
};
