/*
 * Runs ConnectableDevice and Rig through small concrete subclasses and checks connection state,
 * transport replacement, event handlers, text sending and the archive form. Many tests call the
 * transport callbacks, such as deviceConnected or deviceSentData, directly on the device with a
 * placeholder transport, so the result can be checked as soon as the call returns. The transport
 * test instead connects over UDP on the loopback address and has to wait for its events. Archive
 * tests encode a device to a QCborMap, decode it as a chosen class, and compare the result or
 * expect a null pointer with a filled-in error.
 */
#include "DevicesTestSupport.h"

#include "io/DeviceNetworkTransport.h"
#include "platform/SecretStore.h"

#include <QCborArray>
#include <QUdpSocket>

using namespace devicetest;
using ID = DeviceTransportType::TypeID;

namespace {
// A minimal concrete amplifier. It calls initialise from its own constructor body, where the
// object is already a TestAmplifier, so virtual calls made during initialisation reach the
// overrides below. From the base constructor they would reach the base versions instead.
class TestAmplifier : public ConnectableDevice {
public:
    explicit TestAmplifier(std::optional<DeviceTransportType> settings = {}, std::optional<QString> nickname = {},
                           bool connect = false)
    {
        initialise(DeviceType::Amplifier, "amplifier", "Elecraft", "KPA500", std::move(settings),
                   QList<DeviceInput>{DeviceInput::Macro}, std::nullopt, std::move(nickname), connect);
    }
    // Skips initialise: for a decoded device the round-trip test expects the identity, nickname
    // and settings to come from the archive.
    explicit TestAmplifier(DecodingTag t) : ConnectableDevice(t) {}
    // The archive stores this name with a "Corvane." prefix under deviceClass, so changing it here
    // breaks the expected text in the round-trip test.
    const char* className() const override { return "TestAmplifier"; }
    // Serial stands first, and the first test expects serial as the default transport type.
    QList<ID> supportedTransportTypes() const override { return {ID::serial, ID::udp}; }
    bool connect() override
    {
        // Counts the call before handing over to the base class, so an attempt that fails is
        // counted too.
        ++connectCalls;
        return ConnectableDevice::connect();
    }
    // Set to zero before the constructor body runs, so a connect made inside initialise is still
    // counted afterwards.
    int connectCalls = 0;
};

class TestRig : public Rig {
public:
    // Without a firmware version the properties hold an empty optional, which the round-trip test
    // expects to be archived as an empty map.
    explicit TestRig(std::optional<QString> firmware = {}, std::optional<DeviceTransportType> settings = {})
    {
        setProperties(RigProperties{firmware});
        initialise(DeviceType::Radio, "radio", "ICOM", "IC-7300", std::move(settings),
                   QList<DeviceInput>{DeviceInput::Macro, DeviceInput::Knob});
    }
    explicit TestRig(DecodingTag t) : Rig(t) {}
    const char* className() const override { return "TestRig"; }
};

// Has a decoding constructor and nothing else, because its one use is as the wrong target class
// for a TestRig archive.
class OtherRig : public Rig {
public:
    explicit OtherRig(DecodingTag t) : Rig(t) {}
    const char* className() const override { return "OtherRig"; }
};

// Supplies the transport argument the callbacks ask for. Each call makes a new object, so it
// differs from the transport the device itself holds.
std::shared_ptr<DeviceTransport> anyTransport()
{
    return std::make_shared<DeviceInvalidTransport>();
}
} // namespace

