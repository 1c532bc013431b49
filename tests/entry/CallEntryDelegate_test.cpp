// Commands typed into the call field, carried out on simulated radios through the radio hub,
// and stacked calls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "entry/CallEntryDelegate.h"
#include "app/wiring/HubEntryRadios.h"
#include "entry/QsoEntryController.h"
#include "ui/entry/QsoEntryLineView.h"
#include "EntryTestSupport.h"
#include "platform/NotificationCenter.h"
#include "radio/RadioBands.h"
#include "radio/RadioHubFixture.h"
#include "RecordingMessageSender.h"

namespace {
UserDefaults& settings()
{
    return UserDefaults::standard();
}

// Both simulated radios behind the program's hub, and a run and a pounce line.
struct CallCommands : radiotest::HubFixture {
    ScriptedHost host;
    std::shared_ptr<RecordingRotators> rotators = std::make_shared<RecordingRotators>();
    std::unique_ptr<QsoEntryController> run, pounce;

    void SetUp() override
    {
        // The base fixture must run first because it supplies the hub that the radio service is
        // built on. The shared services are emptied before this test's own are put in, so nothing
        // carries over from an earlier test.
        HubFixture::SetUp();
        EntryServices::shared().reset();
        EntryServices::shared().radios = std::make_shared<HubEntryRadios>(hub.get());
        EntryServices::shared().rotators = rotators;
        settings().setBool("Radio1IsEnabled", true);
        settings().setBool("Radio2IsEnabled", true);
        // The radios are present once the events set off by the two settings have been handled, so
        // the queue is drained before they are checked.
        radiotest::drainEvents();
        ASSERT_NE(hub->radio(0), nullptr);
        ASSERT_NE(hub->radio(1), nullptr);
        setConfig(1);
        run = std::make_unique<QsoEntryController>(false);
        pounce = std::make_unique<QsoEntryController>(true);
        run->setHost(&host);
        pounce->setHost(&host);
        host.keyboardLine = run.get();
    }
    void TearDown() override
    {
        // Takes things down in reverse order: the lines go first, then the services, whose radio
        // adapter was given a raw pointer to the hub, and last the base fixture.
        run.reset();
        pounce.reset();
        EntryServices::shared().reset();
        HubFixture::TearDown();
    }
    Radio* radio(int n) const { return hub->radio(n); }
    // Puts receive and transmit on the same frequency, so a later difference between them comes
    // from the command under test. The queue is drained so that the change has arrived before the
    // caller reads the radio.
    void tune(int n, quint64 hz, const QString& mode = QStringLiteral("CW"))
    {
        radio(n)->changeReceiveFrequency(hz, hz, mode);
        radiotest::drainEvents();
    }
    // Types the text into the line's call field and presses Enter (or space).
    void command(QsoEntryController& line, const QString& text, bool space = false)
    {
        // Hands over the text as an edit of the field would, then sends the finishing key to the
        // delegate of field 0. Without the first step the key would find no command to carry out.
        line.callEntryDelegate().controlTextDidChange(text);
        if (space)
            line.delegateForTag(0).handleSpecialCharacter(QStringLiteral(" "));
        else
            line.delegateForTag(0).doCommandBySelector(EntryCommand::InsertNewline, false);
        radiotest::drainEvents();
    }
};
} // namespace

