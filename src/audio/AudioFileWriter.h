#pragma once
// One lossless recording file: 24-bit FLAC written with libsndfile from non-interleaved float
// buffers, tagged with Vorbis comments through libFLAC's metadata interface when it closes.
// An event recording keeps a CUE sheet ("<name>.cue") beside the file and pauses its clock
// while writing is disabled. AudioRecording follows one recording through the recorder.
//
// addSamples() runs on the capture thread; everything else on the main thread. The recorder
// guards the two with its lock over the running writers.
#include <QList>
#include <QString>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "audio/AudioCueSheet.h"
#include "audio/AudioMetadata.h"
#include "audio/AudioPull.h"

struct sf_private_tag;

class TransientQso;

struct AudioRecording {
    enum Status { InProgress = 0, Written = 1, Failed = 2 };
    enum Type { Snippet = 0, Event = 1, Qso = 2 };

    AudioRecording(QString path, int type) : url(std::move(path)), identifier(QUuid::createUuid()), type(type) {}

    QString url; // for a QSO clip first the provisional name, then the final one
    QUuid identifier;
    int status = InProgress;
    int type = Snippet;
    QList<std::shared_ptr<TransientQso>> corrections;

    static QString typeName(int type);
};

// The sample format handed to a writer.
struct AudioStreamFormat {
    double sampleRate = 48000;
    uint32_t channels = 1;
    uint32_t framesPerBuffer = 0; // what a capture back-end delivers at a time; 0: not known
};

class AudioFileWriter {
public:
    enum Status { NotStarted = 0, Writing = 1, Completed = 2, FailedStatus = 3 };

    // withCueSheet: keep "<name>.cue" beside the file. The defaults fill the sheet's station
    // and title when the tags lack them.
    AudioFileWriter(const AudioStreamFormat& format, const AudioMetadata& metadata, QString path, bool withCueSheet,
                    const QString& defaultStation = {}, const QString& defaultTitle = {});
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Opens the file and starts the CUE sheet; false with the reason.
    bool start(QString* error = nullptr);
    // Appends frames (one buffer per channel); a disabled writer drops them and answers true.
    bool addSamples(const AudioBufferList& buffers, uint32_t frames, QString* error = nullptr);
    // Pauses (false) or resumes (true) writing; the CUE sheet's clock follows a change only.
    void setRecordingEnabled(bool enabled);
    bool recordingEnabled() const { return m_enabled.load(); }
    // Writes the CUE sheet, finishes the file and writes its tags. The status stays Writing
    // until the file is finished.
    void close();
    // Where close() hands the finishing of the file (flush, header, tags): given the step, it
    // runs it now or later, on any thread. Unset: close() finishes at once. A step never run
    // is taken by the destructor.
    using Finisher = std::function<void(std::function<void()> finish)>;
    void setFinisher(Finisher finisher) { m_finisher = std::move(finisher); }

    Status status() const { return m_status.load(); }
    const QString& url() const { return m_path; }
    AudioCueSheet* cuesheet() const { return m_cue.get(); }
    const AudioStreamFormat& format() const { return m_format; }

    // Tags a file in place (no re-encoding); false with the reason.
    static bool writeTags(const QString& path, const AudioMetadata& metadata, QString* error = nullptr);
    // Gives the file at `from` new tags under the name `to`: a tagged copy is renamed into place
    // and the old file removed; on failure the old file stays, with an error line.
    static bool updateMetadata(const AudioMetadata& metadata, const QString& from, const QString& to);

private:
    void finish();

    AudioStreamFormat m_format;
    AudioMetadata m_metadata;
    QString m_path;
    std::unique_ptr<AudioCueSheet> m_cue;
    sf_private_tag* m_file = nullptr;
    std::vector<float> m_interleaved;
    std::atomic<bool> m_enabled{true};
    std::atomic<Status> m_status{NotStarted};
    Finisher m_finisher;
    bool m_closing = false;
};