TEST(ConnectableDevice, AvailabilityFollowsTheCallbacks)
{
    auto d = std::make_shared<TestAmplifier>();
    // Without settings the device reports the kind none and holds a DeviceInvalidTransport instead
    // of a null pointer, so connect can still be called and answers false.
    EXPECT_EQ(d->transportSettings().typeID(), ID::none);
    EXPECT_NE(dynamic_cast<DeviceInvalidTransport*>(d->transport().get()), nullptr);
    EXPECT_FALSE(d->connect());
    EXPECT_EQ(d->availability(), ConnectedStatus::disconnected);
    // With no nickname given, make and model joined by a space take its place: "Elecraft" and
    // "KPA500" give "Elecraft KPA500".
    EXPECT_EQ(d->nickname(), "Elecraft KPA500");
    EXPECT_EQ(d->description(), "Elecraft KPA500");
    EXPECT_EQ(d->defaultTransportType(), ID::serial);

    struct Step {
        const char* what;
        std::function<void(ConnectableDevice&)> call;
        ConnectedStatus before;
        ConnectedStatus after;
    };
    using S = ConnectedStatus;
    // Each row gives a starting state, one callback and the state expected after it. The last two
    // rows start and end at connected, which shows that incoming data and spurious events leave
    // the availability alone.
    const QList<Step> steps{
        {"connected", [](ConnectableDevice& x) { x.deviceConnected(true, std::nullopt, anyTransport()); }, S::connecting, S::connected},
        {"failed", [](ConnectableDevice& x) { x.deviceConnected(false, std::nullopt, anyTransport()); }, S::connecting, S::disconnected},
        {"disconnected", [](ConnectableDevice& x) { x.deviceDisconnected(std::nullopt, anyTransport()); }, S::connected, S::disconnected},
        {"data", [](ConnectableDevice& x) { x.deviceSentData("x", std::nullopt, anyTransport()); }, S::connected, S::connected},
        {"spurious",
         [](ConnectableDevice& x) { x.spuriousEvent(DeviceSpuriousEvent::deviceDisappeared, std::nullopt, anyTransport()); },
         S::connected,
         S::connected},
    };
    for (const Step& s : steps) {
        // Sets the starting state afresh, so a row does not depend on how the one before it ended.
        // The first row ends at connected, for example, while the second needs connecting.
        d->setAvailability(s.before);
        s.call(*d);
        EXPECT_EQ(d->availability(), s.after) << s.what;
    }
    // A device that overrides none of the knob or LED methods refuses them with false and reports
    // an empty LED list.
    EXPECT_FALSE(d->turnKnob(3, DeviceKnobType::VFOA));
    EXPECT_FALSE(d->setLedStates({true}));
    EXPECT_TRUE(d->ledStates().first.isEmpty());
}

TEST(ConnectableDevice, OverridesRunInTheInitialiser)
{
    // Passing true asks initialise to connect at once. The count of 1 proves that the override
    // ran. With no transport settings the attempt fails, so the availability stays at
    // disconnected.
    auto d = std::make_shared<TestAmplifier>(std::nullopt, QString("Amp"), true);
    EXPECT_EQ(d->connectCalls, 1);
    EXPECT_EQ(d->nickname(), "Amp");
    EXPECT_EQ(d->availability(), ConnectedStatus::disconnected);
}

TEST(ConnectableDevice, SettingsOfANewKindReplaceTheTransport)
{
    QUdpSocket peer;
    // Port 0 lets the system pick a free port, which localPort reports afterwards. The bind
    // therefore has to come before the settings are made.
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    auto d = std::make_shared<TestAmplifier>(DeviceTransportType(SerialPortSettings{}));
    // Holding the old transport keeps it alive, so the later inequality compares two existing
    // objects and cannot be upset by a reused address.
    auto serial = d->transport();
    d->setTransportSettings(
        NetworkUdpSettings::make(QString("127.0.0.1"), peer.localPort(), {}, {}, {}, {}, false, {}, {}, false));
    auto udp = d->transport();
    EXPECT_NE(serial, udp);
    EXPECT_NE(dynamic_cast<DeviceUdpTransport*>(udp.get()), nullptr);
    // Setting the transport does not yet make the device its delegate. That link is expected after
    // connect, where the delegate is compared with the device.
    EXPECT_FALSE(udp->hasDelegate());

    // A value of the same kind goes to the transport the device has.
    NetworkUdpSettings again = *d->transportSettings().udpSettings();
    // Changes a copy of the settings and hands it back. The kind is still UDP, so the same
    // transport object must remain while the username becomes "yorn".
    again.username = "yorn";
    d->setTransportSettings(again);
    EXPECT_EQ(d->transport(), udp);
    EXPECT_EQ(d->transportSettings().udpSettings()->username, "yorn");

    QStringList seen;
    std::mutex m;
    // Registered before connect, so the event cannot arrive ahead of its handler. The mutex guards
    // the list between this handler and the polling below.
    d->addEventHandler(DeviceTransportEvent::connected, [&](const ConnectableEventInfo& info) {
        std::lock_guard lock(m);
        seen << QStringLiteral("connected %1").arg(info.success);
        EXPECT_EQ(info.device.get(), d.get());
        EXPECT_EQ(info.transport, udp);
    });
    EXPECT_TRUE(d->connect());
    EXPECT_EQ(udp->delegate().get(), d.get());
    // A true result from connect does not mean the event has been delivered yet, so the test polls
    // for it before looking at the availability.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(m);
        return !seen.isEmpty();
    }));
    EXPECT_EQ(seen, QStringList{"connected 1"});
    EXPECT_EQ(d->availability(), ConnectedStatus::connected);
    EXPECT_TRUE(d->disconnect());
    ASSERT_TRUE(waitUntil([&] { return d->availability() == ConnectedStatus::disconnected; }));

    // A device whose transport went away works on the placeholder, and archives none.
    d->setRawTransport(nullptr);
    EXPECT_FALSE(d->connect());
    EXPECT_FALSE(d->send("FA;"));
    // A transport kind is archived as a map keyed by the name of the kind, so the placeholder
    // shows up as the key "none".
    EXPECT_TRUE(d->encode().value(QStringLiteral("transportSettings")).toMap().contains(QStringLiteral("none")));
    settle();
}

