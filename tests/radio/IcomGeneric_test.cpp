// The CI-V serial driver over a pty pair, the test playing the radio on the bus: its address
// and line, the frames of a tune (typed from the CI-V command table), one command on the bus at
// a time, and the bus rules for broadcasts, collisions, blank memory and bad data.
#include "OtherRadiosSupport.h"

#include "radio/families/IcomGeneric.h"

#include <QRandomGenerator>

using namespace otherradios;

namespace {

const QList<QByteArray> kPollBodies{hex("03"), hex("2100"), hex("04"), hex("2101"), hex("2102"), hex("0F")};

struct Civ : PtyRadio {
    IcomGeneric* civ = nullptr;
    QStringList lines;

    void start(const QString& type = "IC-7300")
    {
        civ = adopt(new IcomGeneric(RadioTypes::RadioSlot{type, "Radio1PortName", 0, &log, 0}));
        civ->setDiagnostic([this](const QString& l) { lines << l; });
        ASSERT_TRUE(civ->transport()->isOpen());
        clear();
        log.calls.clear();
    }
    QByteArray frame(quint8 to, quint8 from, const char* body) const
    {
        return QByteArray::fromHex("FEFE") + char(to) + char(from) + hex(body) + char(0xFD);
    }
    QByteArray toRadio(const char* body) const { return frame(civ->radioAddress(), 0xAA, body); }
    QByteArray fromRadio(const char* body, quint8 to = 0xAA) const { return frame(to, civ->radioAddress(), body); }
    // The frames written since the last clear, polls left out.
    QList<QByteArray> commands()
    {
        QList<QByteArray> out;
        const QByteArray all = written();
        pty.clearReceived();
        qsizetype at = 0;
        while (at < all.size()) {
            const qsizetype end = all.indexOf(char(0xFD), at);
            if (end < 0)
                break;
            const QByteArray f = all.mid(at, end - at + 1);
            at = end + 1;
            if (!kPollBodies.contains(f.mid(4, f.size() - 5)))
                out << f;
        }
        return out;
    }
    // The radio answers "OK" to the command on the bus.
    void ok() { reply(fromRadio("FB")); }
};

TEST_F(Civ, AddressAndLineComeFromTheTypeName)
{
    struct Case {
        const char* type;
        quint8 address;
        qint32 baud;
        bool rts;
    };
    const Case cases[] = {
        {"IC-7300", 0x94, 19200, true},      {"IC-7610", 0x98, 115200, true}, {"IC-705", 0xA4, 9600, true},
        {"IC-9100", 0x7C, 19200, false},     {"IC-910H", 0x60, 19200, false}, {"IC-999 Unknown", 0x74, 19200, true},
        {"IC-756 Pro II", 0x64, 19200, true}, {"IC-756 ProII", 0x64, 19200, true},
        {"IC-756 Pro III", 0x6E, 19200, true}, {"IC-756 ProIII", 0x6E, 19200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        pty.clearReceived();
        start(c.type);
        EXPECT_EQ(civ->radioAddress(), c.address);
        ASSERT_TRUE(device());
        EXPECT_EQ(device()->baudRate(), c.baud);
        EXPECT_EQ(radioPort()->settings().rts, c.rts);
        EXPECT_EQ(civ->connectionProperties(), QString::asprintf("%d 8N1 civ:0x%02X", c.baud, c.address));
        // The first poll reads the frequency, addressed to the radio from AA.
        tick(0.032);
        EXPECT_TRUE(written().startsWith(toRadio("2100"))) << written().toHex(' ').toStdString();
        radio->disable();
    }
}

TEST_F(Civ, TuningSendsOneCommandAtATimeInTheTableOrder)
{
    start();
    // 500 Hz apart: the offset with RIT, then VFO A.
    civ->changeReceiveFrequency(14025000, 14025500, "");
    EXPECT_EQ(commands(), QList<QByteArray>{toRadio("2100000500")});
    ok();
    EXPECT_EQ(commands(), QList<QByteArray>{toRadio("210101")});
    ok();
    EXPECT_EQ(commands(), QList<QByteArray>{toRadio("0700")});
    // No reply at all: the next goes half a second later.
    tick(0.25);
    EXPECT_TRUE(commands().isEmpty());
    tick(0.26);
    EXPECT_EQ(commands(), QList<QByteArray>{toRadio("050050021400")});
    ok();
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_EQ(civ->queuedCommands(), 0);

    // 5 kHz apart: VFO B and split.
    civ->changeReceiveFrequency(14025000, 14030000, "CW");
    QList<QByteArray> sent;
    for (int i = 0; i < 10 && (civ->queuedCommands() > 0 || civ->isAwaitingReply()); ++i) {
        sent += commands();
        ok();
    }
    sent += commands();
    EXPECT_EQ(sent, (QList<QByteArray>{toRadio("2100000000"), toRadio("0701"), toRadio("050000031400"),
                                       toRadio("0700"), toRadio("050050021400"), toRadio("0F01"), toRadio("0603")}));
}

// Each queued command leaves in a write of its own, and only one is on the bus at a time.
TEST_F(Civ, EachCommandIsOneWrite)
{
    auto* r = adopt(new WriteRecorder<IcomGeneric>(RadioTypes::RadioSlot{"IC-7300", "Radio1PortName", 0, &log, 0}));
    civ = r;
    clear();
    r->writes.clear();
    r->changeReceiveFrequency(14025000, 14025000, "");
    EXPECT_EQ(r->writes, QList<QByteArray>{toRadio("2100000000")});
    ok();
    ok();
    EXPECT_EQ(r->writes, (QList<QByteArray>{toRadio("2100000000"), toRadio("0700"), toRadio("050050021400")}));
}

// On a one-wire bus every frame comes back as an echo: the echo does not end the command, the
// radio's answer does.
TEST_F(Civ, TheEchoOfACommandKeepsTheBusUntilTheRadioAnswers)
{
    start();
    civ->toggleSplit();
    civ->toggleRIT();
    EXPECT_EQ(commands(), QList<QByteArray>{toRadio("0F01")});
    reply(toRadio("0F01"));
    EXPECT_TRUE(civ->isAwaitingReply());
    EXPECT_TRUE(commands().isEmpty());
    ok();
    EXPECT_EQ(commands(), QList<QByteArray>{toRadio("210101")});
}

TEST_F(Civ, RepliesSetTheVfosModeOffsetAndSplit)
{
    start();
    reply(fromRadio("030050021400") + fromRadio("040301") + fromRadio("2100000500") + fromRadio("210101"), 3);
    EXPECT_EQ(civ->vfoA(), 14025000u);
    EXPECT_EQ(civ->offset(), 500);
    EXPECT_TRUE(civ->ritIsOn());
    EXPECT_EQ(log.calls, QStringList({"mode 3", "main 14025500", "tx 14025000 0 20"}));
    // After a command, a frequency read still moves the selected VFO (the operator's dial).
    civ->toggleRIT();
    ok();
    reply(fromRadio("030050020700"), 1);
    EXPECT_EQ(civ->vfoA(), 7025000u);
    EXPECT_EQ(log.calls.mid(3), QStringList({"main 7025500", "tx 7025000 20 40"}));
    commands();
    // Split reported at start-up selects VFO B, then A, once.
    reply(fromRadio("0F01"));
    EXPECT_TRUE(civ->splitIsOn());
    EXPECT_FALSE(civ->startup());
    EXPECT_EQ(commands().value(0), toRadio("0701"));
}

TEST_F(Civ, BusRulesForBroadcastsCollisionsBlankMemoryAndBadData)
{
    start();
    // A broadcast holds the polls for 16 ticks.
    reply(fromRadio("000050021400", 0x00), 1);
    EXPECT_EQ(civ->vfoA(), 14025000u);
    clear();
    for (int i = 0; i < 16; ++i)
        tick(0.032);
    EXPECT_TRUE(written().isEmpty()) << written().toHex(' ').toStdString();
    tick(0.032);
    EXPECT_FALSE(written().isEmpty());

    // Five FC bytes throw away the frame being received; the next frame still comes through.
    log.calls.clear();
    reply(hex("FEFEAA9404FCFCFCFCFC") + fromRadio("040101"), 1);
    EXPECT_EQ(log.calls, QStringList({"mode 2"}));

    // A command on the bus, then blank memory: the line, and the bus is free.
    civ->toggleSplit();
    ASSERT_TRUE(civ->isAwaitingReply());
    reply(fromRadio("03FF"));
    EXPECT_FALSE(civ->isAwaitingReply());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "*** Blank Memory:0xFF state:5 <fe fe aa 94 03 ff>");
    civ->toggleRIT();
    ASSERT_TRUE(civ->isAwaitingReply());
    reply(fromRadio("030050A21400"));
    EXPECT_FALSE(civ->isAwaitingReply());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "*** Out of range data:0xA2 state:7 <fe fe aa 94 03 00 50 a2>");
    EXPECT_EQ(civ->vfoA(), 14025000u);

