// The MIDI transport and the MIDI connection manager over a scripted MIDI system: binding by
// source name, sources coming and going, batches of events, virtual outputs and stopping.
#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <thread>

#include "DevicesTestSupport.h"
#include "io/DeviceMidiTransport.h"
#include "io/MidiEventView.h"
#include "support/DiagnosticCapture.h"
#include "support/FakeMidiBackend.h"

namespace {
using devicetest::Recorder;
using devicetest::drainEvents;

// Each call builds an equal settings value: the source name to bind, the name the inputs are
// opened under (the tests look it up with inputs("CTR2-MIDI")), and whether delegate calls go to
// the main queue.
MidiSettings ctr2(bool mainQueue = true)
{
    return MidiSettings{QStringLiteral("XIAO_ESP32S3"), QStringLiteral("CTR2-MIDI"), mainQueue};
}

// Records what the manager tells a handler, on whatever thread.
class HandlerLog : public MIDIEndpointHandler {
public:
    void endpointConnected(const MidiSource& s) override { add("connected " + s.displayName); }
    void endpointRemoved() override { add("removed"); }
    void midiEventReceived(const MidiEvent& e) override { add(QStringLiteral("event ") + QString::fromLatin1(e.bytes.toHex())); }
    QStringList lines() const
    {
        // Returns a copy taken under the lock, so a test can compare it while another thread is
        // still adding lines.
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    void add(const QString& l)
    {
        std::lock_guard lock(m_mutex);
        m_lines << l;
    }
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// Every test gets a fresh fake backend and a manager of its own, installed as the shared one.
// Transports find the manager through that shared pointer, so it has to be in place before a test
// connects.
class Midi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Debug output of this category is switched on for the tests that count log messages.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.transport.debug=true"));
        previous = MIDIConnectionManager::setShared(std::make_shared<MIDIConnectionManager>(backend));
    }
    void TearDown() override
    {
        // Transports are disconnected and the queues emptied while the test's manager is still the
        // shared one. Only then does the previous manager come back, so no late delegate call runs
        // into the next test.
        for (auto& t : transports)
            t->disconnect(std::nullopt);
        settle();
        MIDIConnectionManager::setShared(previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // The fixture keeps a strong reference to each transport until it is destroyed, which lets
    // TearDown disconnect it. A test about a transport's lifetime must construct its own instead.
    std::shared_ptr<DeviceMidiTransport> make(const DeviceTransportType& settings = DeviceTransportType(ctr2()))
    {
        auto t = std::make_shared<DeviceMidiTransport>(settings);
        t->setDelegate(recorder);
        transports.push_back(t);
        return t;
    }
    static MIDIConnectionManager& manager() { return *MIDIConnectionManager::shared(); }
    static void settle()
    {
        // The MIDI queue is waited for first, so that anything it posts to the event loop is there
        // to be drained. In the reverse order such posts could still be pending on return.
        DelegateQueues::midi()->waitForIdle();
        drainEvents();
    }

    std::shared_ptr<FakeMidiBackend> backend = std::make_shared<FakeMidiBackend>();
    std::shared_ptr<MIDIConnectionManager> previous;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::vector<std::shared_ptr<DeviceMidiTransport>> transports;
};

TEST_F(Midi, ASourceListedAtConnectIsBound)
{
    DiagnosticCapture log;
    backend->addSource("Midi Through", false);
    // With false the source is listed but not announced, so the binding below can only come from
    // connect() looking through the list.
    const MidiSource xiao = backend->addSource("XIAO_ESP32S3", false);
    auto t = make();
    EXPECT_TRUE(t->connect());
    EXPECT_TRUE(t->connected());
    EXPECT_EQ(t->status(), "Connected");
    ASSERT_TRUE(t->endpoint().has_value());
    EXPECT_EQ(*t->endpoint(), xiao);
    EXPECT_EQ(log.count("MIDI Device XIAO_ESP32S3 connected"), 1);
    EXPECT_EQ(backend->inputs("CTR2-MIDI"), QList<MidiSource>{xiao});
    // The transport's own state is already up to date when connect() returns, whereas the delegate
    // call is queued and shows up only after settling.
    settle();
    EXPECT_EQ(recorder->events(), QStringList{"connected"});
    EXPECT_EQ(t->description(), "MIDI(Name=XIAO_ESP32S3)");
}

TEST_F(Midi, ASourceAddedLaterIsBoundWithoutAnotherConnect)
{
    auto t = make();
    // A false result means only that no source matches yet. The transport stays registered, which
    // is why the later addition binds it without a second call.
    EXPECT_FALSE(t->connect());
    EXPECT_FALSE(t->connected());
    backend->addSource("xiao_esp32s3"); // letter case differs: not the source asked for
    settle();
    EXPECT_TRUE(recorder->calls().empty());
    EXPECT_FALSE(t->connected());

    const MidiSource xiao = backend->addSource("XIAO_ESP32S3");
    settle();
    EXPECT_EQ(recorder->count("connected"), 1);
    EXPECT_TRUE(t->connected());

    // Removed: one disconnect and no endpoint; added again: bound again.
    backend->removeSource(xiao);
    // Checked before settle() because removal clears the endpoint at once; only the delegate hears
    // of it later.
    EXPECT_FALSE(t->endpoint().has_value());
    EXPECT_FALSE(t->connected());
    settle();
    EXPECT_EQ(recorder->events(), (QStringList{"connected", "disconnected"}));
    EXPECT_TRUE(backend->inputs("CTR2-MIDI").isEmpty());
    backend->addSource("XIAO_ESP32S3");
    settle();
    EXPECT_EQ(recorder->events(), (QStringList{"connected", "disconnected", "connected"}));
    EXPECT_TRUE(t->connected());
}

TEST_F(Midi, ABatchReachesTheDelegateInOrderWithItsBytes)
{
    const MidiSource xiao = backend->addSource("XIAO_ESP32S3", false);
    // Passing false keeps delivery off the main queue, which the thread check in the loop depends
    // on.
    auto t = make(DeviceTransportType(ctr2(false)));
    ASSERT_TRUE(t->connect());
    // The last message is a five-byte system exclusive one, so lengths other than three must
    // survive as well.
    const QList<QByteArray> batch{QByteArray::fromHex("b06446"), QByteArray::fromHex("903c64"),
                                  QByteArray::fromHex("f0431001f7")};
    backend->send(xiao, batch);
    settle();
    const auto midi = recorder->named("midi");
    // An assertion rather than an expectation, since the loop indexes three entries.
    ASSERT_EQ(midi.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(midi[size_t(i)].data, batch[i]);
        EXPECT_NE(midi[size_t(i)].thread, std::this_thread::get_id()); // on the MIDI delegate queue
    }
}

TEST_F(Midi, TheDecodedViewNamesNotesAndControllers)
{
    struct Case {
        QByteArray bytes;
        MidiEventView::Kind kind;
        int channel, number, value;
        QString text;
    };
    using K = MidiEventView::Kind;
    // The high half of the first byte gives the kind and the low half the channel counted from
    // zero: 99 3c 64 is note on, channel 9 + 1 = 10, note 60, velocity 100. A note on with
    // velocity 0 counts as note off. Whatever is not decoded has zero in all three numbers.
    const QList<Case> cases{
        {QByteArray::fromHex("b06446"), K::controlChange, 1, 100, 70, "control change 100, value 70, channel 1"},
        {QByteArray::fromHex("993c64"), K::noteOn, 10, 60, 100, "note on 60, velocity 100, channel 10"},
        {QByteArray::fromHex("803c40"), K::noteOff, 1, 60, 64, "note off 60, velocity 64, channel 1"},
        {QByteArray::fromHex("903c00"), K::noteOff, 1, 60, 0, "note off 60, velocity 0, channel 1"},
        {QByteArray::fromHex("e00040"), K::other, 0, 0, 0, "other"}, // pitch bend
        {QByteArray::fromHex("f8"), K::other, 0, 0, 0, "other"},
        {QByteArray::fromHex("b064"), K::other, 0, 0, 0, "other"},   // cut short
        {QByteArray::fromHex("b0e446"), K::other, 0, 0, 0, "other"}, // a status byte as data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const MidiEventView v = MidiEventView::of(MidiEvent{c.bytes, 0});
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.channel, c.channel);
        EXPECT_EQ(v.number, c.number);
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(v.text(), c.text);
        // These bytes cannot be rebuilt: 90 3c 00 decodes to the same kind, channel, number and
        // value as 80 3c 00, so the view no longer tells which status byte came in.
        if (c.kind != K::other && c.bytes != QByteArray::fromHex("903c00")) {
            EXPECT_EQ(midiBytes(v), c.bytes);
        }
    }
}

TEST_F(Midi, SendingAndFlushingAreNotWhatAMidiTransportDoes)
{
    DiagnosticCapture log;
    auto t = make();
    EXPECT_FALSE(t->sendData(QByteArray("x")));
    t->flush();
    EXPECT_EQ(log.count("Should never invoke sendData(_:)"), 1);
    EXPECT_EQ(log.count("Should never invoke flush()"), 1);
    // Settings of another transport type carry no source name, so connecting fails and the
    // description shows question marks in its place.
    EXPECT_FALSE(make(DeviceTransportType(UsbSettings{}))->connect());
    // The backslash keeps the two question marks and the parenthesis from being read as a
    // trigraph, which would turn them into a closing bracket.
    EXPECT_EQ(make(DeviceTransportType(UsbSettings{}))->description(), "MIDI(Name=?\?)");
}

TEST_F(Midi, EqualSettingsReplaceTheEarlierHandler)
{
    auto first = std::make_shared<HandlerLog>();
    auto second = std::make_shared<HandlerLog>();
    manager().addHandler(ctr2(), first);
    // The two ctr2() values are separate but equal, and equality alone decides that this handler
    // takes the first one's place.
    manager().addHandler(ctr2(), second);
    const MidiSource s = backend->addSource("XIAO_ESP32S3");
    backend->removeSource(s);
    EXPECT_TRUE(first->lines().isEmpty());
    EXPECT_EQ(second->lines(), (QStringList{"connected XIAO_ESP32S3:port 0", "removed"}));
    manager().removeHandler(ctr2(), second.get());
}

TEST_F(Midi, TwoSourcesOfOneNameAreBothBoundAndTheLaterKept)
{
    const MidiSource a = backend->addSource("XIAO_ESP32S3", false);
    const MidiSource b = backend->addSource("XIAO_ESP32S3", false);
    auto log = std::make_shared<HandlerLog>();
    manager().addHandler(ctr2(), log);
    // One line for each matching source, both found in the list as the handler is added.
    EXPECT_EQ(log->lines().size(), 2);
    auto t = make();
    ASSERT_TRUE(t->connect());
    // Each binding overwrites the endpoint, so the source bound last remains, although the
    // delegate is told of both.
    EXPECT_EQ(*t->endpoint(), b);
    settle();
    EXPECT_EQ(recorder->count("connected"), 2);
    // The first a and b were opened for the log handler, the second pair when the transport
    // connected under equal settings.
    EXPECT_EQ(backend->inputs("CTR2-MIDI"), (QList<MidiSource>{a, b, a, b}));
    manager().removeHandler(ctr2(), log.get());
}

TEST_F(Midi, TheOwnVirtualOutputIsBoundOnlyOnceAnnounced)
{
    DiagnosticCapture log;
    EXPECT_TRUE(manager().addVirtualOutput("KPod"));
    EXPECT_EQ(log.count("Added virtual output KPod"), 1);
    EXPECT_TRUE(backend->outputs().contains("KPod"));

    // The announced port matches by the source name Corvane, not by the output's own name, KPod.
    auto t = make(DeviceTransportType(MidiSettings{"Corvane", "own", true}));
    EXPECT_FALSE(t->connect()); // the client's own outputs are not listed
    backend->notice({MidiNoticeKind::sourceAdded, backend->ownOutput("KPod")});
    EXPECT_TRUE(t->connected());

    manager().removeVirtualOutput("KPod");
    EXPECT_FALSE(backend->outputs().contains("KPod"));
    // Removing a name that was never added is harmless and is logged like any other removal.
    manager().removeVirtualOutput("never-made");
    EXPECT_EQ(log.count("Removed virtual output never-made"), 1);

    EXPECT_FALSE(manager().addVirtualOutput(""));
    EXPECT_EQ(log.count("Error creating virtual MIDI output for : a port needs a name"), 1);
}

TEST_F(Midi, OtherNoticesChangeNothing)
{
    auto t = make();
    // The result is ignored: the call is there to register the transport, so that it would react
    // if one of the notices counted as an addition.
    t->connect();
    // The name is exactly the one asked for, which leaves the kind of notice as the only reason
    // not to bind.
    const MidiSource look{"XIAO_ESP32S3", "XIAO_ESP32S3:port 0", 300, 30, 0};
    for (MidiNoticeKind k : {MidiNoticeKind::destinationAdded, MidiNoticeKind::destinationRemoved,
                             MidiNoticeKind::deviceAdded, MidiNoticeKind::entityAdded, MidiNoticeKind::propertyChanged,
                             MidiNoticeKind::other})
        backend->notice({k, look});
    settle();
    EXPECT_TRUE(recorder->calls().empty());
    EXPECT_FALSE(t->connected());
}

TEST_F(Midi, AStartFailureIsLoggedOnceAndConnectFails)
{
    DiagnosticCapture log;
    auto failing = std::make_shared<FakeMidiBackend>();
    failing->setStartError("no /dev/snd/seq");
    // A matching source is listed, so connect() can fail only because of the start error.
    failing->addSource("XIAO_ESP32S3", false);
    MIDIConnectionManager::setShared(std::make_shared<MIDIConnectionManager>(failing));
    // The error is logged as the manager is constructed, before any transport exists.
    EXPECT_EQ(log.count("MIDI Startup Error: no /dev/snd/seq"), 1);
    auto t = make();
    EXPECT_FALSE(t->connect());
    EXPECT_FALSE(t->connect());
    // The shorter text matches a startup error with any detail, so neither connect() call may have
    // logged another one.
    EXPECT_EQ(log.count("MIDI Startup Error"), 1);
    settle();
    EXPECT_TRUE(recorder->calls().empty());
}

TEST_F(Midi, AFailedInputConnectionIsLoggedAndTheSourceStaysBound)
{
    DiagnosticCapture log;
    backend->setOpenInputError("busy");
    backend->addSource("XIAO_ESP32S3", false);
    auto t = make();
    // Binding and opening the input are separate steps: a failure to open is logged but does not
    // undo the binding or change the result.
    EXPECT_TRUE(t->connect());
    EXPECT_EQ(log.count("MIDI Startup Error: busy"), 1);
}

TEST_F(Midi, EventsReachOnlyTheHandlersNamingTheirSource)
{
    const MidiSource xiao = backend->addSource("XIAO_ESP32S3", false);
    const MidiSource other = backend->addSource("nanoKONTROL2", false);
    auto mine = std::make_shared<HandlerLog>();
    auto theirs = std::make_shared<HandlerLog>();
    manager().addHandler(ctr2(), mine);
    const MidiSettings nano{"nanoKONTROL2", "nano", false};
    manager().addHandler(nano, theirs);
    backend->send(xiao, {QByteArray::fromHex("b00101")});
    backend->send(other, {QByteArray::fromHex("b00202")});
    // No settle() is needed even though ctr2() asks for the main queue: the manager has called its
    // handlers by the time send() returns.
    EXPECT_EQ(mine->lines(), (QStringList{"connected XIAO_ESP32S3:port 0", "event b00101"}));
    EXPECT_EQ(theirs->lines(), (QStringList{"connected nanoKONTROL2:port 0", "event b00202"}));
    manager().removeHandler(ctr2(), mine.get());
    manager().removeHandler(nano, theirs.get());
    EXPECT_TRUE(backend->inputs("CTR2-MIDI").isEmpty());
}

TEST_F(Midi, DisconnectWithdrawsTheTransportAndLetsItGo)
{
    const MidiSource xiao = backend->addSource("XIAO_ESP32S3", false);
    // Built without make(), because the fixture's list would hold a reference and the weak pointer
    // below could never expire.
    auto t = std::make_shared<DeviceMidiTransport>(DeviceTransportType(ctr2()));
    t->setDelegate(recorder);
    ASSERT_TRUE(t->connect());
    settle();
    EXPECT_TRUE(t->disconnect(std::nullopt));
    EXPECT_EQ(t->status(), "Disconnected");
    EXPECT_FALSE(t->connected());
    EXPECT_TRUE(backend->inputs("CTR2-MIDI").isEmpty());
    // Nothing is settled between disconnect() and this call, so a delegate call left in a queue by
    // disconnect() would also fail the check for an empty recorder.
    recorder->clear();
    backend->send(xiao, {QByteArray::fromHex("b06446")});
    backend->removeSource(xiao);
    backend->addSource("XIAO_ESP32S3");
    settle();
    EXPECT_TRUE(recorder->calls().empty());
    std::weak_ptr<DeviceMidiTransport> weak = t;
    t.reset();
    // Expiry shows that neither the manager nor a queue still owns the transport after it
    // disconnects.
    EXPECT_TRUE(weak.expired());
}

TEST_F(Midi, NoticesAndBatchesFromSeveralThreadsStayInOrderPerSource)
{
    const MidiSource xiao = backend->addSource("XIAO_ESP32S3", false);
    auto t = make(DeviceTransportType(ctr2(false)));
    ASSERT_TRUE(t->connect());
    constexpr int kBatches = 200;
    std::thread events([&] {
        // The last byte numbers the batches. MIDI data bytes stop at 127, so it wraps: batch 127
        // carries 127, batch 128 carries 0 and batch 199 carries 71.
        for (int i = 0; i < kBatches; ++i)
            backend->send(xiao, {QByteArray::fromHex("b064") + QByteArray(1, char(i % 128))});
    });
    // Sources that match no handler come and go meanwhile, so the manager handles notices and
    // batches at the same time while connected() is read from a third party to the sending.
    std::thread noise([&] {
        for (int i = 0; i < kBatches; ++i) {
            const MidiSource s = backend->addSource("other");
            backend->removeSource(s);
            (void)t->connected();
        }
    });
    events.join();
    noise.join();
    // Both threads are joined first, so every batch has been sent by now and settling covers the
    // last one.
    settle();
    const auto midi = recorder->named("midi");
    ASSERT_EQ(int(midi.size()), kBatches);
    for (int i = 0; i < kBatches; ++i)
        EXPECT_EQ(quint8(midi[size_t(i)].data.at(2)), i % 128);
}

} // namespace
