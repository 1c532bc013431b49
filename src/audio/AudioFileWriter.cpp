/*
 * Writes float buffers to a FLAC file and puts the tags in once the audio stream is closed.
 * start() opens the file, addSamples() interleaves and appends, close() saves the CUE sheet and
 * hands over or runs finish(), which ends the stream and then calls writeTags(). That order
 * matters, because libFLAC edits the file on disk after libsndfile has let go of it. m_status
 * reads Writing from a successful start() until finish() sets Completed or FailedStatus.
 * updateMetadata() needs no writer: it retags a copy of an existing file through the same
 * writeTags().
 */
#include "audio/AudioFileWriter.h"

#include <FLAC/metadata.h>
#include <sndfile.h>

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "audio/AudioLogging.h"

// Any value other than Event and Qso reads as "snippet", so an unknown type still gets a name.
QString AudioRecording::typeName(int type)
{
    switch (type) {
    case Event:
        return QStringLiteral("event");
    case Qso:
        return QStringLiteral("QSO");
    default:
        return QStringLiteral("snippet");
    }
}

AudioFileWriter::AudioFileWriter(const AudioStreamFormat& format, const AudioMetadata& metadata, QString path,
                                 bool withCueSheet, const QString& defaultStation, const QString& defaultTitle)
    : m_format(format), m_metadata(metadata), m_path(std::move(path))
{
    if (withCueSheet) {
        const QFileInfo info(m_path);
        // `path` was moved from above, so m_path is used here. Only the last suffix goes:
        // "a.b.flac" gets the sheet "a.b.cue".
        m_cue = std::make_unique<AudioCueSheet>(info.dir().filePath(info.completeBaseName() + QStringLiteral(".cue")),
                                                metadata, defaultStation, defaultTitle);
        m_cue->audioUrl = m_path;
    }
}

AudioFileWriter::~AudioFileWriter()
{
    // A handed-over step that never ran is done here; if it did run, m_file is null and finish()
    // returns at once. A writer that was never closed has its stream ended without tags.
    if (m_closing)
        finish();
    else if (m_file)
        sf_close(m_file);
}

