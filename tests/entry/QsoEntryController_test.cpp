/*
 * Drives single call entry lines through their edit methods and reads back status text, colours,
 * field values, layout and notifications. A scripted host supplies flags, serials, focus and
 * worked multipliers, while recording partials, fixed radios and a beep counter are put into
 * EntryServices. A line's answers depend on this shared state and on UserDefaults, so a test sets
 * these first and then types the call, often after emptying the field, to have the answer worked
 * out again. The last test does without the fixture and checks how text is recognised as a
 * bearing, band, mode or frequency.
 */
#include <gtest/gtest.h>

#include "EntryTestSupport.h"
#include "entry/CallEntryDelegate.h"
#include "entry/QsoEntryController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace {
// Both lines share one host, as the focus tests need. They are declared after the profile and the
// host, so they are destroyed first and their host pointer stays valid for as long as they live.
struct LineTest : ::testing::Test {
    EntryProfile p;
    ScriptedHost host;
    std::shared_ptr<RecordingPartials> partials = std::make_shared<RecordingPartials>();
    std::shared_ptr<FixedRadios> radios = std::make_shared<FixedRadios>();
    std::unique_ptr<QsoEntryController> run, pounce;
    int beeps = 0;

    void SetUp() override
    {
        // The services go in before the lines are made, because a line takes its mode and
        // frequencies from the radios when it is constructed.
        EntryServices::shared().partials = partials;
        EntryServices::shared().radios = radios;
        EntryServices::shared().beep = [this] { ++beeps; };
        run = std::make_unique<QsoEntryController>(false);
        pounce = std::make_unique<QsoEntryController>(true);
        run->setHost(&host);
        pounce->setHost(&host);
    }
    // The text is the whole new content of the call field, not characters added to it.
    void type(QsoEntryController& line, const QString& text) { line.callFieldTextDidChange(text); }
};
} // namespace

TEST_F(LineTest, StatusTexts)
{
    using namespace QsoFlag;
    // The number of definite multiplier flags picks the text: one for K1SM, two for K1DM, three
    // for K1TM, and four for K1MM, which reads as multiple. K1DM also carries MaybeViable, which
    // shows that the multiplier text goes before the needed one; for K1PM the possible multiplier
    // does so too, and for K1ZP the zero points.
    host.flagsForCall = {
        {"W1AW", Duplicate},
        {"K1DM", CountryMultiplier | ZoneMultiplier | MaybeViable},
        {"K1SM", CountryMultiplier},
        {"K1TM", CountryMultiplier | ZoneMultiplier | PrefixMultiplier},
        {"K1MM", CountryMultiplier | ZoneMultiplier | RegionMultiplier | LocatorMultiplier},
        {"K1PM", PossibleRegionMultiplier | MaybeViable},
        {"K1NQ", MaybeViable},
        {"K1ZP", ZeroPoint | MaybeViable},
        {"K1PL", 0},
    };
    struct Case {
        QString call;
        QString status;
    };
    // The first rows need no flags, since the text alone decides. A lone "&" says nothing yet,
    // while "W1AW*1A" is an invalid call because no frequency follows the star.
    const Case cases[] = {
        {"AB", ""},
        {"QQQ", "✦ Invalid Call ✦"},
        {"14025", "✦ Transceive Frequency ✦"},
        {"*14030", "✦ Transmit Frequency ✦"},
        {"&14030", "✦ Subreceiver Frequency ✦"},
        {"&", ""},
        {"14.025?", "✦ Transceive Frequency ✦"},
        {"W1AW*1A", "✦ Invalid Call ✦"},
        {"20M", "✦ Band Name ✦"},
        {"CW", "✦ Mode ✦"},
        {"DATA", "✦ Mode ✦"},
        {"270°", "✦ Bearing ✦"},
        {"W1AW", "✦ Duplicate QSO ✦"},
        {"K1SM", "✦ Multiplier ✦"},
        {"K1DM", "✦ Double Multiplier ✦"},
        {"K1TM", "✦ Triple Multiplier ✦"},
        {"K1MM", "✦ Multiple Multipler ✦"},
        {"K1PM", "✦ Might be Multiplier ✦"},
        {"K1NQ", "✦ Needed QSO ✦"},
        {"K1ZP", "✦ Zero Point QSO ✦"},
        {"K1PL", ""},
    };
    // One line goes through all cases in turn, so the rows with an empty status also prove that
    // the text of the row before is removed.
    for (const Case& c : cases) {
        type(*run, c.call);
        EXPECT_EQ(run->entryStatus(), c.status) << c.call.toStdString();
    }
    EXPECT_EQ(beeps, 0) << "no beep unless asked for";
    UserDefaults::standard().setBool("BeepOnDuplicate", true);
    // The field is emptied so that W1AW arrives as a new call. The count of one shows that the
    // emptying itself does not beep.
    type(*run, "");
    type(*run, "W1AW");
    EXPECT_EQ(beeps, 1);
}

