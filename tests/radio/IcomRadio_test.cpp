// The ICOM radio driver against a scripted IC-7300, IC-7610 or IC-705 on the master side of a
// pty pair: the rig on the slave through the serial transport, the poll timer on the test's
// clock. Queues are read at the driver; what the radio is sent is read at the pty.
#include "RadioTestSupport.h"

#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/BaseRadio.h"
#include "radio/ICOMRadio.h"
#include "support/ScriptedIcomRadio.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>

#include <random>

using namespace radiotest;

namespace {

// Puts the callbacks of interest into one list as text, so a test can check their order across
// kinds as well as their values. Errors are kept apart, and the callbacks with empty bodies leave
// no trace.
class Recorder : public RadioDelegate {
public:
    QStringList events;
    QList<QLError> errors;
    int enabled = 0;
    void modeDidChange(quint64 m, Radio*) override { events << QStringLiteral("mode %1").arg(m); }
    void mainReceiveFrequencyDidChange(quint64 hz, Radio*) override { events << QStringLiteral("rx %1").arg(hz); }
    void subReceiveFrequencyDidChange(quint64 hz, Radio*) override { events << QStringLiteral("sub %1").arg(hz); }
    // The last two numbers are the old and the new transmit band in metres. The first report after
    // connecting reads 0->20, because no band was known before it.
    void transmitFrequencyDidChange(quint64 hz, Radio*, int o, int n) override
    {
        events << QStringLiteral("tx %1 %2->%3").arg(hz).arg(o).arg(n);
    }
    void didReceivedDecodedText(const QString&) override {}
    void radioDidEncounterError(int, const QLError& e) override { errors << e; }
    void portWasRemovedFromSystem(SerialPort*, int) override {}
    void radioDidEnable(int) override
    {
        ++enabled;
        events << QStringLiteral("enabled");
    }
    void radioDidDisable(int) override {}
    void radioPortDidClose(int) override {}
    void radioDidNotRespond(int, double) override {}
    // Hands over the events and leaves the list empty, so the next check sees just what happened
    // since this call.
    QStringList take() { return std::exchange(events, {}); }
};

class Subscriber : public PanadapterSubscriber {
public:
    QList<PanadapterData> frames;
    void handlePanadapterData(const PanadapterData& frame) override { frames << frame; }
};

// Cuts the description at its first bracket: "SetOpFrequency(frequency: 14025000)" becomes
// "SetOpFrequency". Tests that care about order alone compare these short names.
QString nameOf(const CIV::CommandPtr& c)
{
    return c->description().section(QLatin1Char('('), 0, 0);
}

QStringList names(const std::deque<CIV::CommandPtr>& q)
{
    QStringList out;
    for (const auto& c : q)
        out << nameOf(c);
    return out;
}

QStringList descriptions(const std::deque<CIV::CommandPtr>& q)
{
    QStringList out;
    for (const auto& c : q)
        out << c->description();
    return out;
}

// A frame as the driver sends it: two FE bytes, the radio's address, the controller's address E0,
// the body and the closing FD.
QByteArray frameTo(quint8 radio, const QByteArray& body)
{
    return QByteArray("\xfe\xfe", 2) + char(radio) + char(0xe0) + body + char(0xfd);
}

// The opposite direction: E0 comes first as the receiver and the radio's address second as the
// sender. Swapping the two would make the frame look like one of the driver's own.
QByteArray frameFrom(quint8 radio, const QByteArray& body)
{
    return QByteArray("\xfe\xfe\xe0", 3) + char(radio) + body + char(0xfd);
}

// Packs two decimal digits to a byte, lowest pair first. 7075000 in five bytes becomes 00 50 07 07
// 00; digits beyond 2 * n are dropped without notice.
QByteArray bcd(quint64 v, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i) {
        const int lo = int(v % 10);
        v /= 10;
        const int hi = int(v % 10);
        v /= 10;
        out.append(char((hi << 4) | lo));
    }
    return out;
}

// Holds one driver and one scripted radio joined by a pty. Polls run when the test moves the fake
// clock, while bytes on the pty travel in real time, so the helpers both advance the clock and
// wait for the traffic.
struct IcomDriver : ::testing::Test {
    TestProfile profile;
    SerialPortRegistry registry{std::make_unique<FakeEnumerator>()};
    Recorder delegate;
    std::unique_ptr<ScriptedIcomRadio> peer;
    std::unique_ptr<ICOMRadio> radio;
    // Kept for the frames a test builds itself; open() overwrites it with the address of the model
    // under test.
    quint8 address = 0x94;

    void SetUp() override { SerialPortRegistry::setShared(&registry); }
    void TearDown() override
    {
        // The driver goes first, while its peer and the shared registry still exist. Events it
        // posted are then delivered before the peer closes its end of the pty.
        radio.reset();
        drainEvents();
        peer.reset();
        SerialPortRegistry::setShared(nullptr);
    }
    FakeClock& clock() { return profile.clock(); }

    // Returns once the delegate has heard that the radio is enabled. The clock has not moved by
    // then, so the first reads are queued but nothing has been polled.
    void open(const char* type = "IC-7300", quint8 addr = 0x94)
    {
        address = addr;
        peer = std::make_unique<ScriptedIcomRadio>(addr);
        ASSERT_TRUE(peer->ok());
        radio = std::make_unique<ICOMRadio>(
            type, TransportSettings::serial(peer->path(), ICOMRadio::defaultBaudRateForRadioType(type)), 0, &delegate, 0.0);
        radio->enable();
        ASSERT_TRUE(waitUntil([&] { return delegate.enabled > 0; }));
    }
    // One poll tick; then the radio's answer, if any, is read and handled.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            const int before = peer->frames().size();
            // One poll interval fires the poll timer once. For a serial port at 19200 baud that is
            // 0.25 s, so four ticks make a second of driver time.
            clock().advance(*radio->pollRate());
            settle(before);
        }
    }
    // Waits in real time until no request is pending. The outcome of the wait is not checked,
    // because a request the peer ignores is an expected case in some tests.
    void settle(int)
    {
        // A request stays pending from before its write until its answer; one the peer
        // ignores is given up after a short while.
        drainEvents();
        // The peer has to be pumped on each pass: it answers from within this loop, and without
        // that the pending request could not complete.
        waitUntil([&] {
            peer->pump();
            return radio->icomRig()->pendingCount() == 0;
        }, peer->ignore.isEmpty() ? 2000 : 300);
        drainEvents();
    }
    // Runs the poll cycle until the radio's state is learnt.
    void learn() { tick(48); }
    // Takes the number of frames counted earlier and returns those that arrived after it, so
    // traffic from the set-up does not satisfy a later check.
    QList<QByteArray> sentSince(int n) { return peer->frames().mid(n); }
    // Leaves the user list empty and the poll lists with a single set of reads. User commands are
    // not discarded: they are sent tick by tick and may change the scripted radio's state.
    void clearQueues()
    {
        // Entering the outer level empties the poll lists, and closing it fills them with one
        // fresh set. This removes duplicate reads that earlier steps piled up.
        radio->enter();
        radio->exitWithError();
        while (!radio->queue(ICOMPollPriority::user).empty())
            tick();
    }
};