bool AudioFileWriter::start(QString* error)
{
    SF_INFO info{};
    info.samplerate = int(m_format.sampleRate);
    info.channels = int(m_format.channels);
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    m_file = sf_open(QFile::encodeName(m_path).constData(), SFM_WRITE, &info);
    if (!m_file) {
        // There is no handle after a failed open, so libsndfile is asked with null for the error
        // of the last open.
        const QString reason = QString::fromLocal8Bit(sf_strerror(nullptr));
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to start writing to %1: %2").arg(m_path, reason);
        if (error)
            *error = reason;
        m_status = FailedStatus;
        return false;
    }
    // Room for the tags written at the close: a placeholder comment block, replaced then (the
    // space left over becomes padding), so tagging never has to copy the whole recording.
    sf_set_string(m_file, SF_STR_LICENSE, QByteArray(2048, ' ').constData());
    // The stream's header now, so a recording that never gets a sample is still a FLAC file.
    sf_command(m_file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    // Float input is clipped to full scale rather than wrapped.
    sf_command(m_file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // Enough for the recorder's largest tap chunk, so addSamples() does not allocate for event and
    // snippet recordings; a whole QSO clip enlarges it.
    m_interleaved.resize(size_t(4096) * m_format.channels);
    if (m_cue)
        m_cue->start();
    m_status = Writing;
    qCInfo(lcAudio).noquote() << QStringLiteral("Recording to %1").arg(m_path);
    return true;
}

bool AudioFileWriter::addSamples(const AudioBufferList& buffers, uint32_t frames, QString* error)
{
    // Tested before the file's state, so a disabled writer answers true even when it is not
    // writing.
    if (!m_enabled.load())
        return true;
    if (!m_file || m_status.load() != Writing) {
        if (error)
            *error = QStringLiteral("The writer is not writing.");
        return false;
    }
    const uint32_t channels = m_format.channels;
    if (buffers.numberBuffers == 0 || !buffers.buffers[0].data) {
        if (error)
            *error = QStringLiteral("No data in sample");
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to create sample buffer: No data in sample");
        return false;
    }
    if (m_interleaved.size() < size_t(frames) * channels)
        m_interleaved.resize(size_t(frames) * channels);
    float* out = m_interleaved.data();
    for (uint32_t c = 0; c < channels; ++c) {
        // A source with fewer channels repeats its last one.
        const uint32_t from = c < buffers.numberBuffers ? c : buffers.numberBuffers - 1;
        const float* in = buffers.buffers[from].data;
        // The byte size tells how many samples are valid: 400 bytes are 100 floats, so of 480
        // frames the last 380 become zeros. A null buffer after the first counts as 0 samples and
        // gives silence.
        const uint32_t have = in ? buffers.buffers[from].dataByteSize / sizeof(float) : 0;
        for (uint32_t i = 0; i < frames; ++i)
            out[size_t(i) * channels + c] = i < have ? in[i] : 0.0f;
    }
    // Counts frames, not single samples, on both sides of the comparison below.
    const sf_count_t written = sf_writef_float(m_file, out, sf_count_t(frames));
    if (written != sf_count_t(frames)) {
        const QString reason = QString::fromLocal8Bit(sf_strerror(m_file));
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to append samples to %1: %2").arg(m_path, reason);
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

void AudioFileWriter::setRecordingEnabled(bool enabled)
{
    const bool was = m_enabled.exchange(enabled);
    if (was == enabled || !m_cue)
        return;
    enabled ? m_cue->resume() : m_cue->pause();
}

void AudioFileWriter::close()
{
    // Stands before the guard below, so a repeated close() writes the sheet again but never
    // finishes the file twice. A sheet that cannot be written does not keep the audio from being
    // finished.
    if (m_cue) {
        QString why;
        if (!m_cue->writeCueSheet(&why))
            qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to write cuesheet: %1").arg(why);
    }
    if (!m_file || m_closing)
        return;
    // Set before the step is handed over: it stops a second close() from handing over another and
    // tells the destructor that finishing is due.
    m_closing = true;
    if (m_finisher)
        m_finisher([this] { finish(); });
    else
        finish();
}

void AudioFileWriter::finish()
{
    if (!m_file)
        return;
    // The handle is gone after this call, so the pointer is cleared and the error text is looked
    // up by number rather than by handle.
    const int rc = sf_close(m_file);
    m_file = nullptr;
    QString why;
    // Tags are tried only on a stream that closed without error; `why` is filled by writeTags()
    // alone.
    if (rc != 0 || !writeTags(m_path, m_metadata, &why)) {
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to complete writing file: %1 %2")
                                            .arg(m_path, rc ? QString::fromLocal8Bit(sf_error_number(rc)) : why);
        m_status = FailedStatus;
        return;
    }
    m_status = Completed;
}

bool AudioFileWriter::writeTags(const QString& path, const AudioMetadata& metadata, QString* error)
{
    FLAC__Metadata_Chain* chain = FLAC__metadata_chain_new();
    if (!chain) {
        if (error)
            *error = QStringLiteral("out of memory");
        return false;
    }
    // Builds the message before deleting the chain, because the status is read from it. Failures
    // after the chain exists leave through here, so it is freed on each of those paths.
    auto fail = [&](const char* what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                                  QString::fromLatin1(FLAC__Metadata_ChainStatusString
                                                                          [FLAC__metadata_chain_status(chain)]));
        FLAC__metadata_chain_delete(chain);
        return false;
    };
    if (!FLAC__metadata_chain_read(chain, QFile::encodeName(path).constData()))
        return fail("cannot read the FLAC metadata");
    FLAC__Metadata_Iterator* it = FLAC__metadata_iterator_new();
    FLAC__metadata_iterator_init(it, chain);
    FLAC__StreamMetadata* comments = nullptr;
    // The iterator starts on the first block, hence the test before the step. If no comment block
    // turns up, it ends on the last block and the new one is inserted after that.
    do {
        FLAC__StreamMetadata* block = FLAC__metadata_iterator_get_block(it);
        if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            comments = block;
            break;
        }
    } while (FLAC__metadata_iterator_next(it));
    if (!comments) {
        comments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        if (!comments || !FLAC__metadata_iterator_insert_block_after(it, comments)) {
            // The chain owns a block only once it is inserted, so a refused one is freed here.
            if (comments)
                FLAC__metadata_object_delete(comments);
            FLAC__metadata_iterator_delete(it);
            return fail("cannot add the tags");
        }
    }
    // Frees the iterator only; the chain still owns the block that `comments` points to.
    FLAC__metadata_iterator_delete(it);
    // Drops the placeholder and all earlier tags, so a field that is empty in `metadata`
    // disappears from the file.
    FLAC__metadata_object_vorbiscomment_resize_comments(comments, 0);
    for (const auto& [key, value] : metadata.vorbisComments()) {
        FLAC__StreamMetadata_VorbisComment_Entry entry;
        // Builds the entry in memory of its own, which append_comment takes over because copy is
        // false.
        if (!FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, key.toLatin1().constData(),
                                                                            value.toUtf8().constData())
            || !FLAC__metadata_object_vorbiscomment_append_comment(comments, entry, /*copy=*/false))
            return fail("cannot set a tag");
    }
    // Gathers the padding into one block at the end, so that the write can take up a change in tag
    // size there. Only tags that outgrow it make libFLAC rewrite the file.
    FLAC__metadata_chain_sort_padding(chain);
    if (!FLAC__metadata_chain_write(chain, /*use_padding=*/true, /*preserve_file_stats=*/false))
        return fail("cannot write the tags");
    FLAC__metadata_chain_delete(chain);
    return true;
}

bool AudioFileWriter::updateMetadata(const AudioMetadata& metadata, const QString& from, const QString& to)
{
    const QFileInfo target(to);
    // In the target's folder, so that the rename stays on one file system: "x.flac" is prepared as
    // ".x.flac.retag". A leftover of that name is removed first, as QFile::copy() does not
    // overwrite.
    const QString temporary = target.dir().filePath(QStringLiteral(".%1.retag").arg(target.fileName()));
    QFile::remove(temporary);
    QString why;
    bool ok = QFile::copy(from, temporary);
    if (!ok)
        why = QStringLiteral("cannot copy the file");
    if (ok && !writeTags(temporary, metadata, &why))
        ok = false;
    // rename() would silently replace another recording called `to`; with equal names the
    // replacement is what is wanted.
    if (ok && from != to && QFile::exists(to)) {
        ok = false;
        why = QStringLiteral("a file of that name exists");
    }
    // rename() replaces the target in one step, so a failure leaves the old file as it was.
    if (ok && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(to).constData()) != 0) {
        ok = false;
        why = QStringLiteral("cannot rename the tagged copy");
    }
    if (!ok) {
        QFile::remove(temporary);
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Failed to update metadata for %1: %2").arg(from, why);
        return false;
    }
    // The new file is already in place, so an old one that cannot be removed is logged but the
    // result stays true.
    if (from != to && !QFile::remove(from))
        qCWarning(lcAudio).noquote() << QStringLiteral("Error: Unable to remove %1").arg(from);
    qCInfo(lcAudio).noquote() << QStringLiteral("Info: Successfully updated metadata and wrote %1").arg(to);
    return true;
}
