// Every Elecraft model plays its transcript (typed from the radios' command tables) over a pty
// pair, whole and with the radio's bytes split at every offset.
#include "ElecraftTestSupport.h"
#include "kit/TranscriptKit.h"

using namespace elecrafttest;
using namespace radiokit;

namespace {

struct ElecraftTranscripts : ElecraftHub {
    // Words are read with value(), so a missing argument becomes an empty string and a missing
    // number 0: "tune 14025000" calls changeReceiveFrequency(14025000, 0, "").
    void perform(const QString& line)
    {
        const QStringList w = line.split(QLatin1Char(' '));
        Radio* r = hub->radio(0);
        if (w.value(0) == "tune")
            r->changeReceiveFrequency(w.value(1).toULongLong(), w.value(2).toULongLong(), w.value(3));
        else if (w.value(0) == "span")
            r->changeSpanMode(w.value(1).toInt());
        else
            ADD_FAILURE() << "unknown do line: " << line.toStdString();
    }
};

TEST_F(ElecraftTranscripts, EveryModelPlaysItsTranscript)
{
    for (const char* model : {"K3", "K3 + P3", "K3 Remote", "KX3", "KX2", "K2"}) {
        for (const bool split : {false, true}) {
            SCOPED_TRACE(std::string(model) + (split ? " split" : " whole"));
            // One fixture serves all twelve passes (six models, whole and split), so calls
            // recorded in the last pass must not carry into this one.
            links.calls.clear();
            PtyTranscriptPeer peer;
            // A failed ASSERT ends the whole test, leaving the remaining models unplayed;
            // transcript faults use EXPECT, so later passes still run.
            ASSERT_TRUE(peer.ready());
            enable(model, peer.pty);
            ASSERT_TRUE(hub->radioIsEnabled(0));
            Runner runner{*this, peer, profile.clock(), split, [this](const QString& l) { perform(l); }};
            DiagnosticCapture quiet; // "DV" replies are logged as unexpected
            const QStringList faults = runner.run(
                Transcript::load(QStringLiteral(QL_TEST_SOURCE_DIR "/radio/kit/transcripts/%1.txt").arg(model)));
            EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
            // The peer is destroyed when this pass ends, so the radio is disabled and pending
            // events run while its pty still exists.
            defaults().setBool("Radio1IsEnabled", false);
            drainEvents();
            // The next pass brings its own pty, so the old port is dropped before the registry
            // configures itself again.
            ports->ports.clear();
            registry->configureSerialPorts();
        }
    }
}

} // namespace
