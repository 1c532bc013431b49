/*
 * Drives the QTC window's controller through whole series, sending from outside Europe and
 * receiving inside it, and checks the status text, the keyed or spoken messages and the records
 * left in the log. The fixture builds a log, a message engine with fake keyers and the controller
 * on top of both, so they are taken down in the reverse order. A sending test steps with
 * nextQtc(), a receiving one types cells as the window would. The fake keyers hold up the queue
 * until cwSent() or voiceSent() reports each message as ended.
 */
#include <gtest/gtest.h>

#include "contest/ContestInformation.h"
#include "contest/kit/ContestKit.h"
#include "entry/EntryServices.h"
#include "entry/TextAdornments.h"
#include "log/LogContestRules.h"
#include "log/QtcSeriesController.h"
#include "messages/QtcSeriesWindowController.h"
#include "support/DiagnosticCapture.h"
#include "MessagesTestSupport.h"
#include "support/Positions.h"

// The QTC window's controller over real WAE logs (the catalogue's rules, the kit's country
// file), the real message engine with recording keyers, and the log file saved and reopened.
namespace {

using Cmd = QtcSeriesWindowController::Command;
// The tag tells the controller which of its two tables a cell or key command belongs to; a tag
// that is neither is reported as an error.
constexpr int kSeries = QtcSeriesWindowController::kSeriesTableTag;
constexpr int kQtcs = QtcSeriesWindowController::kQtcTableTag;

class QtcWindowTest : public ::testing::Test, public LogFixtureBase {
protected:
    ContestKit::KitCountries kit;
    FakeRadio radio;
    FakeCwKeyer cw;
    FakeVoiceKeyer voice1{false}, voice2{false};
    FakePractice practice;
    FakeApp app{&radio};
    // Declared in the order they depend on each other: the controller holds the engine's pointer
    // and a reference to the log's position, so it has to go first and the log last.
    LogSession log;
    std::unique_ptr<MessagesController> engine;
    std::unique_ptr<QtcSeriesWindowController> qtc;
    // Counts the calls of the make-current-log-key callback, by which the controller hands the
    // keyboard back to the log window.
    int focusReturns = 0;

    void SetUp() override
    {
        ASSERT_TRUE(kit.loaded());
        ProgramDefaults::registerAll();
        ContestInformation::sharedContestInformation();
        set("RadioConfiguration", 1);
    }
    void TearDown() override
    {
        // The controller goes before the engine and the engine before the log, since each uses the
        // next. The log is null here when open() failed, hence the check before close().
        qtc.reset();
        engine.reset();
        if (log)
            log->close();
        log.reset();
        settle();
        ContestInformation::destroyForTesting();
    }

    static void set(const char* key, const QVariant& v) { UserDefaults::standard().setValue(QString::fromLatin1(key), v); }

    LogEnvironment catalogueEnv()
    {
        LogEnvironment e = env();
        // Takes the contest's rules from the catalogue, so that the controller meets the real WAE
        // contests by name.
        e.rulesFactory = &LogContestRules::fromCatalogue;
        return e;
    }

    // Creates a log for the contest and stores the own call as the category's sent exchange before
    // wire() builds the controller. A test that opens several logs passes a different file name
    // for each.
    void open(const QString& contest, const QString& own, const QString& file = QStringLiteral("wae.ql-binary"))
    {
        QLError error;
        log = Log::createNew(path(file), contest, catalogueEnv(), &error);
        ASSERT_TRUE(log) << error.recoverySuggestion.toStdString();
        Exchange sent;
        sent.setCall(own);
        ASSERT_TRUE(log->setCategorySentExchange(sent, &error));
        wire();
    }
    void reopen()
    {
        // The path is read while the log still exists. After this the controller and engine are
        // new, so what a test then finds in the log came from the file, and pointers taken earlier
        // are no longer valid.
        const QString file = log->filePath();
        qtc.reset();
        engine.reset();
        log->close();
        log.reset();
        QLError error;
        log = Log::openFile(file, catalogueEnv(), &error);
        ASSERT_TRUE(log) << error.recoverySuggestion.toStdString();
        wire();
    }
    void wire()
    {
        // A log whose contest has no QTC series controller stops here, before anything is built on
        // it.
        ASSERT_TRUE(log->qtcSeriesController());
        engine = std::make_unique<MessagesController>();
        // The position is looked up at each call, not captured once, so the engine follows
        // whatever log the fixture holds.
        engine->setPositionProvider([this] { return positionOf(log.get()); });
        engine->setRadio(&radio);
        engine->setCwKeyer(&cw);
        engine->setVoiceKeyer(0, &voice1);
        engine->setVoiceKeyer(1, &voice2);
        engine->setPractice(&practice);
        engine->setApp(&app);
        qtc = std::make_unique<QtcSeriesWindowController>(*positionOf(log), engine.get());
        qtc->setMakeCurrentLogKey([this] { ++focusReturns; });
    }

