// Each amplifier driver over a pseudo-terminal or loopback sockets against a scripted
// amplifier: its line or connection, its polls, what it makes of the replies in any chunking,
// its commands, the watchdog, the KPA1500's antennas and wake-on-LAN, and bytes that make no
// sense.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include "io/ByteTransport.h"
#include "io/DeviceNetworkTransport.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "station/AmplifierDrivers.h"
#include "station/AmplifierKPA1500.h"
#include "station/AmplifierTestSupport.h"
#include "station/YXAntennaController.h"
#include "support/DiagnosticCapture.h"
#include "support/FakeClock.h"
#include "support/LoopbackOnlyConnector.h"

using namespace amptest;

namespace {

// Settings key that ties the two halves of open() together: the port name is stored under it, and
// the driver is made with the same key, so it finds the pseudo-terminal without being handed a
// port.
const QString kPortKey = QStringLiteral("TestAmplifierPort");

class AmplifierDriverTest : public AmplifierFixture {
protected:
    // A driver of the type on the peer's pseudo-terminal, listed as "usb-amp", reporting to rec.
    std::unique_ptr<Amplifier> open(const QString& type, ScriptedAmplifier& peer)
    {
        // The port must be listed and its name stored before make() and enable(), since the driver
        // looks its port up by name through the key. The checks here are EXPECT, because an ASSERT
        // cannot return from a function with a result.
        EXPECT_TRUE(peer.pty.ok());
        listPort(QStringLiteral("usb-amp"), peer.pty);
        defaults().setString(kPortKey, QStringLiteral("usb-amp"));
        std::unique_ptr<Amplifier> amp = AmplifierTypes::make(type, kPortKey, 0, &rec);
        amp->enable();
        EXPECT_TRUE(amp->isEnabled());
        return amp;
    }
    // Reaches the QSerialPort through a cast to the serial base class, and gives null both for a
    // driver that is not serial and for one that has no port yet.
    static QSerialPort* line(Amplifier* amp)
    {
        auto* serial = dynamic_cast<SerialDeviceBase*>(amp);
        return serial && serial->port() ? serial->port()->device() : nullptr;
    }
    // The ASSERT leaves just this helper when there is no port. The calling test carries on with
    // the failure recorded.
    static void expectLine(Amplifier* amp, qint32 baud)
    {
        QSerialPort* port = line(amp);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->baudRate(), baud);
        EXPECT_EQ(port->dataBits(), QSerialPort::Data8);
        EXPECT_EQ(port->parity(), QSerialPort::NoParity);
        EXPECT_EQ(port->stopBits(), QSerialPort::OneStop);
    }
    // The drivers get this object's bare address, so it has to outlive them. It does: it is
    // destroyed with the fixture, after the locals of the test body that own the drivers.
    RecordingDelegate rec;
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

} // namespace

// ---- KPA500 ----

TEST_F(AmplifierDriverTest, Kpa500PollsPowerAndOperateInTurnEverySecondAt38400)
{
    ScriptedKpa peer;
    auto amp = open("KPA500", peer);
    expectLine(amp.get(), 38400);
    EXPECT_EQ(amp->connectionProperties, "38400 8N1");
    EXPECT_EQ(rec.calls, QStringList{"open"});
    EXPECT_FALSE(amp->hasTuneATU);
    EXPECT_FALSE(amp->hasForwardPower);
    // The first query goes out on enabling, with the clock still at its start; a second of clock
    // time then brings one more. Waiting for a query before moving the clock again keeps the order
    // certain, and the third shows the turn starting over at ^ON.
    ASSERT_TRUE(waitFor([&] { return peer.commands.size() >= 1; }, peer));
    profile.clock().advance(1.0);
    ASSERT_TRUE(waitFor([&] { return peer.commands.size() >= 2; }, peer));
    profile.clock().advance(1.0);
    ASSERT_TRUE(waitFor([&] { return peer.commands.size() >= 3; }, peer));
    EXPECT_EQ(peer.commands, (QList<QByteArray>{"^ON", "^OS", "^ON"}));
}

TEST_F(AmplifierDriverTest, Kpa500JoinsARepliesSplitOverTwoDeliveriesAndReportsEachChangeOnce)
{
    ScriptedKpa peer;
    // Set before open(), because enabling sends a query at once and a scripted answer would mix
    // with the replies this test sends by hand.
    peer.silent = true;
    auto amp = open("KPA500", peer);
    rec.calls.clear();
    DiagnosticCapture log;
    peer.pty.send("^OS");
    // Waits until the driver holds the three bytes of the unfinished reply. Without this the two
    // sends could arrive as one delivery and the joining would go untested.
    ASSERT_TRUE(waitFor([&] { return amp->bufferedBytes() == 3; }, peer));
    peer.pty.send("1;^ON1;");
    // ^ON1 is the last reply sent, so once power has changed the joined ^OS1 before it has been
    // handled too and operateState can be checked directly.
    ASSERT_TRUE(waitFor([&] { return amp->powerState == 1; }, peer));
    EXPECT_EQ(amp->operateState, 1);
    EXPECT_EQ(rec.count("power"), 1);
    EXPECT_EQ(rec.count("operate"), 1);
    // "^O" is too short to mean anything: neither acted on nor logged; a longer stranger is.
    peer.pty.send("^O;^XYZ1;^ON0;");
    ASSERT_TRUE(waitFor([&] { return amp->powerState == 0; }, peer));
    EXPECT_EQ(amp->operateState, 1);
    EXPECT_EQ(log.count("Unhandled response = ^O\n") + log.count("Unhandled response = ^O\""), 0);
    // Looks for a line that stops right after ^O. A plain search for the text would also match the
    // log line of a longer reply that starts with ^O.
    int oLines = 0;
    for (const QString& l : log.captured())
        if (l.endsWith(QLatin1String("Unhandled response = ^O")))
            ++oLines;
    EXPECT_EQ(oLines, 0);
    EXPECT_TRUE(log.contains("Unhandled response = ^XYZ1"));
}