TEST_F(CallCommands, FrequenciesTuneTheTransmitRadio)
{
    const struct {
        const char* text;
        quint64 startHz;
        quint64 rx, tx;
        quint64 radioMode;
        bool remap;
    } cases[] = {
        {"14025", 7'100'000, 14'025'000, 14'025'000, 3, false},
        {"14250", 7'100'000, 14'250'000, 14'250'000, 2, false}, // phone sub-band: SSB
        {"25", 14'002'000, 14'025'000, 14'025'000, 3, false},
        {"25", 7'100'000, 7'025'000, 7'025'000, 3, false},
        {"*14030", 14'002'000, 14'002'000, 14'030'000, 3, false},
        {"14025.5", 7'100'000, 14'025'500, 14'025'500, 3, false},
        {"14025?5", 7'100'000, 14'025'500, 14'025'500, 3, true},
    };
    // A short number is completed from the band the radio is on: "25" gives 14'025'000 from
    // 14'002'000 but 7'025'000 from 7'100'000. A leading star moves the transmit frequency alone,
    // so reception stays at 14'002'000. With the remap setting on, a question mark stands for the
    // decimal point. Each row starts in CW, so the SSB result for 14250 shows that the command
    // changed the mode.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        settings().setBool("RemapPeriodToQuestionMark", c.remap);
        tune(0, c.startHz);
        command(*run, QLatin1String(c.text));
        EXPECT_EQ(radio(0)->mainReceiveFrequency(), c.rx);
        EXPECT_EQ(radio(0)->transmitFrequency(), c.tx);
        EXPECT_EQ(radio(0)->radioMode(), c.radioMode);
        EXPECT_EQ(run->callFieldContent(), QString());
        EXPECT_EQ(run->hisCall(), QString());
        EXPECT_TRUE(host.commands.isEmpty()) << "a command is never logged";
    }
}

TEST_F(CallCommands, SubReceiverOnlyIn1T2RWithTransmitFocusOnRun)
{
    tune(0, 14'002'000);
    // The starting value is kept because the first two attempts must leave it as it was.
    const quint64 subBefore = radio(0)->subReceiveFrequency();
    setConfig(1);
    command(*run, "&14030");
    EXPECT_EQ(radio(0)->subReceiveFrequency(), subBefore) << "1T1R tunes nothing";
    EXPECT_EQ(run->callFieldContent(), QString()) << "the field is still emptied";

    setConfig(2);
    host.txFocus = 1;
    command(*run, "&14030");
    EXPECT_EQ(radio(0)->subReceiveFrequency(), subBefore) << "transmit focus on pounce";

    // Configuration 2 and transmit focus on the run line now hold together, so the same text takes
    // effect. The main receiver must stay where it was.
    host.txFocus = 0;
    command(*run, "&14030");
    EXPECT_EQ(radio(0)->subReceiveFrequency(), 14'030'000u);
    EXPECT_EQ(radio(0)->mainReceiveFrequency(), 14'002'000u);
}

TEST_F(CallCommands, BandModeAndBearing)
{
    tune(0, 14'002'000, QStringLiteral("SSB"));
    // The space finishes this command just as Enter finishes the others.
    command(*run, "40M", true);
    EXPECT_EQ(RadioBands::bandForFrequency(radio(0)->transmitFrequency()), 40);
    EXPECT_EQ(run->callFieldContent(), QString());

    command(*run, "CW");
    EXPECT_EQ(radio(0)->radioMode(), 3u);
    EXPECT_EQ(run->callFieldContent(), QString());

    command(*run, "270°");
    EXPECT_EQ(rotators->calls, QStringList{"1 270"});
    EXPECT_EQ(run->callFieldContent(), QString());

    // 2T2R: the pounce line with keyboard focus moves radio 2.
    setConfig(0);
    host.kbFocus = 1;
    tune(1, 21'002'000);
    // Remembers the first radio's frequency to show that the band change on the pounce line leaves
    // it alone.
    const quint64 radio1 = radio(0)->transmitFrequency();
    command(*pounce, "40M", true);
    EXPECT_EQ(RadioBands::bandForFrequency(radio(1)->transmitFrequency()), 40);
    EXPECT_EQ(radio(0)->transmitFrequency(), radio1);
}

TEST_F(CallCommands, UnfinishedCommandsDoNothingAndKeepTheText)
{
    tune(0, 14'002'000);
    // A bare mark has no frequency after it, and a mark following a call is no command either.
    // Both finishing keys are tried on each text; the radio must not move, nothing may reach the
    // host, and the text must remain in the field.
    for (const char* text : {"*", "&", "W1AW*", "W1AW&"}) {
        for (bool space : {false, true}) {
            SCOPED_TRACE(std::string(text) + (space ? " space" : " enter"));
            command(*run, QLatin1String(text), space);
            QCoreApplication::processEvents();
            EXPECT_EQ(radio(0)->mainReceiveFrequency(), 14'002'000u);
            EXPECT_EQ(radio(0)->transmitFrequency(), 14'002'000u);
            EXPECT_EQ(run->callFieldContent(), QLatin1String(text));
            EXPECT_TRUE(host.commands.isEmpty());
        }
    }
}

