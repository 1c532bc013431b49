// The package's Elecraft rigs against a scripted K4 on loopback TCP (its text protocol from the
// command table; its panadapter port one above), with a hand-moved clock for the heartbeat
// and a recording beep; the KAT500 tuner's identity.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QLoggingCategory>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include "DevicesTestSupport.h"
#include "devices/DeviceRegistry.h"
#include "devices/elecraft/ElecraftRig.h"
#include "devices/elecraft/Tuner.h"
#include "platform/SystemBeep.h"
#include "radio/k4/K4TestSupport.h"
#include "support/FakeClock.h"

namespace {
using devicetest::DiagnosticCapture;
using radiopeers::TcpCatPeer;
using testsupport::drainEvents;
using testsupport::waitUntil;

// Replaces the program's beep with a counter for its lifetime. The installed lambda holds this
// object's address, so the destructor must put the earlier sounder back before the counter goes
// away.
struct Beeps {
    Beeps() { previous = SystemBeep::setSounder([this] { ++count; }); }
    ~Beeps() { SystemBeep::setSounder(previous); }
    int count = 0;
    SystemBeep::Sounder previous;
};

// The K4's CAT port on P (the scripted text protocol) and its panadapter port on P + 1.
struct FakeK4 {
    std::unique_ptr<TcpCatPeer> cat;
    QTcpServer panadapter;
    // A QPointer turns null when the socket is deleted, so a closed client is not mistaken for a
    // usable one.
    QPointer<QTcpSocket> panClient;
    // Collects the bytes of every client since construction and is not cleared here, so tests
    // compare total sizes or look at the tail.
    QByteArray panReceived;

    // Looks for two neighbouring free ports. The CAT peer gets its port first, and if the port
    // above it is taken, the next attempt starts over with a new peer, up to 50 times.
    FakeK4()
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            cat = std::make_unique<TcpCatPeer>();
            // Port 65535 is refused because adding one would wrap to 0 in 16 bits, and listening
            // on 0 means any free port, not the neighbouring one.
            if (cat->port() != 0 && cat->port() < 65535
                && panadapter.listen(QHostAddress(QStringLiteral("127.0.0.1")), quint16(cat->port() + 1)))
                break;
        }
        k4test::k4StateModel(*cat);
        // The rig is expected to cut this answer down to the version "01.23". The two steps below
        // differ, 1 and 2, so a mix-up of the VFOs would show.
        cat->defineValue("RV", ".R-01.23");
        cat->defineValue("VT", "1");
        cat->defineValue("VT$", "2");
        QObject::connect(&panadapter, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the loop takes them all;
            // panClient ends up as the latest.
            while (QTcpSocket* s = panadapter.nextPendingConnection()) {
                panClient = s;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { panReceived += s->readAll(); });
            }
        });
    }
    quint16 port() const { return cat->port(); }
    NetworkTcpSettings settings() const
    {
        return NetworkTcpSettings::make(QStringLiteral("127.0.0.1"), port(), std::nullopt, std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, true);
    }
    void sendPackets(const QByteArray& bytes)
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // with the failure recorded.
        ASSERT_TRUE(panClient);
        // Bytes go out as one write, so several packets joined by the caller can reach the rig in
        // a single chunk.
        panClient->write(bytes);
        panClient->flush();
    }
};

class Sink : public K4PanadapterSubscriber {
public:
    void handle(const K4PanadapterData& d) override { got.append(d); }
    QList<K4PanadapterData> got;
};

