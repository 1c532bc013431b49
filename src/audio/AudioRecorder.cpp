/*
 * Captures one input device and makes event recordings, snippets and one clip per logged QSO from
 * it. Deliveries fill the device ring; the tap thread empties it and tap() passes the frames to
 * the writers in m_writers and to a rolling buffer. recordQSO() parks a QSO in m_inFlight until
 * writeClip(), run by a timer or by stopping, cuts its clip from that buffer and adds a track to
 * the running CUE sheets. Writers can be started only after startRecording() has succeeded. Paths
 * and tags come from the context callback and the recordings folder setting.
 */
#include "audio/AudioRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QUrl>
#include <algorithm>

#include "audio/AudioLogging.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

namespace {
const QString kSuffix = QStringLiteral(".flac");
QMutex g_counterMutex;
// Shared by all recorders in the process; the numbering starts at 1 again with each run.
int g_qsoIndex = 1;
int g_snippetIndex = 1;
// The most frames moved per tap step, and the length of each scratch channel.
constexpr uint32_t kTapChunk = 4096;

QString typeNameOf(int type)
{
    return AudioRecording::typeName(type);
}
} // namespace

AudioRecorder::AudioRecorder(const AudioDevice& device, std::function<RecordingContext()> context, QObject* parent)
    : QObject(parent), m_device(device), m_context(std::move(context))
{
    sleeper = [](double seconds) { QThread::msleep(static_cast<unsigned long>(seconds * 1000)); };
}

AudioRecorder::~AudioRecorder()
{
    // The tap thread must be joined before the members go, since destroying a running std::thread
    // ends the program. With 0 the writers are closed but not waited for.
    if (m_state != Stopped)
        stopRecordingWithTimeout(0);
}

// ---- start and stop -------------------------------------------------------------------------

bool AudioRecorder::startRecording()
{
    if (m_state != Stopped) {
        qCWarning(lcAudio).noquote()
            << QStringLiteral("Error: Cannot start recording if already recording. state=%1").arg(m_state);
        return false;
    }
    m_backend = AudioInputBackend::make();
    QString why;
    AudioStreamFormat format;
    // m_state is still Stopped whenever this runs, so after dropping the back-end and node a new
    // start can be tried.
    auto fail = [&] {
        qCWarning(lcAudio).noquote()
            << QStringLiteral("Error configuring recording for %1 %2").arg(m_device.name, why);
        m_backend.reset();
        m_node.reset();
        return false;
    };
    if (!m_backend) {
        why = QStringLiteral("(no audio input)");
        return fail();
    }
    // Deliveries reach the ring once it exists; until then (and after a stop) they are dropped.
    auto shared = std::make_shared<std::atomic<AudioDeviceSourceNode*>>(nullptr);
    // The back-end starts before the node exists, because only its answer gives the format that
    // the ring is built for.
    const bool started = m_backend->start(
        m_device, &format,
        [this, shared](const AudioBufferList& buffers, uint32_t frames) {
            AudioDeviceSourceNode* n = shared->load();
            if (!n)
                return;
            const uint32_t stored = n->handleDeviceData(buffers, frames);
            std::lock_guard<std::mutex> lock(m_drainMutex);
            // Counts only stored frames. Dropped ones never leave the ring, so counting them would
            // keep drainCapture() waiting.
            m_delivered += stored;
        },
        &why);
    if (!started)
        return fail();
    m_format = format;
    // The device ring holds 25 of the buffers the back-end really delivers.
    uint32_t bufferFrames = format.framesPerBuffer ? format.framesPerBuffer : m_device.bufferFrameSize;
    // Neither the back-end nor the device gave a size: assume 10 ms, which is 480 frames at 48000
    // per second.
    if (bufferFrames == 0)
        bufferFrames = uint32_t(std::max(1.0, format.sampleRate / 100.0));
    m_node = std::make_unique<AudioDeviceSourceNode>(m_device, format, bufferFrames);
    // Made before the tap thread starts, since that thread reads into it.
    m_tapScratch.assign(format.channels, std::vector<float>(kTapChunk));
    updateQsoRingBuffer();
    {
        std::lock_guard<std::mutex> lock(m_drainMutex);
        m_delivered = m_tapped = 0;
    }
    // Must be true before the thread starts, or tapLoop() would leave at once.
    m_tapRunning = true;
    m_tapThread = std::thread([this] { tapLoop(); });
    // Opens the way for deliveries last, when the ring, the counters and the tap thread are ready
    // for them.
    shared->store(m_node.get());
    m_state = Recording;
    qCInfo(lcAudio).noquote() << QStringLiteral("Info: Recording from %1").arg(m_node->description());
    return true;
}

