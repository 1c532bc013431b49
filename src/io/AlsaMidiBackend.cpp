// The system's MIDI through the ALSA sequencer: the client's sources are the readable,
// subscribable ports of other clients, each named by its client; hot-plug comes from the
// System:Announce port; virtual outputs are ports of this client that others read from.
#include "io/MidiBackend.h"

#include <QHash>

#include <alsa/asoundlib.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "io/AlsaMidiDecoder.h"
#include "io/DeviceUtilities.h"

namespace {

// The ALSA library's own complaints go to the transport log's debug lines, not to stderr: the
// manager reports a failure itself, once.
void alsaLibraryMessage(const char* file, int line, const char* function, int err, const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    qCDebug(Devices::transportLogger(), "ALSA %s:%d (%s): %s%s%s", file, line, function, text, err ? ": " : "",
            err ? snd_strerror(err) : "");
}

// The text is decoded as local 8-bit because the C library gives its messages in the locale's
// encoding, unlike the client and port names, which are read as UTF-8.
QString alsaError(int rc)
{
    return QString::fromLocal8Bit(snd_strerror(rc));
}

// Read from the steady clock, which does not jump when the wall clock is set. Its epoch is
// arbitrary, so these times are good for differences and order, not for dates.
quint64 nowMicroseconds()
{
    return quint64(std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                       .count());
}

// One reader thread sleeps in run(), and drain() turns what the sequencer delivers into batches
// and notices for the listener. The public methods run on the caller's thread and share the handle
// and the tables with the reader under m_mutex. start() and stop() frame the reader's life: the
// handle, the wake pipe and the listener are in place before it starts, and are let go after it
// has been joined.
class AlsaMidiBackend : public MidiBackend {
public:
    ~AlsaMidiBackend() override { stop(); }

