// The binary Yaesu and Ten-Tec models play their transcripts (typed from the radios' command
// tables) through the hub over a pty pair, whole and with the radio's bytes split at every
// offset.
#include "ElecraftTestSupport.h"
#include "kit/TranscriptKit.h"

using namespace elecrafttest;
using namespace radiokit;

namespace {

// Adds nothing to the hub fixture; it only gives the test a suite name of its own.
struct OtherRadiosTranscripts : ElecraftHub {
};

TEST_F(OtherRadiosTranscripts, EveryModelPlaysItsTranscript)
{
    for (const char* model : {"FT-1000MP", "FT-1000D", "FT-847", "FT-857", "TenTec Omni VII", "TenTec Eagle",
                              "TenTec Omni VI"}) {
        for (const bool split : {false, true}) {
            SCOPED_TRACE(std::string(model) + (split ? " split" : " whole"));
            links.calls.clear();
            PtyTranscriptPeer peer;
            ASSERT_TRUE(peer.ready());
            enable(model, peer.pty);
            // A failed ASSERT leaves the whole test, so the models after this one are not played.
            // Faults in a transcript are only EXPECTed below, so the loop goes on.
            ASSERT_TRUE(hub->radioIsEnabled(0));
            // Runs the transcript's action lines: "tune 14025000 14026000 CW" becomes receive,
            // transmit and mode. A missing word reads as empty, so a frequency left out would be
            // tuned as 0.
            Runner runner{*this, peer, profile.clock(), split, [this](const QString& line) {
                              const QStringList w = line.split(QLatin1Char(' '));
                              if (w.value(0) == "tune")
                                  hub->radio(0)->changeReceiveFrequency(w.value(1).toULongLong(),
                                                                        w.value(2).toULongLong(), w.value(3));
                              else
                                  ADD_FAILURE() << "unknown do line: " << line.toStdString();
                          }};
            DiagnosticCapture quiet;
            const QStringList faults = runner.run(
                Transcript::load(QStringLiteral(QL_TEST_SOURCE_DIR "/radio/kit/transcripts/%1.txt").arg(model)));
            EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
            // The radio is switched off and events drained while this pass's peer still exists;
            // the port list is then emptied so the next pass starts without its pty.
            defaults().setBool("Radio1IsEnabled", false);
            drainEvents();
            ports->ports.clear();
            registry->configureSerialPorts();
        }
    }
}

} // namespace
