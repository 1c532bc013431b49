/*
 * Keeps float audio frames in circular per-channel arrays and moves them between a writing and a
 * reading thread. Writers advance the head and readers advance the tail, both modulo the slot
 * count; a writer that overwrites also pushes the tail forward past the frames it replaces. Every
 * stored count and sample position is worked out from these two indices and a running total.
 * Methods take one recursive lock for their whole body, so they can call the counting helpers
 * while already holding it. If the lock can't be taken, they log the error and return a neutral
 * value without touching the ring.
 */
#include "audio/AudioRingBuffer.h"

#include "audio/AudioLogging.h"
#include "audio/ObservedLock.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// One slot more than the capacity is allocated, so capacity 4 gives 5 slots. The frame size is
// raised to at least 4 bytes because samples are copied as floats, whatever size the caller
// passes.
AudioRingBuffer::AudioRingBuffer(uint32_t channels, uint32_t frameSize, uint32_t capacity, uint32_t sampleRate,
                                 bool enableBlocking)
    : m_slotCount(capacity + 1), m_sampleRate(sampleRate), m_frameSize(std::max<uint32_t>(frameSize, 4)),
      m_channels(channels), m_enableBlocking(enableBlocking)
{
    pthread_mutexattr_t attr;
    int rc = pthread_mutexattr_init(&attr);
    if (rc != 0) {
        qCCritical(lcAudio, "Error: Unable to initialize mutex attribute for AudioRingBuffer bufferLock: %d", rc);
    } else {
        // Recursion is required: count(), isFull(), getFrames() and others call countFromTail()
        // while they hold the lock, and a normal mutex would deadlock there.
        rc = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        if (rc != 0)
            qCCritical(lcAudio, "Error: Unable to set recursive type attribute for AudioRingBuffer bufferLock: %d", rc);
        rc = pthread_mutex_init(&m_bufferLock, &attr);
        if (rc != 0)
            qCCritical(lcAudio, "Error: Unable to initialize bufferLock for AudioRingBuffer: %d", rc);
        else
            m_lockReady = true;
        pthread_mutexattr_destroy(&attr);
    }
    if (m_enableBlocking) {
        rc = pthread_cond_init(&m_bufferCond, nullptr);
        if (rc != 0)
            qCCritical(lcAudio, "Error: Unable to initialized bufferCond for AudioRingBuffer: %d", rc);
        else
            m_condReady = true;
    }
    // At least one pointer is requested, since calloc may return null for zero elements and that
    // would be taken for a failed allocation.
    m_channelArrays = static_cast<float**>(std::calloc(std::max<uint32_t>(m_channels, 1), sizeof(float*)));
    if (!m_channelArrays)
        qFatal("Unable to allocate ring buffer");
    for (uint32_t c = 0; c < m_channels; ++c) {
        m_channelArrays[c] = static_cast<float*>(std::calloc(m_slotCount, m_frameSize));
        if (!m_channelArrays[c])
            qFatal("Unable to allocate ring buffer channel %d", int(c));
    }
}

AudioRingBuffer::~AudioRingBuffer()
{
    for (uint32_t c = 0; c < m_channels; ++c)
        std::free(m_channelArrays[c]);
    std::free(m_channelArrays);
    if (m_condReady)
        pthread_cond_destroy(&m_bufferCond);
    // Only what was successfully initialised is destroyed. No other thread may still be using the
    // ring here, as nothing is locked.
    if (m_lockReady)
        pthread_mutex_destroy(&m_bufferLock);
}

bool AudioRingBuffer::lock(const char* operation)
{
    ObservedLocks::willLock("AudioRingBuffer");
    // A mutex that was never initialised must not be passed to pthread, so EINVAL takes its place
    // and the caller backs out as for any other lock failure.
    const int rc = m_lockReady ? pthread_mutex_lock(&m_bufferLock) : EINVAL;
    if (rc != 0) {
        qCCritical(lcAudio, "Error: AudioRingBuffer::%s(): Unable to lock buffer. rc=%d", operation, rc);
        return false;
    }
    return true;
}

void AudioRingBuffer::unlock(const char* operation)
{
    const int rc = pthread_mutex_unlock(&m_bufferLock);
    if (rc != 0)
        qCCritical(lcAudio, "Error: AudioRingBuffer::%s(): Unable to unlock buffer. rc=%d", operation, rc);
}

uint32_t AudioRingBuffer::countFromTail(uint32_t tail)
{
    if (!lock("countFromTail"))
        return 0;
    // When the head has wrapped below the tail, the slot count is added first to keep the unsigned
    // subtraction from going negative. With 5 slots, head 1 and tail 3 this gives 1 + 5 - 3 = 3
    // frames.
    const uint32_t n = m_head >= tail ? m_head - tail : m_head + m_slotCount - tail;
    unlock("countFromTail");
    return n;
}

bool AudioRingBuffer::isEmptyWithTail(uint32_t tail)
{
    if (!lock("isEmptyWithTail"))
        return false;
    const bool empty = m_head == tail;
    unlock("isEmptyWithTail");
    return empty;
}

