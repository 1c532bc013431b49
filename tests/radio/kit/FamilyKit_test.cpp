#include "KitTestFamily.h"
#include "TranscriptKit.h"

#include "ui/radio/RadiosWindow.h"
#include "ui/radio/RadioTabView.h"

#include <gtest/gtest-spi.h>
#include <QMenu>
#include <QSerialPort>
#include <QToolButton>

using namespace radiotest;
using namespace radiokit;

namespace {

QString transcriptPath(const QString& model)
{
    return QStringLiteral(QL_TEST_SOURCE_DIR "/radio/kit/transcripts/%1.txt").arg(model);
}

struct KitFixture : HubFixture {
    KitFamilyScope family;
    LoopbackOnlyConnector loopback;

    void SetUp() override
    {
        HubFixture::SetUp();
        defaults().setInteger("RadioConfiguration", 0);
    }
    void perform(const QString& line)
    {
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.value(0) == QLatin1String("tune")) {
            const quint64 hz = words.value(1).toULongLong();
            hub->radio(0)->changeReceiveFrequency(hz, hz, QStringLiteral("CW"));
        } else if (words.value(0) == QLatin1String("focus")) {
            hub->radio(0)->transmitFocusDidChange(words.value(1).toInt());
        } else {
            ADD_FAILURE() << "unknown do line: " << line.toStdString();
        }
    }
    void enableSerial(const QString& model, PtyPeer& pty)
    {
        defaults().setString("Radio1PortName", pty.path()); // named by its path
        defaults().setInteger("Radio1ConnectionType", 0);
        defaults().setString("Radio1TypeName", model);
        defaults().setBool("Radio1IsEnabled", true);
    }
    void enableTcp(const QString& model, quint16 port, int connectionType = 1)
    {
        defaults().setString(model + " 1 TCPIP", "127.0.0.1");
        defaults().setInteger(model + " 1 TCPPort", port);
        defaults().setInteger("Radio1ConnectionType", connectionType);
        defaults().setString("Radio1TypeName", model);
        defaults().setBool("Radio1IsEnabled", true);
    }
    QStringList replay(const QString& model, Peer& peer, bool split)
    {
        Runner runner{*this, peer, profile.clock(), split, [this](const QString& l) { perform(l); }};
        return runner.run(Transcript::load(transcriptPath(model)));
    }
};

} // namespace

// Every model of the kit's families, text and binary, plays its transcript over a pty pair,
// whole and split at every byte, and over loopback TCP.
TEST_F(KitFixture, EveryModelPlaysItsTranscriptOverSerialAndTcp)
{
    for (const RadioModel& row : allKitRows()) {
        for (const char* path : {"serial", "serial split", "tcp"}) {
            SCOPED_TRACE(row.name.toStdString() + " over " + path);
            defaults().setBool("Radio1IsEnabled", false);
            drainEvents();
            links.calls.clear();
            QStringList faults;
            if (QByteArray(path).startsWith("serial")) {
                PtyTranscriptPeer peer;
                ASSERT_TRUE(peer.ready());
                enableSerial(row.name, peer.pty);
                ASSERT_TRUE(hub->radioIsEnabled(0));
                faults = replay(row.name, peer, QByteArray(path).contains("split"));
                defaults().setBool("Radio1IsEnabled", false);
                drainEvents();
            } else {
                TcpTranscriptPeer peer;
                enableTcp(row.name, peer.port());
                ASSERT_TRUE(peer.ready());
                faults = replay(row.name, peer, false);
                EXPECT_EQ(peer.connections, 1);
                defaults().setBool("Radio1IsEnabled", false);
                drainEvents();
            }
            EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        }
    }
}

