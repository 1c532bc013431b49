#pragma once
// The pull interface of the in-process audio chain: a node renders a number of frames of one of
// its output buses into per-channel float buffers, pulling its own inputs the same way first.
// Every buffer holds one channel (non-interleaved); a buffer without memory is given the node's
// own memory for the call.
#include <cstdint>

struct AudioBuffer {
    uint32_t numberChannels = 1;
    uint32_t dataByteSize = 0;
    float* data = nullptr;
};

// Up to eight channels, one buffer each; numberBuffers says how many are used.
struct AudioBufferList {
    static constexpr uint32_t kMaxBuffers = 8;
    uint32_t numberBuffers = 0;
    AudioBuffer buffers[kMaxBuffers];
};

struct AudioTimeStamp {
    enum Flags : uint32_t { SampleTimeValid = 1u << 0, HostTimeValid = 1u << 1 };
    double sampleTime = 0;
    uint64_t hostTime = 0;
    uint32_t flags = 0;
};

namespace AudioRenderFlags {
// Set by a node whose output of this call is silence.
constexpr uint32_t OutputIsSilence = 1u << 4;
} // namespace AudioRenderFlags

// The simulator's format: 16000 frames per second, two channels, 32-bit float, one buffer per
// channel.
namespace AudioFormat {
constexpr double sampleRate = 16000.0;
constexpr uint32_t channels = 2;
} // namespace AudioFormat

// One node of the chain. render() runs on the render thread and must neither allocate nor wait;
// the resources it works in are made by allocateRenderResources() and freed by
// deallocateRenderResources(), both off that thread.
class AudioRenderNode {
public:
    virtual ~AudioRenderNode() = default;
    virtual bool render(uint32_t& actionFlags, const AudioTimeStamp& timeStamp, uint32_t frames, uint32_t outputBus,
                        AudioBufferList& output) = 0;
    virtual bool allocateRenderResources() { m_renderResourcesAllocated = true; return true; }
    virtual void deallocateRenderResources() { m_renderResourcesAllocated = false; }
    bool renderResourcesAllocated() const { return m_renderResourcesAllocated; }
    uint32_t maximumFramesToRender() const { return m_maximumFramesToRender; }

protected:
    uint32_t m_maximumFramesToRender = 1024;
    bool m_renderResourcesAllocated = false;
};

// Where a node's input comes from: an output bus of another node.
struct AudioInputConnection {
    AudioRenderNode* node = nullptr;
    uint32_t bus = 0;
};

// A list of `channels` buffers of `frames` floats each, over the caller's storage.
inline AudioBufferList makeBufferList(float* const* channelData, uint32_t channels, uint32_t frames)
{
    AudioBufferList list;
    list.numberBuffers = channels;
    for (uint32_t c = 0; c < channels && c < AudioBufferList::kMaxBuffers; ++c) {
        list.buffers[c].numberChannels = 1;
        list.buffers[c].dataByteSize = frames * sizeof(float);
        list.buffers[c].data = channelData[c];
    }
    return list;
}
