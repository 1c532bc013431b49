// Every model of the type table plays its transcript (typed from the radios' command tables)
// through the hub: the driver its row builds, over a pty pair for a serial model or loopback
// TCP for a network one, with the radio's bytes also split one by one unless the transcript
// is to be played whole. A new model is one row in its family and one transcript. The
// simulated radio has no line, and the ICOM models wait for the ICOM radio driver.
#include "ElecraftTestSupport.h"
#include "kit/TranscriptKit.h"

#include "radio/families/ICOMFamily.h"
#include "radio/families/KenwoodGeneric.h"
#include "support/DiagnosticCapture.h"

using namespace elecrafttest;
using namespace radiokit;

namespace {

struct EveryModel : ElecraftHub {
    LoopbackOnlyConnector loopback;

    void SetUp() override
    {
        ElecraftHub::SetUp();
        KenwoodGeneric::resetAccelerationCounters();
        defaults().setBool("EnableK4Panadapter", false);
    }
    void perform(const QString& line)
    {
        const QStringList w = line.split(QLatin1Char(' '));
        Radio* r = hub->radio(0);
        const QString verb = w.value(0);
        if (verb == "tune")
            r->changeReceiveFrequency(w.value(1).toULongLong(), w.value(2).toULongLong(), w.value(3));
        else if (verb == "band")
            hub->changeBandTo(w.value(1).toInt(), std::nullopt);
        else if (verb == "span")
            r->changeSpanMode(w.value(1).toInt());
        else if (verb == "focus")
            r->transmitFocusDidChange(w.value(1).toInt());
        else if (verb == "stop")
            r->stopTransmitting();
        else
            ADD_FAILURE() << "unknown do line: " << line.toStdString();
    }
    void enableTcp(const QString& model, quint16 port)
    {
        defaults().setString(model + " 1 TCPIP", "127.0.0.1");
        defaults().setInteger(model + " 1 TCPPort", port);
        defaults().setInteger("Radio1ConnectionType", 1);
        defaults().setString("Radio1TypeName", model);
        defaults().setBool("Radio1IsEnabled", true);
    }
    QStringList play(const RadioModel& row, const Transcript& t, bool split)
    {
        QStringList faults;
        if (row.offers(QStringLiteral("serial"))) {
            PtyTranscriptPeer peer;
            if (!peer.ready())
                return {"no pty"};
            enable(row.name, peer.pty);
            if (!hub->radioIsEnabled(0))
                return {"not enabled"};
            Runner runner{*this, peer, profile.clock(), split, [this](const QString& l) { perform(l); }};
            faults = runner.run(t);
            defaults().setBool("Radio1IsEnabled", false);
            drainEvents();
        } else {
            TcpTranscriptPeer peer;
            enableTcp(row.name, peer.port());
            if (!peer.ready())
                return {"no connection"};
            Runner runner{*this, peer, profile.clock(), false, [this](const QString& l) { perform(l); }};
            faults = runner.run(t);
            defaults().setBool("Radio1IsEnabled", false);
            drainEvents();
        }
        return faults;
    }
};

TEST_F(EveryModel, EveryRowBuildsItsDriverAndPlaysItsTranscript)
{
    int played = 0;
    for (const RadioModel& row : RadioTypes::table()) {
        if (row.family == RadioTypes::phantomTypeName() || row.family == IcomFamily::familyName())
            continue;
        SCOPED_TRACE(row.name.toStdString());
        ASSERT_TRUE(RadioTypes::isBuilt(row.name));
        const Transcript t =
            Transcript::load(QStringLiteral(QL_TEST_SOURCE_DIR "/radio/kit/transcripts/%1.txt").arg(row.name));
        ASSERT_TRUE(t.error.isEmpty()) << t.error.toStdString();
        for (const bool split : {false, true}) {
            if (split && (t.whole || !row.offers(QStringLiteral("serial"))))
                continue;
            SCOPED_TRACE(split ? "split" : "whole");
            links.calls.clear();
            DiagnosticCapture quiet; // replies a driver does not know are logged
            const QStringList faults = play(row, t, split);
            EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        }
        ++played;
    }
    // 68 types: the simulated radio and the 23 ICOM types have none.
    EXPECT_EQ(played, 68 - 1 - 23);
}

} // namespace