// ---- settings ----

TEST(IcomTransportSettings, DescriptionsAndPollIntervals)
{
    // The description names the speed and framing but not the port, so the two serial rows differ
    // in the speed alone.
    EXPECT_EQ(TransportSettings::serial("ttyUSB0", 19200).description(), "19200 8N1");
    EXPECT_EQ(TransportSettings::serial("/dev/pts/4", 4800).description(), "4800 8N1");
    EXPECT_EQ(TransportSettings::network(0, "127.0.0.1", 50001, "op", "secret").description(), "127.0.0.1:50001");
    EXPECT_EQ(TransportSettings::network(1, "127.0.0.1", 50001, "op", "secret").description(), "127.0.0.1:50001");
    EXPECT_EQ(TransportSettings::network(0, "", 0, {}, {}).description(), ":0");
    const auto udp = TransportSettings::network(1, "127.0.0.1", 50001, {}, {}).deviceTransportType().udpSettings();
    ASSERT_TRUE(udp);
    EXPECT_EQ(udp->username, "");
    EXPECT_EQ(udp->password, "");

    // The rows fit 400 / baud with a floor of 0.25 s: 400 / 300 gives 4/3 s and 400 / 1200 gives
    // 1/3 s, while 400 / 19200 would be about 0.02 s and is raised to 0.25 s.
    struct Case {
        qint32 baud;
        double seconds;
    };
    for (const Case c : {Case{300, 4.0 / 3.0}, Case{1200, 1.0 / 3.0}, Case{19200, 0.25}, Case{115200, 0.25}}) {
        SCOPED_TRACE(c.baud);
        EXPECT_NEAR(TransportSettings::serial("x", c.baud).pollInterval(), c.seconds, 1e-9);
    }
    // A network link has no baud rate to derive an interval from and polls at the same 0.25 s as a
    // fast serial port.
    EXPECT_EQ(TransportSettings::network(1, "127.0.0.1", 50001, {}, {}).pollInterval(), 0.25);
}

TEST(IcomConstruction, LanModelsCarryTheHostIdAndModelsTheirFeatures)
{
    TestProfile profile;
    Recorder d;
    ICOMRadio ic705("IC-705", TransportSettings::network(1, "127.0.0.1", 50001, {}, {}), 0, &d, 0.0);
    // The host id belongs to the LAN-capable rig class, so the cast also proves that the model
    // name picked that class.
    auto* lan = dynamic_cast<CIV::ICOMLanEnabledRig*>(ic705.icomRig());
    ASSERT_TRUE(lan);
    EXPECT_EQ(lan->hostID(), "QuorvelLogger");
    EXPECT_EQ(ic705.pollRate(), 0.25);
    EXPECT_FALSE(ic705.isTcp());
    // A radio that has reported nothing starts in mode 4, the number the mode map gives for CW.
    EXPECT_EQ(ic705.radioMode(), 4u);
    EXPECT_EQ(ic705.connectionProperties(), "127.0.0.1:50001");

    struct Case {
        const char* type;
        bool mainPan;
    };
    // These radios are built but not enabled, so the port named here need not exist. Support for
    // type A follows the main panadapter flag, and type B is refused for each of the models.
    for (const Case c : {Case{"IC-705", true}, Case{"IC-7610", true}, Case{"IC-7850", true}, Case{"IC-9700", true},
                         Case{"IC-7300", false}}) {
        SCOPED_TRACE(c.type);
        ICOMRadio r(c.type, TransportSettings::serial("ttyUSB9", 19200), 0, &d, 0.0);
        EXPECT_EQ(r.hasMainPan(), c.mainPan);
        EXPECT_EQ(r.suppliesDbBinDataForType(u'A'), c.mainPan);
        EXPECT_FALSE(r.suppliesDbBinDataForType(u'B'));
        EXPECT_TRUE(r.initialSplitRead());
        EXPECT_EQ(r.rxTxStatus(), CIV::TransceiverStatus::RX);
    }
    // A name no row has makes no rig: the radio refuses to connect and queues nothing.
    DiagnosticCapture log;
    // The trailing space matters: the lookup compares the whole name and does not trim it, so a
    // near match finds no rig.
    ICOMRadio unknown("IC-7300 ", TransportSettings::serial("ttyUSB9", 19200), 0, &d, 0.0);
    EXPECT_EQ(unknown.icomRig(), nullptr);
    EXPECT_TRUE(log.contains("No radio class found for IC-7300 "));
    unknown.enable();
    // Called directly, without the timer, to show that the check for a rig comes before the poll
    // is counted.
    unknown.poll();
    EXPECT_EQ(unknown.pollCount(), 0);
    EXPECT_FALSE(unknown.isSupportedFrequency(14025000));
}

// Several CI-V modes share one radio mode number, so the way back cannot restore the variant:
// RTTY_R becomes 10, and 10 becomes plain RTTY. Numbers without a counterpart give no value
// instead of a default.
TEST(IcomConstruction, ModeAndBandMaps)
{
    using M = CIV::Mode;
    EXPECT_EQ(ICOMRadio::radioModeFor(M::RTTY), 10u);
    EXPECT_EQ(ICOMRadio::radioModeFor(M::RTTY_R), 10u);
    EXPECT_EQ(ICOMRadio::radioModeFor(M::PSK_R), 11u);
    EXPECT_EQ(ICOMRadio::radioModeFor(M::CW_R), 4u);
    EXPECT_EQ(ICOMRadio::civModeFor(10), M::RTTY);
    EXPECT_EQ(ICOMRadio::civModeFor(11), M::PSK);
    EXPECT_EQ(ICOMRadio::civModeFor(0), std::nullopt);
    EXPECT_EQ(ICOMRadio::bandStackBandFor(60), std::nullopt);
    // Bands are given in metres elsewhere in these tests, but the 23 cm band goes by 1200.
    EXPECT_EQ(ICOMRadio::bandStackBandFor(1200), CIV::Band::Band23cm);
}

// ---- base radio and the poll cycle ----