    // Logs a QSO in the run line, a minute after the one before.
    void work(const QString& call, const QString& serial, const QString& mode = QStringLiteral("CW"))
    {
        QsoEntryController* e = positionOf(log)->entryControllerForRun();
        Exchange received;
        received.setCall(call);
        received.setSerial(serial);
        e->qso().receivedExchange = received;
        e->qso().setModeKeepingReports(mode);
        // The frequency has to match the mode: 14.025 MHz for CW, 14.250 MHz for anything else.
        e->qso().setTransmitFrequency(mode == u"CW" ? 14025000 : 14250000);
        positionOf(log)->logQsoForController(e);
        // Moving the clock after logging gives the first QSO the time the clock was set to and
        // each later one a time of its own: 9:05, 9:06 and so on.
        profile.clock().advance(60);
    }
    // The run line's call (the station a series is begun with).
    void enterCall(const QString& call)
    {
        positionOf(log)->entryControllerForRun()->qso().receivedExchange.setCall(call);
    }
    // A stored series made directly (quota and numbering fixtures).
    void storeSeries(const QString& sentBy, const QString& receivedBy, qint64 number, int count)
    {
        QtcSeriesRecord s;
        s.sentByCall = sentBy;
        s.receivedByCall = receivedBy;
        s.seriesNumber = number;
        s.seriesCount = count;
        s.timeStamp = profile.clock().now();
        // The null id ties these QTCs to no logged QSO. They use up the station's quota of ten but
        // leave the number of unsent QTCs as it was.
        for (int i = 0; i < count; ++i)
            s.qtcs.append(QtcRecord{0, QUuid(), QStringLiteral("K%1ZZ").arg(i), 1200 + i, i + 1});
        QLError error;
        ASSERT_TRUE(log->storeQtcSeries(s, &error)) << error.description.toStdString();
        // The record went straight into the log, past the window's controller, so the list is
        // rebuilt by hand before a status is asked for.
        log->qtcSeriesController()->buildCanNotDoQTCsList();
    }
    // Every text the CW keyer was given, each reported as ended so the queue moves on (without
    // the blank the engine puts between messages that follow each other).
    QStringList cwSent()
    {
        // Ending one message lets the engine start the next, so the loop runs until the queue is
        // empty. The result holds everything since the keyer's texts were last cleared, which is
        // why tests compare with mid(), last() or a size.
        while (cw.playing)
            cw.finish(*engine);
        QStringList texts;
        for (const QString& t : std::as_const(cw.texts))
            texts.append(t.trimmed());
        return texts;
    }
    QStringList voiceSent(FakeVoiceKeyer& keyer)
    {
        // Clears the flag before telling the engine, because the engine may start the next item at
        // once and set it again; clearing it afterwards would end the loop early.
        while (keyer.playing) {
            keyer.playing = false;
            engine->didEndTransmittingMessage(engine->currentItem());
        }
        QStringList texts;
        for (const auto& item : std::as_const(keyer.items))
            texts.append(item->message);
        return texts;
    }
    // Types a cell as the window does: the text is stored, then the key's command runs.
    bool type(int tag, const QString& text, Cmd command = Cmd::Tab)
    {
        const auto cell = qtc->editingCell();
        EXPECT_EQ(cell.tag, tag);
        // A refused text ends the step: no key command runs and the cell stays open. This is the
        // only case that returns false; whether the command itself was handled is not reported.
        if (!qtc->setCellText(tag, cell.row, cell.column, text))
            return false;
        const bool handled = qtc->doCommandBySelector(tag, command, text);
        // Editing of the old cell ends if the command moved to another cell or was not handled. On
        // the last serial of a series the cell stays the same, and the unhandled Tab is what
        // closes it.
        if (qtc->editingCell().tag != cell.tag || qtc->editingCell().row != cell.row ||
            qtc->editingCell().column != cell.column || !handled)
            qtc->controlTextDidEndEditing(tag, cell.row, cell.column);
        return true;
    }
    // The index must exist, so tests first assert the number of stored series.
    const QtcSeriesRecord* stored(int i) const { return &log->storedQtcSeries().at(i); }
};

// ---- status line -------------------------------------------------------------------------------

TEST_F(QtcWindowTest, StatusLineOfBothRoles)
{
    struct Case {
        bool inEurope;
        int qsos;           // worked stations outside or inside Europe
        int alreadyQtcs;    // QTCs exchanged with the station before
        const char* call;   // nullptr: none given (the transmit-focus call, here W9ZZZ or DL9ZZZ)
        bool valid;
        const char* expected;
    };
    // The quota is ten QTCs for a pair of stations: 7 exchanged leave 3, and 4 leave 6. Inside
    // Europe an invalid call stops the check at once, while outside Europe "DL1ABC" gets its quota
    // even with the flag false. The partial call "DL" yields just the count of unsent QTCs.
    const Case cases[] = {
        {true, 0, 0, "W1XYZ", false, "Valid his-call required"},
        {true, 0, 0, "DL2XYZ", true, "DL2XYZ is in Europe"},
        {true, 0, 10, "W1XYZ", true, "W1XYZ has sent 10 QTCs"},
        {true, 0, 7, "W1XYZ", true, "W1XYZ can send 3 QTCs"},
        {true, 0, 0, nullptr, true, "W9ZZZ can send 10 QTCs"},
        {false, 0, 0, "DL1ABC", true, "There are no unsent QTCs"},
        {false, 3, 0, "DL", true, "3 unsent QTCs"},
        {false, 3, 0, "W2XYZ", true, "W2XYZ is not in Europe, 3 unsent QTCs"},
        {false, 3, 10, "DL1ABC", true, "DL1ABC has received 10 QTCs, 3 remaining to send"},
        {false, 3, 4, "DL1ABC", false, "DL1ABC can receive 6 QTCs, 3 remaining to send"},
        {false, 3, 0, nullptr, true, "DL9ZZZ can receive 10 QTCs, 3 remaining to send"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const QString own = c.inEurope ? QStringLiteral("DL1ABC") : QStringLiteral("W1XYZ");
        open(c.inEurope ? QStringLiteral("Worked All Europe CW In Europe")
                        : QStringLiteral("Worked All Europe CW Outside Europe"),
             c.inEurope ? QStringLiteral("DL1ABC") : QStringLiteral("W1XYZ"), QStringLiteral("s%1.ql-binary").arg(n++));
        // The stations are numbered from 2, giving W2AA, W3AA, W4AA or F2AA, F3AA, F4AA, so that
        // none is worked twice.
        for (int i = 0; i < c.qsos; ++i)
            work(c.inEurope ? QStringLiteral("W%1AA").arg(i + 2) : QStringLiteral("F%1AA").arg(i + 2),
                 QString::number(i + 1));
        const QString other = c.call ? QString::fromLatin1(c.call) : QString();
        // The station outside Europe is the sender, so the two calls change places with the role.
        if (c.alreadyQtcs)
            c.inEurope ? storeSeries(other, own, 1, c.alreadyQtcs) : storeSeries(own, other, 1, c.alreadyQtcs);
        enterCall(c.inEurope ? QStringLiteral("W9ZZZ") : QStringLiteral("DL9ZZZ"));
        // An empty call makes the controller fall back to the one just entered in the run line,
        // W9ZZZ or DL9ZZZ.
        qtc->updateStatus(c.call ? other : QString(), c.valid);
        EXPECT_EQ(qtc->messageString(), QString::fromLatin1(c.expected));
        // Only the texts with "can send" or "can receive" mean that a series may begin; the bare
        // count "3 unsent QTCs" does not.
        EXPECT_EQ(qtc->canDoQtc(), QString::fromLatin1(c.expected).contains(u"can "));
        // The next case opens another log, so this one is taken down here in the same order as in
        // TearDown().
        qtc.reset();
        engine.reset();
        log->close();
        log.reset();
    }
}

TEST_F(QtcWindowTest, CallFieldNotificationsRenameTheOpenSeriesAndCheckTheStatus)
{
    open(QStringLiteral("Worked All Europe CW In Europe"), QStringLiteral("DL1ABC"));
    enterCall(QStringLiteral("W1XYZ"));
    // The argument false begins the series without the other station's call in the message.
    qtc->possiblyBeginSeriesSendingHisCall(false);
    ASSERT_TRUE(qtc->qtcSeries());
    EXPECT_EQ(qtc->qtcSeries()->sentByCall, QStringLiteral("W1XYZ"));

    // The notification carries the new call and its validity; the controller must apply both to
    // the record and to the row already shown in the table.
    NotificationCenter::defaultCenter().post(QStringLiteral("CallFieldDidChangeNotification"), nullptr,
                                             {{QStringLiteral("hisCall"), QStringLiteral("W1XYA")},
                                              {QStringLiteral("callIsValid"), true}});
    EXPECT_EQ(qtc->qtcSeries()->sentByCall, QStringLiteral("W1XYA"));
    EXPECT_EQ(qtc->seriesModel()->index(qtc->openSeriesRow(), 0).data().toString(), QStringLiteral("W1XYA"));
    // The open series counts for its station's quota.
    EXPECT_EQ(qtc->messageString(), QStringLiteral("W1XYA has sent 10 QTCs"));

    // The entry line was wiped: the series keeps its call, the check runs with no valid call.
    NotificationCenter::defaultCenter().post(QStringLiteral("CallFieldDidChangeNotification"));
    EXPECT_EQ(qtc->qtcSeries()->sentByCall, QStringLiteral("W1XYA"));
    EXPECT_EQ(qtc->messageString(), QStringLiteral("Valid his-call required"));
}

// ---- sending -----------------------------------------------------------------------------------

class QtcSendingTest : public QtcWindowTest {
protected:
    // W1XYZ outside Europe with series 1 and 2 stored and ten reportable QSOs.
    void SetUp() override
    {
        QtcWindowTest::SetUp();
        // Set before anything is logged, so the ten QSOs carry the times 9:05 to 9:14.
        profile.clock().setNow(QDateTime(QDate(2026, 11, 28), QTime(9, 5), Qt::UTC));
        open(QStringLiteral("Worked All Europe CW Outside Europe"), QStringLiteral("W1XYZ"));
        // With numbers 1 and 2 in use, the next series sent gets number 3.
        storeSeries(QStringLiteral("W1XYZ"), QStringLiteral("OK1AA"), 1, 1);
        storeSeries(QStringLiteral("W1XYZ"), QStringLiteral("OK1AB"), 2, 1);
        // F0XX to F9XX with the serials 7 to 16. A low first serial is needed to see leading zeros
        // added and cut.
        for (int i = 0; i < 10; ++i)
            work(QStringLiteral("F%1XX").arg(i), QString::number(i + 7));
        enterCall(QStringLiteral("DL1ABC"));
    }
};

TEST_F(QtcSendingTest, ASeriesIsAnnouncedSentFieldByFieldAndEndedWithTheSentOnes)
{
    set("cutifyQtcHourMinute", true);
    set("SendSerialLeadingZeros", true);
    set("CutifySerialLeadingZeros", true);
    qtc->possiblyBeginSeriesSendingHisCall(true);
    ASSERT_TRUE(qtc->qtcSeries());
    EXPECT_EQ(cwSent(), QStringList{QStringLiteral("DL1ABC QTC 3/10")});
    EXPECT_EQ(qtc->messageString(), QStringLiteral("Sending 3/10 to DL1ABC"));
    EXPECT_EQ(qtc->selectedSeriesRow(), qtc->openSeriesRow());
    EXPECT_EQ(qtc->selectedQtcRow(), 0);
    EXPECT_EQ(qtc->qtcsModel()->rowCount(), 10);
    // Unsent rows: the button is disabled; a second begin changes nothing.
    EXPECT_FALSE(qtc->isSendButtonEnabled(0));
    qtc->possiblyBeginSeriesSendingHisCall(true);
    EXPECT_EQ(cwSent().size(), 1);

    // The first call sends the selected row 0 and does not skip to row 1. The time 905 is filled
    // up to 0905 and the serial 7 to 007, then the zeros are cut to T: T9T5 and TT7.
    qtc->nextQtc();
    EXPECT_EQ(cwSent().mid(1), (QStringList{QStringLiteral("T9T5"), QStringLiteral("F0XX"), QStringLiteral("TT7")}));
    EXPECT_TRUE(qtc->isQtcSent(0));
    EXPECT_TRUE(qtc->isSendButtonEnabled(0));
    // A sent row is shown in the worked-before font, which is how it differs from those still
    // waiting.
    EXPECT_EQ(qtc->qtcsModel()->index(0, 1).data(Qt::FontRole).value<QFont>(),
              TextAdornments::sharedTextAdornments().familyFont(TextAdornments::WorkedBeforeFamily, 0));
    EXPECT_FALSE(qtc->isSendButtonEnabled(1));
    for (int i = 0; i < 6; ++i)
        qtc->nextQtc();
    // Seven calls have sent rows 0 to 6. The selection rests on the row sent last, not on the one
    // to come.
    EXPECT_EQ(qtc->selectedQtcRow(), 6);
    EXPECT_FALSE(qtc->didSendLastQtc());

    // The repeat gives number and count alone, without the call or the word QTC.
    qtc->repeatSeriesAndCount();
    EXPECT_EQ(cwSent().last(), QStringLiteral("3/10"));

    // Ended after 7: the series keeps 7, the other QSOs are free for the next series.
    qtc->endQtcSeries();
    EXPECT_FALSE(qtc->qtcSeries());
    ASSERT_EQ(log->storedQtcSeries().size(), 3);
    EXPECT_EQ(stored(2)->seriesCount, 7);
    EXPECT_EQ(stored(2)->qtcs.size(), 7);
    // Ten QSOs less the seven sent leave three; the unsent rows of the open series no longer hold
    // theirs.
    EXPECT_EQ(log->qtcSeriesController()->unsentQtcsCount(), 3);
    EXPECT_EQ(cwSent().last(), QStringLiteral("TU"));
    EXPECT_EQ(focusReturns, 1);

    reopen();
    ASSERT_EQ(log->storedQtcSeries().size(), 3);
    EXPECT_EQ(stored(2)->seriesCount, 7);
    EXPECT_EQ(stored(2)->receivedByCall, QStringLiteral("DL1ABC"));
    // The first QTC reports the QSO logged at 9:05, stored as the number 905.
    EXPECT_EQ(stored(2)->qtcs.first().qsoHourMinute, 905);
    qtc->selectSeries(2);
    EXPECT_TRUE(qtc->isSendButtonEnabled(0));
    // The series has rows 0 to 6, so row 7 is the first without a button.
    EXPECT_TRUE(qtc->isSendButtonHidden(7));
    EXPECT_FALSE(qtc->isSendButtonHidden(6));
}

TEST_F(QtcSendingTest, TheEndMessageGoesOutOnlyWhileRunning)
{
    struct Case {
        int configuration, keyboardFocus, transmitRadio, submode1, submode2;
        bool tu;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, true},  {1, 1, 0, 0, 0, false}, {2, 0, 0, 0, 0, true},
        // Two transmitters: the transmit radio follows the keyboard; its submode decides.
        {0, 1, 1, 1, 0, true},  {0, 1, 1, 0, 1, false}, {0, 0, 0, 0, 1, true}, {0, 0, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.configuration << " " << c.keyboardFocus << " " << c.transmitRadio);
        set("RadioConfiguration", c.configuration);
        set("Radio1Submode", c.submode1);
        set("Radio2Submode", c.submode2);
        radio.transmit = c.transmitRadio;
        positionOf(log)->setKeyboardFocus(c.keyboardFocus);
        // cwSent() returns all texts since the last clearing, so a TU of the case before would
        // count for this one.
        cw.texts.clear();
        qtc->beginQTCSeriesSendingHisCall(false);
        ASSERT_TRUE(qtc->qtcSeries());
        // Nothing sent: the series is dropped, the end rule still holds.
        qtc->endQtcSeries();
        EXPECT_FALSE(qtc->qtcSeries());
        // Only the two series of SetUp() remain, and the ten QSOs are free again, so each case
        // starts from the same state.
        EXPECT_EQ(log->storedQtcSeries().size(), 2);
        EXPECT_EQ(cwSent().contains(QStringLiteral("TU")), c.tu);
    }
}

TEST_F(QtcSendingTest, AbandonedQtcsAndSeriesFreeTheirQsos)
{
    qtc->possiblyBeginSeriesSendingHisCall(false);
    qtc->nextQtc();
    qtc->nextQtc();
    // The second (sent) QTC is taken out: its QSO can be reported again.
    qtc->abandonQtc();
    ASSERT_TRUE(qtc->qtcSeries());
    EXPECT_EQ(qtc->qtcRowCount(), 9);
    EXPECT_EQ(qtc->qtcsModel()->rowCount(), 9);
    // An open series holds the QSOs of all its rows, sent or not: ten less the nine remaining rows
    // is one.
    EXPECT_EQ(log->qtcSeriesController()->unsentQtcsCount(), 1);
    qtc->endQtcSeries();
    ASSERT_EQ(log->storedQtcSeries().size(), 3);
    // Ending keeps row 0, the one sent QTC left, and frees the eight that never went out, so nine
    // QSOs are available.
    EXPECT_EQ(stored(2)->seriesCount, 1);
    EXPECT_EQ(log->qtcSeriesController()->unsentQtcsCount(), 9);

    // The Abandon Series button deletes the selected stored series, and only it.
    qtc->selectSeries(2);
    EXPECT_EQ(qtc->qtcsModel()->rowCount(), 1);
    qtc->abandonQtcSeries();
    EXPECT_EQ(log->storedQtcSeries().size(), 2);
    EXPECT_EQ(qtc->selectedSeriesRow(), -1);
    EXPECT_EQ(qtc->qtcsModel()->rowCount(), 0);
    EXPECT_EQ(qtc->seriesModel()->rowCount(), 2);
    // Deleting the stored series gives back its one QSO too.
    EXPECT_EQ(log->qtcSeriesController()->unsentQtcsCount(), 10);
}

TEST_F(QtcSendingTest, StationsWithNothingToTakeGetNil)
{
    // A station whose quota is used up: "NIL" with the call, nothing stored.
    storeSeries(QStringLiteral("W1XYZ"), QStringLiteral("DL1ABC"), 3, 10);
    qtc->possiblyBeginSeriesSendingHisCall(true);
    EXPECT_FALSE(qtc->qtcSeries());
    EXPECT_EQ(cwSent(), QStringList{QStringLiteral("DL1ABC NIL")});
    // Ten remain to be sent although ten were received, because the stored fixture series refers
    // to no logged QSO.
    EXPECT_EQ(qtc->messageString(), QStringLiteral("DL1ABC has received 10 QTCs, 10 remaining to send"));
    EXPECT_EQ(log->storedQtcSeries().size(), 3);
    // The keyboard goes back to the log even though no series was opened.
    EXPECT_EQ(focusReturns, 1);
}

TEST_F(QtcWindowTest, ASeriesWithNothingToReportIsOpenedEmptyAndDropped)
{
    open(QStringLiteral("Worked All Europe CW Outside Europe"), QStringLiteral("W1XYZ"));
    // Both QSOs are with the station that would take the QTCs. A station is not sent reports of
    // its own contacts, so nothing is left for it and the answer is NIL.
    work(QStringLiteral("DL1ABC"), QStringLiteral("1"));
    work(QStringLiteral("DL1ABC"), QStringLiteral("2"), QStringLiteral("CW"));
    enterCall(QStringLiteral("DL1ABC"));
    qtc->possiblyBeginSeriesSendingHisCall(true);
    EXPECT_FALSE(qtc->qtcSeries());
    EXPECT_EQ(qtc->seriesRowCount(), 0);
    EXPECT_EQ(qtc->seriesModel()->rowCount(), 0);
    EXPECT_EQ(cwSent(), QStringList{QStringLiteral("DL1ABC NIL")});
}

TEST_F(QtcWindowTest, AOneQtcSeriesIsLastAtOnce)
{
    open(QStringLiteral("Worked All Europe CW Outside Europe"), QStringLiteral("W1XYZ"));
    work(QStringLiteral("F5XX"), QStringLiteral("12"));
    enterCall(QStringLiteral("DL1ABC"));
    qtc->possiblyBeginSeriesSendingHisCall(false);
    EXPECT_EQ(cwSent(), QStringList{QStringLiteral("QTC 1/1")});
    qtc->nextQtc();
    EXPECT_TRUE(qtc->didSendLastQtc());
    // One announcement and the three fields of the QTC, time, call and serial, make four messages.
    EXPECT_EQ(cwSent().size(), 4);
    // After the last QTC a further step sends nothing; a repeat has to come from the row's button.
    qtc->nextQtc();
    EXPECT_EQ(cwSent().size(), 4);
    // A sent row can be sent again from its button.
    qtc->sendQtcForRow(0);
    EXPECT_EQ(cwSent().size(), 7);
    // The first four texts are the earlier ones, so the repeat starts at index 4. Without the cut
    // settings the time is sent in plain digits.
    EXPECT_EQ(cwSent().mid(4, 2), (QStringList{QStringLiteral("1200"), QStringLiteral("F5XX")}));
}

TEST_F(QtcWindowTest, SsbSeriesAreSpokenOnlyBySpeechSynthesis)
{
    open(QStringLiteral("Worked All Europe SSB Outside Europe"), QStringLiteral("W1XYZ"));
    // Switched before the series begins, since its messages are expected at the voice keyer and
    // not at the CW keyer.
    radio.modes[0] = radio.modes[1] = 1;
    for (int i = 0; i < 10; ++i)
        work(QStringLiteral("F%1XX").arg(i), QString::number(i + 1), QStringLiteral("SSB"));
    storeSeries(QStringLiteral("W1XYZ"), QStringLiteral("OK1AA"), 1, 1);
    storeSeries(QStringLiteral("W1XYZ"), QStringLiteral("OK1AB"), 2, 1);
    enterCall(QStringLiteral("DL1ABC"));
    qtc->possiblyBeginSeriesSendingHisCall(true);
    qtc->nextQtc();
    const QStringList spoken = voiceSent(voice1);
    // The announcement and the three fields of the first QTC. The variable parts stand in
    // brackets, the fixed words do not.
    ASSERT_EQ(spoken.size(), 4);
    EXPECT_EQ(spoken.at(0), QStringLiteral("[DL1ABC], You have QTCs, [3] slash [10]"));
    EXPECT_EQ(spoken.at(1), QStringLiteral("[1200]"));
    EXPECT_EQ(spoken.at(2), QStringLiteral("[F0XX]"));
    qtc->endQtcSeries();
    // Two fixture series and this one, which was ended after a single QTC.
    EXPECT_EQ(log->storedQtcSeries().size(), 3);

    // A recording keyer: nothing goes out, the records and states go on.
    voice1.dvr = true;
    // Emptied so that the check below sees only what the second series gives to the keyer.
    voice1.items.clear();
    enterCall(QStringLiteral("DL2ABC"));
    qtc->possiblyBeginSeriesSendingHisCall(true);
    ASSERT_TRUE(qtc->qtcSeries());
    qtc->nextQtc();
    // The row counts as sent although nothing was spoken, so ending the series still stores it
    // with one QTC.
    EXPECT_TRUE(qtc->didSendFirstQtc());
    qtc->endQtcSeries();
    EXPECT_TRUE(voice1.items.isEmpty());
    EXPECT_TRUE(radio.dvrItems.isEmpty());
    ASSERT_EQ(log->storedQtcSeries().size(), 4);
    EXPECT_EQ(stored(3)->seriesCount, 1);
}

// ---- receiving ---------------------------------------------------------------------------------

class QtcReceivingTest : public QtcWindowTest {
protected:
    void SetUp() override
    {
        QtcWindowTest::SetUp();
        open(QStringLiteral("Worked All Europe CW In Europe"), QStringLiteral("DL1ABC"));
        enterCall(QStringLiteral("W1XYZ"));
    }
    void beginAndAnnounce(const QString& number, const QString& count)
    {
        qtc->possiblyBeginSeriesSendingHisCall(true);
        ASSERT_TRUE(qtc->qtcSeries());
        // Column 1 is the series number. Tab leads from it to the count, and from the count to the
        // first row of the QTC table.
        ASSERT_EQ(qtc->editingCell().column, 1);
        ASSERT_TRUE(type(kSeries, number));
        ASSERT_TRUE(type(kSeries, count));
    }
};

TEST_F(QtcReceivingTest, ASeriesIsTypedWithTabAcknowledgedAndStored)
{
    profile.clock().setNow(QDateTime(QDate(2026, 11, 28), QTime(14, 30), Qt::UTC));
    qtc->possiblyBeginSeriesSendingHisCall(true);
    EXPECT_EQ(qtc->messageString(), QStringLiteral("Receiving QTC Series from W1XYZ"));
    EXPECT_EQ(cwSent(), QStringList{QStringLiteral("QTC")});
    EXPECT_EQ(qtc->editingCell().tag, kSeries);
    EXPECT_EQ(qtc->seriesModel()->columnIdentifier(qtc->editingCell().column), QStringLiteral("seriesNumber"));
    // The station has sent nothing yet, so the whole quota of ten rows is laid out before the
    // count is known.
    EXPECT_EQ(qtc->qtcRowCount(), 10);
    ASSERT_TRUE(type(kSeries, QStringLiteral("5")));
    // Typing the count moves the buttons at once.
    EXPECT_TRUE(qtc->doCommandBySelector(kSeries, Cmd::Other, QStringLiteral("6")) == false);
    EXPECT_TRUE(qtc->isSendButtonHidden(6));
    EXPECT_FALSE(qtc->isSendButtonHidden(5));
    ASSERT_TRUE(type(kSeries, QStringLiteral("10")));
    EXPECT_FALSE(qtc->isSendButtonHidden(9));
    EXPECT_EQ(cwSent().last(), QStringLiteral("QRV"));
    EXPECT_EQ(qtc->messageString(), QStringLiteral("Receiving QTC series 5/10 from W1XYZ"));
    // Announcing the series already sets this state on the receiving side, before a row is filled.
    EXPECT_TRUE(qtc->didSendFirstQtc());
    EXPECT_EQ(qtc->editingCell().tag, kQtcs);

    // Times: full, minutes only, a new hour, empty.
    const struct {
        const char* time;
        int stored;
    } rows[] = {{"1423", 1423}, {"25", 1425}, {"5", 1405}, {"1502", 1502}, {"7", 1507}, {"", 1500}, {"59", 1559}, {"0001", 1501}};
    int r = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        ASSERT_EQ(qtc->editingCell().row, r);
        ASSERT_TRUE(type(kQtcs, QString::fromLatin1(row.time)));
        ASSERT_TRUE(type(kQtcs, QStringLiteral("k%1abc").arg(r)));
        const int before = cwSent().size();
        ASSERT_TRUE(type(kQtcs, QString::number(r + 100)));
        // The serial completes the row, and that alone sends one R; time and call are stored
        // without a message.
        EXPECT_EQ(cwSent().size(), before + 1);
        EXPECT_EQ(cwSent().last(), QStringLiteral("R"));
        EXPECT_EQ(qtc->qtcSeries()->qtcs.at(r).qsoHourMinute, row.stored);
        EXPECT_EQ(qtc->qtcSeries()->qtcs.at(r).qsoCall, QStringLiteral("K%1ABC").arg(r));
        ++r;
    }
    EXPECT_EQ(qtc->editingCell().row, 8);
    EXPECT_EQ(qtc->cachedHHMM(), 1501u);

