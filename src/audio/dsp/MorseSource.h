#pragma once
// The audio node through which one simulated station is heard. Opcodes handed to it are
// expanded into uops that wait (pending), are rendered on the source's encoding strand (being
// encoded) and then wait per output bus (encoded) until the render thread plays them by copying
// their ready samples. The station hears when an opcode starts, when each character has been
// sent and when an opcode ends, and it may replace the part of a text not yet sent while it is
// keyed.
//
// Threads: callers (main thread, simulator) queue, set and cancel; a processing strand moves
// pending uops to the encoding strand one signal at a time; the render thread plays. The queue
// monitor guards the pending and encoding lists and each encoding; the bus monitor guards the
// per-bus encoded lists; whoever needs both takes the queue monitor first. The render thread
// takes only the bus monitor, briefly. Keying events go into a preallocated ring per bus,
// which the owner drains on its own thread (drainEvents()); the uops the render thread has
// finished travel in the same ring, so they are released there and not on the render thread.
//
// The encoder carries its oscillator phase and key-click filter from one uop to the next, so
// what it has encoded shapes every later sample. Before cancel(), a parameter change or a
// replaced text drops or re-queues anything, the caller waits until every uop queued so far has
// been encoded: the sound that follows then depends only on the calls made, never on how far
// the encoding strand had got, and a seeded practice renders the same samples every run.
// A parameter change need not wait while only parameter uops wait to be encoded (as when a new
// station is set up): the uop it queues sets everything they would have set.
#include "audio/AudioPull.h"
#include "audio/ObservedLock.h"
#include "audio/dsp/MorseEncoder.h"
#include "audio/dsp/MorseOpcode.h"
#include "audio/dsp/WorkStrand.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class MorseSource;

class MorseSourceDelegate {
public:
    virtual ~MorseSourceDelegate() = default;
    virtual void operationStarted(MorseSource& source, const MorseOpcodeRef& opcode, uint64_t bus) = 0;
    virtual void operationSentCharacter(MorseSource& source, const MorseOpcodeRef& opcode, char16_t character,
                                        uint64_t bus) = 0;
    // flags: 0 ended, nothing more encoded for this bus; 2 ended, more waits; 1 stopped at a
    // silence after cancel().
    virtual bool operationComplete(MorseSource& source, const MorseOpcodeRef& opcode, uint64_t flags, uint64_t bus) = 0;
};

class MorseSource : public AudioRenderNode {
public:
    static constexpr uint32_t kBusCount = 2;
    static constexpr uint64_t kFlagsDone = 0;
    static constexpr uint64_t kFlagsCancelled = 1;
    static constexpr uint64_t kFlagsMoreWaiting = 2;

    MorseSource();
    ~MorseSource() override;

    // Audio parameters: a changed value re-renders everything not yet played.
    void setWpm(uint64_t wpm);
    void setPitch(uint64_t hz);
    void setAmplitude(float amplitude);
    void setFist(uint64_t fist);
    void setPropagationModel(std::shared_ptr<Model> model);
    void setHfModel(std::shared_ptr<Model> model); // only stores it
    // Sets every parameter, a new propagation model among them, with one re-render: what
    // follows sounds as after the single setters leading to the same parameters, as long as
    // nothing but parameter uops is queued (a new station being set up). Otherwise (or without
    // a model, or with the present one) nothing is done and false returned: the caller then
    // uses the single setters.
    bool setAudioParamsAtOnce(const MorseOpcodeAudioParams& params);
    uint64_t wpm() const;
    uint64_t pitch() const;
    float amplitude() const;
    uint64_t fist() const;
    std::shared_ptr<Model> hfModel() const;
    MorseOpcodeAudioParams audioParams() const;
    void setMute(bool mute) { m_mute.store(mute); }
    bool mute() const { return m_mute.load(); }
    void setEnableDebugTypeahead(bool on) { m_debugTypeahead.store(on); }
    void setEnableDebugOpcodeCallbacks(bool on) { m_debugCallbacks.store(on); }

    const QString& identifier() const { return m_identifier; }
    void setDelegate(std::weak_ptr<MorseSourceDelegate> delegate);

    // Bus 0 is enabled at creation, bus 1 not; a bus receives only uops encoded while it is enabled.
    void setBusEnabled(uint32_t bus, bool enabled);
    bool isBusEnabled(uint32_t bus) const;
    uint32_t defaultBus() const;

    void enqueueOp(const MorseOpcodeRef& opcode);
    void enqueueUops(const std::vector<MorseUopRef>& uops);
    void flushAndRestartWithCurrentAudioParameters();
    void flushAndRestartByInsertingUopcodes(const std::vector<MorseUopRef>& uops,
                                            const std::function<bool(const MorseUopRef&)>& keep, size_t index);
    // True (and nothing done) when the text is the same; false otherwise, whether or not the
    // text could be replaced.
    bool replaceTextOpcode(const MorseOpcodeRef& opcode, const QString& text);
    void cancel();
    void shutdown();
    bool hasPendingOps();
    bool hasPendingOpsOfType(const std::set<uint64_t>& types);
    QString description();

