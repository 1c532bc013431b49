// The station's antennas and rotators as the running program drives them, offscreen: an
// antenna file naming the switch, the system listing the switch's and a rotator's
// pseudo-terminals by device name, the program launched as it is at start-up. The switch opens
// at launch and its port is no radio's to take; the simulated radio 1 gets its band's default
// antenna 5 s after launch and the Radio menu offers the band's antennas; a Green Heron chosen
// and enabled in the Rotators window as a new user does turns to a call typed in the run line.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>

#include "RunningProgram.h"
#include "app/wiring/StationProgram.h"
#include "platform/UserDefaults.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"
#include "station/AntennaTestSupport.h"
#include "station/RotatorTestSupport.h"
#include "support/FakeClock.h"
#include "support/TestProfile.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/radio/SerialPortMenuView.h"
#include "ui/station/AntennasWindowController.h"
#include "ui/station/RotatorsWindowController.h"

namespace {
const QByteArray kStation = R"({
  "MOASSerialPortName": "usb-YCCC_MOAS-II",
  "Antennas": [
    {"AntennaID": 1, "AntennaName": "Tribander", "RotatorID": 1,
     "BandSegments": [{"BandName": "20m", "PatternTypeName": "Unidirectional", "MainLobeBeamwidth": 60,
                       "IsDefault": true, "Radio1Relays": [1], "Radio2Relays": [2]}]},
    {"AntennaID": 2, "AntennaName": "Dipole", "MainLobeBearing": 45,
     "BandSegments": [{"BandName": "20m", "PatternTypeName": "Bidirectional", "MainLobeBeamwidth": 80,
                       "Radio1Relays": [3], "Radio2Relays": [4]}]}
  ]
})";

class AntennasInTheProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(moas.ok() && rotator.ok());
        antennatest::writeAntennaFile(profile.supportFolder(), kStation);
        antennatest::discardAntennaControllers();
        rotatortest::discardRotators();
        program = std::make_unique<RunningProgram>(
            profile.alerts(), QList<SerialPortDescription>{{QStringLiteral("usb-YCCC_MOAS-II"), moas.pty.path()},
                                                           {QStringLiteral("usb-GreenHeron"), rotator.path()},
                                                           {QStringLiteral("usb-SteppIR"), steppIr.pty.path()}});
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ZZ"));
        UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), QStringLiteral("FN31pr"));
    }
    void TearDown() override
    {
        if (RotatorsWindowController* w = StationProgram::rotatorsWindow())
            w->close();
        if (AntennasWindowController* w = StationProgram::antennasWindow())
            w->close();
        program.reset();
        antennatest::discardAntennaControllers();
        rotatortest::discardRotators();
        testsupport::drainEvents();
    }
    bool waitUntil(const std::function<bool()>& pred)
    {
        return testsupport::waitUntil([&] {
            moas.pump();
            rotator.pump();
            steppIr.pump();
            return pred();
        });
    }
    static QStringList titles(QMenu* menu)
    {
        QStringList out;
        if (menu)
            for (QAction* a : menu->actions())
                out << (a->isChecked() ? "*" : "") + a->text();
        return out;
    }
    // Moves a pop-up with the arrow keys until it shows the text.
    static bool pick(QComboBox* box, const QString& text)
    {
        const int target = box->findText(text);
        if (target < 0)
            return false;
        box->setFocus();
        for (int guard = 0; box->currentIndex() != target && guard < 20; ++guard)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        return box->currentIndex() == target;
    }

    TestProfile profile;
    QTemporaryDir dir;
    antennatest::ScriptedMoas moas;
    antennatest::ScriptedSteppIr steppIr;
    RotatorPeer rotator;
    std::unique_ptr<RunningProgram> program;
};
} // namespace