TEST_F(IcomDriver, ConnectsPollsAndFollowsTheRadio)
{
    open();
    EXPECT_EQ(radio->connectionProperties(), "19200 8N1");
    EXPECT_EQ(delegate.take(), QStringList{"enabled"});
    EXPECT_TRUE(radio->isPolling());
    radio->startPolling();
    // Starting again while polling must not add a second timer, which would double the poll rate.
    EXPECT_EQ(clock().activeTimerCount(), 1);
    // The nine reads wait in the user list.
    EXPECT_EQ(names(radio->queue(ICOMPollPriority::user)),
              (QStringList{"ReadOpFrequency", "ReadOpMode", "RitEnable", "XitEnable", "TransceiverStatus", "RitXitOffset",
                           "ReadSplitDupDD", "CWPitch", "IFWidth"}));
    // Tick 0 belongs to the empty slow list; tick 1 reads the frequency, tick 3 the mode.
    tick();
    EXPECT_TRUE(peer->frames().isEmpty());
    tick();
    ASSERT_EQ(peer->frames().size(), 1);
    EXPECT_EQ(peer->frames()[0], frameTo(0x94, QByteArray("\x03", 1)));
    EXPECT_EQ(delegate.take(), (QStringList{"rx 14074000", "tx 14074000 0->20"}));
    // The answered user read has put its successor into the poll list. That is how the cycle keeps
    // itself going once the first reads are used up.
    EXPECT_EQ(names(radio->queue(ICOMPollPriority::poll)), QStringList{"ReadOpFrequency"});
    tick();
    tick();
    ASSERT_EQ(peer->frames().size(), 3);
    EXPECT_EQ(peer->frames()[2], frameTo(0x94, QByteArray("\x04", 1)));
    // The tick in between read the frequency a second time. It had not changed, so no rx or tx
    // event stands beside the mode.
    EXPECT_EQ(delegate.take(), QStringList{"mode 2"});

    // The radio's dial moves: a report to everyone is taken, and nothing is queued for it.
    const auto poll = radio->queue(ICOMPollPriority::poll).size();
    // The register has to move along with the report, or the next poll would read 14074000 and
    // undo the change.
    peer->frequency = 7025000;
    peer->sendTransceiveFrequency(7025000);
    // The report arrives without a tick, as it is unsolicited; only real time passes here.
    ASSERT_TRUE(waitUntil([&] { return radio->mainReceiveFrequency() == 7025000; }));
    // A report that queued a read of its own would add one more read to the cycle each time the
    // dial moved.
    EXPECT_EQ(radio->queue(ICOMPollPriority::poll).size(), poll);
    EXPECT_EQ(delegate.take(), (QStringList{"rx 7025000", "tx 7025000 20->40"}));
    EXPECT_EQ(radio->vfoA(), 7025000u);
    // The dial report concerns VFO A. VFO B keeps the value it received from the first read.
    EXPECT_EQ(radio->vfoB(), 14074000u);

    // The operator tunes: the frequency goes on the wire as the radio's own BCD.
    const int n = peer->frames().size();
    radio->changeReceiveFrequency(7025000 + 50000, 7025000 + 50000, {});
    while (!radio->queue(ICOMPollPriority::user).empty())
        tick();
    // Checked with contains because poll reads go out between the user commands.
    EXPECT_TRUE(sentSince(n).contains(frameTo(0x94, QByteArray("\x05", 1) + bcd(7075000, 5))));
    EXPECT_EQ(peer->frequency, 7075000u);
}

TEST_F(IcomDriver, TwentyTicksWithFullListsShareTenNineOne)
{
    open();
    // The timer is stopped so that the direct calls below are the only polls counted.
    radio->stopPolling();
    // An answered read queues its successor in the poll list, which would upset the counts. With
    // no answers the lists can only shrink.
    peer->ignore = {0x03, 0x04, 0x0f, 0x14, 0x1a, 0x1c, 0x21, 0x07};
    // Together with the nine reads from connecting this gives 27 user reads. The three rounds
    // below give 21 poll and 6 slow reads, so no list runs dry in twenty ticks.
    radio->queuePollReads(ICOMPollPriority::user);
    radio->queuePollReads(ICOMPollPriority::user);
    for (int i = 0; i < 3; ++i)
        radio->queuePollReads();
    const auto u = radio->queue(ICOMPollPriority::user).size();
    const auto p = radio->queue(ICOMPollPriority::poll).size();
    const auto s = radio->queue(ICOMPollPriority::slowpoll).size();
    for (int i = 0; i < 20; ++i)
        radio->poll();
    // User commands take every other tick. One of the remaining ten goes to the slow list and nine
    // go to the poll list.
    EXPECT_EQ(u - radio->queue(ICOMPollPriority::user).size(), 10u);
    EXPECT_EQ(p - radio->queue(ICOMPollPriority::poll).size(), 9u);
    EXPECT_EQ(s - radio->queue(ICOMPollPriority::slowpoll).size(), 1u);
}

TEST_F(IcomDriver, TransactionsEmptyAndRefillThePollListsOnlyAtTheOuterLevel)
{
    open();
    radio->queuePollReads();
    radio->enter();
    EXPECT_TRUE(radio->queue(ICOMPollPriority::poll).empty());
    // Queued inside the transaction, these seven reads show what the nested calls do: neither the
    // inner enter nor the inner exit changes the count.
    radio->queuePollReads();
    radio->enter();
    EXPECT_EQ(radio->queue(ICOMPollPriority::poll).size(), 7u);
    radio->exitWithError();
    EXPECT_EQ(radio->queue(ICOMPollPriority::poll).size(), 7u);
    radio->exitWithError();
    // Closing the outer level adds a full set to what is already there: 7 + 7 = 14. The slow list
    // likewise holds two sets of two.
    EXPECT_EQ(radio->queue(ICOMPollPriority::poll).size(), 14u);
    EXPECT_EQ(names(radio->queue(ICOMPollPriority::slowpoll)), (QStringList{"ReadSplitDupDD", "CWPitch", "ReadSplitDupDD", "CWPitch"}));
    // A failing body still closes its level.
    radio->withTransaction([] { throw std::runtime_error("body failed"); });
    // The exception is caught inside withTransaction, since nothing here catches it. A level left
    // open would turn each later transaction into a nested one, and the poll lists would no longer
    // be refilled.
    EXPECT_EQ(radio->transactionLevel(), 0);
    EXPECT_EQ(names(radio->queue(ICOMPollPriority::poll)),
              (QStringList{"ReadOpFrequency", "ReadOpMode", "RitEnable", "XitEnable", "TransceiverStatus", "RitXitOffset",
                           "IFWidth"}));
    // Immediate goes before enqueue returns and never waits in a list.
    const int n = peer->frames().size();
    // No tick follows: the frame has to reach the peer while the clock stands still.
    radio->transmitMode();
    ASSERT_TRUE(peer->waitForFrames(n + 1));
    EXPECT_EQ(peer->frames().last(), frameTo(0x94, QByteArray("\x1c\x00\x01", 3)));
}

