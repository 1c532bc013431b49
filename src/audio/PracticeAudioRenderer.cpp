/*
 * Turns control calls into queued commands and, once per block, applies them and mixes up to two
 * graphs of stations into stereo. The control methods keep their own books of sources and station
 * slots; render() pops the commands in order, renders the attached sources into their slots'
 * buffers, and p_renderGraph() reads those buffers. The order of pushes matters: a source is
 * attached before a graph or station refers to it, and detached after its last user has gone.
 * Graphs and sources let go of are freed by collect(), which runs before each push.
 */
#include "audio/PracticeAudioRenderer.h"

#include "audio/dsp/BandpassFilterUnit.h"
#include "audio/dsp/FrequencyShifter.h"
#include "audio/dsp/MorseSource.h"
#include "audio/dsp/NoiseGenerator.h"
#include "audio/dsp/QskAudioMixer.h"

#include <algorithm>

namespace {
// A node that plays one mono buffer of its owner's into every channel asked for.
class BufferNode : public AudioRenderNode {
public:
    // Points into memory the node does not own (a graph's rx or silence array, or a source slot's
    // buffer), so those arrays must not move while the node is in use.
    const float* data = nullptr;
    bool render(uint32_t&, const AudioTimeStamp&, uint32_t frames, uint32_t, AudioBufferList& output) override
    {
        for (uint32_t c = 0; c < output.numberBuffers; ++c) {
            AudioBuffer& b = output.buffers[c];
            b.numberChannels = 1;
            b.dataByteSize = frames * sizeof(float);
            // A caller without a buffer is lent the node's own, with no copy; one that brings a
            // buffer gets the samples copied, and one that already holds this pointer has nothing
            // to copy.
            if (!b.data)
                b.data = const_cast<float*>(data);
            else if (b.data != data)
                std::copy_n(data, frames, b.data);
        }
        return true;
    }
};
} // namespace

// The audio state of one radio. It is filled on the control thread and then belongs to the render
// side, except that setNoise(), setQskTail() and setBandpass() go straight to the units inside.
// The nodes hold pointers to each other and to the arrays below, so a Graph stays where it was
// allocated and is handed over by pointer.
struct PracticeAudioRenderer::Graph {
    struct Station {
        bool active = false;
        bool audible = false;
        uint32_t source = 0;
        FrequencyShifter shifter;
    };
    std::array<Station, kMaxStations> stations;
    // The first activeCount entries are the station slots in use, in no fixed order, so mixing
    // passes over the empty ones.
    std::array<uint32_t, kMaxStations> active{};
    uint32_t activeCount = 0;
    FrequencyShifter rit;
    double ritHz = 0;
    float rxLevel = 1;
    float pan = 0;
    float volume = 1;
    bool carriesOperator = false;
    bool hasOperator = false;
    uint32_t operatorSlot = 0;
    std::unique_ptr<NoiseGenerator> noise = std::make_unique<NoiseGenerator>();
    std::unique_ptr<QskAudioMixer> qsk;
    std::unique_ptr<BandpassFilterUnit> bandpass;
    BufferNode txNode;
    BufferNode rxNode;
    std::array<float, kMaxFrames> rx{};
    std::array<float, kMaxFrames> outLeft{};
    std::array<float, kMaxFrames> outRight{};
    std::array<float, kMaxFrames> noiseLeft{};
    std::array<float, kMaxFrames> noiseRight{};
    std::array<float, kMaxFrames> silence{};
};

PracticeAudioRenderer::PracticeAudioRenderer()
{
    // Each slot has its own allocation, so a buffer address taken by buildGraph() holds for the
    // renderer's life.
    m_sourceSlots.reserve(kMaxSources);
    for (uint32_t i = 0; i < kMaxSources; ++i)
        m_sourceSlots.push_back(std::make_unique<SourceSlot>());
    m_freeSources.reserve(kMaxSources);
    // Slots are taken from the back, so the list runs 511 down to 0 and the first source gets slot
    // 0.
    for (uint32_t i = kMaxSources; i > 0; --i)
        m_freeSources.push_back(i - 1);
}

