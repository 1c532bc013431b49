/*
 * Connects named MIDI sources to the transports that ask for them. A table of settings and
 * handlers, guarded by m_mutex, is the shared state. addHandler matches a new entry against the
 * sources already present, and midiNotice matches later arrivals against the entries already kept,
 * so either order ends in bind. Handlers and the backend are called from a copy of the table or
 * after the lock is released, not under it.
 */
#include "io/MIDIConnectionManager.h"

#include "io/DeviceUtilities.h"

#define TLOG Devices::transportLogger()

namespace {
std::mutex& sharedMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<MIDIConnectionManager>& sharedSlot()
{
    static std::shared_ptr<MIDIConnectionManager> manager;
    return manager;
}
} // namespace

MIDIConnectionManager::MIDIConnectionManager(std::shared_ptr<MidiBackend> backend) : m_backend(std::move(backend))
{
    QString error;
    // A failed start still leaves a usable object: addHandler keeps recording entries, and the
    // methods for handlers and virtual outputs test m_started before they reach the backend.
    m_started = m_backend->start(QStringLiteral("Corvane"), this, &error);
    if (!m_started)
        qCCritical(TLOG, "MIDI Startup Error: %s", qUtf8Printable(error));
}

MIDIConnectionManager::~MIDIConnectionManager()
{
    if (m_started)
        m_backend->stop();
}

std::shared_ptr<MIDIConnectionManager> MIDIConnectionManager::shared()
{
    std::lock_guard lock(sharedMutex());
    std::shared_ptr<MIDIConnectionManager>& slot = sharedSlot();
    // Tested and filled under one lock, so two threads making the first call cannot create two
    // managers. An empty manager given to setShared brings this branch back into use.
    if (!slot)
        slot = std::make_shared<MIDIConnectionManager>(MidiBackend::makeSystemBackend());
    return slot;
}

std::shared_ptr<MIDIConnectionManager> MIDIConnectionManager::setShared(std::shared_ptr<MIDIConnectionManager> manager)
{
    std::lock_guard lock(sharedMutex());
    // The old manager is moved out and returned, so if this was its last reference, its destructor
    // and the backend's stop() run at the caller, after this lock is released.
    std::shared_ptr<MIDIConnectionManager> old = std::move(sharedSlot());
    sharedSlot() = std::move(manager);
    return old;
}

std::vector<MIDIConnectionManager::Entry> MIDIConnectionManager::handlers() const
{
    // The copied shared_ptrs keep each handler alive while it is called, even if it is removed
    // meanwhile, and let a handler call addHandler or removeHandler without deadlock. A handler
    // can therefore still receive a call from a copy taken just before its removal.
    std::lock_guard lock(m_mutex);
    return m_handlers;
}

void MIDIConnectionManager::bind(const Entry& entry, const MidiSource& source)
{
    // The handler learns of the source before its input opens, so it is ready when this
    // connection's first events arrive. If opening fails, only the log says so.
    entry.second->endpointConnected(source);
    QString error;
    if (!m_backend->openInput(entry.first.tag, source, &error))
        qCCritical(TLOG, "MIDI Startup Error: %s", qUtf8Printable(error));
}

void MIDIConnectionManager::addHandler(const MidiSettings& settings, std::shared_ptr<MIDIEndpointHandler> handler)
{
    Entry entry{settings, std::move(handler)};
    {
        std::lock_guard lock(m_mutex);
        bool replaced = false;
        // Equal settings share one entry: the new handler takes the old one's place, and the old
        // one is not told.
        for (Entry& e : m_handlers)
            if (e.first == settings) {
                e.second = entry.second;
                replaced = true;
            }
        if (!replaced)
            m_handlers.push_back(entry);
    }
    if (!m_started)
        return;
    // Runs after the lock's scope has ended, because bind calls into the handler.
    for (const MidiSource& source : m_backend->sources())
        if (source.name == settings.name)
            bind(entry, source);
}

void MIDIConnectionManager::removeHandler(const MidiSettings& settings, const MIDIEndpointHandler* handler)
{
    bool tagInUse = false;
    bool removed = false;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_handlers.begin(); it != m_handlers.end();) {
            // Both settings and pointer must match. A handler already replaced through addHandler
            // thus removes nothing and leaves its successor's input open.
            if (it->first == settings && it->second.get() == handler) {
                it = m_handlers.erase(it);
                removed = true;
            } else {
                // Entries may differ in other settings yet share a tag, and closeInput knows only
                // the tag, so one remaining user keeps it open.
                tagInUse = tagInUse || it->first.tag == settings.tag;
                ++it;
            }
        }
    }
    if (removed && !tagInUse && m_started)
        m_backend->closeInput(settings.tag);
}

bool MIDIConnectionManager::addVirtualOutput(const QString& name)
{
    if (!m_started) {
        qCCritical(TLOG, "Error creating virtual MIDI output for %s: %s", qUtf8Printable(name),
                   "the system's MIDI could not be opened");
        return false;
    }
    QString error;
    if (m_backend->addVirtualOutput(name, &error))
        qCDebug(TLOG, "Added virtual output %s", qUtf8Printable(name));
    else
        qCCritical(TLOG, "Error creating virtual MIDI output for %s: %s", qUtf8Printable(name), qUtf8Printable(error));
    // Answers whether the output exists, not whether this call created it, so an output left from
    // an earlier call still counts when the add fails.
    return m_backend->hasVirtualOutput(name);
}

void MIDIConnectionManager::removeVirtualOutput(const QString& name)
{
    if (m_started)
        m_backend->removeVirtualOutput(name);
    qCDebug(TLOG, "Removed virtual output %s", qUtf8Printable(name));
}

void MIDIConnectionManager::midiNotice(const MidiNotice& notice)
{
    if (notice.kind == MidiNoticeKind::sourceAdded) {
        for (const Entry& e : handlers())
            if (e.first.name == notice.source.name)
                bind(e, notice.source);
    } else if (notice.kind == MidiNoticeKind::sourceRemoved) {
        for (const Entry& e : handlers())
            if (e.first.name == notice.source.name) {
                e.second->endpointRemoved();
                m_backend->closeInput(e.first.tag);
            }
    }
}

void MIDIConnectionManager::midiEventsReceived(const QString&, const MidiSource& source, const QList<MidiEvent>& events)
{
    // Only the transports that asked for this source hear its events.
    for (const Entry& e : handlers())
        if (e.first.name == source.name)
            e.second->midiEventsReceived(events);
}