TEST(ConnectableDevice, HandlersRunInOrderAndDataSentHandlersNever)
{
    auto d = std::make_shared<TestAmplifier>();
    QStringList calls;
    d->addEventHandler(DeviceTransportEvent::deviceSentData, [&](const ConnectableEventInfo& info) {
        calls << "first " + QString::fromLatin1(*info.data);
    });
    // Declared ahead of the handler because the lambda captures it by reference. The token is
    // assigned when addEventHandler returns, which is before the first event is sent.
    EventHandlerToken self;
    self = d->addEventHandler(DeviceTransportEvent::deviceSentData, [&](const ConnectableEventInfo&) {
        calls << "once";
        // Removes the handler while its own event is being delivered. The handler after it must
        // still run for that event: "a" gives first, once, third, and "b" gives first, third.
        d->removeEventHandler(DeviceTransportEvent::deviceSentData, self);
    });
    const EventHandlerToken third =
        d->addEventHandler(DeviceTransportEvent::deviceSentData, [&](const ConnectableEventInfo&) { calls << "third"; });
    d->addEventHandler(DeviceTransportEvent::dataSentToDevice, [&](const ConnectableEventInfo&) { calls << "sent"; });

    d->deviceSentData("a", std::nullopt, anyTransport());
    d->deviceSentData("b", std::nullopt, anyTransport());
    EXPECT_EQ(calls, (QStringList{"first a", "once", "third", "first b", "third"}));

    // Tokens of another event, or never handed out, remove nothing.
    calls.clear();
    // The token is valid but belongs to deviceSentData, so removing it under connected must leave
    // the third handler in place. The last expectation still sees "third".
    d->removeEventHandler(DeviceTransportEvent::connected, third);
    d->removeEventHandler(DeviceTransportEvent::deviceSentData, EventHandlerToken{QUuid::createUuid()});
    // A handler for dataSentToDevice was registered above, yet "sent" is missing from the expected
    // calls: the device accepts this callback without running such handlers.
    d->dataSentToDevice("c", std::nullopt, anyTransport());
    d->deviceSentData("d", std::nullopt, anyTransport());
    EXPECT_EQ(calls, (QStringList{"first d", "third"}));
}

TEST(ConnectableDevice, UnconvertibleTextIsRefused)
{
    auto d = std::make_shared<TestAmplifier>();
    DiagnosticCapture log;
    QString broken = QStringLiteral("FA");
    broken.append(QChar(0xd800)); // an unpaired surrogate
    EXPECT_FALSE(d->send(broken));
    // This device has no working transport, so send would return false for valid text as well. The
    // logged line is what shows that the conversion failed.
    EXPECT_TRUE(anyLineContains(log.captured(), "Cannot convert string to data: "));
}

