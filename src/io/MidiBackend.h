#pragma once
#include <QList>
#include <QString>

#include <memory>

#include "io/DeviceTransport.h"

// One MIDI source of the system (an endpoint the computer receives from). On Linux it is an
// ALSA sequencer port that can be read and subscribed to, named by its client.
struct MidiSource {
    QString name;        // the client's name: what transports ask for, compared exactly
    QString displayName; // "client:port"
    qint64 uniqueId = 0; // client * 256 + port
    int client = -1;
    int port = -1;
    bool operator==(const MidiSource&) const = default;
};

// What the system tells the MIDI client about its objects.
enum class MidiNoticeKind { sourceAdded, sourceRemoved, destinationAdded, destinationRemoved, deviceAdded, entityAdded, propertyChanged, other };

struct MidiNotice {
    MidiNoticeKind kind = MidiNoticeKind::other;
    MidiSource source; // for the source notices
};

// What a backend reports, on its own threads.
class MidiBackendListener {
public:
    virtual ~MidiBackendListener() = default;
    virtual void midiNotice(const MidiNotice& notice) = 0;
    // The events of one received batch from source, through the input connection of tag.
    virtual void midiEventsReceived(const QString& tag, const MidiSource& source, const QList<MidiEvent>& events) = 0;
};

// The MIDI input and output library the connection manager uses. The program's is the ALSA
// sequencer (AlsaMidiBackend.cpp); the tests install a scripted one.
class MidiBackend {
public:
    virtual ~MidiBackend() = default;
    // Opens the client "clientName"; false with the reason when the system has no MIDI.
    virtual bool start(const QString& clientName, MidiBackendListener* listener, QString* error) = 0;
    // No call reaches the listener once this returns.
    virtual void stop() = 0;
    // The sources of the system, in its order, without this client's own virtual outputs.
    virtual QList<MidiSource> sources() = 0;
    virtual bool openInput(const QString& tag, const MidiSource& source, QString* error) = 0;
    virtual void closeInput(const QString& tag) = 0;
    virtual bool addVirtualOutput(const QString& name, QString* error) = 0;
    virtual bool hasVirtualOutput(const QString& name) = 0;
    virtual void removeVirtualOutput(const QString& name) = 0;
    // Plays MIDI bytes through a virtual output of this client.
    virtual bool sendThroughVirtualOutput(const QString& name, const QByteArray& bytes) = 0;

    static std::shared_ptr<MidiBackend> makeSystemBackend();
};
