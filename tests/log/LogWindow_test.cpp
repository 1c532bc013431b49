/*
 * Drives the whole program through its log window: a test starts the application, makes a log by
 * way of the menu and the modal contest chooser, types QSOs into the entry line and checks the
 * table, menus, timers, recorder and log behind it. The chooser and the alerts wait for an answer,
 * so each answer has to be prepared before the action that asks. Time comes from a fake clock that
 * tests advance themselves. Settings shared by the whole program, such as the microphone and the
 * application's column menu, are put back by the test that replaced them.
 */
#include <gtest/gtest.h>
#include <QHeaderView>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <thread>

#include "app/AppController.h"
#include "audio/AudioRecordingController.h"
#include "audio/MicrophoneAccess.h"
#include "practice/Practice.h"
#include "ui/MenuRouter.h"
#include "app/ProgramDefaults.h"
#include "ui/contest/ContestChooserWindow.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "entry/LogDocumentController.h"
#include "log/Score.h"
#include "ui/log/LogTableDelegate.h"
#include "ui/log/LogTableModel.h"
#include "ui/log/LogWindow.h"
#include "LogProgramTest.h"
#include "contest/kit/KitChecks.h"
#include "LogTestSupport.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "support/Positions.h"

namespace {

// Answers the chooser the program is about to run modally: OK, Cancel after picking a contest,
// or the title bar's close.
enum class ChooserAnswer { Ok, CancelAfterSelection, CloseWindow };
// Must be called before the menu item is triggered. The chooser blocks inside its own event loop,
// and the zero timer set here fires in that loop, when the chooser is the active modal window.
void answerChooser(ChooserAnswer answer)
{
    QTimer::singleShot(0, qApp, [answer] {
        auto* w = qobject_cast<ContestChooserWindow*>(QApplication::activeModalWidget());
        // Leaves the lambda alone when it fails; the test itself goes on.
        ASSERT_TRUE(w);
        switch (answer) {
        case ChooserAnswer::Ok:
            w->okButton()->click();
            break;
        case ChooserAnswer::CancelAfterSelection:
            // Picks a contest before cancelling, so the test shows that a choice already made is
            // dropped.
            w->controller().changeContestName(QStringLiteral("ARRL Field Day"));
            w->cancelButton()->click();
            break;
        case ChooserAnswer::CloseWindow:
            w->close();
            break;
        }
    });
}

class LogWindowTest : public LogProgramTest {
protected:
    // Each test gets a freshly started program with the clock at noon.
    void SetUp() override { startProgram(QDateTime(QDate(2026, 11, 28), QTime(12, 0, 0), Qt::UTC)); }
    void TearDown() override { stopProgram(); }
    void trigger(const char* menu, const QString& title)
    {
        QAction* a = app->menuRouter().action(QString::fromLatin1(menu), title);
        // A failure ends this helper and not the test, and it means the menu has no item with that
        // exact title.
        ASSERT_TRUE(a) << title.toStdString();
        a->trigger();
    }
    LogWindow* newLogThroughTheChooser()
    {
        // The file dialog follows the chooser, so its answer is queued first. The name is always
        // the same: a test that makes a second log this way has to remove the first file.
        profile.alerts().answerNextFile(
            dir.filePath(QStringLiteral("CQ World Wide DX Contest CW.ql-binary")));
        answerChooser(ChooserAnswer::Ok);
        // Comes back after the chooser and the file dialog are done, so the window can be asked
        // for at once. The result may be null, and callers check it.
        trigger("File", QStringLiteral("New Log"));
        return LogWindow::current();
    }
    void typeAndLog(LogWindow* w, const QString& call, const QString& zone = {})
    {
        // Field 0 is the call. Field 1 is used as the zone, which holds for the contest that
        // newLogThroughTheChooser() selects.
        QsoEntryTextField* field = w->entryLines()->runLine()->field(0);
        field->setFocus();
        QTest::keyClicks(field, call);
        if (!zone.isEmpty()) {
            QsoEntryTextField* zoneField = w->entryLines()->runLine()->field(1);
            ASSERT_TRUE(zoneField);
            zoneField->setFocus();
            // The typed zone replaces the guess: a zone written after it ("5" after "5") is no zone.
            zoneField->selectAll();
            QTest::keyClicks(zoneField, zone);
            // Return is sent to the call field, so the focus goes back there first.
            field->setFocus();
        }
        QTest::keyClick(field, Qt::Key_Return);
        // Moves the clock after the QSO is logged: the first of a test is at 12:00:00, the second
        // at 12:00:01.
        profile.clock().advance(1);
    }
    // The column comes from the table model, the data from the model the view shows. The row
    // therefore counts the visible rows, after filter and order.
    QString cell(LogWindow* w, int row, const char* column)
    {
        const int c = w->tableModel()->columnForIdentifier(QString::fromLatin1(column));
        QAbstractItemModel* m = w->qsoTableView()->model();
        return m->data(m->index(row, c)).toString();
    }

