// The entry fields' keyboard, driven by real key events on the real fields.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "contest/definitions/RSGBClubs.h"
#include "entry/QsoEntryController.h"
#include "entry/QsoEntryDelegate.h"
#include "ui/entry/QsoEntryLineView.h"
#include "EntryTestSupport.h"
#include "platform/UserDefaults.h"
#include "RecordingMessageSender.h"

namespace {
UserDefaults& defaults()
{
    return UserDefaults::standard();
}

struct EntryKeysTest : ::testing::Test {
    EntryProfile p;
    ScriptedHost host;
    std::shared_ptr<RecordingMessageSender> messages = std::make_shared<RecordingMessageSender>();
    std::shared_ptr<RecordingRadios> radios = std::make_shared<RecordingRadios>();
    std::shared_ptr<RecordingBandActivity> activity = std::make_shared<RecordingBandActivity>();
    std::unique_ptr<QsoEntryController> line, other;
    std::unique_ptr<QsoEntryLineView> view;

    // The recorders go into EntryServices before the controller is built, and the host has its
    // field tags before the controller is attached to it. The view comes last because it is built
    // on the controller.
    void SetUp() override
    {
        EntryServices::shared().messages = messages;
        EntryServices::shared().radios = radios;
        EntryServices::shared().bandActivity = activity;
        // This order is the one the tab tests walk: 0, 10, 11, 2. Tests that need another order
        // set new tags and then call configureEntryFields().
        host.scripted->setActiveQsoEntryFieldTags({0, 10, 11, 2});
        line = std::make_unique<QsoEntryController>(false);
        line->setHost(&host);
        host.keyboardLine = line.get();
        view = std::make_unique<QsoEntryLineView>(line.get());
        view->show();
        // QApplication::focusWidget() answers null while no window is active, so without this line
        // the focus checks in focus() and in the tests would fail.
        QApplication::setActiveWindow(view.get());
    }
    // The view was given a plain pointer to the controller, so it has to go first.
    void TearDown() override
    {
        view.reset();
        line.reset();
    }
    QsoEntryTextField* field(int tag) const { return view->field(tag); }
    QWidget* focused() const { return QApplication::focusWidget(); }
    // Moves the focus without a key or click. A failed ASSERT here returns from this helper alone;
    // the calling test goes on with its next line.
    void focus(int tag)
    {
        field(tag)->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(focused(), field(tag));
    }
    // Runs the posted events. Special keys act after the keystroke has returned, so a test that
    // checks too early still sees the old state.
    static void drain() { QCoreApplication::processEvents(); }
};
} // namespace

