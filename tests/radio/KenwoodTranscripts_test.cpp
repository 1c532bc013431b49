// The Kenwood-style models play their transcripts (typed from the protocol's command and reply
// tables) over a pty pair through the hub. The polled models and the RGO One and TX-500 also
// play them with the radio's bytes arriving one at a time; the auto-information models ask
// again for whatever a read has not yet reported, so theirs are played whole.
#include "KenwoodTestSupport.h"
#include "kit/TranscriptKit.h"

using namespace kenwoodtest;
using namespace radiokit;

namespace {

struct KenwoodTranscripts : ElecraftHub {
    void SetUp() override
    {
        ElecraftHub::SetUp();
        KenwoodGeneric::resetAccelerationCounters();
    }
    void perform(const QString& line)
    {
        const QStringList w = line.split(QLatin1Char(' '));
        Radio* r = hub->radio(0);
        if (w.value(0) == "tune")
            r->changeReceiveFrequency(w.value(1).toULongLong(), w.value(2).toULongLong(), w.value(3));
        else
            ADD_FAILURE() << "unknown do line: " << line.toStdString();
    }
};

TEST_F(KenwoodTranscripts, EveryModelPlaysItsTranscript)
{
    const std::pair<const char*, bool> models[] = {{"TS-480", true},   {"TS-2000", true}, {"TS-950SDX", true},
                                                   {"TS-590S", false}, {"TS-890S", false}, {"TS-990", false},
                                                   {"RGO One", true},  {"TX-500", true}};
    for (const auto& [model, alsoSplit] : models) {
        for (const bool split : {false, true}) {
            if (split && !alsoSplit)
                continue;
            SCOPED_TRACE(std::string(model) + (split ? " split" : " whole"));
            links.calls.clear();
            PtyTranscriptPeer peer;
            ASSERT_TRUE(peer.ready());
            enable(model, peer.pty);
            ASSERT_TRUE(hub->radioIsEnabled(0));
            Runner runner{*this, peer, profile.clock(), split, [this](const QString& l) { perform(l); }};
            const QStringList faults = runner.run(
                Transcript::load(QStringLiteral(QL_TEST_SOURCE_DIR "/radio/kit/transcripts/%1.txt").arg(model)));
            EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
            defaults().setBool("Radio1IsEnabled", false);
            drainEvents();
            ports->ports.clear();
            registry->configureSerialPorts();
        }
    }
}

} // namespace
