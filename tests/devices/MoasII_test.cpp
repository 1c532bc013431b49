// The YCCC MOAS-II antenna switch: its checked commands (the text each sends, refusals with
// their beep), the receive path that cuts replies at ";", the reply parser's typed reports,
// and the switch made through the device registry on a real serial line with a scripted
// switch on the other end.
#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

#include "DevicesTestSupport.h"
#include "devices/DeviceRegistry.h"
#include "devices/accessories/MoasII.h"
#include "io/SerialPortRegistry.h"
#include "platform/ExternalDeviceRegistry.h"
#include "platform/SystemBeep.h"
#include "support/TestProfile.h"

namespace {
using devicetest::DiagnosticCapture;

// Gives the decimal form the expected report lines use: 1 and 10 become "[1, 10]". An empty list
// becomes "[]", so a report that carries no entries still differs from no report at all.
// QString::number takes the quint8 as a number, not as a character code.
QString listText(const QList<quint8>& list)
{
    QStringList parts;
    for (quint8 v : list)
        parts << QString::number(v);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Every report as one line of text.
class Reports : public MOAS_II_Delegate {
public:
    // Antenna reports read "antenna station antenna status", with the status as the text moasText
    // gives it. The reply "!1F5;" is therefore expected as "antenna 1 5 F". The tests compare
    // these strings exactly, so a change of wording or spacing here has to be made in the expected
    // rows too.
    void moasAntennaReport(MOAS_II&, quint8 s, quint8 a, MOAS_II_Antenna_Status st) override
    {
        lines << QStringLiteral("antenna %1 %2 %3").arg(s).arg(a).arg(moasText(st));
    }
    void moasStationAntennaLT(MOAS_II&, quint8 s, quint8 a) override { lines << QStringLiteral("LT %1 %2").arg(s).arg(a); }
    void moasStationAntennaGT(MOAS_II&, quint8 s, quint8 a) override { lines << QStringLiteral("GT %1 %2").arg(s).arg(a); }
    void moasInhibitedStations(MOAS_II&, const QList<quint8>& l) override { lines << "inhibited " + listText(l); }
    void moasUninhibitedStations(MOAS_II&, const QList<quint8>& l) override { lines << "uninhibited " + listText(l); }
    void moasInhibitPolarityStations(MOAS_II&, const QList<quint8>& l) override { lines << "polarity " + listText(l); }
    void moasPingResponse(MOAS_II&, bool p) override { lines << (p ? "ping true" : "ping false"); }
    void moasRelayStatus(MOAS_II&, const QList<quint8>& l) override { lines << "relays " + listText(l); }
    // Stations stay in the order they were handed over, joined by " | ". The whole set lands in
    // one entry, so a test can tell one report of six stations from six reports.
    void moasStationStates(MOAS_II&, const QList<MOAS_II_Status_StationState>& states) override
    {
        QStringList parts;
        for (const auto& s : states)
            parts << s.text();
        lines << "states " + parts.join(QStringLiteral(" | "));
    }
    void moasVersion(MOAS_II&, quint8 unit, const QString& v) override { lines << QStringLiteral("version %1 %2").arg(unit).arg(v); }
    void moasDidActivate(MOAS_II&) override { lines << "activated"; }
    void moasDidReset(MOAS_II&) override { lines << "reset"; }
    void moasError(MOAS_II&, MOAS_II_Error e) override { lines << "error " + moasText(e); }
    void moasUnhandledResponse(MOAS_II&, const QString& line) override { lines << "unhandled " + line; }
    // Entries stand in the order the calls came, across the different report kinds. Several tests
    // rely on that, for instance to show that the usable part of a reply is reported before the
    // same reply is passed on as unhandled.
    QStringList lines;
};

// The switch with its link replaced by a recorder of the texts handed to send(string:).
class RecordingMoas : public MOAS_II {
public:
    // The text is recorded before the answer is given, so it shows up in sent even when accept is
    // false. An empty sent list therefore proves that a command was refused by its own checks and
    // did not get as far as the link.
    bool send(const QString& text) override
    {
        sent << text;
        return accept;
    }
    QStringList sent;
    // Set to false, this plays a link that turns the text down. The command's checks have passed
    // by then, so it brings out the "Failed to send command" path rather than the messages about
    // invalid values.
    bool accept = true;
};

// Counts beeps for as long as it lives. The constructor puts in a sounder that holds this object's
// address and keeps the one it replaced; the destructor puts the old one back, so no beep can
// reach a counter that is gone. Because of the captured address, an instance must stay where it
// was made and must not be copied.
struct Beeps {
    Beeps()
    {
        previous = SystemBeep::setSounder([this] { ++count; });
    }
    ~Beeps() { SystemBeep::setSounder(previous); }
    int count = 0;
    SystemBeep::Sounder previous;
};

using Moas = MOAS_II;
using Pairs = QList<MOAS_II::AntennaPair>;
using A = MOAS_II_Antenna_Subcmd;

// Commands go into the recorder and replies are fed straight to deviceSentData, so no port is
// opened. The switch keeps its delegate weakly, so the reports member is what holds it alive
// during a test. Members are destroyed in reverse order, which restores the previous sounder
// before the reports and the switch go.
class MoasTest : public ::testing::Test {
protected:
    void SetUp() override { moas->setDelegate(reports); }
    std::shared_ptr<RecordingMoas> moas = std::make_shared<RecordingMoas>();
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
    Beeps beeps;
};

// The defaults are read from a plain MOAS_II made here, not from the fixture's recorder, so they
// are those of the class itself. The second half needs values that differ from these defaults, or
// a stored field would go unnoticed.
TEST_F(MoasTest, ANewSwitchIsAnUnconnectedSerialDevice)
{
    MOAS_II d;
    EXPECT_EQ(d.deviceType(), DeviceType::MOAS_II);
    EXPECT_EQ(d.imageName(), "switch.programmable");
    EXPECT_EQ(d.make(), "YCCC");
    EXPECT_EQ(d.model(), "MOAS-II");
    EXPECT_EQ(d.nickname(), "YCCC MOAS-II");
    EXPECT_EQ(d.supportedInputs(), QList<DeviceInput>{DeviceInput::Macro});
    EXPECT_EQ(d.supportedTransportTypes(), QList{DeviceTransportType::TypeID::serial});
    EXPECT_EQ(d.availability(), ConnectedStatus::disconnected);
    EXPECT_EQ(d.unitID(), 0);
    EXPECT_FALSE(d.active());

    // Nothing of its own is stored: a read-back switch starts from the values of a new one.
    auto stored = std::make_shared<MOAS_II>();
    stored->setUnitID(12);
    stored->setActive(true);
    stored->setDelegate(reports);
    QLError error;
    auto back = ConnectableDevice::decode<MOAS_II>(stored->encode(), &error);
    ASSERT_NE(back, nullptr) << error.description.toStdString();
    EXPECT_EQ(back->unitID(), 0);
    EXPECT_FALSE(back->active());
    EXPECT_EQ(back->delegate(), nullptr);
    // The id does survive the round trip, which shows that the stored form was really read back:
    // unit 12 returns as 0 and the active flag as false, yet it is the same device.
    EXPECT_EQ(back->id(), stored->id());
}

// In the antenna command a number from 0 to 63 takes one character: 0-9 as digits, 10-35 as A-Z,
// 36-61 as a-z, then { for 62 and } for 63. Station 3, T and antenna 12 thus give "!3TC;", and
// relays 5 and 40 end the second row as "5e". Empty lists add nothing between the command and its
// terminator.
TEST_F(MoasTest, CommandsSendTheirTexts)
{
    const QList<std::pair<std::function<void(Moas&)>, QString>> rows{
        {[](Moas& m) { m.sendAntenna(3, A::TX_ANTENNA, 12, {}); }, "!3TC;"},
        {[](Moas& m) { m.sendAntenna(0, A::EXTRA_DURING_TX, 0, {5, 40}); }, "!0X05e;"},
        {[](Moas& m) { m.sendConflictTable(MOAS_II_ConflictTable_Subcmd::PAIRS_IN_CONFLICT, {{1, 2}, {10, 11}}); }, "%C121011;"},
        {[](Moas& m) { m.sendConflictTable(MOAS_II_ConflictTable_Subcmd::NONE_IN_CONFLICT, {}); }, "%0;"},
        {[](Moas& m) { m.sendFastSwitch(MOAS_II_FastTable_Subcmd::PAIRS_DONT_FAST_SWITH, {{63, 0}}); }, "&f630;"},
        {[](Moas& m) { m.sendInhibit({1, 3}); }, "(13;"},
        {[](Moas& m) { m.sendInhibit({}); }, "(;"},
        {[](Moas& m) { m.sendInhibitOtherStation(2, {4, 6}); }, "~246;"},
        {[](Moas& m) { m.sendInhibitTime(9999); }, "[9999;"},
        {[](Moas& m) { m.sendInhibitType(MOAS_II_InhibitType_Subcmd::SPECIFIED_INHIBIT_ON_TRANSMIT, {5}); }, "=T5;"},
        {[](Moas& m) { m.sendInterruptModeDelay(99); }, "]99;"},
        {[](Moas& m) { m.sendMode(MOAS_II_Mode_Subcmd::INTERRUPT, {2}); }, "/I2;"},
        {[](Moas& m) { m.sendInhibitPolarity(MOAS_II_InhibitPolarity_Subcmd::ALL_INHIBIT, {4, 5}); }, "^045;"},
        {[](Moas& m) { m.sendReceiveDelay(2, 150); }, "\\2150;"},
        {[](Moas& m) { m.sendPing(); }, "';"},
        {[](Moas& m) { m.sendRelayStatus(); }, "|;"},
        {[](Moas& m) { m.sendStatus(MOAS_II_Status_Subcmd::ANTENNAS_TXRX_INHIBIT_STATES); }, "\"B;"},
        {[](Moas& m) { m.sendSystem(MOAS_II_System_Subcmd::SET_TABLE, {{3, 1}}); }, "_S31;"},
        {[](Moas& m) { m.sendSystem(MOAS_II_System_Subcmd::CLEAR_TABLE, {}); }, "_0;"},
        {[](Moas& m) { m.sendUninhibit({6}); }, ")6;"},
        {[](Moas& m) { m.sendUnitID(std::nullopt); }, ":;"},
        {[](Moas& m) { m.sendUnitID(42); }, ":42;"},
        {[](Moas& m) { m.sendUseAlternateAntenna(2, {1, 3}); }, "@213;"},
        {[](Moas& m) { m.sendEnterBootloader(); }, "#X;"},
        {[](Moas& m) { m.sendVendorExtension("ABC"); }, "#ABC;"},
        {[](Moas& m) { m.sendSetState({MOAS_II_SetState_Subcmd::EVENT_ENABLE_ANTENNA, MOAS_II_SetState_Subcmd::CONFLICT_RESOLVER_ON}); }, "*AR;"},
        {[](Moas& m) { m.sendSetState({}); }, "*;"},
    };
    // One capture and one beep count span the whole table, so a single stray warning or beep in
    // any row fails the checks after the loop.
    DiagnosticCapture log;
    for (const auto& [call, text] : rows) {
        SCOPED_TRACE(text.toStdString());
        moas->sent.clear();
        call(*moas);
        // Comparing with a list of one entry checks the number of sends as well as the text: a
        // command split into two sends would fail even if the joined text were right.
        EXPECT_EQ(moas->sent, QStringList{text});
    }
    EXPECT_EQ(beeps.count, 0);
    EXPECT_TRUE(log.captured().isEmpty()) << log.captured().join('\n').toStdString();
    EXPECT_TRUE(reports->lines.isEmpty());
}

// The refused numbers are mostly the first ones past a limit: station 7, antenna 64, time 10000,
// delay 100. Their accepted neighbours 6, 63, 9999 and 99 are sent in the table of
// CommandsSendTheirTexts, so the two tests together pin both sides of these limits. Move a limit
// and both tables need a change.
TEST_F(MoasTest, RefusedCommandsSendNothingLogAndBeep)
{
    using SS = MOAS_II_SetState_Subcmd;
    // The message must be the complete log line, not a part of it. beep defaults to true; the
    // sendUninhibit row at the end sets it to false, because that refusal is logged without a
    // sound.
    struct Row {
        std::function<void(Moas&)> call;
        QString message;
        bool beep = true;
    };
    // Station 0 is a special case of the antenna command: it is taken with subcommand X and
    // antenna 0, so the first row fails on its T although 0 lies within the range 0-6. Table
    // commands whose subcommand covers all or none of the antennas refuse pairs, and a list with
    // one bad entry is refused whole: {1, 7} does not go out as station 1 alone.
    const QList<Row> rows{
        {[](Moas& m) { m.sendAntenna(0, A::TX_ANTENNA, 0, {}); },
         "ANTENNA: If station is 0, subcmd must be X and antenna must be 0. Found subcmd=T and antenna=0"},
        {[](Moas& m) { m.sendAntenna(7, A::TX_ANTENNA, 0, {}); }, "ANTENNA: Invalid station 7. Must be a value from 0-6"},
        {[](Moas& m) { m.sendAntenna(1, A::TX_ANTENNA, 64, {}); }, "ANTENNA: Invalid antenna 64. Must be a value from 0-63"},
        {[](Moas& m) { m.sendAntenna(1, A::TX_ANTENNA, 1, {2, 64}); },
         "ANTENNA: Invalid relay value found in [2, 64]. Each entry must be a value from 0-63"},
        {[](Moas& m) { m.sendConflictTable(MOAS_II_ConflictTable_Subcmd::ALL_IN_CONFLICT, {{1, 2}}); },
         "CONFLICT_TABLE: Must not specify antenna pairs for subcmd=1"},
        {[](Moas& m) { m.sendConflictTable(MOAS_II_ConflictTable_Subcmd::PAIRS_IN_CONFLICT, {{3, 64}}); },
         "CONFLICT_TABLE: Invalid antenna value found in [(3, 64)]. Each entry must be a value from 0-63"},
        {[](Moas& m) { m.sendFastSwitch(MOAS_II_FastTable_Subcmd::NONE_FAST_SWITCH, {{1, 2}}); },
         "FAST_SWITCH: Must not specify antenna pairs for subcmd=0"},
        {[](Moas& m) { m.sendInhibit({0}); }, "INHIBIT: Invalid station value found in [0]. Each entry must be a value from 1-6"},
        {[](Moas& m) { m.sendInhibit({1, 7}); }, "INHIBIT: Invalid station value found in [1, 7]. Each entry must be a value from 1-6"},
        {[](Moas& m) { m.sendInhibitOtherStation(0, {}); }, "INHIBIT_OTHER_STATION: station value 0 must be a value from 1-6"},
        {[](Moas& m) { m.sendInhibitTime(10000); }, "INHIBIT_TIME: Invalid time_in_ms 10000. Must be a value from 0-9999"},
        {[](Moas& m) { m.sendInterruptModeDelay(100); }, "INTERRUPT_MODE_DELAY: Invalid time_in_ms 100. Must be a value from 0-99"},
        {[](Moas& m) { m.sendMode(MOAS_II_Mode_Subcmd::WAIT, {9}); }, "MODE: Invalid stations value found in [9]. Each entry must be a value from 1-6"},
        {[](Moas& m) { m.sendReceiveDelay(1, 10000); }, "RECEIVE_DELAY: Invalid time_in_ms 10000. Must be a value from 0-9999"},
        {[](Moas& m) { m.sendSetState({SS::RESET, SS::EVENT_ENABLE_RXTX}); },
         "SET_STATE: Must specify RESET or ACTIVATE in their own SET_STATE command: [0, T]"},
        {[](Moas& m) { m.sendSystem(MOAS_II_System_Subcmd::CLEAR_TABLE, {{1, 1}}); },
         "SYSTEM: Must not specify antenna_system_pairs if subcmd=0"},
        {[](Moas& m) { m.sendSystem(MOAS_II_System_Subcmd::SET_TABLE, {{1, 64}}); },
         "SYSTEM: Invalid antenna or system value found in [(1, 64)]. Each antenna must be a value from 0-63 and each system must be a value from 0-63"},
        {[](Moas& m) { m.sendUnitID(100); }, "UNIT_ID: Invalid unitID 100. Must be a value from 0-99"},
        {[](Moas& m) { m.sendUseAlternateAntenna(2, {8}); },
         "USE_ALTERNATE_ANTENNA: Invalid other_station value found in [8]. Each entry must be a value from 1-6"},
        {[](Moas& m) { m.sendUninhibit({9}); }, "UNINHIBIT: Invalid stations value found in [9]. Each entry must be a value from 1-6", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        // A new capture for each row keeps the messages of earlier rows out of the exact
        // comparison below.
        DiagnosticCapture log;
        moas->sent.clear();
        // The fixture's counter runs on over the rows, so a row is judged by the difference, not
        // by the total.
        const int before = beeps.count;
        row.call(*moas);
        EXPECT_TRUE(moas->sent.isEmpty());
        EXPECT_EQ(log.captured(), QStringList{row.message});
        EXPECT_EQ(beeps.count - before, row.beep ? 1 : 0);
    }
    EXPECT_TRUE(reports->lines.isEmpty());
}

// The flag follows the set-state commands that went out: ACTIVATE sets it, RESET clears it, and an
// event subcommand leaves it alone. The reports "activated" and "reset" come from the sending
// itself, since no reply is fed in here. The mode command and the alternate antenna naming its own
// station are logged as doubtful but still sent, without a beep.
TEST_F(MoasTest, SetStateTracksTheActiveFlagAndWarningsDoNotStopCommands)
{
    DiagnosticCapture log;
    moas->sendSetState({MOAS_II_SetState_Subcmd::ACTIVATE});
    EXPECT_TRUE(moas->active());
    moas->sendMode(MOAS_II_Mode_Subcmd::WAIT, {1});
    moas->sendUnitID(std::nullopt); // the query does not warn
    moas->sendUseAlternateAntenna(2, {2});
    moas->sendSetState({MOAS_II_SetState_Subcmd::EVENT_ENABLE_ANTENNA});
    EXPECT_TRUE(moas->active());
    moas->sendSetState({MOAS_II_SetState_Subcmd::RESET});
    EXPECT_FALSE(moas->active());
    EXPECT_EQ(moas->sent, (QStringList{"*1;", "/W1;", ":;", "@22;", "*A;", "*0;"}));
    EXPECT_EQ(log.captured(), (QStringList{"/ may not take effect when MOAS-II is active",
                                           "USE_ALTERNATE_ANTENNA: station 2 found in stations=[2]"}));
    EXPECT_EQ(reports->lines, (QStringList{"activated", "reset"}));
    EXPECT_EQ(beeps.count, 0);

    // A set-state that did not go out changes nothing.
    moas->accept = false;
    // The RESET above cleared the flag, so it is set again by hand. Without that, a failed RESET
    // that wrongly cleared it would look the same as one that left it alone.
    moas->setActive(true);
    DiagnosticCapture failed;
    moas->sendSetState({MOAS_II_SetState_Subcmd::RESET});
    EXPECT_TRUE(moas->active());
    EXPECT_EQ(failed.captured(), QStringList{"SET_STATE: Failed to send command to MOAS-II"});
    EXPECT_EQ(beeps.count, 1);
    // Still the two reports from the first half: the failed RESET must not tell the delegate that
    // a reset took place.
    EXPECT_EQ(reports->lines.size(), 2);
}

// These commands take no numbers that could be refused, or a text that passes, so the link is the
// one thing that can fail. The message names the command, and three failures mean three beeps:
// they are not merged.
TEST_F(MoasTest, ACommandTheLinkRefusesIsLoggedWithABeep)
{
    moas->accept = false;
    DiagnosticCapture log;
    moas->sendPing();
    moas->sendEnterBootloader();
    moas->sendVendorExtension("V");
    EXPECT_EQ(log.captured(), (QStringList{"PING: Failed to send command to MOAS-II",
                                           "ENTER_BOOTLOADER: Failed to send command to MOAS-II",
                                           "VENDOR_EXTENSION: Failed to send command to MOAS-II"}));
    EXPECT_EQ(beeps.count, 3);
}

TEST_F(MoasTest, AVendorExtensionCannotSmuggleAnotherCommand)
{
    // The text is placed between "#" and ";", so "X;*0" would go out as "#X;*0;", which is a
    // vendor command followed by the same "*0;" that RESET sends. A terminator, a control
    // character and a character outside ASCII are refused alike, even when the ";" stands alone.
    for (const QString& text : {QStringLiteral("X;*0"), QStringLiteral("A\rB"), QStringLiteral("\u00e9"), QStringLiteral(";")}) {
        SCOPED_TRACE(text.toStdString());
        DiagnosticCapture log;
        const int before = beeps.count;
        moas->sendVendorExtension(text);
        EXPECT_TRUE(moas->sent.isEmpty());
        // Just the start of the message is matched, so the wording after it may vary with the text
        // that was refused.
        EXPECT_EQ(log.count("VENDOR_EXTENSION: Invalid text"), 1);
        EXPECT_EQ(beeps.count - before, 1);
    }
    // An empty text is not an error: it goes out as the bare command "#;".
    moas->sendVendorExtension("");
    EXPECT_EQ(moas->sent, QStringList{"#;"});
}

// ---- receive path ----

TEST_F(MoasTest, RepliesAreCutAtTheirTerminator)
{
    moas->deviceSentData("';", std::nullopt, nullptr);
    EXPECT_EQ(reports->lines, QStringList{"ping true"});
    EXPECT_EQ(moas->bufferedBytes(), 0);

    reports->lines.clear();
    // The first half of a reply may not be reported early; the ping counts when its ";" arrives in
    // the next piece.
    moas->deviceSentData("'", std::nullopt, nullptr);
    EXPECT_TRUE(reports->lines.isEmpty());
    moas->deviceSentData(";", std::nullopt, nullptr);
    EXPECT_EQ(reports->lines, QStringList{"ping true"});

    reports->lines.clear();
    // One piece holds two complete replies and the start of a third. The three bytes "!1F" stay
    // buffered, and the "5;" that follows completes them to "!1F5;". The lone ";" after it is an
    // empty reply and is passed on as unhandled instead of being dropped.
    moas->deviceSentData(".;<2a;!1F", std::nullopt, nullptr);
    EXPECT_EQ(reports->lines, (QStringList{"ping false", "LT 2 36"}));
    EXPECT_EQ(moas->bufferedBytes(), 3);
    moas->deviceSentData("5;;#X;", std::nullopt, nullptr);
    EXPECT_EQ(reports->lines, (QStringList{"ping false", "LT 2 36", "antenna 1 5 F", "unhandled ;", "unhandled #X;"}));
}

// The error comes along with the bytes in the same call. Dropping them would lose a good reply, or
// leave a later one without its beginning.
TEST_F(MoasTest, AReadErrorIsLoggedAndItsBytesStillParsed)
{
    DiagnosticCapture log;
    moas->deviceSentData("';", QLError::make("The line dropped a byte"), nullptr);
    EXPECT_EQ(log.captured(), QStringList{"MOAS-II: Error reading data: The line dropped a byte"});
    EXPECT_EQ(reports->lines, QStringList{"ping true"});
}

TEST_F(MoasTest, ABadByteCostsOnlyItsOwnReply)
{
    DiagnosticCapture log;
    // The byte 0xff cannot occur in UTF-8, so the middle reply "(1\xff;" cannot be decoded. It is
    // logged and gives no report at all, not even an unhandled one, while the pings before and
    // after it come through. Cutting at ";" has to happen before decoding for this to hold.
    moas->deviceSentData(QByteArray("';(1\xff;.;"), std::nullopt, nullptr);
    EXPECT_EQ(reports->lines, (QStringList{"ping true", "ping false"}));
    EXPECT_EQ(log.count("MOAS-II found invalid UTF-8 response: "), 1);
}

TEST_F(MoasTest, AReplyWithoutEndStaysWithinTheCap)
{
    DiagnosticCapture log;
    // The 65536 bytes arrive in 66 pieces, the last of 536 bytes. The buffer must stay within the
    // cap, and the overrun is logged once, not once per piece.
    const QByteArray endless(64 * 1024, 'A');
    for (qsizetype at = 0; at < endless.size(); at += 1000)
        moas->deviceSentData(endless.mid(at, 1000), std::nullopt, nullptr);
    EXPECT_LE(moas->bufferedBytes(), ReplyFramer::kDefaultCap);
    EXPECT_EQ(log.captured().size(), 1);
    // The stream recovers at the next terminator.
    moas->deviceSentData(";';", std::nullopt, nullptr);
    EXPECT_EQ(reports->lines, QStringList{"ping true"});
}

TEST_F(MoasTest, RepliesReportTypedValues)
{
    // reported may hold two lines: when part of a reply is usable, that part is reported first and
    // the whole reply then follows as unhandled. So "(1|A;" gives stations 1 and 10 and then
    // itself, because "|" has no value in the one-character code. An empty logged demands complete
    // silence, which is why "#X;" is unhandled without a message.
    struct Row {
        QString line;
        QStringList reported; // the reports, "unhandled …" when not consumed
        QString logged;       // a line the log must hold, or empty for none
    };
    // A station status reply after its quote: B, then six states, six transmit antennas, six
    // receive antennas and up to six alternate receive antennas, one character for each station.
    // The first 19 characters are required and 25 are the limit, so rows with 18 and 26 are
    // refused. An alternate antenna that is absent or unreadable is reported as 63, as is an
    // unreadable transmit or receive antenna; an unknown state becomes I.
    const QString body = "BTRITRI123456abcdef{}0000";
    // A relay reply has 11 characters of six bits, the last one holding relays 0 to 5. A final "1"
    // is thus relay 0, a final "}" (63, six bits set) is relays 0 to 5, and a leading "1" is bit 0
    // of the tenth group above that, relay 10 x 6 = 60. In a version reply "10512" the first digit
    // is the major number, the next two the minor, and the last two the unit: unit 12, version
    // 1.05.
    const QList<Row> rows{
        {"';", {"ping true"}, {}},
        {"'xyz;", {"ping true"}, {}},
        {".;", {"ping false"}, {}},
        {"(;", {"inhibited []"}, {}},
        {"(1A;", {"inhibited [1, 10]"}, {}},
        {"(1|A;", {"inhibited [1, 10]", "unhandled (1|A;"}, "MOAS-II: Invalid sixbit station '| in '1|A'"},
        {");", {"uninhibited []"}, {}},
        {"|00000000001;", {"relays [0]"}, {}},
        {"|10000000000;", {"relays [60]"}, {}},
        {"|0000000000};", {"relays [0, 1, 2, 3, 4, 5]"}, {}},
        {"|0000000000;", {"unhandled |0000000000;"}, "MOAS-II: Invalid number of characters 10 for relay status response: 0000000000"},
        {"|000000000000;", {"unhandled |000000000000;"}, "MOAS-II: Invalid number of characters 12"},
        {"|0000000000|;", {"relays []", "unhandled |0000000000|;"}, "MOAS-II: Invalid sixbit '| character found in relay status"},
        {"!1F5;", {"antenna 1 5 F"}, {}},
        {"!1F55;", {"unhandled !1F55;"}, "MOAS-II: Unable to determine antenna from 1F55"},
        {"!xF5;", {"unhandled !xF5;"}, "MOAS-II: Unable to determine station ID from xF5"},
        {"!1Q5;", {"unhandled !1Q5;"}, "MOAS-II: Unable to determine status from 1Q5"},
        {"!;", {"unhandled !;"}, "MOAS-II: Unable to determine station ID from "},
        {"<2a;", {"LT 2 36"}, {}},
        {">2a;", {"GT 2 36"}, {}},
        {"<2;", {"unhandled <2;"}, "Unable to parse antenna from '2'"},
        {">;", {"unhandled >;"}, "Unable to parse station from ''"},
        {":10512;", {"version 12 1.05"}, {}},
        {":1xx12;", {"unhandled :1xx12;"}, "Unable to parse minor version from '1xx12'"},
        {":105;", {"unhandled :105;"}, "Unable to parse unitID from '105'"},
        {":1;", {"unhandled :1;"}, "Unable to parse minor version from '1'"},
        {"?U;", {"error U"}, {}},
        {"?Uxyz;", {"error U"}, {}},
        {"?Z;", {"unhandled ?Z;"}, "Unable to parse error from 'Z'"},
        {"?;", {"unhandled ?;"}, "Unable to parse error from ''"},
        {"\"" + body + ";",
         {"states ID=1, State=T, TxAntenna=1, RxAntenna=36, AltRxAntenna=62 | ID=2, State=R, TxAntenna=2, RxAntenna=37, AltRxAntenna=63 | "
          "ID=3, State=I, TxAntenna=3, RxAntenna=38, AltRxAntenna=0 | ID=4, State=T, TxAntenna=4, RxAntenna=39, AltRxAntenna=0 | "
          "ID=5, State=R, TxAntenna=5, RxAntenna=40, AltRxAntenna=0 | ID=6, State=I, TxAntenna=6, RxAntenna=41, AltRxAntenna=0"},
         {}},
        {"\"" + body.left(19) + ";",
         {"states ID=1, State=T, TxAntenna=1, RxAntenna=36, AltRxAntenna=63 | ID=2, State=R, TxAntenna=2, RxAntenna=37, AltRxAntenna=63 | "
          "ID=3, State=I, TxAntenna=3, RxAntenna=38, AltRxAntenna=63 | ID=4, State=T, TxAntenna=4, RxAntenna=39, AltRxAntenna=63 | "
          "ID=5, State=R, TxAntenna=5, RxAntenna=40, AltRxAntenna=63 | ID=6, State=I, TxAntenna=6, RxAntenna=41, AltRxAntenna=63"},
         {}},
        {"\"BXRITRI123456abcdef;",
         {"states ID=1, State=I, TxAntenna=1, RxAntenna=36, AltRxAntenna=63 | ID=2, State=R, TxAntenna=2, RxAntenna=37, AltRxAntenna=63 | "
          "ID=3, State=I, TxAntenna=3, RxAntenna=38, AltRxAntenna=63 | ID=4, State=T, TxAntenna=4, RxAntenna=39, AltRxAntenna=63 | "
          "ID=5, State=R, TxAntenna=5, RxAntenna=40, AltRxAntenna=63 | ID=6, State=I, TxAntenna=6, RxAntenna=41, AltRxAntenna=63",
          "unhandled \"BXRITRI123456abcdef;"},
         "MOAS-II: Saw invalid station state X in BXRITRI123456abcdef"},
        {"\"BTRITRI12|456abcdef{};",
         {"states ID=1, State=T, TxAntenna=1, RxAntenna=36, AltRxAntenna=62 | ID=2, State=R, TxAntenna=2, RxAntenna=37, AltRxAntenna=63 | "
          "ID=3, State=I, TxAntenna=63, RxAntenna=38, AltRxAntenna=63 | ID=4, State=T, TxAntenna=4, RxAntenna=39, AltRxAntenna=63 | "
          "ID=5, State=R, TxAntenna=5, RxAntenna=40, AltRxAntenna=63 | ID=6, State=I, TxAntenna=6, RxAntenna=41, AltRxAntenna=63",
          "unhandled \"BTRITRI12|456abcdef{};"},
         "MOAS-II: Saw invalid TX antenna sixbit value | in BTRITRI12|456abcdef{}"},
        {"\"BTRITRI123456abcd|f{|0;",
         {"states ID=1, State=T, TxAntenna=1, RxAntenna=36, AltRxAntenna=62 | ID=2, State=R, TxAntenna=2, RxAntenna=37, AltRxAntenna=63 | "
          "ID=3, State=I, TxAntenna=3, RxAntenna=38, AltRxAntenna=0 | ID=4, State=T, TxAntenna=4, RxAntenna=39, AltRxAntenna=63 | "
          "ID=5, State=R, TxAntenna=5, RxAntenna=63, AltRxAntenna=63 | ID=6, State=I, TxAntenna=6, RxAntenna=41, AltRxAntenna=63",
          "unhandled \"BTRITRI123456abcd|f{|0;"},
         "MOAS-II: Saw invalid Alternate RX antenna sixbit value | in BTRITRI123456abcd|f{|0"},
        {"\"BTRITRI123456abcdef{|;",
         {"states ID=1, State=T, TxAntenna=1, RxAntenna=36, AltRxAntenna=62 | ID=2, State=R, TxAntenna=2, RxAntenna=37, AltRxAntenna=63 | "
          "ID=3, State=I, TxAntenna=3, RxAntenna=38, AltRxAntenna=63 | ID=4, State=T, TxAntenna=4, RxAntenna=39, AltRxAntenna=63 | "
          "ID=5, State=R, TxAntenna=5, RxAntenna=40, AltRxAntenna=63 | ID=6, State=I, TxAntenna=6, RxAntenna=41, AltRxAntenna=63",
          "unhandled \"BTRITRI123456abcdef{|;"},
         "MOAS-II: Saw invalid Alternate RX antenna sixbit value | in BTRITRI123456abcdef{|"},
        // Not ASCII: read as decoded text, the character whole in the log and the unhandled line.
        {"\"BTRITRI123\u00e956abcdef;",
         {"states ID=1, State=T, TxAntenna=1, RxAntenna=36, AltRxAntenna=63 | ID=2, State=R, TxAntenna=2, RxAntenna=37, AltRxAntenna=63 | "
          "ID=3, State=I, TxAntenna=3, RxAntenna=38, AltRxAntenna=63 | ID=4, State=T, TxAntenna=63, RxAntenna=39, AltRxAntenna=63 | "
          "ID=5, State=R, TxAntenna=5, RxAntenna=40, AltRxAntenna=63 | ID=6, State=I, TxAntenna=6, RxAntenna=41, AltRxAntenna=63",
          "unhandled \"BTRITRI123\u00e956abcdef;"},
         "MOAS-II: Saw invalid TX antenna sixbit value \u00e9 in BTRITRI123\u00e956abcdef"},
        {"\"BTRITRI123456abcde;", {"unhandled \"BTRITRI123456abcde;"}, "for station status response"},
        {"\"" + body + "0;", {"unhandled \"" + body + "0;"}, "for station status response"},
        {"\"I12;", {"polarity [1, 2]"}, {}},
        {"\";", {"unhandled \";"}, "MOAS-II: Invalid station status subcommand in response "},
        {"%0;", {"unhandled %0;"}, "MOAS-II: Unsupported response command %: '0"},
        {"#X;", {"unhandled #X;"}, {}},
        {"Zoo;", {"unhandled Zoo;"}, "MOAS-II: Ignoring invalid response (bad command) 'Zoo;'"},
    };
    // Rows go through deviceSentData, so cutting and decoding are tested along with the parser.
    // Reports and log start afresh for each row, while the switch is the same throughout: a row
    // that left bytes behind would spoil the next one.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        reports->lines.clear();
        DiagnosticCapture log;
        moas->deviceSentData(row.line.toUtf8(), std::nullopt, nullptr);
        EXPECT_EQ(reports->lines, row.reported);
        if (row.logged.isEmpty())
            EXPECT_TRUE(log.captured().isEmpty()) << log.captured().join('\n').toStdString();
        else
            EXPECT_EQ(log.count(row.logged), 1) << log.captured().join('\n').toStdString();
    }
    // A line that reaches the parser without its terminator.
    DiagnosticCapture log;
    // deviceSentData hands over replies with their ";", so this check can be reached just by
    // calling the parser directly. The result is false and no unhandled report is involved in the
    // check.
    EXPECT_FALSE(moas->parseResponse("'"));
    EXPECT_EQ(log.captured(), QStringList{"MOAS-II: Ignoring invalid response (no terminator) '''"});
}

// A reply with one character outside ASCII anywhere in it, at every length from three bytes to
// past two words, is read as decoded text: the owner gets the character whole, never its bytes
// one by one.
TEST_F(MoasTest, ACharacterOutsideAsciiIsDecodedWhereverItStands)
{
    // Sizes run from 3 bytes (two for the character, one for ";") to 21, and at runs up to length
    // so that the character always stands before the terminator. With x or the character itself in
    // front, no line is a known command, so each must come back whole as unhandled.
    for (int length = 0; length <= 18; ++length) {
        for (int at = 0; at <= length; ++at) {
            QString line = QString(length, QLatin1Char('x')) + QLatin1Char(';');
            line.insert(at, QChar(0x00e9));
            SCOPED_TRACE(line.toStdString());
            reports->lines.clear();
            DiagnosticCapture log;
            moas->deviceSentData(line.toUtf8(), std::nullopt, nullptr);
            ASSERT_EQ(reports->lines, QStringList{"unhandled " + line});
        }
    }
}

// What a delegate keeps of a report stays as it was handed over, while later replies of every
// kind are read into the switch's own room.
TEST_F(MoasTest, WhatADelegateKeepsIsNotChangedByLaterReplies)
{
    class Keeper : public MOAS_II_Delegate {
    public:
        // Appending a QList copies it by sharing its storage until one side writes. That makes
        // this test meaningful: a parser that refilled its room without detaching from such a copy
        // would change what was kept here.
        void moasInhibitedStations(MOAS_II&, const QList<quint8>& l) override { stations << l; }
        void moasRelayStatus(MOAS_II&, const QList<quint8>& l) override { relays << l; }
        void moasStationStates(MOAS_II&, const QList<MOAS_II_Status_StationState>& s) override { states << s; }
        void moasUnhandledResponse(MOAS_II&, const QString& line) override { unhandled << line; }
        QList<QList<quint8>> stations;
        QList<QList<quint8>> relays;
        QList<QList<MOAS_II_Status_StationState>> states;
        QStringList unhandled;
    };
    auto keeper = std::make_shared<Keeper>();
    moas->setDelegate(keeper);
    // Later replies of a kind are shorter or hold other values than the first: stations 1 and 3,
    // then 2, then none; six relays, then one. Leftovers or overwritten entries would therefore
    // show in the kept lists.
    moas->deviceSentData("(13;|0000000000};\"BTRITRI123456abcdef;%0;(2;|00000000001;\"BRRRRRR000000000000;#X;(;", std::nullopt,
                         nullptr);
    EXPECT_EQ(keeper->stations, (QList<QList<quint8>>{{1, 3}, {2}, {}}));
    EXPECT_EQ(keeper->relays, (QList<QList<quint8>>{{0, 1, 2, 3, 4, 5}, {0}}));
    EXPECT_EQ(keeper->unhandled, (QStringList{"%0;", "#X;"}));
    ASSERT_EQ(keeper->states.size(), 2);
    EXPECT_EQ(keeper->states[0][3].text(), "ID=4, State=T, TxAntenna=4, RxAntenna=39, AltRxAntenna=63");
    EXPECT_EQ(keeper->states[1][3].text(), "ID=4, State=R, TxAntenna=0, RxAntenna=0, AltRxAntenna=63");
}

// The result of parseResponse tells whether the reply was consumed and must not depend on someone
// listening: a bad station character still gives false, although the other stations could be read.
TEST_F(MoasTest, WithoutADelegateRepliesAreParsedAlike)
{
    moas->setDelegate(nullptr);
    EXPECT_TRUE(moas->parseResponse("';"));
    EXPECT_TRUE(moas->parseResponse("(1A;"));
    EXPECT_FALSE(moas->parseResponse("(1|A;"));
    EXPECT_TRUE(moas->parseResponse("!1F5;"));
    // A delegate that went away is not called.
    auto gone = std::make_shared<Reports>();
    moas->setDelegate(gone);
    // The switch does not own its delegate, so this ends the object. The replies below must find
    // the weak reference empty, and delegate() then returns null.
    gone.reset();
    moas->deviceSentData("';Z;", std::nullopt, nullptr);
    EXPECT_EQ(moas->delegate(), nullptr);
}

// The delegate is taken once for a whole reception: one that hands over to another in the
// middle of it (and is then let go by its owner) lives to the end of its call, and the rest of
// the same bytes go to the new one, which lives while they do though nothing else holds it.
TEST_F(MoasTest, ADelegateReplacedDuringARepliesReceptionTakesTheRest)
{
    class HandOver : public Reports {
    public:
        std::function<void()> onPing;
        void moasPingResponse(MOAS_II& m, bool p) override
        {
            Reports::moasPingResponse(m, p);
            // The function is moved out of the member before it is called, so it runs once and
            // does not depend on the member while it lets go of this object's owner.
            if (onPing)
                std::exchange(onPing, {})();
        }
    };
    auto first = std::make_shared<HandOver>();
    std::weak_ptr<Reports> second;
    QStringList secondLines;
    struct Keeper : public Reports {
        QStringList* out = nullptr;
        // The body runs before the base class's members are destroyed, so lines can still be read.
        // This is how the test sees the reports of an object that nothing holds once the reception
        // is over; secondLines is a local of the test and outlives it.
        ~Keeper() override { *out = lines; }
    };
    first->onPing = [&] {
        auto next = std::make_shared<Keeper>();
        next->out = &secondLines;
        second = next;
        moas->setDelegate(next);
        first.reset(); // the owner lets the old one go in its own call
    };
    std::weak_ptr<Reports> firstWatch = first;
    moas->setDelegate(first);
    // "!1F5;" and the ping go to the first delegate, whose ping handler swaps in the second.
    // "(13;" and ".;" then reach the second, though its one other owner, the local next, ended
    // with the handler.
    moas->deviceSentData("!1F5;';(13;.;", std::nullopt, nullptr);
    // Both are gone once the reception ends: nothing else holds them.
    EXPECT_TRUE(firstWatch.expired());
    EXPECT_TRUE(second.expired());
    EXPECT_EQ(secondLines, (QStringList{"inhibited [1, 3]", "ping false"}));
    EXPECT_EQ(moas->delegate(), nullptr);
    // A delegate set outside a reception is held weakly, as before.
    moas->setDelegate(reports);
    moas->deviceSentData("';", std::nullopt, nullptr);
    EXPECT_EQ(reports->lines, QStringList{"ping true"});
}

// ---- through the registry on a real serial line ----

TEST(MoasOnSerialLine, TheRegistrysSwitchPingsAScriptedSwitch)
{
    TestProfile profile;
    devicetest::PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    auto enumerator = std::make_unique<devicetest::FakeEnumerator>();
    // The name "usb-moas" ties the pieces together: the enumerator offers the peer's path under
    // it, and the transport settings below ask for the same name. If the two differ, the port is
    // not found.
    enumerator->add("usb-moas", peer.path());
    SerialPortRegistry registry(std::move(enumerator));
    SerialPortRegistry::setShared(&registry);
    registry.configureSerialPorts();

    const auto cls = DeviceRegistry::deviceClass("Corvane.MOAS_II");
    ASSERT_TRUE(cls.has_value());
    auto moas = std::dynamic_pointer_cast<MOAS_II>(cls->instance("Antenna switch"));
    ASSERT_NE(moas, nullptr);
    auto reports = std::make_shared<Reports>();
    moas->setDelegate(reports);
    moas->setTransportSettings(DeviceTransportType(SerialPortSettings::make(QStringLiteral("usb-moas"), {}, 9600, {}, {}, {}, true)));
    ASSERT_TRUE(moas->connect());
    // A successful connect() is not yet taken as a connected switch; the test waits for the state
    // to change before it looks at the port or sends.
    ASSERT_TRUE(devicetest::waitUntil([&] { return moas->availability() == ConnectedStatus::connected; }));
    ASSERT_EQ(registry.portMenuEntries().size(), 1);
    // The port in use is offered as disabled in the menu, and the wait after disconnect() checks
    // that it becomes available again.
    EXPECT_FALSE(registry.portMenuEntries()[0].enabled);

    // A vendor extension carrying a second command is refused before the line: the switch
    // sees only the ping after it.
    Beeps beeps;
    moas->sendVendorExtension("X;*0");
    EXPECT_EQ(beeps.count, 1);
    moas->sendPing();
    // The first two bytes on the line are the ping itself, so nothing of the refused text was
    // written ahead of it.
    EXPECT_EQ(peer.waitForBytes(2), "';");
    // The scripted switch answers a ping with a ping, in two pieces, then a relay report.
    peer.send("'");
    peer.send(";|0000000000");
    peer.send("3;");
    ASSERT_TRUE(devicetest::waitUntil([&] { return reports->lines.size() >= 2; }));
    // The relay reply was broken before its last character. That 3 has its two lowest bits set,
    // which gives relays 0 and 1.
    EXPECT_EQ(reports->lines, (QStringList{"ping true", "relays [0, 1]"}));

    moas->setDelegate(nullptr);
    moas->disconnect();
    devicetest::settle();
    EXPECT_TRUE(devicetest::waitUntil([&] { return registry.portMenuEntries()[0].enabled; }));
    ExternalDeviceRegistry::shared().discard("Antenna switch");
    // The shared pointer refers to the local registry above, so it is cleared before that object
    // ends with the test. The device was put away under the same name it was created with.
    SerialPortRegistry::setShared(nullptr);
}

} // namespace