TEST_F(AmplifierDriverTest, Kpa500PowerCommandsAndTheOperateToggle)
{
    ScriptedKpa peer;
    peer.silent = true;
    auto amp = open("KPA500", peer);
    peer.clear();
    rec.calls.clear();
    // From power 0 the toggle sends P, and from 1 it sends ^ON0. powerState follows the command at
    // once, without an answer, which is why the second toggle goes the other way although the peer
    // is silent. The clock stands still, so no further poll falls between the commands.
    amp->togglePoweredOn();
    EXPECT_EQ(amp->powerState, 1u);
    amp->toggleOperateMode();
    amp->togglePoweredOn();
    EXPECT_EQ(amp->powerState, 0u);
    ASSERT_TRUE(waitFor([&] { return peer.commands.size() >= 3; }, peer));
    EXPECT_EQ(peer.commands, (QList<QByteArray>{"P", "^OS1", "^ON0"}));
    EXPECT_TRUE(rec.calls.isEmpty()); // the amplifier's answers tell
}

TEST_F(AmplifierDriverTest, ASilentKpa500IsDisabledAtTheTenSecondCheck)
{
    ScriptedKpa peer;
    peer.silent = true;
    auto amp = open("KPA500", peer);
    rec.calls.clear();
    // Two steps that add up to exactly ten seconds: at 9.9 the driver must still be enabled, and
    // the last tenth sets the check off. "close" comes before "force", the call that tells the
    // delegate the driver went off by itself.
    profile.clock().advance(9.9);
    EXPECT_TRUE(amp->isEnabled());
    profile.clock().advance(0.1);
    EXPECT_FALSE(amp->isEnabled());
    EXPECT_EQ(rec.calls, (QStringList{"close", "force"}));
    EXPECT_TRUE(status().contains("The serial device using port usb-amp stopped responding"))
        << status().join('\n').toStdString();
    EXPECT_TRUE(waitFor([&] { return peer.pty.hungUp(); }));
}

// ---- Alpha 87A ----

TEST_F(AmplifierDriverTest, Alpha87PollsStatusEveryFiveSecondsAndFollowsTheStateLine)
{
    ScriptedAlpha peer;
    peer.silent = true;
    auto amp = open("Alpha 87A", peer);
    auto* alpha = static_cast<AmplifierAlpha87*>(amp.get());
    expectLine(amp.get(), 4800);
    EXPECT_EQ(amp->connectionProperties, "4800 8N1");
    ASSERT_TRUE(waitFor([&] { return peer.count("STAT") == 1; }, peer));
    profile.clock().advance(5.0);
    ASSERT_TRUE(waitFor([&] { return peer.count("STAT") == 2; }, peer));

    peer.pty.send("STATE = READY OPER\r\n");
    ASSERT_TRUE(waitFor([&] { return amp->powerState == 1; }, peer));
    EXPECT_EQ(amp->operateState, 1);
    // The poll text depends on the state. After READY OPER the single poll entry also asks for
    // AUTOTUNE; after OFF it goes back to STAT alone. OFF also clears the operate state, hence two
    // "power" and two "operate" calls by the end.
    EXPECT_EQ(alpha->pollCommands, QList<QByteArray>{"STAT\r\nAUTOTUNE\r\n"});
    peer.pty.send("STATE = OFF\r\n");
    ASSERT_TRUE(waitFor([&] { return amp->powerState == 0; }, peer));
    EXPECT_EQ(amp->operateState, 0);
    EXPECT_EQ(alpha->pollCommands, QList<QByteArray>{"STAT\r\n"});
    EXPECT_EQ(rec.count("power"), 2);
    EXPECT_EQ(rec.count("operate"), 2);
}

