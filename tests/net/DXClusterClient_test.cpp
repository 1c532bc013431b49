// The DX-cluster client against a scripted node on 127.0.0.1: log-in with and without a
// password, lines read and parsed, keep-alive and lost connections, the spot filter, own
// spots and typed commands, the simulated log-in, and the errors before connecting.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>

#include "FakeDXNode.h"
#include "app/ProgramDefaults.h"
#include "io/DeviceNetworkTransport.h"
#include "model/Callsigns.h"
#include "net/DXClusterController.h"
#include "net/DXClusterLines.h"
#include "net/RejectedCalls.h"
#include "platform/NotificationCenter.h"
#include "platform/SecretStore.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "support/AlertRecorder.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/LoopbackOnlyConnector.h"
#include "support/TestProfile.h"

using testsupport::waitUntil;

namespace {
// Tests change a preference by writing it here, before the client action that reads it.
UserDefaults& settings()
{
    return UserDefaults::standard();
}

// Builds a spot in fixed columns: the frequency ends at column 23, the call starts at 26, the
// comment at 39 and the time at 70, counting from 0. The comment is cut at 30 characters so that a
// long one cannot push the time out of its place. Call and frequency are padded but not cut, so
// they must fit 12 and 8 characters.
QString spotLine(const QString& call, const QString& kHz, const QString& hhmm, const QString& comment = {})
{
    QString line = QStringLiteral("DX de ") + QStringLiteral("W3LPL:").leftJustified(10);
    line += kHz.rightJustified(8) + QStringLiteral("  ") + call.leftJustified(12) + QLatin1Char(' ');
    line += comment.leftJustified(30, QLatin1Char(' '), true) + QLatin1Char(' ') + hhmm + QStringLiteral("Z\r\n");
    return line;
}

// Each test gets a client, a fake node on this computer and an in-memory secret store. Signals
// from the client are collected in the members below, which the tests then read.
class DXClusterClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        SecretStore::setShared(&secrets);
        // The rejected calls and the status log are shared by the whole process, so what an
        // earlier test left there would show up in this one.
        RejectedCalls::shared().clearForTesting();
        StatusLog::shared().clear();
        // Noon UTC makes a spot stamped 1158Z two minutes old.
        profile.clock().setNow(QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC));
        // The dictionary maps a node's name to its address, and the choice below picks the entry
        // by name. Tests that need another address replace the dictionary before connecting.
        settings().setValue(QStringLiteral("DXSpiderNodesDict"), QVariantMap{{QStringLiteral("TEST"), node.address()}});
        settings().setString(QStringLiteral("DXSpiderNodeChoice"), QStringLiteral("TEST"));
        settings().setString(QStringLiteral("InternetLoginCall"), QStringLiteral("N2QXZ"));
        device = DXClusterController::make({});
        // Only device owns the object; client is a typed view of it and is valid until TearDown
        // resets device.
        client = static_cast<DXClusterController*>(device.get());
        QObject::connect(client, &DXClusterController::spotReceived, [this](const Activity& a) { spots << a; });
        QObject::connect(client, &DXClusterController::clearAllActivitiesRequested, [this] { ++clears; });
        // The provider gives the client the buddy list, a way to add to it and the operator's own
        // call. The list lives in the fixture, so a test can both fill it and see what the client
        // added.
        client->setBuddyProvider({[this] { return buddies; }, [this](const QString& c) { buddies << c; },
                                   [] { return QStringLiteral("N2QXZ"); }});
    }
    void TearDown() override
    {
        // The client goes first, while the secret store and the node still exist. Draining then
        // runs events that are still queued, and last the shared pointer is taken off the secrets
        // member before it is destroyed.
        device.reset();
        testsupport::drainEvents();
        SecretStore::setShared(nullptr);
    }

    // Returns once the node has the call. At that point the client does not yet count as
    // connected; that takes a line from the node. The same changeClusterConnection() logs out when
    // a session is open.
    bool logIn()
    {
        client->changeClusterConnection();
        return node.waitForReceived("N2QXZ\n");
    }
    static bool statusHas(const QString& text)
    {
        testsupport::drainEvents(); // status lines are added on the main thread's next turn
        return StatusLog::shared().text().contains(text);
    }

    TestProfile profile;
    LoopbackOnlyConnector loopback;
    InMemorySecretStore secrets;
    FakeDXNode node;
    std::unique_ptr<ExternalDevice> device;
    DXClusterController* client = nullptr;
    QList<Activity> spots;
    QStringList buddies;
    int clears = 0;
};
} // namespace