    // Back-tab from the time goes to the serial of the same row; a row can be corrected.
    EXPECT_TRUE(qtc->doCommandBySelector(kQtcs, Cmd::Backtab));
    EXPECT_EQ(qtc->editingCell().column, 2);
    // While receiving, the row's button sends nothing. It opens the time cell of that row for
    // correction.
    qtc->sendQtcForRow(1);
    EXPECT_EQ(qtc->editingCell().row, 1);
    EXPECT_EQ(qtc->editingCell().column, 0);
    EXPECT_TRUE(qtc->isSendButtonEnabled(9));

    const int commits = log->timeTracker().commitCount();
    qtc->endQtcSeries();
    EXPECT_EQ(cwSent().last(), QStringLiteral("TU"));
    ASSERT_EQ(log->storedQtcSeries().size(), 1);
    // The rows filled in are kept, eight of them, but the count stays at the ten announced. A sent
    // series differs: there the count is cut down to what went out.
    EXPECT_EQ(stored(0)->qtcs.size(), 8);
    EXPECT_EQ(stored(0)->seriesCount, 10);
    EXPECT_EQ(stored(0)->seriesNumber, 5);
    EXPECT_EQ(stored(0)->sentByCall, QStringLiteral("W1XYZ"));
    // Ending the series counts as one commit in the time tracker, however many rows it has.
    EXPECT_EQ(log->timeTracker().commitCount(), commits + 1);
    // The quota follows the rows received, not the count announced: 10 - 8 = 2.
    EXPECT_EQ(qtc->messageString(), QStringLiteral("W1XYZ can send 2 QTCs"));

