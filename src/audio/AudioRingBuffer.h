#pragma once
// A thread-safe, fixed-capacity ring of multi-channel 32-bit float frames between a producer
// and a consumer on different threads. Frames are kept one array per channel, each with one
// slot more than the capacity, so that a full ring (head one slot behind tail) differs from an
// empty one (head at tail). Readers take the oldest frames, or copy them without taking them;
// a shortfall reads as silence. Writers stop when the ring is full, or overwrite the oldest.
// One recursive lock guards everything; after creation only setCapacity() allocates.
#include "audio/AudioPull.h"

#include <pthread.h>

#include <cstdint>

class AudioRingBuffer {
public:
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    // enableBlocking: whether getFrames() may wait for frames (only the device input uses it).
    AudioRingBuffer(uint32_t channels, uint32_t frameSize, uint32_t capacity, uint32_t sampleRate,
                    bool enableBlocking = false);
    ~AudioRingBuffer();
    AudioRingBuffer(const AudioRingBuffer&) = delete;
    AudioRingBuffer& operator=(const AudioRingBuffer&) = delete;

    // Appends up to numFrames frames; returns how many were stored. timeStamp may be null; when
    // given it must carry a valid host time.
    uint32_t addFrames(const AudioBufferList& source, const AudioTimeStamp* timeStamp, uint32_t numFrames,
                       bool overwrite);
    // Reads numFrames frames from the oldest on, zeros past what is stored; returns numFrames.
    // copyOnly leaves the ring as it was. block waits until numFrames are stored (blocking
    // rings only).
    uint32_t getFrames(AudioBufferList& destination, const AudioTimeStamp* timeStamp, uint32_t numFrames,
                       bool block, bool copyOnly);
    // Replaces numFrames stored frames in place: the oldest, or with atHead the newest.
    bool overwriteFrames(const AudioBufferList& source, uint32_t numFrames, bool atHead);
    // Resizes, keeping the newest frames.
    void setCapacity(uint32_t capacity);
    void clear();

    uint32_t capacity();
    uint32_t count();
    bool isEmpty();
    bool isFull();
    int64_t headSamplePosition(); // sample position just past the newest frame
    int64_t totalSamples();       // sample position of the oldest stored frame
    uint32_t channelCount() const { return m_channels; }
    uint32_t sampleRate() const { return m_sampleRate; }

private:
    bool lock(const char* operation);
    void unlock(const char* operation);
    uint32_t countFromTail(uint32_t tail);
    bool isEmptyWithTail(uint32_t tail);
    uint32_t idxBackFromHead(uint32_t frames);

    uint32_t m_head = 0;
    uint32_t m_tail = 0;
    uint32_t m_slotCount;
    uint32_t m_sampleRate;
    uint32_t m_frameSize;
    uint32_t m_channels;
    int64_t m_runningTotal = 0;
    bool m_enableBlocking;
    float** m_channelArrays = nullptr;
    pthread_mutex_t m_bufferLock;
    pthread_cond_t m_bufferCond;
    bool m_lockReady = false;
    bool m_condReady = false;
};