    bool start(const QString& clientName, MidiBackendListener* listener, QString* error) override
    {
        std::lock_guard lock(m_mutex);
        // The handler is set for the whole process, and before the open, so that a failing open is
        // logged through it too.
        snd_lib_error_set_handler(&alsaLibraryMessage);
        // Duplex, since the one handle both receives events and sends for the virtual outputs.
        // Non-blocking, so that drain() gets an error instead of waiting with m_mutex held once
        // the queue is empty.
        int rc = snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
        if (rc < 0) {
            m_seq = nullptr;
            *error = QStringLiteral("the ALSA sequencer cannot be opened: ") + alsaError(rc);
            return false;
        }
        snd_seq_set_client_name(m_seq, clientName.toUtf8().constData());
        m_client = snd_seq_client_id(m_seq);
        // Capabilities are named from the other client's side: others write into this port, so it
        // carries the write bits, while the virtual outputs carry the read bits.
        m_inPort = snd_seq_create_simple_port(m_seq, "Corvane input",
                                              SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (m_inPort < 0) {
            *error = QStringLiteral("no input port: ") + alsaError(m_inPort);
            snd_seq_close(m_seq);
            m_seq = nullptr;
            return false;
        }
        // Subscribed before the scan, so that a port appearing in between is announced rather than
        // missed. The announcements wait in the client's queue until the reader thread starts.
        snd_seq_connect_from(m_seq, m_inPort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        for (const MidiSource& s : scan(true))
            m_known.insert(s.uniqueId, s);
        // The pipe lets stop() end a poll() that has no time limit. The sequencer alone could
        // leave the thread asleep for as long as no event comes.
        if (::pipe2(m_wake, O_CLOEXEC) != 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            snd_seq_close(m_seq);
            m_seq = nullptr;
            return false;
        }
        // Set before the thread exists. The thread's first step takes m_mutex, so it waits until
        // start() has returned.
        m_listener = listener;
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void stop() override
    {
        // Joined before the lock is taken: the reader may be waiting for m_mutex in drain(), and
        // joining with it held would block both threads for good. A thread cannot join itself, so
        // stop() must not be called from a listener callback. After a failed or absent start the
        // thread is not joinable, and this step is passed over.
        if (m_thread.joinable()) {
            const char byte = 0;
            (void)!::write(m_wake[1], &byte, 1);
            m_thread.join();
        }
        std::lock_guard lock(m_mutex);
        m_listener = nullptr;
        // Closed after the join, since the reader polls this descriptor until it ends. The -1
        // marks the pipe as closed, which makes a second stop(), such as the destructor's,
        // harmless here.
        if (m_wake[0] >= 0) {
            ::close(m_wake[0]);
            ::close(m_wake[1]);
            m_wake[0] = m_wake[1] = -1;
        }
        if (m_seq) {
            snd_seq_close(m_seq);
            m_seq = nullptr;
        }
    }

    QList<MidiSource> sources() override
    {
        std::lock_guard lock(m_mutex);
        return m_seq ? scan(false) : QList<MidiSource>{};
    }

    bool openInput(const QString& tag, const MidiSource& source, QString* error) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_seq) {
            *error = QStringLiteral("the ALSA sequencer is not open");
            return false;
        }
        // One input port serves all tags; which tag an event belongs to is worked out in drain()
        // from m_inputs. A source that is already subscribed is still recorded under the new tag.
        const int rc = snd_seq_connect_from(m_seq, m_inPort, source.client, source.port);
        if (rc < 0 && rc != -EBUSY) { // EBUSY: already subscribed
            *error = QStringLiteral("cannot subscribe to %1: %2").arg(source.displayName, alsaError(rc));
            return false;
        }
        m_inputs[tag].append(source);
        return true;
    }

    void closeInput(const QString& tag) override
    {
        std::lock_guard lock(m_mutex);
        // The tag's entry goes even when the sequencer is closed; then there is no subscription
        // left to undo.
        const QList<MidiSource> sources = m_inputs.take(tag);
        if (!m_seq)
            return;
        for (const MidiSource& s : sources)
            snd_seq_disconnect_from(m_seq, m_inPort, s.client, s.port);
    }

    bool addVirtualOutput(const QString& name, QString* error) override
    {
        std::lock_guard lock(m_mutex);
        if (!m_seq) {
            *error = QStringLiteral("the ALSA sequencer is not open");
            return false;
        }
        // A name stands for one port: adding it again succeeds without creating a second one.
        if (m_outputs.contains(name))
            return true;
        const int port = snd_seq_create_simple_port(m_seq, name.toUtf8().constData(),
                                                    SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                    SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0) {
            *error = alsaError(port);
            return false;
        }
        m_outputs.insert(name, port);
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
        auto it = m_outputs.find(name);
        if (it == m_outputs.end())
            return;
        // Without an open sequencer there is no port to delete, and just the record is dropped.
        if (m_seq)
            snd_seq_delete_simple_port(m_seq, *it);
        m_outputs.erase(it);
    }

    bool sendThroughVirtualOutput(const QString& name, const QByteArray& bytes) override
    {
        std::lock_guard lock(m_mutex);
        auto it = m_outputs.constFind(name);
        if (!m_seq || it == m_outputs.constEnd())
            return false;
        snd_midi_event_t* encoder = nullptr;
        // The encoder's buffer holds the whole input, so that a long system-exclusive block can
        // come out as one event; 16 bytes is the floor for short messages.
        if (snd_midi_event_new(size_t(qMax<qsizetype>(bytes.size(), 16)), &encoder) < 0)
            return false;
        bool ok = true;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            // The encoder returns 1 when a byte completes a message. For 90 3C 64 the first two
            // bytes give 0 and the third gives 1, so one note-on event is sent. Empty input sends
            // nothing and returns true.
            if (snd_midi_event_encode_byte(encoder, quint8(bytes[i]), &ev) == 1) {
                snd_seq_ev_set_source(&ev, *it);
                // Addressed to whoever has subscribed to the port; the direct mark below bypasses
                // the sequencer's queues, so the event is delivered without scheduling.
                snd_seq_ev_set_subs(&ev);
                snd_seq_ev_set_direct(&ev);
                // The send stands before "&& ok", so that one failed event does not keep the later
                // ones from being sent, while the result stays false.
                ok = snd_seq_event_output_direct(m_seq, &ev) >= 0 && ok;
            }
        }
        snd_midi_event_free(encoder);
        return ok;
    }

private:
    // Under m_mutex.
    QList<MidiSource> scan(bool withOwn)
    {
        QList<MidiSource> out;
        snd_seq_client_info_t* client;
        snd_seq_port_info_t* port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        // -1 starts the enumeration before the first client; the ports below are walked the same
        // way, afresh for each client.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(m_seq, client) >= 0) {
            const int c = snd_seq_client_info_get_client(client);
            // The system client is no instrument, and leaving out our own client keeps the virtual
            // outputs from being offered as inputs.
            if (c == SND_SEQ_CLIENT_SYSTEM || (!withOwn && c == m_client))
                continue;
            snd_seq_port_info_set_client(port, c);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(m_seq, port) >= 0) {
                if (auto s = sourceOf(client, port))
                    out.append(*s);
            }
        }
        return out;
    }

    static std::optional<MidiSource> sourceOf(snd_seq_client_info_t* client, snd_seq_port_info_t* port)
    {
        const unsigned caps = snd_seq_port_info_get_capability(port);
        const unsigned wanted = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        // Both bits are needed: one allows reading, the other subscribing, and openInput() works
        // by subscription. A port marked as not for export is left out as well.
        if ((caps & wanted) != wanted || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
            return std::nullopt;
        MidiSource s;
        s.client = snd_seq_port_info_get_client(port);
        s.port = snd_seq_port_info_get_port(port);
        s.name = QString::fromUtf8(snd_seq_client_info_get_name(client));
        s.displayName = s.name + QLatin1Char(':') + QString::fromUtf8(snd_seq_port_info_get_name(port));
        // Client and port numbers are one byte each in a sequencer address, so the id is unique:
        // client 128, port 1 gives 32769. drain() computes the same formula from raw addresses to
        // look into m_known, so the two must stay alike.
        s.uniqueId = qint64(s.client) * 256 + s.port;
        return s;
    }

    // Under m_mutex: the source at an address, when it is one.
    std::optional<MidiSource> lookUp(int c, int p)
    {
        snd_seq_client_info_t* client;
        snd_seq_port_info_t* port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        // Either query fails when the port has vanished since it was announced; the caller then
        // treats it like a port that is no source.
        if (snd_seq_get_any_client_info(m_seq, c, client) < 0 || snd_seq_get_any_port_info(m_seq, c, p, port) < 0)
            return std::nullopt;
        return sourceOf(client, port);
    }

    void run()
    {
        std::vector<pollfd> fds;
        {
            std::lock_guard lock(m_mutex);
            const int n = snd_seq_poll_descriptors_count(m_seq, POLLIN);
            fds.resize(size_t(n) + 1);
            snd_seq_poll_descriptors(m_seq, fds.data(), unsigned(n), POLLIN);
            // The wake pipe is the last entry, where the loop below looks for it.
            fds[size_t(n)] = {m_wake[0], POLLIN, 0};
        }
        for (;;) {
            // The wait is outside the lock, so other threads can use the backend meanwhile. A
            // signal that interrupts it does not end the thread.
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0 && errno != EINTR)
                return;
            // A byte in the wake pipe ends the thread before any further event is read. It is
            // never taken out; stop() closes the pipe instead.
            if (fds.back().revents)
                return;
            drain();
        }
    }

    // Reads every waiting event; consecutive messages of one source make one batch.
    void drain()
    {
        std::lock_guard lock(m_mutex);
        QList<MidiEvent> batch;
        MidiSource batchSource;
        // Looks up the tag at delivery time. A known source that no input has opened is delivered
        // with an empty tag.
        auto flush = [&] {
            if (batch.isEmpty())
                return;
            QString tag;
            for (auto it = m_inputs.constBegin(); it != m_inputs.constEnd(); ++it)
                if (it->contains(batchSource))
                    tag = it.key();
            if (m_listener)
                m_listener->midiEventsReceived(tag, batchSource, batch);
            batch.clear();
        };
        snd_seq_event_t* ev = nullptr;
        while (snd_seq_event_input(m_seq, &ev) >= 0 && ev) {
            switch (ev->type) {
            case SND_SEQ_EVENT_PORT_START: {
                // Messages read before an announcement are delivered before its notice, so the
                // listener hears both in the order they came.
                flush();
                const int c = ev->data.addr.client, p = ev->data.addr.port;
                if (auto s = lookUp(c, p)) {
                    m_known.insert(s->uniqueId, *s);
                    notify({MidiNoticeKind::sourceAdded, *s});
                } else {
                    notify({MidiNoticeKind::destinationAdded, {}});
                }
                break;
            }
            case SND_SEQ_EVENT_PORT_EXIT: {
                flush();
                // The port is already gone and cannot be queried, so the notice carries the
                // description kept in m_known. A port that never got in there is reported as a
                // destination, matching what its start was reported as.
                const qint64 id = qint64(ev->data.addr.client) * 256 + ev->data.addr.port;
                if (auto it = m_known.find(id); it != m_known.end()) {
                    const MidiSource gone = *it;
                    m_known.erase(it);
                    notify({MidiNoticeKind::sourceRemoved, gone});
                } else {
                    notify({MidiNoticeKind::destinationRemoved, {}});
                }
                break;
            }
            case SND_SEQ_EVENT_CLIENT_START:
                flush();
                notify({MidiNoticeKind::deviceAdded, {}});
                break;
            case SND_SEQ_EVENT_CLIENT_CHANGE:
            case SND_SEQ_EVENT_PORT_CHANGE:
                flush();
                notify({MidiNoticeKind::propertyChanged, {}});
                break;
            case SND_SEQ_EVENT_CLIENT_EXIT:
            case SND_SEQ_EVENT_PORT_SUBSCRIBED:
            case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
                flush();
                notify({MidiNoticeKind::other, {}});
                break;
            default: {
                const qint64 id = qint64(ev->source.client) * 256 + ev->source.port;
                auto known = m_known.constFind(id);
                if (known == m_known.constEnd())
                    break; // from no source this client knows
                // Events from A, A, B make two batches: B's first event sends off A's two. For the
                // very first event the batch is empty and flush() does nothing.
                if (!(*known == batchSource))
                    flush();
                batchSource = *known;
                // The time is taken when the event is read here, not when it was sent.
                batch += midiEventsFromSequencer(*ev, nowMicroseconds());
                break;
            }
            }
        }
        // The last batch has no later event to push it out.
        flush();
    }

    void notify(const MidiNotice& notice)
    {
        if (m_listener)
            m_listener->midiNotice(notice);
    }

    // Recursive, so that a listener may call back into the backend, to open a source it has just
    // been told of for instance, on the thread that already holds the lock.
    std::recursive_mutex m_mutex; // held while the listener is called
    snd_seq_t* m_seq = nullptr;
    int m_client = -1;
    int m_inPort = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    MidiBackendListener* m_listener = nullptr;
    // Sources by uniqueId, filled by the scan in start() and kept up by the port announcements.
    // Events from an address not in here are dropped.
    QHash<qint64, MidiSource> m_known;
    QHash<QString, QList<MidiSource>> m_inputs;
    QHash<QString, int> m_outputs;
};

} // namespace

// The backend comes unstarted: until start() succeeds, sources() is empty and opening an input or
// adding an output fails with a message.
std::shared_ptr<MidiBackend> MidiBackend::makeSystemBackend()
{
    return std::make_shared<AlsaMidiBackend>();
}
