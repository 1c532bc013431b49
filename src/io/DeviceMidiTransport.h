#pragma once
#include <memory>
#include <mutex>
#include <optional>

#include "io/DeviceTransport.h"
#include "io/MIDIConnectionManager.h"

// The transport of a MIDI controller, chosen by the name of the MIDI source it appears as.
// It receives only: every event of its source reaches the delegate unchanged. The transport
// is connected while a source of its name is bound.
class DeviceMidiTransport : public DeviceTransport, public MIDIEndpointHandler {
public:
    explicit DeviceMidiTransport(DeviceTransportType settings) : m_settings(std::move(settings)) {}

    // "MIDI(Name=XIAO_ESP32S3)"; "MIDI(Name=??)" for settings of another kind.
    QString description() const override;
    QString transportDescription() const override { return QStringLiteral("MIDI"); }
    DeviceTransportType settings() const override;
    void setSettings(const DeviceTransportType& settings) override;
    QString status() const override;
    bool connected() const override;
    bool connecting() const { return false; }
    // Registers with the MIDI connection manager; true when a source of the name is bound now.
    // One added later is bound then.
    bool connect() override;
    // Withdraws from the manager: no more binding or events; releases the hold on itself.
    bool disconnect(const std::optional<QString>& status) override;
    using DeviceTransport::sendData;
    bool sendData(const QByteArray& data, bool sensitive) override;
    void flush() override;

    std::optional<MidiSource> endpoint() const;

    // MIDIEndpointHandler
    void endpointConnected(const MidiSource& source) override;
    void endpointRemoved() override;
    void midiEventReceived(const MidiEvent& event) override;
    // The whole batch reaches the delegate in one hand-over to its queue, in order.
    void midiEventsReceived(const QList<MidiEvent>& events) override;

private:
    SerialQueue* eventQueue() const;

    mutable std::mutex m_mutex;
    DeviceTransportType m_settings;
    QString m_status = QStringLiteral("Disconnected");
    std::optional<MidiSource> m_endpoint;
    std::shared_ptr<DeviceTransport> m_selfPtr;
    std::shared_ptr<MIDIConnectionManager> m_manager; // the one registered with
    std::optional<MidiSettings> m_registeredAs;
};