TEST_F(AmplifierDriverTest, Alpha87FaultsGoToStandbyAndTheBandFollowsTheRadioInOperate)
{
    ScriptedAlpha peer;
    peer.silent = true;
    auto amp = open("Alpha 87A", peer);
    auto* alpha = static_cast<AmplifierAlpha87*>(amp.get());
    DiagnosticCapture log;
    peer.pty.send("STATE = READY OPER\r\nBAND = 3 SEGMENT = 2\r\n");
    ASSERT_TRUE(waitFor([&] { return alpha->band() == 3; }, peer));
    EXPECT_EQ(alpha->segment(), 2);
    peer.clear();
    // The exact comparison of received bytes below covers both calls: 7.15 MHz lies in the band
    // the amplifier just reported and sends nothing, while 14.25 MHz sends BAND 5.
    amp->handleTransmitFrequencyDidChange(7'150'000); // band 3 already
    amp->handleTransmitFrequencyDidChange(14'250'000);
    ASSERT_TRUE(waitFor([&] { return !peer.commands.isEmpty(); }, peer));
    EXPECT_EQ(peer.received, "BAND 5\r\n");

    // Two damaged lines. The first has no band number and is logged. The second has a good band
    // but no segment, so the band becomes 7 while the segment keeps its earlier value of 2.
    peer.pty.send("BAND = \r\nBAND = 7 SEGMENT = \r\n");
    ASSERT_TRUE(waitFor([&] { return alpha->band() == 7; }, peer));
    EXPECT_TRUE(log.contains("badly-formed BAND response: BAND = "));
    EXPECT_TRUE(log.contains("badly formed SEGMENT response: BAND = 7 SEGMENT = "));
    EXPECT_EQ(alpha->segment(), 2);

    peer.clear();
    peer.pty.send("*** FAULT 12 ***\r\n");
    // A fault line makes the driver itself send OPER OFF. The operate state is waited for
    // separately below, after the amplifier reports STBY.
    ASSERT_TRUE(waitFor([&] { return peer.count("OPER OFF") == 1; }, peer));
    // In standby the band is left alone.
    peer.pty.send("STATE = READY STBY\r\n");
    ASSERT_TRUE(waitFor([&] { return amp->operateState == 0; }, peer));
    peer.clear();
    amp->handleTransmitFrequencyDidChange(21'100'000);
    amp->toggleOperateMode();
    ASSERT_TRUE(waitFor([&] { return !peer.commands.isEmpty(); }, peer));
    EXPECT_EQ(peer.commands, QList<QByteArray>{"OPER ON"});
}

// Frequencies outside the table, such as 5.35 MHz and 30 MHz, give band 0 and segment 0 and count
// as near a boundary. Inside it, 1.8 MHz sits on an edge and is near, while 1.85 MHz is already
// well inside segment 2. The streamed frequency names the row that fails.
TEST(Alpha87BandInfo, BandsAndSegmentsOfTheTable)
{
    const struct {
        quint64 hz;
        qint64 band, segment;
        bool nearBoundary;
    } cases[] = {
        {1'800'000, 1, 1, true},        {1'850'000, 1, 2, false},  {3'999'999, 2, 5, true},
        {14'250'000, 5, 3, false},      {28'500'000, 9, 2, false}, {29'999'999, 9, 5, true},
        {30'000'000, 0, 0, true},       {5'350'000, 0, 0, true},
    };
    for (const auto& c : cases) {
        const Alpha87BandInfo info(c.hz);
        EXPECT_EQ(info.bandNumber, c.band) << c.hz;
        EXPECT_EQ(info.segmentNumber, c.segment) << c.hz;
        EXPECT_EQ(info.isNearSegmentBoundary(c.hz), c.nearBoundary) << c.hz;
    }
    // Turns the amplifier's own band number into metres: 5 is 20 m. The number 10 has no band and
    // gives 0.
    EXPECT_EQ(AmplifierAlpha87::bandNumberForAlphaBandNumber(5), 20);
    EXPECT_EQ(AmplifierAlpha87::bandNumberForAlphaBandNumber(10), 0);
}

// ---- ACOM 2000A ----

TEST(Acom2000ASegments, SegmentsOfTheTableAndTheirFrames)
{
    // Segment 0 means that the amplifier has no segment for the frequency, as at 7.35 and 50.1
    // MHz. Some upper edges still count: 2.0 MHz gives segment 10 and 14.4 MHz gives 167.
    const struct {
        quint64 hz;
        int segment;
    } cases[] = {{1'800'000, 2},    {2'000'000, 10},  {14'250'000, 165}, {14'400'000, 167},
                 {7'350'000, 0},    {29'800'000, 249}, {50'100'000, 0},  {21'000'000, 213}};
    for (const auto& c : cases)
        EXPECT_EQ(AmplifierACOM2000A::segmentForFrequency(c.hz), c.segment) << c.hz;
    // The segment travels as two hex digits, each added to 0x30. 165 is 0xA5, so the digits 10 and
    // 5 become 0x3a and 0x35, followed by a closing NUL.
    EXPECT_EQ(AmplifierACOM2000A::segmentFrame(165), hex("417157323a3500"));
    EXPECT_EQ(AmplifierACOM2000A::bandForSegment(1), 0);
    EXPECT_EQ(AmplifierACOM2000A::bandForSegment(165), 20);
    EXPECT_EQ(AmplifierACOM2000A::bandForSegment(249), 10);
}

