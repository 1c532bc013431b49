#pragma once
// A scripted MIDI system for the MIDI connection manager: sources come and go, notices and
// batches of events arrive when a test says so, on the test's thread (or any thread it
// chooses). Like the ALSA sequencer, a source is named by its client, and this client's own
// virtual outputs are sources named "Corvane" that sources() leaves out.
#include <QHash>
#include <QList>

#include <mutex>
#include <utility>
#include <vector>

#include "io/MidiBackend.h"

class FakeMidiBackend : public MidiBackend {
public:
    MidiSource addSource(const QString& name, bool announce = true)
    {
        std::lock_guard lock(m_mutex);
        MidiSource s{name, name + QStringLiteral(":port 0"), ++m_nextId + 127, int(m_nextId) + 127, 0};
        m_sources.append(s);
        if (announce)
            noticeLocked({MidiNoticeKind::sourceAdded, s});
        return s;
    }
    void removeSource(const MidiSource& s)
    {
        std::lock_guard lock(m_mutex);
        m_sources.removeAll(s);
        noticeLocked({MidiNoticeKind::sourceRemoved, s});
    }
    void notice(const MidiNotice& n)
    {
        std::lock_guard lock(m_mutex);
        noticeLocked(n);
    }
    // One batch from source, when an input connection from it is open.
    void send(const MidiSource& source, const QList<QByteArray>& messages, quint64 timestamp = 1)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_inputs.constBegin(); it != m_inputs.constEnd(); ++it)
            if (it->contains(source)) {
                QList<MidiEvent> batch;
                for (const QByteArray& m : messages)
                    batch.append(MidiEvent{m, timestamp});
                if (m_listener)
                    m_listener->midiEventsReceived(it.key(), source, batch);
                return;
            }
    }
    // The source record of one of this client's virtual outputs.
    MidiSource ownOutput(const QString& name) const
    {
        std::lock_guard lock(m_mutex);
        return MidiSource{QStringLiteral("Corvane"), QStringLiteral("Corvane:") + name, m_outputs.value(name), 128,
                          int(m_outputs.value(name))};
    }

    void setStartError(const QString& e) { m_startError = e; }
    QList<MidiSource> inputs(const QString& tag) const
    {
        std::lock_guard lock(m_mutex);
        return m_inputs.value(tag);
    }
    void setOpenInputError(const QString& e)
    {
        std::lock_guard lock(m_mutex);
        m_openInputError = e;
    }
    QStringList outputs() const
    {
        std::lock_guard lock(m_mutex);
        return m_outputs.keys();
    }

    bool start(const QString&, MidiBackendListener* listener, QString* error) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_startError.isEmpty()) {
            *error = m_startError;
            return false;
        }
        m_listener = listener;
        return true;
    }
    void stop() override
    {
        std::lock_guard lock(m_mutex);
        m_listener = nullptr;
    }
    QList<MidiSource> sources() override
    {
        std::lock_guard lock(m_mutex);
        return m_sources;
    }
    bool openInput(const QString& tag, const MidiSource& source, QString* error) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_openInputError.isEmpty()) {
            *error = m_openInputError;
            return false;
        }
        m_inputs[tag].append(source);
        return true;
    }
    void closeInput(const QString& tag) override
    {
        std::lock_guard lock(m_mutex);
        m_inputs.remove(tag);
    }
    bool addVirtualOutput(const QString& name, QString* error) override
    {
        std::lock_guard lock(m_mutex);
        if (name.isEmpty()) {
            *error = QStringLiteral("a port needs a name");
            return false;
        }
        if (!m_outputs.contains(name))
            m_outputs.insert(name, ++m_nextId);
        return true;
    }
    bool hasVirtualOutput(const QString& name) override
    {
        std::lock_guard lock(m_mutex);
        return m_outputs.contains(name);
    }
    void removeVirtualOutput(const QString& name) override
    {
        std::lock_guard lock(m_mutex);
        m_outputs.remove(name);
    }
    bool sendThroughVirtualOutput(const QString& name, const QByteArray& bytes) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_outputs.contains(name) || m_refuseSends)
            return false;
        m_played.append({name, bytes});
        return true;
    }
    // What went out through the virtual outputs, in order, as (output name, message bytes).
    QList<std::pair<QString, QByteArray>> played() const
    {
        std::lock_guard lock(m_mutex);
        return m_played;
    }
    void clearPlayed()
    {
        std::lock_guard lock(m_mutex);
        m_played.clear();
    }
    // Every send through a virtual output fails while set.
    void setRefuseSends(bool refuse)
    {
        std::lock_guard lock(m_mutex);
        m_refuseSends = refuse;
    }

private:
    void noticeLocked(const MidiNotice& n)
    {
        if (m_listener)
            m_listener->midiNotice(n);
    }
    mutable std::recursive_mutex m_mutex; // held while the listener is called, as the real one does
    MidiBackendListener* m_listener = nullptr;
    QString m_startError;
    QString m_openInputError;
    QList<MidiSource> m_sources;
    QHash<QString, QList<MidiSource>> m_inputs;
    QHash<QString, qint64> m_outputs;
    qint64 m_nextId = 0;
    QList<std::pair<QString, QByteArray>> m_played;
    bool m_refuseSends = false;
};
