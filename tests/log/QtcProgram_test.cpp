// The QTC window and the section check-off in the running program, offscreen: logs made through
// the contest chooser with the catalogue's rules and the real country file, messages through
// the program's engine (its CW keyer replaced by a recorder for the test), the windows driven
// by their buttons and by key events in their table cells, and the log files reopened.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/AppController.h"
#include "app/wiring/MessagesProgram.h"
#include "app/wiring/QtcProgram.h"
#include "app/wiring/TrackingProgram.h"
#include "contest/ContestInformation.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "entry/TextAdornments.h"
#include "log/LogTracking.h"
#include "log/QtcSeriesController.h"
#include "log/SectionCheckoffController.h"
#include "messages/MessagesController.h"
#include "messages/QtcSeriesWindowController.h"
#include "model/Countries.h"
#include "ui/log/SectionCheckoffWindowController.h"
#include "ui/messages/QtcSeriesToolController.h"
#include "ui/messages/QtcSeriesWindow.h"
#include "LogProgramTest.h"
#include "support/Positions.h"

namespace {

// The tests drive the QTC window and the section check-off through menus, buttons and typed cells,
// and check what is keyed, shown and stored. A recorder stands in for the CW keyer: the engine
// hands it each message, it keeps the text and reports the end at once, so a whole message
// sequence runs through without waiting. The fixture starts the program, connects the windows to
// it and swaps in the recorder and the country file; TearDown puts the previous ones back, since
// the engine and the rules services hold them beyond a single test.
class RecordingCw : public CwKeyerOutput {
public:
    // No message is ever still playing, as each one ends within sendMessageString; for the same
    // reason stopSending has nothing to stop.
    bool cwMessageIsPlaying() const override { return false; }
    void sendMessageString(const MessageQueueItemPtr& item) override
    {
        texts.append(item->message.trimmed());
        // Keyed at once: the engine moves on to the next item.
        MessagesController::sharedMessagesController()->didEndTransmittingMessage(item);
    }
    void stopSending() override {}
    // The messages in the order they were keyed. The tests clear the list just before the action
    // they look at, so that first() is that action's first message.
    QStringList texts;
};

class QtcWindowProgramTest : public LogProgramTest {
protected:
    QTemporaryDir dir;
    // The lookup given to the rules services points at this object, so it must live until TearDown
    // has put the previous lookup back.
    Countries countries;
    std::shared_ptr<const CountryLookup> previousCountries;
    RecordingCw cw;
    CwKeyerOutput* previousKeyer = nullptr;

    void SetUp() override
    {
        const QString cty = QStringLiteral(QL_SHARED_DATA_DIR "/cty.dat");
        // The skip leaves SetUp before the program is started; TearDown still runs and has to cope
        // with that.
        if (!QFile::exists(cty))
            GTEST_SKIP() << "the country file " << cty.toStdString() << " is absent";
        ASSERT_TRUE(countries.loadDatabaseFromPath(cty));
        previousCountries = RulesServices::countries();
        RulesServices::setCountries(std::make_shared<CountryFileLookup>(&countries));
        // The fixed start time shows up in the messages: the first QSO worked at 12:00 UTC is
        // later keyed as 1200.
        startProgram(QDateTime(QDate(2026, 11, 28), QTime(12, 0, 0), Qt::UTC));
        MessagesProgram::connect();
        TrackingProgram::connect();
        QtcProgram::connect();
        MessagesController* engine = MessagesController::sharedMessagesController();
        // Read before the recorder is set, as TearDown needs the old keyer to put back.
        previousKeyer = engine->cwKeyer();
        engine->setCwKeyer(&cw);
        UserDefaults::standard().setValue(QStringLiteral("RadioConfiguration"), 1);
    }
    void TearDown() override
    {
        // Without a program, as after the skip, there is no keyer or country lookup to put back.
        if (!app)
            return;
        // The recorder is a member of the fixture and the engine has only its address, so it is
        // taken out before the fixture goes.
        MessagesController::sharedMessagesController()->setCwKeyer(previousKeyer);
        stopProgram();
        RulesServices::setCountries(previousCountries);
        ContestInformation::destroyForTesting();
    }