TEST_F(AmplifierDriverTest, Acom2000ASendsTheSegmentOfTheRadioInOperate)
{
    ScriptedKpa peer; // it only listens
    peer.silent = true;
    auto amp = open("ACOM 2000A", peer);
    expectLine(amp.get(), 1200);
    // This driver counts as operating from the moment it is enabled, before any report, and does
    // not announce it: "open" is the lone call. That is what lets it send segments to an amplifier
    // that has said nothing.
    EXPECT_EQ(amp->operateState, 1);
    EXPECT_EQ(rec.calls, QStringList{"open"});
    // Four changes make two frames. 7.35 MHz has no segment and does not disturb the remembered
    // 165, so the return to 14.25 MHz is still a repeat. 21 MHz gives 213, which is 0xD5 and goes
    // out as 0x3d 0x35.
    amp->handleTransmitFrequencyDidChange(14'250'000);
    amp->handleTransmitFrequencyDidChange(7'350'000);  // no segment: nothing
    amp->handleTransmitFrequencyDidChange(14'250'000); // the same segment: nothing
    amp->handleTransmitFrequencyDidChange(21'000'000);
    const QByteArray expected = hex("417157323a3500") + hex("417157323d3500");
    EXPECT_TRUE(waitFor([&] { return peer.pty.received().size() >= expected.size(); }));
    EXPECT_EQ(peer.pty.received(), expected);
    EXPECT_EQ(static_cast<AmplifierACOM2000A*>(amp.get())->currentSegment(), 213);
    // No polls, so no watchdog: a quiet amplifier stays enabled.
    profile.clock().advance(30.0);
    EXPECT_TRUE(amp->isEnabled());
}

TEST_F(AmplifierDriverTest, Acom2000AFollowsItsReportsAndTurnsOffWhenItStopsSayingItIsAlive)
{
    ScriptedKpa peer;
    peer.silent = true;
    auto amp = open("ACOM 2000A", peer);
    rec.calls.clear();
    // A frame without its NUL or CR waits for the rest.
    const QByteArray alive = acomFrame('L');
    // Four bytes of the frame are held and change nothing. The rest completes it, turns power on
    // and leaves the buffer empty.
    peer.pty.send(alive.left(4));
    ASSERT_TRUE(waitFor([&] { return amp->bufferedBytes() == 4; }, peer));
    EXPECT_EQ(amp->powerState, 0u);
    peer.pty.send(alive.mid(4));
    ASSERT_TRUE(waitFor([&] { return amp->powerState == 1; }, peer));
    EXPECT_EQ(amp->bufferedBytes(), 0);
    // The sign of life is checked every four seconds and used up by the check. The "L" already
    // received covers the check at 4 s; nothing new has come by 8 s, so that one turns power off.
    profile.clock().advance(4.0);
    EXPECT_EQ(amp->powerState, 1u); // the "L" counted for the first check
    profile.clock().advance(4.0);
    EXPECT_EQ(amp->powerState, 0u);
    EXPECT_EQ(rec.calls, (QStringList{"power", "power"}));

    rec.calls.clear();
    // Three frames in one delivery, two of them ended by NUL. Operate is already 1 at this point,
    // so "2" changes power alone, "S" takes operate to 0 and "O" brings it back to 1: one "power"
    // call and two "operate" calls.
    peer.pty.send(acomFrame('2', '\0') + acomFrame('S') + acomFrame('O', '\0'));
    ASSERT_TRUE(waitFor([&] { return rec.calls.size() >= 3; }, peer));
    EXPECT_EQ(rec.calls, (QStringList{"power", "operate", "operate"}));
    EXPECT_EQ(amp->operateState, 1);
    rec.calls.clear();
    // Report "3" turns power off and takes operate down with it, and the delegate hears of operate
    // first.
    peer.pty.send(acomFrame('3'));
    ASSERT_TRUE(waitFor([&] { return amp->powerState == 0; }, peer));
    EXPECT_EQ(amp->operateState, 0);
    EXPECT_EQ(rec.calls, (QStringList{"operate", "power"}));
    // Toggles do nothing on this amplifier.
    amp->togglePoweredOn();
    amp->toggleOperateMode();
    EXPECT_EQ(amp->powerState, 0u);
}

// ---- KPA1500 on a serial line ----