uint32_t AudioRingBuffer::idxBackFromHead(uint32_t frames)
{
    if (!lock("idxBackFromHead"))
        return kNoIndex;
    // kNoIndex is the answer when fewer frames are stored than asked for, and for an empty ring
    // even when zero frames are asked for.
    uint32_t index = kNoIndex;
    if (m_head != m_tail && countFromTail(m_tail) >= frames)
        index = m_head >= frames ? m_head - frames : m_head + m_slotCount - frames;
    unlock("idxBackFromHead");
    return index;
}

// Frames go in and out in at most two contiguous pieces per channel (before and after the end
// of the storage), with the same result as copying them one by one.
uint32_t AudioRingBuffer::addFrames(const AudioBufferList& source, const AudioTimeStamp* timeStamp, uint32_t numFrames,
                                    bool overwrite)
{
    if (!lock("addFrames"))
        return 0;
    // The time stamp is only checked, not stored; positions come from the running total.
    if (timeStamp && !(timeStamp->flags & AudioTimeStamp::HostTimeValid))
        qFatal("Expected a valid host time in addFrames, but found it to be invalid. Check if we need to support "
               "sample times");
    const uint32_t capacity = m_slotCount - 1;
    const uint32_t stored = m_head >= m_tail ? m_head - m_tail : m_head + m_slotCount - m_tail;
    // Without overwrite the ring takes what fits; with it, every frame, of which only the
    // newest `capacity` stay.
    const uint32_t taken = overwrite ? numFrames : std::min(numFrames, capacity - stored);
    if (taken > 0) {
        if (source.numberBuffers != m_channels)
            qFatal("Expected %d channels, but bufferList has %d buffers", int(m_channels), int(source.numberBuffers));
        // Frames that later ones in the same call would overwrite are not copied. With capacity 4,
        // head 4 and 6 frames to overwrite, 2 are skipped and the other 4 start at slot (4 + 2) %
        // 5 = 1.
        const uint32_t skipped = taken > capacity ? taken - capacity : 0;
        const uint32_t written = taken - skipped;
        const uint32_t start = uint32_t((uint64_t(m_head) + skipped) % m_slotCount);
        // The first piece ends at the last slot and the rest goes to slot 0. With 5 slots, head 3
        // and 3 frames, 2 go to slots 3 and 4 and 1 goes to slot 0.
        const uint32_t first = std::min(written, m_slotCount - start);
        for (uint32_t c = 0; c < m_channels; ++c) {
            const float* in = source.buffers[c].data + skipped;
            std::memcpy(m_channelArrays[c] + start, in, size_t(first) * sizeof(float));
            std::memcpy(m_channelArrays[c], in + first, size_t(written - first) * sizeof(float));
        }
        m_head = uint32_t((uint64_t(m_head) + taken) % m_slotCount);
        const uint32_t now = std::min<uint64_t>(uint64_t(stored) + taken, capacity);
        // The tail is set back from the new head by the number of frames now stored, which drops
        // the oldest when overwriting. In the case above with tail 1, the head becomes 1, 4 frames
        // remain and the tail moves to 2.
        m_tail = (m_head + m_slotCount - now) % m_slotCount;
    }
    m_runningTotal += numFrames;
    if (m_enableBlocking && m_condReady) {
        const int rc = pthread_cond_signal(&m_bufferCond);
        if (rc != 0)
            qCCritical(lcAudio, "Error: Failed to signal bufferCond: %d", rc);
    }
    unlock("addFrames");
    return taken;
}

uint32_t AudioRingBuffer::getFrames(AudioBufferList& destination, const AudioTimeStamp*, uint32_t numFrames, bool block,
                                    bool copyOnly)
{
    if (!lock("getFrames"))
        return 0;
    if (block) {
        if (!m_enableBlocking)
            qFatal("Error: blocking getFrames() is not supported. Instantiate with enableBlocking=YES");
        // The wait is in a loop because a wake-up doesn't promise enough frames.
        // pthread_cond_wait() releases the mutex so that a writer can get in, which needs it held
        // just once here; countFromTail() gives back its own level before returning. numFrames
        // must not exceed the capacity, as the count can't reach it.
        while (countFromTail(m_tail) < numFrames) {
            const int rc = pthread_cond_wait(&m_bufferCond, &m_bufferLock);
            if (rc != 0)
                qCCritical(lcAudio, "Error: Failed to wait on bufferCond: %d", rc);
        }
    }
    if (numFrames > 0 && destination.numberBuffers != m_channels)
        qFatal("Expected %d channels, but bufferList has %d buffers", int(m_channels), int(destination.numberBuffers));
    const uint32_t stored = m_head >= m_tail ? m_head - m_tail : m_head + m_slotCount - m_tail;
    // With 5 slots, tail 3 and head 1, a request for 4 frames reads 3: two from slots 3 and 4, one
    // from slot 0. The fourth is filled with zeros.
    const uint32_t read = std::min(numFrames, stored);
    const uint32_t first = std::min(read, m_slotCount - m_tail);
    for (uint32_t c = 0; c < m_channels && numFrames > 0; ++c) {
        float* out = destination.buffers[c].data;
        std::memcpy(out, m_channelArrays[c] + m_tail, size_t(first) * sizeof(float));
        std::memcpy(out + first, m_channelArrays[c], size_t(read - first) * sizeof(float));
        std::fill(out + read, out + numFrames, 0.0f); // what is not there reads as silence
    }
    if (!copyOnly)
        m_tail = (m_tail + read) % m_slotCount;
    unlock("getFrames");
    return numFrames;
}

