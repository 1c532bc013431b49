/*
 * Ties a rig to the radio interface: it turns the rig's transport events into delegate calls and
 * runs a poll timer while the link is up. enable() and disable() just ask the rig to connect or
 * disconnect; the resulting state arrives through the handlers registered in the constructor. A
 * successful connected event starts polling, and a disconnected event stops it. Two flags,
 * m_connected and m_disabling, are shared between these paths to tell a lost link from one the
 * operator closed. Frequency and mode updates are passed to ReportOnChange together with this
 * radio.
 */
#include "radio/BaseRadio.h"

#include "radio/RadioDelegate.h"
#include "radio/families/ReportOnChange.h"

#include <QPointer>

Q_LOGGING_CATEGORY(lcBaseRadio, "quorvel.BaseRadio")

BaseRadio::BaseRadio(std::shared_ptr<Rig> rig, const QString& radioType, std::optional<TransportSettings> settings,
                     int which, RadioDelegate* delegate, std::optional<double> pollRate, QObject* parent)
    : Radio(parent), m_rig(std::move(rig)), m_settings(std::move(settings)), m_pollRate(pollRate)
{
    setRadioTypeName(radioType);
    setWhichRadio(which);
    setRadioDelegate(delegate);
    setRadioMode(4);
    setTransmitPower(0);
    if (m_rig && m_settings)
        m_rig->setTransportSettings(m_settings->deviceTransportType());
    // The poll rate has three cases. No value stays empty, and startPolling() then does nothing.
    // Zero asks for a default: the interval derived from the settings, or 0.25 without settings.
    // Another value, such as 0.5, is kept as given.
    if (m_pollRate && *m_pollRate == 0.0)
        m_pollRate = m_settings ? pollIntervalForSettings(*m_settings) : 0.25;
    qCInfo(lcBaseRadio).noquote() << QStringLiteral("Initialized %1 with pollRate of %2")
                                         .arg(m_rig ? m_rig->description() : QStringLiteral("nil"),
                                              m_pollRate ? QString::number(*m_pollRate) : QStringLiteral("nil"));
    registerRigEventHandlers();
}

// The handlers are removed before the rig is disconnected, so this disconnect cannot call back
// into a radio that is being destroyed.
BaseRadio::~BaseRadio()
{
    stopPolling();
    if (m_rig) {
        for (const auto& [event, token] : m_eventTokens)
            m_rig->removeEventHandler(event, token);
        m_eventTokens.clear();
        if (m_rig->availability() != ConnectedStatus::disconnected)
            m_rig->disconnect();
    }
}

QString BaseRadio::connectionProperties() const
{
    return m_settings ? m_settings->description() : QString();
}

// The result of connect() is only logged. m_connected and polling wait for the connected event.
// Clearing m_disabling first makes a later drop count as a loss again.
void BaseRadio::enable()
{
    if (!m_rig) {
        qCInfo(lcBaseRadio, "Radio was not valid. Refusing a connection attempt");
        return;
    }
    m_disabling = false;
    const bool ok = m_rig->connect();
    qCInfo(lcBaseRadio).noquote() << QStringLiteral("Radio %1 connected with success=%2)")
                                         .arg(m_rig->description(), ok ? QStringLiteral("true") : QStringLiteral("false"));
}

void BaseRadio::disable()
{
    if (!m_rig) {
        qCInfo(lcBaseRadio, "Radio was not valid. Refusing a disconnection attempt");
        return;
    }
    // Must be set before disconnect(), because the disconnected handler reads it to decide whether
    // to report an error. It stays set until the next enable() or successful connection.
    m_disabling = true;
    stopPolling();
    const bool ok = m_rig->disconnect();
    qCInfo(lcBaseRadio).noquote() << QStringLiteral("Radio %1 disconnected with success=%2")
                                         .arg(m_rig->description(), ok ? QStringLiteral("true") : QStringLiteral("false"));
}

void BaseRadio::updateMainReceiveFrequency(quint64 hz)
{
    ReportOnChange::mainReceive(*this, hz);
}

void BaseRadio::updateSubReceiveFrequency(quint64 hz)
{
    ReportOnChange::subReceive(*this, hz);
}