// Ends everything in a fixed order: capture, the frames still in the ring, the tap thread, the
// waiting clips, then the writers. Each step relies on the one before having ended its flow of
// samples.
bool AudioRecorder::stopRecordingWithTimeout(double timeout)
{
    if (m_state == Stopped) {
        qCWarning(lcAudio).noquote()
            << QStringLiteral("Error: Cannot stop recording if not recording one. state=%1").arg(m_state);
        return false;
    }
    m_state = Stopped;
    if (m_backend)
        m_backend->stop();
    // Comes after the back-end's stop, when m_delivered no longer grows, and before m_tapRunning
    // is cleared, which would end the wait with frames still in the ring.
    drainCapture();
    m_tapRunning = false;
    // Gets the tap thread out of waitForFrames() so that it sees the cleared flag; without it the
    // join could block for good.
    if (m_node)
        m_node->wake();
    if (m_tapThread.joinable())
        m_tapThread.join();

    // Clips still waiting for their trailing seconds are cut from what was recorded.
    QList<QUuid> waiting;
    {
        // The identifiers are collected first, because writeClip() takes this lock itself and
        // erases the entry.
        std::lock_guard<std::mutex> lock(m_inFlightLock);
        for (auto it = m_inFlight.cbegin(); it != m_inFlight.cend(); ++it)
            if (it.value().qso.identifier == it.key())
                waiting.append(it.key());
    }
    // Done before the writers close, so that these QSOs still get their tracks in the event's CUE
    // sheet. It also has to precede the lock below, which writeClip() takes too. Their timers
    // later find no entry and do nothing.
    for (const QUuid& id : waiting)
        writeClip(id);

    std::lock_guard<std::mutex> lock(m_writersLock);
    for (const auto& w : std::as_const(m_writers))
        w->close();
    if (timeout > 0) {
        // One deadline for all writers together: with a timeout of 2, two slow files share the 2
        // seconds.
        const QDateTime deadline = Clock::shared().now().addMSecs(qint64(timeout * 1000));
        for (const auto& w : std::as_const(m_writers)) {
            // Lasts only while a finisher has put off the file's completion; a writer that
            // finished within close() has already left Writing.
            while (w->status() == AudioFileWriter::Writing) {
                if (Clock::shared().now() >= deadline) {
                    qCWarning(lcAudio).noquote()
                        << QStringLiteral("Timed out after %1s waiting for %2 to complete writing")
                               .arg(timeout, 0, 'f', 6)
                               .arg(w->url());
                    break;
                }
                sleeper(0.5);
            }
        }
    }
    m_writers.clear();
    m_backend.reset();
    return true;
}

// Blocks until the frames stored so far have passed through tap(), or until the tap thread is told
// to end.
void AudioRecorder::drainCapture()
{
    std::unique_lock<std::mutex> lock(m_drainMutex);
    if (m_node)
        m_node->wake();
    // The wait releases the mutex, which tapLoop() needs to raise m_tapped. The test is >= because
    // the tap may count frames before the delivery has added them to m_delivered.
    m_drainCond.wait(lock, [this] { return m_tapped >= m_delivered || !m_tapRunning; });
}