TEST_F(DXClusterClientTest, LogsInWithTheCallAndReadsLines)
{
    ASSERT_TRUE(logIn());
    EXPECT_EQ(node.received(), QByteArray("N2QXZ\n"));
    EXPECT_EQ(client->windowTitle(), QStringLiteral("Connected to DX Cluster at 127.0.0.1 as N2QXZ"));
    EXPECT_EQ(client->connectButtonTitle(), QStringLiteral("Log Out"));
    // Having sent the call is not enough: isConnected() turns true when the node answers.
    EXPECT_FALSE(client->isConnected());
    EXPECT_EQ(client->transport()->threadName(), QStringLiteral("DX Cluster"));

    // The byte E9 is é in Latin-1, not valid UTF-8 on its own, so this shows how received bytes
    // are decoded. The CR is dropped and the space before it is kept.
    node.send("Hello N2QXZ, caf\xE9 \r\n");
    ASSERT_TRUE(waitUntil([&] { return client->isConnected(); }));
    EXPECT_TRUE(client->messagesFromDXCluster().contains(QString::fromUtf8("Hello N2QXZ, café \n")));
    EXPECT_FALSE(client->messagesFromDXCluster().contains(QLatin1Char('\r')));

    // Arriving one byte at a time, the line has to be put together across many reads before it is
    // parsed.
    node.sendByteByByte(spotLine(QStringLiteral("K1ABC"), QStringLiteral("14025.0"), QStringLiteral("1158")).toLatin1());
    ASSERT_TRUE(waitUntil([&] { return !spots.isEmpty(); }));
    EXPECT_EQ(spots.first().receivedExchange.call(), QStringLiteral("K1ABC"));
    EXPECT_EQ(spots.first().bandName(), QStringLiteral("20m"));
    EXPECT_EQ(client->spotCount(), 1);
    EXPECT_FALSE(client->messagesFromDXCluster().contains(QLatin1String("DX de"))); // spots hidden by default

    // The second call on an open session logs out and says goodbye to the node.
    client->changeClusterConnection();
    ASSERT_TRUE(node.waitForReceived("Bye\n"));
    EXPECT_EQ(client->connectButtonTitle(), QStringLiteral("Log In"));
    EXPECT_EQ(client->windowTitle(), QStringLiteral("DX Cluster: Not Logged In"));
    EXPECT_FALSE(client->isConnected());
    EXPECT_TRUE(statusHas(QStringLiteral("DX Cluster: Logged Out")));
}

