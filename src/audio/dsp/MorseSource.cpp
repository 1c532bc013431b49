/*
 * Uops flow through three queues here: pumpOne() moves them from pending to enqueued,
 * runEncoding() renders them into the encoded list of each enabled bus, and render() plays those
 * lists. Keying events go the other way, from render() through a ring per bus to drainEvents(),
 * which calls the delegate. A change of parameters or text pulls unplayed uops back out of the
 * queues and has them encoded again, while the uop now playing goes on. Code that needs both
 * monitors takes the queue monitor before the bus monitor, and new code must keep to that order.
 */
#include "audio/dsp/MorseSource.h"

#include "audio/AudioLogging.h"

#include <QUuid>

#include <algorithm>
#include <cmath>

// ---- Lists ---------------------------------------------------------------------------------

MorseSource::EncodedEntry MorseSource::EncodedList::takeFront()
{
    // The list must not be empty; render() checks that first. Advancing m_head instead of erasing
    // means no entries are shifted while playback waits.
    EncodedEntry e = std::move(m_items[m_head]);
    ++m_head;
    if (m_head == m_items.size()) { // only moved-from entries left: nothing to free
        m_items.clear();
        m_head = 0;
    }
    return e;
}

void MorseSource::EncodedList::push(EncodedEntry e)
{
    // Compacting only once at least half the vector is spent keeps the shifting cheap. With 5
    // items, a head of 2 leaves them alone (4 < 5), while a head of 3 drops three entries and
    // leaves two.
    if (m_head > 0 && 2 * m_head >= m_items.size()) { // drop the taken (moved-from) entries
        m_items.erase(m_items.begin(), m_items.begin() + ptrdiff_t(m_head));
        m_head = 0;
    }
    m_items.push_back(std::move(e));
}

std::vector<MorseSource::EncodedEntry> MorseSource::EncodedList::takeAll()
{
    std::vector<EncodedEntry> all(std::make_move_iterator(m_items.begin() + m_head),
                                  std::make_move_iterator(m_items.end()));
    m_items.clear();
    m_head = 0;
    return all;
}

size_t MorseSource::EventRing::freeSlots() const
{
    // Head and tail are running counts that are reduced to a slot number only on access, so their
    // difference is the number of events waiting. One slot is held back: a ring of 8 slots with 3
    // in use reports 4 free. The acquire pairs with the release in pop(), so a slot counts as free
    // only after it has been emptied.
    const size_t used = m_head.load(std::memory_order_relaxed) - m_tail.load(std::memory_order_acquire);
    return m_slots.size() - 1 - used;
}

void MorseSource::EventRing::push(KeyingEvent&& e)
{
    // Nothing here checks for room, so the caller must have seen a free slot first. The release
    // store of the head comes after the slot is filled, so that pop() cannot see the count before
    // the event.
    const size_t head = m_head.load(std::memory_order_relaxed);
    m_slots[head % m_slots.size()] = std::move(e);
    m_head.store(head + 1, std::memory_order_release);
}

bool MorseSource::EventRing::pop(KeyingEvent& e)
{
    const size_t tail = m_tail.load(std::memory_order_relaxed);
    if (tail == m_head.load(std::memory_order_acquire))
        return false;
    e = std::move(m_slots[tail % m_slots.size()]);
    // The slot is emptied before the tail gives it back, so push() assigns over a blank event and
    // has no uop or samples to release on the render thread.
    m_slots[tail % m_slots.size()] = KeyingEvent{};
    m_tail.store(tail + 1, std::memory_order_release);
    return true;
}

// ---- Life ----------------------------------------------------------------------------------

