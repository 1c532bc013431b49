// The computer runner: whom it picks from a pile-up, what it sends, how it repeats, queries,
// defends and closes down, keyed through real Morse sources rendered offline.
#include "SimulatedBandTestSupport.h"

namespace {
using Role = PracticeRunRole;

// The station must carry a run role as its delegate, as those made by runner() do. The reference
// is into the live role, so a state set through it is what the station acts on next.
Role& roleOf(const SimulatedStationPtr& s)
{
    return *dynamic_cast<Role*>(s->roleDelegate());
}

// Builds a message that counts as fully received, so a test can hand it to the role without keying
// it and waiting. The text goes into both the message and currentString, so the sent and the heard
// form agree. The role argument is the sender's, not the receiver's.
PracticeMessagePtr endItem(const SimulatedStationPtr& from, qint64 id, const QString& text, qint64 role)
{
    auto message = std::make_shared<MessageQueueItem>();
    message->messageID = id;
    message->message = text;
    auto item = PracticeMessageQueueItem::create(message, role, from);
    item->state = PracticeMessageQueueItem::END;
    item->currentString = text;
    return item;
}

class RunRoleTest : public SimulatedBandTest {};
} // namespace

// The cases sit on both sides of each limit, because a draw equal to a limit belongs to the next
// type. With p = 40, 39 gives type 0 and 40 gives type 1. With p = 0, three steps of 33 end at 99,
// so both 99 and 100 leave the type as it was.
TEST(RunRoleWinnerType, FollowsTheCallBackProbability)
{
    struct Case {
        quint64 v;
        qint64 p;
        qint64 type;
    };
    // p = 40: t = 20; p = 0: t = 33. The values above p + 3t keep the previous type (9 here).
    const Case cases[] = {{1, 40, 0},  {39, 40, 0}, {40, 40, 1}, {59, 40, 1}, {60, 40, 2},  {79, 40, 2},
                          {80, 40, 3}, {99, 40, 3}, {100, 40, 9}, {1, 0, 1},   {32, 0, 1},  {33, 0, 2},
                          {65, 0, 2},  {66, 0, 3},  {98, 0, 3},  {99, 0, 9},  {100, 0, 9}};
    for (const Case& c : cases)
        EXPECT_EQ(Role::winnerTypeFor(c.v, c.p, 9), c.type) << "v=" << c.v << " p=" << c.p;
}

// The draws probe the edges of the ranges, where an off-by-one would show: 9 and 10 give different
// words, and so do 39 and 40, and 79 and 80. A new wording has to take its share from a neighbour
// and move these edges.
TEST(RunRoleCq, TheWordsFollowTheDraw)
{
    struct Case {
        quint64 r;
        const char* text;
    };
    const Case cases[] = {{0, "CQ TEST DE K1RUN"}, {9, "CQ TEST DE K1RUN"}, {10, "CQ TEST K1RUN TEST"},
                          {20, "CQ TEST K1RUN"},    {39, "CQ TEST K1RUN"},    {40, "TEST K1RUN"},
                          {79, "TEST K1RUN"},       {80, "K1RUN TEST"},       {90, "CQ TEST K1RUN K1RUN TEST"},
                          {99, "CQ TEST K1RUN K1RUN TEST"}};
    for (const Case& c : cases)
        EXPECT_EQ(Role::cqText("K1RUN", c.r), c.text) << c.r;
}