    Log* newLog(const QString& contest, const QString& own, const QString& file)
    {
        // The own call is set before the log is made and then written into the log's sent exchange
        // too. Returns null when no log is open, which the caller must check.
        UserDefaults::standard().setString(QStringLiteral("MyCall"), own);
        UserDefaults::standard().setString(QStringLiteral("SentExchangeCall"), own);
        LogWindow* w = newLogThroughChooser(contest, dir.filePath(file));
        EXPECT_TRUE(w);
        Log* log = LogDocumentController::shared().currentLog();
        if (log) {
            Exchange sent = log->category().sentExchange;
            sent.setCall(own);
            QLError error;
            EXPECT_TRUE(log->setCategorySentExchange(sent, &error));
        }
        return log;
    }
    // Logs a CW QSO on 20 m from the run entry and moves the clock on a minute, so that successive
    // QSOs, and the QTCs made from them, differ in time.
    void work(Log& log, const QString& call, const QString& serial)
    {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        e->qso().receivedExchange.setCall(call);
        e->qso().receivedExchange.setSerial(serial);
        e->qso().setModeKeepingReports(QStringLiteral("CW"));
        e->qso().setTransmitFrequency(14025000);
        positionOf(log)->logQsoForController(e);
        profile.clock().advance(60);
    }
    void trigger(const QString& menu, const QString& title)
    {
        QAction* a = app->menuRouter().action(menu, title);
        ASSERT_TRUE(a) << title.toStdString();
        a->trigger();
    }
    // Closes the log and opens its file again through the menu, so that what is checked afterwards
    // comes from the file. Use the returned pointer from then on, not the one from before the
    // close.
    Log* reopen(const QString& file)
    {
        LogDocumentController::shared().closeCurrentLog();
        LogFixtureBase::settle();
        // The answer is laid ready before the menu action, which asks for the file while it is
        // being triggered.
        profile.alerts().answerNextFile(dir.filePath(file));
        app->menuRouter().action(QStringLiteral("File"), QStringLiteral("Open Log…"))->trigger();
        return LogDocumentController::shared().currentLog();
    }
    // Types into the cell being edited and ends with the key.
    void typeCell(QtcSeriesWindow* w, const QString& text, Qt::Key key = Qt::Key_Tab)
    {
        auto* editor = qobject_cast<QLineEdit*>(w->currentEditor());
        ASSERT_TRUE(editor) << text.toStdString();
        // Emptied first, so the text replaces what the cell holds: a number typed before, or an
        // entry that was refused.
        editor->clear();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents(); // the blank's Tab runs after its event
    }
};

TEST_F(QtcWindowProgramTest, OutsideEuropeASeriesIsAnnouncedSentAndKeptInTheFile)
{
    Log* log = newLog(QStringLiteral("Worked All Europe CW Outside Europe"), QStringLiteral("W1XYZ"), QStringLiteral("out.ql-binary"));
    ASSERT_TRUE(log);
    QtcSeriesToolController* tool = QtcProgram::qtcWindow();
    ASSERT_TRUE(tool);
    EXPECT_TRUE(tool->isWindowVisible());
    EXPECT_FALSE(QtcProgram::sectionCheckoffWindow());

    work(*log, QStringLiteral("DL2XYZ"), QStringLiteral("1"));
    work(*log, QStringLiteral("F5XYZ"), QStringLiteral("2"));
    work(*log, QStringLiteral("IT9XYZ"), QStringLiteral("3"));
    // Only entered, not logged: DL1ABC is the station the series goes to, and the three QSOs above
    // are its QTCs.
    positionOf(log)->entryControllerForRun()->qso().receivedExchange.setCall(QStringLiteral("DL1ABC"));
    cw.texts.clear();
    trigger(QStringLiteral("Messages"), QStringLiteral("His Call and Begin QTC Series"));
    ASSERT_FALSE(cw.texts.isEmpty());
    // Series 1 with 3 QTCs, one for each QSO worked.
    EXPECT_EQ(cw.texts.first(), QStringLiteral("DL1ABC QTC 1/3"));

    QtcSeriesWindow* w = tool->qtcWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->statusText(), QStringLiteral("Sending 1/3 to DL1ABC"));
    EXPECT_EQ(w->qtcsTable()->model()->rowCount(), 3);
    // A QTC can be sent again only after its first sending, so the button is off until the series
    // gets to it.
    EXPECT_FALSE(w->sendButton(0)->isEnabled());
    for (int i = 0; i < 2; ++i)
        w->commandButton(QStringLiteral("nextQtc"))->click();
    // Entry 0 is the announcement; the next three are the first QTC as time, call and serial.
    // Serial 1 is keyed with three places and T for zero: TT1.
    EXPECT_EQ(cw.texts.mid(1, 3), (QStringList{QStringLiteral("1200"), QStringLiteral("DL2XYZ"), QStringLiteral("TT1")}));
    EXPECT_TRUE(w->sendButton(0)->isEnabled());
    EXPECT_TRUE(w->sendButton(1)->isEnabled());
    EXPECT_FALSE(w->sendButton(2)->isEnabled());
    // Three QTCs fill rows 0 to 2, so the button of the fourth row is not shown.
    EXPECT_TRUE(w->sendButton(3)->isHidden());
    // Ended after two of the three QTCs: the stored count becomes 2, though 1/3 was announced.
    w->commandButton(QStringLiteral("endQtcSeries"))->click();
    EXPECT_EQ(cw.texts.last(), QStringLiteral("TU"));
    ASSERT_EQ(log->storedQtcSeries().size(), 1);