    reopen();
    ASSERT_EQ(log->storedQtcSeries().size(), 1);
    EXPECT_EQ(stored(0)->qtcs.size(), 8);
    EXPECT_EQ(stored(0)->qtcs.at(2).qsoHourMinute, 1405);
    EXPECT_EQ(stored(0)->seriesCount, 10);
}

TEST_F(QtcReceivingTest, TheLastRowCompletesTheSeries)
{
    beginAndAnnounce(QStringLiteral("5"), QStringLiteral("10"));
    for (int r = 0; r < 10; ++r) {
        ASSERT_TRUE(type(kQtcs, QStringLiteral("1423")));
        ASSERT_TRUE(type(kQtcs, QStringLiteral("W2AAA")));
        // Done by hand instead of with type(), because the command's result matters here: Tab is
        // handled on rows 0 to 8, while on row 9 there is no next row and false is returned.
        const auto cell = qtc->editingCell();
        ASSERT_TRUE(qtc->setCellText(kQtcs, cell.row, cell.column, QString::number(r + 1)));
        const bool handled = qtc->doCommandBySelector(kQtcs, Cmd::Tab);
        EXPECT_EQ(handled, r < 9);
        EXPECT_EQ(cwSent().last(), QStringLiteral("R"));
        if (r == 3)
            EXPECT_EQ(qtc->editingCell().row, 4);
    }
    EXPECT_EQ(qtc->messageString(), QStringLiteral("Completed receiving 5/10 from W1XYZ"));
    // Ten received rows use up the station's quota.
    EXPECT_FALSE(qtc->canDoQtc());
}

