// The Morse source: queues, keying events per bus, cancel, parameter changes and typeahead.
#include "AudioTestSupport.h"
#include "audio/dsp/HfChannel.h"
#include "audio/dsp/MorseSource.h"
#include "support/DiagnosticCapture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace audiotest;

namespace {

using Events = std::vector<std::string>;

struct SourceFixture {
    MorseSource source;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    SourceFixture(uint64_t wpm = 40, uint64_t pitch = 400)
    {
        source.setDelegate(delegate);
        source.setWpm(wpm);
        source.setPitch(pitch);
    }
    MorseOpcodeRef send(const QString& text)
    {
        MorseOpcodeRef op = MorseOpcode::opcodeWithText(text);
        source.enqueueOp(op);
        return op;
    }
    // Renders bus `bus` 64 frames at a time until `done` says so (at most `limit` frames).
    std::vector<float> renderUntil(const std::function<bool()>& done, size_t limit = 16000 * 30, uint32_t bus = 0)
    {
        std::vector<float> out;
        while (!done() && out.size() < limit) {
            const std::vector<float> block = renderSource(source, 64, bus);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }
    bool saw(const std::string& event) const
    {
        return std::find(delegate->events.begin(), delegate->events.end(), event) != delegate->events.end();
    }
    Events textEvents() const // without the parameter opcodes
    {
        Events e;
        for (const std::string& s : delegate->events)
            if (s.find("#3") == std::string::npos)
                e.push_back(s);
        return e;
    }
};

TEST(MorseSource, NewUnitRendersSilenceAfterItsParameterUop)
{
    MorseSource source;
    auto delegate = std::make_shared<RecordingDelegate>();
    source.setDelegate(delegate);
    const std::vector<float> out = renderSource(source, 1024);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(delegate->events, (Events{"start #3 0", "end #3 0 0"}));
    ASSERT_TRUE(source.encoder().currentAudioParams());
    EXPECT_EQ(source.encoder().currentAudioParams()->wpm, 18u);
    EXPECT_EQ(source.encoder().currentAudioParams()->pitch, 400u);
    EXPECT_EQ(source.encoder().currentAudioParams()->amplitude, 1.0f);
    EXPECT_EQ(source.encoder().hfPath().model()->name(), QStringLiteral("Direct Path"));
}

TEST(MorseSource, OneStartACharacterEachAndOneEndPerEnabledBus)
{
    struct Case {
        std::vector<uint32_t> buses;
        bool more; // another opcode is encoded behind
    };
    for (const Case& c : {Case{{0}, false}, Case{{0}, true}, Case{{0, 1}, false}, Case{{0, 1}, true}}) {
        SourceFixture f;
        for (uint32_t b : c.buses)
            f.source.setBusEnabled(b, true);
        f.send(QStringLiteral("ABC"));
        if (c.more)
            f.send(QStringLiteral("E"));
        f.source.waitUntilEncoded();
        for (uint32_t b : c.buses) {
            f.delegate->events.clear();
            f.renderUntil([&] { return f.saw("end ABC 0 " + std::to_string(b)) || f.saw("end ABC 2 " + std::to_string(b)); },
                          16000 * 10, b);
            const std::string bus = " " + std::to_string(b);
            Events got = f.textEvents();
            got.resize(std::min<size_t>(got.size(), 5)); // the next opcode may start in the same call
            EXPECT_EQ(got, (Events{"start ABC" + bus, "char A" + bus, "char B" + bus, "char C" + bus,
                                              "end ABC " + std::string(c.more ? "2" : "0") + bus}))
                << "bus " << b;
        }
    }
}

TEST(MorseSource, CancelInADashLetsItFinishAndEndsAtTheSilence)
{
    SourceFixture f(12); // a unit is 1600 samples, the dash 4800
    const MorseOpcodeRef dash = f.send(QStringLiteral("T"));
    f.send(QStringLiteral("EEE"));
    f.source.waitUntilEncoded();
    const MorseSamples samples = dash->uops()[0]->samples();
    ASSERT_TRUE(samples);
    // The dash starts at once (the parameter uop has no samples); cancel 640 samples in.
    std::vector<float> out = renderSource(f.source, 640);
    ASSERT_TRUE(f.saw("start T 0"));
    f.source.cancel();
    const std::vector<float> rest = f.renderUntil([&] { return f.saw("end T 1 0"); }, 16000 * 5);
    ASSERT_TRUE(f.saw("end T 1 0"));
    out.insert(out.end(), rest.begin(), rest.end());
    // Where the silence detector fires: the first sample after 640 ending 8 quiet samples.
    size_t stop = 0;
    for (size_t i = 640; i < samples->size(); ++i) {
        float sum = 0;
        for (size_t k = 0; k < 8; ++k)
            sum += std::fabs((*samples)[i - k]);
        if (sum / 8 <= 1e-5f) {
            stop = i;
            break;
        }
    }
    EXPECT_GT(stop, 4800u);                     // the dash went on to its end
    EXPECT_LT(stop, samples->size() - 1600);    // and the character's silence was cut short
    ASSERT_GT(out.size(), stop);
    for (size_t i = 0; i <= stop; ++i)
        ASSERT_EQ(out[i], (*samples)[i]) << i;
    for (size_t i = stop + 1; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    const std::vector<float> after = renderSource(f.source, 16000);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return v == 0.0f; }));
    EXPECT_FALSE(f.saw("start EEE 0")); // nothing queued plays afterwards
    EXPECT_FALSE(f.source.hasPendingOps());
}

