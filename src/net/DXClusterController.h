#pragma once
#include "platform/ExternalDevice.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "model/Activity.h"

class DeviceTcpTransport;
class Timer;

// The DX-cluster client: one telnet session with a DXSpider node. It logs in with the
// operator's call (and the keyring's password, when one is kept), shows what the node sends,
// turns spot lines into band activity (given out through spotReceived), keeps the latest WWV
// report, and sends the operator's spots, typed commands and spot filter. While the simulator
// runs it only pretends to be logged in and reads the lines the simulated band hands it.
//
// The socket lives on the network transport's thread "DX Cluster"; everything here runs on the
// main thread, where the transport reports. Reads wait on the shared clock's timers.
class DXClusterController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    static inline const QString kDeviceName = QStringLiteral("DXClusterController");
    static inline const QString kPasswordSecretKey = QStringLiteral("InternetPasswordCall");
    static constexpr int kTranscriptLimit = 32000;
    static constexpr int kLineLimit = 8192;
    static constexpr double kLoginPromptTimeout = 5.0;

    // The registry's instance of that name, made on first call.
    static DXClusterController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);
    ~DXClusterController() override;

    // The device list's lifecycle.
    void reenable() override;
    void quit() override;
    void reopenWindow() override;

    // The window's button: logs in when logged out (or only pretending), else logs out. With
    // Command held (ModifierKeys) it only asks for the window to be shown, the session untouched.
    void changeClusterConnection(unsigned modifierKeys = 0);
    void connectToNode();
    void disconnectFromNode();
    // Checks the log-in call; false (with an alert) when it is too short.
    bool preflightConnect();
    // Sends text and a line feed when connected; nothing otherwise.
    void sendMessage(const QString& text);
    void updateSpotFilter();
    void getWWVForecast();

    // One line a node (or the simulated band) sent, line end included.
    void handleReceivedLine(const QString& line);
    // Received text for the transcript (the forecast table is read here too).
    void addMessageFromDXCluster(const QString& text);
    // Return in the outgoing text with the caret at cursor: sends the caret's line; answers
    // whether the line feed goes into the text (only at its end).
    bool returnPressedInOutgoingText(const QString& text, int cursor);

    // The operator's rejected calls (shared by the whole program).
    static void reject(const QString& call);
    static void saveRejectList();

    // Where the buddy calls come from, and how the operator's own call becomes one.
    struct BuddyProvider {
        std::function<QStringList()> calls;
        std::function<void(const QString&)> addCall;
        std::function<QString()> ownCall; // the open log's sent call
    };
    void setBuddyProvider(BuddyProvider provider) { m_buddies = std::move(provider); }
    // Whether the simulator runs (set by whoever runs it).
    void setPracticeEnabled(bool on);
    bool practiceEnabled() const { return m_practice; }
    // Whether the window is on screen (quit stores it); set by the window's owner.
    void setWindowVisibleProvider(std::function<bool()> visible) { m_windowVisible = std::move(visible); }

    bool isConnected() const { return m_isConnected; }
    bool enabledDuringPractice() const { return m_enabledDuringPractice; }
    bool socketConnected() const;
    QString connectButtonTitle() const { return m_buttonTitle; }
    QString windowTitle() const { return m_windowTitle; }
    int spotCount() const { return m_spotCount; }
    bool showSpotMessages() const { return m_showSpotMessages; }
    void setShowSpotMessages(bool on) { m_showSpotMessages = on; }
    const QString& messagesFromDXCluster() const { return m_fromCluster; }
    const QString& messagesToDXCluster() const { return m_toCluster; }
    void setMessagesToDXCluster(const QString& text) { m_toCluster = text; }
    // The transport of the session now open (tests).
    DeviceTcpTransport* transport() const { return m_transport.get(); }

    // The transcript's trim on its own: the last limit characters, from a line start.
    static void appendTrimmed(QString& transcript, const QString& text, int limit = kTranscriptLimit);

signals:
    void stateChanged();                  // title, button, isConnected, spot count
    void transcriptChanged();             // messagesFromDXCluster
    void outgoingTextChanged();           // messagesToDXCluster
    void spotReceived(const Activity& activity);
    void clearAllActivitiesRequested();   // the simulated log-in ended
    void showWindowRequested();

private:
    class Bridge;
    friend class Bridge;
    enum class Read { none, loginPrompt, passwordPrompt, line };

    DXClusterController();
    void p_connectWithPassword(const QString& password);
    void p_failConnect(const QString& description, const QString& suggestion);
    void p_connected(bool success);
    void p_disconnected();
    void p_received(const QByteArray& bytes);
    void p_written();
    void p_processBuffer();
    void p_readFor(Read read, double seconds);
    void p_readTimedOut();
    void p_lost(const QString& error);
    void p_endSession();
    void p_sendBytes(const QByteArray& bytes, bool sensitive = false);
    void p_showText(const QByteArray& bytes);
    void p_setTitle(const QString& title);
    void p_setButton(const QString& title);
    void p_setConnected(bool on);
    void p_clearTexts();

    std::shared_ptr<Bridge> m_bridge;
    std::shared_ptr<DeviceTcpTransport> m_transport;
    std::unique_ptr<Timer> m_readTimer;
    Read m_read = Read::none;
    QByteArray m_buffer;
    QString m_host;
    quint16 m_port = 0;
    QString m_nodeName;
    QString m_password;
    bool m_sessionOpen = false;     // a connection is up or being made
    bool m_skipPromptBlank = false; // blanks after a prompt are not part of the next line
    bool m_closing = false;         // the end of the session was asked for here
    bool m_closeAfterWrite = false; // the keep-alive line feed goes out, then the session ends
    bool m_isConnected = false;
    bool m_enabledDuringPractice = false;
    bool m_practice = false;
    bool m_showSpotMessages = false;
    bool m_didReceiveWWVForecastHeader = false;
    int m_spotCount = 0;
    QString m_buttonTitle = QStringLiteral("Log In");
    QString m_windowTitle = QStringLiteral("DX Cluster: Not Logged In");
    QString m_fromCluster;
    QString m_toCluster;
    BuddyProvider m_buddies;
    std::function<bool()> m_windowVisible;
};