void AudioRecorder::tapLoop()
{
    while (m_tapRunning.load()) {
        // The result is not needed: after a bare wake() the inner loop finds nothing available and
        // the flag is tested again.
        m_node->waitForFrames();
        for (;;) {
            // Limited to the scratch length: 10000 waiting frames are taken as 4096, 4096 and
            // 1808.
            const uint32_t n = std::min(m_node->available(), kTapChunk);
            if (n == 0)
                break;
            std::vector<float*> ptrs;
            for (auto& ch : m_tapScratch)
                ptrs.push_back(ch.data());
            AudioBufferList list = makeBufferList(ptrs.data(), m_format.channels, n);
            bool silence = false;
            if (!m_node->render(list, n, &silence))
                break;
            tap(list, n);
            // Counted after tap(), so once the counts meet, the writers and the rolling buffer
            // really have the frames.
            std::lock_guard<std::mutex> lock(m_drainMutex);
            m_tapped += n;
        }
        m_drainCond.notify_all();
    }
    // Releases a waiter in drainCapture() when the thread ends.
    m_drainCond.notify_all();
}

void AudioRecorder::tap(const AudioBufferList& buffers, uint32_t frames)
{
    {
        std::lock_guard<std::mutex> lock(m_writersLock);
        for (const auto& w : std::as_const(m_writers)) {
            QString why;
            // One writer's failure is logged and leaves the other writers and the rolling buffer
            // unaffected.
            if (!w->addSamples(buffers, frames, &why))
                qCWarning(lcAudio).noquote()
                    << QStringLiteral("Error adding samples to AVAssetWriter %1: %2").arg(w->url(), why);
        }
    }
    // Overwriting makes this a rolling window: when it is full, the newest frames push out the
    // oldest.
    if (m_qsoBuffer)
        m_qsoBuffer->addFrames(buffers, nullptr, frames, /*overwrite=*/true);
}

void AudioRecorder::updateQsoRingBuffer()
{
    const uint32_t rate = uint32_t(m_format.sampleRate);
    // The window plus 100 spare frames: 10 leading and 5 trailing seconds at 48000 give 720100.
    const uint32_t capacity = (m_leading + m_trailing) * rate + 100;
    if (m_qsoBuffer)
        m_qsoBuffer->setCapacity(capacity);
    else
        m_qsoBuffer = std::make_unique<AudioRingBuffer>(m_format.channels, sizeof(float), capacity, rate);
}

void AudioRecorder::setLeadingSeconds(uint32_t s)
{
    if (s == m_leading)
        return;
    m_leading = s;
    // While stopped only the number is kept; startRecording() sizes the buffer from it.
    if (m_state != Stopped)
        updateQsoRingBuffer();
}

void AudioRecorder::setTrailingSeconds(uint32_t s)
{
    if (s == m_trailing)
        return;
    // Clips already waiting keep the delay their timer was given; only the window they are cut
    // with changes.
    m_trailing = s;
    if (m_state != Stopped)
        updateQsoRingBuffer();
}

// ---- event and snippet recordings --------------------------------------------------------------

std::shared_ptr<AudioRecording> AudioRecorder::startRecordingToURL(const QString& path, int type,
                                                                   const AudioMetadata& metadata)
{
    if (m_state != Recording) {
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Cannot start %1. No recording is in progress. state=%2")
                                            .arg(typeNameOf(type))
                                            .arg(m_state);
        return nullptr;
    }
    // The path builders return an empty path when no recordings folder is set or the folder cannot
    // be made.
    if (path.isEmpty()) {
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to start %1 AudioAssetWriter: %2")
                                            .arg(typeNameOf(type), QStringLiteral("no folder for the recording"));
        return nullptr;
    }
    const RecordingContext c = m_context ? m_context() : RecordingContext{};
    // Takes the format of the running capture. Only an event gets a CUE sheet, with the station
    // and contest as its defaults.
    auto writer = std::make_shared<AudioFileWriter>(m_format, metadata, path, type == AudioRecording::Event,
                                                    stationText(c.ownCall, c.hostCall), c.contestName);
    auto recording = std::make_shared<AudioRecording>(path, type);
    QString why;
    if (!writer->start(&why)) {
        qCWarning(lcAudio).noquote()
            << QStringLiteral("Error: Unable to start %1 AudioAssetWriter: %2").arg(typeNameOf(type), why);
        return nullptr;
    }
    // The writer is listed only after its file is open, so the tap thread never meets one that is
    // not writing. Opening it outside the lock keeps the tap from waiting for the disk.
    std::lock_guard<std::mutex> lock(m_writersLock);
    m_writers.insert(recording->identifier, writer);
    return recording;
}