TEST(MorseSource, SameSpeedQueuesNothingNewSpeedRendersAgain)
{
    SourceFixture f(18);
    const MorseOpcodeRef e = f.send(QStringLiteral("E"));
    f.source.waitUntilEncoded();
    EXPECT_EQ(e->uops()[0]->sampleCount(), 4u * 1066);
    const size_t encoded = f.source.encodedCount(0);
    f.source.setWpm(18);
    EXPECT_EQ(f.source.pendingCount(), 0u);
    EXPECT_EQ(f.source.encodedCount(0), encoded);
    f.source.setWpm(25);
    f.source.waitUntilEncoded();
    EXPECT_EQ(e->uops()[0]->sampleCount(), 4u * 768);
    EXPECT_FALSE(f.source.hasPendingOpsOfType({MorseOpcode::Delay}));
    EXPECT_TRUE(f.source.hasPendingOpsOfType({MorseOpcode::AudioParams}));
    // One parameter uop, placed first, then the text.
    f.renderUntil([&] { return f.saw("end E 0 0"); });
    std::vector<std::string> kinds;
    for (const std::string& s : f.delegate->events)
        if (s.rfind("start", 0) == 0)
            kinds.push_back(s);
    EXPECT_EQ(kinds, (Events{"start #3 0", "start E 0"}));
}

