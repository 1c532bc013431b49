// The station's antennas: the antenna file as the operator writes it (keys, checks, band
// names, refused values), and the antenna switch controller over a pseudo-terminal against a
// scripted MOAS-II switch: its opening sequence, band changes with their menus, the switch's
// replies, choices by bearing, key and swap, running without a switch, a switch whose port is
// lost and comes back.
#include <gtest/gtest.h>

#include <QObject>
#include <QSerialPort>

#include <cmath>

#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "station/AntennaConfiguration.h"
#include "station/AntennaTestSupport.h"
#include "support/AlertRecorder.h"
#include "support/DiagnosticCapture.h"
#include "support/FakeClock.h"
#include "support/QtPrinters.h"
#include "support/TestProfile.h"

using namespace antennatest;
using testsupport::drainEvents;

namespace {

// A station of two radios: a rotary tribander (20 m and 15 m default, conflicting with the
// dipole), a fixed dipole on 20 m, a vertical on every band kept for radio 2, a 40 m beam
// whose radio-2 relays are 3 and 40, and two receive-only beverages on 20 m.
const QByteArray kStation = R"({
  "Comment": "a test station",
  "MOASSerialPortName": "usb-YCCC_MOAS-II",
  "Antennas": [
    {"AntennaID": 1, "AntennaName": "Tribander", "RotatorID": 1, "KeyID": 1, "ConflictsWithOtherAntennas": [2],
     "BandSegments": [
       {"BandName": "20m", "PatternTypeName": "Unidirectional", "MainLobeBeamwidth": 60, "IsDefault": true,
        "Radio1Relays": [1], "Radio2Relays": [2]},
       {"BandName": "15m", "PatternTypeName": "Unidirectional", "MainLobeBeamwidth": 60, "IsDefault": true,
        "Radio1Relays": [1], "Radio2Relays": [2]}]},
    {"AntennaID": 2, "AntennaName": "Dipole", "MainLobeBearing": 45, "KeyID": 2,
     "BandSegments": [
       {"BandName": "20m", "PatternTypeName": "Bidirectional", "MainLobeBeamwidth": 80,
        "Radio1Relays": [3], "Radio2Relays": [4]}]},
    {"AntennaID": 5, "AntennaName": "Vertical",
     "BandSegments": [
       {"BandName": "Any", "PatternTypeName": "Omnidirectional", "Radio2Only": true, "Radio2Relays": [8]}]},
    {"AntennaID": 10, "AntennaName": "Forty Yagi", "MainLobeBearing": 0,
     "BandSegments": [
       {"BandName": "40m", "PatternTypeName": "Unidirectional", "MainLobeBeamwidth": 70, "IsDefault": true,
        "Radio1Relays": [5], "Radio2Relays": [3, 40]}]},
    {"AntennaID": 20, "AntennaName": "Beverage NE", "ReceiveOnly": true, "MainLobeBearing": 10,
     "BandSegments": [
       {"BandName": "20m", "PatternTypeName": "Unidirectional", "MainLobeBeamwidth": 30, "IsDefault": true,
        "Radio1Relays": [20], "Radio2Relays": [21]}]},
    {"AntennaID": 21, "AntennaName": "Beverage NW", "ReceiveOnly": true, "MainLobeBearing": 300,
     "BandSegments": [
       {"BandName": "20m", "PatternTypeName": "Unidirectional", "MainLobeBeamwidth": 30,
        "Radio1Relays": [22], "Radio2Relays": [23]}]}
  ]
})";

// Every antenna selection announced, as "radio:name" ("radio:-" for none).
class Announcements {
public:
    // Subscribes to both notifications in the name of m_owner. An object made after the controller
    // has started selecting misses the earlier announcements, so tests create it first.
    Announcements()
    {
        NotificationCenter& c = NotificationCenter::defaultCenter();
        c.addObserver(&m_owner, YXAntennaController::kSelectionDidChangeNotification, [this](const Notification& n) {
            // An announcement without a valid Antenna means that nothing is selected, written as
            // "-". WhichRadio counts from 0, so "0:" is radio 1 and "1:" radio 2.
            const QVariant a = n.userInfo.value("Antenna");
            const int radio = n.userInfo.value("WhichRadio").toInt();
            changes << QStringLiteral("%1:%2").arg(radio).arg(a.isValid() ? a.value<YXAntenna>().antennaName : "-");
        });
        c.addObserver(&m_owner, YXAntennaController::kSelectionDidConflictNotification, [this](const Notification& n) {
            conflicts << QStringLiteral("%1:%2")
                             .arg(n.userInfo.value("WhichRadio").toInt())
                             .arg(n.userInfo.value("Antenna").value<YXAntenna>().antennaName);
        });
    }
    // The lambdas hold this object's address, so they must be unsubscribed before it goes, or a
    // later announcement would write into freed memory.
    ~Announcements() { NotificationCenter::defaultCenter().removeObserver(&m_owner); }
    // Receive and transmit selections share this list in the order they arrive, which is how the
    // tests tell an immediate announcement from one that waited for the switch.
    QStringList changes;
    QStringList conflicts;

private:
    // Serves as the identity under which both observers are registered and removed together.
    QObject m_owner;
};

// Puts a menu into one comparable list with "*" before the checked entry, so a single comparison
// covers order, titles and marks.
QStringList titles(const QList<AntennaMenuItem>& menu)
{
    QStringList out;
    for (const AntennaMenuItem& i : menu)
        out << (i.checked ? "*" : "") + i.title;
    return out;
}

class AntennaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench = std::make_unique<AntennaBench>();
        ASSERT_TRUE(bench->ok());
        // The status log is shared by the whole process, so lines from an earlier test have to go.
        StatusLog::shared().clear();
    }
    // The bench goes here, while the profile and the frequencies that the controller's provider
    // reads still exist.
    void TearDown() override { bench.reset(); }

    // The controller made from the file (written first when given).
    YXAntennaController* controller(const QByteArray& file = {})
    {
        // Tests for null and not for empty: the default argument is a null array and writes
        // nothing, while an empty but non-null array would still write an empty file.
        if (!file.isNull())
            writeAntennaFile(profile.supportFolder(), file);
        // The controller reads the file when it is made, which happens at the first call. A file
        // written later has no effect until discardAntennaControllers() is called.
        YXAntennaController* c = YXAntennaController::sharedInstance();
        // The mask keeps the index inside the array of two: 0 and 1 stay as they are, and 2 would
        // read entry 0.
        c->setTransmitFrequencyProvider([this](int radio) { return frequency[radio & 1]; });
        return c;
    }
    // An active switch on the station's file, its opening sequence taken.
    YXAntennaController* activeSwitch()
    {
        YXAntennaController* c = controller(kStation);
        EXPECT_TRUE(c->moasIsActive());
        // "*1;" is the last command of the opening sequence. Waiting for it and then forgetting
        // leaves the tests with a list of just the commands they cause.
        EXPECT_TRUE(bench->waitUntil([&] { return bench->moas.commands.contains("*1;"); }));
        bench->moas.forget();
        return c;
    }
    void tune(int radio, quint64 hz)
    {
        // The frequency is stored before the notification goes out, so the controller sees the
        // same value whether it takes it from the notification or asks the provider. The radio
        // must be 0 or 1, since the index is not masked here.
        frequency[radio] = hz;
        NotificationCenter::defaultCenter().post(RadioController::kTransmitNotification, nullptr,
                                                 {{"WhichRadio", radio}, {"RadioFrequency", hz}});
    }
    QStringList statusLines()
    {
        drainEvents();
        QStringList out;
        // The first 21 characters of each line are cut off, so tests can compare the bare message.
        for (const QString& l : StatusLog::shared().lines())
            out << l.mid(21);
        return out;
    }

    TestProfile profile;
    std::unique_ptr<AntennaBench> bench;
    // Zero belongs to no band, so a radio that has not been tuned has empty menus.
    quint64 frequency[2] = {0, 0};
};

} // namespace

// ---- The file ----