class ElecraftRigTest : public ::testing::Test {
protected:
    // Tests wait on debug lines of this category, so they must be switched on before a rig logs
    // anything. The hand-moved clock is also installed before any rig exists, so heartbeats follow
    // it from the start.
    void SetUp() override
    {
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.device.debug=true"));
        Clock::setShared(&clock);
    }
    void TearDown() override
    {
        // Order matters: disconnect while the rigs still exist, deliver the resulting events,
        // release the rigs, then deliver what their release has queued. The shared clock is
        // withdrawn only after that, since it is a member of this fixture and must not stay
        // installed once the fixture is gone.
        for (auto& r : rigs)
            r->disconnect();
        drainEvents();
        rigs.clear();
        drainEvents();
        Clock::setShared(nullptr);
        QLoggingCategory::setFilterRules(QString());
    }
    // Returns once the rig is connected and the fake radio has heard the seven commands RV, FA,
    // FB, VT, VT$, OM and AI5. The answers may still be on their way, so a test that depends on
    // them waits for them itself. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    std::shared_ptr<ElecraftK4> connectedK4()
    {
        auto rig = std::make_shared<ElecraftK4>();
        rigs.push_back(rig);
        rig->setTransportSettings(DeviceTransportType(k4.settings()));
        EXPECT_TRUE(rig->connect());
        EXPECT_TRUE(waitUntil([&] { return rig->availability() == ConnectedStatus::connected; }));
        EXPECT_TRUE(k4.cat->waitForHeard(7)); // the opening block
        return rig;
    }
    // The radio says something and the rig has read it all.
    void answer(const std::shared_ptr<ElecraftRig>& rig, const QByteArray& bytes, const std::function<bool()>& done)
    {
        // The condition must describe a state that only the new bytes can bring about; one that
        // already holds would end the wait before they are read.
        k4.cat->send(bytes);
        EXPECT_TRUE(waitUntil(done)) << bytes.constData();
    }

    // Members are destroyed in reverse order, so the clock, the peer and the beep counter outlive
    // the rigs declared last.
    FakeClock clock;
    FakeK4 k4;
    Beeps beeps;
    // The test body's own pointers are gone by TearDown, so this list is what keeps the rigs alive
    // until they are disconnected there.
    std::vector<std::shared_ptr<ElecraftRig>> rigs;
};

// ---- connection, heartbeat, automatic reports ----

TEST_F(ElecraftRigTest, OpensWithOneQueryBlockThenBeatsEveryFiveSeconds)
{
    DiagnosticCapture diag;
    auto rig = connectedK4();
    EXPECT_TRUE(k4.cat->received.startsWith("RV;FA;FB;VT;VT$;OM;AI5;")) << k4.cat->received.constData();
    EXPECT_TRUE(rig->heartbeatRunning());
    // The answers to the opening block.
    ASSERT_TRUE(waitUntil([&] { return rig->frequencyStepVFOB().has_value() && rig->properties().firmwareVersion; }));
    EXPECT_EQ(rig->frequencyVFOA(), 14025000);
    EXPECT_EQ(rig->frequencyVFOB(), 14030000);
    EXPECT_EQ(rig->frequencyStepVFOA(), 1);
    EXPECT_EQ(rig->frequencyStepVFOB(), 2);
    EXPECT_EQ(rig->properties().firmwareVersion, QStringLiteral("01.23"));
    EXPECT_EQ(k4.cat->state.value("AI"), "5");

    // 4.9 s must add no byte at all; the further 0.1 s reaches the five-second period and must add
    // exactly one beat.
    const qsizetype before = k4.cat->received.size();
    clock.advance(4.9);
    drainEvents();
    EXPECT_EQ(k4.cat->received.size(), before);
    clock.advance(0.1);
    ASSERT_TRUE(k4.cat->waitForReceived("K41;ID;"));
    EXPECT_EQ(k4.cat->received.mid(before), "K41;ID;");
    ASSERT_TRUE(waitUntil([&] { return diag.contains("⬅️ ❤️"); }));
    clock.advance(5.0);
    // Another full period brings the total to two, which shows that the timer repeats and is not a
    // single shot.
    ASSERT_TRUE(waitUntil([&] { return k4.cat->received.count("K41;ID;") == 2; }));
}

TEST_F(ElecraftRigTest, AutoInfoLevelsOutsideZeroToFiveAreRefusedAndNothingIsSent)
{
    auto rig = connectedK4();
    const QByteArray before = k4.cat->received;
    // 6 and -1 lie directly outside the two ends of the range; 1000 is far beyond it.
    for (qint64 level : {6, -1, 1000}) {
        DiagnosticCapture diag;
        rig->setAutoInfo(level);
        EXPECT_TRUE(diag.contains(QStringLiteral("Invalid AI level: %1").arg(level))) << level;
    }
    // ID; serves as a marker. Bytes on one TCP connection keep their order, so anything sent by
    // the refused calls would stand before it in the received text.
    ASSERT_TRUE(rig->send("ID;"));
    ASSERT_TRUE(k4.cat->waitForReceived(before + "ID;"));
    EXPECT_EQ(k4.cat->received, before + "ID;");

    // Level 5 is valid, so the refusal here comes from the missing connection alone.
    auto idle = std::make_shared<ElecraftKX2>();
    DiagnosticCapture diag;
    idle->setAutoInfo(5);
    EXPECT_TRUE(diag.contains("Cannot enable AutoInfo. Transport isn't connected"));
}

