// The ICOM network connection over real UDP sockets on this machine: the program's manager on
// its transports, a scripted radio on 127.0.0.1 written from the packet tables, and the fake
// clock for every timer. Nothing here sleeps: the tests move the clock and wait on events.
#include "IcomLanSupport.h"

#include "devices/civ/CivCommands.h"
#include "devices/icomlan/IcomLanManager.h"
#include "io/DeviceNetworkTransport.h"
#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "support/DiagnosticCapture.h"
#include "support/EventWait.h"
#include "support/FakeClock.h"
#include "support/FakeIcomLanRadio.h"
#include "support/TestProfile.h"

#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>

using namespace ICOMLan;
using namespace lantest;
using testsupport::waitUntil;
using Event = RecordingLanDelegate::Event;
using Radio = FakeIcomLanRadio;

namespace {

// The log test searches each captured line for this text, so it has to stay distinctive enough
// that no ordinary message contains it.
const QString kPassword = QStringLiteral("s3cret-pw");

// The control transport as the program has it, with every write seen (and, on cue, refused).
class GateUdpTransport : public DeviceUdpTransport {
public:
    using DeviceUdpTransport::DeviceUdpTransport;
    using DeviceTransport::sendData;
    // Each write is recorded before refuse is asked, so a refused packet still appears in sent
    // with its fake-clock time. Tests that count writes therefore count attempts, not what reached
    // the radio.
    bool sendData(const QByteArray& data, bool sensitive) override
    {
        sent.append({data, sensitive, Clock::shared().now()});
        // Returning false here imitates a link that cannot send: the caller sees the failure and
        // nothing goes to the socket. An empty refuse lets everything through.
        if (refuse && refuse(data))
            return false;
        return DeviceUdpTransport::sendData(data, sensitive);
    }
    struct Write {
        QByteArray bytes;
        bool sensitive;
        QDateTime at;
    };
    // The list only grows, so a test can note its size, act, and then index the new writes from
    // that position.
    QList<Write> sent;
    std::function<bool(const QByteArray&)> refuse;
};

// A token packet is recognised by its 64 bytes and the command at offset 21. The tests use 1 for
// Revoke, 2 for Create and 5 for a refresh. The size is checked first, which keeps at(21) in
// range.
bool isToken(const QByteArray& b, quint8 command)
{
    return b.size() == 64 && quint8(b.at(21)) == command;
}

// Counts what arrived at the radio over the socket, unlike the transport's own list, which is
// filled at the moment of writing. Callers expecting a new packet therefore wait on this count.
int tokens(const QList<Radio::Datagram>& list, quint8 command)
{
    int n = 0;
    for (const auto& d : list)
        n += isToken(d.bytes, command) ? 1 : 0;
    return n;
}

// One connection attempt: a radio, a transport to its control port and the manager.
struct Session {
    // The clock belongs to the fixture and is shared, so a second Session in the same test
    // continues from the time the first one reached.
    FakeClock& clock;
    Radio radio;
    std::shared_ptr<GateUdpTransport> transport;
    std::shared_ptr<RecordingLanDelegate> delegate = std::make_shared<RecordingLanDelegate>();
    std::unique_ptr<LanManager> manager;

    explicit Session(FakeClock& c) : clock(c) {}
    // The manager goes first, while the radio, transport and delegate it worked with are still
    // alive. Draining then runs what is still queued before the members are destroyed.
    ~Session()
    {
        manager.reset();
        testsupport::drainEvents();
    }