MorseSource::MorseSource()
    : m_identifier(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      m_processing(QStringLiteral("MorseSourceProcess-%1").arg(m_identifier)),
      m_encoding(QStringLiteral("MorseSourceEncoder-%1").arg(m_identifier))
{
    m_encoder.setIdentifier(m_identifier);
    // Scratch buffers get their full size now, so render() can fall back on them without
    // allocating.
    for (uint32_t b = 0; b < kBusCount; ++b) {
        m_buses[b].busNumber = b;
        m_buses[b].scratch.assign(m_maximumFramesToRender, 0.0f);
    }
    m_buses[0].enabled = true;
    m_audioParams.wpm = 18;
    m_audioParams.amplitude = 1.0f;
    m_audioParams.pitch = 400;
    m_audioParams.fist = 0;
    m_audioParams.hfModel = Model::modelForType(Model::kDirectPath, 0);
    // The encoder gets its parameters before the first text.
    enqueueOp(MorseOpcode::opcodeWithAudioParams(m_audioParams));
}

MorseSource::~MorseSource()
{
    // Jobs on both strands hold a bare this pointer, so both strands must run dry before the
    // members go. The processing strand is waited for first because its jobs are the ones that
    // post to the encoding strand.
    shutdown();
    m_processing.waitIdle();
    m_encoding.waitIdle();
    // Events still in the rings are discarded without telling the delegate; popping them releases
    // the uops and samples they hold.
    KeyingEvent e;
    for (BusInfo& bus : m_buses)
        while (bus.events.pop(e)) {
        }
}

void MorseSource::setDelegate(std::weak_ptr<MorseSourceDelegate> delegate)
{
    std::lock_guard lock(m_delegateMutex);
    m_delegate = std::move(delegate);
}

void MorseSource::setBusEnabled(uint32_t bus, bool enabled)
{
    // A number out of range is ignored. The flag matters when a uop has been encoded, not when it
    // is played: a bus switched off still plays what its list holds, and one switched on gets only
    // uops encoded from then on.
    if (bus < kBusCount)
        m_buses[bus].enabled.store(enabled);
}

bool MorseSource::isBusEnabled(uint32_t bus) const { return bus < kBusCount && m_buses[bus].enabled.load(); }

uint32_t MorseSource::defaultBus() const
{
    // The lowest enabled bus is the one whose encoded list stands for the queue when uops are
    // counted or queued again. With no bus enabled the answer is bus 0, so callers can index with
    // it unchecked.
    for (uint32_t b = 0; b < kBusCount; ++b)
        if (m_buses[b].enabled.load())
            return b;
    return 0;
}

MorseSource::BusInfo& MorseSource::defaultBusInfo() { return m_buses[defaultBus()]; }

// ---- Parameters ----------------------------------------------------------------------------

void MorseSource::setParam(const std::function<bool(MorseOpcodeAudioParams&)>& change)
{
    {
        // The parameter lock must be released before the flush. The flush waits for the queue
        // monitor, and setAudioParamsAtOnce() takes these two locks in the opposite order, queue
        // first.
        std::lock_guard lock(m_paramsMutex);
        if (!change(m_audioParams))
            return;
    }
    flushAndRestartWithCurrentAudioParameters();
}

void MorseSource::setWpm(uint64_t wpm)
{
    // std::exchange stores the new value and returns the old one, so the comparison tells whether
    // anything changed. Setting 18 over 18 gives false, and the queued audio is not rendered
    // again.
    setParam([wpm](MorseOpcodeAudioParams& p) { return std::exchange(p.wpm, wpm) != wpm; });
}

void MorseSource::setPitch(uint64_t hz)
{
    setParam([hz](MorseOpcodeAudioParams& p) { return std::exchange(p.pitch, hz) != hz; });
}

void MorseSource::setAmplitude(float amplitude)
{
    setParam([amplitude](MorseOpcodeAudioParams& p) { return std::exchange(p.amplitude, amplitude) != amplitude; });
}

void MorseSource::setFist(uint64_t fist)
{
    setParam([fist](MorseOpcodeAudioParams& p) { return std::exchange(p.fist, fist) != fist; });
}

void MorseSource::setPropagationModel(std::shared_ptr<Model> model)
{
    setParam([&model](MorseOpcodeAudioParams& p) {
        if (p.hfModel == model)
            return false;
        p.hfModel = model;
        return true;
    });
}

void MorseSource::setHfModel(std::shared_ptr<Model> model)
{
    // Only the stored parameters change. Unlike setPropagationModel(), this queues nothing, so the
    // encoder meets the model when a later change builds an opcode from these parameters.
    std::lock_guard lock(m_paramsMutex);
    m_audioParams.hfModel = std::move(model);
}

bool MorseSource::setAudioParamsAtOnce(const MorseOpcodeAudioParams& params)
{
    // True means the whole set was applied with a single opcode; false means nothing was changed.
    // It needs a model, a source not shut down, queues holding nothing but parameter uops, and a
    // model other than the current one, even if speed or pitch differ. The queue monitor stays
    // held from the checks to the rebuild, so no text can slip in between.
    if (!params.hfModel)
        return false;
    std::unique_lock lock(m_queueMonitor);
    if (m_shutdown.load() || !onlyParametersUnencodedLocked())
        return false;
    {
        // Text already encoded would be encoded again by each single setter's re-render, and
        // the encoder's phase would move on each time.
        std::lock_guard busLock(m_busMonitor);
        const EncodedList& list = defaultBusInfo().encoded;
        for (size_t i = 0; i < list.size(); ++i)
            if (list.at(i).uop->type() != MorseOpcode::AudioParams)
                return false;
    }
    {
        std::lock_guard paramsLock(m_paramsMutex);
        if (m_audioParams.hfModel == params.hfModel)
            return false;
        m_audioParams = params;
    }
    const MorseOpcodeRef op = MorseOpcode::opcodeWithAudioParams(params);
    rebuildLocked(
        op->uops(), [](const MorseUopRef& u) { return u->type() != MorseOpcode::AudioParams; }, 0);
    return true;
}

uint64_t MorseSource::wpm() const { return audioParams().wpm; }
uint64_t MorseSource::pitch() const { return audioParams().pitch; }
float MorseSource::amplitude() const { return audioParams().amplitude; }
uint64_t MorseSource::fist() const { return audioParams().fist; }
std::shared_ptr<Model> MorseSource::hfModel() const { return audioParams().hfModel; }

MorseOpcodeAudioParams MorseSource::audioParams() const
{
    std::lock_guard lock(m_paramsMutex);
    return m_audioParams;
}

// ---- Queues --------------------------------------------------------------------------------

void MorseSource::signalPending(size_t count)
{
    // One job per uop, but a job is not tied to a certain uop: it takes whichever is in front when
    // it runs. A surplus job finds the queue empty and returns.
    for (size_t i = 0; i < count; ++i)
        m_processing.post([this] { pumpOne(); });
}

void MorseSource::enqueueOp(const MorseOpcodeRef& opcode)
{
    if (!opcode)
        return;
    // Expansion happens before the queue monitor is taken, so a long text does not hold up the
    // encoder. enqueueUops() then locks the monitor a second time, which relies on it being
    // recursive.
    const std::vector<MorseUopRef> uops = opcode->uops();
    std::lock_guard lock(m_queueMonitor);
    enqueueUops(uops);
}

void MorseSource::enqueueUops(const std::vector<MorseUopRef>& uops)
{
    {
        std::lock_guard lock(m_queueMonitor);
        if (m_shutdown.load())
            return; // a source that was shut down encodes nothing more
        m_pending.insert(m_pending.end(), uops.begin(), uops.end());
    }
    signalPending(uops.size());
}

// One signal moves one uop, in queue order, to the encoding strand.
void MorseSource::pumpOne()
{
    // The flag is read under the queue lock: a pump that was already posted when shutdown() ran
    // must not pick up anything queued afterwards.
    std::lock_guard lock(m_queueMonitor);
    if (m_shutdown.load() || m_pending.empty())
        return;
    auto task = std::make_shared<EncodingTask>();
    task->uop = std::move(m_pending.front());
    m_pending.erase(m_pending.begin());
    // The task is listed before its job is posted and under the same lock that took the uop from
    // pending. A thread in settle() therefore cannot find both lists empty while this uop is
    // between them.
    m_enqueued.push_back(task);
    m_encoding.post([this, task] { runEncoding(task); });
}

void MorseSource::runEncoding(const std::shared_ptr<EncodingTask>& task)
{
    // The monitor is held while encode() runs, so rebuildLocked() and cancel() cannot mark the
    // task cancelled halfway through. A task cancelled before its turn skips the encoder, which
    // matters because its uop may already be queued again.
    std::lock_guard lock(m_queueMonitor);
    if (!task->cancelled.load()) {
        m_encoder.encode(task->uop, [this, &task](const MorseUopRef& uop) {
            if (task->cancelled.load())
                return;
            // All the buses share this one sample vector. If no bus is enabled, the rendered uop
            // goes into no list and will not be played.
            MorseSamples samples = uop->samples();
            std::lock_guard busLock(m_busMonitor);
            for (BusInfo& bus : m_buses)
                if (bus.enabled.load())
                    bus.encoded.push({uop, samples});
        });
    }
    // A rebuild or cancel may have cleared the list already; then this erases nothing.
    std::erase(m_enqueued, task);
    if (m_pending.empty() && m_enqueued.empty())
        m_settled.notify_all();
}

void MorseSource::waitUntilEncoded()
{
    std::unique_lock lock(m_queueMonitor);
    settle(lock);
}

void MorseSource::settle(std::unique_lock<ObservedRecursiveMutex>& lock)
{
    // The caller must hold the monitor exactly once. The wait unlocks one level only, so with a
    // second level held the encoder could not get in to finish the work waited for. After
    // shutdown() the wait ends at once, even with uops left in the queues.
    m_settled.wait(lock, [this] { return m_shutdown.load() || (m_pending.empty() && m_enqueued.empty()); });
}

void MorseSource::flushAndRestartWithCurrentAudioParameters()
{
    const MorseOpcodeRef op = MorseOpcode::opcodeWithAudioParams(audioParams());
    std::unique_lock lock(m_queueMonitor);
    // Parameter uops only set the encoder's parameters and its path's model, and the new uop
    // sets both again: when nothing else waits to be encoded, encoding them first changes
    // nothing, and they are dropped unencoded. A new uop without a model would leave the model
    // of the last of them in place, so that one waits.
    if (!op->audioParams().hfModel || !onlyParametersUnencodedLocked())
        settle(lock);
    // Old parameter uops are dropped and everything else is encoded again behind the new ones.
    // With A and B encoded at the old speed, the pending queue becomes new parameters, A, B.
    rebuildLocked(
        op->uops(), [](const MorseUopRef& u) { return u->type() != MorseOpcode::AudioParams; }, 0);
}

bool MorseSource::onlyParametersUnencodedLocked() const
{
    const auto parameters = [](const MorseUopRef& u) { return u->type() == MorseOpcode::AudioParams; };
    // Empty queues count as parameters only, since all_of is true for an empty range. Both lists
    // are read, so the queue monitor must be held.
    return std::all_of(m_pending.begin(), m_pending.end(), parameters) &&
           std::all_of(m_enqueued.begin(), m_enqueued.end(),
                       [&](const std::shared_ptr<EncodingTask>& t) { return parameters(t->uop); });
}

void MorseSource::flushAndRestartByInsertingUopcodes(const std::vector<MorseUopRef>& uops,
                                                     const std::function<bool(const MorseUopRef&)>& keep, size_t index)
{
    std::unique_lock lock(m_queueMonitor);
    settle(lock);
    rebuildLocked(uops, keep, index);
}

void MorseSource::rebuildLocked(const std::vector<MorseUopRef>& uops,
                                const std::function<bool(const MorseUopRef&)>& keep, size_t index)
{
    std::vector<MorseUopRef> kept;
    // render() takes the bus monitor too, so freeing sample vectors under it would hold up
    // playback.
    std::vector<EncodedEntry> dropped; // released after the bus monitor
    {
        std::lock_guard busLock(m_busMonitor);
        // While this flag is up, a render call with no active uop fills its buffer with silence
        // instead of waiting for the bus monitor to start the next one.
        for (BusInfo& bus : m_buses)
            bus.stopAfterActiveUop.store(true);
        for (const auto& task : m_enqueued)
            task->cancelled.store(true);
        const uint32_t d = defaultBus();
        for (uint32_t b = 0; b < kBusCount; ++b) {
            std::vector<EncodedEntry> entries = m_buses[b].encoded.takeAll();
            // Each enabled bus was given the same uops, so only one list is collected; taking all
            // of them would queue a uop once per bus. The other buses are filled again when the
            // kept uops are encoded.
            if (b == d)
                for (const EncodedEntry& e : entries)
                    if (keep(e.uop))
                        kept.push_back(e.uop);
            std::move(entries.begin(), entries.end(), std::back_inserter(dropped));
        }
        // Collecting encoded, then enqueued, then pending uops preserves the playing order. A kept
        // uop gets a new task when it is pumped again, and its old task sees the cancelled flag
        // and does nothing.
        for (const auto& task : m_enqueued)
            if (keep(task->uop))
                kept.push_back(task->uop);
        m_enqueued.clear();
        for (const MorseUopRef& u : m_pending)
            if (keep(u))
                kept.push_back(u);
        m_pending.clear();
        for (BusInfo& bus : m_buses)
            bus.stopAfterActiveUop.store(false);
    }
    // The index counts kept uops only, not those just dropped, and is capped at the end: index 5
    // with 3 uops kept appends after the third.
    index = std::min(index, kept.size());
    kept.insert(kept.begin() + ptrdiff_t(index), uops.begin(), uops.end());
    m_pending = std::move(kept);
    signalPending(m_pending.size());
    // With nothing left to encode, no task will finish and wake the threads in settle(), so it is
    // done here.
    if (m_pending.empty())
        m_settled.notify_all();
}

void MorseSource::cancel()
{
    // Declared ahead of the lock and so destroyed after it: the dropped samples are freed with
    // neither monitor held.
    std::vector<EncodedEntry> dropped;
    std::unique_lock lock(m_queueMonitor);
    settle(lock);
    {
        std::lock_guard busLock(m_busMonitor);
        m_pending.clear();
        for (const auto& task : m_enqueued)
            task->cancelled.store(true);
        m_enqueued.clear();
        for (BusInfo& bus : m_buses) {
            std::vector<EncodedEntry> entries = bus.encoded.takeAll();
            std::move(entries.begin(), entries.end(), std::back_inserter(dropped));
            // The uop now playing is not cut at once; render() ends it at the next quiet stretch,
            // or at its own end if that comes first.
            bus.stopAtNextSilence.store(true);
        }
    }
    m_settled.notify_all();
}

void MorseSource::shutdown()
{
    {
        std::lock_guard lock(m_queueMonitor);
        // The flag has to be up before cancel() runs. It keeps new uops out of the queue, lets
        // settle() return without waiting for the encoder, and releases threads already waiting
        // once cancel() notifies them.
        m_shutdown.store(true);
    }
    cancel();
}

bool MorseSource::hasPendingOps()
{
    std::lock_guard lock(m_queueMonitor);
    if (!m_pending.empty() || !m_enqueued.empty())
        return true;
    std::lock_guard busLock(m_busMonitor);
    // The uop being played has left the list and is not counted, so this can be false while the
    // last character still sounds.
    return !defaultBusInfo().encoded.empty();
}

bool MorseSource::hasPendingOpsOfType(const std::set<uint64_t>& types)
{
    // Holding the queue monitor over all three searches keeps a uop from moving on to a list
    // already passed over, or out of one not yet reached, by way of the encoder.
    std::lock_guard lock(m_queueMonitor);
    for (const MorseUopRef& u : m_pending)
        if (types.contains(u->type()))
            return true;
    for (const auto& task : m_enqueued)
        if (types.contains(task->uop->type()))
            return true;
    std::lock_guard busLock(m_busMonitor);
    const EncodedList& list = defaultBusInfo().encoded;
    for (size_t i = 0; i < list.size(); ++i)
        if (types.contains(list.at(i).uop->type()))
            return true;
    return false;
}

size_t MorseSource::pendingCount()
{
    std::lock_guard lock(m_queueMonitor);
    return m_pending.size() + m_enqueued.size();
}

size_t MorseSource::encodedCount(uint32_t bus)
{
    std::lock_guard lock(m_busMonitor);
    return bus < kBusCount ? m_buses[bus].encoded.size() : 0;
}

QString MorseSource::description()
{
    auto listText = [](const std::vector<MorseUopRef>& list) {
        QStringList parts;
        for (const MorseUopRef& u : list)
            parts << u->description();
        return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    };
    std::lock_guard lock(m_queueMonitor);
    std::vector<MorseUopRef> enqueued;
    for (const auto& task : m_enqueued)
        enqueued.push_back(task->uop);
    std::vector<MorseUopRef> encoded;
    {
        std::lock_guard busLock(m_busMonitor);
        const EncodedList& list = defaultBusInfo().encoded;
        for (size_t i = 0; i < list.size(); ++i)
            encoded.push_back(list.at(i).uop);
    }
    return QStringLiteral("MorseSource(%1): Pending: %2; Enqueued: %3; Encoded: %4")
        .arg(m_identifier, listText(m_pending), listText(enqueued), listText(encoded));
}

// ---- Typeahead -----------------------------------------------------------------------------

bool MorseSource::replaceTextOpcode(const MorseOpcodeRef& opcode, const QString& text)
{
    // True is returned only when the text is the same already. Every other path returns false,
    // whether the change was made or refused.
    const bool debug = m_debugTypeahead.load();
    const QString oldText = opcode->text();
    if (oldText == text) {
        if (debug)
            qCInfo(lcAudio, "Refusing to replace identical text %s", qUtf8Printable(text));
        return true;
    }
    if (debug) {
        qCInfo(lcAudio, "Replacing Opcode: %s", qUtf8Printable(opcode->description()));
        qCInfo(lcAudio, "            with: %s", qUtf8Printable(text));
    }
    // p is the length of the common start. From "CQ DE" to "CQ TEST" it is 3, so the first three
    // characters keep their uops and their audio.
    qsizetype p = 0;
    while (p < oldText.size() && p < text.size() && oldText.at(p) == text.at(p))
        ++p;

    std::unique_lock lock(m_queueMonitor);
    settle(lock);
    const std::vector<MorseUopRef> before = opcode->uops();
    const uint64_t uopCount = before.size();
    // Where each uop of the opcode from character p - 1 on stands now.
    std::vector<const MorseOpcodeUop*> encodedOrder; // the default bus's encoded list
    const MorseOpcode* activeParent = nullptr;
    {
        std::lock_guard busLock(m_busMonitor);
        const BusInfo& d = defaultBusInfo();
        for (size_t i = 0; i < d.encoded.size(); ++i)
            encodedOrder.push_back(d.encoded.at(i).uop.get());
        activeParent = d.activeParent.load();
    }
    auto indexIn = [](const auto& list, const MorseOpcodeUop* u, auto get) -> long {
        for (size_t i = 0; i < list.size(); ++i)
            if (get(list[i]) == u)
                return long(i);
        return -1;
    };
    auto plain = [](const MorseOpcodeUop* u) { return u; };
    auto ofTask = [](const std::shared_ptr<EncodingTask>& t) { return static_cast<const MorseOpcodeUop*>(t->uop.get()); };
    auto ofRef = [](const MorseUopRef& r) { return static_cast<const MorseOpcodeUop*>(r.get()); };
    std::set<uint64_t> sent;
    bool inEncoded = false, inEnqueued = false, inPending = false;
    // The search starts one character early because the last unchanged one is the anchor for the
    // insertion. When "CQ" grows to "CQ K" there is no old uop at index 2, and only the Q can show
    // whether the opcode is still queued.
    const uint64_t first = uint64_t(std::max<qsizetype>(p, 1) - 1);
    for (uint64_t i = first; i < uopCount; ++i) {
        const MorseOpcodeUop* u = before[i].get();
        if (long e = indexIn(encodedOrder, u, plain); e >= 0) {
            inEncoded = true;
            if (debug)
                qCInfo(lcAudio, "Found uOp %s at encoded index %ld", qUtf8Printable(u->description()), e);
        } else if (long q = indexIn(m_enqueued, u, ofTask); q >= 0) {
            inEnqueued = true;
            if (debug)
                qCInfo(lcAudio, "Found uOp %s in enqueued index %ld", qUtf8Printable(u->description()), q);
        } else if (long r = indexIn(m_pending, u, ofRef); r >= 0) {
            inPending = true;
            if (debug)
                qCInfo(lcAudio, "Found uOp %s at pending index %ld", qUtf8Printable(u->description()), r);
        } else {
            if (debug)
                qCInfo(lcAudio, "Unable to find uOp %s as encoded or pending", qUtf8Printable(u->description()));
            // In none of the queues means the uop has been played or is playing now.
            sent.insert(i);
        }
    }
    // Once the first differing character has gone out, the whole change is refused and the opcode
    // keeps its old text. Pure additions pass, since their p equals the uop count and is not in
    // the set.
    if (sent.contains(uint64_t(p)) && uint64_t(p) < uopCount) {
        if (debug)
            qCInfo(lcAudio, "All text to be replaced has already been sent for %s", qUtf8Printable(opcode->description()));
        return false;
    }
    std::set<uint64_t> indices;
    // The longer length covers both growth and shrinkage. "CQ DE" to "CQ TEST" gives indices 3 to
    // 6; "CQ DE" to "CQ" gives 2 to 4, all of them removals, and then nothing is inserted below.
    const uint64_t end = std::max<uint64_t>(uopCount, uint64_t(text.size()));
    for (uint64_t i = uint64_t(p); i < end; ++i)
        if (!sent.contains(i))
            indices.insert(i);
    const std::vector<MorseUopRef> replacedRefs = opcode->setText(text, indices);
    std::set<const MorseOpcodeUop*> replaced;
    for (const MorseUopRef& r : replacedRefs)
        replaced.insert(r.get());
    std::vector<MorseUopRef> inserted;
    if (!indices.empty()) {
        const std::vector<MorseUopRef> after = opcode->uops();
        for (size_t i = *indices.begin(); i < after.size(); ++i)
            inserted.push_back(after[i]);
    }
    auto keep = [&replaced](const MorseUopRef& u) { return !replaced.contains(u.get()); };

    // The place of the first replaced uop in a list of uops, counted without the replaced ones:
    // right after character p - 1 when that is still there, else where the first of the
    // opcode's uops from character p on stood.
    auto insertionPoint = [&](const std::vector<const MorseOpcodeUop*>& order) -> size_t {
        // With X, Q, D, E queued and D and E replaced, the kept order is X, Q and the answer is 2,
        // right after Q. If Q has already been played and the order is D, E, Y, the search for D
        // gives 0, ahead of Y.
        std::vector<const MorseOpcodeUop*> keptOrder;
        for (const MorseOpcodeUop* u : order)
            if (!replaced.contains(u))
                keptOrder.push_back(u);
        if (p >= 1 && uint64_t(p - 1) < uopCount) {
            const MorseOpcodeUop* previous = before[size_t(p - 1)].get();
            for (size_t i = 0; i < keptOrder.size(); ++i)
                if (keptOrder[i] == previous)
                    return i + 1;
        }
        for (uint64_t c = uint64_t(p); c < uopCount; ++c) {
            const MorseOpcodeUop* u = before[c].get();
            size_t keptBefore = 0;
            for (const MorseOpcodeUop* o : order) {
                if (o == u)
                    return keptBefore;
                if (!replaced.contains(o))
                    ++keptBefore;
            }
        }
        return keptOrder.size();
    };

    const bool anyQueued = inEncoded || inEnqueued || inPending;
    // The opcode's last character is sounding and nothing more of it is queued, so the added text
    // goes to the very front, before any other opcode can start. If the opcode has finished
    // altogether, the addition joins the back of the queue like new text.
    if (!anyQueued && activeParent == opcode.get()) {
        rebuildLocked(inserted, keep, 0);
    } else if (!anyQueued) {
        enqueueUops(inserted);
    } else if (inPending && !inEncoded && !inEnqueued) {
        std::vector<const MorseOpcodeUop*> order;
        for (const MorseUopRef& u : m_pending)
            order.push_back(u.get());
        // The position must be worked out while the replaced uops are still in the list, because
        // they may mark the place. It is counted without them, so it fits the list after the
        // erase.
        const size_t at = insertionPoint(order);
        std::erase_if(m_pending, [&](const MorseUopRef& u) { return replaced.contains(u.get()); });
        m_pending.insert(m_pending.begin() + ptrdiff_t(std::min(at, m_pending.size())), inserted.begin(),
                         inserted.end());
        signalPending(inserted.size());
    } else {
        // Joined in the same order in which rebuildLocked() collects its uops, so that the index
        // means the same place there.
        std::vector<const MorseOpcodeUop*> order = encodedOrder;
        for (const auto& task : m_enqueued)
            order.push_back(task->uop.get());
        for (const MorseUopRef& u : m_pending)
            order.push_back(u.get());
        rebuildLocked(inserted, keep, insertionPoint(order));
    }
    return false;
}

// ---- Render --------------------------------------------------------------------------------

void MorseSource::finishActive(BusInfo& bus, bool cancelled)
{
    KeyingEvent e;
    e.kind = KeyingEvent::Finish;
    e.character = bus.activeUop->character();
    // Only the opcode's last uop carries the completion: a five-letter text played to the end
    // reports five sent characters and one completion.
    const bool last = bus.activeUop->isLastUop();
    if (cancelled) {
        e.flags = kFlagsCancelled;
        e.complete = last;
    } else {
        e.sentCharacter = bus.activeUop->type() == MorseOpcode::Text;
        bool waiting;
        {
            std::lock_guard busLock(m_busMonitor);
            waiting = !bus.encoded.empty();
        }
        e.flags = waiting ? kFlagsMoreWaiting : kFlagsDone;
        e.complete = last;
    }
    // Uop and samples travel with the event, so their last references are let go in drainEvents()
    // and not on the render thread. The character and last-uop flag are read above because the
    // pointer is empty after this.
    e.uop = std::move(bus.activeUop);
    e.samples = std::move(bus.activeSamples);
    bus.events.push(std::move(e)); // a slot was kept free when the uop started
    bus.activeUop = nullptr;
    bus.activeCount = 0;
    bus.activeSampleOffset = 0;
    bus.activeParent.store(nullptr);
}

bool MorseSource::render(uint32_t&, const AudioTimeStamp&, uint32_t frames, uint32_t outputBus, AudioBufferList& output)
{
    // The frame limit protects the scratch buffer, which holds just m_maximumFramesToRender
    // samples.
    if (outputBus >= kBusCount || output.numberBuffers == 0 || frames > m_maximumFramesToRender)
        return false;
    if (frames == 0)
        return true;
    BusInfo& b = m_buses[outputBus];
    float* out = output.buffers[0].data ? output.buffers[0].data : b.scratch.data();
    output.buffers[0].data = out;
    uint32_t written = 0;
    for (;;) {
        if (!b.activeUop && !b.stopAfterActiveUop.load() && !b.stopAtNextSilence.load()) {
            b.activeSampleOffset = 0;
            std::lock_guard busLock(m_busMonitor);
            // Two free event slots: the start now and the finish later.
            if (!b.encoded.empty() && b.events.freeSlots() >= 2) {
                EncodedEntry entry = b.encoded.takeFront();
                b.activeUop = std::move(entry.uop);
                b.activeSamples = std::move(entry.samples);
                // Without samples the count is 0, so the uop starts and finishes within the same
                // call and takes up no playing time; the null sample pointer is not read.
                b.activeCount = b.activeSamples ? b.activeSamples->size() : 0;
                b.activeParent.store(b.activeUop->parent());
                if (b.activeUop->isFirstUop()) {
                    KeyingEvent e;
                    e.kind = KeyingEvent::Start;
                    e.uop = b.activeUop;
                    b.events.push(std::move(e));
                }
            }
        }
        if (!b.activeUop) {
            std::fill(out + written, out + frames, 0.0f);
            // The bus is silent already, so a stop request has been met. Left set, it would keep
            // the next uop from starting.
            b.stopAtNextSilence.store(false);
            break;
        }
        const float* samples = b.activeSamples ? b.activeSamples->data() : nullptr;
        bool ended = false;
        while (written < frames) {
            if (b.activeSampleOffset >= b.activeCount) {
                finishActive(b, false);
                ended = true;
                break;
            }
            const float x = samples[b.activeSampleOffset++];
            out[written] = x;
            // Silence is judged by the mean size of the last 8 samples, since a single sample near
            // zero may just be the tone crossing it. Seven zeros and one 0.0001 average 0.0000125,
            // still above the limit. The window carries over from one uop to the next.
            b.silenceMA[b.silenceMAIndex] = std::fabs(x);
            b.silenceMAIndex = (b.silenceMAIndex + 1) % 8;
            b.silenceMACount = std::min<uint64_t>(b.silenceMACount + 1, 8);
            bool silent = false;
            if (b.silenceMACount == 8) {
                float sum = 0;
                for (float m : b.silenceMA)
                    sum += m;
                silent = sum / 8.0f <= 1e-5f;
            }
            ++written;
            if (b.stopAtNextSilence.load() && silent) {
                finishActive(b, true);
                b.stopAtNextSilence.store(false);
                ended = true;
                break;
            }
        }
        // A uop that fills the buffer with its last sample is not finished yet. With 512 frames
        // and 512 samples the loop leaves here, and the next call finds the offset at the end and
        // sends the Finish event.
        if (written == frames && !ended)
            break;
        if (written == frames) {
            // The uop ended exactly at the end of the buffer: the next starts in the next call.
            break;
        }
    }
    // The signal is mono; a second buffer gets a copy, if the host supplied memory for it.
    if (output.numberBuffers == 2) {
        float* right = output.buffers[1].data ? output.buffers[1].data : nullptr;
        if (right)
            std::copy_n(out, frames, right);
    }
    return true;
}

// ---- Events --------------------------------------------------------------------------------

size_t MorseSource::drainEvents()
{
    // Held over all the deliveries, so when another thread returns from setDelegate(), the former
    // delegate gets no more calls from here. Without a delegate the rings are emptied all the
    // same.
    std::lock_guard lock(m_delegateMutex);
    const std::shared_ptr<MorseSourceDelegate> delegate = m_delegate.lock();
    const bool debug = m_debugCallbacks.load();
    size_t delivered = 0;
    KeyingEvent e;
    for (BusInfo& bus : m_buses) {
        while (bus.events.pop(e)) {
            const MorseOpcodeRef opcode = e.uop->parentRef();
            if (e.kind == KeyingEvent::Start) {
                if (debug)
                    qCInfo(lcAudio, "%s: startOpcode(bus=%ld, delegate=%p): %s", qUtf8Printable(m_identifier),
                           long(bus.busNumber), static_cast<void*>(delegate.get()), qUtf8Printable(e.uop->description()));
                if (delegate) {
                    delegate->operationStarted(*this, opcode, bus.busNumber);
                    ++delivered;
                }
            } else if (e.kind == KeyingEvent::Finish) {
                // The character is reported before the completion, so a delegate hears of the last
                // character while the opcode is still open. A text of one letter played to its end
                // makes three calls: started, sent, complete.
                if (e.sentCharacter) {
                    if (debug)
                        qCInfo(lcAudio, "%s: opcodeSentCharacter(bus=%ld, delegate=%p): %s",
                               qUtf8Printable(m_identifier), long(bus.busNumber), static_cast<void*>(delegate.get()),
                               qUtf8Printable(e.uop->description()));
                    if (delegate) {
                        delegate->operationSentCharacter(*this, opcode, e.character, bus.busNumber);
                        ++delivered;
                    }
                }
                if (debug)
                    qCInfo(lcAudio, "%s: completeOpcode(bus=%ld, flags=0x%lx, delegate=%p): %s",
                           qUtf8Printable(m_identifier), long(bus.busNumber), static_cast<unsigned long>(e.flags),
                           static_cast<void*>(delegate.get()), qUtf8Printable(e.uop->description()));
                if (e.complete && delegate) {
                    delegate->operationComplete(*this, opcode, e.flags, bus.busNumber);
                    ++delivered;
                }
            }
            e = KeyingEvent{}; // the uop and its samples are released here
        }
    }
    return delivered;
}