PracticeAudioRenderer::~PracticeAudioRenderer()
{
    // Nothing renders any more: whatever is still queued is applied here, so that every graph
    // ends up in one place.
    Command c;
    while (m_commands.pop(c))
        p_apply(c);
    Graph* retired = nullptr;
    // p_apply() takes a graph out of m_graphs when it retires it, so no graph is in both places
    // and each is deleted once.
    while (m_retiredGraphs.pop(retired))
        delete retired;
    for (Graph* g : m_graphs)
        delete g;
}

// ---- Control side ------------------------------------------------------------------------------

void PracticeAudioRenderer::p_push(const Command& c)
{
    // Collecting first also empties the queue of retired graphs before this command can add
    // another.
    collect();
    if (m_commands.push(c))
        ++m_pushed;
    else
        ++m_dropped;
}

void PracticeAudioRenderer::collect()
{
    // m_applied counts the commands render() has finished and m_pushed those accepted here, so the
    // two compare directly: a source whose detach was the 7th accepted command is freed once
    // applied is 7 or more. The acquire pairs with the release in render(), so the render side's
    // last use of the source is over by then.
    const uint64_t applied = m_applied.load(std::memory_order_acquire);
    std::erase_if(m_retiringSources, [applied](const auto& entry) { return entry.first <= applied; });
    Graph* retired = nullptr;
    while (m_retiredGraphs.pop(retired))
        delete retired;
}

void PracticeAudioRenderer::p_use(const std::shared_ptr<MorseSource>& source)
{
    auto it = m_sources.find(source.get());
    if (it != m_sources.end()) {
        ++it->second.users;
        return;
    }
    // Callers check that a slot is free unless the source is already known; back() on an empty
    // list would be undefined.
    const uint32_t slot = m_freeSources.back();
    m_freeSources.pop_back();
    m_sources.emplace(source.get(), ControlSource{source, slot, 1});
    Command c;
    c.kind = Command::AttachSource;
    c.source = slot;
    c.sourcePtr = source.get();
    p_push(c);
}

void PracticeAudioRenderer::p_release(MorseSource* source)
{
    auto it = m_sources.find(source);
    // An unknown source is ignored, and one that still has users only loses one of them.
    if (it == m_sources.end() || --it->second.users > 0)
        return;
    Command c;
    c.kind = Command::DetachSource;
    c.source = it->second.slot;
    p_push(c);
    // Kept alive until the render side has stopped pulling it.
    m_retiringSources.emplace_back(m_pushed, std::move(it->second.source));
    // The slot can be given out again at once: commands are applied in order, so the next attach
    // to it comes after this detach.
    m_freeSources.push_back(it->second.slot);
    m_sources.erase(it);
}

int PracticeAudioRenderer::sourceUsers(MorseSource* source) const
{
    auto it = m_sources.find(source);
    return it == m_sources.end() ? 0 : it->second.users;
}

