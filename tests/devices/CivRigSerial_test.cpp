// The ICOM rig on a real serial link: a scripted IC-7300 and IC-7610 on the master side of a
// pty pair, the rig on the slave through the serial transport, delivering on the main queue.
#include "CivRigSupport.h"
#include "DevicesTestSupport.h"

#include "io/DeviceSerialTransport.h"
#include "io/SerialPortRegistry.h"
#include "support/ScriptedIcomRadio.h"
#include "support/TestProfile.h"

using namespace civrigtest;
using namespace CIV;
using namespace CIV::Commands;

namespace {

// Runs an ICOMRig against a scripted radio over a pty and checks replies, refusals, unrequested
// reports and link loss. A test calls open first, which starts the radio, connects the rig and
// waits until it is available. It then sends commands through request, whose completion fills a
// shared Result, and waitFor waits until that completion has run. TearDown takes the pieces down
// in order: the rig first, then the radio, and the shared registry last.
struct RigOnPty : ::testing::Test {
    TestProfile profile;
    SerialPortRegistry registry;
    std::unique_ptr<ScriptedIcomRadio> radio;
    std::shared_ptr<ICOMRig> rig;
    // The rig is given this object's address. Members are destroyed in reverse order, so the
    // delegate would go before the rig; TearDown therefore detaches it and releases the rig first.
    RecordingDelegate delegate;