TEST_F(QtcReceivingTest, BadInputIsRefusedAndEditingStaysInTheRows)
{
    // W1XYZ has sent 7 already: 3 rows, but the operator types 10 as count.
    storeSeries(QStringLiteral("W1XYZ"), QStringLiteral("DL1ABC"), 1, 7);
    beginAndAnnounce(QStringLiteral("2"), QStringLiteral("10"));
    ASSERT_EQ(qtc->qtcRowCount(), 3);
    // Hour 25 with minute 75, hour 24 with minute 60, five digits, and a letter among the digits.
    for (const char* bad : {"2575", "2460", "12345", "1a"}) {
        SCOPED_TRACE(bad);
        QString why;
        EXPECT_FALSE(qtc->setCellText(kQtcs, 0, 0, QString::fromLatin1(bad), &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(qtc->editingCell().row, 0);
        EXPECT_EQ(qtc->editingCell().column, 0);
        // The refused text must not reach the record: the time stays unset, which is different
        // from a stored 0.
        EXPECT_FALSE(qtc->qtcSeries()->qtcs.at(0).qsoHourMinute.has_value());
    }
    for (int r = 0; r < 3; ++r) {
        ASSERT_TRUE(type(kQtcs, QStringLiteral("2359")));
        ASSERT_TRUE(type(kQtcs, QStringLiteral("W2AAA")));
        ASSERT_TRUE(type(kQtcs, QString::number(r + 1)));
        // The count of 10 adds no rows beyond the three the quota allows, so editing must not move
        // past row 2, not even after the last serial.
        EXPECT_LE(qtc->editingCell().row, 2);
    }
    EXPECT_EQ(qtc->editingCell().row, 2);
    EXPECT_EQ(qtc->messageString(), QStringLiteral("W1XYZ announced 10 QTCs but can send only 3"));

    // A blank refused by a cell acts as Tab; other refusals are the control's.
    EXPECT_TRUE(qtc->didFailToValidatePartialString(kQtcs, QStringLiteral(" "), QString()));
    // Only the blank is taken over as a key; false leaves the refusal of "x" to the control.
    EXPECT_FALSE(qtc->didFailToValidatePartialString(kQtcs, QStringLiteral("x"), QString()));

    DiagnosticCapture diagnostics;
    EXPECT_FALSE(qtc->doCommandBySelector(7, Cmd::Tab));
    EXPECT_TRUE(diagnostics.contains(
        QStringLiteral("ERROR unexpected tag in QtcSeriesController -control:textView:doCommandBySelector:")));
}

TEST_F(QtcReceivingTest, EndingWithoutNumberOrCountDropsOnlyTheOpenSeries)
{
    // An older stored series is selected when the open one is ended unnumbered (mended: the
    // end paths never delete the table's selection).
    storeSeries(QStringLiteral("W3AAA"), QStringLiteral("DL1ABC"), 4, 2);
    qtc->possiblyBeginSeriesSendingHisCall(true);
    ASSERT_TRUE(qtc->qtcSeries());
    // The opening QTC has already gone out. Its count is kept so that a TU sent at the end would
    // show.
    const int sentBefore = cwSent().size();
    qtc->selectSeries(0);
    qtc->endQtcSeries();
    EXPECT_FALSE(qtc->qtcSeries());
    ASSERT_EQ(log->storedQtcSeries().size(), 1);
    EXPECT_EQ(stored(0)->sentByCall, QStringLiteral("W3AAA"));
    EXPECT_EQ(cwSent().size(), sentBefore); // no "TU"
    // The row of the dropped series has left the table as well, and only the stored one remains.
    EXPECT_EQ(qtc->seriesModel()->rowCount(), 1);

    // The Abandon button still acts on the selection.
    qtc->selectSeries(0);
    qtc->abandonQtcSeries();
    EXPECT_TRUE(log->storedQtcSeries().isEmpty());
    // Reopening shows that the deletion reached the file and not just the list in memory.
    reopen();
    EXPECT_TRUE(log->storedQtcSeries().isEmpty());
}

TEST_F(QtcWindowTest, SendingEndPathsKeepAnOlderSelectedSeries)
{
    open(QStringLiteral("Worked All Europe CW Outside Europe"), QStringLiteral("W1XYZ"));
    storeSeries(QStringLiteral("W1XYZ"), QStringLiteral("OK1AA"), 1, 2);
    // One reportable QSO is needed; without it the answer would be NIL and no series would be open
    // to end.
    work(QStringLiteral("F5XX"), QStringLiteral("12"));
    enterCall(QStringLiteral("DL1ABC"));
    qtc->possiblyBeginSeriesSendingHisCall(true);
    ASSERT_TRUE(qtc->qtcSeries());
    qtc->selectSeries(0);
    // With no QTC sent the open series is dropped, while the selection is on row 0. The stored
    // series to OK1AA must survive.
    qtc->endQtcSeries(); // nothing sent
    EXPECT_FALSE(qtc->qtcSeries());
    ASSERT_EQ(log->storedQtcSeries().size(), 1);
    EXPECT_EQ(stored(0)->receivedByCall, QStringLiteral("OK1AA"));
}

TEST_F(QtcWindowTest, VoiceReceivingAcknowledgesWithRoger)
{
    open(QStringLiteral("Worked All Europe SSB In Europe"), QStringLiteral("DL1ABC"));
    radio.modes[0] = radio.modes[1] = 1;
    enterCall(QStringLiteral("W1XYZ"));
    qtc->possiblyBeginSeriesSendingHisCall(true);
    ASSERT_TRUE(type(kSeries, QStringLiteral("1")));
    ASSERT_TRUE(type(kSeries, QStringLiteral("2")));
    ASSERT_TRUE(type(kQtcs, QStringLiteral("1423")));
    ASSERT_TRUE(type(kQtcs, QStringLiteral("W2AAA")));
    ASSERT_TRUE(type(kQtcs, QStringLiteral("1")));
    // The three messages stand where CW has QTC, QRV and R. Two QTCs were announced but one row
    // was typed, so there is one Roger.
    EXPECT_EQ(voiceSent(voice1),
              (QStringList{QStringLiteral("QTC"), QStringLiteral("Go ahead."), QStringLiteral("Roger")}));
}

TEST_F(QtcWindowTest, ImmediateMorseKeysAndMainWindowNotifications)
{
    open(QStringLiteral("Worked All Europe CW Outside Europe"), QStringLiteral("W1XYZ"));
    struct Keyer : EntryKeyer {
        bool immediate = false;
        QString sent;
        bool isImmediateMorseMode() const override { return immediate; }
        void sendCharacter(QChar c) override { sent.append(c); }
    } keyer;
    qtc->setKeyer(&keyer);
    // Outside immediate mode the key is not taken, so the window can treat it as ordinary typing.
    EXPECT_FALSE(qtc->keyDown(QStringLiteral("a")));
    keyer.immediate = true;
    EXPECT_TRUE(qtc->keyDown(QStringLiteral("a")));
    // An empty key is still taken in immediate mode but sends nothing, so the keyer has just the
    // one letter, in upper case.
    EXPECT_TRUE(qtc->keyDown(QString()));
    EXPECT_EQ(keyer.sent, QStringLiteral("A"));

    QStringList heard;
    QObject owner;
    for (const char* name : {"QTCWindowDidBecomeMain", "QTCWindowDidResignMain"})
        NotificationCenter::defaultCenter().addObserver(&owner, QString::fromLatin1(name),
                                                        [&heard](const Notification& n) { heard.append(n.name); });
    qtc->windowDidBecomeMain();
    qtc->windowDidResignMain();
    // Each window event posts its notification once, in the order of the calls.
    EXPECT_EQ(heard, (QStringList{QStringLiteral("QTCWindowDidBecomeMain"), QStringLiteral("QTCWindowDidResignMain")}));
}

} // namespace
