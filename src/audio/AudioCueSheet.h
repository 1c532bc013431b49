#pragma once
// The CUE sheet beside an event recording: one track per logged QSO, each placed on the
// recording's own timeline (wall-clock time since the start, less the time spent paused).
// The file is rewritten after every track and when the recording closes, and can be read back.
// Times come from the shared clock. Everything runs on the main thread.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "audio/AudioMetadata.h"

struct CueTrack {
    int track = 0;
    QString title;
    QString artist; // empty: no PERFORMER line
    QStringList comments;
    double timestamp = 0; // seconds on the recording's timeline
};

class AudioCueSheet {
public:
    // sheetPath: where the sheet is written. The station and title fall back to the given
    // defaults (the log's own call and contest name) when the tags have none.
    AudioCueSheet(QString sheetPath, const AudioMetadata& metadata, const QString& defaultStation = {},
                  const QString& defaultTitle = {});

    void applyMetadata(const AudioMetadata& metadata, const QString& defaultStation = {},
                       const QString& defaultTitle = {});

    // Begins the timeline: base time now, no pauses, the one track "Intro" at 0.
    void start();
    void pause();
    void resume();
    bool isPaused() const { return m_pauseDate.isValid(); }
    // Adds a track for a QSO logged at `at` and rewrites the file.
    void addTrack(const AudioMetadata& metadata, const QDateTime& at);
    // Writes the file atomically in UTF-8; false with the reason on failure.
    bool writeCueSheet(QString* error = nullptr) const;
    // The sheet's text as written.
    QString text() const;

    // A sheet read from a file; none (with a log line) when the file cannot be read.
    static std::unique_ptr<AudioCueSheet> loadCueSheet(const QString& path);
    // The same from text already in memory (the reader of the file).
    static std::unique_ptr<AudioCueSheet> parseCueSheet(const QString& path, const QString& text);

    // Drops as many leading characters as the prefix has, then trims `trim` from both ends.
    static QString modifyString(const QString& text, const QString& removePrefix, const QString& trimChars);
    // A text that stays inside one quoted sheet line: '"' becomes "'", control characters a blank.
    static QString sheetText(const QString& text);

    QStringList comments;
    QString stationCall;
    QString title;
    QString url;      // the sheet's file
    QString audioUrl; // the audio file it describes; only its name is written
    QString audioFormat = QStringLiteral("WAVE");
    QList<CueTrack> tracks;

    QDateTime basetime() const { return m_basetime; }
    double pauseTimeInterval() const { return m_pauseTimeInterval; }

private:
    QDateTime m_basetime;
    QDateTime m_pauseDate;
    double m_pauseTimeInterval = 0;
};