std::shared_ptr<AudioRecording> AudioRecorder::recordEventStart()
{
    return startRecordingToURL(eventAudioFileURL(), AudioRecording::Event, metadataForEvent());
}

std::shared_ptr<AudioRecording> AudioRecorder::recordSnippetStart()
{
    // The tags are built before the start is tried, so a refused start uses up a snippet number
    // too.
    return startRecordingToURL(snippetAudioFileURL(), AudioRecording::Snippet, metadataForSnippet());
}

bool AudioRecorder::recordingStop(const std::shared_ptr<AudioRecording>& recording)
{
    if (!recording)
        return false;
    if (m_state != Recording) {
        qCWarning(lcAudio).noquote()
            << QStringLiteral("Error: Cannot stop %1 recording. No recording is in progress. state=%2")
                   .arg(typeNameOf(recording->type))
                   .arg(m_state);
        recording->status = AudioRecording::Failed;
        return false;
    }
    std::lock_guard<std::mutex> lock(m_writersLock);
    auto it = m_writers.find(recording->identifier);
    if (it == m_writers.end()) {
        qCWarning(lcAudio).noquote()
            << QStringLiteral("Error: Trying to stop %1 recording, but there isn't an active recording of that type")
                   .arg(typeNameOf(recording->type));
        recording->status = AudioRecording::Failed;
        return false;
    }
    qCInfo(lcAudio).noquote() << QStringLiteral("Info: Closing writer for %1").arg(it.value()->url());
    // Under the lock, so the tap thread cannot be adding samples to this writer meanwhile.
    it.value()->close();
    recording->status = AudioRecording::Written;
    m_writers.erase(it);
    return true;
}

bool AudioRecorder::recordingEnable(const std::shared_ptr<AudioRecording>& recording, bool enable)
{
    if (!recording)
        return false;
    // No test of m_state is needed: stopping empties m_writers, so the lookup fails. The lock also
    // puts the change between two tap chunks, never within one.
    std::lock_guard<std::mutex> lock(m_writersLock);
    auto it = m_writers.find(recording->identifier);
    if (it == m_writers.end()) {
        qCWarning(lcAudio).noquote()
            << QStringLiteral("Error: Trying to toggle %1 recording, but there isn't an active recording of that type")
                   .arg(typeNameOf(recording->type));
        recording->status = AudioRecording::Failed;
        return false;
    }
    it.value()->setRecordingEnabled(enable);
    return true;
}

// The pointer is borrowed from m_writers and must not be kept past recordingStop() or the stop of
// the recorder.
AudioFileWriter* AudioRecorder::writerFor(const std::shared_ptr<AudioRecording>& recording)
{
    if (!recording)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_writersLock);
    auto it = m_writers.find(recording->identifier);
    return it == m_writers.end() ? nullptr : it.value().get();
}

// ---- QSO clips ----------------------------------------------------------------------------------

void AudioRecorder::recordQSO(const TransientQso& qso)
{
    // The identifier is the key in m_inFlight, so a QSO without one gets a fresh one rather than
    // sharing the null key.
    const QUuid id = qso.identifier.isNull() ? QUuid::createUuid() : qso.identifier;
    TransientQso stored = qso;
    stored.identifier = id;
    {
        std::lock_guard<std::mutex> lock(m_inFlightLock);
        // The name is provisional: writeClip() works it out again, since a correction may change
        // the call, band or mode.
        auto recording = std::make_shared<AudioRecording>(qsoAudioFileURL(stored, true, false), AudioRecording::Qso);
        // The time of logging is kept because the track is added only when the clip is cut, after
        // the trailing seconds.
        m_inFlight.insert(id, InFlight{recording, stored, Clock::shared().now()});
    }
    QPointer<AudioRecorder> self(this);
    // Waits so that the rolling buffer also holds the audio after the QSO. Only the identifier is
    // captured, as the entry may be gone by then, and the QPointer turns null if the recorder is.
    Clock::shared().singleShot(m_trailing, this, [self, id] {
        if (self)
            self->writeClip(id);
    });
}