    // Removed with its files when the fixture is destroyed, which is after TearDown() has stopped
    // the program.
    QTemporaryDir dir;
};

TEST_F(LogWindowTest, NewLogRunsTheChooserAndTheWindowFollowsEveryLoggedQso)
{
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    Log* log = w->log();
    ASSERT_TRUE(log);
    EXPECT_EQ(log->summary().contestName, QStringLiteral("CQ World Wide DX Contest CW"));
    // One save dialog for one new log, with the contest's name proposed as the file name.
    ASSERT_EQ(profile.alerts().fileChoices.size(), 1);
    EXPECT_EQ(profile.alerts().fileChoices.first().kind, FileChoice::Kind::Save);
    EXPECT_TRUE(profile.alerts().fileChoices.first().proposedName.startsWith(
        QStringLiteral("CQ World Wide DX Contest CW")));
    EXPECT_EQ(w->contestNameTextField()->text(), QStringLiteral("CQ World Wide DX Contest CW"));
    EXPECT_EQ(w->utcClockField()->text(), QStringLiteral("12:00:00Z"));
    EXPECT_TRUE(w->sentExchangePromptField()->isVisibleTo(w));
    EXPECT_FALSE(positionOf(log)->sentExchangePromptString().isEmpty());
    EXPECT_EQ(w->sentExchangePromptField()->text(), positionOf(log)->sentExchangePromptString());
    EXPECT_TRUE(w->isColumnVisible(QStringLiteral("call")));
    // Compares with the rules rather than with a fixed value: tag 1 stands for the zone field.
    EXPECT_EQ(w->isColumnVisible(QStringLiteral("zone")),
              log->contestRules()->activeQsoEntryFieldTags().contains(1));

    for (const char* call : {"k1abc", "w2xy", "dl1zz"})
        typeAndLog(w, QString::fromLatin1(call));
    ASSERT_EQ(log->qsoCount(), 3);
    ASSERT_EQ(w->qsoTableView()->model()->rowCount(), 3);
    const char* calls[] = {"DL1ZZ", "W2XY", "K1ABC"};
    const char* serials[] = {"3", "2", "1"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(cell(w, row, "call"), QString::fromLatin1(calls[row])) << row;
        EXPECT_EQ(cell(w, row, "sentSerial"), QString::fromLatin1(serials[row])) << row;
    }
    // The run line is empty again, ready for the next call.
    EXPECT_TRUE(w->entryLines()->runLine()->field(0)->text().isEmpty());
    // The time column shows the whole UTC date and time of day at its default width.
    const QString when = cell(w, 0, "timeStamp");
    // DL1ZZ was the third QSO, two seconds after noon.
    EXPECT_TRUE(when.endsWith(QStringLiteral("12:00:02"))) << when.toStdString();
    const int timeColumn = w->tableModel()->columnForIdentifier(QStringLiteral("timeStamp"));
    // The width is measured with the view's own font plus 8 pixels, so the check holds whatever
    // font the machine has.
    EXPECT_GE(w->qsoTableView()->horizontalHeader()->sectionSize(timeColumn),
              w->qsoTableView()->fontMetrics().horizontalAdvance(when) + 8);

    // The status lines are read after pending work and events are through.
    LogFixtureBase::settle();
    bool opened = false;
    for (const QString& line : StatusLog::shared().lines())
        opened = opened || line.contains(QStringLiteral("Opened log with name CQ World Wide DX Contest CW"));
    EXPECT_TRUE(opened) << StatusLog::shared().text().toStdString();

    // The search field filters the table by call, literally.
    w->searchField()->setText(QStringLiteral("w2"));
    ASSERT_EQ(w->qsoTableView()->model()->rowCount(), 1);
    EXPECT_EQ(cell(w, 0, "call"), QStringLiteral("W2XY"));
    // Would show every row if it were taken as a wildcard; as plain text it is in no call.
    w->searchField()->setText(QStringLiteral("*"));
    EXPECT_EQ(w->qsoTableView()->model()->rowCount(), 0);
    w->wipeAndUnfilterLog();
    EXPECT_EQ(w->qsoTableView()->model()->rowCount(), 3);
}

TEST_F(LogWindowTest, CancellingOrClosingTheChooserMakesNoLog)
{
    // Both ways out run in one program, so the first must leave nothing behind that disturbs the
    // second.
    for (ChooserAnswer answer : {ChooserAnswer::CancelAfterSelection, ChooserAnswer::CloseWindow}) {
        answerChooser(answer);
        trigger("File", QStringLiteral("New Log"));
        EXPECT_FALSE(LogDocumentController::shared().currentLog());
        // The chooser was left before the step that asks for a file.
        EXPECT_TRUE(profile.alerts().fileChoices.isEmpty());
        EXPECT_FALSE(LogWindow::current());
    }
}

TEST_F(LogWindowTest, OneClockAndOneRateRefreshPerWindowStoppedOnClose)
{
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    // These pointers turn null when their objects are deleted, which is how the end of the test
    // sees that nothing kept them alive.
    QPointer<Log> log = w->log();
    QPointer<LogWindow> window = w;
    // Two changes of rules configure the panels twice more.
    w->p_configurePanels();
    w->p_configurePanels();
    // Differences are used from here on because the window has ticked and refreshed an unknown
    // number of times while it was set up.
    const int ticks = w->clockTickCount();
    const int refreshes = w->rateRefreshCount();
    profile.clock().advance(10);
    // Ten ticks in ten seconds although the panels were configured again twice. A timer left over
    // from each round would raise this to twenty or thirty.
    EXPECT_EQ(w->clockTickCount() - ticks, 10);
    EXPECT_EQ(w->rateRefreshCount() - refreshes, 2);
    EXPECT_EQ(w->utcClockField()->text(), QStringLiteral("12:00:10Z"));

    w->prepareToClose();
    EXPECT_FALSE(w->utcClockIsRunning());
    EXPECT_FALSE(w->rateTimerIsRunning());
    // The count is taken after the window has prepared to close, so a single late tick would show.
    const int stopped = w->clockTickCount();
    profile.clock().advance(10);
    EXPECT_EQ(w->clockTickCount(), stopped);

    LogDocumentController::shared().closeCurrentLog();
    // Objects released with deleteLater() wait for an event that is not handled outside an event
    // loop by itself, so it is sent here by hand before the pointers are looked at.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(log);
    EXPECT_FALSE(window);
    // No timer of the log or the window may be left on the clock.
    EXPECT_EQ(profile.clock().activeTimerCount(), 0);
}

TEST_F(LogWindowTest, ColumnMenusFollowEachOther)
{
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    // A local menu registered with the window class as the application's. It has to be
    // unregistered before the test ends and the menu is destroyed.
    QMenu appMenu;
    for (int tag : LogTableColumns::menuTags())
        appMenu.addAction(LogTableColumns::identifierForMenuTag(tag))->setData(tag);
    LogWindow::setApplicationColumnsMenu(&appMenu);
    // Called again because the window was opened before the menu was registered; this gives the
    // menu its check marks.
    w->p_configureLogTable();
    // Finds an action by the tag stored in its data and returns null if there is none, so it
    // should be asked only for tags in menuTags().
    auto item = [](QMenu* m, int tag) -> QAction* {
        for (QAction* a : m->actions())
            if (a->data().toInt() == tag)
                return a;
        return nullptr;
    };
    // The state at opening depends on the contest, so the checks below are relative to it.
    const bool before = w->isColumnVisible(QStringLiteral("txfreq"));
    EXPECT_EQ(item(&appMenu, 12)->isChecked(), before);
    w->toggleColumnVisibility(12);
    EXPECT_EQ(w->isColumnVisible(QStringLiteral("txfreq")), !before);
    EXPECT_EQ(item(&appMenu, 12)->isChecked(), !before);
    w->changeColumnVisibility(12, true);
    EXPECT_TRUE(w->isColumnVisible(QStringLiteral("txfreq")));
    // The window's own menu is checked after the application's, as both must show the same state.
    EXPECT_TRUE(item(w->columnVisibilityMenu(), 12)->isChecked());
    // A tag without a column changes nothing.
    w->changeColumnVisibility(6, false);
    // Toggling after setting would show the column if the tag were taken for a real one, and the
    // one visible column looked at must not move either.
    w->toggleColumnVisibility(6);
    EXPECT_TRUE(w->isColumnVisible(QStringLiteral("txfreq")));
    LogWindow::setApplicationColumnsMenu(nullptr);
}

// The window opens with the contest's columns hidden, both column menus checked as they are,
// and the header shown as tall as a header over the same columns that was never hidden.
TEST_F(LogWindowTest, ANewWindowOpensWithTheContestsColumnsUnderItsHeader)
{
    QMenu appMenu;
    for (int tag : LogTableColumns::menuTags())
        appMenu.addAction(LogTableColumns::identifierForMenuTag(tag))->setData(tag);
    // Registered before the window exists, so the check marks come from the window's opening and
    // not from a later call.
    LogWindow::setApplicationColumnsMenu(&appMenu);
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    QApplication::processEvents();
    const LogTableRules rules = LogWindow::tableRulesForLog(w->log());
    const QStringList& ids = LogTableColumns::identifiers();
    // Makes sure the contest hides at least one column; otherwise the comparison with the plain
    // table would prove nothing.
    int hidden = 0;
    for (const QString& id : ids)
        if (LogTableColumns::hasRule(id)) {
            EXPECT_EQ(w->isColumnVisible(id), LogTableColumns::ruleShows(id, rules)) << id.toStdString();
            hidden += !w->isColumnVisible(id);
        }
    EXPECT_GT(hidden, 0);
    for (QMenu* menu : {w->columnVisibilityMenu(), &appMenu})
        for (QAction* a : menu->actions())
            EXPECT_EQ(a->isChecked(),
                      w->isColumnVisible(LogTableColumns::identifierForMenuTag(a->data().toInt())))
                << a->text().toStdString();
    // Unregistered before the local menu goes out of scope.
    LogWindow::setApplicationColumnsMenu(nullptr);

    QTableView* table = w->qsoTableView();
    // A reference table on the same model. Its columns are hidden before it is first shown, so its
    // header height has never been computed with all of them visible.
    QTableView plain;
    plain.verticalHeader()->hide();
    plain.horizontalHeader()->setStretchLastSection(true);
    plain.setModel(table->model());
    for (int c = 0; c < ids.size(); ++c)
        plain.setColumnHidden(c, table->isColumnHidden(c));
    // Both tables need the same size, or the viewports could not be compared.
    plain.resize(table->size());
    plain.show();
    QApplication::processEvents();
    ASSERT_TRUE(table->horizontalHeader()->isVisible());
    EXPECT_EQ(table->horizontalHeader()->height(), plain.horizontalHeader()->height());
    EXPECT_EQ(table->viewport()->geometry(), plain.viewport()->geometry());
}

TEST_F(LogWindowTest, AppendingToTheNewestNotesTrimsAndGivesTheFocusBackWithTheHeldSave)
{
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    Log* log = w->log();
    typeAndLog(w, QStringLiteral("k1abc"));
    typeAndLog(w, QStringLiteral("w2xy"));
    // Works on a copy and hands it back with changeQso(), because the log has to store the change
    // itself.
    PersistentQso newest = *log->mostRecentQso();
    newest.notes = QStringLiteral("QRM  ");
    QLError error;
    ASSERT_TRUE(log->changeQso(newest, false, &error));
    QsoEntryTextField* call = w->entryLines()->runLine()->field(0);
    // Without an active window Qt reports no focus widget, and the checks on focus would fail for
    // that reason alone.
    QApplication::setActiveWindow(w);
    call->setFocus();
    // Set up after the two QSOs were logged, so that their saves are not counted.
    QSignalSpy saves(log, &Log::documentSaved);

    w->appendToLastQsoNotes();
    // The two trailing blanks become one, ready for more text. With "QRM " the cursor stands at 4,
    // behind that blank.
    EXPECT_EQ(log->mostRecentQso()->notes, QStringLiteral("QRM "));
    EXPECT_TRUE(log->deferDocumentSaves());
    // The cell editor is a child of the table's viewport, and it is found there by its type.
    auto* editor = w->qsoTableView()->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("QRM "));
    EXPECT_EQ(editor->cursorPosition(), 4);
    log->saveDocument(); // a peer's QSO arrives meanwhile: held back
    EXPECT_EQ(saves.count(), 0);

