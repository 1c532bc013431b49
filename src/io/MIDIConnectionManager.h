#pragma once
#include <QString>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "io/DeviceSettings.h"
#include "io/MidiBackend.h"

// What the MIDI connection manager reports to a transport, on the MIDI library's threads
// (or the connecting thread for sources listed when it connects).
class MIDIEndpointHandler {
public:
    virtual ~MIDIEndpointHandler() = default;
    virtual void endpointConnected(const MidiSource& source) = 0;
    virtual void endpointRemoved() = 0;
    virtual void midiEventReceived(const MidiEvent& event) = 0;
    // One received batch, in the order the source sent it; by default event by event.
    virtual void midiEventsReceived(const QList<MidiEvent>& events)
    {
        for (const MidiEvent& event : events)
            midiEventReceived(event);
    }
};

// The package's one MIDI client ("Corvane"): binds each connected transport to the sources of
// the name its settings ask for, opens an input connection from each, follows sources as
// they come and go, hands received events to the transports whose settings name their
// source, and makes the virtual outputs other programs see.
class MIDIConnectionManager : public MidiBackendListener {
public:
    explicit MIDIConnectionManager(std::shared_ptr<MidiBackend> backend);
    ~MIDIConnectionManager() override;
    MIDIConnectionManager(const MIDIConnectionManager&) = delete;
    MIDIConnectionManager& operator=(const MIDIConnectionManager&) = delete;

    // The process's manager, made on first use over the system's MIDI.
    static std::shared_ptr<MIDIConnectionManager> shared();
    // Installs another (nothing: a new one over the system's MIDI on next use); answers the
    // one it replaced.
    static std::shared_ptr<MIDIConnectionManager> setShared(std::shared_ptr<MIDIConnectionManager> manager);

    bool started() const { return m_started; }
    // Keeps handler under settings (replacing the handler of equal settings) and binds it to
    // every listed source of the settings' name.
    void addHandler(const MidiSettings& settings, std::shared_ptr<MIDIEndpointHandler> handler);
    // Withdraws handler; the input connection of its tag closes when no other handler uses it.
    void removeHandler(const MidiSettings& settings, const MIDIEndpointHandler* handler);
    // True when the output of that name exists afterwards.
    bool addVirtualOutput(const QString& name);
    void removeVirtualOutput(const QString& name);
    // The MIDI library, for playing through a virtual output made here.
    MidiBackend& midiManager() { return *m_backend; }

    // MidiBackendListener
    void midiNotice(const MidiNotice& notice) override;
    void midiEventsReceived(const QString& tag, const MidiSource& source, const QList<MidiEvent>& events) override;

private:
    using Entry = std::pair<MidiSettings, std::shared_ptr<MIDIEndpointHandler>>;
    std::vector<Entry> handlers() const;
    void bind(const Entry& entry, const MidiSource& source);

    std::shared_ptr<MidiBackend> m_backend;
    bool m_started = false;
    mutable std::mutex m_mutex;
    std::vector<Entry> m_handlers;
};