    log = reopen(QStringLiteral("out.ql-binary"));
    ASSERT_TRUE(log);
    ASSERT_EQ(log->storedQtcSeries().size(), 1);
    EXPECT_EQ(log->storedQtcSeries().first().seriesCount, 2);
    EXPECT_EQ(log->storedQtcSeries().first().receivedByCall, QStringLiteral("DL1ABC"));
    ASSERT_TRUE(QtcProgram::qtcController());
    EXPECT_EQ(QtcProgram::qtcController()->seriesModel()->rowCount(), 1);
    // Three QSOs less the two QTCs sent leave one for a later series, also after the file was read
    // again.
    EXPECT_EQ(log->qtcSeriesController()->unsentQtcsCount(), 1);
}

TEST_F(QtcWindowProgramTest, TheWindowBecomingMainReachesTheEngine)
{
    app->applicationDidFinishLaunching(); // the application hears the window's notifications
    ASSERT_TRUE(newLog(QStringLiteral("Worked All Europe CW Outside Europe"), QStringLiteral("W1XYZ"), QStringLiteral("main.ql-binary")));
    QtcSeriesToolController* tool = QtcProgram::qtcWindow();
    ASSERT_TRUE(tool && tool->qtcWindow());
    MessageAppLink* link = MessagesController::sharedMessagesController()->app();
    ASSERT_TRUE(link);
    QStringList heard;
    QObject owner;
    for (const char* name : {"QTCWindowDidBecomeMain", "QTCWindowDidResignMain"})
        NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(name),
                                                        [&heard](const Notification& n) { heard.append(n.name); });
    // Activated directly, as no user clicks a window here; the events are then processed so that
    // the notification is out before it is checked.
    QApplication::setActiveWindow(tool->qtcWindow());
    QCoreApplication::processEvents();
    // Stops the test here, because last() on an empty list is not allowed.
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_EQ(heard.last(), QStringLiteral("QTCWindowDidBecomeMain"));
    EXPECT_TRUE(app->qtcWindowIsMain());
    // The engine asks through its link, so both the application's own state and the link's answer
    // have to follow the window.
    EXPECT_TRUE(link->qtcWindowIsMain());
    QApplication::setActiveWindow(LogWindow::current());
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.last(), QStringLiteral("QTCWindowDidResignMain"));
    EXPECT_FALSE(link->qtcWindowIsMain());
}

