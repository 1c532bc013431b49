// The operator's station, its QSO report, the per-radio graph's judging and pitches, and the
// hub: what the operator's messages become on the simulated band, what the message engine is
// told, the verdict written into each logged QSO, and where the radios sit in the ears.
#include <cmath>

#include "SimulatedBandTestSupport.h"
#include "model/TransientQso.h"
#include "practice/PracticeGraph.h"
#include "practice/PracticeQsoReport.h"

namespace {

// The logger as the operator's station sees it: the entry line's call, the transmit focus and
// the message engine's texts, with what the station told the engine.
class RecordingLink : public PracticeOperatorLink {
public:
    QString hisCall() const override { return call; }
    qint64 transmitFocus() const override { return focus; }
    // An id with no text set gives an empty string, because QHash::value falls back to a
    // default-constructed value.
    QString messageText(qint64 id) const override { return texts.value(id); }
    void didEndTransmittingMessage(const MessageQueueItemPtr& item) override { ended << item; }
    // Call and radio index are joined into one string, such as K1ABC@0 for radio 1, so a single
    // list comparison checks both, as well as the order and number of cached calls.
    void cacheSentCall(const QString& c, int radio) override { cached << QStringLiteral("%1@%2").arg(c).arg(radio); }
    void refuseMessage(const QString& line) override { refused << line; }
    QString call;
    qint64 focus = 0;
    QHash<qint64, QString> texts;
    QList<MessageQueueItemPtr> ended;
    QStringList cached;
    QStringList refused;
};

// Tests keep the returned pointer when they need to check that the engine gets back the same
// object and not an equal one. The radio index counts from zero, so the default is radio 1.
MessageQueueItemPtr engineItem(qint64 id, const QString& text, qint64 radio = 0)
{
    auto item = std::make_shared<MessageQueueItem>();
    item->messageID = id;
    item->message = text;
    item->radio = radio;
    return item;
}

struct Piece {
    qint64 id;
    QString text;
    // Comparing two QList<Piece> in EXPECT_EQ needs this operator. Id, text and order all have to
    // match.
    bool operator==(const Piece&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the same
// namespace as Piece. Without it a failed comparison would print raw bytes.
void PrintTo(const Piece& p, std::ostream* os)
{
    *os << p.id << ":\"" << p.text.toStdString() << "\"";
}

} // namespace

// Fixture for all tests of the operator's side. It registers its own link with the station class,
// and operatorStation() builds the transmitting station and the listening ear on demand. Tests
// that loop over rows have to reset the spectrum, the station manager and the ear themselves
// between rows.
class PracticeHubTest : public SimulatedBandTest {
protected:
    void SetUp() override
    {
        SimulatedBandTest::SetUp();
        PracticeTransmitterStation::setLink(&link);
        PracticeEnvironment::current().myCall = QStringLiteral("W1AW");
        tuneRadios(14025000, 7025000);
    }
    void TearDown() override
    {
        // The station class was given the address of a member of this fixture, so the link is
        // withdrawn before the fixture is destroyed. Otherwise the next use of the link would
        // follow a dangling pointer.
        PracticeTransmitterStation::setLink(nullptr);
        SimulatedBandTest::TearDown();
    }
    // The operator's station on radio 1 at 14 025 000 Hz and an ear beside it.
    std::shared_ptr<PracticeTransmitterStation> operatorStation(int radio = 0)
    {
        // The radio is set up before its station is asked for. Index 0 selects transmitStation1
        // and any other index selects transmitStation2.
        PracticeStationManager::sharedInstance().setupRadio(radio);
        auto op = radio == 0 ? PracticeStationManager::sharedInstance().transmitStation1()
                             : PracticeStationManager::sharedInstance().transmitStation2();
        // A fixed speed makes keying times predictable: at 40 WPM a dit lasts 1.2 / 40 = 0.03 s. A
        // test that needs more time inside a message lowers the speed after this call.
        op->source()->setWpm(40);
        // The ear is created and put on the band only once, so a second call for radio 2 shares
        // it. After a spectrum reset the test must also clear this pointer, or the old ear would
        // be kept and never added to the new band.
        if (!ear) {
            ear = std::make_shared<ListeningStation>("K9EAR", 14025000);
            ear->startStation();
            PracticeSpectrum::sharedInstance().addStations({ear});
        }
        return op;
    }
    // The complete pieces the ear heard from the operator.
    QList<Piece> piecesHeard() const
    {
        // Only copies in state END from W1AW, the call set in SetUp, are taken. Copies made while
        // a piece is still being keyed carry partial text, and other stations may be on the band,
        // so both are left out.
        QList<Piece> out;
        for (const auto& item : ear->heard)
            if (item->state == PracticeMessageQueueItem::END && item->txStation->call() == "W1AW")
                out << Piece{item->message->messageID, item->currentString};
        return out;
    }
    bool keyedOut(const std::shared_ptr<PracticeTransmitterStation>& op)
    {
        // Both conditions are needed: the station must have stopped transmitting and its source
        // must have no operations waiting. Callers assert the result, so a message that never
        // finishes fails the test there and not in a later comparison.
        return runUntil([&] { return !op->isTransmitting() && !op->source()->hasPendingOps(); }, 30);
    }

