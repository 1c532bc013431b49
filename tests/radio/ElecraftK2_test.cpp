/*
 * Checks the K2 driver from both ends: what it makes of reply bytes, and what bytes it writes for
 * an operation. The parsing tests feed a standalone radio and read the reports it makes to a
 * DelegateLog. The command tests run the radio in the hub on a pseudo terminal, first reporting a
 * radio state, then comparing the bytes an operation writes, because the same operation gives
 * different bytes in another mode or on another frequency. The last test drives the poll timer up
 * to the point where a silent radio is disabled.
 */
#include "ElecraftTestSupport.h"

using namespace elecrafttest;

namespace {

struct K2Parse : ::testing::Test {
    // Declared before the radio, which is given its address: members are destroyed in reverse
    // order, so the log outlives the radio.
    DelegateLog log;
    std::unique_ptr<ElecraftK2> radio = standalone<ElecraftK2>("K2", &log);
};

// A read holding a whole "FB" reply and the start of an "IF" reply, then a read with the rest:
// VFO B at once, the "IF" reply once it is whole.
TEST_F(K2Parse, AReplySplitAcrossReadsIsAppliedWhenWhole)
{
    const QByteArray info = ifReply(7025000, 0, false, false, '3', true);
    // Ten bytes of the "IF" reply are "IF00007025", a cut in the middle of the frequency.
    feed(*radio, fbReply(7030000) + info.left(10));
    EXPECT_EQ(radio->vfoB(), 7030000u);
    EXPECT_TRUE(log.calls.isEmpty()) << log.calls.join("|").toStdString(); // split not known yet
    feed(*radio, info.mid(10));
    // A "tx" report gives the transmit frequency, the band before and the band after; 0 means
    // there was none before. With split on, it is VFO B that transmits.
    EXPECT_EQ(log.calls, QStringList({"mode 3", "main 7025000", "tx 7030000 0 40"}));
    EXPECT_TRUE(radio->splitIsOn());
    EXPECT_EQ(radio->transmitFrequency(), 7030000u);
}

TEST_F(K2Parse, RepliesUpdateTheRadioTheSameInAnyChunking)
{
    struct Case {
        const char* name;
        QByteArray replies;
        QStringList reports;
    };
    // After the frequency, ifReply() takes the offset, RIT on, XIT on, the mode digit and split.
    // With +300 and both offsets on, 7025000 is reported as 7025300 for receive and transmit
    // alike. The skipped replies hold ten and twelve digits where a frequency has eleven.
    const Case cases[] = {
        {"VFO A from FA", "FA00007025000;", {"main 7025000", "tx 7025000 0 40"}},
        {"mode digit 6 is 9", ifReply(7025000, 0, false, false, '6'), {"mode 9", "main 7025000", "tx 7025000 0 40"}},
        {"mode digit 7 is CW reversed", ifReply(7025000, 0, false, false, '7'), {"mode 4", "main 7025000", "tx 7025000 0 40"}},
        {"RIT and XIT", ifReply(7025000, 300, true, true, '1'), {"mode 1", "main 7025300", "tx 7025300 0 40"}},
        {"split", fbReply(7030000) + ifReply(7025000, 0, false, false, '2', true),
         {"mode 2", "main 7025000", "tx 7030000 0 40"}},
        {"wrong lengths and busy are skipped", "FA0000702500;FB000070300001;IF12;?;X;", {}},
        {"a frequency of non-digits is dropped", "FA0000702x000;", {}},
    };
    for (const Case& c : cases) {
        for (int chunk : {0, 1, 4, 13}) {
            SCOPED_TRACE(std::string(c.name) + " chunk " + std::to_string(chunk));
            // A new radio for each chunk size, so that nothing learnt from the previous pass can
            // change the reports.
            radio = standalone<ElecraftK2>("K2", &log);
            log.calls.clear();
            DiagnosticCapture quiet;
            feed(*radio, c.replies, chunk);
            EXPECT_EQ(log.calls, c.reports);
        }
    }
}

TEST_F(K2Parse, UnknownTextIsLoggedWithTheWholeRead)
{
    DiagnosticCapture capture;
    feed(*radio, "PC005;FB00007030000;");
    EXPECT_EQ(capture.count("Unhandled K2 message: PC005  within response: (PC005, FB00007030000)"), 1)
        << capture.captured().join("|").toStdString();
    DiagnosticCapture none;
    feed(*radio, "?;FA12;X;");
    EXPECT_TRUE(none.captured().isEmpty()) << none.captured().join("|").toStdString();
}

// A long read of garbage logs each unknown reply once, naming only the read's first replies:
// the lines stay short, and the cost grows with the read, not with its square.
TEST_F(K2Parse, AReadOfManyUnknownRepliesLogsShortLines)
{
    QByteArray read;
    for (int i = 0; i < 2000; ++i)
        read += "ZZ" + QByteArray::number(i) + ";";
    DiagnosticCapture capture;
    feed(*radio, read);
    const QStringList lines = capture.captured();
    ASSERT_EQ(lines.size(), 2000);
    // Eight replies are named and the other 2000 - 8 = 1992 only counted, so a line's length does
    // not follow the size of the read.
    EXPECT_EQ(lines.last(), "Unhandled K2 message: ZZ1999  within response: (ZZ0, ZZ1, ZZ2, ZZ3, ZZ4, ZZ5, ZZ6, ZZ7, "
                            "… 1992 more)");
    for (const QString& l : lines)
        EXPECT_LT(l.size(), 200);
}

TEST_F(K2Parse, BadInputChangesNothingAndTheBufferStaysBounded)
{
    feed(*radio, ifReply(7025000) + fbReply(7030000));
    log.calls.clear();
    QByteArray junk;
    quint32 x = 777;
    for (int i = 0; i < 20000; ++i) {
        // The arithmetic wraps at 32 bits and starts from a fixed value, so each run gets the same
        // bytes. The top byte is taken because the low bits of such a generator repeat after a
        // short cycle. Swapping out "I" and "F" keeps a valid frequency reply from arising by
        // chance.
        x = x * 1103515245u + 12345u;
        const char c = char(x >> 24);
        junk += (c == ';' || c == 'I' || c == 'F') ? 'x' : c;
        if (i % 89 == 0)
            junk += ';';
    }
    for (const QByteArray& bytes : {junk, QByteArray("\xc3\xa9\xff;\x80;"), QByteArray(64 * 1024, 'B')}) {
        DiagnosticCapture quiet;
        feed(*radio, bytes, 64);
        EXPECT_LE(radio->framer().buffered(), ReplyFramer::kDefaultCap);
    }
    {
        DiagnosticCapture quiet;
        // Ends the unfinished run of "B" left in the buffer; without it the next good reply would
        // be joined to that tail and lost.
        feed(*radio, ";");
    }
    EXPECT_TRUE(log.calls.isEmpty()) << log.calls.join("|").toStdString();
    EXPECT_EQ(radio->mainReceiveFrequency(), 7025000u);
    feed(*radio, "FA00007026000;");
    EXPECT_EQ(log.calls, QStringList({"main 7026000", "tx 7026000 40 40"}));
}

// ---- commands, written at once, on the pty ----

struct K2Commands : ElecraftHub {
    PtyPeer pty;
    ElecraftK2* r = nullptr;
    qsizetype heardBytes = 0;
    void SetUp() override
    {
        ElecraftHub::SetUp();
        enable("K2", pty);
        ASSERT_EQ(pty.waitForBytes(3), QByteArray("FB;"));
        r = k2();
        ASSERT_TRUE(r);
        QObject::connect(r->transport(), &ByteTransport::bytesReceived,
                         [this](const QByteArray& b) { heardBytes += b.size(); });
    }
    void report(const QByteArray& bytes)
    {
        // The target is set before sending, so bytes arriving early still count; the events are
        // then drained to let the driver finish with them.
        const qsizetype target = heardBytes + bytes.size();
        pty.send(bytes);
        ASSERT_TRUE(waitUntil([&] { return heardBytes >= target; }));
        drainEvents();
    }
    // Clears what was there before the operation and returns everything received after it, so
    // surplus bytes fail the comparison too. A row expecting nothing passes only if nothing was
    // written.
    QByteArray written(const std::function<void()>& op, int expectedSize)
    {
        drainEvents();
        pty.clearReceived();
        op();
        pty.waitForBytes(expectedSize);
        drainEvents();
        return pty.received();
    }
};

TEST_F(K2Commands, TheGoldenTable)
{
    report(ifReply(7025000, 0, false, false, '3') + fbReply(7030000));
    struct Case {
        const char* name;
        std::function<void()> op;
        QByteArray bytes;
        QByteArray radioState; // reported first, when given
    };
    // The rows share one radio and run in order, each starting from the state last reported. Mode
    // 3 is already set in the first row, so no "MD3;" follows; with mode 1 reported, it does. In
    // the XIT row the radio already transmits at 7025000 + 500 = 7025500, so VFO B is not needed.
    const Case cases[] = {
        {"one VFO in CW", [&] { r->changeReceiveFrequency(7025000, 7025000, "CW"); }, "FR0;FA00007025000;", {}},
        {"CW asked in SSB", [&] { r->changeReceiveFrequency(7025000, 7025000, "CW"); }, "FR0;FA00007025000;MD3;",
         ifReply(7025000, 0, false, false, '1')},
        {"XIT +500 counts as one VFO", [&] { r->changeReceiveFrequency(7025000, 7025500, "CW"); },
         "FR0;FA00007025000;", ifReply(7025000, 500, false, true, '3')},
        {"two VFOs", [&] { r->changeReceiveFrequency(7025000, 7027000, {}); }, "FT1;FB00007027000;",
         ifReply(7025000, 0, false, false, '3')},
        {"SSB on 20", [&] { r->changeReceiveFrequency(14250000, 14250000, "SSB"); }, "FR0;FA00014250000;MD2;", {}},
        {"zero", [&] { r->changeReceiveFrequency(0, 7025000, "CW"); }, "", {}},
        {"VFO B up in CW", [&] { r->vfoBUp(); }, "SW09;UP2;SW09;", {}},
        {"VFO A down in CW", [&] { r->vfoADown(); }, "DN2;", {}},
        {"offset up from off", [&] { r->ritXitUp(); }, "RT1;RU;", {}},
        {"offset clear", [&] { r->ritXitClear(); }, "RC;RT1;XT0;", {}},
        {"offset reverse", [&] { r->ritXitReverse(); }, "RT1;XT0;", {}},
        {"B to A", [&] { r->vfoBToA(); }, "FA00007030000;", {}},
        {"reverse", [&] { r->vfoReverse(); }, "FA00007030000;FB00007025000;", {}},
        {"spot", [&] { r->toggleSpotTone(); }, "SW27;", {}},
        {"CW", [&] { r->changeModeToCW(); }, "MD3;", {}},
        {"SSB below 14 MHz", [&] { r->changeModeToSSB(); }, "MD1;", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.radioState.isEmpty())
            report(c.radioState);
        EXPECT_EQ(written(c.op, int(c.bytes.size())), c.bytes);
    }
    // The step follows the mode: "UP3;" in SSB, where the CW rows above use 2.
    report(ifReply(7025000, 0, false, false, '2'));
    EXPECT_EQ(written([&] { r->vfoAUp(); }, 4), "UP3;");
}

TEST_F(K2Commands, PollsAlternateAndASilentRadioIsDisabled)
{
    ticks(1, 0.5);
    EXPECT_EQ(pty.waitForBytes(6), "FB;IF;");
    // 1 + 18 ticks of half a second make 9.5 s, still without an alert; the twentieth reaches 10.0
    // s.
    ticks(18, 0.5);
    EXPECT_TRUE(alertTexts().isEmpty());
    ticks(1, 0.5);
    ASSERT_TRUE(waitUntil([&] { return !alertTexts().isEmpty(); }));
    EXPECT_EQ(alertTexts(), QStringList{"Radio 1 did not respond for 10.0 seconds."});
}

} // namespace