TEST_F(AmplifierDriverTest, Kpa1500SerialPollsFourQueriesAndTakesRepliesInAnyChunking)
{
    ScriptedKpa peer;
    peer.silent = true;
    auto amp = open("KPA1500 Serial", peer);
    auto* kpa = static_cast<AmplifierKPA1500Serial*>(amp.get());
    expectLine(amp.get(), 230400);
    EXPECT_EQ(amp->connectionProperties, "230400 8N1");
    EXPECT_TRUE(amp->hasTuneATU);
    EXPECT_TRUE(amp->hasForwardPower);
    for (int i = 0; i < 4; ++i)
        profile.clock().advance(0.2);
    // One query on enabling and one for each 0.2 s step make five, so the fifth shows the turn of
    // four starting again at ^ON.
    ASSERT_TRUE(waitFor([&] { return peer.commands.size() >= 5; }, peer));
    EXPECT_EQ(peer.commands, (QList<QByteArray>{"^ON", "^OS", "^PWK", "^BN", "^ON"}));

    rec.calls.clear();
    // The band reply is sent first and the power reply last, so the "forward" call means that both
    // were handled. The band change makes no delegate call of its own, as the full list of calls
    // further down shows.
    peer.pty.send("^BN05;^PWK1200;");
    ASSERT_TRUE(waitFor([&] { return rec.count("forward") == 1; }, peer));
    EXPECT_EQ(kpa->ampBand, 5);
    EXPECT_EQ(amp->forwardPower, 1200);
    // Two replies in one delivery, and one reply in two.
    peer.pty.send("^OS1;^ON1;");
    ASSERT_TRUE(waitFor([&] { return amp->powerState == 1 && amp->operateState == 1; }, peer));
    peer.pty.send("^OS");
    ASSERT_TRUE(waitFor([&] { return amp->bufferedBytes() == 3; }, peer));
    peer.pty.send("0;");
    ASSERT_TRUE(waitFor([&] { return amp->operateState == 0; }, peer));
    EXPECT_EQ(rec.calls, (QStringList{"forward", "operate", "power", "operate"}));

    // The last replies left operate at 0 and power at 1, so the toggles ask for the opposite, ^OS1
    // and ^ON0. With the clock standing still no poll gets in between, and the raw bytes can be
    // compared exactly.
    peer.clear();
    amp->toggleOperateMode();
    amp->togglePoweredOn();
    amp->tuneATU();
    ASSERT_TRUE(waitFor([&] { return peer.received.endsWith("^PB;"); }, peer));
    EXPECT_EQ(peer.received, "^OS1;^ON0;^PB;");
}

// ---- the KPA1500's antennas ----

namespace {
BandSegment segment(const char* band)
{
    BandSegment s;
    s.bandName = QString::fromLatin1(band);
    s.patternTypeName = QStringLiteral("Unidirectional");
    return s;
}

// An empty kpaId stands for an antenna that has no number at the amplifier. An empty port is
// allowed, and the table commands then use port 1.
YXAntenna antenna(const char* name, std::optional<qint64> kpaId, QList<BandSegment> segments,
                  std::optional<qint64> port = std::nullopt, bool receiveOnly = false)
{
    YXAntenna a;
    a.antennaName = QString::fromLatin1(name);
    a.kpa1500AntennaID = kpaId;
    a.kpa1500AntennaPort = port;
    a.bandSegments = std::move(segments);
    a.receiveOnly = receiveOnly;
    return a;
}

// Each entry stands for one case: a band the amplifier covers beside one it does not, an antenna
// for any band with its own port, a number that is too high, a receive-only antenna and one
// without a number. Tests pick entries by index, so the order matters.
QList<YXAntenna> stationAntennas()
{
    return {antenna("Yagi", 3, {segment("20m"), segment("2m")}),
            antenna("Vertical", 4, {segment("Any")}, 2),
            antenna("Too high", 33, {segment("40m")}),
            antenna("Beverage", 5, {segment("160m")}, std::nullopt, true),
            antenna("Dipole", std::nullopt, {segment("80m")})};
}
} // namespace

TEST(Kpa1500Antennas, TheTableSkipsAntennasTheAmplifierCannotUseAndBandsItDoesNotCover)
{
    // After the opening command an entry is made of two digits of band, two of antenna and one of
    // port. The Yagi on 20 m gives 05, 03 and 1; its 2m segment gives nothing. The Vertical takes
    // bands 00 to 10, each with 04 and 2. That makes 1 + 1 + 11 = 13 commands.
    QStringList expected{"^AEABINIT;", "^AE05031;"};
    for (int band = 0; band <= 10; ++band)
        expected << QStringLiteral("^AE") + QStringLiteral("%1").arg(band, 2, 10, QLatin1Char('0')) + "042;";
    EXPECT_EQ(Kpa1500Protocol::antennaTableCommands(stationAntennas()), expected);
    const QList<YXAntenna> all = stationAntennas();
    // An antenna is selected just on a band it has a segment for: the Yagi on band 5 but not on 3.
    // The last two are asked for on a band they do list, so what rules them out is the number 33
    // and the receive-only mark.
    EXPECT_EQ(Kpa1500Protocol::antennaSelectionCommands(all[0], 5), QStringList{"^AN3;"});
    EXPECT_TRUE(Kpa1500Protocol::antennaSelectionCommands(all[0], 3).isEmpty());
    EXPECT_EQ(Kpa1500Protocol::antennaSelectionCommands(all[1], 7), QStringList{"^AN4;"});
    EXPECT_TRUE(Kpa1500Protocol::antennaSelectionCommands(all[2], 3).isEmpty());
    EXPECT_TRUE(Kpa1500Protocol::antennaSelectionCommands(all[3], 0).isEmpty());
}