TEST(ConnectableDeviceDeathTest, AbstractClassesStop)
{
    // The threadsafe style runs the test binary again for each death test instead of carrying on
    // from a plain fork, which matters once the process has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected text is matched as a regular expression against the error output, so its dot
    // stands for any character.
    EXPECT_DEATH(ConnectableDevice(false), "Corvane.ConnectableDevice is a pure abstract class and shouldn't be initialized");
    EXPECT_DEATH(Rig(true), "Corvane.Rig is a pure abstract class and shouldn't be initialized");
}

TEST(DeviceKinds, ArchiveFormsAndTexts)
{
    QLError e;
    // An enum case is archived as a map with one key, the name of the case.
    EXPECT_EQ(decodeDeviceType(encodeCase(caseName(DeviceType::Radio)), &e), DeviceType::Radio);
    QCborMap two = encodeCase("Radio");
    two.insert(QStringLiteral("Tuner"), QCborMap());
    // Two known keys, one unknown key and no key give the same message. An unknown name such as
    // "Toaster" therefore counts as no key found.
    for (const QCborMap& bad : {two, encodeCase("Toaster"), QCborMap()}) {
        QLError err;
        EXPECT_EQ(decodeDeviceType(bad, &err), std::nullopt);
        EXPECT_EQ(err.recoverySuggestion, "Invalid number of keys found, expected one.");
    }
    EXPECT_EQ(decodeDeviceOutput(encodeCase("Led"), &e), DeviceOutput::Led);
    // The Default knob type has a text of its own but is left out of the assignable ones.
    EXPECT_EQ(assignableKnobTypes(), (QList<DeviceKnobType>{DeviceKnobType::VFOA, DeviceKnobType::VFOB, DeviceKnobType::RITXIT}));
    EXPECT_EQ(deviceKnobTypeText(DeviceKnobType::Default), "<default>");
    EXPECT_EQ(deviceKnobTypeFromInt(5), std::nullopt);
    QStringList leds;
    for (DeviceLedAction a : allDeviceLedActions())
        leds << deviceLedActionText(a);
    EXPECT_EQ(leds, (QStringList{"On", "Off", "Toggle"}));
}

TEST(DeviceArchive, ADeviceAndARigRoundTrip)
{
    auto amp = std::make_shared<TestAmplifier>(
        DeviceTransportType(SerialPortSettings::make(QString("usb-kpa"), {}, 38400, {}, {}, {}, true)), QString("Big amp"));
    QLError error;
    const QCborMap map = amp->encode();
    // Adding or dropping an archived field changes this count, so the number has to move with the
    // format.
    EXPECT_EQ(map.keys().size(), 10);
    EXPECT_EQ(map.value(QStringLiteral("deviceClass")).toString(), "Corvane.TestAmplifier");
    EXPECT_EQ(map.value(QStringLiteral("deviceType")).toMap(), encodeCase("Amplifier"));
    auto back = ConnectableDevice::decode<TestAmplifier>(map, &error);
    ASSERT_NE(back, nullptr) << error.recoverySuggestion.toStdString();
    EXPECT_TRUE(*back == *amp); // equal ids, equal devices
    EXPECT_EQ(qHash(*back), qHash(*amp));
    // Since equal ids are enough for two devices to be equal, the restored fields are checked one
    // by one.
    EXPECT_EQ(back->nickname(), "Big amp");
    EXPECT_EQ(back->supportedInputs(), QList<DeviceInput>{DeviceInput::Macro});
    EXPECT_EQ(back->transportSettings(), amp->transportSettings());
    EXPECT_EQ(back->availability(), ConnectedStatus::disconnected);
    // Encoding the decoded device again must give the same map, which catches a field that was
    // lost on the way.
    EXPECT_EQ(back->encode(), map);

    auto plain = std::make_shared<TestRig>();
    const QCborMap plainMap = plain->encode();
    // A rig writes its own properties ahead of the keys it shares with other devices. QCborMap
    // keeps insertion order, so the first key shows this.
    EXPECT_EQ(plainMap.keys().constFirst().toString(), "properties");
    EXPECT_EQ(plainMap.value(QStringLiteral("properties")).toMap(), QCborMap());
    auto rig = std::make_shared<TestRig>(QString("1.40"));
    auto rigBack = ConnectableDevice::decode<TestRig>(rig->encode(), &error);
    ASSERT_NE(rigBack, nullptr) << error.recoverySuggestion.toStdString();
    EXPECT_EQ(rigBack->properties().firmwareVersion, "1.40");
    EXPECT_EQ(rigBack->supportedInputs(), (QList<DeviceInput>{DeviceInput::Macro, DeviceInput::Knob}));
}

