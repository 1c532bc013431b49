#pragma once
// Elecraft transceivers that speak the Elecraft text protocol (ASCII words ended by ";"), as
// devices of the package. On connection the rig switches on the radio's automatic reports,
// asks for version, both VFOs, both tuning steps and the option list, and keeps the link alive
// with a heartbeat every 5 s; it follows the VFOs and steps from the answers, names the exact
// model from the option list and turns VFO A or B from a knob. The K4 also starts its
// panadapter device when it is reached over TCP.
//
// The rig's state lives on the main thread: callbacks a transport delivers elsewhere are
// handed to it, and the heartbeat timer comes from Clock::shared().
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "devices/ConnectableDevice.h"
#include "devices/elecraft/K4Panadapter.h"
#include "io/ReplyFramer.h"
#include "platform/Clock.h"

class ElecraftRigRespHandler {
public:
    virtual ~ElecraftRigRespHandler() = default;
    virtual void handleResponse(const QString& response) = 0;
    // The same answer as the UTF-8 bytes it came in (already checked); a handler that reads
    // bytes takes it as they are.
    virtual void handleResponseBytes(QByteArrayView utf8) { handleResponse(QString::fromUtf8(utf8)); }
};

// Cuts the received bytes into answers at ";" (the shared reply framer, with its cap on an
// answer that never ends) and hands each one, without its ";", to the handler.
class ElecraftRigRespParser {
public:
    ElecraftRigRespParser();
    void parse(const QByteArray& data, ElecraftRigRespHandler& handler);
    qsizetype pending() const { return m_framer.buffered(); }
    void reset() { m_framer.reset(); }

private:
    ReplyFramer m_framer;
};

class ElecraftRig : public Rig, public ElecraftRigRespHandler {
public:
    static constexpr double heartbeatInterval = 5.0;
    static constexpr qint64 kMaxFrequency = 99999999999LL; // 11 digits

    explicit ElecraftRig(bool connect); // a programming error that stops the program
    ~ElecraftRig() override;
    const char* className() const override { return "ElecraftRig"; }

    std::optional<qint64> frequencyVFOA() const { return m_frequencyVFOA; }
    std::optional<qint64> frequencyVFOB() const { return m_frequencyVFOB; }
    std::optional<int> frequencyStepVFOA() const { return m_frequencyStepVFOA; }
    std::optional<int> frequencyStepVFOB() const { return m_frequencyStepVFOB; }
    bool heartbeatRunning() const { return m_heartbeatTimer && m_heartbeatTimer->isActive(); }
    const ElecraftRigRespParser& respParser() const { return m_respParser; }

    void sendHeartbeat();
    void setAutoInfo(qint64 level);
    bool turnKnob(int ticks, DeviceKnobType knob) override;
    void handleResponse(const QString& response) override;
    void handleResponseBytes(QByteArrayView utf8) override;

    void deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error,
                        const TransportRef& transport) override;

protected:
    explicit ElecraftRig(const QString& model);
    explicit ElecraftRig(DecodingTag t) : Rig(t) {}
    // After a successful connection and the first queries (the K4 starts its panadapter).
    virtual void didConnect(const TransportRef& transport) {}
    virtual void didDisconnect() {}

private:
    // Whether a callback must move to the main thread first (there is one, and this is not it).
    static bool offMain();
    // Runs fn later on the main thread, when this rig is still alive then.
    void postToMain(std::function<void()> fn);
    void handleOptions(QByteArrayView response);

    std::unique_ptr<Timer> m_heartbeatTimer; // one per rig, restarted on each connection
    ElecraftRigRespParser m_respParser;
    std::optional<qint64> m_frequencyVFOA;
    std::optional<qint64> m_frequencyVFOB;
    std::optional<int> m_frequencyStepVFOA;
    std::optional<int> m_frequencyStepVFOB;
    bool m_beepedThisConnection = false;
};

class ElecraftK4 : public ElecraftRig {
public:
    ElecraftK4();
    explicit ElecraftK4(DecodingTag t) : ElecraftRig(t) {}
    const char* className() const override { return "ElecraftK4"; }
    QList<DeviceTransportType::TypeID> supportedTransportTypes() const override
    {
        return {DeviceTransportType::TypeID::tcp, DeviceTransportType::TypeID::serial};
    }
    const std::shared_ptr<K4Panadapter>& panadapter() const { return m_panadapter; }

protected:
    void didConnect(const TransportRef& transport) override;
    void didDisconnect() override;

private:
    std::shared_ptr<K4Panadapter> m_panadapter;
};

class ElecraftKX2 : public ElecraftRig {
public:
    ElecraftKX2();
    explicit ElecraftKX2(DecodingTag t) : ElecraftRig(t) {}
    const char* className() const override { return "ElecraftKX2"; }
    QList<DeviceTransportType::TypeID> supportedTransportTypes() const override
    {
        return {DeviceTransportType::TypeID::serial};
    }

protected:
    // The KX2 is not read from an archive: refused with an error.
    bool decodeFields(const QCborMap& map, QLError* error) override;
};