    RecordingLink link;
    std::shared_ptr<ListeningStation> ear;
};

// ---- The operator's messages --------------------------------------------------------------

TEST_F(PracticeHubTest, OperatorMessagesAreSplitIntoPiecesAndTheEngineIsToldOnceAfterTheLast)
{
    // Each row gives the engine's id and text and the pieces expected on the air, in keying order.
    // A piece has its own id, which may differ from that of the message it came from.
    struct Row {
        const char* what;
        qint64 id;
        const char* text;
        QList<Piece> pieces;
        const char* systemLine; // empty: none
    };
    // The first row is sent as "TEST *5NN 1". The asterisk is replaced by the call, giving "TEST "
    // as 105, K1ABC as 100 and the exchange as 2. The second row has no asterisk, so DUH is keyed
    // and an error line is written. In the pounce rows the operator's own call is cut out as piece
    // 4, and the text before and after it stays 105. No empty piece follows when the call comes
    // last. Rows with no text are built from the link's call and texts.
    const Row rows[] = {
        {"magic run continue", -5, "TEST *", {{105, "TEST "}, {100, "K1ABC"}, {2, "5NN 1"}}, ""},
        {"magic run continue without the call",
         -5,
         "TEST 5NN",
         {{105, "DUH"}},
         "Error: No call found in MagicMessageRunContinue message: TEST 5NN"},
        {"magic pounce begin", -3, "DE W1AW K", {{105, "DE "}, {4, "W1AW"}, {105, " K"}}, ""},
        {"magic pounce begin, call last", -3, "DE W1AW", {{105, "DE "}, {4, "W1AW"}}, ""},
        {"his call and exchange", 22, "", {{100, "K1ABC"}, {105, " "}, {2, "5NN 1"}}, ""},
        {"my call", 4, "", {{4, "W1AW"}}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts on an empty band. The ear is dropped together with the spectrum so that
        // operatorStation() makes a new one whose list of heard items is empty.
        PracticeSpectrum::sharedInstance().reset();
        PracticeStationManager::sharedInstance().reset();
        ear.reset();
        systemLines.clear();
        // The link is assigned in place, so its address stays the same and the registration made
        // in SetUp remains valid.
        link = RecordingLink{};
        link.call = QStringLiteral("K1ABC");
        link.texts.insert(2, QStringLiteral("5NN 1"));
        auto op = operatorStation();
        QString text = QString::fromLatin1(row.text);
        // Only the first row ends in an asterisk. The row's text leaves the exchange off, and it
        // is added here to make the full message.
        if (row.id == -5 && text.endsWith('*'))
            text += QStringLiteral("5NN 1");
        const auto item = engineItem(row.id, text);
        op->transmitMessage(item);
        ASSERT_TRUE(keyedOut(op));
        // The extra second after keying would also bring to light a late piece or a second end
        // notice, which the checks below would then count.
        runFor(1);
        EXPECT_EQ(piecesHeard(), row.pieces);
        ASSERT_EQ(link.ended.size(), 1) << "the engine is told once";
        // This compares shared pointers, so an equal copy of the item would fail.
        EXPECT_EQ(link.ended.first(), item) << "with the engine's own item";
        if (*row.systemLine) {
            EXPECT_EQ(countLines(QString::fromLatin1(row.systemLine)), 1);
        }
        // The report counts the message once under the engine's id, for example -5, and not under
        // the ids of the pieces it was split into.
        EXPECT_EQ(op->report()->numberOfMessagesOfTypes({row.id}), 1u);
    }
}

TEST_F(PracticeHubTest, AbortCancelsTheKeyingSendsNothingAndIsCounted)
{
    auto op = operatorStation();
    op->transmitMessage(engineItem(-6, QStringLiteral("CQ TEST W1AW W1AW TEST")));
    // At 40 WPM 0.3 s is ten dits, while the letter C alone takes eleven, so the abort arrives
    // before the first letter is complete.
    runFor(0.3);
    ASSERT_TRUE(op->isTransmitting());
    // Message 0 is the abort. It has to take effect inside this call, since no simulated time
    // passes before the next check.
    op->transmitMessage(engineItem(0, QStringLiteral("ESC")));
    EXPECT_FALSE(op->isTransmitting());
    // Five seconds give any operation left in the queue the time to be keyed and heard.
    runFor(5);
    EXPECT_TRUE(piecesHeard().isEmpty());
    // An aborted message is not reported to the engine as ended, though the abort itself is
    // counted in the report.
    EXPECT_TRUE(link.ended.isEmpty());
    EXPECT_EQ(op->report()->numberOfMessagesOfTypes({0}), 1u);
}

TEST_F(PracticeHubTest, AMessageTheSimulatorCannotKeyIsRefusedWithTheStatusLine)
{
    auto op = operatorStation();
    op->transmitMessage(engineItem(12, QStringLiteral("HELLO")));
    // The refusal goes back through the link with both the id and the text. Exactly one line is
    // expected, and nothing may be keyed afterwards.
    EXPECT_EQ(link.refused, QStringList{QStringLiteral("Unhandled messageID 12 (HELLO)")});
    runFor(2);
    EXPECT_TRUE(piecesHeard().isEmpty());
}

TEST_F(PracticeHubTest, APartialCallIsNotCachedAndAWholeOneIsCachedAndReported)
{
    auto op = operatorStation();
    // The question mark makes the call partial. It is still keyed, but it must reach neither the
    // cache nor the report's list of sent calls.
    link.call = QStringLiteral("K1?");
    op->transmitMessage(engineItem(5, QString()));
    ASSERT_TRUE(keyedOut(op));
    EXPECT_TRUE(link.cached.isEmpty());
    link.call = QStringLiteral("K1ABC");
    op->transmitMessage(engineItem(5, QString()));
    ASSERT_TRUE(keyedOut(op));
    EXPECT_EQ(link.cached, QStringList{QStringLiteral("K1ABC@0")});
    EXPECT_EQ(op->report()->sentCallsigns(), QStringList{QStringLiteral("K1ABC")});
    // Both messages ended for the engine, including the one with the partial call. Only the
    // caching and the reporting tell them apart.
    EXPECT_EQ(link.ended.size(), 2);
}

TEST_F(PracticeHubTest, ACallCorrectedWhileItIsKeyedGoesOutCorrected)
{
    auto op = operatorStation();
    // At 20 WPM a dit lasts 0.06 s and the opening K takes nine of them, about 0.54 s. After 0.2 s
    // the last letter, the one that changes, is still far from being keyed.
    op->source()->setWpm(20);
    link.call = QStringLiteral("K1ABC");
    op->transmitMessage(engineItem(5, QString()));
    runFor(0.2);
    // The correction is only meaningful while an operation for the sent call exists, so the test
    // stops here if there is none.
    ASSERT_TRUE(op->currentSentCallOpcode());
    op->updateSentCall(QStringLiteral("K1ABD"));
    ASSERT_TRUE(keyedOut(op));
    runFor(1);
    ASSERT_EQ(piecesHeard().size(), 1);
    EXPECT_EQ(piecesHeard().first(), (Piece{100, "K1ABD"}));
    // One entry is expected. The first version of the call must not be cached, and the correction
    // must not add a second entry for the same keying.
    EXPECT_EQ(link.cached, QStringList{QStringLiteral("K1ABD@0")});
}

TEST_F(PracticeHubTest, TheRoleFollowsTheFocusAndIn2T2RTheRadiosSubmode)
{
    auto op = operatorStation();
    struct Row {
        qint64 opMode, focus, submode1, submode2, role;
    };
    // With one transmitter the focus alone decides: 0 is Run and 1 is search and pounce. With two,
    // the focus picks the radio whose submode counts. Rows three and four have the same submodes,
    // 0 and 1, and differ only in focus, so focus 1 gives search and pounce and focus 0 gives Run.
    // The last row shows that focus 1 is still Run when radio 2's submode is 0.
    const Row rows[] = {
        {PracticeEnvironment::OneTxOneRx, 0, 0, 0, PracticeRole::Run},
        {PracticeEnvironment::OneTxOneRx, 1, 0, 0, PracticeRole::SearchAndPounce},
        {PracticeEnvironment::TwoTxTwoRx, 1, 0, 1, PracticeRole::SearchAndPounce},
        {PracticeEnvironment::TwoTxTwoRx, 0, 0, 1, PracticeRole::Run},
        {PracticeEnvironment::TwoTxTwoRx, 1, 0, 0, PracticeRole::Run},
    };
    // The same station is asked in every round, so role() has to work from the current environment
    // and focus and must not keep the role it had earlier.
    for (const Row& r : rows) {
        auto& env = PracticeEnvironment::current();
        env.opMode = r.opMode;
        env.radio1Submode = r.submode1;
        env.radio2Submode = r.submode2;
        link.focus = r.focus;
        EXPECT_EQ(op->role(), r.role) << r.opMode << " focus " << r.focus;
    }
}

// ---- The report ------------------------------------------------------------------------------

TEST_F(PracticeHubTest, TheReportCountsMessagesByGroup)
{
    PracticeQsoReport report(PracticeRole::Run, 0);
    // The groups overlap. The seven counts before the last add up to 18, yet only 12 of these 19
    // entries lie outside the Others group, so some ids are counted more than once. Id 8 is listed
    // twice on purpose, because repeats count separately.
    for (qint64 id : {60, 62, 21, 7, 8, 8, 5, 22, -5, 4, 2, 50, 61, 26, -4, 12, 99, 1, 53})
        report.addTransmittedMessageID(id);
    EXPECT_EQ(report.numberOfBeginQso(), 2u);
    EXPECT_EQ(report.numberOfCallAgain(), 1u);
    EXPECT_EQ(report.numberOfAgain(), 3u);
    EXPECT_EQ(report.numberOfHisCall(), 3u);
    EXPECT_EQ(report.numberOfMyCall(), 1u);
    EXPECT_EQ(report.numberOfExchange(), 4u);
    EXPECT_EQ(report.numberOfLog(), 4u);
    // Not 60, 21, 7, 8, 5, 2, 61, 26, 4, 1, 52, 53, 10, -3: 62, 22, -5, 50, -4, 12, 99.
    EXPECT_EQ(report.numberOfOthers(), 7u);
}

TEST_F(PracticeHubTest, TheReportShowsStatisticsAndEverySentCallWhenAsked)
{
    // Both settings are needed for the full text: one adds the figures, the other the list of sent
    // calls. Without them a correctly logged QSO gives no text, as the last check shows.
    UserDefaults::standard().setBool(QStringLiteral("PracticeShowSpeedAmplitudePitch"), true);
    UserDefaults::standard().setBool(QStringLiteral("PracticeShowSentCallsigns"), true);
    auto caller = scripted(QStringLiteral("K1ABC"), 14025100, PracticeRole::SearchAndPounce);
    caller->source()->setAmplitude(0.5f);
    PracticeQsoReport report(PracticeRole::Run, 0);
    report.addSentCall(QStringLiteral("K1AB"));
    report.addSentCall(QStringLiteral("K1ABC"));
    report.addSentCall(QStringLiteral("K1ABC"));
    report.addTransmittedMessageID(5);
    report.endQSOWithCallers({});
    Exchange logged;
    logged.setCall(QStringLiteral("K1ABC"));
    const QString text = report.reportForClosestStation(*caller, 500, logged, QStringLiteral("5NN 1"), QStringLiteral("5NN 1"));
    // The amplitude 0.500 comes from the caller's source and 500.00 is the pitch passed in. The
    // sent calls close the line in the order they were added, and the repeated K1ABC is kept.
    EXPECT_EQ(text, QStringLiteral("40.00 0.500 500.00 0.00 1 0 0 0 0 1 0 0 Run K1AB K1ABC K1ABC"));
    UserDefaults::standard().setBool(QStringLiteral("PracticeShowSpeedAmplitudePitch"), false);
    UserDefaults::standard().setBool(QStringLiteral("PracticeShowSentCallsigns"), false);
    // The same report with the same arguments now gives an empty string, so the settings are read
    // when the text is made and not when the report is built.
    EXPECT_EQ(report.reportForClosestStation(*caller, 500, logged, "5NN 1", "5NN 1"), QString());
}

// ---- Judging ---------------------------------------------------------------------------------

namespace {
// Builds a QSO as the log would hand it over. The exchange being judged is number total minus
// additional: total 4 with additional 3 is the first of four, and total 4 with additional 0 is the
// last. The defaults, 1 and 0, mean a single exchange.
TransientQso loggedQso(const QString& call, quint64 total = 1, quint64 additional = 0, const QString& serial = "1")
{
    TransientQso q;
    q.mainReceiveFrequency = 14025000;
    q.receivedExchange.setCall(call);
    q.receivedExchange.setReport(QStringLiteral("599"));
    q.receivedExchange.setSerial(serial);
    q.receivedExchange.totalQSOs = total;
    q.receivedExchange.additionalQSOs = additional;
    return q;
}
} // namespace

TEST_F(PracticeHubTest, ALoggedQsoIsJudgedAgainstWhatTheCallersSent)
{
    // Counties are read from a QSO party's rules; no exchange generator, so only the calls
    // and the exchanges' places are judged here.
    if (!useRealContest("VirginiaQsoPartyOutsideVirginia", "Virginia QSO Party Outside Virginia"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    PracticeEnvironment::current().generator = nullptr;
    tuneRadios(14025000);
    struct Caller {
        const char* call;
        const char* exchange;
    };
    struct Row {
        const char* what;
        QList<Caller> callers;
        const char* logged;
        quint64 total, additional;
        const char* expected; // a prefix when it ends in "…"
        bool expandedBefore = false;
    };
    // The place in the caller's exchange list is total minus additional. With two counties, 3 - 0
    // asks for a third exchange that does not exist, and 0 - 0 asks for number zero, which is
    // refused in the same way. With four counties, 3 - 0 is the third with nothing more to come,
    // so VABOT is reported missing, whereas 4 - 3 is the first with three still to come and leaves
    // no note.
    const Row rows[] = {
        {"a call nobody sent", {}, "K9ZZZ", 1, 0, "Bad qso : No QSO sent from K9ZZZ"},
        {"another station sent the exchange", {{"K1ABC", ""}, {"K2XYZ", "5NN VAAMH"}}, "K1ABC", 1, 0,
         "Bad call: [PracticeStation]K2XYZ …"},
        {"no exchanges", {{"K1ABC", "5NN 1"}}, "K1ABC", 2, 1, "Bad qso : No exchanges sent from [PracticeStation]K1ABC…"},
        {"past the last exchange", {{"K1ABC", "5NN VAAMH/APP"}}, "K1ABC", 3, 0, "Bad exch: No such exchange: …"},
        {"a wiped exchange", {{"K1ABC", "5NN VAAMH"}}, "K1ABC", 0, 0, "Bad exch: No such exchange: …"},
        {"an empty exchange", {{"K1ABC", ""}}, "K1ABC", 1, 0, "Bad exch: No exchange received"},
        {"one QSO of a plain exchange", {{"K1ABC", "5NN VAAMH"}}, "K1ABC", 1, 0, ""},
        {"the first of four counties", {{"K1ABC", "5NN VAAMH/APP/BED/BOT"}}, "K1ABC", 4, 3, ""},
        {"the last of four counties", {{"K1ABC", "5NN VAAMH/APP/BED/BOT"}}, "K1ABC", 4, 0, ""},
        {"the last of three of four counties", {{"K1ABC", "5NN VAAMH/APP/BED/BOT"}}, "K1ABC", 3, 0,
         "Missing exch: 5NN VABOT"},
        // The caller's county line was already read as four exchanges (by an earlier look).
        {"one QSO from four counties", {{"K1ABC", "5NN VAAMH/APP/BED/BOT"}}, "K1ABC", 1, 0,
         "Missing exch: 5NN VAAPP 5NN VABED 5NN VABOT", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PracticeSpectrum::sharedInstance().reset();
        PracticeStationManager::sharedInstance().reset();
        ear.reset();
        auto op = operatorStation();
        for (const Caller& c : row.callers) {
            auto s = scripted(QString::fromLatin1(c.call), 14025100, PracticeRole::SearchAndPounce);
            s->setExchangeString(QString::fromLatin1(c.exchange));
            // The returned value is not used. The call is made for its effect on the station,
            // which then holds its county line as separate exchanges before the QSO is judged.
            if (row.expandedBefore)
                s->mostRecentExchangeInfo(true);
            // The caller has to be among the operator's callers before the closing message and the
            // judging. In the first row there are none, which gives the note that no QSO was sent.
            op->addQrzStation(s);
        }
        // The closing message is sent but no simulated time passes before the QSO is logged, so
        // the verdict must not depend on the message having been keyed to its end.
        op->transmitMessage(engineItem(-4, QStringLiteral("TU")));
        PracticeGraph graph(0, op);
        TransientQso q = loggedQso(QString::fromLatin1(row.logged), row.total, row.additional);
        // The verdict is written into the notes of the QSO passed in, so the test keeps q as a
        // variable and reads it afterwards.
        graph.logQso(q);
        // The ellipsis that marks a prefix lies outside Latin-1, so this string has to be read as
        // UTF-8. Read as Latin-1 it would turn into several other characters and the prefix test
        // below would not recognise it.
        const QString expected = QString::fromUtf8(row.expected);
        if (expected.endsWith(QStringLiteral("…")))
            EXPECT_TRUE(q.notes.startsWith(expected.chopped(1))) << q.notes.toStdString();
        else
            EXPECT_EQ(q.notes, expected);
        // The notes were empty before judging, so no separating space may be left at the front.
        EXPECT_FALSE(q.notes.startsWith(' '));
    }
}

TEST_F(PracticeHubTest, TheContestsGeneratorJudgesTheExchangeAndEverythingRightLeavesNoNote)
{
    if (!useRealContest("CQWPX", "CQ World Wide WPX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    tuneRadios(14025000);
    struct Row {
        const char* logged;
        const char* serial;
        const char* notes;
    };
    // Each row changes at most one thing against the caller's K1ABC and 599 12. A wrong serial
    // gives a note with the exchange that was really sent, and a wrong call gives a note with the
    // real call. In the last row the exchange is right and is not mentioned.
    const Row rows[] = {
        {"K1ABC", "12", ""},
        {"K1ABC", "13", "Bad exch: 599 12"},
        {"K1ABD", "12", "Bad call: K1ABC"},
    };
    for (const Row& row : rows) {
        PracticeSpectrum::sharedInstance().reset();
        PracticeStationManager::sharedInstance().reset();
        ear.reset();
        auto op = operatorStation();
        auto s = scripted(QStringLiteral("K1ABC"), 14025100, PracticeRole::SearchAndPounce);
        s->setExchangeString(QStringLiteral("599 12"));
        op->addQrzStation(s);
        op->transmitMessage(engineItem(-4, QStringLiteral("TU")));
        PracticeGraph graph(0, op);
        TransientQso q = loggedQso(QString::fromLatin1(row.logged), 1, 0, QString::fromLatin1(row.serial));
        graph.logQso(q);
        EXPECT_EQ(q.notes, QString::fromLatin1(row.notes)) << row.logged << " " << row.serial;
    }
}

// ---- Pitches and audibility -------------------------------------------------------------------

TEST_F(PracticeHubTest, AStationIsHeardAtItsOffsetFromTheReceiveFrequencyAndMutedOutsideThePassBand)
{
    UserDefaults::standard().setValue(QStringLiteral("PracticeRadioOneTransmitPitchHz"), 600);
    auto op = operatorStation();
    op->setBandpassWidth(400); // 14 024 800 .. 14 025 200
    struct Row {
        quint64 tx;
        quint64 radioMode;
        bool audible;
        double pitch;
    };
    // With the transmit pitch at 600 Hz, a station 200 Hz above the receive frequency is heard at
    // 600 - 200 = 400 in mode 3 and at 600 + 200 = 800 in mode 4. Below the receive frequency the
    // sign turns, so mode 3 gives 800. The band edges belong to the pass band: 14 025 200 is heard
    // and one hertz more is not.
    const Row rows[] = {
        {14025200, 3, true, 400}, {14025200, 4, true, 800}, {14024800, 3, true, 800},
        {14025201, 3, false, 0},  {14024799, 3, false, 0},
    };
    for (const Row& r : rows) {
        radios[0].radioMode = r.radioMode;
        PracticeSpectrum::sharedInstance().reset();
        auto s = std::make_shared<PracticeAIStation>("K1ABC", 20, 0, std::nullopt);
        s->startStation();
        s->setTxFrequency(r.tx);
        PracticeSpectrum::sharedInstance().addStations({s});
        // The graph is built anew for each row, after the radio's mode has been changed.
        PracticeGraph graph(0, op);
        graph.addStation(s);
        const auto info = graph.stationInfo().value("K1ABC");
        EXPECT_EQ(info.audible, r.audible) << r.tx;
        // An inaudible station is silenced at its own source, and an audible one must not be left
        // muted.
        EXPECT_EQ(s->source()->mute(), !r.audible) << r.tx;
        if (r.audible) {
            EXPECT_NEAR(info.heardPitch, r.pitch, 1e-9) << r.tx;
            // The offset is measured in cents from 400 Hz. A heard pitch of 400 therefore means 0
            // cents, and 800, one octave higher, means 1200.
            EXPECT_NEAR(400.0 * std::exp2(s->pitchOffsetInCents() / 1200.0), r.pitch, 1e-6) << r.tx;
        }
    }
}

TEST_F(PracticeHubTest, TheEffectFilterWidensTheRangeByItsSkirt)
{
    UserDefaults::standard().setBool(QStringLiteral("PracticeUseEffectBPF"), true);
    auto op = operatorStation();
    op->setBandpassWidth(400);
    PracticeGraph graph(0, op); // skirt 10 at build: 200 Hz more on each side
    // The setting is turned off before the station is added. The wider range has to survive this,
    // so it belongs to the graph from the time it is built.
    UserDefaults::standard().setBool(QStringLiteral("PracticeUseEffectBPF"), false);
    auto s = std::make_shared<PracticeAIStation>("K1ABC", 20, 0, std::nullopt);
    s->startStation();
    // This is 100 Hz above the plain upper edge of 14 025 200 and still inside the widened one of
    // 14 025 400, so the station is audible only because of the skirt.
    s->setTxFrequency(14025300);
    PracticeSpectrum::sharedInstance().addStations({s});
    graph.addStation(s);
    EXPECT_TRUE(graph.stationInfo().value("K1ABC").audible);
    // The range is a start and a width: 14 024 800 - 200 = 14 024 600, and 400 + 2 * 200 = 800.
    EXPECT_EQ(graph.audibleRange(), (FrequencyRange{14024600, 800}));
}

TEST_F(PracticeHubTest, PitchesAtOrBelowZeroGiveNoNaN)
{
    // 600 - 900 is -300, and the ear hears its absolute value. With the last argument true the
    // offset is subtracted, so 600 - 600 gives exactly 0 in the next line.
    EXPECT_DOUBLE_EQ(PracticeGraph::heardPitch(600, -900, false), 300);
    EXPECT_DOUBLE_EQ(PracticeGraph::heardPitch(600, 600, true), 0);
    const double zero = PracticeGraph::centsToDesiredFrequency(0, 600);
    EXPECT_FALSE(std::isnan(zero));
    // The logarithm of zero is avoided by adding one to both frequencies, which gives 1 / 601. The
    // next check shows that ordinary values are not shifted: 800 over 400 is exactly one octave,
    // while 801 over 401 would fall short of 1200.
    EXPECT_DOUBLE_EQ(zero, 1200.0 * std::log2(1.0 / 601.0));
    EXPECT_DOUBLE_EQ(PracticeGraph::centsToDesiredFrequency(800, 400), 1200);
}

TEST_F(PracticeHubTest, ReceiveOffsetStepsTwentyHertzAndTheSubReceiverIgnoresIt)
{
    auto op = operatorStation();
    PracticeGraph graph(0, op);
    graph.offsetUp();
    graph.offsetUp();
    graph.offsetUp();
    EXPECT_DOUBLE_EQ(graph.ritOffset(), 60);
    const double p = double(op->source()->pitch());
    // The cents are relative to the operator's own pitch, so raising that pitch by them has to
    // land 60 Hz higher, three steps of 20.
    EXPECT_NEAR(p * std::exp2(graph.ritCents() / 1200.0), p + 60, 1e-6);
    // Each step up writes one status line. The count is taken here, before the steps down and the
    // clearing can add more.
    EXPECT_EQ(countLines(QStringLiteral("RIT Pitch")), 3);
    graph.offsetDown();
    EXPECT_DOUBLE_EQ(graph.ritOffset(), 40);
    graph.offsetClear();
    EXPECT_DOUBLE_EQ(graph.ritOffset(), 0);

    auto& env = PracticeEnvironment::current();
    env.opMode = PracticeEnvironment::OneTxTwoRx;
    radios[0].subReceiverOn = true;
    // Graph 1 becomes the sub-receiver because the mode has one transmitter and two receivers and
    // radio 1's sub-receiver is on. Both are set before the graph is built.
    PracticeGraph sub(1, op);
    ASSERT_TRUE(sub.isSubreceiver());
    sub.offsetUp();
    EXPECT_DOUBLE_EQ(sub.ritOffset(), 0);
}

TEST_F(PracticeHubTest, RemovingAnUnknownStationIsLogged)
{
    auto op = operatorStation();
    PracticeGraph graph(0, op);
    auto s = std::make_shared<PracticeAIStation>("K1GONE", 20, 0, std::nullopt);
    // The station was never added to this graph. The removal has to pass without harm and leave
    // exactly one error line that names the call.
    graph.removeStation(s);
    EXPECT_EQ(countLines(QStringLiteral("Error: Trying to remove practice station K1GONE which doesn't exist")), 1);
}

// ---- The hub ---------------------------------------------------------------------------------

TEST_F(PracticeHubTest, TheHubKeysOnlyForRadiosWithAGraph)
{
    Practice& hub = Practice::sharedPractice();
    // The hub is a singleton that outlives each test, so it is switched off first. Enabling it
    // again then makes it start with the station created here.
    hub.setEnabled(false);
    operatorStation();
    hub.setEnabled(true);
    hub.setEnabled(true); // twice: started once
    ASSERT_TRUE(hub.practiceGraph(0));
    EXPECT_FALSE(hub.practiceGraph(1)) << "1T1R has one graph";
    // The item's radio field is 1, meaning radio 2. The hub has no graph for it and must drop the
    // message without passing it to radio 1.
    hub.transmitMessage(engineItem(-6, QStringLiteral("CQ"), 1));
    EXPECT_FALSE(hub.isTransmitting()) << "radio 2 has no graph in 1T1R";
    hub.transmitMessage(engineItem(-6, QStringLiteral("CQ"), 0));
    runFor(0.1);
    EXPECT_TRUE(hub.isTransmitting());
    hub.stopTransmitting();
    EXPECT_FALSE(hub.isTransmitting());
}

TEST_F(PracticeHubTest, TheRadiosArePlacedInTheEarsByModeAndBox)
{
    Practice& hub = Practice::sharedPractice();
    struct Row {
        const char* what;
        qint64 opMode;
        bool subOn;
        bool useSo2rSetting;
        int box;
        // The expected mute codes of the two graphs. A second value of -1 means that no second
        // graph may exist.
        int first, second;
    };
    // Code 0 is silent, 1 is centred, 2 is right and 3 is left. Two radios heard together are
    // split left and right. When the box selects one radio, that one is centred and the other
    // silenced, so box 1 gives 0 and 1. With the setting on, the same box value is ignored and the
    // split 3 and 2 returns. A sub-receiver that is off is silent but still has its graph.
    const Row rows[] = {
        {"1T1R", PracticeEnvironment::OneTxOneRx, false, false, -1, 1, -1},
        {"2T2R, no box", PracticeEnvironment::TwoTxTwoRx, false, false, -1, 3, 2},
        {"2T2R, box on radio 2", PracticeEnvironment::TwoTxTwoRx, false, false, 1, 0, 1},
        {"2T2R, box on both", PracticeEnvironment::TwoTxTwoRx, false, false, 2, 3, 2},
        {"2T2R, box on radio 1", PracticeEnvironment::TwoTxTwoRx, false, false, 0, 1, 0},
        {"2T2R, box ignored by the setting", PracticeEnvironment::TwoTxTwoRx, false, true, 1, 3, 2},
        {"1T2R, sub-receiver on", PracticeEnvironment::OneTxTwoRx, true, false, -1, 3, 2},
        {"1T2R, sub-receiver off", PracticeEnvironment::OneTxTwoRx, false, false, -1, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        hub.setEnabled(false);
        PracticeSpectrum::sharedInstance().reset();
        PracticeStationManager::sharedInstance().reset();
        ear.reset();
        PracticeEnvironment::current().opMode = r.opMode;
        radios[0].subReceiverOn = r.subOn;
        UserDefaults::standard().setBool(QStringLiteral("UseSO2RDeviceForPracticeAudioRouting"), r.useSo2rSetting);
        hub.setSo2rBoxReceiveProvider([&r] { return r.box; });
        operatorStation(0);
        // Only the mode with two transmitters needs a second operator station. With one
        // transmitter and two receivers the second graph is expected without it.
        if (r.opMode == PracticeEnvironment::TwoTxTwoRx)
            operatorStation(1);
        hub.setEnabled(true);
        ASSERT_TRUE(hub.practiceGraph(0));
        EXPECT_EQ(hub.practiceGraph(0)->muteCode(), r.first);
        if (r.second < 0) {
            EXPECT_FALSE(hub.practiceGraph(1));
        } else if (hub.practiceGraph(1)) {
            EXPECT_EQ(hub.practiceGraph(1)->muteCode(), r.second);
        } else {
            ADD_FAILURE() << "no second graph";
        }
    }
    // The provider captured a row by reference and the hub lives longer than the rows, so it has
    // to be removed before the function returns.
    hub.setSo2rBoxReceiveProvider({});
    UserDefaults::standard().setBool(QStringLiteral("UseSO2RDeviceForPracticeAudioRouting"), false);
    // The codes: pan and volume.
    PracticeGraph g(0, nullptr);
    // A graph without an operator station is enough here, since the codes only set its own pan and
    // volume. Pan runs from -1 for left to 1 for right.
    const std::tuple<int, double, double> codes[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 1}, {3, -1, 1}};
    for (const auto& [code, pan, volume] : codes) {
        g.mute(code);
        EXPECT_EQ(g.pan(), pan);
        EXPECT_EQ(g.volume(), volume);
    }
    // The loop ended with code 3, so an ignored code has to leave 3 in place.
    g.mute(4);
    EXPECT_EQ(g.muteCode(), 3) << "codes above 3 do nothing";
}

TEST_F(PracticeHubTest, PracticeEndsAfterTheSetNumberOfGoodQsos)
{
    Practice& hub = Practice::sharedPractice();
    UserDefaults::standard().setValue(QStringLiteral("PracticeStopPracticeSuccessfulQSOCount"), 5);
    struct Row {
        qint64 focus;
        double delay;
    };
    // The wait before practice ends depends on the focus: 0.5 s at focus 0 and 1.5 s at focus 1.
    for (const Row& r : {Row{0, 0.5}, Row{1, 1.5}}) {
        hub.setEnabled(false);
        PracticeSpectrum::sharedInstance().reset();
        PracticeStationManager::sharedInstance().reset();
        ear.reset();
        link.focus = r.focus;
        auto op = operatorStation();
        // Enabling the hub again starts the count from zero, which is why the second round also
        // expects 4 and then 5.
        hub.setEnabled(true);
        int cancels = 0;
        // The handler refers to a counter local to this round. It is cleared at the end of the
        // round, before the counter goes out of scope.
        hub.setCancelAllHandler([&] { ++cancels; });
        // Plays one whole QSO and returns the notes the hub wrote. An empty argument logs the
        // caller's real call, which makes a good QSO, and any other text is logged in its place.
        auto logOne = [&](const QString& logged) {
            // The call follows from the count, so four good QSOs use K1ABC to K4ABC. The bad one
            // then has K5ABC calling while K9ABC is logged, and since the count stays at 4 the
            // next good QSO uses K5ABC again.
            auto s = scripted(QStringLiteral("K%1ABC").arg(hub.successfulQsoCount() + 1), 14025100,
                              PracticeRole::SearchAndPounce);
            s->setExchangeString(QStringLiteral("599 1"));
            op->addQrzStation(s);
            op->transmitMessage(engineItem(-4, QStringLiteral("TU")));
            TransientQso q = loggedQso(logged.isEmpty() ? s->call() : logged);
            hub.logQso(q, 0);
            // The caller is taken off both the band and the operator's list, so that it cannot be
            // judged as a caller of the next QSO.
            PracticeSpectrum::sharedInstance().removeStations({s});
            op->removeQrzStation(*s);
            return q.notes;
        };
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(logOne({}), QString());
        EXPECT_TRUE(logOne(QStringLiteral("K9ABC")).startsWith("Bad call"));
        EXPECT_EQ(hub.successfulQsoCount(), 4u) << "a bad call does not count";
        logOne({});
        EXPECT_EQ(hub.successfulQsoCount(), 5u);
        // The end is checked from both sides. Practice is still on 0.01 s before the delay is up
        // and has to be off 0.01 s after it.
        SimScheduler::shared().advance(r.delay - 0.01);
        EXPECT_TRUE(hub.enabled());
        SimScheduler::shared().advance(0.02);
        EXPECT_FALSE(hub.enabled()) << r.delay;
        EXPECT_EQ(cancels, 1);
        hub.setCancelAllHandler({});
    }
    // The setting lives in the shared defaults, so the limit of 5 is taken back here.
    UserDefaults::standard().setValue(QStringLiteral("PracticeStopPracticeSuccessfulQSOCount"), 0);
}