TEST_F(AmplifierDriverTest, Kpa1500LoadsTheStationsAntennasWhenOpenedAndSelectsTheOneOfTheBand)
{
    // The setting and the antenna list must be in place before open(), because the table is sent
    // as part of opening.
    defaults().setBool("YornFeature", true);
    YXAntennaController::sharedInstance()->setAntennas(stationAntennas());
    ScriptedKpa peer;
    peer.silent = true;
    auto amp = open("KPA1500 Serial", peer);
    // ^AE10042 is the last entry of the table, so its arrival means that the others have come as
    // well.
    ASSERT_TRUE(waitFor([&] { return peer.count("^AE10042") == 1; }, peer));
    // Polls can stand between the table's commands, so these are picked out by their prefix. The
    // peer keeps commands without their semicolon, which is put back here.
    QList<QByteArray> table;
    for (const QByteArray& c : peer.commands)
        if (c.startsWith("^AE"))
            table << c + ";";
    ASSERT_EQ(table.size(), 13);
    EXPECT_EQ(table[0], "^AEABINIT;");
    EXPECT_EQ(table[1], "^AE05031;");

    peer.pty.send("^BN05;");
    // The selection depends on the band the amplifier last reported, so the driver must have taken
    // in ^BN05 before an antenna is posted.
    ASSERT_TRUE(waitFor([&] { return static_cast<AmplifierKPA1500Serial*>(amp.get())->ampBand == 5; }, peer));
    peer.clear();
    const auto select = [](const YXAntenna& a) {
        NotificationCenter::defaultCenter().post(QStringLiteral("AntennaSelectionDidChangeNotification"), nullptr,
                                                 {{QStringLiteral("Antenna"), QVariant::fromValue(a)},
                                                  {QStringLiteral("WhichRadio"), 0}});
    };
    // Of three posts just the last may send anything: the first antenna's number is too high and
    // the second post carries an empty antenna. Their commands would have arrived ahead of ^AN3,
    // so the exact comparison shows that they sent none.
    select(stationAntennas()[2]); // number 33: never
    NotificationCenter::defaultCenter().post(QStringLiteral("AntennaSelectionDidChangeNotification"), nullptr,
                                             {{QStringLiteral("Antenna"), QVariant()}});
    select(stationAntennas()[0]);
    ASSERT_TRUE(waitFor([&] { return !peer.commands.isEmpty(); }, peer));
    EXPECT_EQ(peer.received, "^AN3;");
    // The controller is shared by the whole process. Emptying its list keeps these antennas out of
    // the drivers that later tests open.
    YXAntennaController::sharedInstance()->setAntennas({});
}

// ---- KPA1500 on the network ----

namespace {
// The amplifier's side of the network: a TCP server and the socket that hears wake-on-LAN, both
// on 127.0.0.1.
struct LoopbackKpa1500 {
    QTcpServer server;
    QUdpSocket wake;
    // Stays null until the driver connects, and connectAmplifier() waits on that. The socket
    // belongs to the server, which deletes it.
    QTcpSocket* client = nullptr;
    QByteArray fromDriver;
    QList<QByteArray> datagrams;
    LoopbackKpa1500()
    {
        // Port 0 lets the system choose a free port for both sockets, so tests have to ask
        // serverPort() and localPort() for the real numbers.
        server.listen(QHostAddress::LocalHost, 0);
        wake.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            client = server.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, client, [this] { fromDriver += client->readAll(); });
        });
        QObject::connect(&wake, &QUdpSocket::readyRead, &wake, [this] {
            // Reads until nothing is pending, because Qt does not signal readyRead again for later
            // datagrams while one is left unread. The buffer takes its size from the pending
            // datagram, since a shorter one would lose the rest.
            while (wake.hasPendingDatagrams()) {
                QByteArray d(int(wake.pendingDatagramSize()), '\0');
                wake.readDatagram(d.data(), d.size());
                datagrams << d;
            }
        });
    }
    int count(const QByteArray& query) const { return int(fromDriver.count(query)); }
};
} // namespace

class Kpa1500TcpTest : public AmplifierDriverTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the settings below are written through it. The keys say
        // "TCP 1" because the driver is made with index 0.
        AmplifierDriverTest::SetUp();
        ASSERT_TRUE(peer.server.isListening());
        defaults().setString("KPA1500 TCP 1 TCPIP", "127.0.0.1");
        defaults().setInteger("KPA1500 TCP 1 TCPPort", peer.server.serverPort());
        defaults().setString("KPA1500 TCP 1 MAC", "00:11:22:33:44:55");
        // The wake-on-LAN destination is static and so outlives any one driver. It must be set
        // before enabling, which sends the packet, and TearDown() clears it again.
        AmplifierKPA1500TCP::setWakeOnLanDestination("127.0.0.1", peer.wake.localPort());
    }
    void TearDown() override
    {
        // The driver goes first, while the settings, the loopback sockets and the delegate it may
        // still use are there.
        amp.reset();
        AmplifierKPA1500TCP::setWakeOnLanDestination(QString(), 0);
        AmplifierDriverTest::TearDown();
    }
    void connectAmplifier()
    {
        amp = AmplifierTypes::make("KPA1500 TCP", QString(), 0, &rec);
        ASSERT_TRUE(amp->isTCP);
        amp->enable();
        // Waits for both ends: the driver may count itself enabled before the server has accepted
        // the connection, and tests use peer.client straight afterwards.
        ASSERT_TRUE(testsupport::waitUntil([&] { return amp->isEnabled() && peer.client; }));
    }
    LoopbackOnlyConnector loopbackOnly;
    LoopbackKpa1500 peer;
    std::unique_ptr<Amplifier> amp;
};