// The newest correction of a QSO still waiting for its clip; null when it is not waiting or was
// not corrected.
std::shared_ptr<TransientQso> AudioRecorder::correctedQso(const QUuid& id)
{
    auto it = m_inFlight.find(id);
    if (it == m_inFlight.end() || it.value().recording->corrections.isEmpty())
        return nullptr;
    return it.value().recording->corrections.last();
}

// Copies the audio, takes the QSO out of m_inFlight with its last correction, adds its track to
// the running CUE sheets and, if clips are wanted, writes the file.
void AudioRecorder::writeClip(const QUuid& id)
{
    // The clip: the oldest frames of the rolling buffer, up to the window's length.
    std::vector<std::vector<float>> clip;
    uint32_t frames = 0;
    if (perQSORecording && m_qsoBuffer) {
        const uint32_t window = (m_leading + m_trailing) * uint32_t(m_format.sampleRate);
        // Soon after the start there is less than a window: with 3 seconds captured at 48000, the
        // clip is 144000 frames.
        frames = std::min(m_qsoBuffer->count(), window);
        // At least one sample per channel, so that the pointers are not null even when there are
        // no frames.
        clip.assign(m_format.channels, std::vector<float>(std::max<uint32_t>(frames, 1)));
        std::vector<float*> ptrs;
        for (auto& ch : clip)
            ptrs.push_back(ch.data());
        AudioBufferList list = makeBufferList(ptrs.data(), m_format.channels, frames);
        // Only copied, because the windows of QSOs logged close together overlap and need the same
        // frames.
        m_qsoBuffer->getFrames(list, nullptr, frames, false, /*copyOnly=*/true);
    }

    // Held to the end, so correctQSO() finds the QSO either still waiting or with its file
    // finished.
    std::lock_guard<std::mutex> inFlight(m_inFlightLock);
    auto it = m_inFlight.find(id);
    // The clip was cut already, for instance by a stop before the timer fired.
    if (it == m_inFlight.end())
        return;
    // A copy, because erasing the entry ends the iterator's validity.
    const InFlight entry = it.value();
    m_inFlight.erase(it);
    TransientQso final = entry.qso;
    if (!entry.recording->corrections.isEmpty()) {
        final = *entry.recording->corrections.last();
        // A correction replaces the whole QSO except the identifier it was stored under.
        final.identifier = entry.qso.identifier;
        qCInfo(lcAudio).noquote() << QStringLiteral("Info: Corrected in-flight QSO: %1").arg(entry.qso.description());
        qCInfo(lcAudio).noquote() << QStringLiteral("                           to: %1").arg(final.description());
    }
    // Stays quiet for an uncorrected QSO, whose name recordQSO() has already logged.
    const QString path = qsoAudioFileURL(final, true, entry.recording->corrections.isEmpty());
    entry.recording->url = path;
    // Draws the next QSO number, so numbers follow the order in which clips are cut, even when no
    // clip file is written.
    const AudioMetadata items = metadataForQSO(final);
    {
        // Taken while m_inFlightLock is held; code that needs both locks must keep this order.
        std::lock_guard<std::mutex> writers(m_writersLock);
        for (const auto& w : std::as_const(m_writers))
            if (w->cuesheet())
                w->cuesheet()->addTrack(items, entry.loggedAt);
    }
    // The CUE tracks above are added with or without per-QSO files.
    if (!perQSORecording)
        return;
    if (path.isEmpty()) {
        qCWarning(lcAudio).noquote()
            << QStringLiteral("Error: Unable to start QSO AudioAssetWriter: %1").arg(QStringLiteral("no folder"));
        entry.recording->status = AudioRecording::Failed;
        return;
    }
    // Never listed in m_writers, so live samples do not reach it. It has no finisher, so close()
    // completes the file and the status can be read right after.
    AudioFileWriter writer(m_format, items, path, false);
    QString why;
    if (!writer.start(&why)) {
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to start QSO AudioAssetWriter: %1").arg(why);
        entry.recording->status = AudioRecording::Failed;
        return;
    }
    std::vector<float*> ptrs;
    for (auto& ch : clip)
        ptrs.push_back(ch.data());
    const AudioBufferList list = makeBufferList(ptrs.data(), m_format.channels, frames);
    if (frames > 0 && !writer.addSamples(list, frames, &why))
        qCWarning(lcAudio).noquote() << QStringLiteral("Error adding samples to AVAssetWriter %1: %2").arg(path, why);
    writer.close();
    entry.recording->status =
        writer.status() == AudioFileWriter::Completed ? AudioRecording::Written : AudioRecording::Failed;
    qCInfo(lcAudio).noquote() << QStringLiteral("Info: Wrote per-QSO recording: %1").arg(path);
    emit qsoClipWritten(path);
}