TEST_F(IcomDriver, CommandsWhileTheLinkIsDownAreLoggedAndDropped)
{
    open();
    radio->disable();
    // The close completes asynchronously, and commands queued before it is done would take another
    // path than the one tested.
    ASSERT_TRUE(waitUntil([&] { return radio->icomRig()->availability() == ConnectedStatus::disconnected; }));
    EXPECT_TRUE(delegate.errors.isEmpty()); // the operator's own disable is no loss
    DiagnosticCapture log;
    // One command goes at immediate priority and the next through the user list; both must be
    // stopped by the same check.
    radio->transmitMode();
    radio->toggleSplit();
    EXPECT_TRUE(log.contains("Attempting to enqueue command but radio transport is not connected: TransceiverStatus"));
    EXPECT_TRUE(log.contains("Attempting to enqueue command but radio transport is not connected: SetSplitOn"));
    // Dropped commands are not kept for later, so a reconnect does not replay old operator
    // actions.
    EXPECT_TRUE(radio->queue(ICOMPollPriority::user).empty());
}

TEST_F(IcomDriver, ALinkLostWithoutDisableIsReported)
{
    open();
    peer->hangUp();
    ASSERT_TRUE(waitUntil([&] { return !delegate.errors.isEmpty(); }, 5000));
    EXPECT_TRUE(delegate.errors[0].description.startsWith("ICOM IC-7300 connected via")) << delegate.errors[0].description.toStdString();
    // Polling ends together with the error, or each further tick would try to write to a closed
    // port.
    EXPECT_FALSE(radio->isPolling());
}

// ---- frequency changes ----