bool PracticeAudioRenderer::buildGraph(int graph, const GraphOptions& options)
{
    if (graph < 0 || graph >= kMaxGraphs)
        return false;
    // Removing the old graph first also gives back its source slots before the new graph asks for
    // one.
    removeGraph(graph);
    auto nodes = std::make_unique<Graph>();
    nodes->rxNode.data = nodes->rx.data();
    nodes->txNode.data = nodes->silence.data();
    nodes->noise->setAmplitudePercent(options.noisePercent);
    nodes->noise->setBandwidthHz(options.noiseBandwidth);
    ControlGraph& control = m_control[size_t(graph)];
    // With no operator source, or no source slot free, the graph is still built and its transmit
    // bus plays zeros. A graph that has the operator but does not carry it also feeds zeros to
    // that bus, yet counts as a user of the source.
    if (options.operatorSource && !m_freeSources.empty()) {
        p_use(options.operatorSource);
        nodes->hasOperator = true;
        nodes->carriesOperator = options.carriesOperator;
        nodes->operatorSlot = m_sources.at(options.operatorSource.get()).slot;
        nodes->txNode.data = options.carriesOperator ? m_sourceSlots[nodes->operatorSlot]->buffer.data()
                                                     : nodes->silence.data();
        control.operatorSource = options.operatorSource.get();
    }
    // The last node of the receive chain: rxNode itself, or the filter that pulls from it.
    AudioRenderNode* chainEnd = &nodes->rxNode;
    if (options.bandpass) {
        nodes->bandpass = std::make_unique<BandpassFilterUnit>();
        nodes->bandpass->setSkirt(options.bandpassSkirt);
        nodes->bandpass->setCenterFrequency(options.bandpassCenter);
        nodes->bandpass->setBandwidth(options.bandpassWidth);
        nodes->bandpass->setInput({&nodes->rxNode, 0});
        nodes->bandpass->allocateRenderResources();
        chainEnd = nodes->bandpass.get();
    }
    if (options.qsk) {
        nodes->qsk = std::make_unique<QskAudioMixer>();
        const uint64_t tx = nodes->qsk->nextAvailableBus();
        nodes->qsk->setInput(uint32_t(tx), {&nodes->txNode, 0});
        nodes->qsk->setTransmitBus(tx);
        nodes->qsk->setEnableQSK(true);
        nodes->qsk->setQskTail(options.qskTailSeconds);
        // The noise joins beside the finished receive audio, so neither the receive level nor the
        // filter changes it.
        nodes->qsk->setInput(uint32_t(nodes->qsk->nextAvailableBus()), {nodes->noise.get(), 0});
        nodes->qsk->setInput(uint32_t(nodes->qsk->nextAvailableBus()), {chainEnd, 0});
        nodes->qsk->allocateRenderResources();
    }
    // Needed with and without the mixer, since p_renderGraph() pulls the noise itself when there
    // is none.
    nodes->noise->allocateRenderResources();
    control.present = true;
    // Kept so that later settings can reach the units directly. An installed graph stays alive
    // until an uninstall is pushed, and that is when removeGraph() forgets this pointer.
    control.nodes = nodes.get();
    control.freeSlots.clear();
    for (uint32_t i = kMaxStations; i > 0; --i)
        control.freeSlots.push_back(i - 1);
    Command c;
    c.kind = Command::InstallGraph;
    c.graph = int8_t(graph);
    c.nodes = nodes.release();
    p_push(c);
    return true;
}

void PracticeAudioRenderer::removeGraph(int graph)
{
    if (!hasGraph(graph))
        return;
    ControlGraph& control = m_control[size_t(graph)];
    Command c;
    c.kind = Command::UninstallGraph;
    c.graph = int8_t(graph);
    // The graph goes before its sources, so no installed graph mixes a slot whose source has been
    // detached.
    p_push(c);
    for (const auto& [source, slot] : control.stations)
        p_release(source);
    if (control.operatorSource)
        p_release(control.operatorSource);
    // This also drops the nodes pointer, so no setter reaches a graph that is on its way out.
    control = ControlGraph{};
}

bool PracticeAudioRenderer::hasGraph(int graph) const
{
    return graph >= 0 && graph < kMaxGraphs && m_control[size_t(graph)].present;
}

bool PracticeAudioRenderer::addStation(int graph, const std::shared_ptr<MorseSource>& source)
{
    if (!hasGraph(graph) || !source)
        return false;
    ControlGraph& control = m_control[size_t(graph)];
    // A source the renderer already knows needs no new source slot, so a full source table refuses
    // only new ones.
    if (control.stations.count(source.get()) || control.freeSlots.empty()
        || (m_freeSources.empty() && !m_sources.count(source.get())))
        return false;
    // Puts the attach command, if one is needed, ahead of the station that reads the slot.
    p_use(source);
    const uint32_t slot = control.freeSlots.back();
    control.freeSlots.pop_back();
    control.stations.emplace(source.get(), slot);
    Command c;
    c.kind = Command::AddStation;
    c.graph = int8_t(graph);
    c.slot = slot;
    c.source = m_sources.at(source.get()).slot;
    p_push(c);
    return true;
}