// ---- answers ----

TEST_F(ElecraftRigTest, AnswersSetVfosAndStepsInOrderWhateverTheirChunking)
{
    auto rig = connectedK4();
    // VT$ is asked after both frequencies, so once its answer is in, no late opening answer can
    // overwrite the values set below.
    ASSERT_TRUE(waitUntil([&] { return rig->frequencyStepVFOB().has_value(); }));
    {
        DiagnosticCapture diag;
        // Waiting for the second answer is enough for both, because they are read in the order
        // sent.
        answer(rig, "FA00014060000;FB00007000000;", [&] { return rig->frequencyVFOB() == 7000000; });
        EXPECT_EQ(rig->frequencyVFOA(), 14060000);
        const QStringList lines = diag.captured();
        const auto a = lines.indexOf(QRegularExpression("FREQ_A = 14060000"));
        const auto b = lines.indexOf(QRegularExpression("FREQ_B = 7000000"));
        // indexOf gives -1 when nothing matches; without this check a missing A line would let the
        // order test below pass.
        ASSERT_GE(a, 0);
        EXPECT_GT(b, a);
    }
    {
        DiagnosticCapture diag;
        // Nine bytes without a terminator must stay pending. The rest, "0000;", completes
        // FA00014060000.
        answer(rig, "FA0001406", [&] { return rig->respParser().pending() == 9; });
        EXPECT_EQ(rig->frequencyVFOA(), 14060000);
        answer(rig, "0000;", [&] { return rig->respParser().pending() == 0; });
        EXPECT_EQ(rig->frequencyVFOA(), 14060000);
        // The frequency is the same as before, so the single log line is what proves that the
        // joined answer was handled, and handled once.
        EXPECT_EQ(diag.count("FREQ_A = "), 1);
    }
    // VT$ comes last, so its step being 5 means that VT3 was read too.
    answer(rig, "VT3;VT$5;", [&] { return rig->frequencyStepVFOB() == 5; });
    EXPECT_EQ(rig->frequencyStepVFOA(), 3);
    // A step answer with nothing after its name leaves the step absent.
    answer(rig, "VT;VT$;", [&] { return !rig->frequencyStepVFOB(); });
    EXPECT_FALSE(rig->frequencyStepVFOA());
    // A frequency that is not a number leaves it absent.
    answer(rig, "FA 14060000;", [&] { return !rig->frequencyVFOA(); });
}

TEST_F(ElecraftRigTest, OptionListNamesTheModel)
{
    struct Case {
        QByteArray options;
        QString model; // empty: the name stays and a line is logged
    };
    // The first three rows differ only in the S and H places: both present gives K4HD, S alone
    // gives K4D, neither gives K4. The KX2 and KX3 rows end in 01 and 02, and the trailing X of
    // the last row fits no model.
    const Case cases[] = {
        {"OMAPXSHML14---", "K4HD"}, {"OMAPXS-ML14---", "K4D"},  {"OMAPX--ML14---", "K4"}, {"OMAPXSHML1----", "K3"},
        {"OMAPXSHML1-R--", "K3S"},  {"OM4---SH----01", "KX2"},  {"OMAP---------02", "KX3"}, {"OMAPXSHML14--X", ""},
    };
    auto rig = connectedK4();
    for (const Case& c : cases) {
        DiagnosticCapture diag;
        // Resets the name so that the result of the previous row cannot pass for this one, and so
        // that the undetermined row has a known name to keep.
        rig->setModel(QStringLiteral("K4"));
        answer(rig, c.options + ';', [&] { return diag.contains("Options: " + QString::fromLatin1(c.options)); });
        if (c.model.isEmpty()) {
            EXPECT_EQ(rig->model(), "K4") << c.options.constData();
            EXPECT_TRUE(diag.contains("Unable to determine Elecraft model from options " + QString::fromLatin1(c.options)));
        } else {
            EXPECT_EQ(rig->model(), c.model) << c.options.constData();
        }
    }
}

