/*
 * Pulls a chain block by block and stores the result as two channels or a WAV file. Each block
 * follows a fixed order: wait for the sources' encoding, render, append the samples, deliver the
 * keying events. The sample time runs on across calls, so a second render continues where the
 * first stopped. Only sources registered with addSource() are waited for and drained.
 */
#include "audio/dsp/OfflineRenderer.h"

#include "audio/dsp/MorseSource.h"

#include <sndfile.h>

#include <algorithm>
#include <array>

OfflineRenderer::OfflineRenderer(AudioRenderNode& root, uint32_t outputBus) : m_root(root), m_outputBus(outputBus) {}

bool OfflineRenderer::render(uint64_t frames, std::vector<float>& left, std::vector<float>& right)
{
    if (!m_root.renderResourcesAllocated() && !m_root.allocateRenderResources())
        return false;
    std::array<float, kBlockFrames> l{}, r{};
    for (uint64_t done = 0; done < frames;) {
        const uint32_t n = uint32_t(std::min<uint64_t>(frames - done, kBlockFrames));
        // Waiting before each block, not just once, also covers whatever a delegate queued while
        // the previous block's events were delivered.
        for (MorseSource* s : m_sources)
            s->waitUntilEncoded();
        float* data[2] = {l.data(), r.data()};
        AudioBufferList list = makeBufferList(data, 2, n);
        AudioTimeStamp stamp;
        stamp.sampleTime = double(m_sampleTime);
        stamp.flags = AudioTimeStamp::SampleTimeValid;
        uint32_t flags = 0;
        // On failure the blocks already appended stay in left and right, and m_sampleTime still
        // counts them.
        if (!m_root.render(flags, stamp, n, m_outputBus, list))
            return false;
        // The flag alone declares the block silent, so the buffers are zeroed rather than relied
        // on; l and r are reused and may hold the previous block.
        if (flags & AudioRenderFlags::OutputIsSilence) {
            std::fill_n(list.buffers[0].data, n, 0.0f);
            std::fill_n(list.buffers[1].data, n, 0.0f);
        }
        left.insert(left.end(), list.buffers[0].data, list.buffers[0].data + n);
        right.insert(right.end(), list.buffers[1].data, list.buffers[1].data + n);
        for (MorseSource* s : m_sources)
            s->drainEvents();
        m_sampleTime += n;
        done += n;
    }
    return true;
}

bool OfflineRenderer::writeWav(const QString& path, const std::vector<float>& left, const std::vector<float>& right,
                               QString* error)
{
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(sf_strerror(nullptr)));
        return false;
    }
    // No peak chunk: it carries the time of writing, and the same audio must give the same file.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Channels of unequal length are cut to the shorter one.
    const size_t frames = std::min(left.size(), right.size());
    std::vector<float> interleaved(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = left[i];
        interleaved[2 * i + 1] = right[i];
    }
    const sf_count_t written = sf_writef_float(file, interleaved.data(), sf_count_t(frames));
    // The file is closed before the count is checked, so the handle is released on failure too,
    // and an error reported at closing also counts.
    const int closed = sf_close(file);
    if (written != sf_count_t(frames) || closed != 0) {
        if (error)
            *error = QStringLiteral("Cannot write %1: the file is incomplete").arg(path);
        return false;
    }
    return true;
}

bool OfflineRenderer::renderToFile(const QString& path, uint64_t frames, QString* error)
{
    // The whole render is held in memory, 8 bytes per frame, and the file is opened only
    // afterwards, so a failed render leaves an existing file untouched.
    std::vector<float> left, right;
    left.reserve(frames);
    right.reserve(frames);
    if (!render(frames, left, right)) {
        if (error)
            *error = QStringLiteral("The audio chain could not be rendered");
        return false;
    }
    return writeWav(path, left, right, error);
}