// A refused character is named under the line while the status is worked out again for other
// reasons (a late partial match, a radio change), and gives way to the next edit a field
// takes, to the log's own words and to a cleared line.
TEST_F(LineTest, ARefusalStaysNamedUntilTheNextTakenEdit)
{
    host.flagsForCall = {{"W1AW", QsoFlag::Duplicate}};
    type(*run, "W1AW");
    run->delegateForTag(0).handleSpecialCharacter(QStringLiteral("ß"));
    EXPECT_EQ(run->entryStatus(), QStringLiteral("✦ ß ✦"));
    // Neither working the status out again nor a new background colour is an edit, so the refused
    // character stays named.
    run->updateEntryStatus();
    run->changeCallFieldBackgroundColor(QColor(Qt::yellow), true);
    EXPECT_EQ(run->entryStatus(), QStringLiteral("✦ ß ✦"));
    type(*run, "W1AW,");  // taken, the call unchanged
    EXPECT_EQ(run->entryStatus(), QStringLiteral("✦ Duplicate QSO ✦"));

    run->delegateForTag(1).handleSpecialCharacter(QStringLiteral("X"));
    EXPECT_EQ(run->entryStatus(), QStringLiteral("✦ X ✦"));
    // An accepted value in another field ends the refusal as well, and the status falls back to
    // what the call itself deserves.
    run->userEditedField(1, QStringLiteral("5"));
    EXPECT_EQ(run->entryStatus(), QStringLiteral("✦ Duplicate QSO ✦"));

    run->delegateForTag(0).handleSpecialCharacter(QStringLiteral("Ä"));
    // A status set from outside also ends the refusal: the next update brings back the duplicate
    // text, not the refused character.
    run->setStatus(QStringLiteral("✦ Will not log invalid call ✦"), true);
    run->updateEntryStatus();
    EXPECT_EQ(run->entryStatus(), QStringLiteral("✦ Duplicate QSO ✦"));
    run->delegateForTag(0).handleSpecialCharacter(QStringLiteral("Ä"));
    // With the call gone as well there is nothing to fall back to, so the status is empty.
    run->clear();
    EXPECT_EQ(run->entryStatus(), QString());

    // Control held: nothing at all; the notes take what they are given.
    run->delegateForTag(0).handleSpecialCharacter(QStringLiteral("Ä"), true);
    run->delegateForTag(13).handleSpecialCharacter(QStringLiteral("Ä"));
    EXPECT_EQ(run->entryStatus(), QString());
}

TEST_F(LineTest, CallFontAndColourFollowTheState)
{
    host.flagsForCall = {{"W1AW", QsoFlag::Duplicate}};
    TextAdornments& a = TextAdornments::sharedTextAdornments();
    type(*run, "W1AW");
    EXPECT_EQ(run->callFieldTextColor(), a.workedBeforeColor());
    EXPECT_EQ(run->callFieldFont(), a.familyFont(TextAdornments::WorkedBeforeFamily, 2));
    EXPECT_EQ(run->entryStatusColor(), a.workedBeforeColor());
    // The shortened call has no flags in the script, so font and colour must return to the
    // ordinary ones and not keep the duplicate look.
    type(*run, "W1A");
    EXPECT_EQ(run->callFieldFont(), a.qsoEntryFont());
    EXPECT_EQ(run->callFieldTextColor(), TextAdornments::textColor());
}