    // A frame longer than 64 bytes is dropped and frees the bus.
    civ->toggleXIT();
    ASSERT_TRUE(civ->isAwaitingReply());
    reply(fromRadio(QByteArray(140, '0').prepend("03").constData()));
    EXPECT_FALSE(civ->isAwaitingReply());
    EXPECT_EQ(civ->vfoA(), 14025000u);
}

TEST_F(Civ, EachDriverHasAParserOfItsOwn)
{
    DelegateLog a, b;
    IcomGeneric one(RadioTypes::RadioSlot{"IC-7300", "Radio1PortName", 0, &a, 0});
    IcomGeneric two(RadioTypes::RadioSlot{"IC-7300", "Radio2PortName", 1, &b, 0});
    const QByteArray f = hex("FEFEAA9403005002" "1400FD");
    feed(one, f.left(6));
    feed(two, f);
    feed(one, f.mid(6));
    EXPECT_EQ(one.vfoA(), 14025000u);
    EXPECT_EQ(two.vfoA(), 14025000u);
    EXPECT_EQ(a.calls, b.calls);
}

// A radio that never answers is reported after ten seconds of silence.
TEST_F(Civ, ASilentRadioIsReportedAfterTenSeconds)
{
    start();
    tick(9.9);
    EXPECT_FALSE(log.calls.contains("silent"));
    tick(0.2);
    EXPECT_TRUE(log.calls.contains("silent"));
    EXPECT_FALSE(civ->transport()->isOpen());
}

TEST_F(Civ, RandomBytesNeverBreakTheDriver)
{
    start();
    QRandomGenerator rng(123);
    for (int i = 0; i < 500; ++i) {
        QByteArray bytes(int(rng.bounded(80)), Qt::Uninitialized);
        for (char& b : bytes)
            b = char(rng.bounded(256));
        if (i % 3 == 0)
            bytes.prepend(hex("FEFEAA94"));
        feed(*civ, bytes);
        ASSERT_LE(civ->parserPending(), 2048);
    }
    feed(*civ, QByteArray(100000, char(0x55)));
    EXPECT_LE(civ->parserPending(), 2048);
}

} // namespace