TEST(AntennaFile, BandNamesCoverClosedRangesWithoutSixtyMetres)
{
    // Both ends belong to a band: 14,000,000 and 14,350,000 are 20 m, while one hertz further out,
    // 13,999,999 and 14,350,001, gives an empty name. 5,357,000 lies in the 60 m band, which is
    // left out on purpose, and so is empty too.
    const QList<std::pair<quint64, QString>> cases{
        {14'175'000, "20m"}, {14'350'000, "20m"},     {14'000'000, "20m"},  {14'350'001, ""}, {5'357'000, ""},
        {1'300'000'000, "23cm"}, {1'800'000, "160m"}, {144'000'000, "2m"}, {0, ""},        {13'999'999, ""}};
    for (const auto& [hz, name] : cases)
        EXPECT_EQ(AntennaFile::bandNameForFrequency(hz), name) << hz;
    EXPECT_FALSE(AntennaFile::bandNames().contains("60m"));
    EXPECT_EQ(AntennaFile::bandNames().size(), 16);
}

// What a hand-written file gets logged for, and what it still yields.
TEST(AntennaFile, FormatFaultsAreLoggedAndTheFileIsStillUsed)
{
    // One file and what parsing it must leave behind. The number of logged lines has to match
    // exactly, so an extra warning fails the case as surely as an absent one.
    struct Case {
        const char* what;
        QByteArray json;
        QStringList logged; // each line contains one of these, in order
        int antennas;
    };
    // Some cases come in pairs that mark where a rule ends. "Comment" is accepted at the top level
    // and reported inside an antenna or a segment. Two defaults for one band are reported for
    // transmit antennas but not for receive-only ones, and "IsDefault": false does not count. Band
    // names are case-sensitive, so 20M is unknown. The antenna counts show that a reported antenna
    // is still kept.
    const QList<Case> cases{
        {"empty list", R"({"Antennas": []})", {}, 0},
        {"top-level comment", R"({"Comment": "mine", "Antennas": []})", {}, 0},
        {"no antennas key", R"({"MOASSerialPortName": "x"})", {"Missing required key 'Antennas' in JSON:"}, 0},
        {"comment inside an antenna",
         R"({"Antennas": [{"AntennaID": 1, "AntennaName": "A", "Comment": "x", "BandSegments": []}]})",
         {"Unknown key 'Comment' in Antenna JSON {"}, 1},
        {"comment inside a segment",
         R"({"Antennas": [{"AntennaID": 1, "AntennaName": "A", "BandSegments": [
             {"BandName": "20m", "PatternTypeName": "Omnidirectional", "Comment": 1}]}]})",
         {"Unknown key 'Comment' in BandSegment JSON {"}, 1},
        {"no name", R"({"Antennas": [{"AntennaID": 1, "BandSegments": []}]})",
         {"Missing required Antenna key 'AntennaName' in JSON:"}, 1},
        {"two 40 m defaults",
         R"({"Antennas": [
             {"AntennaID": 1, "AntennaName": "A", "BandSegments": [{"BandName": "40m", "PatternTypeName": "Omnidirectional", "IsDefault": true}]},
             {"AntennaID": 2, "AntennaName": "B", "BandSegments": [{"BandName": "40m", "PatternTypeName": "Omnidirectional", "IsDefault": true}]}]})",
         {"checkDefaultSegments More than one BandSegment is the default for band 40m"}, 2},
        {"two 40 m defaults on receive antennas",
         R"({"Antennas": [
             {"AntennaID": 1, "AntennaName": "A", "ReceiveOnly": true, "BandSegments": [{"BandName": "40m", "PatternTypeName": "Omnidirectional", "IsDefault": true}]},
             {"AntennaID": 2, "AntennaName": "B", "ReceiveOnly": true, "BandSegments": [{"BandName": "40m", "PatternTypeName": "Omnidirectional", "IsDefault": true}]}]})",
         {}, 2},
        {"IsDefault false",
         R"({"Antennas": [
             {"AntennaID": 1, "AntennaName": "A", "BandSegments": [{"BandName": "40m", "PatternTypeName": "Omnidirectional", "IsDefault": false}]},
             {"AntennaID": 2, "AntennaName": "B", "BandSegments": [{"BandName": "40m", "PatternTypeName": "Omnidirectional", "IsDefault": true}]}]})",
         {}, 2},
        {"capital band name",
         R"({"Antennas": [{"AntennaID": 1, "AntennaName": "A", "BandSegments": [{"BandName": "20M", "PatternTypeName": "Omnidirectional"}]}]})",
         {"A contains segment with unknown band name 20M"}, 1},
        {"fixed beam without a bearing or beamwidth",
         R"({"Antennas": [{"AntennaID": 1, "AntennaName": "A", "BandSegments": [{"BandName": "20m", "PatternTypeName": "Unidirectional"}]}]})",
         {"Antenna.MainlobeBearing value is required for non-rotary A with pattern type Unidirectional for band 20m",
          "Antenna.BandSegment.MainLobeBeamwidth value is required for A with pattern type Unidirectional for band 20m"},
         1},
        {"unknown pattern",
         R"({"Antennas": [{"AntennaID": 1, "AntennaName": "A", "RotatorID": 1, "BandSegments": [{"BandName": "20m", "PatternTypeName": "Yagi"}]}]})",
         {"Unknown pattern type Yagi in A for band 20m"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture has to exist before parse() runs, since the lines are logged while parsing.
        DiagnosticCapture log;
        QString error;
        const std::optional<AntennaConfiguration> configuration = AntennaFile::parse(c.json, &error);
        ASSERT_TRUE(configuration) << error.toStdString();
        EXPECT_EQ(configuration->antennas.size(), c.antennas);
        const QStringList lines = log.captured();
        // This has to stop the test when it fails, because the loop below uses the same index for
        // both lists.
        ASSERT_EQ(lines.size(), c.logged.size()) << lines.join('\n').toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].contains(c.logged[i])) << lines[i].toStdString();
    }
    // The record as read: a missing name is empty, flags are only set by true.
    const auto configuration = AntennaFile::parse(
        R"({"Antennas": [{"AntennaID": 7, "ReceiveOnly": false, "IsSteppIr": true, "KPA1500AntennaID": 3,
            "BandSegments": [{"BandName": "Any", "PatternTypeName": "Omnidirectional", "Radio2Only": true,
                              "Radio1Relays": [0, 63]}]}]})");
    ASSERT_TRUE(configuration);
    // A reference into the optional above, valid for as long as configuration lives.
    const YXAntenna& a = configuration->antennas.constFirst();
    EXPECT_EQ(a.antennaName, "");
    EXPECT_EQ(a.antennaID, 7);
    EXPECT_FALSE(a.receiveOnly);
    EXPECT_TRUE(a.isSteppIr);
    EXPECT_EQ(a.kpa1500AntennaID, 3);
    // An absent rotator is an empty optional and not 0, so a fixed antenna cannot be taken for one
    // on a rotator numbered 0.
    EXPECT_FALSE(a.rotatorID.has_value());
    // 0 and 63 are the lowest and highest relay numbers used here that are accepted; 64 is refused
    // in the next test.
    EXPECT_EQ(a.bandSegments.constFirst().radio1RelayIDs, (QList<qint64>{0, 63}));
    EXPECT_TRUE(a.bandSegments.constFirst().radio2Only);
}