TEST_F(QtcWindowProgramTest, InEuropeASeriesIsTypedInTheWindowAndKeptInTheFile)
{
    Log* log = newLog(QStringLiteral("Worked All Europe CW In Europe"), QStringLiteral("DL1ABC"), QStringLiteral("in.ql-binary"));
    ASSERT_TRUE(log);
    // The call in the run entry names the station the series is received from.
    positionOf(log)->entryControllerForRun()->qso().receivedExchange.setCall(QStringLiteral("W1XYZ"));
    cw.texts.clear();
    trigger(QStringLiteral("Messages"), QStringLiteral("Begin QTC Series"));
    QtcSeriesWindow* w = QtcProgram::qtcWindow()->qtcWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(cw.texts, QStringList{QStringLiteral("QTC")});
    EXPECT_EQ(w->statusText(), QStringLiteral("Receiving QTC Series from W1XYZ"));

    typeCell(w, QStringLiteral("9"));                     // number
    // Count 3 opens rows 0 to 2. Going back to the number keeps them, so the third row's button is
    // still shown below and the fourth's is not.
    typeCell(w, QStringLiteral("3"), Qt::Key_Backtab);    // count, back to the number
    typeCell(w, QStringLiteral("7"));                     // number again
    EXPECT_TRUE(w->sendButton(3)->isHidden());
    EXPECT_FALSE(w->sendButton(2)->isHidden());
    // The lower count takes the third row away again and completes the header as 7/2, the last
    // number and count typed.
    typeCell(w, QStringLiteral("2"));                     // count: Tab sends the ready message
    EXPECT_TRUE(w->sendButton(2)->isHidden());
    EXPECT_EQ(cw.texts.last(), QStringLiteral("QRV"));
    EXPECT_EQ(w->statusText(), QStringLiteral("Receiving QTC series 7/2 from W1XYZ"));

    // 25 is no hour and 75 no minute. The editing column stays 0, so the next text goes into the
    // same time cell.
    typeCell(w, QStringLiteral("2575"));                  // refused: the cell stays open
    EXPECT_EQ(QtcProgram::qtcController()->editingCell().column, 0);
    typeCell(w, QStringLiteral("1423"));
    typeCell(w, QStringLiteral("w2aaa"));
    // The serial is the last cell of a row; leaving it confirms the QTC with R.
    typeCell(w, QStringLiteral("11"));
    EXPECT_EQ(cw.texts.last(), QStringLiteral("R"));
    // Two digits are taken as minutes, with the hour of the QTC before: after 1423, 25 becomes
    // 1425.
    typeCell(w, QStringLiteral("25"), Qt::Key_Space);     // a blank acts as Tab
    typeCell(w, QStringLiteral("W3BBB"));
    typeCell(w, QStringLiteral("12"));
    EXPECT_EQ(w->statusText(), QStringLiteral("Completed receiving 7/2 from W1XYZ"));
    EXPECT_EQ(w->qtcsTable()->model()->index(1, 0).data().toString(), QStringLiteral("1425"));
    w->commandButton(QStringLiteral("endQtcSeries"))->click();
    EXPECT_EQ(cw.texts.last(), QStringLiteral("TU"));

    log = reopen(QStringLiteral("in.ql-binary"));
    ASSERT_TRUE(log);
    ASSERT_EQ(log->storedQtcSeries().size(), 1);
    const QtcSeriesRecord& s = log->storedQtcSeries().first();
    EXPECT_EQ(s.seriesNumber, 7);
    EXPECT_EQ(s.seriesCount, 2);
    EXPECT_EQ(s.sentByCall, QStringLiteral("W1XYZ"));
    ASSERT_EQ(s.qtcs.size(), 2);
    // Typed as w2aaa, stored in capitals.
    EXPECT_EQ(s.qtcs.at(0).qsoCall, QStringLiteral("W2AAA"));
    EXPECT_EQ(s.qtcs.at(0).qsoHourMinute, 1423);
    EXPECT_EQ(s.qtcs.at(1).qsoHourMinute, 1425);
    EXPECT_EQ(s.qtcs.at(1).qsoSerial, 12);
}