// The pile-up is filled by hand, so the choice is tested without timing or keying. The winner type
// is set before each group because the same callers give different winners under different types.
TEST_F(RunRoleTest, PileupWinnersByType)
{
    auto run = runner("K1RUN");
    auto a = scripted("K2AAA", run->txFrequency(), 2);
    auto b = scripted("K2BBB", run->txFrequency(), 2);
    auto c = scripted("K2CCC", run->txFrequency(), 2);
    auto op = scripted("W1AW", run->txFrequency(), 2, true);
    Role& role = roleOf(run);
    // Even an unfinished entry holds an item in the END state, so the complete flag is the one
    // thing that tells finished callers from those still calling.
    auto entry = [](const SimulatedStationPtr& s, bool complete) {
        return Role::PileupEntry{endItem(s, 100, s->call(), 2), complete};
    };
    // Type 2: nobody while one of three still calls; the last to finish once all have.
    role.setPileupWinnerType(2);
    role.pileupCallers() = {entry(a, true), entry(b, true), entry(c, false)};
    EXPECT_FALSE(role.choosePileupWinner());
    // The list is changed in place through the reference the role returns, so the next choice sees
    // the same three callers with the last one now finished.
    role.pileupCallers()[2].complete = true;
    EXPECT_EQ(role.choosePileupWinner()->txStation->call(), "K2CCC");
    // Type 1: the first to finish.
    role.setPileupWinnerType(1);
    role.pileupCallers() = {entry(a, false), entry(b, true), entry(c, true)};
    EXPECT_EQ(role.choosePileupWinner()->txStation->call(), "K2BBB");
    // Type 0: the operator once everybody has finished.
    role.setPileupWinnerType(0);
    role.pileupCallers() = {entry(a, true), entry(op, true)};
    // Repeated because a choice may involve a draw. An even pick between the two callers would
    // pass twenty times in a row about once in a million.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(role.choosePileupWinner()->txStation->call(), "W1AW");
    // ... and as type 3 while the operator still calls: a finished caller or nobody yet.
    role.pileupCallers() = {entry(a, true), entry(op, false)};
    int chosen = 0;
    // A null winner means that nobody is answered yet. With even odds about 100 of the 200 tries
    // pick the finished caller, and the limits of 70 and 130 lie some four standard deviations
    // away.
    for (int i = 0; i < 200; ++i) {
        auto w = role.choosePileupWinner();
        if (w) {
            EXPECT_EQ(w->txStation->call(), "K2AAA");
            ++chosen;
        }
    }
    EXPECT_GT(chosen, 70);
    EXPECT_LT(chosen, 130);
}

// Two habits of a level-1 lid are checked: the K drawn for each CQ, and the call sent after a QSO,
// which a good runner leaves out of some of its TU messages.
TEST_F(RunRoleTest, ALidRunnerEndsItsCqWithKAboutHalfTheTimeAndEveryQsoWithItsCall)
{
    auto run = runner("K1RUN");
    run->setRunnerLidLevel(1);
    Role& role = roleOf(run);
    int withK = 0;
    for (int i = 0; i < 400; ++i) {
        // Each reset with true makes the role send a fresh CQ, so one pass is one draw of the
        // ending. No time runs in this loop; the text is read from what was sent, not from what
        // was heard.
        role.reset(true);
        withK += role.lastSentMessages().first()->message.endsWith(" K") ? 1 : 0;
    }
    EXPECT_GT(withK, 160);
    EXPECT_LT(withK, 240);
    auto a = scripted("K2AAA", run->txFrequency(), 2);
    // Drops the CQ left over from the loop. Otherwise it could be the first complete message the
    // caller hears, and the check on first() would look at the wrong text.
    run->cancel("test");
    role.setQsoState(Role::WAITING_FOR_EXCHANGE);
    role.handleMessageExchange(endItem(a, 2, "5NN 05", 2), *run);
    ASSERT_TRUE(runUntil([&] { return !a->endsFrom("K1RUN").isEmpty(); }, 10));
    EXPECT_EQ(a->endsFrom("K1RUN").first(), "TU K1RUN");
}

