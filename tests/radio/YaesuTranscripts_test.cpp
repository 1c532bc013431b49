// Yaesu text CAT models play their transcripts (typed from the Parts' command tables) over a
// pty pair, whole and with the radio's bytes split at every offset.
#include "YaesuTestSupport.h"
#include "kit/TranscriptKit.h"

using namespace yaesutest;
using namespace radiokit;

namespace {

// Plays one transcript for each model, on a fresh pty peer, and fails on the faults that the
// runner returns. The runner hands action lines back to perform(), which turns them into hub or
// radio calls. One hub serves every round, so each must undo its own port setup.
struct YaesuTranscripts : elecrafttest::ElecraftHub {
    void perform(const QString& line)
    {
        const QStringList w = line.split(QLatin1Char(' '));
        Radio* r = hub->radio(0);
        // For example "tune 14025000 14026000 CW" gives receive, transmit and mode. A missing word
        // reads as an empty string, so a missing number becomes 0.
        if (w.value(0) == "tune")
            r->changeReceiveFrequency(w.value(1).toULongLong(), w.value(2).toULongLong(), w.value(3));
        else if (w.value(0) == "band")
            hub->changeBandTo(w.value(1).toInt(), std::nullopt);
        else
            ADD_FAILURE() << "unknown do line: " << line.toStdString();
    }
};

TEST_F(YaesuTranscripts, EachCuttingSchemePlaysItsTranscript)
{
    for (const char* model : {"FTdx101D", "FT-2000", "FT-891", "FTdx-3000"}) {
        for (const bool split : {false, true}) {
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
            // The radio goes off and pending events run while this round's peer still exists; only
            // then is the port list emptied.
            defaults().setBool("Radio1IsEnabled", false);
            drainEvents();
            ports->ports.clear();
            registry->configureSerialPorts();
        }
    }
}

} // namespace
