/*
 * Drives the visible entry line with real events and checks that its widgets, the controller and
 * the QSO stay in step. Input takes one path whether it is typed, pasted, committed by an input
 * method or dropped: through the field's filter, then into the QSO, or back out as the view's
 * keyCommand signal when it is refused. The other direction is tested too, where a change in the
 * QSO, the host or the settings has to show in labels, layout and colours. The host is scripted,
 * so a test sets field tags, call flags and guesses before it types.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "EntryTestSupport.h"
#include "entry/QsoEntryController.h"
#include "ui/entry/QsoEntryLineView.h"
#include "platform/UserDefaults.h"

namespace {
// The view is shown but not made the active window here. Tests that depend on keyboard focus have
// to activate it themselves.
struct LineViewTest : ::testing::Test {
    EntryProfile p;
    ScriptedHost host;
    std::unique_ptr<QsoEntryController> line;
    std::unique_ptr<QsoEntryLineView> view;

    void SetUp() override
    {
        host.scripted->setActiveQsoEntryFieldTags({0, 10, 11, 2, 14});
        // Set before the line is built, so that the sent serial label belongs to the first layout.
        host.scripted->setHasSentSerial(true);
        line = std::make_unique<QsoEntryController>(false);
        line->setHost(&host);
        view = std::make_unique<QsoEntryLineView>(line.get());
        view->show();
    }
    // The view works on the controller through a plain pointer and is destroyed before it.
    void TearDown() override
    {
        view.reset();
        line.reset();
    }
    QsoEntryTextField* call() const { return view->field(0); }
};
} // namespace

TEST_F(LineViewTest, FieldsAreLaidOutInTheRulesOrderAndRelaidOnSettings)
{
    // The sent serial comes first although it has no place among the tags that lead the list. Tag
    // 14 is in the host's list but adds no widget to the result.
    const QList<QWidget*> expected = {view->sentSerialLabel(), view->field(0), view->field(10), view->field(11),
                                      view->field(2)};
    EXPECT_EQ(view->shownFields(), expected);
    UserDefaults::standard().setBool("HideSentReportField", true);
    // Changing the setting is enough to lay the line out again, and the fields after the hidden
    // one close the gap. A change in the rules, below, needs configureEntryFields().
    EXPECT_EQ(view->shownFields(), (QList<QWidget*>{view->sentSerialLabel(), view->field(0), view->field(11),
                                                    view->field(2)}));
    EXPECT_FALSE(view->field(10)->isVisible());
    host.scripted->setActiveQsoEntryFieldTags({0, 6});
    host.scripted->setHasSentSerial(false);
    line->configureEntryFields();
    EXPECT_EQ(view->shownFields(), (QList<QWidget*>{view->field(0), view->field(6)}));
}

TEST_F(LineViewTest, TypingACallUpdatesStatusFontAndColourLive)
{
    // Keyed by the call in capitals. The test types "w1aw", so the flag is found only if the
    // filter's result, and not the raw keys, is looked up.
    host.flagsForCall = {{"W1AW", QsoFlag::Duplicate}};
    QTest::keyClicks(call(), "w1aw");
    EXPECT_EQ(call()->text(), QStringLiteral("W1AW"));
    EXPECT_EQ(line->hisCall(), QStringLiteral("W1AW"));
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("✦ Duplicate QSO ✦"));
    EXPECT_EQ(call()->palette().color(QPalette::Text), TextAdornments::sharedTextAdornments().workedBeforeColor());
    EXPECT_TRUE(call()->font().italic());
    // Selects the whole text so that "qqq" replaces the call. Otherwise the letters would be added
    // to W1AW.
    QTest::keyClick(call(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(call(), "qqq");
    EXPECT_EQ(line->hisCall(), QStringLiteral("QQQ"));
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("✦ Invalid Call ✦"));
    // The italic of the duplicate must be gone as well: the font is computed anew for the new
    // call, not added to the old one.
    EXPECT_EQ(call()->font(), TextAdornments::sharedTextAdornments().qsoEntryFont());
}

TEST_F(LineViewTest, KeystrokesAreFilteredAndRefusalsBecomeKeyCommands)
{
    QSignalSpy commands(view.get(), &QsoEntryLineView::keyCommand);
    QTest::keyClick(view->field(11), Qt::Key_A, Qt::ControlModifier);  // over the default report
    QTest::keyClicks(view->field(11), "5nn");
    EXPECT_EQ(view->field(11)->text(), QStringLiteral("599"));
    // The QSO has to hold the converted report, not the "5nn" that was typed.
    EXPECT_EQ(line->qso().receivedExchange.report(), QStringLiteral("599"));
    // The blank in the middle is refused and leaves the text alone, and the C after it is added as
    // usual. So the result is K1ABC with a single command.
    QTest::keyClicks(call(), "K1AB C");
    EXPECT_EQ(call()->text(), QStringLiteral("K1ABC"));
    ASSERT_EQ(commands.size(), 1);
    // The signal carries the tag of the field and then the refused character.
    EXPECT_EQ(commands[0][0].toInt(), 0);
    EXPECT_EQ(commands[0][1].toString(), QStringLiteral(" "));
}

TEST_F(LineViewTest, PasteInputMethodAndDropPassTheSameFilter)
{
    QSignalSpy commands(view.get(), &QsoEntryLineView::keyCommand);
    QTest::keyClicks(call(), "W1");
    // Paste.
    QApplication::clipboard()->setText(QStringLiteral("k1 ar"));
    // One blank refuses the paste as a whole. Nothing of "k1 ar" gets in, not even the part before
    // the blank, and the blank is reported like a typed one.
    call()->paste();
    EXPECT_EQ(call()->text(), QStringLiteral("W1"));
    EXPECT_EQ(line->hisCall(), QStringLiteral("W1"));
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands.last()[1].toString(), QStringLiteral(" "));
    QApplication::clipboard()->setText(QStringLiteral("aw"));
    call()->paste();
    // An accepted paste is added at the cursor and converted like typing: "W1" and "aw" give
    // "W1AW".
    EXPECT_EQ(call()->text(), QStringLiteral("W1AW"));
    EXPECT_EQ(line->hisCall(), QStringLiteral("W1AW"));

    // An input method's commit.
    QInputMethodEvent refused;
    refused.setCommitString(QStringLiteral("x y"));
    // Sent straight to the field, since a commit arrives as its own kind of event and not as key
    // presses.
    QApplication::sendEvent(call(), &refused);
    EXPECT_EQ(call()->text(), QStringLiteral("W1AW"));
    QInputMethodEvent taken;
    taken.setCommitString(QStringLiteral("/p"));
    QApplication::sendEvent(call(), &taken);
    EXPECT_EQ(call()->text(), QStringLiteral("W1AW/P"));

    // A drop.
    auto drop = [&](QsoEntryTextField* field, const QString& text) {
        // The drop event keeps just a pointer to this data, so it has to live until event() has
        // returned.
        QMimeData mime;
        mime.setText(text);
        QDropEvent e(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Straight to the field: without a drag in progress the application would not deliver it.
        static_cast<QObject*>(field)->event(&e);
    };
    // The field is emptied first, so the point where the drop lands cannot affect the result.
    view->field(2)->showText(QString());
    drop(view->field(2), QStringLiteral("n y"));
    EXPECT_EQ(view->field(2)->text(), QString());
    drop(view->field(2), QStringLiteral("ny"));
    EXPECT_EQ(view->field(2)->text(), QStringLiteral("NY"));
    // The dropped text has to reach the QSO too, in capitals.
    EXPECT_EQ(line->qso().receivedExchange.info(), QStringLiteral("NY"));
}

TEST_F(LineViewTest, KeyboardModeSendsToTheKeyerAndLeavesTheField)
{
    auto keyer = std::make_shared<RecordingKeyer>();
    EntryServices::shared().keyer = keyer;
    UserDefaults::standard().setString("SpecialKeyCq", ";");
    QSignalSpy commands(view.get(), &QsoEntryLineView::keyCommand);
    QTest::keyClicks(call(), "k");
    EXPECT_EQ(call()->text(), QString());
    EXPECT_EQ(keyer->sent, QStringLiteral("K"));
    QTest::keyClicks(call(), ";");
    // The semicolon is set as SpecialKeyCq, so it is not sent but refused by the filter and turned
    // into a command.
    EXPECT_EQ(keyer->sent, QStringLiteral("K")) << "a special key keeps its meaning";
    // A count of one also shows that the "k" sent before raised no command.
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0][1].toString(), QStringLiteral(";"));
    UserDefaults::standard().setBool("IgnoreSpecialKeysInKeyboardMode", true);
    QTest::keyClicks(call(), ";");
    EXPECT_EQ(keyer->sent, QStringLiteral("K;"));
}

// A guess shows highlighted. Entered from the keyboard (space, Tab, Shift-Tab) its field has
// the whole text selected, so what is typed replaces the guess; a click leaves the cursor where
// it fell, and "MoveToEndWhenFocusQSOEntryField" puts it after the text. Typing clears the
// highlight either way.
TEST_F(LineViewTest, AFieldEnteredFromTheKeyboardHasItsGuessSelected)
{
    host.scripted->setActiveQsoEntryFieldTags({0, 11, 1});
    // Gives zone "5" as soon as the call starts with K1, so the guess appears while the call is
    // being typed.
    host.scripted->guesses = [](const TransientQso& q) {
        return q.receivedExchange.call().startsWith("K1") ? QHash<int, QString>{{1, "5"}} : QHash<int, QString>{};
    };
    line->configureEntryFields();
    // Focus moves are part of this test, and Qt reports no focus widget without an active window.
    QApplication::setActiveWindow(view.get());
    const QColor highlight = TextAdornments::sharedTextAdornments().entryFieldHighlightBackgroundColor();
    enum Way { Space, Tab, BackTab, Click };
    // The field holds the guess "5" and then "4" is typed, so the result tells where the cursor
    // was: "4" means that the 5 was selected, "45" that the cursor stood before it, "54" that it
    // stood behind it.
    const struct {
        Way way;
        bool moveToEnd;
        QString logged;
    } rows[] = {
        {Space, false, "4"}, {Tab, false, "4"}, {BackTab, false, "4"}, {Click, false, "45"}, {Space, true, "54"},
    };
    for (const auto& r : rows) {
        // Way and setting in one number: 30 is a click without the setting, 1 is space with it.
        SCOPED_TRACE(int(r.way) * 10 + r.moveToEnd);
        UserDefaults::standard().setBool("MoveToEndWhenFocusQSOEntryField", r.moveToEnd);
        // Empties the line, so that the digit typed in the previous row does not stand in the way
        // of a new guess.
        line->wipe();
        call()->setFocus();
        QTest::keyClicks(call(), "k1abc");
        QsoEntryTextField* zone = view->field(1);
        EXPECT_EQ(zone->text(), QStringLiteral("5"));
        EXPECT_EQ(zone->palette().color(QPalette::Base), highlight);
        switch (r.way) {
        case Space: QTest::keyClick(call(), Qt::Key_Space); break;
        case Tab:
            // Tab has to pass field 11 on the way from the call to the zone, hence two presses.
            // Shift-Tab gets there in one by wrapping from the first field to the last.
            QTest::keyClick(call(), Qt::Key_Tab);
            QTest::keyClick(view->field(11), Qt::Key_Tab);
            break;
        case BackTab: QTest::keyClick(call(), Qt::Key_Backtab, Qt::ShiftModifier); break;
        // Clicks at the left edge, which puts the cursor before the digit.
        case Click: QTest::mouseClick(zone, Qt::LeftButton, {}, QPoint(1, zone->height() / 2)); break;
        }
        QCoreApplication::processEvents();
        // Stops the test if the focus went elsewhere, since the digit typed next would then prove
        // nothing about selection.
        ASSERT_EQ(QApplication::focusWidget(), zone);
        QTest::keyClicks(zone, "4");
        EXPECT_EQ(zone->text(), r.logged);
        EXPECT_EQ(line->qso().receivedExchange.zone(), r.logged);
        // Once the operator has typed, the value is no longer a guess and the background must
        // change, also when the 5 is still part of the text.
        EXPECT_NE(zone->palette().color(QPalette::Base), highlight);
    }
}

TEST_F(LineViewTest, SentSerialAndBorderFollowTheLine)
{
    line->qso().sentExchange.setSerial("17");
    line->setSerialIsRed(true);
    // The label follows the QSO's serial without configureEntryFields().
    EXPECT_EQ(view->sentSerialLabel()->text(), QStringLiteral("17"));
    UserDefaults::standard().setInteger("RadioConfiguration", 1);
    host.txFocus = 0;
    // Makes the line decide its border again, now that the radio configuration and the host's
    // transmit focus are set.
    line->adornBoxWithTransmitFocus();
    EXPECT_EQ(view->palette().color(QPalette::WindowText), QColor(255, 59, 48));
}

// The line shows its receive frequency; while the transmit frequency differs from it, the
// offset follows with its sign in the line's offset colour (red), and goes when they agree.
TEST_F(LineViewTest, TheReceiveFrequencyAndTheTransmitOffsetAreShown)
{
    // Frequencies go in as hertz and are shown in kilohertz with three decimals. The offset is
    // transmit minus receive: 7027500 - 7025000 = 2500 shows as "+2.500", and 3500000 - 3500010 =
    // -10 as "-0.010". A frequency of 0 shows as an empty text, not as "0.000".
    struct Case {
        quint64 receive, transmit;
        const char* frequency;
        const char* offset;  // empty: none shown
    } cases[] = {
        {7'025'000, 7'025'000, "7025.000", ""},
        {7'025'000, 7'027'500, "7025.000", "+2.500"},
        {14'200'000, 14'195'000, "14200.000", "-5.000"},
        {3'500'010, 3'500'000, "3500.010", "-0.010"},
        {0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        line->qso().mainReceiveFrequency = c.receive;
        line->qso().setTransmitFrequency(c.transmit);
        // Brings the labels up to date after both frequencies have been set on the QSO.
        line->updateTransmitFrequencyOffset();
        EXPECT_EQ(view->receiveFrequencyLabel()->text(), QString::fromLatin1(c.frequency));
        const QString offset = QString::fromLatin1(c.offset);
        EXPECT_EQ(view->transmitOffsetLabel()->text(), offset);
        // The label is hidden, not just emptied, when the frequencies agree. The last row follows
        // one with an offset, so it also shows that an old offset goes away.
        EXPECT_EQ(view->transmitOffsetLabel()->isVisible(), !offset.isEmpty());
        const QColor colour = view->transmitOffsetLabel()->palette().color(QPalette::WindowText);
        // Without an offset the label has to return to the normal text colour; red must not remain
        // from the row before.
        EXPECT_EQ(colour, offset.isEmpty() ? TextAdornments::textColor() : QColor(255, 59, 48));
    }
}