TEST_F(EntryKeysTest, TabSpaceAndShiftTabFollowTheirOwnFieldOrders)
{
    // A null "hide" leaves both report fields shown. Shift-Tab is written as Key_Backtab with the
    // Shift modifier, which is how Qt delivers it. The two orders over 0, 10, 11, 2 are: Tab 0 to
    // 10 to 11 to 2 and round to 0, space 0 to 2 and back to 0.
    const struct {
        const char* name;
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* hide;
        int to;
    } cases[] = {
        {"space from call skips both reports", 0, Qt::Key_Space, Qt::NoModifier, nullptr, 2},
        {"tab from call visits the sent report", 0, Qt::Key_Tab, Qt::NoModifier, nullptr, 10},
        {"tab from the sent report", 10, Qt::Key_Tab, Qt::NoModifier, nullptr, 11},
        {"tab from info wraps", 2, Qt::Key_Tab, Qt::NoModifier, nullptr, 0},
        {"shift-tab from call wraps back", 0, Qt::Key_Backtab, Qt::ShiftModifier, nullptr, 2},
        {"space from info wraps to call", 2, Qt::Key_Space, Qt::NoModifier, nullptr, 0},
        {"hidden sent report: tab from call", 0, Qt::Key_Tab, Qt::NoModifier, "HideSentReportField", 11},
        {"hidden received report: tab from sent", 10, Qt::Key_Tab, Qt::NoModifier, "HideReceivedReportField",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both switches are reset per row, so a row that hides a field does not change the rows
        // after it.
        defaults().setBool("HideSentReportField", false);
        defaults().setBool("HideReceivedReportField", false);
        if (c.hide)
            defaults().setBool(QLatin1String(c.hide), true);
        focus(c.from);
        QTest::keyClick(field(c.from), c.key, c.modifiers);
        drain();
        EXPECT_EQ(focused(), field(c.to)) << (focused() ? focused()->objectName().toStdString() : "none");
        // The controller keeps its own idea of the field with the keyboard. It must agree with
        // Qt's focus, or commands would act on the wrong field.
        EXPECT_EQ(line->keyFieldTag(), c.to);
    }
    // Two rows press space in the call field, and neither press may leave a blank behind.
    EXPECT_EQ(field(0)->text(), QString()) << "space is never typed into the call";
}

TEST_F(EntryKeysTest, SweepstakesJumpsToTheSerialOncePerQso)
{
    // Tag 3 stands before the call and tag 5 right after it, so the target tells the two moves
    // apart: the special jump goes back to 3, the normal order goes on to 5.
    host.scripted->setActiveQsoEntryFieldTags({3, 4, 0, 5, 2});
    host.scripted->sweepstakes = true;
    // The tags changed after SetUp had attached the host, so the line has to be told to read them
    // again.
    line->configureEntryFields();
    focus(0);
    // The blank at the end of the string is sent as a space key press. It is the one that triggers
    // the jump.
    QTest::keyClicks(field(0), "W1AW ");
    drain();
    EXPECT_EQ(focused(), field(3));
    focus(0);
    QTest::keyClick(field(0), Qt::Key_Space);
    drain();
    EXPECT_EQ(focused(), field(5)) << "the second space follows the normal order";

    // Clearing the line arms the jump again. Without it the next space would follow the normal
    // order to 5, like the second one.
    line->clear(); // as after logging
    focus(0);
    QTest::keyClick(field(0), Qt::Key_Space);
    drain();
    EXPECT_EQ(focused(), field(3));
}

// The same key press leads to two commands, chosen by the setting at the moment of the press:
// version 1 gives "logIt", version 2 gives "doMagicMessage". Return and the keypad's Enter are
// used in turn, so both keys are covered.
TEST_F(EntryKeysTest, EnterLogsOrRunsTheMagicMessageByProtocolVersion)
{
    focus(0);
    QTest::keyClicks(field(0), "W1AW");
    defaults().setInteger("MagicMessageProtocolVersion", 1);
    QTest::keyClick(field(0), Qt::Key_Return);
    // Checked without drain(): logging is requested while the key event is still being handled.
    EXPECT_EQ(host.commands, QStringList{"logIt"});

    host.commands.clear();
    defaults().setInteger("MagicMessageProtocolVersion", 2);
    QTest::keyClick(field(0), Qt::Key_Enter);
    drain();
    EXPECT_EQ(host.commands, QStringList{"doMagicMessage"});
    // Neither command may take the call out of the field; the scripted host merely records them.
    EXPECT_EQ(field(0)->text(), QStringLiteral("W1AW"));
}

TEST_F(EntryKeysTest, ArrowsStepTheKeyerAndTheClearCommandPicksTheLine)
{
    focus(2);
    QTest::keyClick(field(2), Qt::Key_Up);
    QTest::keyClick(field(2), Qt::Key_Down);
    QTest::keyClick(field(2), Qt::Key_Down);
    // The calls are compared as an ordered list, one per key press, so a lost, doubled or swapped
    // step shows up.
    EXPECT_EQ(messages->calls, (QStringList{"incrementSpeed", "decrementSpeed", "decrementSpeed"}));
    QTest::keyClick(field(2), Qt::Key_W, Qt::AltModifier);
    QTest::keyClick(field(2), Qt::Key_W, Qt::AltModifier | Qt::ShiftModifier);
    // Alt+W clears the line with the keyboard and Alt+Shift+W the other one. The choice is passed
    // to the host as two different commands, and the focus stays where it was.
    EXPECT_EQ(host.commands, (QStringList{"clearFocusedQsoEntry", "clearUnfocusedQsoEntry"}));
    EXPECT_EQ(focused(), field(2));
}

TEST_F(EntryKeysTest, ReportFieldsPlaceTheCursorAndFillTheDefaultWhenLeftEmpty)
{
    // With "599" the focus selects from position 1 for one character, the middle digit. Typing 7
    // would then turn 599 into 579 without any cursor movement.
    line->changeEntryWithTag(11, QStringLiteral("599"), true);
    focus(11);
    EXPECT_EQ(field(11)->selectionStart(), 1);
    EXPECT_EQ(field(11)->selectedText(), QStringLiteral("9"));

    // A one-character report has no second digit to select, so the cursor is placed after the 5
    // instead.
    line->changeEntryWithTag(10, QStringLiteral("5"), true);
    focus(10);
    EXPECT_FALSE(field(10)->hasSelectedText());
    EXPECT_EQ(field(10)->cursorPosition(), 1);

    // The mode is set to SSB while the report is kept. When the emptied field is left below, the
    // default filled in is the two-digit "59".
    line->qso().setModeKeepingReports(QStringLiteral("SSB"));
    field(10)->selectAll();
    QTest::keyClick(field(10), Qt::Key_Backspace);
    // An empty report is allowed while the cursor stays in the field, so the operator can erase
    // and retype. The default comes when the focus leaves.
    EXPECT_EQ(line->qso().sentExchange.report(), QString());
    focus(2);
    // Both the QSO and the visible text are checked, since the default has to reach the two of
    // them.
    EXPECT_EQ(line->qso().sentExchange.report(), QStringLiteral("59"));
    EXPECT_EQ(field(10)->text(), QStringLiteral("59"));
}

// One character, "[", is given to each special key setting in turn, and the test checks that
// exactly the expected action is recorded, and nothing beside it.
TEST_F(EntryKeysTest, EverySpecialKeyRunsItsAction)
{
    // 14.025 MHz lies in the 20 metre band, and that is where the "show 20" expected from
    // SpecialKeyActivities comes from.
    radios->states[2].mainReceiveFrequency = 14'025'000;
    // Each row fills one of the two columns and leaves the other null. Null means that the
    // recorders on that side must stay empty, so a key that does its work and something more also
    // fails.
    const struct {
        const char* key;
        const char* engineCall; // on the message engine
        const char* other;      // on the radios, band activity or log
    } cases[] = {
        {"SpecialKeyStopSending", "stopTransmitting", nullptr},
        {"SpecialKeyBeginQSO", "sendBeginQsoMessage", nullptr},
        {"SpecialKeyEndQSO", "sendEndQsoMessage", nullptr},
        {"SpecialKeyHisCallAndExchange", "sendHisCallAndExchangeMessages", nullptr},
        {"SpecialKeyCq", "sendMessage 1", nullptr},
        {"SpecialKeyExchange", "sendMessage 2", nullptr},
        {"SpecialKeyExchangeAndLogIt", "sendExchangeAndLogit", nullptr},
        {"SpecialKeyMyCall", "sendMessage 4", nullptr},
        {"SpecialKeySpotTone", nullptr, "toggleSpotTone"},
        {"SpecialKeyShortAcknowledgeAndLogIt", "sendShortAcknowledgeMessageAndLogit", nullptr},
        {"SpecialKeyAcknowledgeAndLogIt", "sendAcknowledgeMessageAndLogit", nullptr},
        {"SpecialKeyHisCallAndAcknowledgeAndLogit", "sendHisCallAndAcknowledgeMessagesAndLogit", nullptr},
        {"SpecialKeyActivities", nullptr, "show 20"},
        {"SpecialKeyMagicMessage", "doMagicMessage", nullptr},
        {"SpecialKeyCorrectLastQSO", nullptr, "correctLastQso"},
    };
    // Ties the table to the code: a special key added to specialKeyNames() fails here until it has
    // a row above.
    ASSERT_EQ(QsoEntryDelegate::specialKeyNames().size(), 15);
    // Needed for the SpecialKeyMagicMessage row, as that key does nothing with the other versions
    // tried in the next test.
    defaults().setInteger("MagicMessageProtocolVersion", 1);
    focus(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Clears the names of earlier rows. Otherwise several settings would hold "[" at once and
        // the key would have more than one meaning.
        for (const QString& k : QsoEntryDelegate::specialKeyNames())
            defaults().removeValue(k);
        defaults().setString(QLatin1String(c.key), QStringLiteral("["));
        messages->calls.clear();
        radios->calls.clear();
        activity->calls.clear();
        host.commands.clear();
        // The call field refuses "[", and the refused character is what starts the special key's
        // action. For that reason the field is still empty at the end of the row.
        QTest::keyClick(field(0), '[');
        EXPECT_EQ(messages->calls.size(), 0) << "handled only after the keystroke";
        drain();
        EXPECT_EQ(messages->calls, c.engineCall ? QStringList{c.engineCall} : QStringList{});
        // The three lists are joined so that one comparison covers the wanted call and the absence
        // of others.
        const QStringList others = radios->calls + activity->calls + host.commands;
        EXPECT_EQ(others, c.other ? QStringList{c.other} : QStringList{});
        EXPECT_EQ(field(0)->text(), QString());
    }
    // Clearing messages->calls does not touch magicLine, so it still holds the line from the
    // SpecialKeyMagicMessage row.
    EXPECT_EQ(messages->magicLine, line.get()) << "the special key runs the sequence of its own line";
}

TEST_F(EntryKeysTest, SpecialKeySettingsAreCutOrErasedAndControlOrNotesDoNothing)
{
    focus(0);
    // A setting longer than one character is cut to its first when it is used, and the short form
    // is written back: "[x" becomes "[".
    defaults().setString("SpecialKeyCq", QStringLiteral("[x"));
    QTest::keyClick(field(0), '[');
    drain();
    EXPECT_EQ(messages->calls, QStringList{"sendMessage 1"});
    EXPECT_EQ(defaults().string("SpecialKeyCq"), QStringLiteral("["));

    messages->calls.clear();
    defaults().setString("SpecialKeyExchange", QStringLiteral("a"));
    // A letter cannot be a special key, because it would then be impossible to type. The answer is
    // a null QChar and the stored setting is emptied.
    EXPECT_EQ(QsoEntryDelegate::specialKeyChar("SpecialKeyExchange"), QChar());
    EXPECT_EQ(defaults().string("SpecialKeyExchange"), QString());

    // Control held: nothing happens and nothing is typed.
    line->delegateForTag(0).didFailToValidate(QStringLiteral("["), true);
    // The same rule through a real key event. The direct call before it passes the control flag by
    // hand.
    QTest::keyClick(field(0), '[', Qt::ControlModifier);
    drain();
    EXPECT_TRUE(messages->calls.isEmpty());
    EXPECT_EQ(field(0)->text(), QString());

    // "SpecialKeyMagicMessage" acts only with version 1.
    defaults().setString("SpecialKeyMagicMessage", QStringLiteral("]"));
    // Versions on both sides of 1 are tried, so a test for "at least 1" or "at most 1" in the code
    // would be caught.
    for (int version : {0, 2}) {
        defaults().setInteger("MagicMessageProtocolVersion", version);
        QTest::keyClick(field(0), ']');
        drain();
    }
    EXPECT_TRUE(messages->calls.isEmpty());

    // Notes: a blank is text; special keys are plain text there.
    defaults().setBool("TypingStopsBeaconCQ", false);
    host.scripted->setActiveQsoEntryFieldTags({0, 13});
    line->configureEntryFields();
    focus(13);
    // "[" is still the setting of SpecialKeyCq here, so it would send a message from another
    // field. TypingStopsBeaconCQ is off so that the typed letters cannot record a call of their
    // own and blur the check on messages->calls.
    QTest::keyClicks(field(13), "big [ signal");
    drain();
    EXPECT_EQ(line->qso().notes, QStringLiteral("big [ signal"));
    EXPECT_EQ(focused(), field(13));
    EXPECT_TRUE(messages->calls.isEmpty());
    // Asks the notes delegate directly, past the filter that takes "[" as text. The delegate
    // itself has to ignore it too.
    line->delegateForTag(13).handleSpecialCharacter(QStringLiteral("["));
    EXPECT_TRUE(messages->calls.isEmpty());
}

TEST_F(EntryKeysTest, TypingStopsTheCQByConfiguration)
{
    // One row is a full set of conditions and the exact calls, in order, that one typed letter may
    // cause. An empty list means that the CQ goes on.
    struct Case {
        const char* name;
        int configuration;
        bool autoAlternating, routing, twoRadioRunAndPounce, normalCQ, focusMatchesTransmit;
        int keyboardFocus, transmitFocus, submode;
        const char* call;
        QStringList calls;
    };
    // Some rows differ in one value to show what decides. The first two differ in submode: 1 drops
    // "abortRepeatCQ". The two routing rows without alternating CQ differ in normalCQ: true gives
    // "abortRepeatCQ", false gives nothing. In the single-transmitter rows keyboard focus 1 and
    // transmit focus 1 stop the CQ, while 0 and 1 leave it running.
    const Case cases[] = {
        {"2T2R alternating, call typed",
         0,
         true,
         true,
         true,
         true,
         true,
         0,
         0,
         0,
         "W",
         {"turnOffAlternatingCQ", "deleteNextMessageIfItsAltCQ yes", "abortRepeatCQ"}},
        {"2T2R alternating, pounce submode keeps the repeat",
         0,
         true,
         true,
         true,
         true,
         true,
         0,
         0,
         1,
         "W",
         {"turnOffAlternatingCQ", "deleteNextMessageIfItsAltCQ yes"}},
        {"2T2R alternating, empty call, not run-and-pounce",
         0,
         true,
         true,
         false,
         true,
         true,
         0,
         0,
         0,
         "",
         {"turnOffAlternatingCQ"}},
        {"1T1R on the transmit line",
         1,
         false,
         false,
         false,
         true,
         true,
         1,
         1,
         0,
         "W",
         {"abortCQ", "abortRepeatCQ"}},
        {"1T2R off the transmit line", 2, false, false, false, true, true, 0, 1, 0, "W", {}},
        {"2T2R focus on the transmit radio",
         0,
         false,
         false,
         false,
         false,
         true,
         0,
         0,
         0,
         "W",
         {"abortRepeatCQ"}},
        {"2T2R routing, normal CQ", 0, false, true, false, true, true, 0, 0, 0, "W", {"abortRepeatCQ"}},
        {"2T2R routing, not normal CQ", 0, false, true, false, false, true, 0, 0, 0, "W", {}},
        {"2T2R focus elsewhere", 0, false, false, false, true, false, 0, 0, 0, "W", {}},
    };
    // The letters go into the info field, so the call stays exactly as the row sets it, empty in
    // one of them.
    focus(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults().setInteger("RadioConfiguration", c.configuration);
        defaults().setBool("AutoEnableAlternatingCQ", c.autoAlternating);
        defaults().setBool("Enable2BSIQAudioRouting", c.routing);
        defaults().setInteger("Radio1Submode", c.submode);
        messages->twoRadioRunAndPounce = c.twoRadioRunAndPounce;
        messages->normalCQMode = c.normalCQ;
        radios->focusMatchesTransmit = c.focusMatchesTransmit;
        host.kbFocus = c.keyboardFocus;
        host.txFocus = c.transmitFocus;
        // Set on the QSO directly. Typing the call would itself stop the CQ and add calls to the
        // list under test.
        line->qso().receivedExchange.setCall(QLatin1String(c.call));
        messages->calls.clear();
        QTest::keyClick(field(2), Qt::Key_A);
        EXPECT_EQ(messages->calls, c.calls);
    }
    defaults().setBool("TypingStopsBeaconCQ", false);
    messages->calls.clear();
    QTest::keyClick(field(2), Qt::Key_B);
    EXPECT_TRUE(messages->calls.isEmpty());
}

TEST_F(EntryKeysTest, CompletionsOfClubNameAndInfo)
{
    {
        // A club file of three clubs, read as the shipped one is; the shipped one again after.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // The file takes the name the club list expects, but lives in a temporary directory that
        // is deleted at the end of this block.
        QFile clubs(dir.filePath(RSGBClubs::fileName()));
        ASSERT_TRUE(clubs.open(QIODevice::WriteOnly));
        // A first line starting with "#", then one club per line as name and short name. The short
        // names are deliberately not in alphabetical order, so the sorted results below prove
        // something.
        clubs.write("#2026-01-15\nGM DX Group,GMDX\nTest Club,G4TCA\nB Club,BARC\n");
        clubs.close();
        RSGBClubs::sharedRSGBClubs().setFilePathForTesting(clubs.fileName());
        // The club list is shared by the whole process, so the override must not outlive the
        // block. The guard is declared after the directory and thus runs before the directory is
        // removed.
        const auto restore = qScopeGuard([] { RSGBClubs::sharedRSGBClubs().setFilePathForTesting({}); });
        // The match is on the short name and ignores case: "Test Club" is found through G4TCA. An
        // empty text, in the next check, matches the whole list.
        EXPECT_EQ(line->delegateForTag(9).completions("g"), (QStringList{"G4TCA", "GMDX"}));
        EXPECT_EQ(line->delegateForTag(9).completions(""), (QStringList{"BARC", "G4TCA", "GMDX"}));
    }

    EXPECT_EQ(line->delegateForTag(2).completions("N"), QStringList{QString()})
        << "no codes: only the empty text";
    // "n" finds codes in either case and returns them as they were given, so "ny2" stays in small
    // letters. CT drops out.
    host.scripted->setInfoCodes({"NH", "NY", "CT", "ny2"});
    EXPECT_EQ(line->delegateForTag(2).completions("n"), (QStringList{"NH", "NY", "ny2"}));

    // Outside the lines: the counties this station sends.
    const std::shared_ptr<ScriptedRules> sent = ScriptedRules::make(QStringLiteral("Scripted QSO Party In State"));
    sent->setSentCountyCodes({"BRO", "ALL", "ALB"});
    // This function is shared by all delegates of the class and captures the local "sent" by
    // reference. It has to be taken out again before the test ends, which happens below.
    InfoEntryDelegate::sentExchangeRules() = [&sent]() -> const ContestRulesBase* { return sent.get(); };
    // With a null line there is no host to ask for info codes, so the completions come from the
    // function set above.
    InfoEntryDelegate outside(nullptr, 2);
    EXPECT_EQ(outside.completions("al"), (QStringList{"ALB", "ALL"}));
    InfoEntryDelegate::sentExchangeRules() = nullptr;
    // Without rules the answer is one empty text, the same as for a line that has no codes.
    EXPECT_EQ(outside.completions("al"), QStringList{QString()});
    EXPECT_FALSE(outside.doCommandBySelector(EntryCommand::InsertNewline, false))
        << "no line: no key is handled";
}
