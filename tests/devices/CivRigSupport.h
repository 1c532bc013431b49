#pragma once
// Pieces of the CI-V rig tests: a transport that records the frames the rig writes and can
// refuse them, a delegate that records what the rig tells it, debug lines switched on for a
// test, and the fake clock installed for one.
#include <gtest/gtest.h>

#include "devices/civ/CivRig.h"
#include "support/FakeClock.h"

#include <QLoggingCategory>

namespace civrigtest {

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// The rig's link: written frames are kept; refuse makes every write fail.
class RecordingTransport : public DeviceTransport {
public:
    explicit RecordingTransport(DeviceTransportType settings = DeviceTransportType(SerialPortSettings{}))
        : m_settings(std::move(settings))
    {}
    QString description() const override { return QStringLiteral("RecordingTransport"); }
    QString transportDescription() const override { return m_settings.description(); }
    DeviceTransportType settings() const override { return m_settings; }
    void setSettings(const DeviceTransportType& settings) override { m_settings = settings; }
    QString status() const override { return QStringLiteral("Connected"); }
    bool connected() const override { return true; }
    bool connect() override { return true; }
    bool disconnect(const std::optional<QString>&) override { return disconnectResult; }
    using DeviceTransport::sendData;
    bool sendData(const QByteArray& data, bool) override
    {
        if (refuse)
            return false;
        written.append(data);
        return true;
    }
    void flush() override {}

    QList<QByteArray> written;
    bool refuse = false;
    bool disconnectResult = true;

private:
    DeviceTransportType m_settings;
};

class RecordingDelegate : public CIV::ICOMRigDelegate {
public:
    bool acceptBroadcastPacketsFromRadio(CIV::ICOMRig&) override { return acceptBroadcasts; }
    void radioSentPacket(CIV::ICOMRig&, const CIV::CommandPtr& packet) override { packets.push_back(packet); }
    bool acceptBroadcasts = true;
    std::vector<CIV::CommandPtr> packets;
};

// Debug lines of the device log and the CI-V category on for one test.
struct DebugLines {
    DebugLines() { QLoggingCategory::setFilterRules(QStringLiteral("quorvel.device.debug=true\nquorvel.CI-V.debug=true")); }
    ~DebugLines() { QLoggingCategory::setFilterRules(QString()); }
};

struct ScopedClock {
    FakeClock clock;
    ScopedClock() { Clock::setShared(&clock); }
    ~ScopedClock() { Clock::setShared(nullptr); }
};

// A model's rig on a recording serial link.
struct RigOnLink {
    std::shared_ptr<CIV::ICOMRig> rig;
    std::shared_ptr<RecordingTransport> link = std::make_shared<RecordingTransport>();
    explicit RigOnLink(const char* model = "IC-7300")
    {
        rig = CIV::ICOMRig::create(QString::fromLatin1(model));
        rig->setRawTransport(link);
    }
    // The radio's bytes as the transport hands them over.
    void receive(const QByteArray& bytes) { rig->deviceSentData(bytes, std::nullopt, link); }
};

} // namespace civrigtest