    QTest::keyClicks(editor, QStringLiteral("S9+"));
    QTest::keyClick(editor, Qt::Key_Return);
    LogFixtureBase::settle();
    EXPECT_EQ(log->mostRecentQso()->notes, QStringLiteral("QRM S9+"));
    EXPECT_FALSE(log->deferDocumentSaves());
    // The request held back above is made up for with one save when the editor closes. None would
    // lose it, two would mean that the edit saved separately.
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), call);
}

TEST_F(LogWindowTest, ThePromptFieldFollowsTheSimulatorAndTheFocusLine)
{
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    const QString prompt = w->sentExchangePromptField()->text();
    // Switches a setting of the whole program, not of the window, and the window must follow at
    // once without being configured.
    Practice::sharedPractice().setEnabled(true);
    EXPECT_EQ(w->sentExchangePromptField()->text(), QStringLiteral("Practice Mode"));
    // Configuring the panels (a new log, new rules) switches the simulator off.
    w->p_configurePanels();
    EXPECT_FALSE(Practice::sharedPractice().enabled());
    // The prompt is the one from before, so leaving the simulator rebuilds the normal text.
    EXPECT_EQ(w->sentExchangePromptField()->text(), prompt);
}

TEST_F(LogWindowTest, ChangingTheRulesFromTheMenuRetitlesTheWindowAndItsColumns)
{
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    // Looked at before the change, so the column seen afterwards is known to come from the new
    // rules.
    EXPECT_FALSE(w->isColumnVisible(QStringLiteral("precedence")));
    // Replaces the modal chooser with a function that answers at once. It belongs to the class and
    // not to the window, so it is taken out again right after use.
    AppController::setContestChooser(
        [](const QString&, const QString&) { return QStringLiteral("ARRL Sweepstakes CW"); });
    trigger("File", QStringLiteral("Change Log's Contest Rules…"));
    AppController::setContestChooser(nullptr);
    EXPECT_EQ(w->log()->contestRules()->contestName(), QStringLiteral("ARRL Sweepstakes CW"));
    EXPECT_EQ(w->contestNameTextField()->text(), QStringLiteral("ARRL Sweepstakes CW"));
    EXPECT_TRUE(w->isColumnVisible(QStringLiteral("precedence")));
    EXPECT_TRUE(w->isColumnVisible(QStringLiteral("check")));
    // Changing the rules configures the panels again, and the clock must be running afterwards,
    // not just stopped.
    EXPECT_TRUE(w->utcClockIsRunning());
}