TEST_F(AntennasInTheProgram, TheSwitchFollowsTheRadioAndARotatorTurnsToTheCallTyped)
{
    // The switch opened at launch, and no radio may take its port.
    ASSERT_TRUE(waitUntil([&] { return moas.commands.contains("*1;"); }));
    EXPECT_EQ(moas.commands.constFirst(), "*0;");
    EXPECT_TRUE(YXAntennaController::sharedInstance()->moasIsActive());
    QComboBox radioPorts;
    SerialPortMenuView::fill(&radioPorts, SerialPortRegistry::shared(), QStringLiteral("None"));
    EXPECT_LT(radioPorts.findData(QStringLiteral("usb-YCCC_MOAS-II")), 0);
    EXPECT_GE(radioPorts.findData(QStringLiteral("usb-GreenHeron")), 0);

    // Radio 1 (simulated, on 14,002,000 Hz) gets the 20 m default 5 s after launch.
    moas.forget();
    profile.clock().advance(4.9);
    RunningProgram::drain();
    YXAntennaController::sharedInstance()->sendCommand("';"); // a fence: what was sent before has arrived
    ASSERT_TRUE(waitUntil([&] { return moas.commands.contains("';"); }));
    EXPECT_EQ(moas.commands, QList<QByteArray>{"';"});
    moas.forget();
    profile.clock().advance(0.1);
    ASSERT_TRUE(waitUntil([&] { return moas.commands.contains("!1B11;"); }));
    ASSERT_TRUE(waitUntil([&] { return YXAntennaController::sharedInstance()->currentAntenna(0) == 0; }));

    // A band change offers the band's antennas in the Radio menu and connects the choice.
    YXAntennaController::sharedInstance()->handleFrequencyDidChange(14'025'000, 0);
    ASSERT_TRUE(waitUntil([&] { return titles(StationProgram::antennaMenu(0, false)).contains("*Tribander"); }));
    EXPECT_EQ(titles(StationProgram::antennaMenu(0, false)), (QStringList{"*Tribander", "Dipole"}));
    moas.forget();
    StationProgram::antennaMenu(0, false)->actions().at(1)->trigger();
    ASSERT_TRUE(waitUntil([&] { return titles(StationProgram::antennaMenu(0, false)).contains("*Dipole"); }));
    EXPECT_EQ(moas.commands, QList<QByteArray>{"!1B23;"});

    // The Rotators window: rotator 1 shown, its port chosen and enabled as a new user would.
    program->menu(QStringLiteral("Window"), QStringLiteral("Rotators"))->trigger();
    RunningProgram::drain();
    RotatorsWindowController* controller = StationProgram::rotatorsWindow();
    ASSERT_TRUE(controller && controller->isWindowVisible());
    RotatorsWindow::Pane& pane = controller->rotatorsWindow()->pane(0);
    QTest::mouseClick(pane.disclose, Qt::LeftButton);
    EXPECT_EQ(pane.type->currentText(), "Green Heron");
    ASSERT_TRUE(pick(pane.port, "usb-GreenHeron"));
    pane.enable->setFocus();
    QTest::keyClick(pane.enable, Qt::Key_Space);
    EXPECT_TRUE(UserDefaults::standard().boolean("Rotator1IsEnabled"));
    EXPECT_EQ(pane.connection->text(), "4800 8N1");
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());

    // A call in the run line of a CQ WW log, then "Point at QSO": 50° from FN31pr to DL.
    if (!program->loadCountryFile(TestProfile::sharedDataPath(QStringLiteral("cty.dat"))))
        GTEST_SKIP() << "cty.dat is not present beside the project";
    LogWindow* w = program->newLog(QStringLiteral("CQ World Wide DX Contest CW"), dir.filePath("cqww.ql-binary"));
    ASSERT_TRUE(w);
    QsoEntryLineView* run = w->entryLines()->runLine();
    run->field(0)->setFocus();
    RunningProgram::typeKeys(QStringLiteral("dl1abc"));
    QTest::mouseClick(pane.pointAtQso, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rotator.count("AM1") == 1; }));
    EXPECT_EQ(rotator.commands, (QList<QByteArray>{"AP1050", "AM1"}));
}

// The SteppIR chosen and enabled in the Antennas window follows the simulated radio 1.
TEST_F(AntennasInTheProgram, TheSteppIrEnabledInTheAntennasWindowTakesRadioOnesFrequency)
{
    program->menu(QStringLiteral("Window"), QStringLiteral("Antennas"))->trigger();
    RunningProgram::drain();
    AntennasWindowController* controller = StationProgram::antennasWindow();
    ASSERT_TRUE(controller && controller->isWindowVisible());
    AntennasWindow* w = controller->antennasWindow();
    ASSERT_TRUE(pick(w->port(), "usb-SteppIR"));
    EXPECT_EQ(UserDefaults::standard().string("SteppIrPortName"), "usb-SteppIR");
    w->enable()->setFocus();
    QTest::keyClick(w->enable(), Qt::Key_Space);
    EXPECT_TRUE(UserDefaults::standard().boolean("SteppIrIsOpen"));
    ASSERT_TRUE(waitUntil([&] { return steppIr.commands.size() >= 2; }));
    // The simulated radio's frequency (14,002,000 Hz on a new installation; the hub lives as
    // long as the test program, so an earlier test may have tuned it).
    const Radio* radio = RadioController::sharedInstance()->radio(0);
    ASSERT_TRUE(radio);
    const QByteArray hz = QByteArray::number(radio->transmitFrequency()).rightJustified(8, '0');
    EXPECT_EQ(steppIr.commands, (QList<QByteArray>{"FA" + hz + ";", "FB" + hz + ";"}));
    EXPECT_EQ(w->connection()->text(), "38400 8N1");
    EXPECT_TRUE(profile.alerts().alerts.isEmpty());
}