TEST_F(Kpa1500TcpTest, WakeOnLanGoesFirstThenTheConnectionPollsTheFourQueriesInTurn)
{
    connectAmplifier();
    ASSERT_EQ(peer.datagrams.size(), 1);
    // Six 0xff bytes and then the address sixteen times: 6 + 16 * 6 = 102 bytes.
    QByteArray expected(6, char(0xff));
    for (int i = 0; i < 16; ++i)
        expected += hex("001122334455");
    EXPECT_EQ(peer.datagrams[0].size(), 102);
    EXPECT_EQ(peer.datagrams[0], expected);
    EXPECT_EQ(loopbackOnly.requests(), QStringList{QStringLiteral("127.0.0.1:%1").arg(peer.server.serverPort())});
    EXPECT_EQ(amp->connectionProperties, QStringLiteral("127.0.0.1:%1").arg(peer.server.serverPort()));
    EXPECT_EQ(rec.calls, QStringList{"open"});
    for (int i = 0; i < 4; ++i)
        profile.clock().advance(0.2);
    // The five queries come to 4 + 4 + 5 + 4 + 4 = 21 bytes with their semicolons.
    ASSERT_TRUE(testsupport::waitUntil([&] { return peer.fromDriver.size() >= 21; }));
    EXPECT_EQ(peer.fromDriver, "^ON;^OS;^PWK;^BN;^ON;");

    rec.calls.clear();
    // TCP may deliver these two writes joined or apart, and the result must be the same. The band
    // comes last, so waiting for it covers the replies before it. "0950" is read as decimal 950.
    peer.client->write("^ON1;^OS");
    peer.client->write("1;^PWK0950;^BN07;");
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return static_cast<AmplifierKPA1500TCP*>(amp.get())->ampBand == 7; }));
    EXPECT_EQ(rec.calls, (QStringList{"power", "operate", "forward"}));
    EXPECT_EQ(amp->forwardPower, 950);
}

TEST_F(Kpa1500TcpTest, TheServerClosingDisablesTheDriverWithAStatusLine)
{
    connectAmplifier();
    rec.calls.clear();
    peer.client->abort();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !amp->isEnabled(); }));
    EXPECT_EQ(rec.calls, (QStringList{"close", "force"}));
    const QStringList lines = status();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith("KPA1500 ")) << lines.last().toStdString();
    EXPECT_EQ(amp->powerState, 0u);
}

TEST_F(Kpa1500TcpTest, AConnectionThatEndsWithoutAnErrorDisablesTheDriverToo)
{
    connectAmplifier();
    rec.calls.clear();
    // Ends the connection from the driver's own transport without an error to report. The status
    // line checked below must therefore come from the driver noticing the end.
    auto* tcp = static_cast<AmplifierKPA1500TCP*>(amp.get())->transport();
    tcp->deviceTransport()->disconnectWithoutStatus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !amp->isEnabled(); }));
    EXPECT_EQ(rec.calls, (QStringList{"close", "force"}));
    EXPECT_TRUE(status().contains(
        QStringLiteral("KPA1500 at 127.0.0.1:%1 closed the connection").arg(peer.server.serverPort())));
}

TEST_F(Kpa1500TcpTest, AnIllFormedMacSendsNothingAndABadPortIsRefused)
{
    // No address, one with too few parts, and one with a part that is not hex. Each is stored
    // before its driver is made, and the log is cleared just before enabling, so the one line
    // found comes from that attempt. A bad address also stops the connection, not just the packet.
    for (const char* mac : {"", "00:11:22:33:44", "zz:11:22:33:44:55"}) {
        defaults().setString("KPA1500 TCP 1 MAC", QString::fromLatin1(mac));
        amp = AmplifierTypes::make("KPA1500 TCP", QString(), 0, &rec);
        StatusLog::shared().clear();
        amp->enable();
        EXPECT_EQ(status(), QStringList{QStringLiteral("Wake-on-LAN encountered ill-formed MAC address: %1").arg(mac)});
        EXPECT_EQ(rec.calls.takeLast(), "force"); // the enable switch goes off again
        EXPECT_FALSE(amp->isEnabled());
    }
    EXPECT_TRUE(peer.datagrams.isEmpty());
    EXPECT_TRUE(loopbackOnly.requests().isEmpty());

    auto* tcp = static_cast<AmplifierKPA1500TCP*>(amp.get());
    // 65536 is one above the highest TCP port and 0 is no usable port. The address and MAC are
    // well formed, so the port alone causes the refusal, and the stored port stays as it was.
    EXPECT_FALSE(tcp->changeIP("127.0.0.1", 65536, "00:11:22:33:44:55"));
    EXPECT_FALSE(tcp->changeIP("127.0.0.1", 0, "00:11:22:33:44:55"));
    EXPECT_EQ(defaults().integer("KPA1500 TCP 1 TCPPort"), peer.server.serverPort());
}

