#pragma once
// A transceiver of the device package behind the Radio interface: the radio's published state
// with its change reports, the owned rig and how it is reached, the rig's connection events
// turned into the hub's enable and error calls, and one repeating poll timer whose interval
// follows from the line speed. A make's driver derives from it and polls.
#include <QLoggingCategory>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "devices/ConnectableDevice.h"
#include "io/TransportSettings.h"
#include "platform/Clock.h"
#include "radio/Radio.h"

Q_DECLARE_LOGGING_CATEGORY(lcBaseRadio) // "quorvel.BaseRadio"

class BaseRadio : public Radio {
    Q_OBJECT
public:
    // pollRate 0.0 takes the settings' own interval; none: never polled. Without settings the
    // rig gets no transport and cannot connect.
    BaseRadio(std::shared_ptr<Rig> rig, const QString& radioType, std::optional<TransportSettings> settings,
              int which, RadioDelegate* delegate, std::optional<double> pollRate, QObject* parent = nullptr);
    // Removes its handlers from the rig, stops the timer and lets the rig go disconnected.
    ~BaseRadio() override;

    static double pollIntervalForSettings(const TransportSettings& settings) { return settings.pollInterval(); }

    Rig* rig() const { return m_rig.get(); }
    const std::shared_ptr<Rig>& sharedRig() const { return m_rig; }
    const std::optional<TransportSettings>& transportSettings() const { return m_settings; }
    // Kept for callers of the former name.
    const std::optional<TransportSettings>& settings() const { return m_settings; }
    std::optional<double> pollRate() const { return m_pollRate; }
    bool isPolling() const { return m_pollTimer && m_pollTimer->isActive(); }

    QString connectionProperties() const override;
    bool isTcp() const override { return false; }
    void enable() override;
    void disable() override;

    // The notifying setters: store, then tell the delegate when the value changed.
    void updateMainReceiveFrequency(quint64 hz);
    void updateSubReceiveFrequency(quint64 hz);
    void updateTransmitFrequency(quint64 hz);
    void updateRadioMode(quint64 mode);

    void startPolling();
    void stopPolling();

protected:
    // Hooks of the connection.
    virtual void radioConnected() {}
    virtual void radioDisconnected() {}
    virtual void poll() = 0;
    // Reports a failure of the radio's link to the hub.
    void reportError(const QString& message);
    // Set while the driver's own disable is under way: the rig's disconnection is not a loss.
    bool m_disabling = false;

private:
    void registerRigEventHandlers();
    void connectionEvent(const ConnectableEventInfo& info);
    void spuriousEvent(const ConnectableEventInfo& info);
    QString transportText(const ConnectableEventInfo& info) const;

    std::shared_ptr<Rig> m_rig;
    std::optional<TransportSettings> m_settings;
    std::optional<double> m_pollRate;
    std::unique_ptr<Timer> m_pollTimer;
    std::vector<std::pair<DeviceTransportEvent, EventHandlerToken>> m_eventTokens;
    bool m_connected = false;
};