bool AudioRingBuffer::overwriteFrames(const AudioBufferList& source, uint32_t numFrames, bool atHead)
{
    if (!lock("overwriteFrames"))
        return false;
    const uint32_t stored = countFromTail(m_tail);
    if (stored < numFrames) {
        qCWarning(lcAudio, "Cannot overwrite %d frames when ring buffer only contains %d frames", int(numFrames),
                  int(stored));
        unlock("overwriteFrames");
        return false;
    }
    if (source.numberBuffers != m_channels) {
        qCWarning(lcAudio, "Expected %d channels, but bufferList has %d buffers", int(m_channels),
                  int(source.numberBuffers));
        unlock("overwriteFrames");
        return false;
    }
    uint32_t slot = m_tail;
    // The count check above ensures that enough frames are stored, so a real index comes back
    // rather than kNoIndex. Head and tail stay where they are.
    if (atHead && numFrames > 0)
        slot = idxBackFromHead(numFrames);
    for (uint32_t i = 0; i < numFrames; ++i) {
        for (uint32_t c = 0; c < m_channels; ++c)
            m_channelArrays[c][slot] = source.buffers[c].data[i];
        slot = (slot + 1) % m_slotCount;
    }
    unlock("overwriteFrames");
    return true;
}

void AudioRingBuffer::setCapacity(uint32_t capacity)
{
    if (!lock("setCapacity"))
        return;
    const uint32_t stored = countFromTail(m_tail);
    const uint32_t keep = std::min(stored, capacity);
    const uint32_t oldSlots = m_slotCount;
    const uint32_t newSlots = capacity + 1;
    // The frames are first laid out oldest to newest in a scratch buffer, because a resize in
    // place would break up wrapped content.
    std::vector<float> scratch(stored);
    for (uint32_t c = 0; c < m_channels; ++c) {
        float* data = m_channelArrays[c];
        if (m_head >= m_tail) {
            std::copy(data + m_tail, data + m_head, scratch.begin());
        } else { // wrapped: the trailing piece, then the leading one
            const uint32_t trailing = oldSlots - m_tail;
            std::copy(data + m_tail, data + oldSlots, scratch.begin());
            std::copy(data, data + m_head, scratch.begin() + trailing);
        }
        auto* resized = static_cast<float*>(std::realloc(data, size_t(newSlots) * m_frameSize));
        if (!resized)
            qFatal("Unable to allocate ring buffer channel %d", int(c));
        std::memset(resized, 0, size_t(newSlots) * m_frameSize);
        // Taking the end of the scratch buffer keeps the newest frames. Going from capacity 4 to 2
        // with 3 stored, the last 2 land in slots 0 and 1, the tail becomes 0 and the head 2.
        std::copy(scratch.end() - keep, scratch.end(), resized);
        m_channelArrays[c] = resized;
    }
    // The indices and slot count change only after every channel is copied, since each pass of the
    // loop still reads the old layout.
    m_slotCount = newSlots;
    m_tail = 0;
    m_head = keep;
    unlock("setCapacity");
}

void AudioRingBuffer::clear()
{
    if (!lock("clear"))
        return;
    // The samples stay in memory, but no read reaches them, because reads are limited to the
    // stored count.
    m_head = m_tail = 0;
    m_runningTotal = 0;
    unlock("clear");
}

uint32_t AudioRingBuffer::capacity()
{
    if (!lock("capacity"))
        return 0;
    const uint32_t c = m_slotCount - 1;
    unlock("capacity");
    return c;
}

uint32_t AudioRingBuffer::count()
{
    if (!lock("countFromTail"))
        return 0;
    const uint32_t n = countFromTail(m_tail);
    unlock("countFromTail");
    return n;
}

bool AudioRingBuffer::isEmpty()
{
    if (!lock("isEmpty"))
        return false;
    const bool empty = m_head == m_tail;
    unlock("isEmpty");
    return empty;
}

bool AudioRingBuffer::isFull()
{
    if (!lock("isFull"))
        return false;
    const bool full = countFromTail(m_tail) == m_slotCount - 1;
    unlock("isFull");
    return full;
}

int64_t AudioRingBuffer::headSamplePosition()
{
    if (!lock("totalSamples"))
        return 0;
    const int64_t total = m_runningTotal;
    unlock("totalSamples");
    return total;
}

int64_t AudioRingBuffer::totalSamples()
{
    if (!lock("totalSamples"))
        return 0;
    // Subtracting the stored count from the running total gives the oldest frame's position. After
    // 10 frames are written with overwrite into an empty ring of capacity 4, that is 10 - 4 = 6.
    const int64_t total = m_runningTotal - countFromTail(m_tail);
    unlock("totalSamples");
    return total;
}