TEST_F(RunRoleTest, AGoodRunnerIdentifiesWithinItsLimitAcrossQsos)
{
    auto run = runner("K1RUN");
    run->setRunnerLidLevel(0);
    Role& role = roleOf(run);
    auto a = scripted("K2AAA", run->txFrequency(), 2);
    int withCall = 0;
    for (int qso = 0; qso < 30; ++qso) {
        // Checked before each QSO, so a limit that is passed stops the test at the QSO where it
        // happens. The role is never made anew in this loop, which lets the count carry over.
        ASSERT_LE(role.qsosWithoutID(), 5u);
        run->cancel("next");
        // The list of heard messages keeps growing, so each round waits for one more than it had
        // and then reads the last.
        const int before = a->endsFrom("K1RUN").size();
        role.setQsoState(Role::WAITING_FOR_EXCHANGE);
        role.handleMessageExchange(endItem(a, 2, "5NN 05", 2), *run);
        ASSERT_TRUE(runUntil([&] { return a->endsFrom("K1RUN").size() > before; }, 10));
        const QString tu = a->endsFrom("K1RUN").last();
        ASSERT_TRUE(tu.startsWith("TU")) << qPrintable(tu);
        withCall += tu == "TU K1RUN" ? 1 : 0;
    }
    // The count and its limit live across the per-QSO resets: the call comes every 2 to 6 QSOs.
    EXPECT_GE(withCall, 5);
    // In 30 QSOs a call at every 6th makes 5 and a call at every 2nd makes 15, which are the two
    // bounds.
    EXPECT_LE(withCall, 15);
}

TEST_F(RunRoleTest, ACallerThatStartsCutsTheCqAtItsNextGap)
{
    auto run = runner("K1RUN");
    // Half the speed that runner() sets, so the CQ lasts long enough for the caller to start in
    // the middle of it.
    run->source()->setWpm(20);
    auto a = scripted("K2AAA", run->txFrequency(), 2);
    // Waits for any delivery, not for a complete message: the caller has to begin while the CQ is
    // still being sent.
    ASSERT_TRUE(runUntil([&] { return !a->heard.isEmpty(); }, 10)) << "the CQ starts";
    a->say(100, "K2AAA");
    runFor(8);
    for (const auto& item : a->heard)
        EXPECT_FALSE(item->state == PracticeMessageQueueItem::END && PracticeMessageDecoder::messageIsCQ(*item))
            << "the CQ was cut: " << qPrintable(item->description());
    // The runner answered the call with the call and its exchange.
    EXPECT_EQ(roleOf(run).currentQsoCall(), "K2AAA");
}

TEST_F(RunRoleTest, TheFourthAgainIsRepeatedAndTheFifthGetsNilOrSri)
{
    auto run = runner("K1RUN");
    auto a = scripted("K2AAA", run->txFrequency(), 2);
    ASSERT_TRUE(runUntil([&] { return !a->endsFrom("K1RUN").isEmpty(); }));
    a->say(100, "K2AAA");
    ASSERT_TRUE(runUntil([&] { return roleOf(run).qsoState() == Role::WAITING_FOR_EXCHANGE; }));
    // Three complete messages are the CQ, the caller's call and the exchange. The call and the
    // exchange go out as separate messages, which is why the count of calls below works.
    ASSERT_TRUE(runUntil([&] { return a->endsFrom("K1RUN").size() >= 3; }));
    for (int i = 1; i <= 5; ++i) {
        const int before = a->endsFrom("K1RUN").size();
        a->say(7, "AGN");
        ASSERT_TRUE(runUntil([&] { return a->endsFrom("K1RUN").size() > before; }, 15)) << i;
        // The wait above ends with the first message of the answer. These seconds let the exchange
        // behind it finish, so it is not taken for the answer to the next AGN.
        runFor(3);
        if (i < 5)
            EXPECT_EQ(roleOf(run).numAgainsSeen(), quint64(i));
    }
    const QStringList said = a->endsFrom("K1RUN");
    EXPECT_TRUE(said.contains("NIL") || said.contains("SRI")) << qPrintable(said.join(" | "));
    EXPECT_EQ(said.count("K2AAA"), 5) << "the call and exchange: once, and after each of four AGNs";
}