TEST_F(ElecraftRigTest, UnknownAnswersAreLoggedEachWithOneBeepPerConnection)
{
    auto rig = connectedK4();
    DiagnosticCapture diag;
    answer(rig, "XX;PC050;XX1;", [&] { return diag.count("Unsupported command: ") == 3; });
    EXPECT_TRUE(diag.contains("Unsupported command: XX"));
    EXPECT_TRUE(diag.contains("Unsupported command: PC050"));
    // Three unknown answers gave three log lines, yet the beep sounded once.
    EXPECT_EQ(beeps.count, 1);
    // Non-UTF-8 bytes are dropped whole with their bytes logged.
    answer(rig, QByteArray("FA\xff\xfe;FB00003500000;", 19), [&] { return rig->frequencyVFOB() == 3500000; });
    // The logged bytes include the terminator 0x3b. Only this answer is lost: the FB answer right
    // behind it, in the same chunk, was still read as 3500000.
    EXPECT_TRUE(diag.contains("Unable to encode UTF8 from device data: [0x46, 0x41, 0xff, 0xfe, 0x3b]"));
    EXPECT_EQ(rig->respParser().pending(), 0);
}

TEST_F(ElecraftRigTest, AnAnswerThatNeverEndsIsCutAtTheFramersCapAndTheNextOneIsRead)
{
    auto rig = connectedK4();
    // The opening answers must be in first, so that the frequency awaited below can only come from
    // this test.
    ASSERT_TRUE(waitUntil([&] { return rig->frequencyStepVFOB().has_value(); }));
    DiagnosticCapture diag;
    // The run of 20000 bytes has to be longer than the framer's cap, or it would be handled as one
    // ordinary unknown answer and beep.
    k4.cat->send(QByteArray(20000, 'Z') + ';');
    answer(rig, "FA00007010000;", [&] { return rig->frequencyVFOA() == 7010000; });
    EXPECT_LE(rig->respParser().pending(), ReplyFramer::kDefaultCap);
    EXPECT_EQ(beeps.count, 0); // the overlong answer was dropped, not dispatched
}

// ---- knob ----

TEST_F(ElecraftRigTest, KnobStepsTheVfoByTheReportedStepOnlyWithinElevenDigits)
{
    {
        // A rig that was not connected has neither a frequency nor a step, so there is nothing to
        // add the ticks to.
        auto fresh = std::make_shared<ElecraftK4>();
        DiagnosticCapture diag;
        EXPECT_FALSE(fresh->turnKnob(3, DeviceKnobType::VFOA));
        EXPECT_TRUE(diag.contains("Trying to turn knob, but haven't received VFOA info from the rig"));
        EXPECT_FALSE(fresh->turnKnob(3, DeviceKnobType::VFOB));
        EXPECT_TRUE(diag.contains("Trying to turn knob, but haven't received VFOB info from the rig"));
    }
    auto rig = connectedK4();
    // VT$9 is the last of the four answers, so both VFOs have their new frequency and step once it
    // is read.
    answer(rig, "FA00014060000;VT1;FB00007000000;VT$9;", [&] { return rig->frequencyStepVFOB() == 9; });
    const qsizetype before = k4.cat->received.size();
    EXPECT_TRUE(rig->turnKnob(3, DeviceKnobType::VFOA));
    // 3 ticks of step 1 give 14060003. The new value is in place when turnKnob returns, without
    // waiting for the radio to confirm it.
    EXPECT_EQ(rig->frequencyVFOA(), 14060003);
    EXPECT_TRUE(rig->turnKnob(-2, DeviceKnobType::VFOB));
    // For B, -2 ticks of step 9 take 18 from 7000000 and leave 6999982, sent padded with zeros to
    // eleven digits.
    ASSERT_TRUE(k4.cat->waitForReceived("FA00014060003;FB00006999982;"));
    EXPECT_EQ(k4.cat->received.mid(before), "FA00014060003;FB00006999982;");

    struct Case {
        QByteArray answers;
        int ticks;
    };
    // Both ends of the range: 1 - 9 = -8 falls below zero, and 99999999999 + 1 needs a twelfth
    // digit.
    for (const Case& c : {Case{"FA00000000001;VT9;", -1}, Case{"FA99999999999;VT1;", 1}}) {
        answer(rig, c.answers, [&] { return rig->frequencyVFOA() == (c.ticks < 0 ? 1 : 99999999999LL); });
        DiagnosticCapture diag;
        EXPECT_FALSE(rig->turnKnob(c.ticks, DeviceKnobType::VFOA)) << c.answers.constData();
        EXPECT_TRUE(diag.contains("which the radio cannot take"));
    }
    for (DeviceKnobType other : {DeviceKnobType::RITXIT, DeviceKnobType::Default, DeviceKnobType::Unknown}) {
        DiagnosticCapture diag;
        // Each refused turn beeps, unlike unknown answers, which beep once per connection; hence
        // the count is compared before and after each turn.
        const int beepsBefore = beeps.count;
        EXPECT_FALSE(rig->turnKnob(1, other));
        EXPECT_TRUE(diag.contains("Unsupported knob type for Elecraft K4: " + deviceKnobTypeText(other)));
        EXPECT_EQ(beeps.count, beepsBefore + 1);
    }
    // The marker command proves that none of the refused turns sent anything. The clock is not
    // moved in this test, so no heartbeat can slip in between.
    rig->send("ID;");
    ASSERT_TRUE(k4.cat->waitForReceived("FA00014060003;FB00006999982;ID;"));
    EXPECT_EQ(k4.cat->received.mid(before), "FA00014060003;FB00006999982;ID;");
}

