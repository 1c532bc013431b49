/*
 * Builds, writes and reads the cue sheet that lists the tracks of an audio recording. start() sets
 * the zero time and an opening track; addTrack() works out each later track's offset, less the
 * time spent paused, and rewrites the whole file so the sheet on disk keeps up with the recording.
 * text() formats the fields, passing free text through sheetText() so it cannot break a line or a
 * quoted value. In the other direction loadCueSheet() checks the file and parseCueSheet() rebuilds
 * the fields line by line.
 */
#include "audio/AudioCueSheet.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include "audio/AudioLogging.h"
#include "platform/Clock.h"

namespace {
// Sheets are small; a larger file is not a sheet this program wrote.
constexpr qint64 kMaxSheetBytes = 16 * 1024 * 1024;

// Strips characters found in chars from both ends and leaves those inside alone. A text made up of
// them entirely gives an empty string, as the second loop stops at b.
QString trimmedOf(const QString& text, const QString& chars)
{
    int b = 0, e = int(text.size());
    while (b < e && chars.contains(text.at(b)))
        ++b;
    while (e > b && chars.contains(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

const QString kWhite = QStringLiteral(" \t\r\n\v\f");
const QString kWhiteQuotes = QStringLiteral(" \t\r\n\v\f\"");
} // namespace

// The base time is set here too, so addTrack() has a zero point even if start() was not called.
AudioCueSheet::AudioCueSheet(QString sheetPath, const AudioMetadata& metadata, const QString& defaultStation,
                             const QString& defaultTitle)
    : url(std::move(sheetPath)), m_basetime(Clock::shared().now())
{
    applyMetadata(metadata, defaultStation, defaultTitle);
}

void AudioCueSheet::applyMetadata(const AudioMetadata& metadata, const QString& defaultStation,
                                  const QString& defaultTitle)
{
    stationCall = metadata.albumArtist.isEmpty() ? defaultStation : metadata.albumArtist;
    title = metadata.album.isEmpty() ? defaultTitle : metadata.album;
    // Comments are added to those already there, while station and title are replaced.
    if (!metadata.comments.isEmpty())
        comments.append(metadata.comments);
}

void AudioCueSheet::start()
{
    m_basetime = Clock::shared().now();
    m_pauseDate = QDateTime();
    m_pauseTimeInterval = 0;
    tracks.clear();
    // The opening track takes number 1 at offset 0, so the first track added afterwards is number
    // 2.
    tracks.append(CueTrack{1, QStringLiteral("Intro"), {}, {}, 0.0});
}

void AudioCueSheet::pause()
{
    // A second pause() keeps the first date, so the whole pause is counted.
    if (!m_pauseDate.isValid())
        m_pauseDate = Clock::shared().now();
}

void AudioCueSheet::resume()
{
    if (!m_pauseDate.isValid())
        return;
    // Pauses add up in seconds. Clearing the date afterwards makes a repeated resume() do nothing.
    m_pauseTimeInterval += m_pauseDate.msecsTo(Clock::shared().now()) / 1000.0;
    m_pauseDate = QDateTime();
}

void AudioCueSheet::addTrack(const AudioMetadata& metadata, const QDateTime& at)
{
    CueTrack t;
    // With a base of 12:00:00, a track at 12:01:40 and 10 seconds of finished pauses, this gives
    // 100 - 10 = 90.0. A pause enters the sum only at resume().
    t.timestamp = m_basetime.msecsTo(at) / 1000.0 - m_pauseTimeInterval;
    t.track = int(tracks.size()) + 1;
    t.title = metadata.title.isEmpty() ? QStringLiteral("Unknown") : metadata.title;
    t.artist = metadata.artist.isEmpty() ? QStringLiteral("Unknown") : metadata.artist;
    if (!metadata.comments.isEmpty())
        t.comments.append(metadata.comments);
    tracks.append(t);
    // A failed write is only logged: the track stays in the list, and the next addTrack() writes
    // it along with the new one.
    if (!writeCueSheet())
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to write cue sheet after track number %1")
                                            .arg(t.track);
}

// Double quotes become apostrophes because they delimit values in the sheet, and control
// characters and line separators become spaces so that a value stays on its line. Each character
// is replaced by one other, so the length is unchanged.
QString AudioCueSheet::sheetText(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c == QLatin1Char('"'))
            c = QLatin1Char('\'');
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
                 || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return out;
}

QString AudioCueSheet::text() const
{
    QString s;
    auto line = [&s](const QString& l) {
        s += l;
        s += QLatin1Char('\n');
    };
    line(QStringLiteral("REM Created by QuorvelLogger on %1")
             .arg(Clock::shared().now().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"))));
    line({});
    for (const QString& c : comments)
        line(QStringLiteral("REM %1").arg(sheetText(c)));
    line({});
    line(QStringLiteral("PERFORMER \"%1\"").arg(sheetText(stationCall)));
    line(QStringLiteral("TITLE \"%1\"").arg(sheetText(title)));
    // Only the file name is written, without its folder; parseCueSheet() looks for it beside the
    // sheet. The format stands unquoted, so its spaces are removed to keep it one word, which the
    // parser needs to split the line at the last space.
    line(QStringLiteral("FILE \"%1\" %2").arg(sheetText(QFileInfo(audioUrl).fileName()), sheetText(audioFormat).remove(QLatin1Char('\'')).simplified().remove(QLatin1Char(' '))));
    // Offsets are written relative to the first track, which therefore starts at 00:00:00.
    const double first = tracks.isEmpty() ? 0.0 : tracks.first().timestamp;
    bool warned = false;
    for (const CueTrack& t : tracks) {
        line({});
        // The track number is padded to two digits, so 7 becomes 07 but 100 takes three. The
        // warning comes once per sheet, not for each further track.
        if (t.track >= 100 && !warned) {
            warned = true;
            qCWarning(lcAudio).noquote() << QStringLiteral("Warning: More than 99 tracks in cue sheet at %1").arg(url);
        }
        line(QStringLiteral("    TRACK %1 AUDIO").arg(t.track, 2, 10, QLatin1Char('0')));
        for (const QString& c : t.comments)
            line(QStringLiteral("        REM %1").arg(sheetText(c)));
        line({});
        line(QStringLiteral("        TITLE \"%1\"").arg(sheetText(t.title)));
        if (!t.artist.isEmpty())
            line(QStringLiteral("        PERFORMER \"%1\"").arg(sheetText(t.artist)));
        double offset = t.timestamp - first;
        // A track stamped earlier than the first is written at zero, as the index has no sign.
        if (offset < 0)
            offset = 0;
        // The index is minutes, seconds and frames of 1/75 second, each cut down to a whole
        // number. An offset of 125.5 gives 2 minutes, 5 seconds and 0.5 * 75 = 37.5, so 02:05:37.
        // There is no hours field; minutes simply run past 59.
        const qint64 minutes = qint64(offset / 60.0);
        const qint64 seconds = qint64(offset - 60.0 * double(minutes));
        const qint64 frames = qint64((offset - 60.0 * double(minutes) - double(seconds)) * 75.0);
        line(QStringLiteral("        INDEX 01 %1:%2:%3")
                 .arg(minutes, 2, 10, QLatin1Char('0'))
                 .arg(seconds, 2, 10, QLatin1Char('0'))
                 .arg(frames, 2, 10, QLatin1Char('0')));
    }
    return s;
}

bool AudioCueSheet::writeCueSheet(QString* error) const
{
    // QSaveFile writes to a temporary file and replaces the sheet only in commit(), so a failure
    // leaves the earlier sheet whole.
    QSaveFile f(url);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.write(text().toUtf8());
    // An error in write() above also makes commit() fail, which is why its result is not tested
    // there.
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// Cuts off as many characters as the prefix has without comparing them, so the caller must have
// checked that the text starts with it. TITLE "Intro" with white space and quotes to trim gives
// Intro.
QString AudioCueSheet::modifyString(const QString& text, const QString& removePrefix, const QString& trimChars)
{
    QString s = text.mid(removePrefix.size());
    return trimChars.isEmpty() ? s : trimmedOf(s, trimChars);
}

std::unique_ptr<AudioCueSheet> AudioCueSheet::loadCueSheet(const QString& path)
{
    QFile f(path);
    QString reason;
    // The size is asked for only after the file has opened, and a sheet over the limit is refused
    // before any of it is read.
    if (!f.open(QIODevice::ReadOnly))
        reason = f.errorString();
    else if (f.size() > kMaxSheetBytes)
        reason = QStringLiteral("file too large");
    if (!reason.isEmpty()) {
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to parse cue sheet at %1: %2").arg(path, reason);
        return nullptr;
    }
    return parseCueSheet(path, QString::fromUtf8(f.read(kMaxSheetBytes)));
}

// Two flags steer the parser: inTracks is set by the FILE line, haveTrack by the first TRACK line.
// Together they decide whether a value belongs to the sheet or to the track being collected. Lines
// with other keywords are skipped.
std::unique_ptr<AudioCueSheet> AudioCueSheet::parseCueSheet(const QString& path, const QString& text)
{
    auto sheet = std::make_unique<AudioCueSheet>(path, AudioMetadata{});
    // Stands when the text has no FILE line.
    sheet->audioFormat = QStringLiteral("WAVE");
    QStringList headerComments;
    bool inTracks = false;
    bool haveTrack = false;
    CueTrack current;
    static const QRegularExpression white(QStringLiteral("\\s+"));
    // A track is complete only when the next one begins or the text ends, so it is collected in
    // current and appended from here.
    auto finishTrack = [&] {
        if (haveTrack)
            sheet->tracks.append(current);
    };
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // Trimming removes the indentation and also the carriage return left by CRLF line ends.
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("REM"))) {
            const QString c = modifyString(line, QStringLiteral("REM"), kWhite);
            // Remarks before the FILE line belong to the sheet. Those between it and the first
            // TRACK line have no owner and are dropped.
            if (!inTracks)
                headerComments.append(c);
            else if (haveTrack)
                current.comments.append(c);
        } else if (line.startsWith(QLatin1String("TITLE"))) {
            const QString t = modifyString(line, QStringLiteral("TITLE"), kWhiteQuotes);
            (inTracks && haveTrack ? current.title : sheet->title) = t;
        } else if (line.startsWith(QLatin1String("PERFORMER"))) {
            const QString p = modifyString(line, QStringLiteral("PERFORMER"), kWhiteQuotes);
            (inTracks && haveTrack ? current.artist : sheet->stationCall) = p;
        } else if (line.startsWith(QLatin1String("FILE"))) {
            const QString rest = modifyString(line, QStringLiteral("FILE"), kWhiteQuotes);
            // The format is the last word, so a name may contain spaces: my file.wav" WAVE splits
            // into the name, whose closing quote is trimmed next, and WAVE. With no space to split
            // at, the whole rest is taken as the format.
            const qsizetype cut = rest.lastIndexOf(white);
            if (cut > 0) {
                sheet->audioFormat = rest.mid(cut).trimmed();
                const QString name = trimmedOf(rest.left(cut), kWhiteQuotes);
                // A relative name is resolved against the sheet's own folder; an absolute one is
                // kept.
                sheet->audioUrl = QFileInfo(path).dir().filePath(name);
            } else {
                sheet->audioFormat = rest;
            }
            inTracks = true;
        } else if (line.startsWith(QLatin1String("TRACK"))) {
            const QStringList parts = modifyString(line, QStringLiteral("TRACK"), kWhite).split(white);
            finishTrack();
            current = CueTrack{};
            // TRACK 02 AUDIO gives 2; a number that cannot be read gives 0.
            current.track = parts.value(0).toInt();
            haveTrack = true;
        } else if (line.startsWith(QLatin1String("INDEX"))) {
            const QStringList parts = line.split(white);
            // An index before any track, or without a time, is ignored.
            if (parts.size() < 3 || !haveTrack)
                continue;
            const QStringList t = parts.at(2).split(QLatin1Char(':'));
            // 02:05:37 gives 120 + 5 + 37/75, about 125.493, so what text() cut off below a frame
            // does not come back. Missing parts count as 0, and with several index lines in a
            // track the last one wins.
            current.timestamp = 60.0 * t.value(0).toDouble() + t.value(1).toDouble() + t.value(2).toDouble() / 75.0;
        }
    }
    // The last track has no TRACK line after it to close it.
    finishTrack();
    sheet->comments = headerComments;
    return sheet;
}