// Numbers the switch cannot carry, and values of the wrong kind: the antenna is left out with
// a line that says so; the rest of the file is used. Nothing crashes.
TEST(AntennaFile, ValuesTheSwitchCannotCarryAreRefusedAtLoad)
{
    // Each entry is one faulty antenna and the text that must name the fault. 64 and -1 fall
    // outside the range, "x" is no number and 2.5 is not whole. One bad number in a conflict or
    // relay list is enough to drop the whole antenna, where the faults in the test above are
    // logged and the antenna stays.
    const QList<std::pair<QByteArray, QString>> refused{
        {R"({"AntennaID": 64, "AntennaName": "Bad", "BandSegments": []})", "AntennaID of antenna 'Bad'"},
        {R"({"AntennaID": -1, "AntennaName": "Bad", "BandSegments": []})", "AntennaID of antenna 'Bad'"},
        {R"({"AntennaID": "x", "AntennaName": "Bad", "BandSegments": []})", "AntennaID of antenna 'Bad'"},
        {R"({"AntennaID": 2.5, "AntennaName": "Bad", "BandSegments": []})", "AntennaID of antenna 'Bad'"},
        {R"({"AntennaID": 3, "AntennaName": "Bad", "ConflictsWithOtherAntennas": [99], "BandSegments": []})",
         "ConflictsWithOtherAntennas of antenna 'Bad'"},
        {R"({"AntennaID": 3, "AntennaName": "Bad", "BandSegments": [{"BandName": "20m", "PatternTypeName": "Omnidirectional", "Radio2Relays": [1, 64]}]})",
         "Radio2Relays of antenna 'Bad' on 20m"},
        {R"({"AntennaID": 3, "AntennaName": "Bad", "BandSegments": [{"BandName": "20m", "PatternTypeName": "Omnidirectional", "Radio1AlternateRelays": ["a"]}]})",
         "Radio1AlternateRelays of antenna 'Bad' on 20m"},
    };
    for (const auto& [antenna, line] : refused) {
        SCOPED_TRACE(antenna.toStdString());
        DiagnosticCapture log;
        // The faulty antenna comes first and a sound one follows, so the result also shows that
        // parsing goes on after a refusal.
        const auto configuration = AntennaFile::parse(
            R"({"Antennas": [)" + antenna +
            R"(, {"AntennaID": 4, "AntennaName": "Good", "BandSegments": [{"BandName": "20m", "PatternTypeName": "Omnidirectional"}]}]})");
        ASSERT_TRUE(configuration);
        ASSERT_EQ(configuration->antennas.size(), 1);
        EXPECT_EQ(configuration->antennas.constFirst().antennaName, "Good");
        // Exactly one line for each refusal: the operator is told which field of which antenna is
        // wrong, and told once.
        EXPECT_EQ(log.count(line), 1) << log.captured().join('\n').toStdString();
    }
    // Wrong kinds elsewhere read as absent, without a crash.
    const auto odd = AntennaFile::parse(
        R"({"Antennas": [{"AntennaID": 1, "AntennaName": 5, "RotatorID": "one", "BandSegments": {"x": 1}},
                         "not an antenna", 7], "HotSwitchDelay": "soon"})");
    // Of the three list entries only the object becomes an antenna; the text and the number 7 are
    // skipped. Its numeric name reads as empty, its textual rotator as none and the delay "soon"
    // as not given.
    ASSERT_TRUE(odd);
    ASSERT_EQ(odd->antennas.size(), 1);
    EXPECT_EQ(odd->antennas[0].antennaName, "");
    EXPECT_FALSE(odd->antennas[0].rotatorID.has_value());
    EXPECT_FALSE(odd->hotSwitchDelay.has_value());
}

TEST_F(AntennaTest, AMissingOrUnreadableFileLeavesNoAntennasAndNoSwitch)
{
    {
        // The inner block ends the capture before the second half, which looks at the error shown
        // to the operator and not at the log.
        DiagnosticCapture log;
        YXAntennaController* c = controller();
        EXPECT_EQ(log.count("Yikes, cannot find AntennaConfiguration.json"), 1);
        EXPECT_TRUE(c->antennas().isEmpty());
        EXPECT_FALSE(c->moasIsActive());
        EXPECT_TRUE(profile.alerts().errors.isEmpty());
    }
    // Without this the second controller() call would return the existing controller, and the new
    // file would not be read.
    discardAntennaControllers();
    YXAntennaController* c = controller(R"({"MOASSerialPortName": "usb-YCCC_MOAS-II", "Antennas": [)");
    // A file that is there but cannot be parsed is shown as an error, while a file that does not
    // exist was just logged. This text breaks off inside the Antennas list.
    ASSERT_EQ(profile.alerts().errors.size(), 1);
    EXPECT_FALSE(profile.alerts().errors.constFirst().description.isEmpty());
    EXPECT_TRUE(c->antennas().isEmpty());
    EXPECT_FALSE(c->moasIsActive());
    EXPECT_TRUE(bench->moas.pty.hungUp()); // the switch's port was never opened
}

// ---- The switch ----

TEST_F(AntennaTest, OpeningTheSwitchSendsItsSetUpOneCommandAtATime)
{
    // A small file keeps the sequence short: a delay of 250 and two antennas, of which only the
    // first names the conflict.
    YXAntennaController* c = controller(R"({
      "MOASSerialPortName": "usb-YCCC_MOAS-II", "HotSwitchDelay": 250,
      "Antennas": [
        {"AntennaID": 1, "AntennaName": "A", "ConflictsWithOtherAntennas": [2], "BandSegments": []},
        {"AntennaID": 2, "AntennaName": "B", "BandSegments": []}]})");
    EXPECT_TRUE(c->moasIsActive());
    EXPECT_EQ(c->switchPortName(), "usb-YCCC_MOAS-II");
    // The delay appears twice, as 250 after \1 and after \2. The digits after %C are pairs of
    // antenna IDs: 11, 12, 22, which is each antenna with itself plus the conflict between 1 and
    // 2. That conflict is listed once although it could be named from either side.
    const QList<QByteArray> expected{"*0;", "\\1250;", "\\2250;", "%0;", "%C111222;", "&1;",
                                     "~12;", "~21;",   "/W12;",   "*AT;", "*1;"};
    // Waits for the number of commands and then compares the list, so a wrong command or order is
    // reported as a difference and not as a timeout.
    ASSERT_TRUE(bench->waitUntil([&] { return bench->moas.commands.size() >= expected.size(); }));
    EXPECT_EQ(bench->moas.commands, expected);
    EXPECT_TRUE(statusLines().contains("Enabled Antenna Switch"));
    QSerialPort* line = SerialPortRegistry::shared().listedPortForName("usb-YCCC_MOAS-II")->device();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->baudRate(), 9600);
    EXPECT_EQ(line->dataBits(), QSerialPort::Data8);
    EXPECT_EQ(line->parity(), QSerialPort::NoParity);
    EXPECT_EQ(line->stopBits(), QSerialPort::OneStop);
    // The switch's port is no other device's to take (the program hides the port it names).
    SerialPortRegistry::shared().setAntennaSwitchPortNameProvider([c] { return c->switchPortName(); });
    // The provider takes effect when the port list is built again, so the menu is read after this
    // call.
    SerialPortRegistry::shared().configureSerialPorts();
    EXPECT_EQ(SerialPortRegistry::shared().portMenuEntries().size(), 1);
    for (const SerialPortMenuEntry& e : SerialPortRegistry::shared().portMenuEntries())
        EXPECT_NE(e.portName, "usb-YCCC_MOAS-II");
}