    // Blocks until nothing is pending or being encoded (returns at once after shutdown()).
    void waitUntilEncoded();
    // Delivers the keying events queued by the render thread to the delegate on this thread,
    // in order, and releases the uops they carry. Returns how many events were delivered.
    size_t drainEvents();

    bool render(uint32_t& actionFlags, const AudioTimeStamp& timeStamp, uint32_t frames, uint32_t outputBus,
                AudioBufferList& output) override;

    MorseSourceEncoder& encoder() { return m_encoder; }
    // Test view of the queues.
    size_t pendingCount();
    size_t encodedCount(uint32_t bus);

private:
    struct EncodingTask {
        MorseUopRef uop;
        std::atomic<bool> cancelled{false};
    };
    struct EncodedEntry {
        MorseUopRef uop;
        MorseSamples samples; // as rendered when the entry was made
    };
    // The encoded uops of one bus: appended off the render thread (may grow there), taken
    // from the front by the render thread (never frees).
    class EncodedList {
    public:
        void push(EncodedEntry e);
        bool empty() const { return m_head == m_items.size(); }
        size_t size() const { return m_items.size() - m_head; }
        EncodedEntry takeFront();
        const EncodedEntry& at(size_t i) const { return m_items[m_head + i]; }
        std::vector<EncodedEntry> takeAll();
        void clear() { takeAll(); }

    private:
        std::vector<EncodedEntry> m_items;
        size_t m_head = 0;
    };
    struct KeyingEvent {
        enum Kind : uint8_t { None, Start, Finish };
        Kind kind = None;
        bool sentCharacter = false;
        bool complete = false;
        char16_t character = 0;
        uint64_t flags = 0;
        MorseUopRef uop;
        MorseSamples samples;
    };
    // Single producer (the render thread of this bus), single consumer (drainEvents()).
    class EventRing {
    public:
        explicit EventRing(size_t capacity) : m_slots(capacity) {}
        size_t freeSlots() const;
        void push(KeyingEvent&& e);
        bool pop(KeyingEvent& e);

    private:
        std::vector<KeyingEvent> m_slots;
        std::atomic<size_t> m_head{0}; // next to write
        std::atomic<size_t> m_tail{0}; // next to read
    };
    struct BusInfo {
        uint64_t busNumber = 0;
        EncodedList encoded; // under the bus monitor
        std::atomic<bool> enabled{false};
        std::atomic<bool> stopAfterActiveUop{false};
        std::atomic<bool> stopAtNextSilence{false};
        std::atomic<const MorseOpcode*> activeParent{nullptr};
        // The render thread's own.
        MorseUopRef activeUop;
        MorseSamples activeSamples;
        uint64_t activeCount = 0;
        uint64_t activeSampleOffset = 0;
        std::array<float, 8> silenceMA{};
        uint64_t silenceMACount = 0;
        uint64_t silenceMAIndex = 0;
        std::vector<float> scratch; // the other channel when the host gives no memory
        EventRing events{1024};
    };

    // Waits (the queue monitor held once, by `lock`) until nothing is pending or being encoded.
    void settle(std::unique_lock<ObservedRecursiveMutex>& lock);
    // Whether every uop pending or being encoded is a parameter uop (the queue monitor held).
    bool onlyParametersUnencodedLocked() const;
    void pumpOne();
    void runEncoding(const std::shared_ptr<EncodingTask>& task);
    void rebuildLocked(const std::vector<MorseUopRef>& uops, const std::function<bool(const MorseUopRef&)>& keep,
                       size_t index);
    void signalPending(size_t count);
    void finishActive(BusInfo& bus, bool cancelled);
    BusInfo& defaultBusInfo();
    void setParam(const std::function<bool(MorseOpcodeAudioParams&)>& change);

    QString m_identifier;
    MorseSourceEncoder m_encoder;
    mutable std::mutex m_paramsMutex; // never taken by the render thread
    MorseOpcodeAudioParams m_audioParams;
    std::atomic<bool> m_mute{false};
    std::atomic<bool> m_debugTypeahead{false};
    std::atomic<bool> m_debugCallbacks{false};
    std::weak_ptr<MorseSourceDelegate> m_delegate;
    std::mutex m_delegateMutex; // drainEvents() and setDelegate(); never taken by the render thread

    ObservedRecursiveMutex m_queueMonitor{"MorseSource queue monitor"};
    std::condition_variable_any m_settled;
    std::vector<MorseUopRef> m_pending;
    std::vector<std::shared_ptr<EncodingTask>> m_enqueued;
    std::atomic<bool> m_shutdown{false};

    ObservedMutex m_busMonitor{"MorseSource bus monitor"};
    std::array<BusInfo, kBusCount> m_buses;

    WorkStrand m_processing;
    WorkStrand m_encoding;
};