TEST_F(CallCommands, TypedIntoTheFieldWithRealKeys)
{
    // Must be set before typing, because the period is replaced as it goes into the field. Return
    // then reads 14025?5 as 14'025'500 Hz.
    settings().setBool("RemapPeriodToQuestionMark", true);
    tune(0, 7'100'000);
    QsoEntryLineView view(run.get());
    view.show();
    QApplication::setActiveWindow(&view);
    view.field(0)->setFocus();
    QTest::keyClicks(view.field(0), "14025.5");
    EXPECT_EQ(view.field(0)->text(), QStringLiteral("14025?5"));
    QTest::keyClick(view.field(0), Qt::Key_Return);
    radiotest::drainEvents();
    EXPECT_EQ(radio(0)->transmitFrequency(), 14'025'500u);
    EXPECT_EQ(view.field(0)->text(), QString());

    // The trailing space is itself the finishing key, so no Return follows. The lower-case m is
    // accepted too.
    QTest::keyClicks(view.field(0), "20m ");
    radiotest::drainEvents();
    EXPECT_EQ(RadioBands::bandForFrequency(radio(0)->transmitFrequency()), 20);
    EXPECT_EQ(view.field(0)->text(), QString());
    EXPECT_TRUE(host.commands.isEmpty());
}

TEST_F(CallCommands, StackedCallsComeUpOneAfterAnother)
{
    int roads = 0;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("CallFieldDidChangeNotification"),
                                                    [&](const Notification& n) {
                                                        // Counts the notifications that carry no object, and
                                                        // passes over those sent on behalf of a particular
                                                        // one.
                                                        if (!n.object)
                                                            ++roads;
                                                    });
    run->callEntryDelegate().controlTextDidChange(QStringLiteral("W1AW,NU1AW"));
    EXPECT_EQ(run->hisCall(), QStringLiteral("W1AW"));
    EXPECT_EQ(run->nextStackedCall(), QStringLiteral("NU1AW"));
    // Typing the calls may already have been counted, so the count restarts here and covers
    // clear() alone.
    roads = 0;
    // Clearing the line brings up the waiting call instead of leaving the field empty, and must
    // announce it exactly once.
    run->clear(); // as after logging W1AW
    EXPECT_EQ(run->hisCall(), QStringLiteral("NU1AW"));
    EXPECT_EQ(run->callFieldContent(), QStringLiteral("NU1AW"));
    EXPECT_EQ(roads, 1);
    // The callback refers to the local counter, so it is removed before the counter goes out of
    // scope.
    NotificationCenter::defaultCenter().removeObserver(&owner);
}

TEST_F(CallCommands, NewLinesTakeTheTransmitRadioThroughTheHub)
{
    // Receive and transmit differ on purpose, so a line that mixed them up would fail. The
    // expected offset is transmit minus receive: 7'012'000 - 7'010'000 = 2000.
    radio(0)->changeReceiveFrequency(7'010'000, 7'012'000, QStringLiteral("SSB"));
    radiotest::drainEvents();
    // The line is created after the queue is drained because it takes its frequencies and mode
    // from the radio on construction. No host is set, and none is needed for this. The SSB mode
    // also decides the report, 59.
    QsoEntryController line(false);
    EXPECT_EQ(line.qso().mainReceiveFrequency, 7'010'000u);
    EXPECT_EQ(line.qso().transmitFrequency(), 7'012'000u);
    EXPECT_EQ(line.qso().mode(), QStringLiteral("SSB"));
    EXPECT_EQ(line.transmitFrequencyOffset(), 2000);
    EXPECT_EQ(line.qso().sentExchange.report(), QStringLiteral("59"));
}