TEST_F(AntennaTest, ABandChangeOffersTheBandsAntennasAndChoosesOne)
{
    // Made before the controller, so that no announcement can slip by.
    Announcements seen;
    YXAntennaController* c = activeSwitch();
    tune(0, 14'025'000);
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.contains("0:Tribander"); }));
    EXPECT_EQ(seen.changes, (QStringList{"0:Beverage NE", "0:Tribander"})); // receive at once, transmit when confirmed
    // In "!1B11;" the 1 after "!" is the radio, and after B come the antenna ID and its relay,
    // both 1 for the tribander. Numbers from 10 up are letters: A is 10, K is 20, a is 36. The K
    // in the receive command is relay 20 of Beverage NE.
    EXPECT_EQ(bench->moas.commands, (QList<QByteArray>{"!1B11;", "!0X0K;"}));
    // The second argument of menu() picks the list: false for transmit antennas, true for
    // receive-only ones.
    EXPECT_EQ(titles(c->menu(0, false)), (QStringList{"*Tribander", "Dipole"}));
    EXPECT_EQ(titles(c->menu(0, true)), (QStringList{"*Beverage NE", "Beverage NW"}));
    // Radio 2 has not been tuned, and radio 1's band change gives it no menu.
    EXPECT_TRUE(c->menu(1, false).isEmpty());

    // Within the band: nothing.
    seen.changes.clear();
    bench->moas.forget();
    // 14.025 and 14.250 MHz are both 20 m. A selection belongs to a band, so tuning inside it must
    // not send the switch a command.
    tune(0, 14'250'000);
    EXPECT_TRUE(bench->fence().isEmpty());
    EXPECT_TRUE(seen.changes.isEmpty());

    // The operator takes the dipole on 20 m; 15 m has its default; back on 20 m the dipole again.
    c->chooseAntenna(c->menu(0, false)[1]);
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.contains("0:Dipole"); }));
    tune(0, 21'025'000);
    // No antenna is receive-only on 15 m, so the menu is empty. The list further down shows that
    // this is not announced as "-" while a transmit antenna is still chosen.
    EXPECT_EQ(titles(c->menu(0, true)), QStringList{});
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.size() == 2; }));
    EXPECT_EQ(titles(c->menu(0, false)), (QStringList{"*Tribander"}));
    tune(0, 14'100'000);
    // Four in total: the dipole and the tribander from before, then Beverage NE and the dipole on
    // returning to 20 m. The operator's choice for a band outlasts a visit to another band and
    // goes before the default.
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.size() == 4; }));
    EXPECT_EQ(seen.changes, (QStringList{"0:Dipole", "0:Tribander", "0:Beverage NE", "0:Dipole"}));
    // "!1B23;" is radio 1, antenna 2, relay 3. Nothing is sent for receiving on 15 m, so the one
    // receive command belongs to the return to 20 m.
    EXPECT_EQ(bench->moas.commands, (QList<QByteArray>{"!1B23;", "!1B11;", "!1B23;", "!0X0K;"}));

    // A band without antennas for radio 1 (the vertical is radio 2's): empty menus, one
    // announcement of none.
    seen.changes.clear();
    bench->moas.forget();
    // 3.55 MHz is in the 80 m band. The vertical serves any band but is marked Radio2Only, so
    // radio 1 has nothing there.
    tune(0, 3'550'000);
    EXPECT_TRUE(c->menu(0, false).isEmpty());
    EXPECT_TRUE(c->menu(0, true).isEmpty());
    EXPECT_EQ(seen.changes, QStringList{"0:-"});
    EXPECT_TRUE(bench->fence().isEmpty());

    // Radio 2 on 40 m: the beam with relays 3 and 40 ("e"); the vertical is offered too.
    tune(1, 7'050'000);
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.contains("1:Forty Yagi"); }));
    // Radio 2, then antenna 10 as A, then relay 3 and relay 40 as e, since a is 36. An antenna may
    // need several relays, and they go out in one command.
    EXPECT_EQ(bench->moas.commands, QList<QByteArray>{"!2BA3e;"});
    // The menu keeps the order of the file and the default decides the mark, so the vertical
    // stands first but the beam is checked.
    EXPECT_EQ(titles(c->menu(1, false)), (QStringList{"Vertical", "*Forty Yagi"}));
    EXPECT_EQ(c->currentBand(1), "40m");
}