TEST_F(LineTest, OtherRadioSuffixOnlyIn2T2RWithTheOtherRadioOnABand)
{
    host.flagsForCall = {{"K1NQ", QsoFlag::MaybeViable}, {"K1PM", QsoFlag::PossibleZoneMultiplier | QsoFlag::MaybeViable}};
    host.scripted->setMultiplierKinds({0});
    // The key joins call, band and mode. With the other radio on 14025000 it is "K1NQ#20#CW",
    // which the host lists as worked, so no suffix appears. On 7025000 the band differs, the key
    // is not in the list, and the suffix is added.
    host.scripted->keys = [](int, const TransientQso& q, uint band, const QString& mode) {
        return QStringLiteral("%1#%2#%3").arg(q.receivedExchange.call()).arg(band).arg(mode);
    };
    host.worked[0] = {"K1NQ#20#CW"};
    struct Case {
        // 0 is the 2T2R setting, the only one of the three in which the other radio is considered.
        int config;
        quint64 otherFrequency;
        QString call;
        QString status;
    };
    const QString needed = "✦ Needed QSO ✦";
    const Case cases[] = {
        {0, 7025000, "K1NQ", needed + "✦ Other radio needs multiplier ✦"},
        {0, 14025000, "K1NQ", needed},  // worked there already
        {1, 7025000, "K1NQ", needed},
        {2, 7025000, "K1NQ", needed},
        {0, 0, "K1NQ", needed},        // the other radio is on no band
        {0, 5000000, "K1NQ", needed},  // nor here
        {0, 7025000, "K1PM", "✦ Might be Multiplier ✦"},
    };
    for (const Case& c : cases) {
        UserDefaults::standard().setInteger("RadioConfiguration", c.config);
        radios->states[1].transmitFrequency = c.otherFrequency;
        // Emptying the field first makes the same call count as a change, so the status is worked
        // out with the new configuration and frequency.
        type(*run, "");
        type(*run, c.call);
        EXPECT_EQ(run->entryStatus(), c.status) << c.config << " " << c.otherFrequency;
    }
}

TEST_F(LineTest, PrefillTakesNewGuessesKeepsTypedValuesAndEmptiesOnInvalidCall)
{
    host.scripted->setActiveQsoEntryFieldTags({0, 1, 6, 2});
    // The guesses depend on the call alone: K1ABC and K1ABCD give different values for fields 1
    // and 6, only the longer call fills field 2, and other calls give nothing.
    host.scripted->guesses = [](const TransientQso& q) {
        const QString c = q.receivedExchange.call();
        if (c == "K1ABC")
            return QHash<int, QString>{{1, "5"}, {6, "Joe"}};
        if (c == "K1ABCD")
            return QHash<int, QString>{{1, "4"}, {6, "Sam"}, {2, "MA"}};
        return QHash<int, QString>{};
    };
    type(*run, "K1ABC");
    EXPECT_EQ(run->fieldText(1), QStringLiteral("5"));
    // The highlight marks a value as guessed. It decides below which values may be replaced or
    // emptied.
    EXPECT_TRUE(run->fieldIsHighlighted(1));
    EXPECT_TRUE(run->fieldIsHighlighted(6));

    run->userEditedField(6, "Bill");  // typed over the guess
    EXPECT_FALSE(run->fieldIsHighlighted(6));
    type(*run, "K1ABCD");
    EXPECT_EQ(run->fieldText(1), QStringLiteral("4")) << "a pre-filled zone takes the new guess";
    EXPECT_EQ(run->fieldText(6), QStringLiteral("Bill")) << "a typed name stays";
    EXPECT_FALSE(run->fieldIsHighlighted(6));
    EXPECT_EQ(run->fieldText(2), QStringLiteral("MA"));

    // "K1" is not a valid call, so the guessed values go while the typed name remains.
    type(*run, "K1");
    EXPECT_EQ(run->fieldText(1), QString());
    EXPECT_EQ(run->fieldText(2), QString());
    EXPECT_FALSE(run->fieldIsHighlighted(1));
    EXPECT_EQ(run->fieldText(6), QStringLiteral("Bill"));
}