// The row's line settings reach the port; its polls go out 0, 1, 2, 0 at its interval.
TEST_F(KitFixture, TheSerialBaseAppliesTheRow)
{
    struct Case {
        const char* model;
        qint32 baud;
        QSerialPort::StopBits stop;
        const char* text;
    };
    for (const Case& c : {Case{"TEST-1", 38400, QSerialPort::OneStop, "38400 8N1"},
                          Case{"TEST-2", 4800, QSerialPort::TwoStop, "4800 8N2"},
                          Case{"TEST-B1", 9600, QSerialPort::TwoStop, "9600 8N2"}}) {
        SCOPED_TRACE(c.model);
        PtyPeer pty;
        enableSerial(c.model, pty);
        ASSERT_TRUE(waitUntil([&] { return pty.received().size() >= 4; }));
        SerialPort* port = registry->portForPath(pty.path());
        ASSERT_TRUE(port && port->device());
        QSerialPort* device = port->device();
        EXPECT_EQ(device->baudRate(), c.baud);
        EXPECT_EQ(device->dataBits(), QSerialPort::Data8);
        EXPECT_EQ(device->parity(), QSerialPort::NoParity);
        EXPECT_EQ(device->stopBits(), c.stop);
        EXPECT_EQ(device->flowControl(), QSerialPort::NoFlowControl);
        // What a pty cannot hold (the line signals) as the port was told it.
        const SerialLineSettings& told = port->settings();
        const SerialLineSettings& row = RadioTypes::model(c.model)->line;
        EXPECT_EQ(told.rts, row.rts);
        EXPECT_EQ(told.dtr, row.dtr);
        EXPECT_EQ(told.flowControl, row.flowControl);
        EXPECT_EQ(hub->radio(0)->connectionProperties(), c.text);
        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
    }

    PtyPeer pty;
    enableSerial("TEST-1", pty);
    ASSERT_EQ(pty.waitForBytes(7), QByteArray("AI0;FA;"));
    for (int i = 0; i < 3; ++i) {
        drainEvents();
        profile.clock().advance(0.5);
    }
    EXPECT_EQ(pty.waitForBytes(16), QByteArray("AI0;FA;FB;MD;FA;"));
}

// Capabilities come from the row: CW, VFO A up and down, 20 and 40 m and nothing else that
// a driver chooses (the hub sets the sub-receiver and diversity flags for every driver, and
// radio 1's VFO menu follows from the VFO step).
TEST_F(KitFixture, CapabilityFlagsAreReadFromTheRow)
{
    PtyPeer pty;
    enableSerial("TEST-1", pty);
    QStringList on;
    const QHash<QString, bool> caps = hub->capabilities(0);
    for (auto it = caps.begin(); it != caps.end(); ++it)
        if (it.value())
            on << it.key();
    on.sort();
    EXPECT_EQ(on, QStringList({"Has20", "Has40", "HasCWMode", "HasDiversity", "HasSubReceiver", "HasVfoAStep",
                               "HasVfoControls"}));
    Radio* r = hub->radio(0);
    EXPECT_TRUE(r->respondsTo(RadioOp::HasBand));
    EXPECT_TRUE(r->hasBand(20));
    EXPECT_FALSE(r->hasBand(80));
    EXPECT_FALSE(r->respondsTo(RadioOp::ChangeModeToSSB));
}

// A model added to the family shows in the type menu under its maker, and goes when the
// family goes; the base table stays as it was.
TEST(KitFamily, RowsJoinTheMenuUnderTheirMakerOnlyWhileRegistered)
{
    const auto leaves = [] {
        QStringList out;
        for (const RadioTypes::MenuGroup& g : RadioTypes::menuGroups())
            for (const QString& l : g.leaves)
                out << g.title + "/" + l;
        return out;
    };
    const QStringList before = leaves();
    {
        KitFamilyScope scope;
        const QStringList with = leaves();
        EXPECT_TRUE(with.contains("Kit/TEST-2"));
        EXPECT_LT(with.indexOf("Kit/TEST-1"), with.indexOf("Kit/TEST-2"));
        EXPECT_LT(with.indexOf("Kit/TEST-2"), with.indexOf("Kit/TEST-B1"));
        EXPECT_EQ(with.last(), "Other/Phantom");
        EXPECT_EQ(with.size(), before.size() + allKitRows().size());
        EXPECT_EQ(RadioTypes::transportsFor("TEST-2"), QStringList({"serial", "tcp"}));
    }
    EXPECT_EQ(leaves(), before);
}

// The Radios window's type menu shows the kit's models under their maker, in their places,
// from their rows alone.
TEST_F(KitFixture, TheRadiosWindowOffersEveryKitModelUnderItsMaker)
{
    RadiosWindow window(hub.get());
    QStringList kit;
    for (QAction* group : window.tab(0)->typeButton()->menu()->actions())
        if (group->menu() && group->text() == "Kit")
            for (QAction* leaf : group->menu()->actions())
                kit << leaf->text();
    QStringList rows;
    for (const RadioModel& row : allKitRows())
        rows << row.name;
    EXPECT_EQ(kit, rows);
}

// A transcript that the driver does not follow names the line that failed.
TEST_F(KitFixture, AMismatchNamesTheLine)
{
    PtyTranscriptPeer peer;
    enableSerial("TEST-1", peer.pty);
    Runner runner{*this, peer, profile.clock(), false, {}};
    const QStringList faults =
        runner.run(Transcript::parse("wrong.txt", "# opening\n> AI0;\n\n> FB;\n"));
    ASSERT_EQ(faults.size(), 1);
    EXPECT_TRUE(faults[0].startsWith("wrong.txt:4: the driver was to write \"FB;\"")) << faults[0].toStdString();
    EXPECT_EQ(Transcript::parse("bad.txt", "> ok;\nsend FA;\n").error, "bad.txt:2: cannot read \"send FA;\"");
    EXPECT_EQ(Transcript::parse("hex.txt", "< \\xFE\\xfd\\r").steps.value(0).bytes, QByteArray("\xFE\xFD\r"));
}