TEST_F(AntennaTest, TheSwitchsRepliesAnnounceWhatItConnected)
{
    Announcements seen;
    YXAntennaController* c = activeSwitch();
    // The scripted switch stops confirming, so the test decides when a reply arrives and in how
    // many pieces.
    bench->moas.confirms = false;
    tune(0, 14'025'000);
    ASSERT_EQ(bench->fence(), (QList<QByteArray>{"!1B11;", "!0X0K;"}));
    EXPECT_EQ(seen.changes, QStringList{"0:Beverage NE"}); // the transmit antenna waits for the switch

    // A reply in two pieces is read once, when it ends.
    bench->moas.pty.send("!1F");
    // The incomplete reply stays in the buffer until its ";" comes. Waiting for the exact text
    // makes sure that the first piece was read by itself.
    ASSERT_TRUE(bench->waitUntil([&] { return c->responseBuffer() == "!1F"; }));
    EXPECT_EQ(seen.changes.size(), 1);
    bench->moas.pty.send("1;");
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.size() == 2; }));
    EXPECT_EQ(seen.changes.constLast(), "0:Tribander");
    // currentAntenna() is a position in the antenna list and not an ID: the tribander has ID 1 and
    // stands at position 0.
    EXPECT_EQ(c->currentAntenna(0), 0);

    // An ID this station does not have, and other replies, are passed over.
    bench->moas.pty.send("!1F9;<1;>2;!1Z1;!1;!2F5;");
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.size() == 3; }));
    EXPECT_EQ(seen.changes.constLast(), "1:Vertical");
    EXPECT_EQ(c->currentAntenna(0), 0);

    // A conflict for radio 2 unmarks its transmit menu and is told.
    bench->moas.confirms = true;
    // Both radios now want the tribander on 20 m. The scripted switch confirms it for radio 2,
    // which gives the menu a mark that the conflict can then remove.
    tune(1, 14'200'000);
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.contains("1:Tribander"); }));
    EXPECT_EQ(titles(c->menu(1, false)), (QStringList{"*Tribander", "Dipole", "Vertical"}));
    DiagnosticCapture log;
    // In the reply 2 is the radio, C stands where a confirmation has F, and 1 is the antenna ID.
    bench->moas.pty.send("!2C1;");
    ASSERT_TRUE(bench->waitUntil([&] { return !seen.conflicts.isEmpty(); }));
    EXPECT_EQ(seen.conflicts, QStringList{"1:Tribander"});
    EXPECT_EQ(titles(c->menu(1, false)), (QStringList{"Tribander", "Dipole", "Vertical"}));
    EXPECT_EQ(log.count("CONFLICT selecting Tribander for Radio 2"), 1);

    // Text with no end is kept, but never more than the buffer's bound.
    bench->moas.pty.send(QByteArray(1000, 'x'));
    // The 1000 characters contain no ";" and cannot be taken as a reply. The bound keeps a switch
    // that sends garbage from growing the buffer without limit.
    ASSERT_TRUE(bench->waitUntil([&] { return c->responseBuffer().size() == YXAntennaController::kReplyBufferLimit; }));
}