// Handles two cases: a QSO still waiting only gets the correction noted for writeClip(), while a
// clip already written is looked up under its old name, retagged and renamed.
bool AudioRecorder::correctQSO(const TransientQso& before, const TransientQso& after)
{
    {
        std::lock_guard<std::mutex> lock(m_inFlightLock);
        auto it = m_inFlight.find(before.identifier);
        if (it != m_inFlight.end()) {
            it.value().recording->corrections.append(std::make_shared<TransientQso>(after));
            return true;
        }
    }
    const QString oldPath = qsoAudioFileURL(before, false, true);
    if (oldPath.isEmpty() || !QFile::exists(oldPath)) {
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: No such QSO recording found at %1").arg(oldPath);
        return false;
    }
    QString newPath = qsoAudioFileURL(after, false, true);
    // An unchanged name means retagging in place. Another recording under the new name must not be
    // replaced, so a numbered name is taken instead.
    if (newPath != oldPath && QFile::exists(newPath))
        newPath = qsoAudioFileURL(after, true, true);
    return AudioFileWriter::updateMetadata(metadataForQSO(after), oldPath, newPath);
}

// ---- names ----------------------------------------------------------------------------------------

QString AudioRecorder::recordingsDir()
{
    const QVariant v = UserDefaults::standard().value(QStringLiteral("AudioRecordingRecordingsDirectoryURL"));
    QString path;
    // The setting may hold a URL, the text of a "file:" URL or a plain path; all three become a
    // local path.
    if (v.typeId() == QMetaType::QUrl)
        path = v.toUrl().toLocalFile();
    else {
        const QString s = v.toString();
        path = s.startsWith(QLatin1String("file:")) ? QUrl(s).toLocalFile() : s;
    }
    if (path.isEmpty())
        return {};
    // Absolute and cleaned, because isUnderRoot() compares paths as text.
    return QDir::cleanPath(QDir(path).absolutePath());
}

bool AudioRecorder::isUnderRoot(const QString& path)
{
    const QString root = recordingsDir();
    if (root.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // The slash keeps "/rec2" from counting as inside "/rec"; the root itself does not count
    // either.
    return clean.startsWith(root + QLatin1Char('/'));
}

// Turns each character that is not a letter, digit, dash, underscore or blank into an underscore:
// "W1AW/4" becomes "W1AW_4" instead of opening a subfolder, and ".." becomes "__".
QString AudioRecorder::safePathPart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool keep = c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')
                          || c == QLatin1Char(' ');
        out += keep ? c : QLatin1Char('_');
    }
    if (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    return out;
}