    // It has to return void because the ASSERT macros leave the function with a plain return.
    void start(bool enableCIV = true)
    {
        ASSERT_TRUE(radio.ok());
        transport = std::make_shared<GateUdpTransport>(NetworkUdpSettings::make(
            QStringLiteral("127.0.0.1"), radio.controlPort(), QStringLiteral("op-user"), kPassword, false, true, false,
            std::nullopt, std::nullopt, true));
        manager = std::make_unique<LanManager>(transport, QStringLiteral("op-user"), kPassword,
                                               QStringLiteral("QuorvelLogger"), enableCIV, false);
        // The delegate is set before the transport connects, so no event can come too early to be
        // recorded.
        manager->setDelegate(delegate);
        ASSERT_TRUE(transport->connect());
        // The connection comes up through real socket events, but the presence timer runs on the
        // fake clock. Moving the clock before the timer is armed would spend the time for nothing,
        // so start() returns only once it runs.
        ASSERT_TRUE(waitUntil([&] { return manager->controlStream().presenceTimerRunning(); }));
    }
    // Either kind of ending counts. The waits below include this check so that a refused
    // connection stops them at once instead of letting them time out.
    bool ended() const { return delegate->count(Event::failed) + delegate->count(Event::disconnected) > 0; }
    // The control stream's first presence query, then everything up to the CI-V stream's own
    // presence handshake (or the end).
    bool toCivHandshake()
    {
        // One step of 0.5 s fires the presence timer once. The rest of the control handshake is
        // answered over the sockets and needs no more clock time.
        clock.advance(0.5);
        return waitUntil([&] {
            // The CI-V stream does not exist until the control handshake has got far enough, hence
            // the null check before its timer is asked.
            return ended() || (manager->civStream() && manager->civStream()->presenceTimerRunning());
        });
    }
    bool connect()
    {
        start();
        // toCivHandshake() also returns true when the attempt ended, so the stream itself has to
        // be checked before going on.
        if (!toCivHandshake() || !manager->civStream())
            return false;
        // This step belongs to the CI-V stream: its presence timer is armed by now and sends its
        // first query.
        clock.advance(0.5);
        // Connected as the open request leaves; the radio has it once it arrives.
        return waitUntil([&] { return delegate->count(Event::connected) == 1 || ended(); })
               && delegate->count(Event::connected) == 1 && waitUntil([&] { return radio.count(Radio::civ, 0, 22) == 1; });
    }
    // A ping from the radio and its answer: everything the radio sent before has been read.
    bool sync(Radio::Port port)
    {
        // Earlier pings may have been answered already, so the wait is for a count above this one
        // and not for a fixed number.
        const int before = radio.count(port, 7, 21);
        radio.sendPing(port, 0x4242, 0x01020304);
        return waitUntil([&] { return radio.count(port, 7, 21) > before; });
    }
};

// The golden packets are compared as literal bytes, ids and encoded names included, so each test
// runs with seeded ids and a known credential table as well as the fake clock.
struct LanConnection : ::testing::Test {
    TestProfile profile;
    SeededIds ids;
    ScopedTable table;
    FakeClock& clock() { return profile.clock(); }
};

TEST_F(LanConnection, ConnectsInOrderWithTheGoldenPacketsAndCarriesCiv)
{
    Session s(clock());
    s.start();
    // sendCIV() is tried at both stages before the stream is open, first without a stream and then
    // with one still in its handshake. Both must return false instead of queueing the frame.
    EXPECT_FALSE(s.manager->sendCIV(hex("fefe94e003fd"))) << "no CI-V stream yet";
    ASSERT_TRUE(s.toCivHandshake());
    ASSERT_TRUE(s.manager->civStream());
    EXPECT_FALSE(s.manager->sendCIV(hex("fefe94e003fd"))) << "the CI-V stream is not open yet";
    EXPECT_EQ(s.delegate->count(Event::connected), 0);
    s.clock.advance(0.5);
    ASSERT_TRUE(waitUntil([&] { return s.delegate->count(Event::connected) == 1; }));
    EXPECT_EQ(s.delegate->events.first().transport, s.transport) << "reported on the device's own transport";
    ASSERT_TRUE(waitUntil([&] { return s.radio.count(Radio::civ, 0, 22) == 1; }));

    // The control port saw: a presence query, IsReady, the login, Create, the connection request.
    const auto control = s.radio.receivedOn(Radio::control);
    // Only a lower bound, since the control stream may write more after the five handshake
    // packets. The checks below use the first five by position.
    ASSERT_GE(control.size(), 5);
    // The header is little-endian: length 16, type 3, sequence 0, then the program's id. The last
    // four bytes are zero because the radio's id is not known before its first reply.
    EXPECT_EQ(control.at(0).bytes, hex("10000000030000004433221100000000"));
    // Type 6 with sequence 1. The last four bytes now hold the id taken from the radio's presence
    // reply.
    EXPECT_EQ(control.at(1).bytes, hex("100000000600010044332211d4c3b2a1"));
    const QByteArray login = control.at(2).bytes;
    ASSERT_EQ(login.size(), 128);
    // Sequence 1 again, little-endian, the same number that IsReady carried.
    EXPECT_EQ(login.mid(6, 2), hex("0100"));
    EXPECT_EQ(login.mid(16, 16), hex("00000070010000300000556600000000"));
    // The name is padded with spaces to 16 bytes: 13 letters and 3 spaces.
    EXPECT_EQ(login.mid(96, 16), QByteArray("QuorvelLogger   "));
    const QByteArray create = control.at(3).bytes;
    ASSERT_EQ(create.size(), 64);
    EXPECT_EQ(quint8(create.at(21)), 2);
    EXPECT_EQ(create.mid(36, 2), hex("0798"));
    EXPECT_EQ(create.mid(28, 4), hex("0a0b0c0d")) << "the radio's token comes back as it sent it";
    const QByteArray request = control.at(4).bytes;
    ASSERT_EQ(request.size(), 144);
    EXPECT_EQ(quint8(request.at(21)), 3);
    EXPECT_EQ(request.mid(28, 4), hex("0a0b0c0d"));
    EXPECT_EQ(request.mid(39, 2), hex("1080"));
    EXPECT_EQ(request.mid(42, 6), hex("001122334455"));
    // Unlike the host name in the login, the radio's name is filled up with zero bytes: 7 letters
    // and 25 zeros make the 32-byte field.
    EXPECT_EQ(request.mid(64, 32), QByteArray("IC-7610") + QByteArray(25, '\0'));
    // The user name travels encoded by the same table as the password, so the expected bytes are
    // computed from the test table.
    EXPECT_EQ(request.mid(96, 16), *encodeCredential(QStringLiteral("op-user"), testTable()));
    EXPECT_EQ(request.mid(114, 2), hex("0404"));
    EXPECT_EQ(request.mid(116, 8), hex("0000bb800000bb80"));
    EXPECT_EQ(request.mid(132, 4), hex("00000096"));
    // The port the program reserved for CI-V is written big-endian here, although the packet
    // header is little-endian.
    EXPECT_EQ(qFromBigEndian<quint32>(request.constData() + 124), *s.manager->controlStream().civPort());

    // The CI-V port: a presence query, IsReady, the open request.
    const auto civ = s.radio.receivedOn(Radio::civ);
    // Exactly three: the clock moved one query interval since the CI-V timer was armed, so a
    // fourth packet would mean a repeated query or an unasked write.
    ASSERT_EQ(civ.size(), 3);
    EXPECT_EQ(civ.at(0).type(), 3);
    EXPECT_EQ(civ.at(0).sequence(), 0);
    // The remote id differs from the one on the control port, which shows that each stream learns
    // its peer's id from its own handshake.
    EXPECT_EQ(civ.at(1).bytes, hex("100000000600010044332211b4b3b2b1"));
    EXPECT_EQ(civ.at(2).bytes.size(), 22);
    // The last byte, at offset 21, is 4 in the open request. The close packet has the same 22
    // bytes in length but 0 in that place.
    EXPECT_TRUE(civ.at(2).bytes.endsWith(hex("c00100000004")));

    // A frame goes out byte-exact in the first CI-V packet; the reply comes back unchanged.
    ASSERT_TRUE(s.manager->sendCIV(hex("fefe94e003fd")));
    ASSERT_TRUE(waitUntil([&] { return s.delegate->count(Event::received) == 1; }));
    // Index 3 follows the three handshake packets checked above.
    const QByteArray first = s.radio.receivedOn(Radio::civ).at(3).bytes;
    EXPECT_EQ(first.size(), 27);
    // 0x1b is 27: 21 bytes before the frame and the 6 bytes of the frame itself. Type 0 and
    // sequence 2 follow.
    EXPECT_EQ(first.left(8), hex("1b00000000000200"));
    // The byte after c1 is the frame's length, 6, and the frame starts at offset 21 of the packet.
    EXPECT_EQ(first.mid(16), hex("c106000001fefe94e003fd"));
    const auto reply = s.delegate->first(Event::received);
    EXPECT_EQ(reply->data, hex("fefee098030040071400fd"));
    EXPECT_EQ(reply->transport, s.manager->civStream()->transport()) << "the CI-V stream's own transport";
}

TEST_F(LanConnection, ASilentRadioIsNotFoundAfterTwentyQueries)
{
    Session s(clock());
    s.radio.silentControl = true;
    s.start();
    // Steps 1 to 20 send one query each, the last at 10 s. Step 21, at 10.5 s, sends nothing and
    // ends the attempt, so only the first twenty wait for a datagram.
    for (int i = 1; i <= 21; ++i) {
        s.clock.advance(0.5);
        if (i <= 20)
            ASSERT_TRUE(waitUntil([&] { return s.radio.count(Radio::control, 3, 16) == i; })) << i;
    }
    EXPECT_EQ(s.radio.count(Radio::control, 3, 16), 20);
    // Repeated queries all carry sequence 0, so retrying uses up no sequence numbers.
    for (const auto& d : s.radio.receivedOn(Radio::control))
        EXPECT_EQ(d.sequence(), 0);
    // The single event is failed and not disconnected, because the connection was never reported
    // as up.
    ASSERT_EQ(s.delegate->events.size(), 1);
    EXPECT_EQ(s.delegate->events.first().kind, Event::failed);
    EXPECT_EQ(s.delegate->events.first().error->localizedDescription(), "Device not found");
    EXPECT_FALSE(s.manager->controlStream().presenceTimerRunning());
    EXPECT_EQ(s.clock.activeTimerCount(), 0);
    // A reply after the deadline finds nobody: no IsReady.
    s.radio.sendRaw(Radio::control, s.radio.header(Radio::control, 16, 4, 0));
    s.clock.advance(5);
    testsupport::drainEvents();
    EXPECT_EQ(s.radio.count(Radio::control, 6, 16), 0);
    EXPECT_EQ(s.delegate->events.size(), 1);
}

TEST_F(LanConnection, TwoPresenceRepliesGiveOneIsReady)
{
    Session s(clock());
    // The radio answers the presence query and then stays quiet, so no login traffic mixes with
    // the packets counted here.
    s.radio.stopAfterPresence = true;
    s.start();
    s.radio.sendRaw(Radio::control, s.radio.header(Radio::control, 16, 4, 0)); // unasked: the program's address is unknown yet
    s.clock.advance(0.5);
    ASSERT_TRUE(waitUntil([&] { return s.radio.count(Radio::control, 6, 16) == 1; }));
    s.radio.sendRaw(Radio::control, s.radio.header(Radio::control, 16, 4, 0));
    // The answered ping proves that the second reply has been read. Without it the count below
    // could pass simply because the reply had not arrived yet.
    ASSERT_TRUE(s.sync(Radio::control));
    EXPECT_EQ(s.radio.count(Radio::control, 6, 16), 1);
    const auto ready = s.radio.receivedOn(Radio::control).at(1);
    EXPECT_EQ(ready.sequence(), 1);
}

TEST_F(LanConnection, PingsOnBothPortsAreAnsweredWithTheirOwnSequenceAndTime)
{
    Session s(clock());
    ASSERT_TRUE(s.connect());
    for (const Radio::Port port : {Radio::control, Radio::civ}) {
        // The two streams have different types, and the conditional needs one common type, so the
        // first is cast to the base class.
        BaseStream& stream = port == Radio::control ? static_cast<BaseStream&>(s.manager->controlStream())
                                                    : *s.manager->civStream();
        // The counters are noted first, and the checks below ask for a rise of exactly one from
        // this single ping.
        const quint16 pingSeq = stream.context().pingSequenceID;
        const int pings = stream.context().pingCount;
        s.radio.sendPing(port, 0x0203, 0xCAFEBABE);
        ASSERT_TRUE(waitUntil([&] { return s.radio.count(port, 7, 21) == 1; }));
        QByteArray answer;
        for (const auto& d : s.radio.receivedOn(port))
            if (d.type() == 7)
                answer = d.bytes;
        // 0x0203 is sent as the bytes 03 02, low byte first, and the answer repeats it instead of
        // using a number of the program's own.
        EXPECT_EQ(answer.mid(6, 2), hex("0302"));
        EXPECT_EQ(quint8(answer.at(16)), 1) << "a reply";
        EXPECT_EQ(answer.mid(17, 4), hex("bebafeca"));
        // The sum is an int, so the cast is needed to compare correctly when the 16-bit counter
        // wraps from 65535 to 0.
        EXPECT_EQ(stream.context().pingSequenceID, quint16(pingSeq + 1));
        EXPECT_EQ(stream.context().pingCount, pings + 1);
    }
    // The one event is connected; pings are handled inside the streams and never reach the
    // delegate.
    EXPECT_EQ(s.delegate->events.size(), 1);
}

TEST_F(LanConnection, TheTokenIsRefreshedEveryMinuteUntilARefreshCannotBeSent)
{
    // The clock jumps by whole minutes here while the radio sends nothing. With the usual limit of
    // 10 s the silence would end the connection before the first refresh.
    UserDefaults::standard().setDouble(kSilenceTimeoutKey, 1000);
    Session s(clock());
    ASSERT_TRUE(s.connect());
    // Times come from the transport's record because it holds the fake-clock moment of the write,
    // which the radio's side cannot give exactly.
    const auto sentAt = [&](quint8 command) {
        QList<QDateTime> at;
        for (const auto& w : s.transport->sent)
            if (isToken(w.bytes, command))
                at << w.at;
        return at;
    };
    ASSERT_EQ(sentAt(2).size(), 1);
    const QDateTime created = sentAt(2).first();
    // Create left during the first half-second step and connect() made another after it, so 59.5 s
    // remain. Computing the rest from the recorded time keeps the test right if connect() changes
    // its steps.
    const double left = double(s.clock.now().msecsTo(created.addSecs(60))) / 1000.0;
    // Stops 0.1 s short of the minute to show that no refresh leaves early; the next step lands
    // exactly on it.
    s.clock.advance(left - 0.1);
    EXPECT_TRUE(sentAt(5).isEmpty());
    s.clock.advance(0.1);
    EXPECT_EQ(sentAt(5).size(), 1);
    s.clock.advance(60);
    ASSERT_EQ(sentAt(5).size(), 2);
    // Both refreshes are measured from Create, at 60 s and 120 s, so a drift that added up from
    // one to the next would show.
    EXPECT_EQ(created.msecsTo(sentAt(5).at(0)), 60000);
    EXPECT_EQ(created.msecsTo(sentAt(5).at(1)), 120000);
    // The writes are already recorded, but their arrival at the radio goes through the socket and
    // has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return tokens(s.radio.receivedOn(Radio::control), 5) == 2; }));
    for (const auto& d : s.radio.receivedOn(Radio::control))
        if (isToken(d.bytes, 5))
            EXPECT_EQ(d.bytes.mid(28, 4), hex("0a0b0c0d"));

    // The next refresh is refused by the link: refreshing ends, and the connection with it.
    s.transport->refuse = [](const QByteArray& b) { return isToken(b, 5); };
    s.clock.advance(60);
    EXPECT_FALSE(s.manager->controlStream().refreshTimerRunning());
    ASSERT_EQ(s.delegate->count(Event::disconnected), 1);
    EXPECT_EQ(s.delegate->first(Event::disconnected)->error->localizedDescription(), "Failed to connect to device");
    // This number includes the refused refresh, which was recorded before being turned down. Three
    // more minutes then must add nothing.
    const int writes = s.transport->sent.size();
    s.clock.advance(180);
    EXPECT_EQ(s.transport->sent.size(), writes);
}

TEST_F(LanConnection, WithoutCivTheConnectionStopsAfterTheStreamStatus)
{
    Session s(clock());
    s.start(false);
    s.clock.advance(0.5);
    ASSERT_TRUE(waitUntil([&] { return s.manager->controlStream().substreamsAreActive(); }));
    EXPECT_EQ(s.manager->civStream(), nullptr);
    // Longer than both the 10 s silence limit and the handshake limit of about 15 s, so neither of
    // them reports anything in this mode.
    s.clock.advance(30);
    testsupport::drainEvents();
    EXPECT_TRUE(s.delegate->events.isEmpty()) << "no success, and no failure either";
    EXPECT_EQ(s.radio.receivedOn(Radio::civ).size(), 0);
}

// ---- refusals ----

TEST_F(LanConnection, RefusalsAreReportedOnceAndLeaveNothingConnected)
{
    struct Row {
        const char* name;
        quint32 loginError;
        // Empty leaves the radio's normal answer; a value makes it answer the login with a
        // different token id.
        std::optional<quint16> tokenID;
        quint32 busy;
        QString text;
        // Whether a Disconnect packet is expected on the control port after the refused login. The
        // unknown login error expects none.
        bool disconnectPacket;
        bool revoke;
        QString status;
    };
    const QList<Row> rows{
        {"bad credentials", 0xFEFFFFFF, {}, 0, "Invalid username or password", true, false, "Disconnected"},
        {"other error", 1, {}, 0, "Unknown error (code=0001)", false, false, "Disconnected"},
        {"other token", 0, 0x1234, 0, "badTokenRequest", true, false, "Disconnected"},
        {"busy", 0, {}, 1, "Device is already in use", true, true, "Device is busy"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own radio, transport and manager, and the destructor clears them
        // before the next row starts.
        Session s(clock());
        s.radio.loginError = row.loginError;
        s.radio.loginTokenID = row.tokenID;
        s.radio.busy = row.busy;
        s.start();
        s.clock.advance(0.5);
        ASSERT_TRUE(waitUntil([&] { return s.ended(); }));
        ASSERT_EQ(s.delegate->events.size(), 1);
        EXPECT_EQ(s.delegate->events.first().kind, Event::failed);
        EXPECT_EQ(s.delegate->events.first().error->localizedDescription(), row.text);
        // The failure is reported before the transport has necessarily finished closing, so the
        // closed state is waited for and the status text read after it.
        ASSERT_TRUE(waitUntil([&] { return !s.transport->connected(); }));
        EXPECT_EQ(s.transport->status(), row.status);
        // Token packets are stored as 100 plus their command and others as their plain type, so
        // both kinds fit in one list: Create becomes 102, Revoke 101, and a Disconnect stays 5.
        QList<int> after; // what followed the login on the control port
        bool seenLogin = false;
        for (const auto& w : s.transport->sent) {
            if (w.bytes.size() == 128)
                seenLogin = true;
            else if (seenLogin)
                after << (w.bytes.size() == 64 ? 100 + quint8(w.bytes.at(21)) : qFromLittleEndian<quint16>(w.bytes.constData() + 4));
        }
        QList<int> expected;
        // Busy is learned only after a token was created, so that token has to be revoked before
        // the Disconnect. The other rows fail at the login and have no token to give back.
        if (row.busy)
            expected = {102, 0, 101, 5}; // Create, Idle, Revoke, Disconnect
        else if (row.disconnectPacket)
            expected = {5};
        EXPECT_EQ(after, expected);
        EXPECT_FALSE(s.manager->controlStream().refreshTimerRunning());
        EXPECT_EQ(s.manager->civStream(), nullptr);
        EXPECT_FALSE(s.manager->sendCIV(hex("fefe98e003fd")));
        // Two refresh periods pass, enough for a timer left running to cause a second report.
        s.clock.advance(120);
        EXPECT_EQ(s.delegate->events.size(), 1);
    }
}

TEST_F(LanConnection, WithoutACredentialTableNoLoginIsSent)
{
    // Replaces the fixture's table for this scope, so encoding the credentials has nothing to work
    // with.
    ScopedTable none(std::nullopt);
    DiagnosticCapture log;
    Session s(clock());
    s.start();
    s.clock.advance(0.5);
    ASSERT_TRUE(waitUntil([&] { return s.ended(); }));
    ASSERT_EQ(s.delegate->events.size(), 1);
    EXPECT_EQ(s.delegate->events.first().error->localizedDescription(), "Failed to connect to device");
    EXPECT_EQ(log.count("no credential table is set"), 1);
    // A login is the packet of 128 bytes, so its size is enough to show that none was even
    // attempted.
    for (const auto& w : s.transport->sent)
        EXPECT_NE(w.bytes.size(), 128);
}

// ---- disconnecting ----

TEST_F(LanConnection, DisconnectClosesCivThenRevokesAndClosesControl)
{
    Session s(clock());
    ASSERT_TRUE(s.connect());
    // Stays -1 until the report comes, which sets a missing report apart from one made with no
    // writes.
    int controlWritesAtReport = -1;
    struct Watch : RecordingLanDelegate {
        std::function<void()> onDisconnect;
        void deviceDisconnected(const std::optional<DeviceError>& e, const TransportRef& t) override
        {
            RecordingLanDelegate::deviceDisconnected(e, t);
            // The callback has to be set before the first event, since calling an empty
            // std::function throws. The test sets it before handing the delegate to the manager.
            onDisconnect();
        }
    };
    auto watch = std::make_shared<Watch>();
    watch->onDisconnect = [&] { controlWritesAtReport = int(s.transport->sent.size()); };
    // The delegate is exchanged only after connecting, so the new one starts empty and the
    // disconnect is its first event.
    s.manager->setDelegate(watch);
    const int before = int(s.transport->sent.size());
    const int civBefore = int(s.radio.receivedOn(Radio::civ).size());

    EXPECT_TRUE(s.manager->disconnect(std::nullopt));
    // No wait is needed: disconnect() reports before it returns. Only the packets' arrival at the
    // radio takes event processing.
    ASSERT_EQ(watch->events.size(), 1);
    EXPECT_EQ(watch->events.first().kind, Event::disconnected);
    EXPECT_FALSE(watch->events.first().error);
    EXPECT_EQ(controlWritesAtReport, before) << "reported before the control stream's farewell";
    ASSERT_TRUE(waitUntil([&] { return s.radio.receivedOn(Radio::civ).size() == civBefore + 2; }));
    const auto civ = s.radio.receivedOn(Radio::civ);
    EXPECT_EQ(civ.at(civBefore).bytes.size(), 22);
    EXPECT_EQ(quint8(civ.at(civBefore).bytes.at(21)), 0) << "close";
    EXPECT_EQ(civ.at(civBefore + 1).type(), 5);
    // The control stream says goodbye with two writes, and their order matters: the token is
    // revoked while the stream is still open, then the Disconnect ends it.
    ASSERT_EQ(s.transport->sent.size(), before + 2);
    EXPECT_TRUE(isToken(s.transport->sent.at(before).bytes, 1));
    EXPECT_EQ(s.transport->sent.at(before + 1).bytes.mid(4, 2), hex("0500"));
    ASSERT_TRUE(waitUntil([&] { return s.radio.count(Radio::control, 5, 16) == 1; }));

    // Once more: nothing is sent, true again.
    EXPECT_TRUE(s.manager->disconnect(std::nullopt));
    EXPECT_EQ(s.transport->sent.size(), before + 2);
    EXPECT_EQ(watch->events.size(), 1);
    EXPECT_EQ(s.clock.activeTimerCount(), 0);
}

TEST_F(LanConnection, DisconnectBeforeTheCivStreamOpenedStillRevokes)
{
    Session s(clock());
    // The CI-V port never answers, which holds the connection in the presence handshake with the
    // control stream already logged in.
    s.radio.silentCiv = true;
    s.start();
    ASSERT_TRUE(s.toCivHandshake());
    const int before = int(s.transport->sent.size());
    EXPECT_TRUE(s.manager->disconnect(std::nullopt));
    ASSERT_EQ(s.transport->sent.size(), before + 2);
    EXPECT_TRUE(isToken(s.transport->sent.at(before).bytes, 1));
    EXPECT_EQ(s.transport->sent.at(before + 1).bytes.mid(4, 2), hex("0500"));
    // Connected was never reported, so no disconnected follows it, although the token is still
    // given back.
    EXPECT_TRUE(s.delegate->events.isEmpty());
    EXPECT_EQ(s.clock.activeTimerCount(), 0) << "the CI-V stream's presence timer stopped too";
}

// ---- losses and stalls ----

TEST_F(LanConnection, ARadioDisconnectOrSilenceIsReportedOnce)
{
    {
        // Each case has its own scope, so this radio and manager are gone before the second case
        // counts timers.
        Session s(clock());
        ASSERT_TRUE(s.connect());
        s.radio.sendDisconnect(Radio::civ);
        ASSERT_TRUE(waitUntil([&] { return s.delegate->count(Event::disconnected) == 1; }));
        EXPECT_EQ(s.delegate->first(Event::disconnected)->error->localizedDescription(),
                  "The radio closed the connection");
        // The Disconnect came on the CI-V port only, yet the control transport must close as well:
        // losing one stream ends the whole connection.
        ASSERT_TRUE(waitUntil([&] { return !s.transport->connected(); }));
        s.radio.sendDisconnect(Radio::control);
        s.clock.advance(30);
        testsupport::drainEvents();
        // These are connected and one disconnected. The radio's second Disconnect, on the control
        // port, and the later silence add nothing.
        EXPECT_EQ(s.delegate->events.size(), 2);
        EXPECT_FALSE(s.manager->sendCIV(hex("fefe98e003fd")));
    }
    {
        Session s(clock());
        ASSERT_TRUE(s.connect());
        // The pings arrive 5 s in and restart the silence count on both streams. After 9.9 s more,
        // about 15 s in all, the connection still stands; 0.2 s later the radio has been silent
        // for 10.1 s and it ends.
        s.clock.advance(5);
        ASSERT_TRUE(s.sync(Radio::control));
        ASSERT_TRUE(s.sync(Radio::civ));
        s.clock.advance(9.9);
        testsupport::drainEvents();
        EXPECT_EQ(s.delegate->count(Event::disconnected), 0) << "pings keep it alive";
        s.clock.advance(0.2);
        ASSERT_EQ(s.delegate->count(Event::disconnected), 1);
        EXPECT_EQ(s.delegate->first(Event::disconnected)->error->localizedDescription(),
                  "The radio sent nothing for 10 s");
        s.clock.advance(30);
        EXPECT_EQ(s.delegate->count(Event::disconnected), 1);
        EXPECT_EQ(s.clock.activeTimerCount(), 0);
    }
}

TEST_F(LanConnection, AStalledHandshakeFailsAfterItsTimeOut)
{
    Session s(clock());
    s.radio.stopAfterPresence = true;
    s.start();
    s.clock.advance(0.5);
    ASSERT_TRUE(waitUntil([&] { return s.radio.count(Radio::control, 6, 16) == 1; }));
    // 14.9 s after the presence step nothing has been reported, and at 15.1 s the failure comes.
    // The 10 s silence limit evidently does not end a handshake earlier.
    s.clock.advance(14.9);
    testsupport::drainEvents();
    EXPECT_TRUE(s.delegate->events.isEmpty());
    s.clock.advance(0.2);
    ASSERT_EQ(s.delegate->events.size(), 1);
    EXPECT_EQ(s.delegate->events.first().kind, Event::failed);
    EXPECT_EQ(s.delegate->events.first().error->localizedDescription(), "Failed to connect to device");
}

TEST_F(LanConnection, AFailedPortReservationOrUnsendableRequestFailsAtOnce)
{
    {
        // An empty result means that no local port could be reserved. The reserver is global, so
        // the previous one is kept and put back for the tests that follow.
        const PortReserver previous = setPortReserver([] { return std::optional<quint16>(); });
        Session s(clock());
        s.start();
        s.clock.advance(0.5);
        ASSERT_TRUE(waitUntil([&] { return s.ended(); }));
        setPortReserver(previous);
        EXPECT_EQ(s.delegate->events.first().error->localizedDescription(), "Failed to connect to device");
        // The failure comes after the login, so the stream still sends its Disconnect, and it is
        // the last write.
        EXPECT_EQ(s.transport->sent.last().bytes.mid(4, 2), hex("0500")) << "a Disconnect, no connection request";
        for (const auto& w : s.transport->sent)
            EXPECT_NE(w.bytes.size(), 144);
    }
    {
        Session s(clock());
        s.start();
        // Matches the login by its size, so the presence query and IsReady still go out and the
        // handshake fails at exactly this write.
        s.transport->refuse = [](const QByteArray& b) { return b.size() == 128; };
        s.clock.advance(0.5);
        ASSERT_TRUE(waitUntil([&] { return s.ended(); }));
        ASSERT_EQ(s.delegate->events.size(), 1);
        EXPECT_EQ(s.delegate->events.first().error->localizedDescription(), "Failed to connect to device");
    }
}

// ---- other senders and bad input ----

TEST_F(LanConnection, OnlyTheRadiosOwnDatagramsCount)
{
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.ICOMLan.debug=true"));
    DiagnosticCapture log;
    Session s(clock());
    ASSERT_TRUE(s.connect());

    // Another sender id on a port the radio uses: a Disconnect and a CI-V frame are dropped.
    const quint32 radioID = s.radio.radioID;
    const quint32 civID = s.radio.civRadioID;
    // The packets come from the right address and port, and only the sender id is wrong, so the id
    // check alone has to drop them.
    s.radio.radioID = 0x01020304;
    s.radio.civRadioID = 0x01020304;
    s.radio.sendDisconnect(Radio::control);
    s.radio.sendCivFrame(hex("fefee098fbfd"));
    // The real ids have to be back before the pings below, because a ping with the wrong id would
    // be dropped and sync() would never see an answer.
    s.radio.radioID = radioID;
    s.radio.civRadioID = civID;
    ASSERT_TRUE(s.sync(Radio::control));
    ASSERT_TRUE(s.sync(Radio::civ));
    // One line for each port: the Disconnect on control and the frame on CI-V.
    EXPECT_EQ(log.count("from sender id 01020304"), 2);

    // A second socket of this machine sending to the program's CI-V port reaches nothing.
    QUdpSocket intruder;
    ASSERT_TRUE(intruder.bind(QHostAddress::LocalHost, 0));
    const auto civTransport = std::dynamic_pointer_cast<DeviceNetworkTransport>(s.manager->civStream()->transport());
    ASSERT_TRUE(civTransport);
    // The reverse case: the header and sender id are the radio's own and the packet is well
    // formed, 21 bytes and a 6-byte frame making 27. Only the sending socket differs.
    QByteArray forged = s.radio.header(Radio::civ, 27, 0, 9);
    forged[16] = char(0xC1);
    forged[17] = 6;
    forged.replace(21, 6, hex("fefee0980300"));
    sockaddr_storage local{};
    socklen_t len = sizeof local;
    // The program's local port is asked from the operating system through the socket's descriptor.
    // It comes in network byte order, hence ntohs.
    ASSERT_EQ(::getsockname(int(civTransport->socketDescriptor()), reinterpret_cast<sockaddr*>(&local), &len), 0);
    const quint16 programPort = ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
    intruder.writeDatagram(forged, QHostAddress::LocalHost, programPort);
    // A genuine frame follows the forged one with different bytes. Receiving exactly this one, and
    // no second after the ping, shows that the forged frame was dropped and not merely late.
    s.radio.sendCivFrame(hex("fefee098fafd"));
    ASSERT_TRUE(waitUntil([&] { return s.delegate->count(Event::received) == 1; }));
    EXPECT_EQ(s.delegate->first(Event::received)->data, hex("fefee098fafd"));
    ASSERT_TRUE(s.sync(Radio::civ));
    EXPECT_EQ(s.delegate->count(Event::received), 1);
    EXPECT_EQ(s.manager->state(), LanManager::State::connected);
    EXPECT_EQ(s.delegate->events.size(), 2);
    // Filter rules hold for the whole process, so they are set back before other tests run.
    QLoggingCategory::setFilterRules(QString());
}

TEST_F(LanConnection, GarbledTruncatedAndOversizedDatagramsAreDropped)
{
    DiagnosticCapture log;
    Session s(clock());
    ASSERT_TRUE(s.connect());
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(72);
    for (const Radio::Port port : {Radio::control, Radio::civ}) {
        QList<QByteArray> bad;
        for (int i = 0; i < 40; ++i) {
            // Lengths run from 0 to 199, so some datagrams are shorter than the 16-byte header.
            QByteArray b(int(random() % 200), '\0');
            for (char& c : b)
                c = char(random());
            if (i % 2 == 0 && b.size() >= 16) // half from the radio's own id, to reach the parsers
            {
                // Any type but Disconnect, which a radio may send to close the stream.
                const quint16 type = quint16(random() % 9);
                b.replace(0, 16, s.radio.header(port, quint32(b.size()), type == 5 ? 0 : type, 3));
            }
            bad << b;
        }
        // The two smallest edges: nothing at all, and one byte less than a header.
        bad << QByteArray() << s.radio.header(port, 16, 0, 0).left(15);
        QByteArray civ = s.radio.header(port, 27, 0, 5);
        civ[16] = char(0xC1);
        civ[17] = 6;
        // The header announces 27 bytes and the frame length says 6, but two bytes are cut off.
        // Trusting either number would read past the end.
        bad << civ.left(25);                                         // truncated CI-V
        bad << s.radio.header(port, 96, 0, 5).left(60);               // truncated login answer
        bad << s.radio.header(port, 2000, 0, 5) + QByteArray(3000, 'x'); // oversized
        QByteArray retransmit = s.radio.header(port, 24, 1, 0);
        bad << retransmit.left(20);
        for (const QByteArray& b : bad)
            s.radio.sendRaw(port, b);
        // The ping comes after all the bad datagrams, so its answer shows both that they were read
        // and that the stream still works.
        ASSERT_TRUE(s.sync(port));
    }
    EXPECT_EQ(s.manager->state(), LanManager::State::connected);
    EXPECT_EQ(s.delegate->events.size(), 1);
    // Only some lines are asked for, since how many datagrams reach which message depends on the
    // random bytes.
    EXPECT_GT(log.count("Unexpected packet") + log.count("Unknown packet"), 0);
    // Still carrying frames.
    ASSERT_TRUE(s.manager->sendCIV(hex("fefe98e003fd")));
    ASSERT_TRUE(waitUntil([&] { return s.delegate->count(Event::received) == 1; }));
}

TEST_F(LanConnection, ThePasswordAppearsInNoLogLine)
{
    // Debug output is switched on for both the streams and the transport, because these are the
    // messages that could print packet contents.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.ICOMLan.debug=true\nquorvel.transport.debug=true"));
    DiagnosticCapture log;
    Session s(clock());
    ASSERT_TRUE(s.connect());
    ASSERT_TRUE(s.manager->disconnect(std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return s.radio.count(Radio::control, 5, 16) == 1; }));
    testsupport::drainEvents();
    QLoggingCategory::setFilterRules(QString());

    const QByteArray encoded = *encodeCredential(kPassword, testTable());
    // The first and last characters of the list text are removed, so the bytes are also found in
    // the middle of a longer dump, such as that of a whole packet.
    const QString encodedList = byteListText(encoded).mid(1).chopped(1);
    // The first four encoded bytes are searched for as well, to catch a dump that was cut short
    // inside the password.
    const QString encodedHead = byteListText(encoded.left(4)).mid(1).chopped(1);
    // With an empty capture the loop below would pass without checking anything, so enough lines
    // must have been recorded first.
    ASSERT_GT(log.captured().size(), 20);
    for (const QString& line : log.captured()) {
        EXPECT_FALSE(line.contains(kPassword)) << qPrintable(line);
        EXPECT_FALSE(line.contains(encodedList)) << qPrintable(line);
        EXPECT_FALSE(line.contains(encodedHead)) << qPrintable(line);
        EXPECT_FALSE(line.contains(QString::fromLatin1(encoded.toHex()))) << qPrintable(line);
    }
    int sensitive = 0;
    for (const auto& w : s.transport->sent) {
        // The login and the connection request carry encoded credentials. The flag must be set on
        // exactly these two, since marking others would hide harmless packets from the log.
        const bool secret = w.bytes.size() == 128 || w.bytes.size() == 144;
        EXPECT_EQ(w.sensitive, secret);
        sensitive += w.sensitive ? 1 : 0;
    }
    EXPECT_EQ(sensitive, 2);
    EXPECT_EQ(log.count("Control Stream sending login packet (128 bytes)"), 1);
    EXPECT_EQ(log.count("Control Stream sending connection packet (144 bytes)"), 1);
    EXPECT_EQ(log.count("Sent data: 128 bytes"), 1);
}

// ---- the rig end to end ----

TEST_F(LanConnection, AnIC7610RigConnectsReadsItsFrequencyAndDisconnects)
{
    InMemorySecretStore secrets;
    SecretStore::setShared(&secrets);
    secrets.writeSecret(QStringLiteral("Radio1LanPassword"), kPassword, [](bool, const QLError&) {});
    Radio radio;
    ASSERT_TRUE(radio.ok());
    // The password is left empty here and filled from the secret store below, before the settings
    // are given to the rig.
    NetworkUdpSettings udp = NetworkUdpSettings::make(QStringLiteral("127.0.0.1"), radio.controlPort(),
                                                      QStringLiteral("op-user"), std::nullopt, false, true, false,
                                                      std::nullopt, std::nullopt, true);
    secrets.readSecret(QStringLiteral("Radio1LanPassword"), [&](const SecretResult& r) { udp.password = r.secret; });
    // This also shows that the in-memory store calls back before readSecret() returns; nothing
    // waits for it.
    ASSERT_EQ(udp.password, kPassword);

    const auto rig = CIV::ICOMRig::create(QStringLiteral("IC-7610"));
    ASSERT_TRUE(rig);
    auto* lan = dynamic_cast<CIV::ICOMLanEnabledRig*>(rig.get());
    ASSERT_TRUE(lan);
    lan->setHostID(QStringLiteral("QuorvelLogger"));
    rig->setTransportSettings(DeviceTransportType(udp));
    QList<bool> connectedEvents;
    int disconnectedEvents = 0;
    rig->addEventHandler(DeviceTransportEvent::connected,
                         [&](const ConnectableEventInfo& e) { connectedEvents << e.success; });
    rig->addEventHandler(DeviceTransportEvent::disconnected, [&](const ConnectableEventInfo&) { ++disconnectedEvents; });
    ASSERT_TRUE(rig->connect());
    ASSERT_TRUE(dynamic_cast<ICOMLan::LanManager*>(lan->lanManager())) << "the program's own manager";
    auto* manager = static_cast<ICOMLan::LanManager*>(lan->lanManager());
    ASSERT_TRUE(waitUntil([&] { return manager->controlStream().presenceTimerRunning(); }));
    // The same two half-second steps as Session::connect(), one for each stream's presence query,
    // but driven through the rig's own manager.
    clock().advance(0.5);
    ASSERT_TRUE(waitUntil([&] { return manager->civStream() && manager->civStream()->presenceTimerRunning(); }));
    clock().advance(0.5);
    ASSERT_TRUE(waitUntil([&] { return !connectedEvents.isEmpty(); }));
    EXPECT_EQ(connectedEvents, QList<bool>{true});
    EXPECT_EQ(rig->availability(), ConnectedStatus::connected);

    std::shared_ptr<CIV::Commands::ReadOpFrequency> answer;
    bool done = false;
    ASSERT_TRUE(rig->sendCommand<CIV::Commands::ReadOpFrequency>(
        std::make_shared<CIV::Commands::ReadOpFrequency>(),
        [&](const std::shared_ptr<CIV::Commands::ReadOpFrequency>& r, bool ok) {
            answer = r;
            done = ok;
        }));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(answer);
    // The scripted reply holds the digits in pairs with the lowest first: 00 40 07 14 00, read
    // from the last byte to the first, is 0014074000, so 14074000 Hz.
    EXPECT_EQ(answer->value<"frequency">(), CIV::Frequency{14074000});
    // The first frame the radio saw is this read, so connecting sent no CI-V command of its own.
    EXPECT_EQ(radio.civFrames().first(), hex("fefe98e003fd"));

    const int civBefore = int(radio.receivedOn(Radio::civ).size());
    EXPECT_TRUE(rig->disconnect());
    EXPECT_EQ(disconnectedEvents, 1);
    EXPECT_EQ(rig->availability(), ConnectedStatus::disconnected);
    ASSERT_TRUE(waitUntil([&] { return radio.count(Radio::control, 5, 16) == 1; }));
    // The two new packets are the close and the Disconnect, the same farewell that the manager's
    // own test checks.
    ASSERT_TRUE(waitUntil([&] { return int(radio.receivedOn(Radio::civ).size()) == civBefore + 2; }));
    const auto civ = radio.receivedOn(Radio::civ);
    EXPECT_EQ(civ.at(civBefore).bytes.size(), 22);
    EXPECT_EQ(civ.at(civBefore + 1).type(), 5);
    EXPECT_EQ(tokens(radio.receivedOn(Radio::control), 1), 1);

    // Connecting again makes a new connection on the same transport; the end of the last one
    // is not taken for the end of the new one.
    ASSERT_TRUE(rig->connect());
    // The manager is fetched anew, because the pointer from before belongs to the connection that
    // has ended.
    auto* again = static_cast<ICOMLan::LanManager*>(lan->lanManager());
    ASSERT_TRUE(again);
    ASSERT_TRUE(waitUntil([&] { return again->controlStream().presenceTimerRunning(); }));
    clock().advance(0.5);
    ASSERT_TRUE(waitUntil([&] { return again->civStream() && again->civStream()->presenceTimerRunning(); }));
    clock().advance(0.5);
    ASSERT_TRUE(waitUntil([&] { return connectedEvents.size() == 2; }));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments;
    // the one-element list above needs none.
    EXPECT_EQ(connectedEvents, (QList<bool>{true, true}));
    EXPECT_EQ(disconnectedEvents, 1);
    EXPECT_TRUE(rig->disconnect());
    EXPECT_EQ(disconnectedEvents, 2);
    // The store is a local object and the shared pointer outlives it, so the pointer is cleared
    // before the function returns.
    SecretStore::setShared(nullptr);
}

} // namespace
