#pragma once
#include <functional>
#include <optional>
#include <QStringList>

#include "radio/Radio.h"
#include "radio/RadioDelegate.h"
#include "io/TransportSettings.h"

// An ICOM transceiver driven through the device package. Until that driver exists, enabling
// reports a communication error so the hub disables the radio with a clear message.
class ICOMRadio : public Radio {
    Q_OBJECT
public:
    ICOMRadio(const QString& typeName, std::optional<TransportSettings> settings, int which,
              RadioDelegate* delegate, double pollRate, QObject* parent = nullptr);

    static qint32 defaultBaudRateForRadioType(const QString& typeName);
    // The transports an ICOM type can use, from its model row: ["udp", "serial"] for a model
    // on the network protocol, ["serial"] otherwise, none for a name of no model. The lookup
    // can be replaced (nullptr restores the rows').
    using TransportLookup = std::function<QStringList(const QString& typeName)>;
    static QStringList tranportsForRadioType(const QString& typeName);
    static void setTransportLookup(TransportLookup lookup);

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override {}
    void enable() override;
    void disable() override {}
    QString connectionProperties() const override;
    const std::optional<TransportSettings>& settings() const { return m_settings; }

private:
    std::optional<TransportSettings> m_settings;
};