    void open(const char* model, quint8 address)
    {
        SerialPortRegistry::setShared(&registry);
        radio = std::make_unique<ScriptedIcomRadio>(address);
        ASSERT_TRUE(radio->ok());
        rig = ICOMRig::create(QString::fromLatin1(model));
        ASSERT_TRUE(rig);
        rig->setDelegate(&delegate);
        rig->setTransportSettings(DeviceTransportType(
            SerialPortSettings::make({}, radio->path(), qint64(rig->baudRate()), {}, {}, {}, true)));
        ASSERT_TRUE(rig->connect());
        // A true result from connect is not enough to start sending; the tests wait for the rig
        // itself to report that it is connected.
        ASSERT_TRUE(devicetest::waitUntil([&] { return rig->availability() == ConnectedStatus::connected; }));
    }
    void TearDown() override
    {
        // An ASSERT in open may return before the rig has been made, and TearDown still runs then.
        if (rig) {
            rig->setDelegate(nullptr);
            rig->disconnect();
            rig.reset();
        }
        devicetest::settle();
        radio.reset();
        SerialPortRegistry::setShared(nullptr);
    }
    // calls separates no answer yet (0) from a completion that ran twice. reply stays null when
    // the radio only says OK, so ok must be read for sets.
    template <class T>
    struct Result {
        std::shared_ptr<T> reply;
        bool ok = false;
        int calls = 0;
    };
    template <class T>
    std::shared_ptr<Result<T>> request(std::shared_ptr<T> command)
    {
        // The completion holds its own reference to the Result, so a late call, for example on
        // disconnect, still has somewhere to write after the test has dropped its pointer.
        auto r = std::make_shared<Result<T>>();
        EXPECT_TRUE(rig->sendCommand<T>(command, [r](const std::shared_ptr<T>& reply, bool ok) {
            r->reply = reply;
            r->ok = ok;
            ++r->calls;
        }));
        return r;
    }
    template <class R>
    bool waitFor(const std::shared_ptr<R>& r)
    {
        // Any completion ends the wait, a refusal or a link loss included, so the caller has to
        // check ok or reply afterwards.
        return devicetest::waitUntil([&] { return r->calls > 0; });
    }
};

TEST_F(RigOnPty, ReadsSetsAndReportsOfAnIC7300)
{
    open("IC-7300", 0x94);
    radio->splitReplies = true;
    std::shared_ptr<ReadOpFrequency> handled;
    rig->addHandler<ReadOpFrequency>([&](const std::shared_ptr<ReadOpFrequency>& f) { handled = f; });

    const auto frequency = request(std::make_shared<ReadOpFrequency>());
    ASSERT_TRUE(waitFor(frequency));
    ASSERT_TRUE(frequency->reply);
    EXPECT_EQ(frequency->reply->value<"frequency">(), Frequency{14074000});
    // One reply serves both the completion of the request and the handler registered for its
    // class.
    ASSERT_TRUE(handled);
    EXPECT_EQ(handled->value<"frequency">(), Frequency{14074000});

    // Several requests in flight, answered in order.
    const auto mode = request(std::make_shared<ReadOpMode>());
    const auto split = request(std::make_shared<ReadSplitDupDD>());
    const auto pitch = request(std::make_shared<CWPitch>());
    const auto width = request(std::make_shared<Commands::IFWidth>());
    const auto status = request(std::make_shared<Commands::TransceiverStatus>());
    const auto offset = request(std::make_shared<Commands::RitXitOffset>());
    const auto rit = request(std::make_shared<RitEnable>());
    const auto xit = request(std::make_shared<XitEnable>());
    const auto id = request(std::make_shared<TransceiverID>());
    // Waiting for the last request is enough because the answers come in order. The loop below
    // then proves that each of the nine completions ran exactly once.
    ASSERT_TRUE(waitFor(id));
    for (const int calls : {mode->calls, split->calls, pitch->calls, width->calls, status->calls, offset->calls,
                            rit->calls, xit->calls, id->calls})
        EXPECT_EQ(calls, 1);
    ASSERT_TRUE(mode->reply && split->reply && pitch->reply && width->reply && status->reply && offset->reply
                && rit->reply && xit->reply && id->reply);
    EXPECT_EQ(mode->reply->value<"mode">(), Mode::USB);
    EXPECT_EQ(id->reply->value<"deviceID">(), quint8(0x94));
    EXPECT_EQ(rit->reply->value<"enable">(), false);
    EXPECT_EQ(rig->pendingCount(), 0);

    // A set is answered OK; a refused one NG.
    const auto set = request(std::make_shared<SetOpFrequency>(Frequency{7030000}));
    ASSERT_TRUE(waitFor(set));
    EXPECT_TRUE(set->ok);
    // An OK frame carries no values, so success arrives without a reply object; the radio's own
    // state shows that the frequency was really set.
    EXPECT_EQ(set->reply, nullptr);
    EXPECT_EQ(radio->frequency, 7030000u);
    // 06 is the command byte of SetOpMode, so the next request is the one refused.
    radio->refuse.insert(0x06);
    const auto refused = request(std::make_shared<SetOpMode>(Mode::CW, std::optional<Filter>()));
    ASSERT_TRUE(waitFor(refused));
    EXPECT_FALSE(refused->ok);

    // Reports the radio sends on its own reach their handlers through the delegate's yes.
    std::vector<quint64> reported;
    int modes = 0, sweeps = 0;
    // The parameter is auto, so the type of f depends on the lambda's template; without the word
    // template the compiler would read the < after value as a comparison.
    rig->addHandler<TransceiveFrequencyData>([&](const auto& f) { reported.push_back(f->template value<"frequency">()->value); });
    rig->addHandler<TransceiveMode>([&](const auto&) { ++modes; });
    rig->addHandler<Commands::ScopeData>([&](const std::shared_ptr<Commands::ScopeData>& s) {
        const auto& v = s->value<"value">();
        // Only an object holding all 475 bytes counts, so a partial sweep leaves the counter at
        // zero and the wait below fails.
        if (v && v->scopeData && v->scopeData->size() == 475)
            ++sweeps;
    });
    radio->sendTransceiveFrequency(21025000);
    radio->sendTransceiveMode(0x03, 0x02);
    radio->sendScopeSweep(475);
    // The sweep was sent last, so once it has arrived the frequency and mode reports before it
    // have been handled too.
    ASSERT_TRUE(devicetest::waitUntil([&] { return sweeps == 1; }));
    EXPECT_EQ(reported, std::vector<quint64>{21025000});
    EXPECT_EQ(modes, 1);
}

TEST_F(RigOnPty, AnIC7610AnswersAtItsOwnAddressAndTheLinkLossFailsWhatIsPending)
{
    open("IC-7610", 0x98);
    const auto frequency = request(std::make_shared<ReadOpFrequency>());
    ASSERT_TRUE(waitFor(frequency));
    ASSERT_TRUE(frequency->reply);
    EXPECT_EQ(radio->frames().first(), hex("fefe98e003fd"));

    // The radio stops answering, then the line goes.
    radio->ignore.insert(0x03);
    radio->ignore.insert(0x04);
    const auto a = request(std::make_shared<ReadOpFrequency>());
    const auto b = request(std::make_shared<ReadOpMode>());
    // The first read was already answered and counts as one frame; the two ignored requests make
    // three. Hanging up before both have reached the radio would test a different situation.
    ASSERT_TRUE(radio->waitForFrames(3));
    EXPECT_EQ(rig->pendingCount(), 2);
    radio->hangUp();
    // Link loss must complete each waiting request once, with ok false, so that no caller is left
    // waiting for a reply.
    ASSERT_TRUE(devicetest::waitUntil([&] { return a->calls == 1 && b->calls == 1; }, 5000));
    EXPECT_FALSE(a->ok || b->ok);
    EXPECT_EQ(rig->pendingCount(), 0);
}

} // namespace
