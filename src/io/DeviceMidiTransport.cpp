/*
 * Ties a transport to a named MIDI source through the connection manager and passes its events to
 * the delegate. connect() registers this object as a handler; the manager then calls back through
 * the endpoint and event methods, which use the state under m_mutex and queue the delegate calls
 * after releasing it. While registered, the transport holds a shared pointer to itself, which
 * disconnect() gives up.
 */
#include "io/DeviceMidiTransport.h"

#include "io/DeviceUtilities.h"

QString DeviceMidiTransport::description() const
{
    const auto s = settings().midiSettings();
    return s ? QStringLiteral("MIDI(Name=") + s->name + QLatin1Char(')') : QStringLiteral("MIDI(Name=?\?)");
}

DeviceTransportType DeviceMidiTransport::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void DeviceMidiTransport::setSettings(const DeviceTransportType& settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
}

QString DeviceMidiTransport::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

bool DeviceMidiTransport::connected() const
{
    std::lock_guard lock(m_mutex);
    return m_endpoint.has_value();
}

std::optional<MidiSource> DeviceMidiTransport::endpoint() const
{
    std::lock_guard lock(m_mutex);
    return m_endpoint;
}

SerialQueue* DeviceMidiTransport::eventQueue() const
{
    // Read in place: asked once per report, it copies no settings.
    std::lock_guard lock(m_mutex);
    return m_settings.typeID() == DeviceTransportType::TypeID::midi ? m_settings.delegateQueue() : nullptr;
}

bool DeviceMidiTransport::connect()
{
    const std::optional<MidiSettings> midi = settings().midiSettings();
    if (!midi)
        return false;
    std::shared_ptr<MIDIConnectionManager> manager = MIDIConnectionManager::shared();
    std::shared_ptr<DeviceTransport> self = shared_from_this();
    {
        std::lock_guard lock(m_mutex);
        // The transport keeps itself alive from here until disconnect(), even if its owner lets
        // go.
        m_selfPtr = self;
        // Connecting again under changed settings, or with another manager, first withdraws the
        // old entry, so this handler does not stay listed under both.
        if (m_manager && m_registeredAs && (m_manager != manager || *m_registeredAs != *midi))
            m_manager->removeHandler(*m_registeredAs, this);
        m_manager = manager;
        m_registeredAs = midi;
    }
    // Called without the lock: a manager that binds the source during this call enters
    // endpointConnected(), which takes the same non-recursive mutex. The pointer shares ownership
    // with self but points at the handler base.
    manager->addHandler(*midi, std::shared_ptr<MIDIEndpointHandler>(self, static_cast<MIDIEndpointHandler*>(this)));
    return connected();
}

bool DeviceMidiTransport::disconnect(const std::optional<QString>& status)
{
    std::shared_ptr<MIDIConnectionManager> manager;
    std::optional<MidiSettings> registeredAs;
    {
        std::lock_guard lock(m_mutex);
        manager = std::move(m_manager);
        registeredAs = std::move(m_registeredAs);
        // Moving from an optional leaves it engaged with a moved-from value, so it has to be
        // emptied by hand to read as not registered.
        m_registeredAs.reset();
    }
    if (manager && registeredAs)
        manager->removeHandler(*registeredAs, this);
    std::shared_ptr<DeviceTransport> self; // let go last: it may be the final hold on this transport
    {
        std::lock_guard lock(m_mutex);
        // Cleared after the withdrawal, so that a binding made just before it does not survive.
        m_endpoint.reset();
        m_status = status.value_or(QStringLiteral("Disconnected"));
        self = std::move(m_selfPtr);
    }
    return true;
}

bool DeviceMidiTransport::sendData(const QByteArray&, bool)
{
    qCCritical(log(), "Should never invoke %s", "sendData(_:)");
    return false;
}

void DeviceMidiTransport::flush()
{
    qCCritical(log(), "Should never invoke %s", "flush()");
}

void DeviceMidiTransport::endpointConnected(const MidiSource& source)
{
    SerialQueue* queue = nullptr;
    QString name;
    {
        std::lock_guard lock(m_mutex);
        // Settings replaced by another kind since the registration leave the endpoint unset and
        // the delegate untold.
        const std::optional<MidiSettings> midi = m_settings.midiSettings();
        if (!midi)
            return;
        m_endpoint = source;
        m_status = QStringLiteral("Connected");
        // Queue and name are copied out under the lock, since both are used after it is released.
        queue = midi->delegateQueue();
        name = midi->name;
    }
    qCDebug(log(), "MIDI Device %s connected", qUtf8Printable(name));
    scheduleDelegate(queue, [](DeviceTransportDelegate& d, const std::shared_ptr<DeviceTransport>& t) {
        d.deviceConnected(true, std::nullopt, t);
    });
}

void DeviceMidiTransport::endpointRemoved()
{
    {
        std::lock_guard lock(m_mutex);
        m_endpoint.reset();
        m_status = QStringLiteral("Disconnected");
    }
    scheduleDelegate(eventQueue(), [](DeviceTransportDelegate& d, const std::shared_ptr<DeviceTransport>& t) {
        d.deviceDisconnected(std::nullopt, t);
    });
}

void DeviceMidiTransport::midiEventReceived(const MidiEvent& event)
{
    scheduleDelegate(eventQueue(), [event](DeviceTransportDelegate& d, const std::shared_ptr<DeviceTransport>& t) {
        d.deviceSentMidiEvent(event, std::nullopt, t);
    });
}

void DeviceMidiTransport::midiEventsReceived(const QList<MidiEvent>& events)
{
    // An empty batch queues no task, and a single event travels without a list in its task.
    if (events.isEmpty())
        return;
    if (events.size() == 1) {
        midiEventReceived(events.first());
        return;
    }
    scheduleDelegate(eventQueue(), [events](DeviceTransportDelegate& d, const std::shared_ptr<DeviceTransport>& t) {
        for (const MidiEvent& event : events)
            d.deviceSentMidiEvent(event, std::nullopt, t);
    });
}
