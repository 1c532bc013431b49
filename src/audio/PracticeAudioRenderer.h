#pragma once
// The simulator's audio graph for up to two radios, rendered block by block. Each graph mixes
// the stations it hears, each moved to its own pitch by a frequency shifter and switched on or
// off, shifts the sum by the receive offset, scales it (the receive chain's volume switch),
// optionally narrows it with the band-pass filter, adds the receiver noise, mutes the band while
// the operator keys (break-in, through the QSK mixer) and adds the operator's own keying; the
// radio is then placed in the ears by pan and volume.
//
// Threads: one control thread (the simulator's) builds graphs and changes them; every change
// but the making of nodes travels to the render side as a command in a preallocated queue and
// is applied at the start of the next block. Nodes are made on the control thread (units are
// ready when the build call returns); those the render side drops come back through a second
// queue and are freed on the control thread. render() neither allocates nor waits.
//
// A Morse source is rendered once per block, whatever the number of graphs that hear it: the
// control side counts its users and detaches it when the last one goes.
#include "audio/AudioCommandQueue.h"
#include "audio/AudioPull.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class MorseSource;

class PracticeAudioRenderer {
public:
    static constexpr int kMaxGraphs = 2;
    static constexpr uint32_t kMaxSources = 512;
    static constexpr uint32_t kMaxStations = 256; // per graph
    static constexpr uint32_t kMaxFrames = 1024;

    struct GraphOptions {
        std::shared_ptr<MorseSource> operatorSource;
        // Whether this graph plays the operator's keying and mutes its band with break-in (in
        // 1T2R both graphs share one operator's station; only one of them carries it).
        bool carriesOperator = true;
        bool qsk = true;
        double qskTailSeconds = 0.1;
        bool bandpass = false;
        uint64_t bandpassCenter = 500;
        uint64_t bandpassWidth = 500;
        uint64_t bandpassSkirt = 10;
        double noisePercent = 1.0;
        double noiseBandwidth = 1000.0;
    };

    PracticeAudioRenderer();
    ~PracticeAudioRenderer();
    PracticeAudioRenderer(const PracticeAudioRenderer&) = delete;
    PracticeAudioRenderer& operator=(const PracticeAudioRenderer&) = delete;

    // ---- Control side ----
    // Makes a graph's nodes (replacing any graph of that number). False when graph is not 0 or 1.
    bool buildGraph(int graph, const GraphOptions& options);
    void removeGraph(int graph);
    bool hasGraph(int graph) const;

    // A station's source heard in a graph (silent until setStation() says otherwise). False when
    // the graph is missing, the source already there or the graph full.
    bool addStation(int graph, const std::shared_ptr<MorseSource>& source);
    // False when the graph does not hold the source.
    bool removeStation(int graph, MorseSource* source);
    bool holdsStation(int graph, MorseSource* source) const;
    size_t stationCount(int graph) const;
    // The station is heard, moved by shiftHz (its pitch + shift), or switched off.
    void setStation(int graph, MorseSource* source, bool audible, double shiftHz);
    // The receive offset: the whole receive audio moved by hz.
    void setReceiveOffset(int graph, double hz);
    // The receive chain's volume switch (0 while transmitting without break-in) and the noise.
    void setReceiveLevel(int graph, float level);
    void setNoiseMuted(int graph, bool muted);
    void setNoise(int graph, double percent, double bandwidthHz);
    void setQskTail(int graph, double seconds);
    // The band-pass filter's centre and width, when the graph has one.
    void setBandpass(int graph, uint64_t centerHz, uint64_t widthHz);
    // The radio's place in the ears: pan -1 left .. +1 right, volume 0 .. 1.
    void setPlacement(int graph, float pan, float volume);

    // How many graphs use the source now (0: it is not rendered here).
    int sourceUsers(MorseSource* source) const;
    bool rendersSource(MorseSource* source) const { return sourceUsers(source) > 0; }
    // Commands refused because the queue was full (never expected: the queue holds thousands).
    uint64_t droppedCommands() const { return m_dropped; }
    // Frees what the render side has let go of; called by the control side's own calls too.
    void collect();

    // ---- Render side ----
    // Applies the waiting commands, renders every attached source once and mixes the graphs into
    // left and right (frames at most kMaxFrames).
    bool render(uint32_t frames, float* left, float* right, double sampleTime);

private:
    struct Graph;
    struct SourceSlot {
        MorseSource* source = nullptr;
        bool silent = true;
        std::array<float, kMaxFrames> buffer{};
        std::array<float, kMaxFrames> scratch{};
    };
    struct Command {
        enum Kind : uint8_t {
            InstallGraph, UninstallGraph, AttachSource, DetachSource, AddStation, RemoveStation, SetStation,
            SetReceiveOffset, SetReceiveLevel, SetNoiseMuted, SetPlacement
        };
        Kind kind = InstallGraph;
        int8_t graph = 0;
        bool flag = false;
        uint32_t slot = 0;   // station slot
        uint32_t source = 0; // source slot
        double value = 0;
        float value2 = 0;
        Graph* nodes = nullptr;
        MorseSource* sourcePtr = nullptr;
    };
    struct ControlGraph {
        bool present = false;
        std::map<MorseSource*, uint32_t> stations; // source -> station slot
        std::vector<uint32_t> freeSlots;
        Graph* nodes = nullptr; // owned by the render side once installed
        MorseSource* operatorSource = nullptr;
    };
    struct ControlSource {
        std::shared_ptr<MorseSource> source;
        uint32_t slot = 0;
        int users = 0;
    };

    void p_push(const Command& c);
    void p_use(const std::shared_ptr<MorseSource>& source);
    void p_release(MorseSource* source);
    void p_apply(const Command& c);
    void p_renderGraph(Graph& g, uint32_t frames, float* left, float* right, const AudioTimeStamp& stamp);

    // Control side.
    std::array<ControlGraph, kMaxGraphs> m_control;
    std::map<MorseSource*, ControlSource> m_sources;
    std::vector<uint32_t> m_freeSources;
    // Sources and graphs let go of, kept alive until the render side has applied the command.
    std::vector<std::pair<uint64_t, std::shared_ptr<MorseSource>>> m_retiringSources;
    uint64_t m_pushed = 0;
    uint64_t m_dropped = 0;

    // Shared.
    AudioCommandQueue<Command, 8192> m_commands;
    AudioCommandQueue<Graph*, 16> m_retiredGraphs;
    std::atomic<uint64_t> m_applied{0};

    // Render side.
    std::array<Graph*, kMaxGraphs> m_graphs{};
    std::vector<std::unique_ptr<SourceSlot>> m_sourceSlots; // made at construction
    std::array<uint32_t, kMaxSources> m_activeSources{};
    uint32_t m_activeSourceCount = 0;
};