// ---- the network path ----

namespace {
// "K4 TCP" served by the kit's driver, so the network path runs against a loopback peer.
struct K4TcpScope : FamilyScope {
    K4TcpScope() : FamilyScope(family()) {}
    static RadioTypes::Family family()
    {
        RadioTypes::Family f;
        f.name = "ElecraftK4Tcp";
        f.factory = [](const RadioModel& m, const RadioTypes::RadioSlot& s) -> Radio* {
            return new KitTestRadio(m, s);
        };
        f.rows = RadioTypes::family(f.name)->rows; // the type is the family's row
        return f;
    }
};
} // namespace

TEST_F(KitFixture, K4TcpConnectsOverTheNetworkAndPlays)
{
    K4TcpScope k4;
    // Connection type 1, and an older profile's 0 for a type that offers only TCP.
    for (int stored : {1, 0}) {
        SCOPED_TRACE(stored);
        TcpTranscriptPeer peer;
        enableTcp("K4 TCP", peer.port(), stored);
        ASSERT_TRUE(peer.ready());
        EXPECT_TRUE(hub->radio(0)->isTcp());
        EXPECT_EQ(hub->radio(0)->connectionProperties(), QStringLiteral("127.0.0.1:%1").arg(peer.port()));
        Runner runner{*this, peer, profile.clock(), false, [this](const QString& l) { perform(l); }};
        const QStringList faults = runner.run(Transcript::parse(
            "k4tcp", "> AI0;\n< FA00021025000;\nhear log.mainRx 21025000 0\ndo tune 21030000\n> FA00021030000;\n"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join("\n").toStdString();
        EXPECT_TRUE(hub->radioIsEnabled(0));
        EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join("|").toStdString();
        defaults().setBool("Radio1IsEnabled", false);
        drainEvents();
    }
}

TEST_F(KitFixture, AClosedPortIsACommunicationErrorAndDisablesTheRadio)
{
    K4TcpScope k4;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress("127.0.0.1"), 0));
        closedPort = probe.serverPort();
    }
    enableTcp("K4 TCP", closedPort);
    ASSERT_TRUE(waitUntil([&] { return !alertTexts().isEmpty(); }));
    EXPECT_EQ(alertTexts(), QStringList{"Radio 1 (K4 TCP) encountered a communication error."});
    EXPECT_FALSE(hub->radioIsEnabled(0));
}

// A network-only type whose family is not built reports so, over the network path even when
// the profile holds connection type 0.
TEST_F(KitFixture, AnUnbuiltTcpTypeTakesTheNetworkPathAndSaysSo)
{
    FamilyScope unbuilt(unbuiltTestFamily());
    defaults().setInteger("Radio1ConnectionType", 0);
    defaults().setString("Radio1PortName", "None");
    defaults().setString("Radio1TypeName", "TEST-U2");
    defaults().setBool("Radio1IsEnabled", true);
    ASSERT_TRUE(waitUntil([&] { return !alertTexts().isEmpty(); }));
    EXPECT_EQ(alertTexts(), QStringList{"Radio 1 (TEST-U2) encountered a communication error."});
    EXPECT_EQ(profile.alerts().alerts.value(0).informativeText,
              "The error was \"TEST-U2 control is not built yet\". Use Enable Radio in the Radios window to "
              "restore communication.");
}

TEST_F(KitFixture, TheLoopbackConnectorFailsATestThatReachesAnotherAddress)
{
    K4TcpScope k4;
    // The socket connects from its own thread; the attempt ends with the radio's error alert.
    static KitFixture* fixture = nullptr;
    fixture = this;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            defaults().setString("K4 TCP 1 TCPIP", "192.0.2.7");
            defaults().setInteger("K4 TCP 1 TCPPort", 9200);
            defaults().setInteger("Radio1ConnectionType", 1);
            defaults().setString("Radio1TypeName", "K4 TCP");
            defaults().setBool("Radio1IsEnabled", true);
            waitUntil([] { return !fixture->alertTexts().isEmpty(); });
        },
        "tests reach 127.0.0.1 only");
    EXPECT_EQ(loopback.requests(), QStringList{"192.0.2.7:9200"});
    EXPECT_TRUE(LoopbackOnlyConnector::allows("127.0.0.1"));
    EXPECT_FALSE(LoopbackOnlyConnector::allows("localhost"));
}