TEST(MorseSource, ReplacingText)
{
    // Same text: yes, and nothing changes.
    {
        SourceFixture f;
        const MorseOpcodeRef op = f.send(QStringLiteral("ABC"));
        EXPECT_TRUE(f.source.replaceTextOpcode(op, QStringLiteral("ABC")));
        EXPECT_EQ(op->text(), QStringLiteral("ABC"));
    }
    // A character already sent: no, and nothing changes.
    {
        SourceFixture f;
        const MorseOpcodeRef op = f.send(QStringLiteral("ABC"));
        f.renderUntil([&] { return f.saw("char A 0"); });
        EXPECT_FALSE(f.source.replaceTextOpcode(op, QStringLiteral("XBC")));
        EXPECT_EQ(op->text(), QStringLiteral("ABC"));
        f.renderUntil([&] { return f.saw("end ABC 0 0"); });
        EXPECT_EQ(f.textEvents(), (Events{"start ABC 0", "char A 0", "char B 0", "char C 0", "end ABC 0 0"}));
    }
    // A new last character follows the one playing.
    {
        SourceFixture f;
        const MorseOpcodeRef op = f.send(QStringLiteral("ABC"));
        f.send(QStringLiteral("E"));
        f.renderUntil([&] { return f.saw("char A 0"); }); // B is playing, C waits
        EXPECT_FALSE(f.source.replaceTextOpcode(op, QStringLiteral("ABD")));
        EXPECT_EQ(op->text(), QStringLiteral("ABD"));
        f.renderUntil([&] { return f.saw("end E 0 0"); });
        EXPECT_EQ(f.textEvents(), (Events{"start ABC 0", "char A 0", "char B 0", "char D 0", "end ABD 2 0",
                                          "start E 0", "char E 0", "end E 0 0"}));
    }
    // The last character replaced while it plays: the new one comes after it.
    {
        SourceFixture f;
        const MorseOpcodeRef op = f.send(QStringLiteral("AB"));
        f.renderUntil([&] { return f.saw("char A 0"); }); // B, the last, is playing
        EXPECT_FALSE(f.source.replaceTextOpcode(op, QStringLiteral("ABK")));
        f.renderUntil([&] { return f.saw("char K 0"); });
        EXPECT_EQ(f.textEvents(), (Events{"start AB 0", "char A 0", "char B 0", "char K 0", "end ABK 0 0"}));
    }
    // Corrected before anything played: the whole new text plays, in order.
    {
        SourceFixture f;
        const MorseOpcodeRef op = f.send(QStringLiteral("ABC"));
        f.send(QStringLiteral("E"));
        EXPECT_FALSE(f.source.replaceTextOpcode(op, QStringLiteral("ABXY")));
        f.renderUntil([&] { return f.saw("end E 0 0"); });
        EXPECT_EQ(f.textEvents(), (Events{"start ABXY 0", "char A 0", "char B 0", "char X 0", "char Y 0",
                                          "end ABXY 2 0", "start E 0", "char E 0", "end E 0 0"}));
    }
}

TEST(MorseSource, WhatFollowsAnInterruptionSoundsTheSameHoweverFarTheEncodingHadGot)
{
    // The encoder carries its oscillator phase and key-click filter from one character to the
    // next, so the sound after a cancel, a speed change or a corrected text depends on what it
    // had encoded by then. Interrupted at once (before the encoding strand can have finished)
    // or once everything is encoded, the same calls must give the same samples. 27 wpm and
    // 700 Hz: a unit (711 samples) is no whole number of cycles, so a character more or less
    // moves the phase.
    struct Case {
        const char* name;
        std::function<void(SourceFixture&, const MorseOpcodeRef&)> interrupt;
    };
    const Case cases[] = {
        {"cancel", [](SourceFixture& f, const MorseOpcodeRef&) { f.source.cancel(); }},
        {"speed", [](SourceFixture& f, const MorseOpcodeRef&) { f.source.setWpm(31); }},
        {"text", [](SourceFixture& f, const MorseOpcodeRef& op) {
             f.source.replaceTextOpcode(op, QStringLiteral("PARIS PARIS PARIS PARIX"));
         }},
    };
    const QString interrupted = QStringLiteral("PARIS PARIS PARIS PARIS");
    for (const Case& c : cases) {
        auto play = [&](bool settledFirst) {
            SourceFixture f(27, 700);
            f.source.waitUntilEncoded();
            const MorseOpcodeRef op = f.send(interrupted);
            if (settledFirst)
                f.source.waitUntilEncoded();
            c.interrupt(f, op);
            f.send(QStringLiteral("TEST"));
            std::vector<float> out = f.renderUntil([&] { return f.saw("end TEST 0 0"); });
            return std::make_pair(out, f.textEvents());
        };
        const auto settled = play(true);
        ASSERT_TRUE(std::any_of(settled.first.begin(), settled.first.end(), [](float v) { return v != 0.0f; }))
            << c.name;
        for (int run = 0; run < 3; ++run) {
            const auto atOnce = play(false);
            EXPECT_EQ(atOnce.second, settled.second) << c.name << " run " << run;
            ASSERT_EQ(atOnce.first.size(), settled.first.size()) << c.name << " run " << run;
            size_t firstDiff = 0;
            while (firstDiff < settled.first.size() && atOnce.first[firstDiff] == settled.first[firstDiff])
                ++firstDiff;
            EXPECT_EQ(firstDiff, settled.first.size()) << c.name << " run " << run << ": first differing sample";
        }
    }
}