TEST_F(RunRoleTest, AQuotaOfThreeEndsWithTheClosingMessageAndTheRunnerLeaves)
{
    if (!useRealContest("CQWW", "CQ World Wide DX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    UserDefaults::standard().setInteger("PracticeRunnerQSOsBeforeQRT", 3);
    auto run = runner("K1RUN");
    auto a = scripted("K2AAA", run->txFrequency(), 2);
    for (int qso = 1; qso <= 3; ++qso) {
        // Counts all complete messages so far, not just CQs. In the first round it is 0, and the
        // three awaited below are the CQ, the call and the exchange. In later rounds the first of
        // the three can be the TU that ends the QSO before.
        const int cqs = a->endsFrom("K1RUN").size();
        ASSERT_TRUE(runUntil([&] { return a->endsFrom("K1RUN").size() > cqs; })) << qso;
        a->say(100, "K2AAA");
        ASSERT_TRUE(runUntil([&] { return a->endsFrom("K1RUN").size() >= cqs + 3; })) << "call and exchange " << qso;
        a->say(2, "5NN 05");
        ASSERT_TRUE(runUntil([&] { return roleOf(run).totalQSOs() == quint64(qso); }));
    }
    ASSERT_TRUE(runUntil([&] { return run->isQRT(); }, 30));
    const QStringList said = a->endsFrom("K1RUN");
    EXPECT_EQ(said.last(), "QRT TU QRT K1RUN");
    EXPECT_FALSE(PracticeSpectrum::sharedInstance().allStationsByCall().contains("K1RUN"));
}

TEST_F(RunRoleTest, TwelveSecondsOfSilenceBringANewCq)
{
    if (!useRealContest("CQWW", "CQ World Wide DX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    auto run = runner("K1RUN");
    auto a = scripted("K2AAA", run->txFrequency(), 2);
    ASSERT_TRUE(runUntil([&] { return !a->endsFrom("K1RUN").isEmpty(); }));
    a->say(100, "K2AAA");
    ASSERT_TRUE(runUntil([&] { return roleOf(run).qsoState() == Role::WAITING_FOR_EXCHANGE; }));
    ASSERT_TRUE(runUntil([&] { return a->endsFrom("K1RUN").size() >= 3; }));
    // The two runs bracket the limit: 11.5 s is still short of 12 and 12.5 s is past it. The half
    // second on each side is wider than the tenth of a second in which runUntil() steps.
    runFor(11.5);
    EXPECT_EQ(roleOf(run).qsoState(), Role::WAITING_FOR_EXCHANGE);
    runFor(1.0);
    EXPECT_EQ(roleOf(run).qsoState(), Role::WAITING_FOR_CALLER);
    EXPECT_TRUE(roleOf(run).currentQsoCall().isEmpty());
}

TEST_F(RunRoleTest, ADefendMovesTheRunner)
{
    auto run = runner("K1RUN");
    const quint64 before = run->txFrequency();
    auto other = scripted("K3DEF", before, 1);
    // The runner finishes a CQ first, so it is already using the frequency when the other station
    // claims it.
    ASSERT_TRUE(runUntil([&] { return !other->endsFrom("K1RUN").isEmpty(); }));
    other->say(10, "QRL");
    ASSERT_TRUE(runUntil([&] { return run->txFrequency() != before; }, 10));
    runFor(1);
    EXPECT_EQ(roleOf(run).qsoState(), Role::WAITING_FOR_CALLER);
}

TEST_F(RunRoleTest, ThePartialExchangeAnswerDropsTheReportExceptForALid)
{
    auto run = runner("K1RUN");
    auto a = scripted("K2AAA", run->txFrequency(), 2);
    Role& role = roleOf(run);
    for (auto [lid, expected] : {std::pair<quint64, const char*>{0, "123"}, {1, "5NN 123"}}) {
        // Stops what the runner is still sending, so the next message to end is the answer to this
        // round's query.
        run->cancel("test");
        run->setRunnerLidLevel(lid);
        run->setExchangeString("5NN 123");
        role.setQsoState(Role::WAITING_FOR_EXCHANGE);
        const int before = a->endsFrom("K1RUN").size();
        // Sent through the spectrum and not straight into the role, so the band's own delivery
        // brings the query to the runner.
        PracticeSpectrum::sharedInstance().sendMessage(endItem(a, 8, "NR?", 2));
        ASSERT_TRUE(runUntil([&] { return a->endsFrom("K1RUN").size() > before; }, 10));
        EXPECT_EQ(a->endsFrom("K1RUN").last(), expected);
    }
}
