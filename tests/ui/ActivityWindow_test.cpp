// The band map window offscreen: its filters, clicks with modifier keys on real table rows,
// the entries' mode and display, a key window under arriving spots, over a real log and the
// program's simulated radios.
#include "bandmap/BandMapFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QHeaderView>
#include <QTableView>
#include <QTest>

#include "bandmap/ActivityTable.h"
#include "entry/Buddies.h"
#include "entry/QsoEntryController.h"
#include "entry/TextAdornments.h"
#include "log/Log.h"
#include "net/ActivityNetwork.h"
#include "net/RejectedCalls.h"
#include "platform/AppFolders.h"
#include "platform/NotificationCenter.h"
#include "radio/PhantomRadio.h"
#include "radio/Radio.h"
#include "radio/RadioController.h"
#include "ui/bandmap/ActivityActions.h"
#include "ui/bandmap/ActivityWindowController.h"

namespace {

// Runs the 20 m band map window offscreen against a real log and simulated radios, and checks what
// the operator would see and what reaches the peers. Entries go into the store through publish(),
// a cycle passes them on to the window, and rows() reads back what the window's filter model lets
// through. Clicks take the other way: from a table cell through the window to the entry lines, the
// radios, the store and ActivityNetwork. Much of this state is shared by the whole process, so it
// is cleared before and after each test. Settings that a window or radio starts from are written
// before window() or radios() is called.
class ActivityWindowTest : public BandMapFixture {
protected:
    void SetUp() override
    {
        BandMapFixture::SetUp();
        RadioController::registerDefaults();
        PhantomRadio::registerDefaults();
        // The network log, the reject list and the buddies are process-wide. Left over from an
        // earlier test, they would upset the exact message counts and the filter results expected
        // below.
        ActivityNetwork::shared().clear();
        RejectedCalls::shared().clearForTesting();
        Buddies::sharedInstance().setBuddyArray({});
        ActivityEnvironment& env = ActivityController::environment();
        // The store makes its window through this hook, so it has to be in place before window()
        // calls showWindow().
        env.makeView = [](ActivityController& c) -> ActivityView* { return new ActivityWindowController(c); };
        env.transmitRadioModeName = [] { return RadioController::sharedInstance()->transmitRadioModeName(); };
        // The radio is looked up on each call instead of being captured, because radios are
        // enabled only later, in radios(), and the controller is deleted in TearDown. A radio that
        // does not exist reports 0.
        env.transmitFrequency = [](int r) -> quint64 {
            Radio* radio = RadioController::sharedInstance()->radio(r);
            return radio ? radio->transmitFrequency() : 0;
        };
        store = ActivityController::controllerForBandNumber(20);
    }
    void TearDown() override
    {
        // The band map controllers go first, since their environment hooks call into the
        // RadioController that is deleted next. The base fixture is taken down last, the reverse
        // of SetUp.
        ActivityController::resetAllForTesting();
        delete RadioController::sharedInstance();
        Buddies::sharedInstance().setBuddyArray({});
        RejectedCalls::shared().clearForTesting();
        ActivityNetwork::shared().clear();
        BandMapFixture::TearDown();
    }

    // The radios a station has: radio 1 (and radio 2) simulated, enabled by the operator.
    RadioController* radios(bool both = false)
    {
        settings().setBool(QStringLiteral("Radio1IsEnabled"), true);
        if (both)
            settings().setBool(QStringLiteral("Radio2IsEnabled"), true);
        // Pending events are run before the controller is handed out, as the tests ask it for
        // radio(0) and radio(1) straight away.
        drain();
        return RadioController::sharedInstance();
    }

    ActivityWindowController* window()
    {
        store->showWindow();
        // The cast gives null if the store has no view or one of another class, so a caller that
        // wants a clear failure asserts the result first.
        auto* w = dynamic_cast<ActivityWindowController*>(store->existingView());
        // Another window (the log's) is key, as while spots arrive.
        elsewhere.show();
        // A key window holds its rows still while spots arrive, as the key window test shows.
        // Moving the activation to another widget lets the rows follow what publish() adds.
        QApplication::setActiveWindow(&elsewhere);
        elsewhere.activateWindow();
        drain();
        return w;
    }