// ---- disconnection and the panadapter ----

TEST_F(ElecraftRigTest, DisconnectStopsTheBeatClearsTheVersionDropsThePanadapterAndKeepsTheVfos)
{
    auto rig = connectedK4();
    ASSERT_TRUE(waitUntil([&] { return rig->properties().firmwareVersion && rig->frequencyStepVFOB(); }));
    ASSERT_TRUE(rig->panadapter());
    // A weak pointer watches the panadapter without keeping it alive; a shared one would make the
    // expiry check below fail.
    std::weak_ptr<K4Panadapter> pan = rig->panadapter();
    // Waits for a live panadapter connection, so the disconnect really has one to tear down.
    ASSERT_TRUE(waitUntil([&] { return k4.panClient && k4.panClient->state() == QAbstractSocket::ConnectedState; }));

    DiagnosticCapture diag;
    rig->disconnect();
    ASSERT_TRUE(waitUntil([&] { return diag.contains("Elecraft K4 disconnected"); }));
    EXPECT_EQ(rig->availability(), ConnectedStatus::disconnected);
    EXPECT_FALSE(rig->properties().firmwareVersion);
    EXPECT_FALSE(rig->heartbeatRunning());
    EXPECT_FALSE(rig->panadapter());
    // Events still queued may hold the last references, so they are run before the pointer is
    // checked.
    drainEvents();
    EXPECT_TRUE(pan.expired());
    // Frequency and step survive the disconnect, while the firmware version is cleared.
    EXPECT_EQ(rig->frequencyVFOA(), 14025000);
    EXPECT_EQ(rig->frequencyStepVFOA(), 1);

    // Connected again: one timer, beating once per five seconds, and a new panadapter.
    k4.panClient = nullptr;
    ASSERT_TRUE(rig->connect());
    ASSERT_TRUE(waitUntil([&] { return rig->availability() == ConnectedStatus::connected && rig->panadapter(); }));
    // Counted relative to the beats so far, as the peer's text goes on growing over the whole
    // test.
    const qsizetype beats = k4.cat->received.count("K41;ID;");
    clock.advance(5.0);
    ASSERT_TRUE(waitUntil([&] { return k4.cat->received.count("K41;ID;") == beats + 1; }));
    // Gives a leftover second timer the chance to show its beat; the exact count after it would
    // then be one too high.
    drainEvents();
    EXPECT_EQ(k4.cat->received.count("K41;ID;"), beats + 1);
}

