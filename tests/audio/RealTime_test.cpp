// A minute of the whole receive chain rendered on a watched render thread: twenty Morse
// sources (one of them the operator's, on the break-in bus), band noise, the mixer and the CW
// filter, while the test thread queues, corrects, cancels, retunes and drains events. The
// render thread must neither allocate nor free memory, and may take no lock but the Morse
// sources' bus monitors and the ring buffers'.
#include "AudioTestSupport.h"
#include "RenderGuard.h"
#include "audio/dsp/BandpassFilterUnit.h"
#include "audio/dsp/MorseSource.h"
#include "audio/dsp/NoiseGenerator.h"
#include "audio/dsp/QskAudioMixer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#if !defined(QL_RENDER_GUARD_HOOKS)
// Without a sanitizer's hooks the guard counts through the global allocation functions.
void* operator new(std::size_t n)
{
    renderguard::onMalloc(nullptr, n);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    renderguard::onFree(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    renderguard::onFree(p);
    std::free(p);
}
#endif

using namespace audiotest;

namespace {

TEST(RenderGuard, SeesAllocationsAndLocksOnTheGuardedThreadOnly)
{
    renderguard::install();
    renderguard::reset();
    ObservedMutex m("test lock");
    auto unguarded = std::make_unique<int>(1);
    { std::lock_guard lock(m); }
    std::thread t([&] {
        renderguard::Scope guard;
        auto p = std::make_unique<int>(2);
        std::lock_guard lock(m);
    });
    t.join();
    EXPECT_EQ(renderguard::g_allocations.load(), 1);
    EXPECT_EQ(renderguard::g_releases.load(), 1);
    EXPECT_EQ(renderguard::lockNames(), std::set<std::string>{"test lock"});
    ObservedLocks::setObserver(nullptr);
}

TEST(RealTime, AMinuteOfTheWholeChainWithoutAllocatingOrWaiting)
{
    renderguard::install();
    constexpr int kSources = 20;
    const char* calls[] = {"K1ABC", "W9XYZ", "DL1AA", "G4BBB", "JA1CCC", "VE3DDD", "OH2EEE", "PA0FFF",
                           "I2GGG", "F5HHH", "SP9III", "OK1JJJ", "HA5KKK", "YU1LLL", "LZ2MMM", "YO3NNN",
                           "UA3OOO", "EA4PPP", "CT1QQQ", "ON4RRR"};
    const long types[] = {17, 17, 17, 12, 17, 16, 17, 17, 9, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17};
    std::vector<std::unique_ptr<MorseSource>> sources;
    std::vector<MorseOpcodeRef> texts;
    for (int i = 0; i < kSources; ++i) {
        auto s = std::make_unique<MorseSource>();
        s->setWpm(28 + uint64_t(i % 8));
        s->setPitch(350 + uint64_t(i) * 15);
        s->setAmplitude(0.05f);
        s->setPropagationModel(Model::modelForType(types[i], uint32_t(1000 + i)));
        const MorseOpcodeRef op = MorseOpcode::opcodeWithText(QStringLiteral("CQ TEST %1").arg(QLatin1String(calls[i])));
        s->enqueueOp(op);
        texts.push_back(op);
        sources.push_back(std::move(s));
    }
    NoiseGenerator noise;
    QskAudioMixer mixer;
    for (auto& s : sources)
        mixer.setInput(uint32_t(mixer.nextAvailableBus()), {s.get(), 0});
    mixer.setInput(uint32_t(mixer.nextAvailableBus()), {&noise, 0});
    mixer.setTransmitBus(0); // the first source is the operator's own
    BandpassFilterUnit filter;
    filter.setInput({&mixer, 0});
    filter.setCenterFrequency(500);
    filter.setBandwidth(500);
    ASSERT_TRUE(mixer.allocateRenderResources());
    ASSERT_TRUE(filter.allocateRenderResources());
    for (auto& s : sources)
        s->waitUntilEncoded();

    renderguard::reset();
    std::atomic<bool> finished{false};
    std::vector<float> heard(16000 * 60);
    std::thread render([&] {
        renderguard::Scope guard;
        float left[512], right[512];
        for (size_t at = 0; at < heard.size(); at += 512) {
            float* d[2] = {left, right};
            AudioBufferList list = makeBufferList(d, 2, 512);
            uint32_t flags = 0;
            filter.render(flags, AudioTimeStamp{}, 512, 0, list);
            std::copy_n(left, 512, heard.begin() + ptrdiff_t(at));
        }
        finished.store(true);
    });
    // Meanwhile, everything the simulator does from its own threads.
    sources[0]->enqueueOp(MorseOpcode::opcodeWithText(QStringLiteral("TU")));
    sources[1]->replaceTextOpcode(texts[1], QStringLiteral("CQ TEST K1ABD"));
    sources[2]->setWpm(22);
    sources[3]->cancel();
    sources[4]->enqueueOp(MorseOpcode::opcodeWithDelay(0.3));
    sources[4]->enqueueOp(MorseOpcode::opcodeWithText(QStringLiteral("5NN")));
    sources[5]->setPitch(620);
    sources[6]->setBusEnabled(1, true);
    filter.setCenterFrequency(600);
    filter.setBandwidth(400);
    noise.setBandwidthHz(600);
    noise.setAmplitudePercent(2);
    mixer.setQskTail(0.05);
    mixer.setVolume(0.8f);
    while (!finished.load())
        for (auto& s : sources)
            s->drainEvents();
    render.join();
    const long allocations = renderguard::g_allocations.load();
    const long releases = renderguard::g_releases.load();
    const std::set<std::string> locks = renderguard::lockNames();
    ObservedLocks::setObserver(nullptr);
    for (auto& s : sources)
        s->drainEvents();

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(locks, (std::set<std::string>{"AudioRingBuffer", "MorseSource bus monitor"}));
    EXPECT_GT(power(heard, 16000, heard.size() - 16000), 0.0);
}

} // namespace