TEST_F(AntennaTest, ChoicesByBearingKeyAndSwap)
{
    Announcements seen;
    YXAntennaController* c = activeSwitch();
    // The tribander has no fixed bearing in the file, so its direction is taken from the setting
    // of its rotator, number 1.
    UserDefaults::standard().setInteger("Rotator1Bearing", 200); // the tribander looks south-west
    tune(0, 14'025'000);
    tune(1, 14'200'000);
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.contains("1:Tribander"); }));
    // The candidates radio 1 may use on 20 m, as positions in the antenna list. They are fetched
    // once because the list does not depend on the target.
    const QList<int> transmit = c->antennasForBand("20m", false, 0);

    // No target, or the target of no place: nothing.
    seen.changes.clear();
    bench->moas.forget();
    c->selectBestTransmitAntenna(0);
    c->setMyLocation(QLLocation(0.0, 0.0));
    c->setTargetLocation(QLLocation(QStringLiteral("JJ00AA")));
    c->selectBestTransmitAntenna(0);
    // -1 means that no antenna was picked; callers have to check for it before using the result as
    // a position.
    EXPECT_EQ(c->closestAntennaToTarget(transmit, "20m", 0), -1);
    EXPECT_TRUE(bench->fence().isEmpty());

    // A bidirectional antenna at 45° serves 45° and 225° alike; the tribander at 200° wins
    // close to its own bearing.
    const int dipole = 1;
    // These are positions in the list and not IDs, so each is one less than the antenna's ID in
    // the file.
    const int tribander = 0;
    c->setTargetLocation(QLLocation(1.0, 1.0)); // 45°
    // The dipole points straight at 45°, while the tribander at 200° is 155° away from it.
    EXPECT_EQ(c->closestAntennaToTarget(transmit, "20m", 0), dipole);
    c->setTargetLocation(QLLocation(-1.0, -1.0)); // 225°
    // The dipole is the one candidate here, because the tribander at 200° would also be in reach
    // of 225°.
    EXPECT_EQ(c->closestAntennaToTarget({dipole}, "20m", 0), dipole);
    // Both calls compare a bearing with itself, at 45° and at 225°, so the back lobe of a
    // bidirectional antenna scores the same as its front. The tolerance takes up rounding in the
    // angles.
    EXPECT_NEAR(YXAntennaController::dotProduct(45 * M_PI / 180, 45 * M_PI / 180),
                YXAntennaController::dotProduct(225 * M_PI / 180, (45 + 180) * M_PI / 180), 1e-12);
    // One degree south and 0.4 degrees west is atan(0.4), about 22°, past south, so 202°. That is
    // 2° from the tribander and 23° from the dipole's back lobe at 225°.
    c->setTargetLocation(QLLocation(-1.0, -0.4)); // about 202°
    EXPECT_EQ(c->closestAntennaToTarget(transmit, "20m", 0), tribander);
    c->setTargetLocation(QLLocation(1.0, 1.0));
    c->selectBestTransmitAntenna(0);
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.contains("0:Dipole"); }));

    // A click at 355° takes the beverage at 10°, the nearer across north.
    seen.changes.clear();
    // 10° is 15° from 355° across north, while 300° is 55° away. Plain subtraction would give 345
    // against 55 and pick the wrong beverage. The argument is in radians.
    c->changeReceiveAntennaBearing(355 * M_PI / 180);
    // Checked without waiting: a receive antenna is announced during the call and does not depend
    // on a confirmation.
    EXPECT_EQ(seen.changes, QStringList{"0:Beverage NE"});
    c->changeReceiveAntennaBearing(290 * M_PI / 180);
    EXPECT_EQ(seen.changes, (QStringList{"0:Beverage NE", "0:Beverage NW"}));

    // Keypad key 1 is the tribander.
    EXPECT_EQ(bench->fence(), (QList<QByteArray>{"!1B23;", "!0X0K;", "!0X0M;"}));
    bench->moas.forget();
    c->changeAntennaForKeyPadID(1, 0);
    ASSERT_TRUE(bench->waitUntil([&] { return c->currentAntenna(0) == tribander; }));
    // Each selection is confirmed before the next is made, which fixes the order of the two
    // commands compared below. Radio 2 reaches the dipole over relay 4, where radio 1 uses relay
    // 3.
    c->changeAntennaForKeyPadID(2, 1);
    ASSERT_TRUE(bench->waitUntil([&] { return c->currentAntenna(1) == dipole; }));
    EXPECT_EQ(bench->fence(), (QList<QByteArray>{"!1B11;", "!2B24;"}));
    bench->moas.forget();
    // No antenna has key 9, so the press is ignored.
    c->changeAntennaForKeyPadID(9, 0);
    EXPECT_TRUE(bench->fence().isEmpty());

    // Swap: the resolver off, both selections, the resolver on.
    c->swap();
    ASSERT_TRUE(bench->waitUntil([&] { return c->currentAntenna(0) == dipole && c->currentAntenna(1) == tribander; }));
    // After the first selection both radios are on antenna 1 until the second one goes out, which
    // is why the resolver has to be off around the pair. The relays follow the radio: the
    // tribander goes from relay 1 to 2 and the dipole from 4 to 3.
    EXPECT_EQ(bench->fence(), (QList<QByteArray>{"*r;", "!2B12;", "!1B23;", "*R;"}));

    // Radio 2 on 40 m: the tribander cannot go there.
    tune(1, 7'050'000);
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.contains("1:Forty Yagi"); }));
    bench->moas.forget();
    DiagnosticCapture log;
    c->swap();
    // A swap needs each antenna to serve the other radio's band. It is refused as a whole, so
    // neither radio is left with half of the exchange.
    EXPECT_EQ(log.count("Cannot Swap Dipole and Forty Yagi"), 1);
    EXPECT_TRUE(bench->fence().isEmpty());
}

TEST_F(AntennaTest, DefaultAntennasFollowTheRadioConfiguration)
{
    Announcements seen;
    controller(kStation);
    // The frequencies are set without tune(), so no notification selects an antenna and the
    // announcements come from selectDefaultAntennas() alone.
    frequency[0] = 14'002'000;
    frequency[1] = 7'010'000;
    UserDefaults::standard().setInteger("RadioConfiguration", 1);
    YXAntennaController::sharedInstance()->selectDefaultAntennas();
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.size() == 2; }));
    // With RadioConfiguration at 1 radio 2 is left out, although it has a frequency and a default
    // antenna on 40 m.
    EXPECT_EQ(seen.changes, (QStringList{"0:Beverage NE", "0:Tribander"}));
    seen.changes.clear();
    UserDefaults::standard().setInteger("RadioConfiguration", 0);
    YXAntennaController::sharedInstance()->selectDefaultAntennas();
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.size() == 4; }));
    // The receive side of both radios is announced first, with "-" for radio 2 because no
    // receive-only antenna covers 40 m. The two transmit antennas follow when the switch confirms
    // them.
    EXPECT_EQ(seen.changes, (QStringList{"0:Beverage NE", "1:-", "0:Tribander", "1:Forty Yagi"}));
}