TEST_F(QtcWindowProgramTest, SweepstakesMarksTheWorkedSection)
{
    Log* log = newLog(QStringLiteral("ARRL Sweepstakes CW"), QStringLiteral("W1XYZ"), QStringLiteral("ss.ql-binary"));
    ASSERT_TRUE(log);
    EXPECT_FALSE(QtcProgram::qtcWindow());
    SectionCheckoffWindowController* checkoff = QtcProgram::sectionCheckoffWindow();
    ASSERT_TRUE(checkoff);
    enterSweepstakesFromConnecticut(*log);
    // A failed ASSERT in the helper returns only from the helper, so the test has to stop itself.
    if (HasFatalFailure())
        return;

    QsoEntryController* e = positionOf(log)->entryControllerForRun();
    e->qso().receivedExchange.setCall(QStringLiteral("W1AW"));
    e->qso().receivedExchange.setSerial(QStringLiteral("12"));
    e->qso().receivedExchange.setPrecedence(QStringLiteral("B"));
    e->qso().receivedExchange.setCheck(QStringLiteral("99"));
    e->qso().receivedExchange.setInfo(QStringLiteral("CT"));
    e->qso().setModeKeepingReports(QStringLiteral("CW"));
    e->qso().setTransmitFrequency(14025000);
    positionOf(log)->logQsoForController(e);
    ASSERT_EQ(log->qsoCount(), 1);

    // Never shown, the marks are there; shown, the labels carry them.
    EXPECT_FALSE(checkoff->isWindowLoaded());
    // The marks are kept by the check-off controller and not by the window, so they are right
    // before the window is first loaded.
    EXPECT_TRUE(checkoff->checkoff()->isWorked(QStringLiteral("CT")));
    EXPECT_FALSE(checkoff->checkoff()->isWorked(QStringLiteral("STX")));
    trigger(QStringLiteral("Window"), QStringLiteral("Show Section Check-off"));
    SectionCheckoffWindow* w = checkoff->checkoffWindow();
    ASSERT_TRUE(w);
    const TextAdornments& t = TextAdornments::sharedTextAdornments();
    ASSERT_TRUE(w->sectionLabel(QStringLiteral("CT")));
    EXPECT_EQ(w->sectionLabel(QStringLiteral("CT"))->palette().color(QPalette::WindowText), t.workedBeforeColor());
    EXPECT_EQ(w->sectionLabel(QStringLiteral("STX"))->palette().color(QPalette::WindowText), t.neededMultiplierColor());
    int titles = 0;
    // Labels with the tag -1 are titles and not sections.
    for (QLabel* l : w->labels())
        titles += l->property("tag").toInt() == -1 ? 1 : 0;
    EXPECT_GE(titles, 2);

    // A rescore without the QSO: all needed again.
    ASSERT_TRUE(log->deleteQso(log->persistentQsos().last().rowId));
    // The window is still open and was not opened anew: its label has to change by itself when the
    // QSO goes.
    EXPECT_EQ(w->sectionLabel(QStringLiteral("CT"))->palette().color(QPalette::WindowText), t.neededMultiplierColor());
}

} // namespace