bool PracticeAudioRenderer::removeStation(int graph, MorseSource* source)
{
    if (!hasGraph(graph))
        return false;
    ControlGraph& control = m_control[size_t(graph)];
    auto it = control.stations.find(source);
    if (it == control.stations.end())
        return false;
    Command c;
    c.kind = Command::RemoveStation;
    c.graph = int8_t(graph);
    c.slot = it->second;
    p_push(c);
    // Free at once, as a later AddStation for this slot can only be applied after the removal.
    control.freeSlots.push_back(it->second);
    control.stations.erase(it);
    p_release(source);
    return true;
}

bool PracticeAudioRenderer::holdsStation(int graph, MorseSource* source) const
{
    return hasGraph(graph) && m_control[size_t(graph)].stations.count(source) > 0;
}

size_t PracticeAudioRenderer::stationCount(int graph) const
{
    return hasGraph(graph) ? m_control[size_t(graph)].stations.size() : 0;
}

void PracticeAudioRenderer::setStation(int graph, MorseSource* source, bool audible, double shiftHz)
{
    if (!hasGraph(graph))
        return;
    const ControlGraph& control = m_control[size_t(graph)];
    auto it = control.stations.find(source);
    if (it == control.stations.end())
        return;
    Command c;
    c.kind = Command::SetStation;
    c.graph = int8_t(graph);
    c.slot = it->second;
    c.flag = audible;
    c.value = shiftHz;
    p_push(c);
}

void PracticeAudioRenderer::setReceiveOffset(int graph, double hz)
{
    if (!hasGraph(graph))
        return;
    Command c;
    c.kind = Command::SetReceiveOffset;
    c.graph = int8_t(graph);
    c.value = hz;
    p_push(c);
}

void PracticeAudioRenderer::setReceiveLevel(int graph, float level)
{
    if (!hasGraph(graph))
        return;
    Command c;
    c.kind = Command::SetReceiveLevel;
    c.graph = int8_t(graph);
    c.value2 = level;
    p_push(c);
}

void PracticeAudioRenderer::setNoiseMuted(int graph, bool muted)
{
    if (!hasGraph(graph))
        return;
    Command c;
    c.kind = Command::SetNoiseMuted;
    c.graph = int8_t(graph);
    c.flag = muted;
    p_push(c);
}

void PracticeAudioRenderer::setNoise(int graph, double percent, double bandwidthHz)
{
    if (!hasGraph(graph))
        return;
    // The generator's settings are made for writes from any thread; a new width swaps its
    // source safely under the render side.
    NoiseGenerator& noise = *m_control[size_t(graph)].nodes->noise;
    noise.setAmplitudePercent(percent);
    // A width that has not changed is left alone, because setting it swaps the source.
    if (noise.passband() != float(bandwidthHz))
        noise.setBandwidthHz(bandwidthHz);
}

void PracticeAudioRenderer::setQskTail(int graph, double seconds)
{
    if (hasGraph(graph) && m_control[size_t(graph)].nodes->qsk)
        m_control[size_t(graph)].nodes->qsk->setQskTail(seconds);
}

void PracticeAudioRenderer::setBandpass(int graph, uint64_t centerHz, uint64_t widthHz)
{
    if (!hasGraph(graph) || !m_control[size_t(graph)].nodes->bandpass)
        return;
    BandpassFilterUnit& filter = *m_control[size_t(graph)].nodes->bandpass;
    // Only what differs is written, straight to the unit and without a command.
    if (filter.centerFrequency() != centerHz)
        filter.setCenterFrequency(centerHz);
    if (filter.bandwidth() != widthHz)
        filter.setBandwidth(widthHz);
}

void PracticeAudioRenderer::setPlacement(int graph, float pan, float volume)
{
    if (!hasGraph(graph))
        return;
    Command c;
    c.kind = Command::SetPlacement;
    c.graph = int8_t(graph);
    c.value = pan;
    c.value2 = volume;
    p_push(c);
}

// ---- Render side -------------------------------------------------------------------------------