TEST_F(LineTest, SerialsAreGivenBackOnlyWhenStillTheLatest)
{
    // Serial 100 is the last one handed out when the next is 101, so clearing the line sets the
    // counter back to 100 for reuse.
    host.next = 101;
    run->qso().sentExchange.setSerial("100");
    run->clear();
    EXPECT_EQ(host.next, 100);
    EXPECT_TRUE(run->qso().sentExchange.serial().isEmpty());

    // Here 101 has been handed out since. Going back to 100 would give out 101 twice, so the
    // counter stays at 102.
    host.next = 102;
    run->qso().sentExchange.setSerial("100");
    run->changeToQso(TransientQso());
    EXPECT_EQ(host.next, 102);
}

TEST_F(LineTest, StackedCallsMoveUpWhenCleared)
{
    // The comma separates the current call from the one waiting behind it.
    type(*run, "W1AW,NU1AW");
    EXPECT_EQ(run->hisCall(), QStringLiteral("W1AW"));
    EXPECT_EQ(run->nextStackedCall(), QStringLiteral("NU1AW"));
    EXPECT_TRUE(run->hasStackedCall());
    // Forgets the lookups caused by typing, so that the count below covers only what clear() sets
    // off.
    partials->calls.clear();
    run->clear();
    EXPECT_EQ(run->hisCall(), QStringLiteral("NU1AW"));
    EXPECT_EQ(run->callFieldContent(), QStringLiteral("NU1AW"));
    EXPECT_TRUE(run->entryStatus().isEmpty());
    EXPECT_EQ(partials->calls.count("NU1AW"), 1) << "the call-change road ran once";
    // Nothing is waiting any more, so this time clearing leaves the line empty.
    run->clear();
    EXPECT_TRUE(run->hisCall().isEmpty());
    EXPECT_TRUE(run->callFieldContent().isEmpty());
}

TEST_F(LineTest, CopiedQsoWithAngleBracketArrivesWithoutCall)
{
    TransientQso q;
    // A call containing an angle bracket is not taken over, but the rest of the copied QSO, here
    // name and mode, still is.
    q.receivedExchange.setCall("<W1AW>");
    q.receivedExchange.setName("Hiram");
    q.setModeKeepingReports("SSB");
    run->changeToQso(q);
    EXPECT_TRUE(run->hisCall().isEmpty());
    EXPECT_EQ(run->fieldText(6), QStringLiteral("Hiram"));
    EXPECT_EQ(run->qsoMode(), 1);
}

TEST_F(LineTest, FocusedFieldTagAndKeyField)
{
    // 99 stands for no focused entry field. It is also the answer when the editing tag does not
    // belong to the contest's fields.
    EXPECT_EQ(run->focusedEntryFieldTag(), 99);
    run->setEditingTag(2);
    EXPECT_EQ(run->focusedEntryFieldTag(), 2);
    run->setEditingTag(5);  // not a field of this contest
    EXPECT_EQ(run->focusedEntryFieldTag(), 99);
    // Field 2 is not the call field, so making it the key field counts as leaving the call.
    run->setKeyFieldTag(2);
    EXPECT_TRUE(run->magicMessageExitedCallField);
}

TEST_F(LineTest, CallChangesAndWipesPostTheNotification)
{
    QList<Notification> seen;
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(&owner, "CallFieldDidChangeNotification",
                                                    [&](const Notification& n) { seen.append(n); });
    // The two focus values differ, so the test would notice if they were swapped in the
    // notification.
    host.kbFocus = 1;
    host.txFocus = 0;
    type(*pounce, "K1ABC");
    ASSERT_EQ(seen.size(), 1);
    // An edit posts no sender and puts the details in userInfo; a wipe, checked below, names the
    // line as the sender and carries no details.
    EXPECT_EQ(seen[0].object, nullptr);
    EXPECT_EQ(seen[0].userInfo.value("hisCall").toString(), QStringLiteral("K1ABC"));
    EXPECT_EQ(seen[0].userInfo.value("keyboardFocus").toLongLong(), 1);
    EXPECT_EQ(seen[0].userInfo.value("transmitFocus").toLongLong(), 0);
    EXPECT_TRUE(seen[0].userInfo.value("callIsValid").toBool());
    type(*pounce, "K1");
    EXPECT_FALSE(seen.last().userInfo.value("callIsValid").toBool());
    seen.clear();
    pounce->wipe();
    ASSERT_FALSE(seen.isEmpty());
    // Only the last post is checked, so a wipe may post others before it.
    EXPECT_EQ(seen.last().object, pounce.get());
    EXPECT_TRUE(seen.last().userInfo.isEmpty());
}