// A peer's QSO older than the operator's place in a 10,000-QSO table: the selected QSO and the
// scroll position stay as the operator left them.
TEST_F(LogWindowTest, AnOlderQsoInTheMiddleKeepsTheSelectedQsoAndTheScrollPosition)
{
    const QString path = dir.filePath(QStringLiteral("10k.ql-binary"));
    const QDateTime start = profile.clock().now().addDays(-1);
    // Sets the identifier itself, because these QSOs go straight into the store and do not pass
    // through the log. The selection is compared by this identifier later.
    auto qsoAt = [](const QDateTime& time, const QString& call) {
        PersistentQso q;
        q.identifier = QUuid::createUuid();
        q.timeStamp = time;
        q.setModeKeepingReports(QStringLiteral("CW"));
        q.setTransmitFrequency(LogFixtureBase::frequencyForBand(40));
        q.receivedExchange.setCall(call);
        q.stationName = QStringLiteral("Peer");
        return q;
    };
    {
        QLError error;
        // The inner block ends the life of this log, so the file is released before the program
        // opens it.
        LogSession made = Log::createNew(path, QStringLiteral("General Logging"),
                                   LogDocumentController::shared().environment(), &error);
        ASSERT_TRUE(made) << error.description.toStdString();
        // One transaction around all 10,000 inserts; a commit for each would make the test very
        // slow.
        ASSERT_TRUE(made->store().begin(&error));
        for (int i = 0; i < 10000; ++i) {
            // Five seconds apart from a day ago: the last is at 49,995 s, about 14 hours on, so
            // all lie in the past. QSO 12 has the call K2A12, and no call occurs twice.
            PersistentQso q = qsoAt(start.addSecs(i * 5), QStringLiteral("K%1A%2").arg(i % 10).arg(i));
            ASSERT_TRUE(made->store().insertQso(q, &error));
        }
        ASSERT_TRUE(made->store().commit(&error));
    }
    Log* log = LogDocumentController::shared().openLog(path);
    ASSERT_TRUE(log);
    LogWindow* w = LogWindow::current();
    ASSERT_TRUE(w);
    QTableView* table = w->qsoTableView();
    QAbstractItemModel* shown = table->model();
    ASSERT_EQ(shown->rowCount(), 10000);
    // Every row of the opened log is one line of text high, the oldest as the newest.
    const int lineHeight = table->fontMetrics().height() + 6;
    // Top, middle and bottom, since a height applied to the first rows alone would pass with row
    // 0.
    for (int row : {0, 5000, 9999})
        EXPECT_EQ(table->rowHeight(row), lineHeight) << row;

    // The operator goes to the oldest QSO and pages back up a little.
    QApplication::setActiveWindow(w);
    table->setFocus();
    // Goes to the last row, which is the oldest QSO; the pages back up leave the selection away
    // from both ends of the table.
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(table, Qt::Key_PageUp);
    const QModelIndexList selectedBefore = table->selectionModel()->selectedRows();
    ASSERT_EQ(selectedBefore.size(), 1);
    const int rowBefore = selectedBefore.first().row();
    // The new QSO will be in row 5000, and the test means something only if the selected row lies
    // below that.
    ASSERT_GT(rowBefore, 5000);
    ASSERT_LT(rowBefore, 9999);
    // Maps the row of the view to the row of the source model before asking for the QSO. Gives a
    // null id for a row without one.
    auto qsoShownAt = [w](const QModelIndex& index) {
        const PersistentQso* q = w->tableModel()->qsoAtRow(w->tableProxy()->mapToSource(index).row());
        return q ? q->identifier : QUuid();
    };
    const QUuid selected = qsoShownAt(selectedBefore.first());
    ASSERT_EQ(qsoShownAt(table->currentIndex()), selected);
    const int scroll = table->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    QSignalSpy resets(shown, &QAbstractItemModel::modelReset);

    // Between the 5,000th and the 5,001st QSO: 5,000 rows above the selection.
    QLError error;
    // The time is 24,998 s after the start, between QSO 4999 at 24,995 s and QSO 5000 at 25,000 s.
    // Exactly 5,000 QSOs are newer, so it appears in row 5000.
    ASSERT_TRUE(log->addPeerQso(qsoAt(start.addSecs(5000 * 5 - 2), QStringLiteral("DL1MID")), &error));
    LogFixtureBase::settle();

    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(shown->rowCount(), 10001);
    EXPECT_EQ(shown->data(shown->index(5000, w->tableModel()->columnForIdentifier(QStringLiteral("call")))),
              QStringLiteral("DL1MID"));
    const QModelIndexList selectedAfter = table->selectionModel()->selectedRows();
    ASSERT_EQ(selectedAfter.size(), 1);
    // One row further down and still the same QSO: a selection kept by row number would now show
    // its neighbour.
    EXPECT_EQ(selectedAfter.first().row(), rowBefore + 1);
    EXPECT_EQ(qsoShownAt(selectedAfter.first()), selected);
    EXPECT_EQ(qsoShownAt(table->currentIndex()), selected);
    EXPECT_EQ(table->verticalScrollBar()->value(), scroll);
    // The inserted row gets the same height as the rows that were there when the log was opened.
    EXPECT_EQ(table->rowHeight(5000), lineHeight);
}