void PracticeAudioRenderer::p_apply(const Command& c)
{
    // Attach and detach leave graph at 0 and do not use g. For the station and level commands a
    // null g means that no such graph is installed, and the change is dropped.
    Graph* g = (c.graph >= 0 && c.graph < kMaxGraphs) ? m_graphs[size_t(c.graph)] : nullptr;
    switch (c.kind) {
    case Command::InstallGraph:
        if (g && !m_retiredGraphs.push(g))
            delete g; // only when nothing collects: the destructor's own drain
        m_graphs[size_t(c.graph)] = c.nodes;
        break;
    case Command::UninstallGraph:
        if (g && !m_retiredGraphs.push(g))
            delete g;
        m_graphs[size_t(c.graph)] = nullptr;
        break;
    case Command::AttachSource:
        m_sourceSlots[c.source]->source = c.sourcePtr;
        m_sourceSlots[c.source]->silent = true;
        if (m_activeSourceCount < kMaxSources)
            m_activeSources[m_activeSourceCount++] = c.source;
        break;
    case Command::DetachSource:
        m_sourceSlots[c.source]->source = nullptr;
        for (uint32_t i = 0; i < m_activeSourceCount; ++i)
            if (m_activeSources[i] == c.source) {
                // The last entry fills the gap: with slots 3, 5, 8 active, removing 3 leaves 8, 5.
                // The order is free to change because each source writes only its own slot.
                m_activeSources[i] = m_activeSources[--m_activeSourceCount];
                break;
            }
        break;
    case Command::AddStation:
        if (g) {
            Graph::Station& s = g->stations[c.slot];
            s.active = true;
            // The slot may have served another station, so the shifter's history is cleared and
            // the station stays quiet until a SetStation turns it on.
            s.audible = false;
            s.source = c.source;
            s.shifter.reset();
            g->active[g->activeCount++] = c.slot;
        }
        break;
    case Command::RemoveStation:
        if (g) {
            g->stations[c.slot].active = false;
            for (uint32_t i = 0; i < g->activeCount; ++i)
                if (g->active[i] == c.slot) {
                    g->active[i] = g->active[--g->activeCount];
                    break;
                }
        }
        break;
    case Command::SetStation:
        if (g) {
            Graph::Station& s = g->stations[c.slot];
            // A station coming back from silence starts with a cleared shifter, as p_renderGraph()
            // did not run it meanwhile. One that is already heard keeps its state through a change
            // of shift.
            if (c.flag && !s.audible)
                s.shifter.reset();
            s.audible = c.flag;
            s.shifter.setShift(c.value);
        }
        break;
    case Command::SetReceiveOffset:
        if (g && g->ritHz != c.value) {
            // At 0 Hz p_renderGraph() bypasses this shifter, so what it holds is out of date when
            // an offset returns. A change from 50 to 80 Hz keeps the state and only moves the
            // shift.
            if (g->ritHz == 0)
                g->rit.reset();
            g->ritHz = c.value;
            g->rit.setShift(c.value);
        }
        break;
    case Command::SetReceiveLevel:
        if (g)
            g->rxLevel = c.value2;
        break;
    case Command::SetNoiseMuted:
        if (g)
            g->noise->setMute(c.flag);
        break;
    case Command::SetPlacement:
        if (g) {
            g->pan = float(c.value);
            g->volume = c.value2;
        }
        break;
    }
}

bool PracticeAudioRenderer::render(uint32_t frames, float* left, float* right, double sampleTime)
{
    // The slot and graph arrays hold kMaxFrames each. A refused call leaves the waiting commands
    // queued and left and right untouched.
    if (frames > kMaxFrames)
        return false;
    Command c;
    uint64_t applied = 0;
    while (m_commands.pop(c)) {
        p_apply(c);
        ++applied;
    }
    // Published once the whole batch is applied. Detached sources are already out of
    // m_activeSources, so the control side may free them even while this block is being rendered.
    if (applied)
        m_applied.fetch_add(applied, std::memory_order_release);

    AudioTimeStamp stamp;
    stamp.sampleTime = sampleTime;
    stamp.flags = AudioTimeStamp::SampleTimeValid;
    // All sources come before any graph, so graphs that share a source read the same block of it.
    for (uint32_t i = 0; i < m_activeSourceCount; ++i) {
        SourceSlot& slot = *m_sourceSlots[m_activeSources[i]];
        float* data[2] = {slot.buffer.data(), slot.scratch.data()};
        AudioBufferList list = makeBufferList(data, 1, frames);
        uint32_t flags = 0;
        if (!slot.source || !slot.source->render(flags, stamp, frames, 0, list)) {
            // Without the zeros the slot would still hold the previous block and the graphs would
            // play it again.
            std::fill_n(slot.buffer.data(), frames, 0.0f);
            slot.silent = true;
            continue;
        }
        slot.silent = std::all_of(slot.buffer.data(), slot.buffer.data() + frames, [](float x) { return x == 0.0f; });
    }
    std::fill_n(left, frames, 0.0f);
    std::fill_n(right, frames, 0.0f);
    for (Graph* g : m_graphs)
        if (g)
            p_renderGraph(*g, frames, left, right, stamp);
    return true;
}