TEST(Kpa1500TcpDefaults, AnAmplifierWithNothingStoredUsesItsOwnAddressAndPortUnderItsOwnKeys)
{
    TestProfile profile;
    RecordingDelegate rec;
    // Index 1 is the second amplifier and its keys carry the number 2. With nothing stored it
    // falls back to its own address and port 1500, readable without enabling. A change is written
    // under its own keys and leaves those of the first amplifier empty.
    AmplifierKPA1500TCP two("KPA1500 TCP", QString(), 1, &rec);
    EXPECT_EQ(two.tcpIP(), "192.168.136.2");
    EXPECT_EQ(two.tcpPort(), 1500);
    EXPECT_EQ(two.connectionProperties, "192.168.136.2:1500");
    EXPECT_TRUE(two.changeIP("10.1.1.9", 1600, "aa:bb:cc:dd:ee:ff"));
    EXPECT_EQ(UserDefaults::standard().string("KPA1500 TCP 2 TCPIP"), "10.1.1.9");
    EXPECT_TRUE(UserDefaults::standard().string("KPA1500 TCP 1 TCPIP").isEmpty());
}

TEST(Kpa1500WakeOnLan, MacTexts)
{
    EXPECT_EQ(Kpa1500Protocol::wakeOnLanPacket("00:11:22:33:44:55")->size(), 102);
    // Offset 6 is the first copy of the address after the 0xff bytes. Parts may be a single digit,
    // a seventh part is ignored, and 1ff comes out as 0xff. An empty part is refused even when
    // there are six parts in all.
    EXPECT_EQ(Kpa1500Protocol::wakeOnLanPacket("1:2:3:4:5:6:7")->mid(6, 6), hex("010203040506"));
    EXPECT_EQ(Kpa1500Protocol::wakeOnLanPacket("1ff:2:3:4:5:6")->mid(6, 1), hex("ff"));
    EXPECT_FALSE(Kpa1500Protocol::wakeOnLanPacket(""));
    EXPECT_FALSE(Kpa1500Protocol::wakeOnLanPacket("00:11:22:33:44"));
    EXPECT_FALSE(Kpa1500Protocol::wakeOnLanPacket("00:11:22::44:55"));
}

// ---- bytes that make no sense ----

// Random bytes with no terminator of the driver's protocol among them, a long reply that never
// ends, and bytes with their top bit set: no state changes, the held bytes stay bounded, and a
// good reply afterwards is still understood.
TEST_F(AmplifierDriverTest, NoiseFromThePeerChangesNothingAndHeldBytesStayBounded)
{
    // A good reply begins with the terminator, which closes the noise still held so that it is not
    // read as part of the reply. The ACOM terminators need an explicit length, as a NUL would end
    // the text early.
    const struct {
        const char* type;
        QByteArray terminators;
        QByteArray goodReply;
    } cases[] = {
        {"KPA500", ";", ";^ON1;"},
        {"KPA1500 Serial", ";", ";^ON1;"},
        {"Alpha 87A", "\n", "\nSTATE = READY OPER\r\n"},
        {"ACOM 2000A", QByteArray("\r\0", 2), "\r" + acomFrame('2')},
    };
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ScriptedKpa peer;
        peer.silent = true;
        rec.calls.clear();
        auto amp = open(QString::fromLatin1(c.type), peer);
        // The starting state is saved rather than taken to be 0, because the ACOM driver already
        // operates when opened.
        const quint64 power = amp->powerState;
        const qint64 operate = amp->operateState;
        rec.calls.clear();
        QByteArray noise;
        while (noise.size() < 2000) {
            const char b = char(random.bounded(256));
            const char low = char(quint8(b) & 0x7f);
            // For the ACOM type this also drops 0x8d and 0x80, whose low seven bits are CR and
            // NUL.
            if (c.terminators.contains(b) || (QByteArray(c.type) == "ACOM 2000A" && c.terminators.contains(low)))
                continue;
            noise.append(b);
        }
        noise += QByteArray(256, 'x') + QByteArray(40, char(0xd5)) + QByteArray(300, 'x');
        qsizetype most = 0;
        for (qsizetype at = 0; at < noise.size(); at += 97) {
            const QByteArray chunk = noise.mid(at, 97);
            // The target is worked out before sending, from the bytes counted so far. Waiting for
            // it makes sure that the driver has read the chunk before the held bytes are measured.
            // The noise is 2000 + 596 bytes, so the 27th and last chunk has 74 bytes, not 97.
            const quint64 until = amp->receivedByteCount + quint64(chunk.size());
            peer.pty.send(chunk);
            ASSERT_TRUE(waitFor([&] { return amp->receivedByteCount >= until; }, peer));
            most = std::max(most, amp->bufferedBytes());
        }
        EXPECT_LE(most, Amplifier::kMaxUnterminated);
        EXPECT_EQ(amp->powerState, power);
        EXPECT_EQ(amp->operateState, operate);
        EXPECT_TRUE(rec.calls.isEmpty()) << rec.calls.join(',').toStdString();
        peer.pty.send(c.goodReply);
        EXPECT_TRUE(waitFor([&] { return amp->powerState == 1; }, peer));
        // Closing the driver here, with the peer still alive, lets drainEvents() deal with what
        // the closing leaves queued before the next pass lists a new pseudo-terminal under the
        // same name.
        amp.reset();
        drainEvents();
    }
}