void BaseRadio::updateTransmitFrequency(quint64 hz)
{
    ReportOnChange::transmit(*this, hz);
}

void BaseRadio::updateRadioMode(quint64 mode)
{
    ReportOnChange::mode(*this, mode);
}

// Does nothing without a poll rate or while already polling, so repeated calls are harmless. The
// timer is created on first use and kept for later connections.
void BaseRadio::startPolling()
{
    if (!m_pollRate || isPolling())
        return;
    if (!m_pollTimer) {
        m_pollTimer = Clock::shared().createTimer();
        m_pollTimer->setCallback([this] { poll(); });
    }
    m_pollTimer->start(*m_pollRate, true);
}

void BaseRadio::stopPolling()
{
    if (m_pollTimer)
        m_pollTimer->stop();
}

void BaseRadio::reportError(const QString& message)
{
    if (RadioDelegate* d = radioDelegate())
        d->radioDidEncounterError(int(whichRadio()), QLError::make(message));
}

void BaseRadio::registerRigEventHandlers()
{
    if (!m_rig)
        return;
    // Handlers run on the main thread (the transports deliver there); they are removed by the
    // destructor, so they never outlive the radio.
    m_eventTokens.emplace_back(DeviceTransportEvent::connected,
                               m_rig->addEventHandler(DeviceTransportEvent::connected,
                                                      [this](const ConnectableEventInfo& i) { connectionEvent(i); }));
    m_eventTokens.emplace_back(DeviceTransportEvent::disconnected,
                               m_rig->addEventHandler(DeviceTransportEvent::disconnected, [this](const ConnectableEventInfo&) {
                                   // Worked out before m_connected is cleared on the next line,
                                   // otherwise it would always be false. A disconnect that follows
                                   // a reported disappearance gives false too, since
                                   // spuriousEvent() has already cleared m_connected, so the
                                   // operator gets one error and not two.
                                   const bool lost = m_connected && !m_disabling;
                                   m_connected = false;
                                   stopPolling();
                                   radioDisconnected();
                                   // A link that goes without the operator's disable is a loss.
                                   if (lost)
                                       reportError(QStringLiteral("%1 connected via %2 disconnected")
                                                       .arg(m_rig->description(), m_rig->transport()->description()));
                               }));
    m_eventTokens.emplace_back(DeviceTransportEvent::spuriousEvent,
                               m_rig->addEventHandler(DeviceTransportEvent::spuriousEvent,
                                                      [this](const ConnectableEventInfo& i) { spuriousEvent(i); }));
}

// Prefers the transport carried by the event and falls back to the rig's current one. The fallback
// needs m_rig, which holds for the event handlers because they are registered only when there is a
// rig.
QString BaseRadio::transportText(const ConnectableEventInfo& info) const
{
    if (info.transport)
        return info.transport->description();
    return m_rig->transport()->description();
}

void BaseRadio::connectionEvent(const ConnectableEventInfo& info)
{
    if (info.success) {
        m_connected = true;
        m_disabling = false;
        if (RadioDelegate* d = radioDelegate())
            d->radioDidEnable(int(whichRadio()));
        // Runs after the delegate has heard of the connection and before the first poll is
        // scheduled.
        radioConnected();
        startPolling();
        return;
    }
    const QString text = info.error ? info.error->localizedDescription() : QStringLiteral("Unknown error");
    reportError(QStringLiteral("%1 failed to connect via %2. %3").arg(m_rig->description(), transportText(info), text));
}

void BaseRadio::spuriousEvent(const ConnectableEventInfo& info)
{
    if (!info.spuriousEvent)
        return;
    const QString where = QStringLiteral("%1 connected via %2").arg(m_rig->description(), transportText(info));
    if (*info.spuriousEvent == DeviceSpuriousEvent::deviceDisappeared) {
        // A disappearance is an error only while the rig still counts as connected. In other
        // states it goes to the debug log, and polling and m_connected are left alone.
        if (m_rig->availability() == ConnectedStatus::connected) {
            stopPolling();
            m_connected = false;
            reportError(where + QStringLiteral(" disappeared"));
        } else {
            qCDebug(lcBaseRadio).noquote() << where + QStringLiteral(" disappeared");
        }
        return;
    }
    reportError(where + QStringLiteral(" encountered an error"));
}
