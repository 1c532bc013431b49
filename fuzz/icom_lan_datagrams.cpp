// What an ICOM radio sends on its network ports: every datagram parser of the protocol, then
// the control and CI-V streams of a connection (on a link that only records) as they receive
// it. The first byte picks the radio's id as known or not, and whether the datagram is also
// fed a second time. Properties: a CI-V data packet read is written back to the same bytes
// (its frame whole), a ping likewise, a retransmit request asks for one to four distinct
// numbers in order, and no datagram makes a connection report success or send more than a
// few packets.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "devices/icomlan/IcomLanManager.h"
#include "devices/icomlan/IcomLanPackets.h"
#include "devices/icomlan/IcomLanStreams.h"
#include "support/FuzzEnvironment.h"

using namespace ICOMLan;

namespace {

class RecordingLink : public DeviceTransport {
public:
    explicit RecordingLink(DeviceTransportType s) : m_settings(std::move(s)) {}
    QString description() const override { return QStringLiteral("RecordingLink"); }
    QString transportDescription() const override { return QStringLiteral("UDP"); }
    DeviceTransportType settings() const override { return m_settings; }
    void setSettings(const DeviceTransportType& s) override { m_settings = s; }
    QString status() const override { return QStringLiteral("Connected"); }
    bool connected() const override { return true; }
    bool connect() override { return true; }
    bool disconnect(const std::optional<QString>&) override { return true; }
    using DeviceTransport::sendData;
    bool sendData(const QByteArray&, bool) override
    {
        ++writes;
        return true;
    }
    void flush() override {}
    int writes = 0;

private:
    DeviceTransportType m_settings;
};

class Outcome : public DeviceTransportDelegate {
public:
    void deviceConnected(bool success, const std::optional<DeviceError>&, const TransportRef&) override
    {
        successes += success ? 1 : 0;
    }
    void deviceDisconnected(const std::optional<DeviceError>&, const TransportRef&) override {}
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>&, const TransportRef&) override
    {
        frames += 1;
        bytes += data.size();
    }
    void deviceSentMidiEvent(const MidiEvent&, const std::optional<DeviceError>&, const TransportRef&) override {}
    void spuriousEvent(DeviceSpuriousEvent, const std::optional<DeviceError>&, const TransportRef&) override {}
    int successes = 0;
    int frames = 0;
    qsizetype bytes = 0;
};

DeviceTransportType udpSettings()
{
    return DeviceTransportType(NetworkUdpSettings::make(QStringLiteral("127.0.0.1"), 50001, QStringLiteral("op"),
                                                        QStringLiteral("pw"), false, true, false, std::nullopt,
                                                        std::nullopt, true));
}

void checkParsers(const QByteArray& d)
{
    (void)BasePacket::parse(d);
    (void)BasePacket::parse(d, true);
    (void)AuthenticatedPacket::parse(d);
    (void)LoginResponsePacket::parse(d);
    (void)StreamStatusPacket::parse(d);
    (void)ConnectionInfoPacket::parse(d);
    (void)RadioCapabilitiesPacket::parse(d);
    if (const auto civ = CIVDataPacket::parse(d)) {
        const qsizetype n = qsizetype(*readUInt16(d, 17, true));
        FUZZ_CHECK(civ->userData.size() == n, QString::number(n));
        if (civ->type == PacketType::Idle) {
            PacketContext c = civ->context;
            c.civSequenceID = civ->sendSequence;
            QByteArray again;
            CIVDataPacket::serializeInto(again, civ->userData, c);
            FUZZ_CHECK(again == d.left(21 + n), QString::fromLatin1(d.left(32).toHex()));
        }
    }
    if (const auto ping = PingPacket::parse(d)) {
        if (*readUInt32(d, 0, true) == 21 && quint8(d.at(16)) <= 1)
            FUZZ_CHECK(ping->serialize() == d.left(21), QString::fromLatin1(d.left(21).toHex()));
    }
    if (const auto r = RetransmitRequest::parse(d)) {
        FUZZ_CHECK(!r->requestedIDs.empty() && r->requestedIDs.size() <= 4, QString::number(r->requestedIDs.size()));
        for (size_t i = 1; i < r->requestedIDs.size(); ++i)
            FUZZ_CHECK(r->requestedIDs[i - 1] < r->requestedIDs[i], QStringLiteral("not ascending"));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    setCredentialTableOverride(QByteArray(kCredentialTableSize, 'k'));
    setPortReserver([] { return std::optional<quint16>(50002); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 mode = data[0];
    const QByteArray datagram(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    checkParsers(datagram);

    // A connection that reached the login (its radio known or not), without the CI-V stream.
    auto link = std::make_shared<RecordingLink>(udpSettings());
    auto outcome = std::make_shared<Outcome>();
    {
        LanManager manager(link, QStringLiteral("op"), QStringLiteral("pw"), QStringLiteral("QuorvelLogger"), false,
                           false);
        manager.setDelegate(outcome);
        ControlStream& control = manager.controlStream();
        if (mode & 4) {
            // Logged in: the radio's IsReady, then an accepted login answer.
            QByteArray ready(16, '\0');
            ready[0] = 16;
            ready[4] = 6;
            control.deviceSentData(ready, std::nullopt, link);
            QByteArray answer(96, '\0');
            answer[0] = char(96);
            answer[26] = char(control.context().tokenID >> 8);
            answer[27] = char(control.context().tokenID & 0xFF);
            control.deviceSentData(answer, std::nullopt, link);
        }
        if (mode & 1)
            control.context().targetID = datagram.size() >= 12 ? *readUInt32(datagram, 8, true) : 0xA1B2C3D4;
        control.deviceSentData(datagram, std::nullopt, link);
        if (mode & 2)
            control.deviceSentData(datagram, std::nullopt, link);
        FUZZ_CHECK(outcome->successes == 0, QStringLiteral("a control datagram made a connection"));
        FUZZ_CHECK(link->writes <= 12, QString::number(link->writes));
    }

    // A CI-V stream on its own: frames are handed on whole.
    auto civLink = std::make_shared<RecordingLink>(udpSettings());
    auto civ = std::make_shared<CIVStream>(QStringLiteral("CI-V Stream"), civLink);
    civ->setDelegate(outcome);
    if (mode & 1)
        civ->context().targetID = datagram.size() >= 12 ? *readUInt32(datagram, 8, true) : 0xB1B2B3B4;
    const int framesBefore = outcome->frames;
    civ->deviceSentData(datagram, std::nullopt, civLink);
    FUZZ_CHECK(outcome->frames - framesBefore <= 1, QString::number(outcome->frames - framesBefore));
    FUZZ_CHECK(outcome->bytes <= datagram.size(), QString::number(outcome->bytes));
    FUZZ_CHECK(civLink->writes <= 1, QString::number(civLink->writes));
    return 0;
}