TEST(MorseSource, ParametersSoundTheSameSetTogetherOrOneByOneAtOnceOrAfterTheEncoding)
{
    // A change of parameters waits for the encoding only while more than parameter uops are
    // queued, and setAudioParamsAtOnce() takes all of them with one re-render only then. Given
    // together, one by one at once, or one by one once each is encoded, the same settings must
    // give the same samples and events, whatever the source held before. Models are made anew
    // for each run from fixed seeds (they fade, and their fading runs on); the last of a list
    // left out (-1) keeps the one before it, which must then be the one encoded.
    struct Before {
        const char* name;
        std::function<void(SourceFixture&)> make;
        bool atOnce; // whether setAudioParamsAtOnce() takes the settings
    };
    const Before befores[] = {
        {"new source", [](SourceFixture&) {}, true},
        {"parameters encoded",
         [](SourceFixture& f) {
             f.source.setWpm(25);
             f.source.waitUntilEncoded();
         },
         true},
        {"text queued", [](SourceFixture& f) { f.send(QStringLiteral("PARIS")); }, false},
        {"text encoded",
         [](SourceFixture& f) {
             f.send(QStringLiteral("PARIS"));
             f.source.waitUntilEncoded();
         },
         false},
        {"text played",
         [](SourceFixture& f) {
             f.send(QStringLiteral("E"));
             f.renderUntil([&] { return f.saw("end E 0 0"); });
         },
         true},
    };
    struct Settings {
        const char* name;
        uint64_t wpm;
        float amplitude;
        std::vector<long> models; // set in order; -1: none
    };
    const Settings settings[] = {
        {"fading model", 27, 0.6f, {9}},
        {"model withdrawn", 31, 0.8f, {12, -1}},
    };
    enum How { OneByOneSettled, OneByOneAtOnce, Together };
    const char* const howNames[] = {"one by one settled", "one by one at once", "together"};
    for (const Before& before : befores) {
        for (const Settings& set : settings) {
            auto play = [&](How how) {
                SourceFixture f(18, 400); // the defaults: nothing but the first parameter uop yet
                before.make(f);
                std::vector<std::shared_ptr<Model>> models;
                for (size_t i = 0; i < set.models.size(); ++i)
                    models.push_back(
                        set.models[i] < 0 ? nullptr : Model::modelForType(set.models[i], 1000 + uint32_t(i)));
                bool tookAtOnce = false;
                if (how == Together) {
                    MorseOpcodeAudioParams params = f.source.audioParams();
                    params.wpm = set.wpm;
                    params.amplitude = set.amplitude;
                    params.hfModel = models.back();
                    tookAtOnce = f.source.setAudioParamsAtOnce(params);
                    if (tookAtOnce) {
                        const MorseOpcodeAudioParams now = f.source.audioParams();
                        EXPECT_EQ(now.wpm, set.wpm);
                        EXPECT_EQ(now.amplitude, set.amplitude);
                        EXPECT_EQ(now.pitch, 400u);
                        EXPECT_EQ(now.hfModel, models.back());
                    }
                }
                if (!tookAtOnce) {
                    auto settle = [&] {
                        if (how == OneByOneSettled)
                            f.source.waitUntilEncoded();
                    };
                    f.source.setWpm(set.wpm);
                    settle();
                    f.source.setAmplitude(set.amplitude);
                    settle();
                    for (const std::shared_ptr<Model>& m : models) {
                        f.source.setPropagationModel(m);
                        settle();
                    }
                }
                f.send(QStringLiteral("TEST"));
                std::vector<float> out = f.renderUntil([&] { return f.saw("end TEST 0 0"); });
                return std::make_tuple(out, f.delegate->events, tookAtOnce);
            };
            const auto reference = play(OneByOneSettled);
            const std::string label = std::string(before.name) + ", " + set.name;
            ASSERT_TRUE(std::any_of(std::get<0>(reference).begin(), std::get<0>(reference).end(),
                                    [](float v) { return v != 0.0f; }))
                << label;
            for (How how : {OneByOneAtOnce, Together}) {
                for (int run = 0; run < 3; ++run) {
                    const auto got = play(how);
                    const std::string where = label + ", " + howNames[how] + ", run " + std::to_string(run);
                    if (how == Together) {
                        EXPECT_EQ(std::get<2>(got), before.atOnce && set.models.back() >= 0) << where;
                    }
                    EXPECT_EQ(std::get<1>(got), std::get<1>(reference)) << where;
                    const std::vector<float>& a = std::get<0>(got);
                    const std::vector<float>& b = std::get<0>(reference);
                    ASSERT_EQ(a.size(), b.size()) << where;
                    size_t firstDiff = 0;
                    while (firstDiff < b.size() && a[firstDiff] == b[firstDiff])
                        ++firstDiff;
                    EXPECT_EQ(firstDiff, b.size()) << where << ": first differing sample";
                }
            }
        }
    }
}