TEST_F(LineTest, RedBorderOnTheTransmittingLineExceptIn2T2R)
{
    struct Case {
        int config;
        qint64 focus;
        bool runRed, pounceRed;
    };
    // Focus 0 is the run line and focus 1 the pounce line. With configuration 0, which is 2T2R,
    // neither turns red whatever the focus.
    const Case cases[] = {{1, 0, true, false}, {1, 1, false, true}, {2, 1, false, true},
                          {0, 0, false, false}, {0, 1, false, false}};
    for (const Case& c : cases) {
        host.txFocus = c.focus;
        UserDefaults::standard().setInteger("RadioConfiguration", c.config);
        run->adornBoxWithTransmitFocus();
        pounce->adornBoxWithTransmitFocus();
        EXPECT_EQ(run->hasRedBorder(), c.runRed) << c.config << " " << c.focus;
        EXPECT_EQ(pounce->hasRedBorder(), c.pounceRed) << c.config << " " << c.focus;
    }
}

TEST_F(LineTest, LayoutFollowsTheRulesAndTheHideSettings)
{
    host.scripted->setActiveQsoEntryFieldTags({0, 10, 11, 2, 14, 13});
    host.scripted->setHasSentSerial(true);
    run->configureEntryFields();
    EXPECT_TRUE(run->showsSentSerial());
    // Tag 14 is active in the contest but gets no place in the layout; the others keep the order
    // in which the contest lists them.
    EXPECT_EQ(run->fieldLayout(), (QList<int>{0, 10, 11, 2, 13}));
    // Connected only after the first configuration, so the final count of two is one relayout for
    // each setting changed.
    int relayouts = 0;
    QObject::connect(run.get(), &QsoEntryController::layoutChanged, [&] { ++relayouts; });
    UserDefaults::standard().setBool("HideSentReportField", true);
    // Hiding the sent report drops tag 10, and hiding the received one below drops tag 11 as well.
    EXPECT_EQ(run->fieldLayout(), (QList<int>{0, 11, 2, 13}));
    UserDefaults::standard().setBool("HideReceivedReportField", true);
    EXPECT_EQ(run->fieldLayout(), (QList<int>{0, 2, 13}));
    EXPECT_EQ(relayouts, 2);
}

TEST_F(LineTest, EntryValuesByTag)
{
    run->changeEntryWithTag(6, "Joe", false);
    // With false as the last argument a value only fills an empty field, so "Joe" stays; with true
    // it overwrites.
    run->changeEntryWithTag(6, "Sam", false);
    EXPECT_EQ(run->qso().receivedExchange.name(), QStringLiteral("Joe"));
    run->changeEntryWithTag(6, "Sam", true);
    EXPECT_EQ(run->qso().receivedExchange.name(), QStringLiteral("Sam"));
    // Tag 10 belongs to the sent exchange, whereas tag 6 above went to the received one.
    run->changeEntryWithTag(10, "579", true);
    EXPECT_EQ(run->qso().sentExchange.report(), QStringLiteral("579"));
    run->changeEntryWithTag(13, "note", true);
    EXPECT_TRUE(run->qso().notes.isEmpty()) << "notes are not set by tag";
}