QString AudioRecorder::snippetsDirectoryURL(bool create)
{
    const QString root = recordingsDir();
    if (root.isEmpty())
        return {};
    const QString dir = root + QStringLiteral("/snippets");
    // Without `create` the path is returned whether or not the folder exists.
    if (create && !QDir().mkpath(dir)) {
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to create contest recordings directory: %1").arg(dir);
        return {};
    }
    return dir;
}

QString AudioRecorder::eventDirectoryFor(const QDateTime& date, const QString& contestName, bool create)
{
    const QString root = recordingsDir();
    if (root.isEmpty())
        return {};
    // The folder goes by the UTC day: 23:30 at five hours behind UTC falls under the next day.
    const QDateTime d = (date.isValid() ? date : Clock::shared().now()).toUTC();
    const QString name = safePathPart(contestName.isEmpty() ? QStringLiteral("Contest") : contestName);
    const QString dir = QStringLiteral("%1/%2/%3").arg(root, d.toString(QStringLiteral("yyyy/MM/dd")), name);
    // Tested before mkpath(), so no folder is made outside the root.
    if (!isUnderRoot(dir)) {
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to create contest recordings directory: %1").arg(dir);
        return {};
    }
    if (create && !QDir().mkpath(dir)) {
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to create contest recordings directory: %1").arg(dir);
        return {};
    }
    return dir;
}

QString AudioRecorder::eventDirectory(bool create) const
{
    const RecordingContext c = m_context ? m_context() : RecordingContext{};
    // Uses the event's start, not the QSO's time, so the clips of an event that runs past midnight
    // share one folder.
    return eventDirectoryFor(c.eventStart, c.contestName, create);
}