TEST(MorseSource, BusEnabledLaterPlaysOnlyLaterUops)
{
    SourceFixture f;
    f.send(QStringLiteral("E"));
    f.source.waitUntilEncoded();
    f.source.setBusEnabled(1, true);
    f.send(QStringLiteral("T"));
    f.source.waitUntilEncoded();
    f.renderUntil([&] { return f.saw("end T 0 1"); }, 16000 * 5, 1);
    EXPECT_EQ(f.textEvents(), (Events{"start T 1", "char T 1", "end T 0 1"}));
    f.delegate->events.clear();
    f.renderUntil([&] { return f.saw("end T 0 0"); }, 16000 * 5, 0);
    EXPECT_EQ(f.textEvents(), (Events{"start E 0", "char E 0", "end E 2 0", "start T 0", "char T 0", "end T 0 0"}));
    EXPECT_EQ(f.source.defaultBus(), 0u);
    f.source.setBusEnabled(0, false);
    EXPECT_EQ(f.source.defaultBus(), 1u);
}

TEST(MorseSource, LongTextHalfWithoutMorseKeysTheRestAndNamesEachRefusedCharacterOnce)
{
    DiagnosticCapture log;
    SourceFixture f(600);
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("E") + QChar(char16_t(0x0410 + i % 25)); // Cyrillic capitals
    const MorseOpcodeRef op = f.send(text);
    f.renderUntil([&] { return f.saw("end " + text.toStdString() + " 0 0"); }, 16000 * 60);
    ASSERT_TRUE(f.saw("end " + text.toStdString() + " 0 0"));
    size_t characters = 0, keyed = 0;
    for (const std::string& e : f.delegate->events)
        characters += e.rfind("char ", 0) == 0;
    for (const MorseUopRef& u : op->uops())
        keyed += u->sampleCount() > 0;
    EXPECT_EQ(characters, 10000u);
    EXPECT_EQ(keyed, 5000u);
    EXPECT_EQ(log.count(QStringLiteral("Invalid morse character")), 25);
}

TEST(MorseSource, ZeroWordsPerMinuteKeysAtOne)
{
    SourceFixture f(0);
    const MorseOpcodeRef op = f.send(QStringLiteral("E"));
    f.source.waitUntilEncoded();
    EXPECT_EQ(op->uops()[0]->sampleCount(), 4u * 19200);
}

TEST(MorseSource, QueuedAfterShutdownIsNeverEncoded)
{
    SourceFixture f;
    f.source.shutdown();
    const MorseOpcodeRef op = f.send(QStringLiteral("E"));
    f.source.waitUntilEncoded();
    EXPECT_EQ(op->uops()[0]->sampleCount(), 0u);
    const std::vector<float> out = renderSource(f.source, 2048);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

} // namespace