// Without a switch, or with a name that is no listed port, the selections are announced at
// once and no byte reaches the switch.
TEST_F(AntennaTest, WithoutAUsableSwitchSelectionsAreAnnouncedAtOnce)
{
    QByteArray noSwitch = kStation;
    // The comma goes together with the key, or the rest would no longer be valid JSON and a
    // different failure would be tested.
    noSwitch.replace(R"("MOASSerialPortName": "usb-YCCC_MOAS-II",)", "");
    QByteArray climbing = kStation;
    climbing.replace("usb-YCCC_MOAS-II", "../x");
    QByteArray unlisted = kStation;
    unlisted.replace("usb-YCCC_MOAS-II", "ttyUSB7");
    QByteArray path = kStation;
    // This is the real device path of the scripted switch, so opening it would succeed. It is
    // still not used, because the setting must be the name of a listed port.
    path.replace("usb-YCCC_MOAS-II", bench->moas.pty.path().toUtf8());
    for (const QByteArray& file : {noSwitch, climbing, unlisted, path}) {
        discardAntennaControllers();
        Announcements seen;
        YXAntennaController* c = controller(file);
        EXPECT_FALSE(c->moasIsActive());
        tune(0, 14'025'000);
        tune(0, 7'000'000);
        // The transmit antenna comes before the receive antenna here, the reverse of the order
        // with a switch, because there is no confirmation to wait for.
        EXPECT_EQ(seen.changes, (QStringList{"0:Tribander", "0:Beverage NE", "0:Forty Yagi"}));
    }
    // Gives a write that was still queued the chance to arrive before the test claims that there
    // was none.
    drainEvents();
    EXPECT_TRUE(bench->moas.pty.hungUp());
    EXPECT_TRUE(bench->moas.pty.received().isEmpty());
}

TEST_F(AntennaTest, ALostSwitchIsToldOnceAndOpenedAgainWhenItReturns)
{
    Announcements seen;
    YXAntennaController* c = activeSwitch();
    SerialPortRegistry& ports = SerialPortRegistry::shared();
    ports.establishSerialPortObservers(0);

    bench->moas.pty.closeMaster();
    ASSERT_TRUE(bench->waitUntil([&] { return !c->moasIsActive(); }));
    // Lets a second alert show up, if there were one, before the alerts are counted.
    drainEvents();
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts.constFirst().messageText, "The antenna switch disappeared while in use.");
    // While it is gone, selections are announced without it.
    tune(0, 14'025'000);
    // Checked without waiting, since an inactive switch cannot confirm anything and the selection
    // is announced during the call.
    EXPECT_TRUE(seen.changes.contains("0:Tribander"));

    // It comes back on another device file under its own name: the whole set-up again.
    ScriptedMoas again;
    ASSERT_TRUE(again.ok());
    // Removal and return are two separate checks, so that the registry sees the port absent in
    // between. Exchanging the entry in one step would show it a name that had never gone.
    bench->enumerator->ports.removeFirst();
    ports.checkForHotPlug();
    bench->enumerator->ports.prepend({QStringLiteral("usb-YCCC_MOAS-II"), again.pty.path()});
    ports.checkForHotPlug();
    // Uses the general wait and pumps the new switch itself, because the opening sequence goes to
    // this peer and not to the bench's first one.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        again.pump();
        return again.commands.contains("*1;");
    }));
    EXPECT_TRUE(c->moasIsActive());
    EXPECT_EQ(again.commands.constFirst(), "*0;");
    // Read in pairs: 11, 12, 22, 55, AA, KK, LL. That is each of the six antennas with itself,
    // where A, K and L are IDs 10, 20 and 21, plus the conflict between tribander and dipole.
    EXPECT_TRUE(again.commands.contains("%C11122255AAKKLL;"));
    // Coming back is not announced by an alert, so the one from the loss is still the only one.
    EXPECT_EQ(profile.alerts().alerts.size(), 1);

    // Lost again while the computer sleeps: opened on wake.
    again.pty.closeMaster();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !c->moasIsActive(); }));
    ScriptedMoas third;
    // The name now leads to another device file and no hot-plug check is run, so the reopening
    // below is the work of awake().
    bench->enumerator->ports.first().systemLocation = third.pty.path();
    c->awake();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        third.pump();
        return third.commands.contains("*1;");
    }));
    EXPECT_TRUE(c->moasIsActive());
}

// An antenna numbered 64 in a file that names the switch is left out: nothing the switch is
// sent names it, and the band's other antenna is chosen.
TEST_F(AntennaTest, AnAntennaTheSwitchCannotNameNeverReachesIt)
{
    Announcements seen;
    // The capture has to precede the controller, because the refusal is logged while the file is
    // read at its creation.
    DiagnosticCapture log;
    YXAntennaController* c = controller(R"({"MOASSerialPortName": "usb-YCCC_MOAS-II", "Antennas": [
        {"AntennaID": 64, "AntennaName": "Bad", "ConflictsWithOtherAntennas": [4],
         "BandSegments": [{"BandName": "20m", "PatternTypeName": "Omnidirectional", "IsDefault": true, "Radio1Relays": [1]}]},
        {"AntennaID": 4, "AntennaName": "Good",
         "BandSegments": [{"BandName": "20m", "PatternTypeName": "Omnidirectional", "Radio1Relays": [2]}]}]})");
    EXPECT_EQ(log.count("AntennaID of antenna 'Bad'"), 1);
    ASSERT_EQ(c->antennas().size(), 1);
    // "Good" is not marked as a default and the default went with the refused antenna, so the band
    // falls to the one antenna left.
    tune(0, 14'025'000);
    ASSERT_TRUE(bench->waitUntil([&] { return seen.changes.contains("0:Good"); }));
    // The conflict list holds just antenna 4 with itself. The pair with 64 went when that antenna
    // was dropped, so no ID outside the range gets into the command.
    EXPECT_TRUE(bench->moas.commands.contains("%C44;"));
    // Radio 1, antenna 4, relay 2, with the relay taken from the file's Radio1Relays for "Good".
    EXPECT_TRUE(bench->moas.commands.contains("!1B42;"));
    EXPECT_EQ(titles(c->menu(0, false)), QStringList{"*Good"});
}