TEST_F(ElecraftRigTest, ThePanadapterRidesOnTheNextPortAndAnnouncesTheWantedStreams)
{
    auto rig = connectedK4();
    ASSERT_TRUE(rig->panadapter());
    auto pan = rig->panadapter();
    EXPECT_EQ(pan->parent(), rig);
    EXPECT_EQ(pan->transportSettings().tcpSettings()->ipPort, k4.port() + 1);
    EXPECT_EQ(pan->transportSettings().tcpSettings()->ipAddr, "127.0.0.1");
    EXPECT_EQ(pan->model(), "K4 Panadapter");
    EXPECT_EQ(pan->deviceType(), DeviceType::Panadapter);
    // One status is eight bytes: four groups of a stream letter and 0 or 1. The totals 16, 24 and
    // 32 further down therefore mean the second, third and fourth status.
    ASSERT_TRUE(waitUntil([&] { return k4.panReceived.size() == 8; }));

    // The groups of one status, as a set: the order of the streams is no promise.
    const auto lastStatus = [&] {
        // Reads the last eight bytes, which line up with a status only when whole ones have
        // arrived; callers wait for a multiple of eight first.
        const QByteArray s = k4.panReceived.right(8);
        QSet<QByteArray> groups;
        for (int i = 0; i < 8; i += 2)
            groups.insert(s.mid(i, 2));
        return groups;
    };
    EXPECT_EQ(lastStatus(), (QSet<QByteArray>{"A0", "B0", "Y0", "Z0"}));

    auto sink = std::make_shared<Sink>();
    pan->addSubscriber(sink, K4PanadapterStreamType::MainPanA);
    ASSERT_TRUE(waitUntil([&] { return k4.panReceived.size() == 16; }));
    EXPECT_EQ(lastStatus(), (QSet<QByteArray>{"A1", "B0", "Y0", "Z0"}));
    // The same subscriber is added a second time on purpose: it counts as another entry and sends
    // another status.
    pan->addSubscriber(sink, K4PanadapterStreamType::MainPanA);
    ASSERT_TRUE(waitUntil([&] { return k4.panReceived.size() == 24; }));

    // A packet of stream A reaches the subscriber twice; one of stream B does not.
    k4.sendPackets(K4Packet::build('A', 1, "024000", "00014074000", "-1200", {10, 20}) +
                   K4Packet::build('B', 2, "024000", "00007074000", "-1200", {}));
    // An empty parser means that the B packet behind the A packet has been consumed as well, so
    // the count of two is final and not just early.
    ASSERT_TRUE(waitUntil([&] { return sink->got.size() == 2 && pan->parser().pending() == 0; }));
    drainEvents();
    EXPECT_EQ(sink->got.size(), 2);
    EXPECT_EQ(sink->got[0].centerFrequencyHz, 14074000);
    // Raw samples are tenths: 20 becomes 2.0.
    EXPECT_FLOAT_EQ(sink->got[1].samples[1], 2.0f);

    pan->removeSubscriber(*sink, K4PanadapterStreamType::MainPanA);
    // One removal takes out both entries of this subscriber, which is why the status goes back to
    // A0.
    EXPECT_TRUE(pan->streamSubscribers().at(K4PanadapterStreamType::MainPanA).empty());
    ASSERT_TRUE(waitUntil([&] { return k4.panReceived.size() == 32; }));
    EXPECT_EQ(lastStatus(), (QSet<QByteArray>{"A0", "B0", "Y0", "Z0"}));
}