TEST_F(DXClusterClientTest, APasswordFromTheKeyringFollowsItsPromptAndIsKeptNowhereElse)
{
    // The secret has to be stored before the log-in that will look for it.
    secrets.writeSecret(DXClusterController::kPasswordSecretKey, QStringLiteral("s3cret-pw"), {});
    ASSERT_TRUE(logIn());
    // Gives a password sent too early the chance to go out before the check below.
    testsupport::drainEvents();
    EXPECT_FALSE(node.received().contains("s3cret-pw")); // not before the prompt
    node.send("password: ");
    ASSERT_TRUE(node.waitForReceived("N2QXZ\ns3cret-pw\n"));
    node.send("Hello\r\n");
    ASSERT_TRUE(waitUntil([&] { return client->isConnected(); }));
    // Writes pending settings to disk, so the file read next holds everything that would be saved.
    settings().sync();
    QFile file(profile.settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret-pw"));
    EXPECT_FALSE(StatusLog::shared().text().contains(QLatin1String("s3cret-pw")));
    EXPECT_FALSE(client->messagesFromDXCluster().contains(QLatin1String("s3cret-pw")));
    EXPECT_FALSE(client->messagesToDXCluster().contains(QLatin1String("s3cret-pw")));
}

TEST_F(DXClusterClientTest, TheNodeAddressGivesThePort)
{
    settings().setValue(QStringLiteral("DXSpiderNodesDict"),
                        QVariantMap{{QStringLiteral("TEST"), QStringLiteral("127.0.0.1")},
                                    {QStringLiteral("OTHER"), QStringLiteral("127.0.0.1:7300")}});
    // An address without a port falls back to 23, the Telnet port.
    client->changeClusterConnection();
    ASSERT_TRUE(waitUntil([&] { return loopback.requests().size() == 1 && !client->connectButtonTitle().isEmpty(); }));
    EXPECT_EQ(loopback.requests().value(0), QStringLiteral("127.0.0.1:23"));
    // The first attempt has to end before the next call, which would otherwise act on that attempt
    // and not start a new one.
    ASSERT_TRUE(waitUntil([&] { return !profile.alerts().errors.isEmpty(); }));
    settings().setString(QStringLiteral("DXSpiderNodeChoice"), QStringLiteral("OTHER"));
    client->changeClusterConnection();
    ASSERT_TRUE(waitUntil([&] { return loopback.requests().size() == 2; }));
    EXPECT_EQ(loopback.requests().value(1), QStringLiteral("127.0.0.1:7300"));
}

TEST_F(DXClusterClientTest, ANodeThatNeverAsksForTheCallIsLeft)
{
    // This node greets but gives no log-in prompt.
    FakeDXNode mute(QByteArray("Welcome\r\n"));
    settings().setValue(QStringLiteral("DXSpiderNodesDict"), QVariantMap{{QStringLiteral("TEST"), mute.address()}});
    client->changeClusterConnection();
    ASSERT_TRUE(waitUntil([&] { return client->connectButtonTitle() == QLatin1String("Log Out"); }));
    // The limit is five seconds on the fake clock: at 4.9 the client is still waiting, at 5.1 it
    // has given up. No real time is spent.
    profile.clock().advance(4.9);
    EXPECT_EQ(client->connectButtonTitle(), QStringLiteral("Log Out"));
    profile.clock().advance(0.2);
    EXPECT_TRUE(statusHas(QStringLiteral("DX Cluster did not ask for login call")));
    EXPECT_EQ(client->connectButtonTitle(), QStringLiteral("Log In"));
    EXPECT_EQ(client->windowTitle(), QStringLiteral("DX Cluster: Not Logged In"));
    // The call must not be sent to a node that did not ask for it.
    EXPECT_TRUE(mute.received().isEmpty() || !mute.received().contains("N2QXZ"));
}

TEST_F(DXClusterClientTest, ASilentNodeGetsOneLineFeedThenTheSessionEnds)
{
    ASSERT_TRUE(logIn());
    node.send("Hello\r\n");
    ASSERT_TRUE(waitUntil([&] { return client->isConnected(); }));
    // Removes the log-in from the record, so the comparison below sees just what the silence
    // caused.
    node.clearReceived();
    // The limit lies between 59 and 60.5 seconds without a line from the node. Passing it sends a
    // single line feed, and the session then ends with an error in the status log.
    profile.clock().advance(59);
    EXPECT_TRUE(client->isConnected());
    profile.clock().advance(1.5);
    ASSERT_TRUE(node.waitForReceived("\n"));
    ASSERT_TRUE(waitUntil([&] { return !client->isConnected() && client->connectButtonTitle() == "Log In"; }));
    EXPECT_EQ(node.received(), QByteArray("\n"));
    EXPECT_TRUE(statusHas(QStringLiteral("DXCluster lost connection with error: ")));
    EXPECT_TRUE(statusHas(QStringLiteral("Possibly not a DXSpider node, or node needs a password")));
}

TEST_F(DXClusterClientTest, TheNodeClosingEndsTheSessionWithoutReconnecting)
{
    ASSERT_TRUE(logIn());
    node.send("Hello\r\n");
    ASSERT_TRUE(waitUntil([&] { return client->isConnected(); }));
    node.close();
    ASSERT_TRUE(waitUntil([&] { return client->connectButtonTitle() == QLatin1String("Log In"); }));
    EXPECT_FALSE(client->isConnected());
    EXPECT_TRUE(statusHas(QStringLiteral("DXCluster lost connection with error: ")));
    // Two minutes on the fake clock would set off a reconnect timer if one were running; the
    // connection count must stay at one.
    profile.clock().advance(120);
    testsupport::drainEvents();
    EXPECT_EQ(node.connections(), 1);
}

TEST_F(DXClusterClientTest, ALoginLineSendsTheFilterAndTheForecastRequest)
{
    settings().setBool(QStringLiteral("DXClusterUpdateSpotFilterAtLogIn"), true);
    ASSERT_TRUE(logIn());
    node.clearReceived();
    // The node's own log-in line is what triggers the filter, not the sending of the call.
    node.send("login: N2QXZ\r\n");
    // With no buddies yet, the operator's own call is added to the list and used, and with no
    // rejected calls BOGUS fills the place in the reject command. An empty line ends the filter.
    const QByteArray filter("set/skimmer\nclear/spot all\naccept/spots 0 call N2QXZ\nreject/spots 0 call BOGUS\n\n");
    ASSERT_TRUE(node.waitForReceived(filter)) << node.received().toStdString();
    EXPECT_EQ(node.received(), filter);
    EXPECT_EQ(buddies, QStringList{QStringLiteral("N2QXZ")});

    node.clearReceived();
    // Just two entries survive: K1ABC as it is and W1AW/4 as W1AW. Entries with a space, a star or
    // a line break are left out whole; a line break inside one would otherwise reach the node as a
    // command of its own.
    buddies = {QStringLiteral("K1ABC"), QStringLiteral("W1AW/4"), QStringLiteral("new buddy"),
               QStringLiteral("K1ABC\nset/x"), QStringLiteral("W1*"), QStringLiteral("A B")};
    RejectedCalls::shared().reject(QStringLiteral("DL1ABC"));
    settings().setBool(QStringLiteral("DXClusterGetWWVForecastAtLogIn"), true);
    node.send("login: N2QXZ\r\n");
    // The forecast request goes out after the filter, so once it has arrived the filter can be
    // checked without another wait.
    ASSERT_TRUE(node.waitForReceived("sh/wwv 1\n"));
    EXPECT_TRUE(node.received().contains("accept/spots 0 call K1ABC,W1AW\nreject/spots 0 call DL1ABC\n\n"));
    EXPECT_FALSE(node.received().contains("set/x"));
    EXPECT_FALSE(node.received().contains("W1*"));
}

// What the node says of itself and of propagation: a capability list without "rbn" is told to the
// operator; of a forecast table only the first row after the header is read, and only a full one.
TEST_F(DXClusterClientTest, CapabilitiesAndTheForecastTable)
{
    ASSERT_TRUE(logIn());
    // Lines are handled in order, so when the marker shows in the transcript everything sent
    // before it has been dealt with. The counter makes each marker new; a repeated one would be
    // found at once among the older text.
    auto sendAndWait = [this](const QByteArray& lines) {
        static int marker = 0;
        const QByteArray end = "-- " + QByteArray::number(++marker) + " --";
        node.send(lines + end + "\r\n");
        return waitUntil([&] { return client->messagesFromDXCluster().contains(QString::fromLatin1(end)); });
    };
    const QString noSkimmer = QStringLiteral("DXSpider node doesn't support skimmer spots");
    ASSERT_TRUE(sendAndWait("Capabilities: ve7cc,wwv,wcy\r\n"));
    EXPECT_TRUE(statusHas(noSkimmer));
    // The message from the first list would otherwise still be found after the second.
    StatusLog::shared().clear();
    ASSERT_TRUE(sendAndWait("Capabilities: rbn,ve7cc,wwv\r\n"));
    EXPECT_FALSE(statusHas(noSkimmer));

    // Date and hour 0-15, flux 19-24, A 24-27, K 28-29, forecast 31-68.
    auto row = [](const char* hour, const char* flux, const char* forecast) {
        // For flux 146 this puts the digits at columns 21 to 23, A at 26, K at 28 and the forecast
        // from 31, padded to 38 characters so that it fills its columns to 68.
        return QByteArray("16-Jun-2026   ") + hour + QByteArray(flux).rightJustified(8) + "  5 1  "
               + QByteArray(forecast).leftJustified(38) + "<W1AW>\r\n";
    };
    const QByteArray header = DXClusterLines::kForecastHeader.toLatin1() + "\r\n";
    // A known starting value shows whether the report was written at all.
    settings().setString(QStringLiteral("LatestWWVReport"), QStringLiteral("before"));
    ASSERT_TRUE(sendAndWait(header + row("18", "146", "No Storms -> Minor w/G1") + row("15", "150", "Quiet")));
    // The forecast keeps its padding in the saved report, so the expected text is padded to 38
    // too.
    const QString first = QStringLiteral("16-Jun-2026   18Z\nSFI=146, A=5, K=1\n")
                          + QStringLiteral("No Storms -> Minor w/G1").leftJustified(38);
    EXPECT_EQ(settings().string(QStringLiteral("LatestWWVReport")), first) << "the first row only";

    // A row cut short after a header, and a full row with no header before it: nothing.
    ASSERT_TRUE(sendAndWait(header + row("12", "140", "Short").left(68) + "\r\n" + row("09", "130", "Quiet")));
    // left(68) keeps columns 0 to 67, one short of a full row. The short row also uses up its
    // header, so the full row after it is not read either.
    EXPECT_EQ(settings().string(QStringLiteral("LatestWWVReport")), first);
}

TEST_F(DXClusterClientTest, OwnSpotsAndTypedCommandsReachTheNode)
{
    auto announce = [] {
        NotificationCenter::defaultCenter().post(QStringLiteral("DidAnnounceActivityNotification"), nullptr,
                                                 {{QStringLiteral("message"), QStringLiteral("DX K1ABC 14025.00 CW")}});
    };
    announce(); // not connected: only the text
    // The text is recorded even though there is no session to send it through.
    EXPECT_EQ(client->messagesToDXCluster(), QStringLiteral("DX K1ABC 14025.00 CW\n"));

    ASSERT_TRUE(logIn());
    node.clearReceived();
    announce();
    ASSERT_TRUE(node.waitForReceived("DX K1ABC 14025.00 CW\n"));
    // The line from before the log-in is no longer there, so the same text is expected once and
    // not twice.
    EXPECT_EQ(client->messagesToDXCluster(), QStringLiteral("DX K1ABC 14025.00 CW\n"));

    node.clearReceived();
    const QString typed = QStringLiteral("sh/dx\nsh/wwv");
    // Position 3 is inside the first line, and the whole line is sent, not just the part before
    // the cursor. The answer is false here and true with the cursor at the end of the text.
    EXPECT_FALSE(client->returnPressedInOutgoingText(typed, 3));
    ASSERT_TRUE(node.waitForReceived("sh/dx\n"));
    EXPECT_TRUE(client->returnPressedInOutgoingText(typed, int(typed.size())));
    ASSERT_TRUE(node.waitForReceived("sh/dx\nsh/wwv\n"));
    EXPECT_EQ(node.received(), QByteArray("sh/dx\nsh/wwv\n"));
}

TEST_F(DXClusterClientTest, PracticeLogsInWithoutTheNetwork)
{
    client->setPracticeEnabled(true);
    client->changeClusterConnection();
    testsupport::drainEvents();
    EXPECT_TRUE(loopback.requests().isEmpty());
    EXPECT_EQ(node.connections(), 0);
    EXPECT_EQ(client->windowTitle(), QStringLiteral("Logged into DXSpider"));
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(client->enabledDuringPractice());
    // The button still offers to log in although isConnected() is true, unlike a session with a
    // real node.
    EXPECT_EQ(client->connectButtonTitle(), QStringLiteral("Log In"));
    // There is no socket in practice, so the line is handed straight to the method that handles
    // received lines.
    client->handleReceivedLine(spotLine(QStringLiteral("K1ABC"), QStringLiteral("14025.0"), QStringLiteral("1158")));
    ASSERT_EQ(spots.size(), 1);
    NotificationCenter::defaultCenter().post(QStringLiteral("DidAnnounceActivityNotification"), nullptr,
                                             {{QStringLiteral("message"), QStringLiteral("DX K1ABC 14025.00 CW")}});
    EXPECT_EQ(node.connections(), 0);

    // Leaving practice ends the simulated session and asks once for the activities to be cleared,
    // so practice spots do not stay among real ones.
    client->setPracticeEnabled(false);
    EXPECT_EQ(clears, 1);
    EXPECT_FALSE(client->isConnected());
    EXPECT_TRUE(statusHas(QStringLiteral("DX Practice Cluster: Logged Out")));
}

TEST_F(DXClusterClientTest, ErrorsBeforeConnectingAreShown)
{
    // Each row breaks one thing: the log-in call, a missing address, characters not allowed in a
    // host name, and a port that is not a number.
    struct Case {
        const char* call;
        QString address;
        const char* error;
    } cases[] = {
        {"AB", node.address(), "Invalid internet login call."},
        {"N2QXZ", QString(), "Missing DX Cluster Address."},
        {"N2QXZ", QStringLiteral("bad host!:7300"), "Invalid DX Cluster URL."},
        {"N2QXZ", QStringLiteral("127.0.0.1:73x"), "Invalid DX Cluster URL."},
    };
    for (const Case& c : cases) {
        // The list has to start empty, so that the single error counted below belongs to this
        // case.
        profile.alerts().errors.clear();
        settings().setString(QStringLiteral("InternetLoginCall"), QLatin1String(c.call));
        settings().setValue(QStringLiteral("DXSpiderNodesDict"), QVariantMap{{QStringLiteral("TEST"), c.address}});
        client->changeClusterConnection();
        ASSERT_EQ(profile.alerts().errors.size(), 1) << c.error;
        EXPECT_EQ(profile.alerts().errors.first().description, QLatin1String(c.error));
        EXPECT_FALSE(client->isConnected());
        EXPECT_EQ(client->connectButtonTitle(), QStringLiteral("Log In"));
    }
    EXPECT_EQ(profile.alerts().errors.isEmpty(), false);
    EXPECT_EQ(profile.alerts().errors.first().recoverySuggestion.isEmpty(), false);
    // The first case used the node's working address, so this also shows that the call is checked
    // before a connection is opened.
    EXPECT_EQ(node.connections(), 0);
}

TEST_F(DXClusterClientTest, AClosedPortIsReportedWithoutBlocking)
{
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system pick a free port. The server closes at the end of
        // the block, which leaves a port number where nothing is listening.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    settings().setValue(QStringLiteral("DXSpiderNodesDict"),
                        QVariantMap{{QStringLiteral("TEST"), QStringLiteral("127.0.0.1:%1").arg(closedPort)}});
    bool timerFired = false;
    // This fires only if the event loop keeps turning, which it could not do while a connect
    // blocked the main thread.
    QTimer::singleShot(0, [&] { timerFired = true; });
    client->changeClusterConnection();
    EXPECT_TRUE(profile.alerts().errors.isEmpty()); // the connect goes on behind
    ASSERT_TRUE(waitUntil([&] { return !profile.alerts().errors.isEmpty(); }));
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(profile.alerts().errors.first().description, QStringLiteral("Internet is not accessible."));
    // The advice names the node by its key in the dictionary, so the operator knows which entry to
    // look at.
    EXPECT_TRUE(profile.alerts().errors.first().recoverySuggestion.contains(QLatin1String("TEST")));
    EXPECT_FALSE(client->isConnected());
    EXPECT_EQ(client->connectButtonTitle(), QStringLiteral("Log In"));
}