// Adds one radio to left and right, which the caller has zeroed. The receive chain works in g.rx,
// the array that rxNode reads, so the mixer or filter finds the finished block there when it
// pulls.
void PracticeAudioRenderer::p_renderGraph(Graph& g, uint32_t frames, float* left, float* right,
                                          const AudioTimeStamp& stamp)
{
    float* rx = g.rx.data();
    std::fill_n(rx, frames, 0.0f);
    for (uint32_t i = 0; i < g.activeCount; ++i) {
        Graph::Station& s = g.stations[g.active[i]];
        if (s.audible)
            s.shifter.processAdding(m_sourceSlots[s.source]->buffer.data(), rx, frames, 1.0f);
    }
    // Runs in place on the summed stations, so one shifter moves them all by the same amount.
    if (g.ritHz != 0)
        g.rit.process(rx, rx, frames);
    if (g.rxLevel != 1.0f)
        for (uint32_t i = 0; i < frames; ++i)
            rx[i] *= g.rxLevel;

    float* out[2] = {g.outLeft.data(), g.outRight.data()};
    AudioBufferList outList = makeBufferList(out, 2, frames);
    uint32_t flags = 0;
    if (g.qsk) {
        // Silence may be reported by the flag alone, so the buffers are zeroed here rather than
        // taken as written.
        if (!g.qsk->render(flags, stamp, frames, 0, outList) || (flags & AudioRenderFlags::OutputIsSilence)) {
            std::fill_n(out[0], frames, 0.0f);
            std::fill_n(out[1], frames, 0.0f);
        }
    } else {
        AudioRenderNode& end = g.bandpass ? static_cast<AudioRenderNode&>(*g.bandpass) : g.rxNode;
        if (!end.render(flags, stamp, frames, 0, outList)) {
            std::fill_n(out[0], frames, 0.0f);
            std::fill_n(out[1], frames, 0.0f);
        }
        // Rendered into its own pair of arrays and then added, so that the receive audio already
        // in out is kept.
        float* noise[2] = {g.noiseLeft.data(), g.noiseRight.data()};
        AudioBufferList noiseList = makeBufferList(noise, 2, frames);
        uint32_t noiseFlags = 0;
        if (g.noise->render(noiseFlags, stamp, frames, 0, noiseList))
            for (uint32_t ch = 0; ch < 2; ++ch)
                for (uint32_t i = 0; i < frames; ++i)
                    out[ch][i] += noise[ch][i];
    }
    if (g.hasOperator && g.carriesOperator) {
        // The operator's keying is added after the mixer or filter, so the receive level, the
        // receive offset and the band-pass do not touch this copy.
        const float* tx = m_sourceSlots[g.operatorSlot]->buffer.data();
        for (uint32_t ch = 0; ch < 2; ++ch)
            for (uint32_t i = 0; i < frames; ++i)
                out[ch][i] += tx[i];
    }
    // Pan only lowers the far ear and leaves the near one at full volume: pan 0.5 with volume 0.8
    // gives 0.4 left and 0.8 right, and pan -1 silences the right.
    const float gl = g.volume * (g.pan > 0 ? 1.0f - g.pan : 1.0f);
    const float gr = g.volume * (g.pan < 0 ? 1.0f + g.pan : 1.0f);
    for (uint32_t i = 0; i < frames; ++i) {
        left[i] += gl * out[0][i];
        right[i] += gr * out[1][i];
    }
}