TEST_F(ElecraftRigTest, GarbageOnBothPortsIsDroppedLoggedAndBounded)
{
    auto rig = connectedK4();
    // The first status shows that the panadapter client is connected, which sendPackets needs.
    ASSERT_TRUE(waitUntil([&] { return rig->frequencyStepVFOB() && k4.panReceived.size() == 8; }));
    auto pan = rig->panadapter();
    auto sink = std::make_shared<Sink>();
    pan->addSubscriber(sink, K4PanadapterStreamType::MainPanA);

    // Seeded bytes: random, then a packet cut short, then a packet with a broken checksum.
    quint32 seed = 12345;
    QByteArray noise(300000, '\0');
    for (char& c : noise) {
        // A linear congruential step whose unsigned overflow wraps by definition, so each run gets
        // the same noise. Bits from 16 upwards are used because the low bits of such a generator
        // repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    QByteArray broken = K4Packet::build('A', 3, "024000", "00014074000", "-1200", {});
    // XOR with a non-zero mask changes the byte whatever it held, so the packet is sure to differ
    // from the one its checksum was made for.
    broken[500] = char(broken[500] ^ 0x40);
    DiagnosticCapture diag;
    k4.sendPackets(noise + K4Packet::build('A', 1, "024000", "00014074000", "-1200", {}).first(2500) + broken +
                   K4Packet::build('A', 4, "024000", "00014074000", "-1200", {}));
    // The parser has to work through 300000 bytes of noise and two bad packets before the sound
    // one, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return !sink->got.isEmpty(); }, 10000));
    // Sequence number 4 belongs to the sound packet at the end; the cut one had 1 and the broken
    // one 3.
    EXPECT_EQ(sink->got.last().sequenceNum, 4);
    EXPECT_GE(diag.count("Found packet with invalid values"), 1);
    EXPECT_LT(pan->parser().pending(), K4Packet::kPacketSize);

    // The CAT port: random bytes without a terminator past the cap, then bytes that are not
    // UTF-8, then a sound answer.
    QByteArray text(10000, 'a');
    for (char& c : text) {
        seed = seed * 1103515245u + 12345u;
        // 0x20 plus a remainder below 0x5E gives printable characters from 0x20 to 0x7D. A
        // semicolon would end the answer early, so it is swapped for a colon.
        c = char(0x20 + (seed >> 16) % 0x5E);
        if (c == ';')
            c = ':';
    }
    k4.cat->send(text);
    // The leading semicolon ends the long text, so FB starts a fresh answer. 0xC3 opens a two-byte
    // UTF-8 sequence and 0x28 cannot continue it.
    k4.cat->send(";FB\xc3\x28;");
    answer(rig, "FA00010100000;", [&] { return rig->frequencyVFOA() == 10100000; });
    EXPECT_LE(rig->respParser().pending(), ReplyFramer::kDefaultCap);
    // The 10000 bytes are reported in a single line, not once per chunk.
    EXPECT_EQ(diag.count("without its end; it is dropped"), 1);
    EXPECT_TRUE(diag.contains("Unable to encode UTF8 from device data: [0x46, 0x42, 0xc3, 0x28, 0x3b]"));
    EXPECT_EQ(rig->availability(), ConnectedStatus::connected);
}

TEST_F(ElecraftRigTest, PanadapterNeedsATcpParentWithANextPort)
{
    // The "threadsafe" style runs the test binary anew for the child process instead of only
    // forking, which matters where other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto serial = std::make_shared<ElecraftK4>();
    serial->setTransportSettings(DeviceTransportType(SerialPortSettings{}));
    EXPECT_DEATH(K4Panadapter::create(serial), "Parent transport must be TCP, but found Serial");

    auto last = std::make_shared<ElecraftK4>();
    last->setTransportSettings(DeviceTransportType(NetworkTcpSettings::make(
        QStringLiteral("127.0.0.1"), 65535, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true)));
    DiagnosticCapture diag;
    // 65535 is the highest TCP port, so there is no port above it. This case returns null and
    // logs, while a parent without TCP ends the program.
    EXPECT_FALSE(K4Panadapter::create(last));
    EXPECT_TRUE(diag.contains("has no next port for its panadapter"));

    // A K4 on a serial line connects without a panadapter.
    EXPECT_EQ(last->supportedTransportTypes(),
              (QList<DeviceTransportType::TypeID>{DeviceTransportType::TypeID::tcp, DeviceTransportType::TypeID::serial}));
    EXPECT_EQ(ElecraftKX2().supportedTransportTypes(), QList<DeviceTransportType::TypeID>{DeviceTransportType::TypeID::serial});
}

// ---- through the registry ----

TEST_F(ElecraftRigTest, TheRegistryMakesTheRealK4WhichReadsAFrequencyAndASpectrum)
{
    int found = 0;
    for (const auto& d : DeviceRegistry::allDevices()) {
        const QString cls = d->deviceClass();
        // Class name and actual type must both fit: the cast gives null for an object of another
        // type and then adds nothing.
        if (cls == "Corvane.ElecraftK4" || cls == "Corvane.ElecraftKX2")
            found += bool(std::dynamic_pointer_cast<ElecraftRig>(d));
        if (cls == "Corvane.KAT500")
            found += bool(std::dynamic_pointer_cast<KAT500>(d));
    }
    EXPECT_EQ(found, 3);

    const auto cls = DeviceRegistry::deviceClass(QStringLiteral("Corvane.ElecraftK4"));
    ASSERT_TRUE(cls);
    EXPECT_TRUE(cls->is<ElecraftK4>());
    auto rig = std::dynamic_pointer_cast<ElecraftK4>(cls->instance(QStringLiteral("K4 of the wiring test")));
    ASSERT_TRUE(rig);
    // Handed to the fixture so that TearDown disconnects it, as this rig was not made by
    // connectedK4().
    rigs.push_back(rig);
    rig->setTransportSettings(DeviceTransportType(k4.settings()));
    ASSERT_TRUE(rig->connect());
    ASSERT_TRUE(waitUntil([&] { return rig->frequencyVFOA() == 14025000 && rig->panadapter(); }));
    // The first status proves that the panadapter is connected; packets sent earlier would have no
    // client to go to.
    ASSERT_TRUE(waitUntil([&] { return k4.panReceived.size() == 8; }));
    auto sink = std::make_shared<Sink>();
    rig->panadapter()->addSubscriber(sink, K4PanadapterStreamType::MainPanA);
    k4.sendPackets(K4Packet::build('A', 42, "024000", "00014025000", "-1100", {-1000, -900}));
    ASSERT_TRUE(waitUntil([&] { return !sink->got.isEmpty(); }));
    EXPECT_EQ(sink->got[0].sequenceNum, 42);
    EXPECT_EQ(sink->got[0].centerFrequencyHz, 14025000);
    EXPECT_FLOAT_EQ(sink->got[0].autoref, -110.0f);
    // The reference level and samples arrive in tenths: -1100 reads as -110.0 and -900 as -90.0.
    EXPECT_FLOAT_EQ(sink->got[0].samples[1], -90.0f);

    // Nothing of the program's windows reaches the package's Elecraft or keypad classes.
    const QRegularExpression include(QStringLiteral(R"(#include\s+"devices/(elecraft|xk24)/)"));
    // Checks the source text itself, so one such include under either folder fails the test and
    // names the file.
    for (const char* folder : {"ui", "app"}) {
        for (QDirIterator it(QStringLiteral(QL_TEST_SOURCE_DIR "/../src/") + QLatin1String(folder), {"*.h", "*.cpp"},
                             QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile f(it.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_FALSE(QString::fromUtf8(f.readAll()).contains(include)) << f.fileName().toStdString();
        }
    }
}

// ---- abstract classes, archives, the tuner ----

TEST(ElecraftClasses, AbstractBasesStopTheProgram)
{
    // Each death statement runs in a child process, so its end leaves this one running to check
    // the printed message.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ElecraftRig(true), "Corvane.ElecraftRig is a pure abstract class and shouldn't be initialized");
    EXPECT_DEATH(Pandapter(true), "Corvane.Pandapter is a pure abstract class and shouldn't be initialized");
    EXPECT_DEATH(Tuner(true), "Corvane.Tuner is a pure abstract class and shouldn't be initialized");
}

TEST(ElecraftClasses, ArchivesKeepTheIdentityAndAKX2ArchiveIsRefused)
{
    auto kat = std::make_shared<KAT500>();
    EXPECT_EQ(kat->deviceType(), DeviceType::Tuner);
    EXPECT_EQ(kat->make(), "Elecraft");
    EXPECT_EQ(kat->model(), "KAT500");
    EXPECT_EQ(kat->imageName(), "tuningfork");
    EXPECT_EQ(kat->supportedInputs(), QList<DeviceInput>{DeviceInput::Macro});
    EXPECT_TRUE(kat->supportedOutputs().isEmpty());
    EXPECT_EQ(kat->supportedTransportTypes(), QList<DeviceTransportType::TypeID>{DeviceTransportType::TypeID::none});
    EXPECT_EQ(kat->transportSettings().typeID(), DeviceTransportType::TypeID::none);
    QLError error;
    // Encodes and decodes in one go; the result is a new object that must carry the same id as the
    // first.
    const auto back = ConnectableDevice::decode<KAT500>(kat->encode(), &error);
    ASSERT_TRUE(back) << error.description.toStdString();
    EXPECT_EQ(back->id(), kat->id());
    EXPECT_EQ(back->description(), "Elecraft KAT500");
    EXPECT_EQ(back->supportedInputs(), QList<DeviceInput>{DeviceInput::Macro});
    // An archive of one class must not open as another: the result is null rather than a
    // half-filled K4.
    EXPECT_FALSE(ConnectableDevice::decode<ElecraftK4>(kat->encode(), &error)); // another class

    auto k4 = std::make_shared<ElecraftK4>();
    const auto k4back = ConnectableDevice::decode<ElecraftK4>(k4->encode(), &error);
    ASSERT_TRUE(k4back);
    EXPECT_EQ(k4back->id(), k4->id());
    // A decoded rig has not connected yet, so it holds no panadapter.
    EXPECT_FALSE(k4back->panadapter());

    auto kx2 = std::make_shared<ElecraftKX2>();
    // Encoding a KX2 is possible, but reading the archive back is refused with an error.
    EXPECT_FALSE(ConnectableDevice::decode<ElecraftKX2>(kx2->encode(), &error));
    // Both texts of the error are joined, so the test does not depend on which of them carries the
    // message.
    EXPECT_TRUE((error.description + error.recoverySuggestion).contains("init(from:) has not been implemented"));
}

} // namespace