QString AudioRecorder::timestampStringForDate(const QDateTime& date)
{
    return date.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// Joins the parts with dashes and, while a file of that name exists, puts 1, 2, 3 and so on into
// the slot at uniqueIdIndex. With the parts "snippet", "T" and an empty slot it tries
// "snippet-T.flac", then "snippet-T-1.flac". The index must lie within the parts. The name is
// checked but not reserved.
QString AudioRecorder::findUniqueURL(const QString& label, const QString& directory, QStringList components,
                                     int uniqueIdIndex, const QString& suffix, bool quiet)
{
    auto build = [&] {
        QString name = components.join(QLatin1Char('-'));
        // Empty parts at either end would leave stray dashes; an empty part in the middle shows as
        // a double dash.
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        while (name.endsWith(QLatin1Char('-')))
            name.chop(1);
        return QDir(directory).filePath(name + suffix);
    };
    QString url = build();
    for (int n = 1; QFile::exists(url); ++n) {
        if (!quiet)
            qCInfo(lcAudio).noquote()
                << QStringLiteral("Info: Found existing %1 recording at %2").arg(label, QFileInfo(url).fileName());
        components[uniqueIdIndex] = QString::number(n);
        url = build();
    }
    if (!quiet)
        qCInfo(lcAudio).noquote() << QStringLiteral("Info: Will record %1 to file %2").arg(label, url);
    return url;
}

QString AudioRecorder::qsoAudioFileURL(const TransientQso& qso, bool unique, bool quiet) const
{
    // The folder is made only when a new name is wanted; looking up an existing clip creates
    // nothing.
    const QString dir = eventDirectory(unique);
    if (dir.isEmpty())
        return {};
    const QString band = qso.bandName().isEmpty() ? QStringLiteral("NOBAND") : qso.bandName();
    const QString mode = qso.mode() == QLatin1String("NS") ? QStringLiteral("NOMODE") : qso.mode();
    QStringList parts{timestampStringForDate(qso.timeStamp.isValid() ? qso.timeStamp : Clock::shared().now()),
                      safePathPart(qso.receivedExchange.call()),
                      safePathPart(qso.operatorCall),
                      safePathPart(band),
                      safePathPart(mode),
                      QString()};
    // Gives the name without a number, trimmed as findUniqueURL() trims it, so that a lookup
    // arrives at the name the first clip received.
    if (!unique) {
        QString name = parts.join(QLatin1Char('-'));
        while (name.endsWith(QLatin1Char('-')))
            name.chop(1);
        return QDir(dir).filePath(name + kSuffix);
    }
    return findUniqueURL(QStringLiteral("QSO"), dir, parts, 5, kSuffix, quiet);
}

QString AudioRecorder::eventAudioFileURL() const
{
    const RecordingContext c = m_context ? m_context() : RecordingContext{};
    const QString dir = eventDirectory(true);
    if (dir.isEmpty())
        return {};
    // Named after the event's start, so a second recording of the same event gets the name with
    // "-1".
    const QDateTime start = c.eventStart.isValid() ? c.eventStart : Clock::shared().now();
    return findUniqueURL(QStringLiteral("event"), dir,
                         {timestampStringForDate(start), safePathPart(c.contestName), QString()}, 2, kSuffix, false);
}

QString AudioRecorder::snippetAudioFileURL() const
{
    const QString dir = snippetsDirectoryURL(true);
    if (dir.isEmpty())
        return {};
    return findUniqueURL(QStringLiteral("snippet"), dir,
                         {QStringLiteral("snippet"), timestampStringForDate(Clock::shared().now()), QString()}, 2,
                         kSuffix, false);
}

// Looks only for the name without a number, and answers with an empty path when there is no
// recorder or no such file.
QString AudioRecorder::recordingForQso(const TransientQso& qso, const AudioRecorder* recorder)
{
    if (!recorder)
        return {};
    const QString path = recorder->qsoAudioFileURL(qso, false, false);
    if (!path.isEmpty() && QFile::exists(path))
        return path;
    qCWarning(lcAudio).noquote() << QStringLiteral("Warning: No such QSO recording at %1").arg(path);
    return {};
}

// ---- tags -----------------------------------------------------------------------------------------

QString AudioRecorder::stationText(const QString& ownCall, const QString& hostCall)
{
    // Without a host, or when the host is the station itself, there is nothing to put after an
    // "@".
    if (hostCall.isEmpty() || hostCall == ownCall)
        return ownCall;
    return ownCall + QLatin1Char('@') + hostCall;
}

int AudioRecorder::nextQsoIndex()
{
    QMutexLocker lock(&g_counterMutex);
    // Returns the number and steps on under one lock, so no two callers get the same one.
    return g_qsoIndex++;
}

int AudioRecorder::nextSnippetIndex()
{
    QMutexLocker lock(&g_counterMutex);
    return g_snippetIndex++;
}

AudioMetadata AudioRecorder::metadataForEvent() const
{
    const RecordingContext c = m_context ? m_context() : RecordingContext{};
    AudioMetadata m;
    m.artist = c.ownCall;
    m.albumArtist = stationText(c.ownCall, c.hostCall);
    m.title = c.contestName;
    m.album = c.contestName;
    m.trackNumber = 1;
    m.totalTracks = 1;
    // Without a valid start the year stays empty and no DATE tag is written.
    if (c.eventStart.isValid())
        m.year = QString::number(c.eventStart.toUTC().date().year());
    return m;
}

AudioMetadata AudioRecorder::metadataForSnippet() const
{
    AudioMetadata m = metadataForEvent();
    m.trackNumber = nextSnippetIndex();
    // How many snippets there will be is not known, so the event's total is cleared and TRACKTOTAL
    // is left out.
    m.totalTracks = 0;
    return m;
}

// Each call draws a new QSO number, so retagging a corrected clip gives it a new track number as
// well.
AudioMetadata AudioRecorder::metadataForQSO(const TransientQso& qso) const
{
    const RecordingContext c = m_context ? m_context() : RecordingContext{};
    AudioMetadata m;
    m.artist = qso.operatorCall;
    // The station is the call sent in this QSO, not the context's own call.
    m.albumArtist = stationText(qso.sentExchange.call(), c.hostCall);
    m.title = qso.receivedExchange.call();
    m.album = c.contestName;
    m.trackNumber = nextQsoIndex();
    if (qso.timeStamp.isValid())
        m.year = QString::number(qso.timeStamp.toUTC().date().year());
    m.comments = qso.description().trimmed();
    return m;
}