TEST_F(IcomDriver, FrequencyChangesQueueTheirExactSequences)
{
    open();
    learn();
    ASSERT_EQ(radio->vfoA(), 14074000u);
    // rx and tx are the call's arguments. split, rit and xit are the radio's state beforehand,
    // which decides which switching commands are needed.
    struct Case {
        const char* name;
        quint64 rx, tx;
        bool split, rit, xit;
        QStringList expected;
    };
    // The difference tx - rx picks the method. 0 is simplex and +500 or -600 an offset through
    // XIT, while +1000 takes split and both VFOs. Switches already in the wanted position are left
    // out, so the -600 row, with XIT on, has no enable command.
    const Case cases[] = {
        {"simplex, split on", 14025000, 14025000, true, false, false,
         {"RitXitOffset(offset: 0)", "SelectVFOA", "SetOpMode", "SetOpFrequency(frequency: 14025000)", "SetSplitOff"}},
        {"offset +500, RIT on", 14025000, 14025500, false, true, false,
         {"RitXitOffset(offset: 500)", "XitEnable(enable=true)", "RitEnable(enable=false)", "SelectVFOA", "SetOpMode",
          "SetOpFrequency(frequency: 14025000)"}},
        {"offset -600", 14025000, 14024400, false, false, true,
         {"RitXitOffset(offset: -600)", "SelectVFOA", "SetOpMode", "SetOpFrequency(frequency: 14025000)"}},
        {"exactly 1000: split", 14025000, 14026000, false, false, false,
         {"RitXitOffset(offset: 0)", "SelectVFOB", "SetOpMode", "SetOpFrequency(frequency: 14026000)", "SelectVFOA",
          "SetOpMode", "SetOpFrequency(frequency: 14025000)", "SetSplitOn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting state is set at the radio and learnt through polling, so the driver reaches
        // it the way it would in use.
        peer->split = c.split ? 0x01 : 0x00;
        peer->ritOn = c.rit ? 1 : 0;
        peer->xitOn = c.xit ? 1 : 0;
        // This sends what the previous case left waiting. The reads in learn() then fetch the
        // flags, and the assertions below confirm the starting state.
        clearQueues();
        learn();
        ASSERT_EQ(radio->splitIsOn(), c.split);
        ASSERT_EQ(radio->ritIsOn(), c.rit);
        ASSERT_EQ(radio->xitIsOn(), c.xit);
        // Emptied again so that the list holds nothing but the commands of the call under test.
        clearQueues();
        radio->changeReceiveFrequency(c.rx, c.tx, {});
        QStringList got;
        // Commands without arguments describe themselves with an empty pair of brackets, which is
        // cut off to match the short names in the table.
        for (const QString& d : descriptions(radio->queue(ICOMPollPriority::user)))
            got << (d.endsWith("()") ? d.chopped(2) : d);
        QStringList want;
        for (const QString& e : c.expected)
            want << e;
        // Compare names, and the values where the case names them.
        ASSERT_EQ(got.size(), want.size()) << got.join(", ").toStdString();
        for (int i = 0; i < want.size(); ++i) {
            if (want[i].contains('('))
                EXPECT_TRUE(got[i].startsWith(want[i].section('(', 0, 0))) << got[i].toStdString();
            else
                EXPECT_EQ(got[i].section('(', 0, 0), want[i]);
        }
        // The stored VFO takes the new value at once, before any of the queued commands has been
        // sent.
        EXPECT_EQ(radio->vfoA(), c.rx);
        // Both sides are made signed first. In the -600 case an unsigned difference would wrap to
        // a huge number and pass as split.
        if (qint64(c.tx) - qint64(c.rx) >= 1000)
            EXPECT_EQ(radio->vfoB(), c.tx);
        // Offsets carry their sign on the wire.
        if (QString(c.name).startsWith("offset -600")) {
            // The offset is the first command of each sequence, so it stands at the front while
            // nothing has been polled.
            const auto off = std::dynamic_pointer_cast<CIV::Commands::RitXitOffset>(radio->queue(ICOMPollPriority::user).front());
            ASSERT_TRUE(off);
            EXPECT_EQ(off->value<"offset">()->value, -600);
        }
    }
    // A band the rig lacks queues nothing.
    clearQueues();
    radio->changeReceiveFrequency(144200000, 144200000, {});
    EXPECT_TRUE(radio->queue(ICOMPollPriority::user).empty());
}

TEST_F(IcomDriver, QsoModesBecomeCivModes)
{
    open();
    learn();
    // SSB takes its sideband from the frequency: LSB at 7.05 MHz, USB at 14.2 MHz. For CW the
    // preference decides between CW and CW_R.
    struct Case {
        const char* mode;
        quint64 hz;
        bool preferUpper;
        CIV::Mode expected;
    };
    const Case cases[] = {
        {"SSB", 7050000, false, CIV::Mode::LSB}, {"SSB", 14200000, false, CIV::Mode::USB},
        {"CW", 14025000, false, CIV::Mode::CW},  {"CW", 14025000, true, CIV::Mode::CW_R},
        {"FSK", 14080000, false, CIV::Mode::RTTY}, {"PSK", 14070000, false, CIV::Mode::PSK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.hz));
        // Set while the radio is running, so the preference has to be looked up at each change and
        // not just at construction.
        UserDefaults::standard().setBool("PreferCwUpperSideband", c.preferUpper);
        clearQueues();
        radio->changeReceiveFrequency(c.hz, c.hz, c.mode);
        // When a mode is given, its SetOpMode is the last command queued. With an empty mode, as
        // in the sequences tested above, the frequency comes last.
        const auto mode = std::dynamic_pointer_cast<CIV::Commands::SetOpMode>(radio->queue(ICOMPollPriority::user).back());
        ASSERT_TRUE(mode);
        EXPECT_EQ(mode->value<"mode">(), c.expected);
    }
}

// ---- other operator commands ----

TEST_F(IcomDriver, OperatorCommands)
{
    open();
    learn();
    clearQueues();
    radio->changeModeToSSB(); // transmit at 14,074,000: the upper sideband
    EXPECT_EQ(std::dynamic_pointer_cast<CIV::Commands::SetOpMode>(radio->queue(ICOMPollPriority::user).back())->value<"mode">(),
              CIV::Mode::USB);
    // The offset step follows the mode: 100 Hz on sideband, 20 Hz otherwise.
    peer->ritOffset = 40;
    learn();
    clearQueues();
    radio->ritXitUp();
    EXPECT_EQ(std::dynamic_pointer_cast<CIV::Commands::RitXitOffset>(radio->queue(ICOMPollPriority::user).back())->value<"offset">()->value,
              140);
    peer->mode = 0x03; // CW
    // Sends the offset of 140 that is still waiting. The radio's offset is therefore set back to
    // 40 after this call and not before it.
    clearQueues();
    peer->ritOffset = 40;
    learn();
    clearQueues();
    radio->ritXitUp();
    EXPECT_EQ(std::dynamic_pointer_cast<CIV::Commands::RitXitOffset>(radio->queue(ICOMPollPriority::user).back())->value<"offset">()->value,
              60);
    // The step queues 60 but leaves the stored offset at 40; the value changes when the radio
    // reports it.
    EXPECT_EQ(radio->ritXitOffset(), 40);
    // A band change reads the band's newest band-stack register; 60 m has none.
    peer->split = 0x01;
    learn();
    clearQueues();
    radio->changeBand(20);
    // Split is switched off ahead of the register read, so the new band starts out simplex.
    EXPECT_EQ(names(radio->queue(ICOMPollPriority::user)), (QStringList{"SetSplitOff", "BandStackRegister"}));
    clearQueues();
    radio->changeBand(60);
    EXPECT_TRUE(radio->queue(ICOMPollPriority::user).empty());
    EXPECT_TRUE(radio->hasBand(20));
    EXPECT_FALSE(radio->hasBand(2));
    // VFO steps work on the stored VFO; a VFO B step ends on VFO A.
    clearQueues();
    const quint64 a = radio->vfoA();
    radio->vfoADown();
    radio->vfoADown();
    // Two steps of 20 Hz in CW. Each starts from the value the previous step stored; if both
    // started from the last report, the result would be a - 20.
    EXPECT_EQ(radio->vfoA(), a - 40);
    clearQueues();
    radio->vfoBUp();
    EXPECT_EQ(names(radio->queue(ICOMPollPriority::user)), (QStringList{"SelectVFOB", "SetOpFrequency", "SelectVFOA"}));
}

TEST_F(IcomDriver, ABandChangeTunesToTheRadiosBandStackRegister)
{
    open();
    learn();
    ASSERT_EQ(radio->vfoA(), 14074000u);
    ASSERT_EQ(radio->radioMode(), 2u); // USB
    peer->bandStackNewest.insert(0x07, 21025000); // 15 m is band code 07 on an IC-7300
    clearQueues();
    // Drops the events from connecting, so the exact comparison below holds the band change alone.
    delegate.take();
    const int n = peer->frames().size();
    radio->changeBand(15);
    ASSERT_EQ(names(radio->queue(ICOMPollPriority::user)), QStringList{"BandStackRegister"});
    const QByteArray read = frameTo(0x94, QByteArray("\x1a\x01\x07\x01", 4));
    // The loop stops at the tick that sends the read. Further ticks could already send one of the
    // three commands that are expected to be waiting afterwards.
    for (int i = 0; i < 8 && !sentSince(n).contains(read); ++i)
        tick();
    ASSERT_TRUE(sentSince(n).contains(read));
    // The reply's handler tunes VFO A there in one transaction: select, mode, frequency.
    EXPECT_EQ(names(radio->queue(ICOMPollPriority::user)), (QStringList{"SelectVFOA", "SetOpMode", "SetOpFrequency"}));
    EXPECT_EQ(radio->vfoA(), 21025000u);
    // Tuning by command without split stores the frequency in both VFOs, whereas a dial report
    // leaves VFO B alone.
    EXPECT_EQ(radio->vfoB(), 21025000u);
    EXPECT_EQ(delegate.take(), (QStringList{"rx 21025000", "tx 21025000 20->15"}));
    // The transaction closed: the poll lists are full again.
    EXPECT_FALSE(radio->queue(ICOMPollPriority::poll).empty());
    const int m = peer->frames().size();
    // The limit keeps a list that does not empty from hanging the test. User commands get every
    // other tick, so 40 ticks leave ample room for three.
    for (int i = 0; i < 40 && !radio->queue(ICOMPollPriority::user).empty(); ++i)
        tick();
    const QList<QByteArray> sent = sentSince(m);
    const QByteArray select = frameTo(0x94, QByteArray("\x07\x00", 2));
    const QByteArray mode = frameTo(0x94, QByteArray("\x06\x01", 2));
    const QByteArray tune = frameTo(0x94, QByteArray("\x05", 1) + bcd(21025000, 5));
    ASSERT_TRUE(sent.contains(select));
    ASSERT_TRUE(sent.contains(mode));
    ASSERT_TRUE(sent.contains(tune));
    // Positions are compared instead of neighbours, since poll reads may fall between the
    // commands. The VFO has to be selected first, or mode and frequency could land on the other
    // one.
    EXPECT_LT(sent.indexOf(select), sent.indexOf(mode));
    EXPECT_LT(sent.indexOf(mode), sent.indexOf(tune));
    EXPECT_EQ(peer->frequency, 21025000u);

    // A band whose register the radio refuses changes nothing.
    clearQueues();
    delegate.take();
    radio->changeBand(10);
    for (int i = 0; i < 8 && !radio->queue(ICOMPollPriority::user).empty(); ++i)
        tick();
    // Extra ticks give a late reply the chance to be handled before the frequency is checked.
    tick(4);
    EXPECT_EQ(radio->vfoA(), 21025000u);
    EXPECT_FALSE(delegate.take().join(' ').contains("rx 28"));
}

TEST_F(IcomDriver, VoiceMemoriesEndAfterTheRadioHasKeyed)
{
    open("IC-7610", 0x98);
    learn();
    ASSERT_TRUE(radio->hasPlayDVRMessages());
    NotificationLog ends({QStringLiteral("RadioDidEndDVRPlay")});
    clearQueues();
    EXPECT_TRUE(radio->playDVRMessage(1));
    EXPECT_TRUE(radio->playDVRMessage(3));
    // The second play puts a stop in front of itself, so two messages make three commands.
    QStringList queued = descriptions(radio->queue(ICOMPollPriority::user));
    ASSERT_EQ(queued.size(), 3);
    EXPECT_TRUE(queued[0].contains("PlayT1"));
    EXPECT_TRUE(queued[1].contains("Stop"));
    EXPECT_TRUE(queued[2].contains("PlayT3"));
    EXPECT_FALSE(radio->playDVRMessage(9));
    // No tick has run since the calls: the commands are still waiting and the playing flag is
    // down.
    EXPECT_FALSE(radio->isPlayingDVRMessage());

    // An RX report before the radio keyed does not end the play.
    EXPECT_TRUE(radio->playDVRMessage(2));
    peer->refuse.insert(0x28); // the scripted radio has no voice memories; the flag is ours
    for (int i = 0; i < 6; ++i)
        tick();
    EXPECT_TRUE(radio->isPlayingDVRMessage());
    EXPECT_EQ(ends.seen.size(), 0);
    // The radio keys: TX is read again at user priority; the next RX ends the play once.
    peer->transmitting = 1;
    for (int i = 0; i < 4 && radio->queue(ICOMPollPriority::user).empty() ; ++i)
        tick();
    tick(4);
    EXPECT_TRUE(radio->isPlayingDVRMessage());
    peer->transmitting = 0;
    // The reads in these ticks first see RX after TX, which ends the play. The next eight see RX
    // again and must not announce the end a second time.
    tick(8);
    EXPECT_FALSE(radio->isPlayingDVRMessage());
    EXPECT_EQ(ends.seen.size(), 1);
    tick(8);
    EXPECT_EQ(ends.seen.size(), 1);

    // No TX within 3 s: the play ends with the notification and a status line.
    EXPECT_TRUE(radio->playDVRMessage(4));
    // At 0.25 s a tick this is 3.5 s, just past the 3 s limit.
    tick(14);
    EXPECT_FALSE(radio->isPlayingDVRMessage());
    EXPECT_EQ(ends.seen.size(), 2);
    drainEvents();
    // The radio was created with index 0; the status line counts from 1.
    EXPECT_TRUE(StatusLog::shared().text().contains("Radio 1 (IC-7610) did not start playing voice memory 4"));
}

// ---- replies ----

TEST_F(IcomDriver, TheFirstSplitReadFillsVfoBWithoutABandChange)
{
    peer.reset();
    open();
    // VFO B of the scripted radio is the same frequency register; give it another band by
    // answering the read under VFO B from a changed frequency.
    learn();
    // The flag is true on a new radio and falls with the first split read, so VFO B is filled by
    // that route just once.
    EXPECT_FALSE(radio->initialSplitRead());
    const QStringList events = delegate.take();
    // The transmit band was reported once, from nothing to 20 m, never away from it.
    EXPECT_EQ(events.filter("tx").size(), 1) << events.join(", ").toStdString();
    EXPECT_EQ(radio->vfoB(), 14074000u);
}

TEST_F(IcomDriver, AReadUnderVfoBFillsVfoBAndPublishesNothing)
{
    open();
    learn();
    delegate.take();
    clearQueues();
    // The operator copies VFO B: select B, read, select A. The radio answers B's read with
    // another band.
    radio->enqueue(std::make_shared<CIV::Commands::SelectVFOB>(), ICOMPollPriority::user);
    radio->enqueue(std::make_shared<CIV::Commands::ReadOpFrequency>(), ICOMPollPriority::user);
    radio->enqueue(std::make_shared<CIV::Commands::SelectVFOA>(), ICOMPollPriority::user);
    // Every read until VFO A is selected again is made under VFO B, the poll list's too.
    while (radio->queue(ICOMPollPriority::user).size() > 2)
        tick();
    // Changed only after VFO B has been selected, so that no read under VFO A can see 21025000.
    peer->frequency = 21025000;
    while (radio->queue(ICOMPollPriority::user).size() > 1)
        tick();
    tick(); // a poll read under VFO B as well
    EXPECT_EQ(radio->vfoB(), 21025000u);
    EXPECT_EQ(radio->vfoA(), 14074000u);
    // Two reads brought a different band, yet no event came: reads under VFO B must not look like
    // the operator changing frequency.
    EXPECT_TRUE(delegate.take().isEmpty());
    // Put back before SelectVFOA goes out, so the first read under VFO A finds the old frequency
    // again.
    peer->frequency = 14074000;
    tick(8);
    EXPECT_EQ(radio->mainReceiveFrequency(), 14074000u);
}

TEST_F(IcomDriver, RitAndXitMoveThePublishedFrequencies)
{
    open();
    peer->frequency = 14025000;
    peer->ritOffset = 300;
    peer->ritOn = 1;
    learn();
    // RIT moves the receive side alone: 14025000 + 300. The transmit frequency stays at the VFO.
    EXPECT_EQ(radio->mainReceiveFrequency(), 14025300u);
    EXPECT_EQ(radio->transmitFrequency(), 14025000u);
    peer->ritOn = 0;
    // XIT uses the same offset of 300 but applies it to the transmit side.
    peer->xitOn = 1;
    learn();
    EXPECT_EQ(radio->mainReceiveFrequency(), 14025000u);
    EXPECT_EQ(radio->transmitFrequency(), 14025300u);
    // A negative offset below a VFO at 0 publishes 0, never a wrapped value.
    ICOMRadio fresh("IC-7300", TransportSettings::serial("ttyUSB9", 19200), 0, &delegate, 0.0);
    fresh.publishFrequencies();
    EXPECT_EQ(fresh.transmitFrequency(), 0u);
    // A step before any report does nothing.
    fresh.stepVFO(1, false);
    EXPECT_EQ(fresh.vfoA(), 0u);
}

TEST_F(IcomDriver, SplitValuesOtherThanSplitOnCountAsOff)
{
    open();
    learn();
    for (quint8 v : {quint8(0x10), quint8(0x11), quint8(0x12), quint8(0x13)}) {
        SCOPED_TRACE(v);
        // Split is switched on again in each round; otherwise the off state of the previous value
        // would let the next one pass untested.
        peer->split = 0x01;
        // The split read shares the slow list with the CW pitch read, and that list gets one tick
        // in twenty. Both have had their turn after 2 * 20 = 40 ticks.
        tick(40);
        ASSERT_TRUE(radio->splitIsOn());
        peer->split = v;
        tick(40);
        EXPECT_FALSE(radio->splitIsOn());
    }
}

// ---- mends: lost replies and a silent radio ----

TEST_F(IcomDriver, ALostReadGoesAgainOnceAndASilentRadioIsReported)
{
    open();
    learn();
    clearQueues(); // one read of each kind in the cycle
    // The radio stops answering frequency reads: the read goes once more after a second.
    peer->ignore.insert(0x03);
    // Counts the complete frequency read frame, command 03 without data, over everything sent so
    // far; the difference of two counts gives the reads in between.
    const auto countReads = [&] {
        int n = 0;
        for (const QByteArray& f : peer->frames())
            if (f == frameTo(0x94, QByteArray("\x03", 1)))
                ++n;
        return n;
    };
    const int before = countReads();
    tick(40);
    // The read itself and one repeat. Since it is the answer that queues the next read, the
    // frequency then leaves the cycle, while other answers keep the radio from counting as lost.
    EXPECT_EQ(countReads() - before, 2);
    for (const QLError& e : delegate.errors)
        ADD_FAILURE() << e.description.toStdString();
    delegate.errors.clear();
    // The radio goes silent altogether: at 10 s the radio counts as lost.
    peer->ignore = {0x03, 0x04, 0x0f, 0x14, 0x1a, 0x1c, 0x21, 0x07, 0x05, 0x06};
    // 38 ticks are 9.5 s, just short of the limit. The three ticks after it reach 10.25 s and must
    // bring the error.
    tick(38);
    for (const QLError& e : delegate.errors)
        ADD_FAILURE() << e.description.toStdString();
    tick(3);
    // Exactly one error: the loss is not reported again on the ticks after it.
    ASSERT_EQ(delegate.errors.size(), 1);
    EXPECT_TRUE(delegate.errors[0].description.contains("did not answer")) << delegate.errors[0].description.toStdString();
    EXPECT_FALSE(radio->isPolling());
}

// ---- bad input ----

TEST_F(IcomDriver, GarbageFromThePeerChangesNothing)
{
    open();
    learn();
    delegate.take();
    const quint64 rx = radio->mainReceiveFrequency();
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray noise;
    for (int i = 0; i < 2000; ++i)
        noise.append(char(random() & 0xff));
    // Noise that happened to hold the radio's real header could form a valid frame. Changing the
    // sender to 00 rules that out, so any change of state would come from wrong parsing.
    noise.replace(QByteArray("\xfe\xfe\xe0\x94", 4), QByteArray("\xfe\xfe\xe0\x00", 4));
    peer->sendRaw(noise);
    peer->sendRaw(frameFrom(0x94, QByteArray("\x03\x00\x50", 3)));         // cut frequency
    peer->sendRaw(frameFrom(0x94, QByteArray("\x77\x01\x02", 3)));         // unknown command
    peer->sendRaw(frameFrom(0x94, QByteArray("\x27\x00\x09\x09", 4)));     // bad scope header
    peer->sendRaw(QByteArray("\xfe\xfe\xe0\x94\x03\x00", 6));              // no end
    drainEvents();
    // Polling goes on right behind the unfinished frame, so real answers arrive while its remains
    // may still be in the receive buffer.
    tick(20);
    EXPECT_EQ(radio->mainReceiveFrequency(), rx);
    EXPECT_TRUE(delegate.errors.isEmpty());
}

// ---- scope ----

struct IcomScope : IcomDriver {
    // Builds one scope packet. Packet 1 also carries the two edges of the range in five-byte BCD,
    // so lo and hi are ignored for the others. The packet number and the count are BCD too.
    QByteArray fixedPacket(quint8 num, quint8 perFrame, quint64 lo, quint64 hi, const QByteArray& data)
    {
        QByteArray body("\x27\x00\x00", 3);
        body += bcd(num, 1) + bcd(perFrame, 1);
        if (num == 1) {
            body += char(0x01);
            body += bcd(lo, 5) + bcd(hi, 5);
            body += char(0x00);
        }
        body += data;
        return frameFrom(address, body);
    }
    int packets = 0;
    std::optional<CIV::ResponseHandlerToken> counter;
    // Sends one packet and waits until the rig has handed it on.
    void sendAndSettle(const QByteArray& frame, Subscriber&, int)
    {
        // Registered on first use and once only; a second handler would count each packet twice.
        if (!counter)
            counter = radio->icomRig()->addHandler<CIV::Commands::ScopeData>(
                [this](const std::shared_ptr<CIV::Commands::ScopeData>&) { ++packets; });
        const int before = packets;
        peer->sendRaw(frame);
        // Waits for the packet and not for a frame, since most packets complete none. The count is
        // taken before sending, so a quick delivery is not missed.
        waitUntil([&] { return packets > before; }, 2000);
    }
    void TearDown() override
    {
        // The handler refers to this fixture and has to be removed while the rig exists, which
        // means before the base class destroys the radio.
        if (counter && radio)
            radio->icomRig()->removeHandler(*counter);
        IcomDriver::TearDown();
    }
};

TEST_F(IcomScope, SubscribersSwitchTheScopeAndReceiveFrames)
{
    open("IC-705", 0xA4);
    learn();
    clearQueues();
    Subscriber s;
    // Types other than A are not supplied by this driver, so subscribing to them must not switch
    // the scope on.
    for (char16_t t : {u'B', u'Y', u'Z'})
        radio->addDbBinSubscriber(&s, t);
    EXPECT_TRUE(radio->queue(ICOMPollPriority::user).empty());
    radio->addDbBinSubscriber(&s, u'A');
    radio->addDbBinSubscriber(&s, u'A');
    // Two subscriptions but one pair of commands: the second finds the scope already on.
    EXPECT_EQ(descriptions(radio->queue(ICOMPollPriority::user)),
              (QStringList{"ScopeOnOffStatus(enable=true)", "ScopeDataOutput(enable=true)"}));
    EXPECT_TRUE(radio->panadapterContext().enabled);

    // 475 bytes in three packets make one frame, delivered twice (the subscriber stands twice).
    // The first packet of a frame carries its range, the others its amplitudes.
    const QByteArray data(200, char(0x40));
    sendAndSettle(fixedPacket(1, 4, 14061500, 14086500, {}), s, 0);
    sendAndSettle(fixedPacket(2, 4, 0, 0, data), s, 0);
    sendAndSettle(fixedPacket(3, 4, 0, 0, data), s, 0);
    EXPECT_TRUE(s.frames.isEmpty());
    sendAndSettle(fixedPacket(4, 4, 0, 0, QByteArray(75, char(0x41))), s, 2);
    // One frame for each of the two entries: 200 + 200 + 75 bytes make a single frame of 475.
    ASSERT_EQ(s.frames.size(), 2);
    const PanadapterData& f = s.frames[0];
    EXPECT_EQ(f.type, u'A');
    EXPECT_EQ(f.vfo, 1);
    EXPECT_EQ(f.sequenceID, 1);
    EXPECT_EQ(f.samples.size(), 475);
    // A sample is half the raw byte: 0x40 is 64 and gives 32.0, 0x41 is 65 and gives 32.5.
    EXPECT_EQ(f.samples[0], 32.0);
    EXPECT_EQ(f.samples[474], 32.5);
    // The midpoint of the edges, (14061500 + 14086500) / 2. The span is their difference, 25000.
    EXPECT_EQ(f.rawCenter, 14074000);
    EXPECT_EQ(f.rawSpan, 25000);
    EXPECT_TRUE(f.fullPanadapter);
    // 14074000 lies 12500 Hz above the low edge, half of the 25000 Hz span, so it falls on pixel
    // 500 of 1000.
    EXPECT_EQ(radio->viewXForFrequency(14074000, 1000, u'A'), 500);
    EXPECT_EQ(radio->frequencyForViewX(0, 1000, u'A'), 14061500);
    // With a width of 1 each pixel is a full span: 14061500 - 600 * 25000 is -938500, which is
    // held at 0.
    EXPECT_EQ(radio->frequencyForViewX(-600, 1, u'A'), 0);

    // Out of sequence: refused with one line; the following packet 2 is still taken.
    DiagnosticCapture log;
    sendAndSettle(fixedPacket(1, 4, 1296000000, 1296100000, {}), s, 2);
    sendAndSettle(fixedPacket(3, 4, 0, 0, data), s, 2);
    EXPECT_TRUE(log.contains("Ignoring out of sequence scope data frame #3"));
    // The refused packet 3 has not moved the expected number, so the frame goes on from packet 2
    // and keeps the range of its packet 1.
    sendAndSettle(fixedPacket(2, 4, 0, 0, data), s, 2);
    sendAndSettle(fixedPacket(3, 4, 0, 0, data), s, 2);
    sendAndSettle(fixedPacket(4, 4, 0, 0, QByteArray(100, char(0x10))), s, 4);
    ASSERT_EQ(s.frames.size(), 4);
    EXPECT_EQ(s.frames[2].sequenceID, 2);
    // At this size a 32-bit float moves in steps of 128 Hz and could not hold this centre.
    EXPECT_EQ(s.frames[2].rawCenter, 1296050000); // exact, not rounded through a float
    EXPECT_EQ(s.frames[2].rawSpan, 100000);

    // One removal drops both entries and switches the scope off.
    clearQueues();
    radio->removeDbBinSubscriber(&s, u'A');
    EXPECT_FALSE(radio->panadapterContext().enabled);
    EXPECT_EQ(descriptions(radio->queue(ICOMPollPriority::user)),
              (QStringList{"ScopeOnOffStatus(enable=false)", "ScopeDataOutput(enable=false)"}));
}

TEST(IcomScopeMapping, SpanZeroAndWrapOfTheSequence)
{
    ICOMPanadapterContext c;
    // The number starts at 0 and wraps after 255, so 256 steps lead back to 0.
    for (int i = 0; i < 256; ++i)
        c.advanceSequence();
    EXPECT_EQ(c.sequenceID, 0);
    TestProfile profile;
    Recorder d;
    ICOMRadio r("IC-705", TransportSettings::serial("ttyUSB9", 115200), 0, &d, 0.0);
    // Without a frame the span is 0 and there is nothing to divide by. The mapping falls back to
    // the middle of the view, and the reverse mapping to the centre, which is still 0.
    EXPECT_EQ(r.viewXForFrequency(14074000, 1000, u'A'), 500);
    EXPECT_EQ(r.frequencyForViewX(0, 1000, u'A'), 0);
    EXPECT_EQ(r.frequencyForViewX(0, 0, u'A'), 0);
}

TEST_F(IcomScope, AnIC7610FrameAndTheIC7850NeverDelivers)
{
    open("IC-7610", 0x98);
    learn();
    Subscriber s;
    radio->addDbBinSubscriber(&s, u'A');
    // Three of the six ticks belong to the user list, enough to send both scope commands before
    // the sweep.
    tick(6);
    peer->sendScopeSweep(689);
    ASSERT_TRUE(waitUntil([&] { return s.frames.size() == 1; }));
    EXPECT_EQ(s.frames[0].samples.size(), 689);
    // The sweep runs from 14000000 to 14350000, which gives this centre and the span of 350000.
    EXPECT_EQ(s.frames[0].rawCenter, 14175000);
    EXPECT_EQ(s.frames[0].rawSpan, 350000);
    // Disabling with the scope on writes both off commands before the port closes.
    const int n = peer->frames().size();
    radio->disable();
    // No tick follows disable(), so these frames have to be written by it directly and not through
    // the lists.
    ASSERT_TRUE(peer->waitForFrames(n + 2));
    EXPECT_EQ(sentSince(n).mid(0, 2), (QList<QByteArray>{frameTo(0x98, QByteArray("\x27\x10\x00", 3)),
                                                          frameTo(0x98, QByteArray("\x27\x11\x00", 3))}));
    EXPECT_TRUE(radio->queue(ICOMPollPriority::user).empty());
    EXPECT_TRUE(radio->queue(ICOMPollPriority::poll).empty());
}

TEST_F(IcomScope, TheIC7850SwitchesItsScopeOnButNeverDeliversAFrame)
{
    open("IC-7850", 0x8E);
    Subscriber s;
    radio->addDbBinSubscriber(&s, u'A');
    tick(6);
    peer->sendScopeSweep(689);
    // There is no event to wait for when nothing should arrive, so two ticks give the sweep time
    // to be read.
    tick(2);
    EXPECT_TRUE(s.frames.isEmpty());
}

// ---- teardown ----

TEST_F(IcomDriver, ReplacedRadiosLeaveOneHandlerSet)
{
    open();
    learn();
    for (int i = 0; i < 5; ++i) {
        radio.reset();
        // Lets the old radio's pending events finish before a new one opens the same port.
        drainEvents();
        radio = std::make_unique<ICOMRadio>("IC-7300", TransportSettings::serial(peer->path(), 19200), 0, &delegate, 0.0);
        // Reset so that the wait below is met by the new radio and not by the previous one's
        // report.
        delegate.enabled = 0;
        radio->enable();
        ASSERT_TRUE(waitUntil([&] { return delegate.enabled > 0; }));
    }
    // One timer after six radios: each destroyed radio has taken its poll timer with it.
    EXPECT_EQ(clock().activeTimerCount(), 1);
    learn();
    EXPECT_EQ(radio->mainReceiveFrequency(), 14074000u);
}

} // namespace