// The system's microphone answers as a test says, the request's answer held until released.
class ScriptedMicrophone : public MicrophoneAccess {
public:
    Status answer = Status::Granted;
    int asked = 0;
    int requests = 0;
    int settingsOpened = 0;
    // Stays set after it has been called, so a test can answer more than once and from any thread.
    std::function<void(bool)> pending;
    Status status() const override
    {
        // The method is const in the interface, but the calls have to be counted. The cast is
        // allowed because the tests create the object as non-const.
        ++const_cast<ScriptedMicrophone*>(this)->asked;
        return answer;
    }
    void requestAccess(std::function<void(bool)> reply) override
    {
        ++requests;
        pending = std::move(reply);
    }
    bool openPrivacySettings() override
    {
        ++settingsOpened;
        return true;
    }
};

TEST_F(LogWindowTest, TheMicrophoneAnswerDecidesTheRecorder)
{
    using Status = MicrophoneAccess::Status;
    // Covers one microphone status and, for a refusal, the button pressed: alertAnswer is the
    // index of the button, 0 for OK and 1 for Open Settings.
    struct Case {
        const char* what;
        Status status;
        int alertAnswer;
        bool recorder, recordingStaysOn, alert;
        int settingsOpened;
    };
    // A refusal alone switches the recording setting off and shows an alert. A missing device or
    // an open question gives no recorder but leaves the setting on.
    const Case cases[] = {
        {"granted", Status::Granted, 0, true, true, false, 0},
        {"restricted (no input device)", Status::Restricted, 0, false, true, false, 0},
        {"denied", Status::Denied, 0, false, false, true, 0},
        {"denied, Open Settings", Status::Denied, 1, false, false, true, 1},
        {"undecided", Status::NotDetermined, 0, false, true, false, 0},
    };
    for (const Case& c : cases) {
        auto mic = std::make_shared<ScriptedMicrophone>();
        mic->answer = c.status;
        // Installed before the log is made, as the window asks for the microphone while it opens.
        MicrophoneAccess::setShared(mic);
        // Set anew in every round because the cases with a refusal switch it off.
        UserDefaults::standard().setBool(QStringLiteral("EnableAudioRecording"), true);
        // Alerts of the round before would spoil the count below.
        profile.alerts().alerts.clear();
        if (c.alert)
            profile.alerts().answerNext(c.alertAnswer);
        LogWindow* w = newLogThroughTheChooser();
        ASSERT_TRUE(w) << c.what;
        EXPECT_EQ(w->audioRecordingController() != nullptr, c.recorder) << c.what;
        if (c.recorder) {
            // Checked inside the condition, since there is no recorder to ask in the other cases.
            EXPECT_EQ(w->audioRecordingController()->reopenCount(), 1) << c.what;
        }
        EXPECT_EQ(w->recordingIndicator()->isVisibleTo(w), c.recorder) << c.what;
        EXPECT_EQ(UserDefaults::standard().boolean(QStringLiteral("EnableAudioRecording")), c.recordingStaysOn)
            << c.what;
        ASSERT_EQ(profile.alerts().alerts.size(), c.alert ? 1 : 0) << c.what;
        if (c.alert) {
            const Alert& a = profile.alerts().alerts.first();
            EXPECT_EQ(a.messageText, QStringLiteral("Microphone access is not enabled for QuorvelLogger."));
            EXPECT_EQ(a.informativeText, QStringLiteral("Audio Recording is disabled."));
            EXPECT_EQ(a.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Open Settings")}));
        }
        EXPECT_EQ(mic->settingsOpened, c.settingsOpened) << c.what;
        // The system's question is put just when the status is undecided; a known answer must not
        // ask again.
        EXPECT_EQ(mic->requests, c.status == Status::NotDetermined ? 1 : 0) << c.what;
        // Every round starts from a closed log, a deleted window and a removed file, because the
        // next one saves under the same name.
        LogDocumentController::shared().closeCurrentLog();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QFile::remove(dir.filePath(QStringLiteral("CQ World Wide DX Contest CW.ql-binary")));
    }
    MicrophoneAccess::setShared(nullptr);
}

TEST_F(LogWindowTest, AnUndecidedMicrophoneIsAskedAndSwitchingRecordingOnAsksAgain)
{
    auto mic = std::make_shared<ScriptedMicrophone>();
    mic->answer = MicrophoneAccess::Status::NotDetermined;
    MicrophoneAccess::setShared(mic);
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    ASSERT_TRUE(mic->pending);
    // The window is open and usable while the question is unanswered, just without a recorder.
    EXPECT_FALSE(w->audioRecordingController());
    // The system answers yes, from another thread.
    std::thread([reply = mic->pending] { reply(true); }).join();
    // The reply came from a thread that has ended; its effect on the window is delivered by the
    // events run here.
    LogFixtureBase::settle();
    ASSERT_TRUE(w->audioRecordingController());
    EXPECT_EQ(w->audioRecordingController()->reopenCount(), 1);
    EXPECT_TRUE(w->recordingIndicator()->isVisibleTo(w));

    // A refusal switches recording off.
    UserDefaults::standard().setBool(QStringLiteral("EnableAudioRecording"), true);
    // Lets a question that the switch above may have put on the timer run first, so it is not
    // counted to the last part of the test.
    profile.clock().advance(0.01);
    mic->pending(false);
    LogFixtureBase::settle();
    EXPECT_FALSE(UserDefaults::standard().boolean(QStringLiteral("EnableAudioRecording")));

    // Switching recording on asks the system again a moment later.
    const int asked = mic->asked;
    UserDefaults::standard().setBool(QStringLiteral("EnableAudioRecording"), true);
    // Nothing is asked in the same moment: the question waits for a short timer, which the fake
    // clock sets off in the next line.
    EXPECT_EQ(mic->asked, asked);
    profile.clock().advance(0.01);
    LogFixtureBase::settle();
    EXPECT_EQ(mic->asked, asked + 1);
    MicrophoneAccess::setShared(nullptr);
}

// The log's one recorder hears each stored QSO, each correction and the close; its event
// recording follows the registered "EnableEventRecording".
TEST_F(LogWindowTest, TheLogTellsItsOneRecorderOfQsosCorrectionsAndTheClose)
{
    auto mic = std::make_shared<ScriptedMicrophone>();
    MicrophoneAccess::setShared(mic);
    // The defaults are written before the window and its recorder are made.
    UserDefaults::standard().setBool(QStringLiteral("EnableQsoRecording"), true);
    UserDefaults::standard().setInteger(QStringLiteral("QsoRecordingTrailingSeconds"), 7);
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    Log* log = w->log();
    AudioRecordingController* recorder = w->audioRecordingController();
    ASSERT_TRUE(recorder);
    // The recorder found by its log, the window's one and the log's single child of this type must
    // be the same object.
    EXPECT_EQ(AudioRecordingController::recorderForLog(log), recorder);
    EXPECT_EQ(log->findChildren<AudioRecordingController*>().size(), 1);

    typeAndLog(w, QStringLiteral("k1abc"));
    EXPECT_EQ(recorder->recordedCalls(), QStringList{QStringLiteral("K1ABC")});
    EXPECT_TRUE(recorder->qsoRecordingEnabled());
    EXPECT_TRUE(recorder->isMarkingQso());
    // One second has already passed in typeAndLog(), with the mark still on; these seven more take
    // the clock past its end.
    profile.clock().advance(7); // the trailing seconds end the mark
    EXPECT_FALSE(recorder->isMarkingQso());

    // Correcting the call from the entry line renames the clip.
    QsoEntryTextField* call = w->entryLines()->runLine()->field(0);
    call->setFocus();
    // The run line was cleared when the QSO was logged, so the typed text is the whole call.
    QTest::keyClicks(call, QStringLiteral("k1abd"));
    positionOf(log)->correctLastQso();
    ASSERT_EQ(log->persistentQsos().last().receivedExchange.call(), QStringLiteral("K1ABD"));
    ASSERT_EQ(recorder->renamedClips().size(), 1);
    // The pair is the old and the new call, in this order.
    EXPECT_EQ(recorder->renamedClips().first(), qMakePair(QStringLiteral("K1ABC"), QStringLiteral("K1ABD")));

    // Event recording reads the registered key.
    const int begins = recorder->beginCount();
    // The notification's name must be spelled exactly as the recorder has registered it.
    NotificationCenter::defaultCenter().post(QStringLiteral("ContesteEventStateDidChangeNotification"), nullptr,
                                             {{QStringLiteral("ContestEventStateChange"), 0}});
    EXPECT_EQ(recorder->beginCount(), begins);
    UserDefaults::standard().setBool(QStringLiteral("EnableEventRecording"), true);
    // The same notification as before, now with the setting on, so the setting alone makes the
    // difference.
    NotificationCenter::defaultCenter().post(QStringLiteral("ContesteEventStateDidChangeNotification"), nullptr,
                                             {{QStringLiteral("ContestEventStateChange"), 0}});
    EXPECT_EQ(recorder->beginCount(), begins + 1);

    // Closing the log must close the recorder without deleting it at once. The guarded pointer
    // keeps the check valid if it were deleted.
    QPointer<AudioRecordingController> watched(recorder);
    log->close();
    ASSERT_TRUE(watched);
    EXPECT_TRUE(watched->isClosed());
    EXPECT_FALSE(log->recorder());
    MicrophoneAccess::setShared(nullptr);
}

// A row's rover box marks every QSO with its call; a row's operator choice offers the log's
// operators, changes that QSO and makes the operator the one of the following QSOs.
TEST_F(LogWindowTest, RoverBoxAndOperatorChoiceOfARow)
{
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    Log* log = w->log();
    // The first and the third QSO have the same call: rows 2 and 0, with W2XY in row 1 between
    // them.
    for (const char* call : {"k1abc", "w2xy", "k1abc"})
        typeAndLog(w, QString::fromLatin1(call));
    ASSERT_EQ(log->qsoCount(), 3);
    LogTableModel* model = w->tableModel();
    QAbstractItemModel* shown = w->qsoTableView()->model();
    const int roverColumn = model->columnForIdentifier(QStringLiteral("rover"));
    const QModelIndex k1abc = shown->index(0, roverColumn); // newest first
    EXPECT_TRUE(shown->flags(k1abc) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(shown->data(k1abc, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // Set through the model the view shows, as a click on the box would do, so the change has to
    // pass through the proxy.
    ASSERT_TRUE(shown->setData(k1abc, Qt::Checked, Qt::CheckStateRole));
    int rovers = 0;
    for (const PersistentQso& q : log->persistentQsos())
        rovers += q.isRover() ? 1 : 0;
    // Ticking one box marks both K1ABC QSOs and leaves W2XY alone.
    EXPECT_EQ(rovers, 2);
    EXPECT_TRUE(log->workedSets().roverCalls.contains(QStringLiteral("K1ABC")));
    EXPECT_EQ(shown->data(shown->index(2, roverColumn), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    ASSERT_TRUE(shown->setData(k1abc, Qt::Unchecked, Qt::CheckStateRole));
    for (const PersistentQso& q : log->persistentQsos())
        EXPECT_FALSE(q.isRover()) << q.receivedExchange.call().toStdString();
    EXPECT_FALSE(log->workedSets().roverCalls.contains(QStringLiteral("K1ABC")));

    // The operator cell of the W2XY row.
    QLError error;
    ASSERT_TRUE(log->setOperators({{QStringLiteral("K9OP")}, {QStringLiteral("N0OP")}}, &error));
    app->rebuildOperatorsMenuForLog(log); // as the log settings sheet does when it closes
    QTableView* table = w->qsoTableView();
    const int operatorColumn = model->columnForIdentifier(QStringLiteral("operatorCall"));
    // The column may be hidden under this contest, and a cell has to be visible to be edited.
    table->setColumnHidden(operatorColumn, false);
    const QModelIndex cell = shown->index(1, operatorColumn);
    table->setCurrentIndex(cell);
    table->edit(cell);
    // Looked up by its object name, which the delegate has to keep.
    auto* choice = table->viewport()->findChild<QComboBox*>(QStringLiteral("operatorChoice"));
    ASSERT_TRUE(choice);
    EXPECT_GE(choice->findText(QStringLiteral("K9OP")), 0);
    EXPECT_GE(choice->findText(QStringLiteral("N0OP")), 0);
    choice->setCurrentIndex(choice->findText(QStringLiteral("K9OP")));
    // Setting the index from code does not tell the view that editing has finished. This signal
    // does, and the view then writes the choice into the model.
    emit table->itemDelegateForColumn(operatorColumn)->commitData(choice);
    // Index 1 is right in both directions: of three QSOs, the middle one has the same place in the
    // log and in the table.
    const PersistentQso& w2xy = log->persistentQsos().at(1);
    EXPECT_EQ(w2xy.receivedExchange.call(), QStringLiteral("W2XY"));
    EXPECT_EQ(w2xy.operatorCall, QStringLiteral("K9OP"));
    EXPECT_EQ(app->selectedOperatorCall(), QStringLiteral("K9OP"));
    // The other two were logged under the same operator, so the choice must have changed neither
    // of them.
    EXPECT_EQ(log->persistentQsos().at(0).operatorCall, log->persistentQsos().at(2).operatorCall);
}

// The window's table drawn by its own delegates is the picture Qt's plain delegate draws: a row
// the operator clicked (selected), an operator cell, calls too long for their narrowed column,
// a notes cell; then a double click on a notes cell still edits it.
TEST_F(LogWindowTest, TheTableLooksAsQtDrawsItAndAClickedRowSelectsAndEdits)
{
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    Log* log = w->log();
    for (const char* call : {"k1abc", "w2xy/ve3", "ja1yyy", "dl1zz"})
        typeAndLog(w, QString::fromLatin1(call));
    ASSERT_EQ(log->qsoCount(), 4);
    // W2XY/VE3 is index 1 in the log and row 2 in the table. It gets the long note and an
    // operator, so the clicked row contains every kind of cell that is compared.
    PersistentQso noted = log->persistentQsos().at(1);
    noted.notes = QStringLiteral("QRM from the beverage, asked twice");
    noted.operatorCall = QStringLiteral("K9OP");
    QLError error;
    ASSERT_TRUE(log->changeQso(noted, false, &error));
    LogFixtureBase::settle();
    LogTableModel* model = w->tableModel();
    QTableView* table = w->qsoTableView();
    const int callColumn = model->columnForIdentifier(QStringLiteral("call"));
    const int operatorColumn = model->columnForIdentifier(QStringLiteral("operatorCall"));
    const int notesColumn = model->columnForIdentifier(QStringLiteral("notes"));
    for (int c : {operatorColumn, notesColumn})
        table->setColumnHidden(c, false);
    // Room for "W2XY/" and no more, so the full call must be cut short and both pictures have to
    // show it cut in the same way.
    table->setColumnWidth(callColumn, table->fontMetrics().horizontalAdvance(QStringLiteral("W2XY/")));
    w->resize(3000, 560); // every column in sight
    w->show();
    QApplication::setActiveWindow(w);

    const QModelIndex clicked = table->model()->index(2, callColumn); // W2XY/VE3, newest first
    table->scrollTo(clicked);
    // A real click in the middle of the cell, so the selection is made by the view and not by the
    // test.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(clicked).center());
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(cell(w, selected.first().row(), "call"), QStringLiteral("W2XY/VE3"));
    // The picture without the focus frame, which the style draws in either case.
    w->entryLines()->runLine()->field(0)->setFocus();
    // Lets the repaint after the change of focus happen before the picture is taken.
    QCoreApplication::processEvents();
    const QImage own = table->grab().toImage();
    // The view does not own its delegates, so they survive the exchange and can be put back.
    QAbstractItemDelegate* rows = table->itemDelegate();
    QAbstractItemDelegate* operators = table->itemDelegateForColumn(operatorColumn);
    ASSERT_TRUE(qobject_cast<LogTableDelegate*>(rows));
    ASSERT_TRUE(qobject_cast<LogTableDelegate*>(operators));
    // Lives on the stack and must be out of the table again before the test ends.
    QStyledItemDelegate plain;
    table->setItemDelegate(&plain);
    // Without a delegate of its own the column falls back to the table's, which is now the plain
    // one.
    table->setItemDelegateForColumn(operatorColumn, nullptr);
    QCoreApplication::processEvents();
    const QImage qts = table->grab().toImage();
    table->setItemDelegate(rows);
    table->setItemDelegateForColumn(operatorColumn, operators);
    ASSERT_EQ(own.size(), qts.size());
    // The right edge of the notes column lies inside the view, so the pictures really contained
    // all of it.
    EXPECT_LE(table->columnViewportPosition(notesColumn) + table->columnWidth(notesColumn), table->viewport()->width());
    // Compares pixel by pixel; one different pixel is enough to fail.
    EXPECT_TRUE(own == qts) << "the table's cells are not drawn as Qt draws them";

    // A double click on the clicked row's notes cell opens its editor, and Return stores it.
    const QModelIndex notes = table->model()->index(2, notesColumn);
    // The focus was taken to the entry line for the picture and has to return to the table.
    table->setFocus();
    const QPoint at = table->visualRect(notes).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    // Follows a single click on the same spot, the order in which a user's double click arrives.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    // The editor opens with the old note in it; selecting everything makes the typed text replace
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("worked on the dipole"));
    QTest::keyClick(editor, Qt::Key_Return);
    LogFixtureBase::settle();
    EXPECT_EQ(log->persistentQsos().at(1).notes, QStringLiteral("worked on the dipole"));
}

// Deleting from the table: Delete in the table and Edit ▸ Delete Selected QSOs take the
// selected rows; selecting every row is refused with the status line naming Reset Log.
TEST_F(LogWindowTest, DeleteKeyAndEditMenuDeleteTheSelectedQsos)
{
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    for (const char* call : {"k1abc", "w2xy", "dl1zz", "ja1yyy"})
        typeAndLog(w, QString::fromLatin1(call));
    ASSERT_EQ(w->log()->qsoCount(), 4);
    QTableView* table = w->qsoTableView();
    // Starts from an empty selection and adds whole rows, since each call with Select keeps what
    // is selected already.
    auto select = [&](std::initializer_list<int> rows) {
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };

    // The table shows JA1YYY, DL1ZZ, W2XY, K1ABC. Taking rows 0 and 2 fails if the second is
    // looked up after the first has gone and the rows have moved.
    select({0, 2}); // JA1YYY and W2XY: rows apart
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    ASSERT_EQ(w->log()->qsoCount(), 2);
    EXPECT_EQ(cell(w, 0, "call"), QStringLiteral("DL1ZZ"));
    EXPECT_EQ(cell(w, 1, "call"), QStringLiteral("K1ABC"));

    // Both remaining rows are selected, which is the whole log, so the command must refuse.
    select({0, 1});
    trigger("Edit", QStringLiteral("Delete Selected QSOs"));
    EXPECT_EQ(w->log()->qsoCount(), 2);
    LogFixtureBase::settle();
    EXPECT_TRUE(StatusLog::shared().text().contains(
        QStringLiteral("Use Reset Log if you really want to delete all QSOs.")));

    select({0});
    trigger("Edit", QStringLiteral("Delete Selected QSOs"));
    ASSERT_EQ(w->log()->qsoCount(), 1);
    EXPECT_EQ(w->log()->persistentQsos().first().receivedExchange.call(), QStringLiteral("K1ABC"));
    // The file, the list in memory and the set of worked calls are each looked at, because a
    // deletion has to reach all three.
    EXPECT_EQ(w->log()->store().count(QStringLiteral("PersistentQso")), 1);
    EXPECT_FALSE(w->log()->workedSets().workedCalls.contains(QStringLiteral("DL1ZZ")));
}

// A picture of the window with three QSOs for the build's artifacts; under a real X server
// (the screenshot test in CTest) it is what the operator sees.
TEST_F(LogWindowTest, ScreenshotOfTheLogWindowWithThreeQsos)
{
    // A station in Germany (zone 14) working North America and Asia: points and multipliers.
    ContestKit::KitCountries countries;
    // Written before the log is made, so that the log starts with this station call.
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("DL1ABC"));
    LogWindow* w = newLogThroughTheChooser();
    ASSERT_TRUE(w);
    // A copy is changed and handed back as a whole, so the rest of the sent exchange stays as it
    // was.
    Exchange sent = w->log()->category().sentExchange;
    sent.setCall(QStringLiteral("DL1ABC"));
    sent.setZone(QStringLiteral("14"));
    QLError error;
    ASSERT_TRUE(w->log()->setCategorySentExchange(sent, &error));
    // Radio 1 tunes to 20 m, as the radio control tells the log.
    positionOf(w->log())->radioMainReceiveFrequencyDidChange(14025000, 0);
    positionOf(w->log())->radioTransmitFrequencyDidChange(14025000, 0, 20, 0);
    // Call and zone of each QSO. The zone is typed over the program's guess, see typeAndLog().
    const char* qsos[][2] = {{"k1abc", "5"}, {"w2xy", "5"}, {"ja1yyy", "25"}};
    for (const auto& q : qsos)
        typeAndLog(w, QString::fromLatin1(q[0]), QString::fromLatin1(q[1]));
    // The score line follows every recount while operating.
    LogFixtureBase::settle();
    QCoreApplication::processEvents();
    Score* score = w->log()->score();
    ASSERT_TRUE(score);
    EXPECT_TRUE(w->scoreDisplay()->isVisibleTo(w));
    // The display must equal the score's own text now, not one from an earlier QSO; the total at
    // its start is formatted with grouped digits.
    EXPECT_EQ(w->scoreDisplay()->text(), score->informationString());
    EXPECT_TRUE(w->scoreDisplay()->text().startsWith(
        QStringLiteral("Score: %1").arg(Score::formatGrouped(qint64(score->totalScore())))))
        << w->scoreDisplay()->text().toStdString();
    // Guards against an agreement of two empty scores.
    EXPECT_GT(score->totalScore(), 0u);
    w->resize(1000, 560);
    w->show();
    QCoreApplication::processEvents();
    const QImage image = w->grab().toImage();
    ASSERT_GE(image.width(), 800);
    ASSERT_GE(image.height(), 400);
    QSet<QRgb> colours;
    // Every seventh pixel in both directions is enough: at 1000 by 560 that is 143 by 80 samples,
    // 11,440 instead of 560,000.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3) << "the picture is one flat colour";

    // The environment variable wins over the folder compiled in, so a build can collect the
    // pictures elsewhere.
    QString folder = qEnvironmentVariable("QL_ARTIFACT_DIR");
    if (folder.isEmpty())
        folder = QStringLiteral(QL_ARTIFACT_DIR);
    // Creates missing parent folders too and succeeds if the folder is already there.
    ASSERT_TRUE(QDir().mkpath(folder));
    // The platform's name in the file name keeps pictures from different Qt platforms from
    // overwriting each other.
    const QString file = folder + QStringLiteral("/log_window_%1.png").arg(QGuiApplication::platformName());
    ASSERT_TRUE(image.save(file));
    EXPECT_GT(QFileInfo(file).size(), 5000);
}

} // namespace