    // Lists the rows in the order of the filter model, not the order of publishing. CW is left
    // unmarked and other modes are appended, so an SSB entry reads "K5SSB/SSB". The receiver
    // markers come out as plain "<rx>" and "<subrx>", which means that their mode reads as CW.
    QStringList rows(ActivityWindowController* w) const
    {
        QStringList calls;
        for (int r = 0; r < w->filterModel()->rowCount(); ++r) {
            const Activity* a = w->filterModel()->activityAtRow(r);
            calls << a->receivedExchange.call() + (a->mode() == u"CW" ? QString() : u'/' + a->mode());
        }
        return calls;
    }

    // Entries published and shown in the (not key) window.
    void publish(const QList<Activity>& entries)
    {
        // The whole batch is added before a single cycle, so one call gives one update however
        // many entries it holds. The panadapter test counts on this.
        for (const Activity& a : entries)
            store->addActivity(a);
        cycle(store);
    }

    // A click on the row of the call, with the modifier keys held, as the mouse gives it.
    void click(ActivityWindowController* w, const QString& call, Qt::KeyboardModifiers modifiers = {})
    {
        QTableView* table = w->tableView();
        int row = -1;
        // If a call is listed twice, the last row wins. If it is missing, row stays -1 and the
        // assertion below fails, but that leaves only this helper: the calling test goes on.
        for (int r = 0; r < w->filterModel()->rowCount(); ++r)
            if (w->filterModel()->activityAtRow(r)->receivedExchange.call() == call)
                row = r;
        ASSERT_GE(row, 0) << call.toStdString();
        const QRect cell = table->visualRect(w->filterModel()->index(row, 0));
        // The click goes to the viewport because that is the widget in which an item view takes
        // its mouse events, and visualRect() gives the cell in the viewport's coordinates.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
        drain();
    }

    // Set in SetUp and not deleted here; TearDown resets the controllers together.
    ActivityController* store = nullptr;
    // A widget built along with the fixture, so the QApplication has to exist before any test
    // object is made.
    QWidget elsewhere;
};

} // namespace