TEST(DeviceArchive, BrokenArchivesProduceNoDevice)
{
    auto rig = std::make_shared<TestRig>(QString("1.40"));
    const QCborMap good = rig->encode();
    struct Case {
        const char* what;
        QCborMap map;
        QString detail;
    };
    // Each broken map starts as a copy of the good one and differs in a single key, so the
    // reported error can be tied to that key.
    QCborMap noNickname = good;
    noNickname.remove(QStringLiteral("nickname"));
    QCborMap noProperties = good;
    noProperties.remove(QStringLiteral("properties"));
    QCborMap badInputs = good;
    badInputs.insert(QStringLiteral("supportedInputs"), QCborArray{encodeCase("Pedal")});
    QCborMap badTransport = good;
    badTransport.insert(QStringLiteral("transportSettings"), QCborMap());
    const QList<Case> cases{
        {"no nickname", noNickname, "nickname"},
        {"no properties", noProperties, "properties"},
        {"an unknown input", badInputs, "Invalid number of keys found, expected one."},
        {"transport settings without a kind", badTransport, "Invalid number of keys found, expected one."},
    };
    for (const Case& c : cases) {
        // A new error for each case keeps a message from the previous round from satisfying the
        // check.
        QLError error;
        EXPECT_EQ(ConnectableDevice::decode<TestRig>(c.map, &error), nullptr) << c.what;
        EXPECT_TRUE(error.recoverySuggestion.contains(c.detail)) << c.what << ": " << error.recoverySuggestion.toStdString();
    }

    // Another class's archive: an error, no device, and the program goes on.
    DiagnosticCapture log;
    QLError error;
    EXPECT_EQ(ConnectableDevice::decode<OtherRig>(good, &error), nullptr);
    // "Expected" names the class found in the archive and "saw" the class asked for in the decode
    // call.
    EXPECT_EQ(error.recoverySuggestion, "Mismatch in decoded type. Expected Corvane.TestRig, but saw Corvane.OtherRig");
    EXPECT_TRUE(anyLineContains(log.captured(), "Mismatch in decoded type."));
}

TEST(DeviceArchive, NetworkPasswordsGoToTheSecretStore)
{
    InMemorySecretStore secrets;
    // Has to be installed before encode, which puts the password into the shared store.
    SecretStore::setShared(&secrets);
    auto amp = std::make_shared<TestAmplifier>(DeviceTransportType(
        NetworkTcpSettings::make(QString("127.0.0.1"), 9200, QString("yorn"), QString("s3cret-word"), {}, {}, {}, true)));
    DiagnosticCapture log;
    const QCborMap map = amp->encode();
    // CBOR keeps text as plain UTF-8 bytes, so a search of the encoded bytes would find a password
    // left in the archive.
    EXPECT_FALSE(map.toCborValue().toCbor().contains("s3cret-word"));
    // The key is made from the device id. The id survives the round trip, so the decoded device
    // can find the same entry again.
    EXPECT_TRUE(secrets.contains(ConnectableDevice::secretKeyFor(amp->id())));

    QLError error;
    auto back = ConnectableDevice::decode<TestAmplifier>(map, &error);
    ASSERT_NE(back, nullptr);
    drainEvents();
    EXPECT_EQ(back->transportSettings().tcpSettings()->password, "s3cret-word");
    EXPECT_EQ(back->transportSettings().tcpSettings()->username, "yorn");
    // The capture began before encode, so these lines cover both writing and reading the archive.
    for (const QString& l : log.captured())
        EXPECT_FALSE(l.contains("s3cret-word"));
    // The shared pointer refers to a local of this test, so it is cleared before that local goes
    // away.
    SecretStore::setShared(nullptr);
}
