#pragma once
// Records one input device: the contest event in one FLAC file with a CUE sheet (paused in
// off periods), a clip per logged QSO cut from a rolling buffer from the leading seconds
// before the QSO to the trailing seconds after it, and snippets the operator starts and
// stops. Files go to root/yyyy/MM/dd/<contest>/ and root/snippets/; every name part that
// comes from a call or a contest is made safe for a path and kept under the root.
//
// Threads: the input back-end's capture thread fills the device ring; the tap thread drains
// it into the running writers and the rolling buffer; everything else is on the main thread.
// Locks: the in-flight lock before the writers lock; the rolling buffer's own lock alone.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/AudioFileWriter.h"
#include "audio/AudioInput.h"
#include "audio/AudioRingBuffer.h"
#include "audio/RecordingContext.h"
#include "model/TransientQso.h"
#include "platform/AudioDevice.h"


class AudioRecorder : public QObject {
    Q_OBJECT
public:
    enum State { Stopped = 0, Recording = 2 };

    AudioRecorder(const AudioDevice& device, std::function<RecordingContext()> context, QObject* parent = nullptr);
    ~AudioRecorder() override;

    bool startRecording();
    // Stops capture, writes the clips still waiting and closes every writer; waits up to
    // `timeout` seconds for writers still finishing (0: no wait). False when not recording.
    bool stopRecordingWithTimeout(double timeout);
    int state() const { return m_state; }
    bool isRecording() const { return m_state != Stopped; }

    std::shared_ptr<AudioRecording> recordEventStart();
    std::shared_ptr<AudioRecording> recordSnippetStart();
    std::shared_ptr<AudioRecording> startRecordingToURL(const QString& path, int type, const AudioMetadata& metadata);
    bool recordingStop(const std::shared_ptr<AudioRecording>& recording);
    bool recordingEnable(const std::shared_ptr<AudioRecording>& recording, bool enable);

    void recordQSO(const TransientQso& qso);
    bool correctQSO(const TransientQso& before, const TransientQso& after);

    bool perQSORecording = true;
    uint32_t leadingSeconds() const { return m_leading; }
    uint32_t trailingSeconds() const { return m_trailing; }
    void setLeadingSeconds(uint32_t s);
    void setTrailingSeconds(uint32_t s);

    const AudioDevice& inputDevice() const { return m_device; }
    const AudioStreamFormat& format() const { return m_format; }
    AudioRingBuffer* qsoSampleBuffer() const { return m_qsoBuffer.get(); }
    AudioInputBackend* backend() const { return m_backend.get(); }
    // Blocks until the tap thread has taken every frame delivered so far (tests and stop).
    void drainCapture();
    // The wait used while writers finish; tests make it virtual.
    std::function<void(double seconds)> sleeper;
    // The running writer of a recording (tests), or none.
    AudioFileWriter* writerFor(const std::shared_ptr<AudioRecording>& recording);

    // Names and folders.
    QString qsoAudioFileURL(const TransientQso& qso, bool unique, bool quiet) const;
    QString eventAudioFileURL() const;
    QString snippetAudioFileURL() const;
    AudioMetadata metadataForEvent() const;
    AudioMetadata metadataForSnippet() const;
    AudioMetadata metadataForQSO(const TransientQso& qso) const;
    QString eventDirectory(bool create = true) const;

    static QString recordingsDir();
    static QString snippetsDirectoryURL(bool create = true);
    static QString eventDirectoryFor(const QDateTime& date, const QString& contestName, bool create = true);
    static QString recordingForQso(const TransientQso& qso, const AudioRecorder* recorder);
    static QString timestampStringForDate(const QDateTime& date);
    // A name part made safe for a path: "/", a leading "." and anything but letters, digits,
    // "-", "_" and blanks become "_".
    static QString safePathPart(const QString& text);
    // Whether the path lies under the recordings root.
    static bool isUnderRoot(const QString& path);
    static QString findUniqueURL(const QString& label, const QString& directory, QStringList components,
                                 int uniqueIdIndex, const QString& suffix, bool quiet);
    static int nextQsoIndex();
    static int nextSnippetIndex();
    static QString stationText(const QString& ownCall, const QString& hostCall);

    // The tap step of the capture path: the running writers, then the rolling buffer.
    void tap(const AudioBufferList& buffers, uint32_t frames);

signals:
    void qsoClipWritten(const QString& path);

private:
    struct InFlight {
        std::shared_ptr<AudioRecording> recording;
        TransientQso qso;
        QDateTime loggedAt;
    };
    void tapLoop();
    void updateQsoRingBuffer();
    void writeClip(const QUuid& id);
    std::shared_ptr<TransientQso> correctedQso(const QUuid& id);

    AudioDevice m_device;
    std::function<RecordingContext()> m_context;
    AudioStreamFormat m_format;
    int m_state = Stopped;
    uint32_t m_leading = 40;
    uint32_t m_trailing = 15;
    std::unique_ptr<AudioInputBackend> m_backend;
    std::unique_ptr<AudioDeviceSourceNode> m_node;
    std::unique_ptr<AudioRingBuffer> m_qsoBuffer;
    std::thread m_tapThread;
    std::atomic<bool> m_tapRunning{false};
    std::mutex m_drainMutex;
    std::condition_variable m_drainCond;
    uint64_t m_delivered = 0, m_tapped = 0; // under m_drainMutex
    std::vector<std::vector<float>> m_tapScratch;

    std::mutex m_inFlightLock;
    QHash<QUuid, InFlight> m_inFlight;
    std::mutex m_writersLock;
    QHash<QUuid, std::shared_ptr<AudioFileWriter>> m_writers;
};