TEST_F(ActivityWindowTest, TheNeedAndModeFiltersLetBuddiesAndMarkersThrough)
{
    ASSERT_TRUE(openLog(QStringLiteral("IARU HF Championship"))); // both modes count
    Buddies::sharedInstance().setBuddyArray({{QStringLiteral("W1BUD")}});
    ActivityWindowController* w = window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->filterMenuChoiceTitle(), QStringLiteral("Needed QSOs"));
    EXPECT_EQ(w->modeFilterMenuChoiceTitle(), QStringLiteral("All Modes"));
    // The buddy is an SSB entry, so that the CW filter would drop it if buddies had no exception.
    // K5SSB has the same mode without being a buddy and shows the difference.
    publish({spot("W1BUD", 14'200'000, "SSB"), spot("K5SSB", 14'210'000, "SSB"), spot("K5CW", 14'025'000)});
    // The markers are placed below and above every spot, at 14,002 and 14,260 kHz, so they frame
    // the expected lists.
    store->updateMainReceiverActivity(14'002'000);
    store->updateSubReceiverActivity(14'260'000);
    cycle(store);

    // With "CW", K5SSB goes while W1BUD/SSB stays as a buddy. With "SSB", W1BUD stays but both
    // markers go, as their mode reads as CW. "Spotted by Me" drops both K5 stations and keeps the
    // buddy and the markers.
    const struct {
        const char* need;
        const char* mode;
        QStringList shown;
    } cases[] = {
        {"Needed QSOs", "All Modes", {"<rx>", "K5CW", "W1BUD/SSB", "K5SSB/SSB", "<subrx>"}},
        {"Needed QSOs", "CW", {"<rx>", "K5CW", "W1BUD/SSB", "<subrx>"}},
        {"Buddies Only", "All Modes", {"<rx>", "W1BUD/SSB", "<subrx>"}},
        {"Buddies Only", "SSB", {"W1BUD/SSB"}},
        {"Spotted by Me", "All Modes", {"<rx>", "W1BUD/SSB", "<subrx>"}},
    };
    for (const auto& c : cases) {
        // Both choices are made for each case because a choice stays until the next one. The last
        // case therefore decides the stored title and the tag 3 checked after the loop.
        w->changeFilterMenuChoice(QLatin1String(c.need));
        w->changeModeFilterMenuChoice(QLatin1String(c.mode));
        EXPECT_EQ(rows(w).join(u' ').toStdString(), c.shown.join(u' ').toStdString()) << c.need << " / " << c.mode;
    }
    EXPECT_EQ(settings().string(QStringLiteral("20m ActivityFilterChoice")), QStringLiteral("Spotted by Me"));
    EXPECT_EQ(store->filterTag(), 3);

    // Choosing in the pop-up as the operator does.
    QComboBox* need = w->filterChooserButton();
    need->setFocus();
    // One step up from "Spotted by Me" (tag 3) lands on "Needed Multipliers" (tag 2). The title,
    // the stored setting and the store's tag must all follow the key press.
    QTest::keyClick(need, Qt::Key_Up);
    drain();
    EXPECT_EQ(w->filterMenuChoiceTitle(), QStringLiteral("Needed Multipliers"));
    EXPECT_EQ(settings().string(QStringLiteral("20m ActivityFilterChoice")), QStringLiteral("Needed Multipliers"));
    EXPECT_EQ(store->filterTag(), 2);
}

TEST_F(ActivityWindowTest, AStoredFilterTitleThatNamesNoItemShowsEveryEntryAndIsRemoved)
{
    ASSERT_TRUE(openLog());
    // Written before the window exists, so that the window meets the unknown title when it first
    // reads its choice.
    settings().setString(QStringLiteral("20m ActivityFilterChoice"), QStringLiteral("Rare Ones"));
    ActivityWindowController* w = window();
    EXPECT_EQ(store->filterTag(), 0);
    // An index of -1 is a combo box with no item chosen, which goes with filter tag 0, where every
    // entry is shown.
    EXPECT_EQ(w->filterChooserButton()->currentIndex(), -1);
    EXPECT_EQ(settings().string(QStringLiteral("20m ActivityFilterChoice")), QStringLiteral("Needed QSOs"))
        << "the stored title is gone; the registered default answers";
    publish({spot("K5CW", 14'025'000), spot("NOTCW", 14'026'000, "SSB")});
    EXPECT_TRUE(rows(w).contains(QStringLiteral("NOTCW/SSB"))) << "every entry, needed or not";

    // Column tags 2 and 8 name no column: nothing changes.
    QTableView* table = w->tableView();
    QList<bool> hidden;
    for (int c = 0; c < ActivityTableModel::ColumnCount; ++c)
        hidden << table->isColumnHidden(c);
    // -1 names no column either. Both ways of changing a column are tried with each tag, and the
    // hidden state noted above must come out the same for every column.
    for (int tag : {2, 8, -1}) {
        w->toggleColumnVisibility(tag);
        w->changeColumnVisibility(tag, false);
    }
    for (int c = 0; c < ActivityTableModel::ColumnCount; ++c)
        EXPECT_EQ(table->isColumnHidden(c), hidden.at(c)) << c;
    // Tag 7 does name a column, so the same call now hides the bearing column, and its menu item
    // has to lose its check mark as well.
    w->toggleColumnVisibility(7);
    EXPECT_TRUE(table->isColumnHidden(ActivityTableModel::BearingColumn));
    EXPECT_FALSE(w->columnVisibilityMenu()->actions().last()->isChecked());
}