TEST_F(LineTest, RadioModeFrequenciesAndReports)
{
    radios->states[2] = EntryRadioState{14200000, 0, 14205000, 2};
    // A new line is needed because run was built in SetUp, before this radio state was set.
    QsoEntryController line(false);
    EXPECT_EQ(line.qso().mode(), QStringLiteral("SSB"));
    EXPECT_EQ(line.qso().sentExchange.report(), QStringLiteral("59"));
    // The offset is transmit minus receive frequency: 14205000 - 14200000 = 5000.
    EXPECT_EQ(line.transmitFrequencyOffset(), 5000);
    EXPECT_EQ(line.transmitFrequencyColor(), QColor(255, 59, 48));
    // The report is emptied so that validateReportFields has something to fill in. The mode
    // changes first, so the default is the one for mode 0, 599, and not the earlier 59.
    line.qso().sentExchange.setReport(QString());
    line.changeRadioMode(0);
    line.validateReportFields();
    EXPECT_EQ(line.qso().sentExchange.report(), QStringLiteral("599"));
    EXPECT_EQ(QsoEntryController::defaultReportForQsoMode(6), QStringLiteral("59"));
    // An unknown mode number gives an empty report, not some fallback value.
    EXPECT_EQ(QsoEntryController::defaultReportForQsoMode(9), QString());
}

TEST_F(LineTest, PrepareToCommitNormalisesTheEntry)
{
    // Blanks and lower case are put right by the preparation, and the empty report gets the
    // default of the line's mode.
    run->qso().receivedExchange.setCall(" k1abc ");
    run->qso().receivedExchange.setReport(QString());
    run->didSendExchange = true;
    run->prepareToCommitQso();
    EXPECT_EQ(run->hisCall(), QStringLiteral("K1ABC"));
    EXPECT_EQ(run->qso().receivedExchange.report(), QStringLiteral("599"));
    // The flag is taken back, so the next QSO does not start out as if its exchange had been sent.
    EXPECT_FALSE(run->didSendExchange);
    EXPECT_TRUE(run->validateHisCall());
    // A question mark marks a call that is not fully copied, and such a call does not pass
    // validation.
    run->qso().receivedExchange.setCall("K1A?C");
    EXPECT_FALSE(run->validateHisCall());
}

TEST(CallEntryDelegate, Recognisers)
{
    struct Case {
        QString text;
        bool bearing, band, mode, frequency;
    };
    // Modes are recognised whatever their case, as "cw" and "Data" show.
    const Case cases[] = {{"270°", true, false, false, false}, {"20M", false, true, false, false},
                          {"125CM", false, true, false, false}, {"cw", false, false, true, false},
                          {"Data", false, false, true, false}, {"14025", false, false, false, true},
                          {"W1AW", false, false, false, false}, {"14O25", false, false, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(CallEntryDelegate::isBearing(c.text), c.bearing) << c.text.toStdString();
        EXPECT_EQ(CallEntryDelegate::isBandName(c.text), c.band) << c.text.toStdString();
        EXPECT_EQ(CallEntryDelegate::isModeString(c.text), c.mode) << c.text.toStdString();
    }
    EntryProfile p;
    QsoEntryController line(false);
    // The delegate reads the call from its line's QSO, so setting the call there is enough and
    // nothing has to be typed.
    CallEntryDelegate& d = line.callEntryDelegate();
    struct Freq {
        QString text;
        bool is, transceive, transmit, sub;
        QString kHz;
    };
    // A question mark serves as the decimal point, so "14025?5" becomes "14025.5". Text before the
    // star is ignored, as in "W1AW*14030". A lone "*" counts as a frequency but is of none of the
    // three kinds and has no digits to return, while both markers together are refused.
    const Freq freqs[] = {{"14025", true, true, false, false, "14025"},
                          {"14025?5", true, true, false, false, "14025.5"},
                          {"*14030", true, false, true, false, "14030"},
                          {"W1AW*14030", true, false, true, false, "14030"},
                          {"&14030", true, false, false, true, "14030"},
                          {"&*14030", false, false, false, false, ""},
                          {"*", true, false, false, false, ""},
                          {"20M", false, false, false, false, ""},
                          {"", false, false, false, false, ""}};
    for (const Freq& f : freqs) {
        line.qso().receivedExchange.setCall(f.text);
        EXPECT_EQ(d.isFrequency(), f.is) << f.text.toStdString();
        EXPECT_EQ(d.isTransceiveFrequency(), f.transceive) << f.text.toStdString();
        EXPECT_EQ(d.isTransmitFrequency(), f.transmit) << f.text.toStdString();
        EXPECT_EQ(d.isSubreceiverFrequency(), f.sub) << f.text.toStdString();
        EXPECT_EQ(d.frequencyStringKHz(), f.kHz) << f.text.toStdString();
    }
}