TEST_F(DXClusterClientTest, GarbageFromTheNodeGivesNoSpotAndBoundedText)
{
    ASSERT_TRUE(logIn());
    // Random bytes, different on every run, so the checks below rest on nothing but what holds for
    // any noise.
    QByteArray noise(4096, '\0');
    for (char& c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    node.send(noise);
    // The length is given because the text starts with zero bytes, where a plain C string would
    // end.
    node.send(QByteArray("\0\0\0\r\n", 5));
    // A megabyte with no line end tests that a line which never finishes cannot grow the
    // transcript past its limit.
    node.send(QByteArray(1 << 20, 'x'));
    node.send("\r\n");
    node.send(QByteArray("DX de ") + QByteArray(80, 'A') + "\r\n");
    node.send(QByteArray("DX de W3LPL   14025.0  K1ABC") + QByteArray(60, ' ') + "\r\n"); // no time, no colon
    node.send("<b>x</b>\r\nend\r\n");
    // The last line serves as a marker: once it is in the transcript, all the noise before it has
    // been handled. The longer wait allows for the megabyte.
    ASSERT_TRUE(waitUntil([&] { return client->messagesFromDXCluster().endsWith(QLatin1String("end\n")); }, 10000));
    EXPECT_TRUE(spots.isEmpty());
    EXPECT_LE(client->messagesFromDXCluster().size(), DXClusterController::kTranscriptLimit);
    // Markup from the node is kept as plain characters.
    EXPECT_TRUE(client->messagesFromDXCluster().contains(QLatin1String("<b>x</b>\n")));
    // Bad input does not cost the session.
    EXPECT_TRUE(client->socketConnected());
}

TEST(DXClusterTranscript, KeepsTheLastCharactersFromALineStart)
{
    // 31,990 letters, a line end and the ten characters added next make 32,001, one over the
    // limit. Dropping a single character would leave a broken line, so the whole first line goes.
    QString transcript = QString(31990, QLatin1Char('a')) + QLatin1Char('\n');
    DXClusterController::appendTrimmed(transcript, QStringLiteral("bbbbbbbbbb"));
    EXPECT_EQ(transcript, QStringLiteral("bbbbbbbbbb")); // 32,001: cut at the next line start
    QString lines;
    for (int i = 0; i < 4000; ++i)
        DXClusterController::appendTrimmed(lines, QStringLiteral("line %1 ........\n").arg(i, 5, 10, QLatin1Char('0')));
    EXPECT_LE(lines.size(), DXClusterController::kTranscriptLimit);
    // Each line is 20 characters, 80,000 in all, so trimming happens many times over. It may lose
    // at most part of a line more than it must, which keeps the length close to the limit.
    EXPECT_GT(lines.size(), DXClusterController::kTranscriptLimit - 30);
    EXPECT_TRUE(lines.startsWith(QLatin1String("line ")));
    EXPECT_TRUE(lines.endsWith(QLatin1String("line 03999 ........\n")));
}

TEST(DXClusterRejectedCalls, AnUnreadableFileLeavesTheSetEmpty)
{
    TestProfile profile;
    // A folder where the file should be: it cannot be read as text, whoever runs the test.
    ASSERT_TRUE(QDir(profile.supportFolder()).mkpath(QStringLiteral("RejectedCalls.txt")));
    RejectedCalls::shared().load();
    // A file that cannot be read is not fatal: the set ends up empty and lookups answer that a
    // call is not rejected.
    EXPECT_TRUE(RejectedCalls::shared().rejectedCalls().isEmpty());
    FakeDXNode node;
    EXPECT_FALSE(RejectedCalls::shared().isRejected(QStringLiteral("K1ABC")));
}

// The nodes a new installation knows: four DXSpider nodes, each on port 7300, the first chosen.
// (Never contacted by a test.)
TEST(DXClusterNodes, TheBuiltInListHasFourNodesOnPort7300AndTheFirstIsChosen)
{
    TestProfile profile;
    ProgramDefaults::registerAll();
    const QVariantMap nodes = settings().dictionary(QStringLiteral("DXSpiderNodesDict"));
    ASSERT_EQ(nodes.size(), 4);
    for (auto i = nodes.cbegin(); i != nodes.cend(); ++i) {
        const QString address = i.value().toString();
        EXPECT_TRUE(address.endsWith(QLatin1String(":7300"))) << qPrintable(i.key()) << " " << qPrintable(address);
        // A key is a call, with or without a suffix after a hyphen. Taking the part before the
        // first hyphen turns a key like W1AW-2 into W1AW for the check.
        EXPECT_TRUE(Callsigns::isValid(i.key().section(QLatin1Char('-'), 0, 0))) << qPrintable(i.key());
    }
    // QVariantMap sorts by key, so the first node is the first in alphabetical order, whatever
    // order they were registered in.
    EXPECT_EQ(settings().string(QStringLiteral("DXSpiderNodeChoice")), nodes.firstKey());
}