TEST_F(ActivityWindowTest, ClicksIn1T1RGrabToThePounceLineOrOnlyFillIt)
{
    ASSERT_TRUE(openLog());
    settings().setInteger(QStringLiteral("RadioConfiguration"), 1);
    RadioController* hub = radios();
    ASSERT_TRUE(hub->radio(0));
    ActivityWindowController* w = window();
    Activity k5 = spot("K5ABC", 14'025'000);
    // A serial is planted in the entry so that copying its sent exchange into the pounce line
    // would show up as "123" in the check below.
    k5.sentExchange.setSerial(QStringLiteral("123"));
    publish({k5, spot("W1AW", 14'030'000)});
    OperatingPosition* position = log.position();
    QsoEntryController* pounce = position->entryControllerForPounce();

    // Shift with the transmit focus on the run line: the pounce line only, no tuning.
    const quint64 before = hub->radio(0)->mainReceiveFrequency();
    click(w, QStringLiteral("W1AW"), Qt::ShiftModifier);
    EXPECT_EQ(pounce->qso().receivedExchange.call(), QStringLiteral("W1AW"));
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), before);
    EXPECT_EQ(position->transmitFocus(), 0);

    // A plain click grabs: the pounce line, its focus, radio 1 tuned, the entry's serial not taken.
    click(w, QStringLiteral("K5ABC"));
    EXPECT_EQ(pounce->qso().receivedExchange.call(), QStringLiteral("K5ABC"));
    EXPECT_NE(pounce->qso().sentExchange.serial(), QStringLiteral("123"));
    EXPECT_EQ(position->transmitFocus(), 1);
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'025'000u);

    // A marker row does nothing.
    store->updateMainReceiverActivity(14'100'000);
    cycle(store);
    click(w, QStringLiteral("<rx>"));
    EXPECT_EQ(pounce->qso().receivedExchange.call(), QStringLiteral("K5ABC"));
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'025'000u);
    // Nor does an action without a selection.
    w->deselectAll();
    w->grabToPounce();
    w->deleteSelectedActivity();
    // Covers the whole test: neither the grabs nor the delete without a selection may send
    // anything to the peers.
    EXPECT_TRUE(ActivityNetwork::shared().sent().isEmpty());
}

TEST_F(ActivityWindowTest, ClicksIn2T2RSendTheStationToARadio)
{
    ASSERT_TRUE(openLog());
    settings().setInteger(QStringLiteral("RadioConfiguration"), 0);
    // With this off, the modifier picks the radio: a plain click goes to radio 1 and Shift to
    // radio 2. Each click may tune only its own radio, so radio 1 is read again after the second
    // one.
    settings().setBool(QStringLiteral("GrabToActiveRadio"), false);
    RadioController* hub = radios(true);
    ASSERT_TRUE(hub->radio(0) && hub->radio(1));
    ActivityWindowController* w = window();
    publish({spot("K5ABC", 14'025'000), spot("W1AW", 14'030'000)});
    OperatingPosition* position = log.position();

    click(w, QStringLiteral("K5ABC"));
    EXPECT_EQ(position->entryControllerForRadioOne()->qso().receivedExchange.call(), QStringLiteral("K5ABC"));
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'025'000u);
    click(w, QStringLiteral("W1AW"), Qt::ShiftModifier);
    EXPECT_EQ(position->entryControllerForRadioTwo()->qso().receivedExchange.call(), QStringLiteral("W1AW"));
    EXPECT_EQ(hub->radio(1)->mainReceiveFrequency(), 14'030'000u);
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'025'000u);
    EXPECT_EQ(settings().integer(QStringLiteral("Radio2Submode")), 1);
}

TEST_F(ActivityWindowTest, CommandDeletesAndCommandShiftRejects)
{
    ASSERT_TRUE(openLog());
    settings().setInteger(QStringLiteral("RadioConfiguration"), 1);
    ActivityWindowController* w = window();
    publish({spot("K5ABC", 14'025'000), spot("W1AW", 14'030'000), spot("N2XX", 14'035'000)});

    click(w, QStringLiteral("K5ABC"), Qt::ControlModifier); // Command
    cycle(store);
    EXPECT_FALSE(store->activityForCall(QStringLiteral("K5ABC")));
    EXPECT_EQ(ActivityNetwork::shared().count(ActivityNetwork::Kind::Delete), 1);
    // The total is checked besides the count of deletes. It also shows that publishing the three
    // spots sent nothing.
    EXPECT_EQ(ActivityNetwork::shared().sent().size(), 1);

    click(w, QStringLiteral("W1AW"), Qt::ControlModifier | Qt::ShiftModifier); // Command-Shift
    cycle(store);
    EXPECT_FALSE(store->activityForCall(QStringLiteral("W1AW")));
    EXPECT_TRUE(RejectedCalls::shared().isRejected(QStringLiteral("W1AW")));
    // The list is saved before OH2BH is rejected further down, so the file holds just W1AW and a
    // line end. K5ABC was deleted but not rejected and must not appear.
    ASSERT_TRUE(RejectedCalls::shared().saveRejectList());
    QFile file(QDir(AppFolders::applicationSupportFolder()).filePath(QStringLiteral("RejectedCalls.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("W1AW\n"));

    // The panadapter's reject names the entry: that one is rejected and deleted, whatever is selected.
    w->selectActivity(*store->activityForCall(QStringLiteral("N2XX")));
    store->addActivity(spot("OH2BH", 14'040'000));
    cycle(store);
    ActivityActions::rejectActivity(*store, *store->activityForCall(QStringLiteral("OH2BH")));
    cycle(store);
    EXPECT_FALSE(store->activityForCall(QStringLiteral("OH2BH")));
    EXPECT_TRUE(store->activityForCall(QStringLiteral("N2XX")));
    EXPECT_TRUE(RejectedCalls::shared().isRejected(QStringLiteral("OH2BH")));
}

TEST_F(ActivityWindowTest, OptionTunesTheTransmitRadiosSubReceiver)
{
    ASSERT_TRUE(openLog());
    settings().setInteger(QStringLiteral("RadioConfiguration"), 2);
    RadioController* hub = radios();
    ASSERT_TRUE(hub->radio(0));
    // The sub receiver is switched on before the click, as the click is expected to tune it and
    // leave the main receiver where it was.
    hub->radio(0)->setHasSubReceiver(true);
    ActivityWindowController* w = window();
    publish({spot("K5ABC", 14'025'000)});
    const quint64 main = hub->radio(0)->mainReceiveFrequency();
    click(w, QStringLiteral("K5ABC"), Qt::AltModifier); // Option
    EXPECT_EQ(hub->radio(0)->subReceiveFrequency(), 14'025'000u);
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), main);
}

TEST_F(ActivityWindowTest, AModeChangeReplacesTheEntryAndTellsThePeersOnce)
{
    ASSERT_TRUE(openLog());
    ActivityWindowController* w = window();
    // The default filter shows needed QSOs only. Showing everything keeps the SSB entry and its CW
    // replacement in view, whatever the log needs.
    w->changeFilterMenuChoice(QStringLiteral("All Activity"));
    Activity split = spot("K5ABC", 14'025'000, "SSB");
    split.setTransmitFrequency(14'026'000);
    publish({split, spot("W1AW", 14'030'000)});

    w->selectActivity(*store->activityForCall(QStringLiteral("K5ABC")));
    w->changeModeTo(QStringLiteral("CW"));
    cycle(store);
    EXPECT_TRUE(callsOf(store->activitySet()).contains(QStringLiteral("K5ABC")));
    EXPECT_FALSE(callsOf(store->activitySet()).contains(QStringLiteral("K5ABC/SSB")));
    // The new mode goes out as one change, not as a delete and an add. The total of 1 checked
    // below also covers the W1AW step, where the mode was CW already.
    EXPECT_EQ(ActivityNetwork::shared().count(ActivityNetwork::Kind::Change), 1);
    w->selectActivity(*store->activityForCall(QStringLiteral("W1AW")));
    w->changeModeTo(QStringLiteral("CW"));
    cycle(store);
    EXPECT_EQ(ActivityNetwork::shared().sent().size(), 1) << "CW to CW changes nothing";

    // "*" marks a transmit frequency of its own.
    const int row = w->rowIndexForActivity(*store->activityForCall(QStringLiteral("K5ABC")));
    ASSERT_GE(row, 0);
    // 14,025,000 Hz is shown in kHz with one decimal, as 14025.0. The star also shows that the
    // entry kept its transmit frequency of 14,026,000 through the mode change.
    EXPECT_EQ(w->filterModel()->index(row, ActivityTableModel::FrequencyColumn).data().toString(),
              QStringLiteral("*14025.0"));
    const int plain = w->rowIndexForActivity(*store->activityForCall(QStringLiteral("W1AW")));
    EXPECT_EQ(w->filterModel()->index(plain, ActivityTableModel::FrequencyColumn).data().toString(),
              QStringLiteral("14030.0"));
}

TEST_F(ActivityWindowTest, InWAETheCallShowsWhetherTheStationDoesQtcs)
{
    ASSERT_TRUE(openLog(QStringLiteral("Worked All Europe CW Outside Europe")));
    ActivityWindowController* w = window();
    w->changeFilterMenuChoice(QStringLiteral("All Activity"));
    // The refusal is in the log before the spots are published, so the cycle in publish() already
    // finds it.
    log->refusedQtcCallSet().insert(QStringLiteral("DL1REF"));
    Activity qtc = spot("DL1QTC", 14'030'000);
    qtc.setCanDoQtcs(true);
    publish({spot("DL1REF", 14'025'000), qtc, spot("W1AW", 14'035'000)});
    // The cycle judged the entries afresh; the window shows what they are now.
    const struct {
        const char* call;
        bool canDoQtcs;
        QString shown;
    } cases[] = {{"DL1REF", false, QStringLiteral("🚫DL1REF")}, {"W1AW", false, QStringLiteral("W1AW")}};
    for (const auto& c : cases) {
        const int row = w->rowIndexForActivity(*store->activityForCall(QLatin1String(c.call)));
        ASSERT_GE(row, 0) << c.call;
        EXPECT_EQ(w->filterModel()->index(row, ActivityTableModel::CallColumn).data().toString(), c.shown) << c.call;
    }
    // The flag set by hand above may not survive the judging in the cycle. The entry is therefore
    // read back from the store, and the "#" is expected only if the flag is still set there.
    const std::optional<Activity> dl = store->activityForCall(QStringLiteral("DL1QTC"));
    const int row = w->rowIndexForActivity(*dl);
    EXPECT_EQ(w->filterModel()->index(row, ActivityTableModel::CallColumn).data().toString(),
              dl->canDoQtcs() ? QStringLiteral("#DL1QTC") : QStringLiteral("DL1QTC"));
}

TEST_F(ActivityWindowTest, CellColoursComeFromAJudgedCopyAndTheEntryStaysAsItIs)
{
    ASSERT_TRUE(openLog());
    ActivityWindowController* w = window();
    w->changeFilterMenuChoice(QStringLiteral("All Activity"));
    publish({spot("DL1ABC", 14'025'000)});
    // The stored entry without flags, as a peer's may arrive between cycles.
    Activity bare = spot("DL1ABC", 14'025'000);
    bare.flags = 0;
    // The set is put in place and shown directly, without a cycle, because a cycle would judge the
    // entry and fill in the flags that have to stay 0 here.
    store->setActivitySet({bare});
    w->showActivities(store->activitySet());
    const int row = w->rowIndexForActivity(bare);
    ASSERT_GE(row, 0);
    const QColor shown = w->filterModel()->index(row, 0).data(Qt::ForegroundRole).value<QColor>();
    TransientQso judged = bare;
    // Repeats on a copy the judging that the colour should rest on: the received exchange is
    // filled in first, then the flags are worked out from it.
    ActivityController::prefillActivityReceivedExchange(judged, *log->contestRules());
    Log::updateQsoFlags(judged, *log->contestRules(), *log->publishedContext());
    EXPECT_EQ(shown, TextAdornments::sharedTextAdornments().colorForQso(judged));
    // Asking for the colour must not write back: the stored entry still has no flags and no zone
    // from the prefill.
    EXPECT_EQ(store->activityForCall(QStringLiteral("DL1ABC"))->flags, 0u);
    EXPECT_TRUE(store->activityForCall(QStringLiteral("DL1ABC"))->receivedExchange.zone().isEmpty());
}

TEST_F(ActivityWindowTest, AKeyWindowKeepsItsRowsWhileThePanadapterGetsEverySet)
{
    ASSERT_TRUE(openLog());
    RecordingPanadapter pan;
    ActivityController::environment().panadapters = [&pan] { return QList<ActivityPanadapter*>{&pan}; };
    ActivityWindowController* w = window();
    w->changeFilterMenuChoice(QStringLiteral("All Activity"));
    publish({spot("K5ABC", 14'025'000), spot("W1AW", 14'030'000)});
    w->selectActivity(*store->activityForCall(QStringLiteral("W1AW")));
    QWidget* top = w->window();
    QApplication::setActiveWindow(top);
    top->activateWindow();
    drain();
    // Asserted because the rest means nothing otherwise: in a window that is not key, the rows
    // would follow the new spots.
    ASSERT_TRUE(w->isKey());
    const QStringList before = rows(w);
    const int updates = int(pan.updates.size());
    // AA1AA lies below the rows shown and N2XX between them, so a refresh would move the rows in
    // more than one place.
    publish({spot("AA1AA", 14'001'000), spot("N2XX", 14'027'000)});
    publish({spot("OH2BH", 14'028'000)});
    EXPECT_EQ(rows(w), before);
    EXPECT_EQ(w->selectedActivityIncludingRadio(false)->receivedExchange.call(), QStringLiteral("W1AW"));
    // Three entries in two publish() calls make two updates. The last one carries the band number
    // and the size of the whole set, not only the entry that was new.
    EXPECT_EQ(pan.updates.size(), updates + 2);
    EXPECT_EQ(pan.updates.last(), qMakePair(quint64(20), int(store->activitySet().size())));
    EXPECT_TRUE(store->activityForCall(QStringLiteral("OH2BH")));
}

TEST_F(ActivityWindowTest, TheFirstTitleNamesTheRadioOnTheBandRadioTwoLast)
{
    // Radio 2 is named when both radios are on 20 m, as in the third case. With neither on the
    // band, the title has no radio at all.
    const struct {
        quint64 radio1, radio2;
        const char* title;
    } cases[] = {
        {14'002'000, 21'002'000, "20m Activity (Radio 1)"},
        {7'002'000, 14'100'000, "20m Activity (Radio 2)"},
        {14'002'000, 14'100'000, "20m Activity (Radio 2)"},
        {7'002'000, 21'002'000, "20m Activity"},
    };
    for (const auto& c : cases) {
        ActivityController::resetAllForTesting();
        ActivityController::environment().makeView = [](ActivityController& a) -> ActivityView* {
            return new ActivityWindowController(a);
        };
        // The case is captured by value, so the hook does not depend on the loop variable. Any
        // index other than 0 gets radio 2's frequency.
        ActivityController::environment().transmitFrequency = [c](int r) { return r == 0 ? c.radio1 : c.radio2; };
        EXPECT_EQ(window()->title(), QLatin1String(c.title)) << c.title;
    }
}
