// The computer caller: how it answers what its runner sends, corrects its call, asks, answers
// requests to move, chooses whom to call and gives up, keyed through real Morse sources.
#include "SimulatedBandTestSupport.h"

namespace {
using SP = PracticeSearchAndPounceRole;

// Meant for stations from caller(), whose delegate is a search-and-pounce role; a scripted station
// is given none.
SP& roleOf(const SimulatedStationPtr& s)
{
    return *dynamic_cast<SP*>(s->roleDelegate());
}

class SearchAndPounceTest : public SimulatedBandTest {
protected:
    // A caller tuned to a scripted runner, after the runner's CQ: it has sent its call once.
    std::shared_ptr<PracticeAIStation> callingRunner(const std::shared_ptr<ScriptedStation>& run, quint64 lid = 0)
    {
        auto c = caller("K2CAL");
        c->setPouncerLidLevel(lid);
        c->setRxFrequency(run->txFrequency());
        c->setTxFrequency(run->txFrequency());
        // Set by hand after tuning, so the caller waits for this runner's CQ and does not look for
        // a frequency of its own.
        roleOf(c).setQsoState(SP::WAITING_TO_SEND_FIRST_CALL);
        run->say(1, "CQ TEST K1RUN");
        EXPECT_TRUE(runUntil([&] { return run->endsFrom("K2CAL").contains("K2CAL"); }, 20));
        EXPECT_EQ(roleOf(c).qsoState(), SP::WAITING_FOR_MY_CALL);
        // Stops further repeats of the call. Tests that count calls afterwards then see just those
        // that their own messages bring about.
        c->cancel("heard once");
        return c;
    }
};
} // namespace

// Both edges of each range are tried: 60 of 100 draws give the bare question mark, 35 ask for the
// number and 5 ask for a repeat.
TEST(SearchAndPounceQueries, TheTextFollowsTheDraw)
{
    EXPECT_EQ(SP::queryText(0), "?");
    EXPECT_EQ(SP::queryText(59), "?");
    EXPECT_EQ(SP::queryText(60), "NR?");
    EXPECT_EQ(SP::queryText(94), "NR?");
    EXPECT_EQ(SP::queryText(95), "AGN?");
    EXPECT_EQ(SP::queryText(99), "AGN?");
}

// The same call from the runner is followed by silence or by the exchange. Silence must bring the
// query, and a started exchange must hold it back, except for the level-2 lid.
TEST_F(SearchAndPounceTest, HisOwnCallBringsNrQueryUnlessTheExchangeStarts)
{
    struct Case {
        quint64 lid;
        bool exchange;
        bool query;
    };
    // A level-2 lid cancels only its repeats when the runner starts: it asks anyway.
    const Case cases[] = {{0, false, true}, {0, true, false}, {2, true, true}};
    int n = 0;
    for (const Case& c : cases) {
        auto run = scripted(QStringLiteral("K1RU%1").arg(QChar('A' + n++)), 14010000 + 2000 * n, 1);
        auto cal = callingRunner(run, c.lid);
        const double start = SimScheduler::shared().elapsed();
        run->say(100, "K2CAL");
        if (c.exchange)
            run->say(2, " 5NN 05");
        // The comparison relies on the order of the states: any state from this one on means that
        // the caller has recognised its call.
        ASSERT_TRUE(runUntil([&] { return roleOf(cal).qsoState() >= SP::WAITING_TO_SEND_EXCHANGE; }, 10));
        runFor(4);
        bool asked = false;
        // Looks at deliveries in any state, so a query that was started and then cut off still
        // counts as asked.
        for (const auto& item : run->heard)
            asked = asked || (item->txStation->call() == "K2CAL" && item->message->message == "NR?");
        EXPECT_EQ(asked, c.query) << "lid " << c.lid << " exchange " << c.exchange;
        if (asked && !c.exchange) {
            double at = 0;
            for (const auto& item : run->heard)
                if (item->state == PracticeMessageQueueItem::START && item->message->message == "NR?")
                    at = item->timestamp;
            // Measured from when the runner began to send, so the time needed to key the call is
            // part of the 1.5 s. The START delivery is used because END would add the length of
            // the query itself.
            EXPECT_GE(at - start, 1.5);
        }
        // Both stations leave, so the next case has the band to itself and no late message reaches
        // its runner.
        cal->goQRT();
        run->goQRT();
    }
}

TEST_F(SearchAndPounceTest, APartialCallBringsTheCallAgainAndTheSameWrongCallTwiceStopsIt)
{
    auto run = scripted("K1RUN", 14020000, 1);
    auto cal = callingRunner(run);
    // Taken after callingRunner(), so the call sent in answer to the CQ is already in the count
    // and one more must come from the partial call.
    const int calls = run->endsFrom("K2CAL").count("K2CAL");
    run->say(100, "K2?");
    ASSERT_TRUE(runUntil([&] { return run->endsFrom("K2CAL").count("K2CAL") > calls; }, 10)) << "calls again";
    EXPECT_TRUE(roleOf(cal).needsCallCorrection());
    // A near miss twice in a row: the caller corrects once, then waits.
    auto run2 = scripted("K1RUX", 14030000, 1);
    // A second caller with its own runner, since the first already has a correction pending. K2CAN
    // differs from K2CAM in the last letter alone, which makes it a near miss and not a call for
    // somebody else.
    auto cal2 = caller("K2CAM");
    cal2->setRxFrequency(run2->txFrequency());
    cal2->setTxFrequency(run2->txFrequency());
    roleOf(cal2).setQsoState(SP::WAITING_TO_SEND_FIRST_CALL);
    run2->say(1, "CQ TEST K1RUX");
    ASSERT_TRUE(runUntil([&] { return run2->endsFrom("K2CAM").contains("K2CAM"); }, 20));
    cal2->cancel("once");
    runFor(1);
    const int before = run2->endsFrom("K2CAM").count("K2CAM");
    run2->say(100, "K2CAN");
    runFor(5);
    EXPECT_EQ(run2->endsFrom("K2CAM").count("K2CAM"), before + 1) << "corrected once";
    // Repeats still waiting from the first correction would raise the count too. With them gone,
    // any further call could come only from the second wrong call.
    cal2->cancel("again");
    run2->say(100, "K2CAN");
    runFor(5);
    EXPECT_EQ(run2->endsFrom("K2CAM").count("K2CAM"), before + 1) << "the same wrong call twice: no more";
    EXPECT_FALSE(roleOf(cal2).resendingCallAllowed());
}

// Two callers are compared. The good one refuses in words that depend on what it has worked, and
// the lid draws its answer from weights. The lid's agreement must then outlast resets, because the
// move is carried out later.
TEST_F(SearchAndPounceTest, AGoodCallerAnswersDupeOrNoAndAgreedMovesSurviveResets)
{
    auto run = scripted("K1RUN", 14020000, 1);
    auto cal = caller("K2CAL");
    cal->setRxFrequency(run->txFrequency());
    cal->setTxFrequency(run->txFrequency());
    SP& role = roleOf(cal);
    // The text names no frequency, so each use is preceded by setPendingQsyFrequency(), which
    // supplies the place the runner asks for.
    auto tu = [&] {
        auto message = std::make_shared<MessageQueueItem>();
        message->messageID = 20;
        message->message = "TU QSY";
        auto item = PracticeMessageQueueItem::create(message, 1, run);
        item->state = PracticeMessageQueueItem::END;
        return item;
    };
    // Worked on 40 metres alone. The request for 7025000 is therefore a duplicate and brings DUPE,
    // while 14030000 is on 20 metres, where nothing has been worked, and brings NO.
    cal->addWorkedCall("K1RUN", 40);
    role.setPendingQsyFrequency(7025000);
    role.handleQSY(tu(), *cal, "ACK");
    role.setPendingQsyFrequency(14030000);
    role.handleQSY(tu(), *cal, "ACK");
    runFor(5);
    EXPECT_EQ(run->endsFrom("K2CAL"), (QStringList{"DUPE", "NO"}));
    // A lid draws its answer: with only "accept" weighted it says "R" and moves later.
    auto& d = UserDefaults::standard();
    // With these four weights at zero and accept at 100, the draw has one possible result and the
    // test does not depend on the random sequence.
    for (const char* key : {"PracticeQSYResponseWeightQueryQRG", "PracticeQSYResponseWeightQueryAgain",
                            "PracticeQSYResponseWeightDecline", "PracticeQSYResponseWeightNoResponse"})
        d.setInteger(key, 0);
    d.setInteger("PracticeQSYResponseWeightAccept", 100);
    auto lid = caller("K2LID");
    lid->setPouncerLidLevel(1);
    SP& lidRole = roleOf(lid);
    lidRole.setPendingQsyFrequency(7025000);
    lidRole.handleQSY(tu(), *lid, "ACK");
    EXPECT_EQ(lidRole.qsyFrequency(), std::optional<quint64>(7025000));
    // The role and the station are reset separately, since either could wipe the agreed frequency.
    lidRole.reset();
    lid->reset("more resets");
    EXPECT_EQ(lidRole.qsyFrequency(), std::optional<quint64>(7025000));
    QVariantMap info;
    // The agreed frequency comes before any search. Asking for it also moves the caller from 20 to
    // 40 metres and puts it in the state to call there, as the next two checks show.
    EXPECT_EQ(lidRole.findFrequency(*lid, info), 7025000u);
    EXPECT_EQ(lidRole.qsoState(), SP::WAITING_TO_SEND_CALL);
    EXPECT_EQ(lid->band(), 40u);
}

// The scripted station is marked as the user, which is what the setting looks for. The messages
// follow a whole QSO in order: the call, the exchange and the TU, each sent once the caller has
// reached the state that expects it.
TEST_F(SearchAndPounceTest, ACallerLeavesAfterWorkingTheOperator)
{
    UserDefaults::standard().setBool("PracticePouncerGoQRTAfterWorkingUser", true);
    auto op = scripted("W1AW", 14020000, 1, true);
    auto cal = callingRunner(op);
    op->say(100, "K2CAL");
    ASSERT_TRUE(runUntil([&] { return roleOf(cal).qsoState() == SP::WAITING_TO_SEND_EXCHANGE; }, 10));
    op->say(2, " 5NN 05");
    ASSERT_TRUE(runUntil([&] { return roleOf(cal).qsoState() == SP::WAITING_FOR_ACKNOWLEDGE; }, 15));
    // The contact is complete with this acknowledgement. The caller must both enter the runner in
    // its worked list and leave the band.
    op->say(3, "TU W1AW");
    ASSERT_TRUE(runUntil([&] { return cal->isQRT(); }, 10));
    EXPECT_TRUE(cal->hasWorkedCall("W1AW", 20));
}

TEST_F(SearchAndPounceTest, ALidsRunnerPrefixSendsTheRunnersCallBeforeTheExchange)
{
    auto& d = UserDefaults::standard();
    // All the weight is on one of the four prefixes, so the draw is certain. The query percentage
    // is zero as well, because a query in place of the exchange would leave nothing to check.
    d.setInteger("PracticePouncerExchangeLid1PrefixNoneWeight", 0);
    d.setInteger("PracticePouncerExchangeLid1PrefixCallerWeight", 0);
    d.setInteger("PracticePouncerExchangeLid1PrefixLid2Weight", 0);
    d.setInteger("PracticePouncerExchangeLid1PrefixRunnerWeight", 100);
    d.setInteger("PracticeQueryPercent", 0);
    auto run = scripted("K1RUN", 14020000, 1);
    auto cal = callingRunner(run, 1);
    cal->setExchangeString({});
    // Puts the caller where the runner's exchange is the next thing expected, and the finished
    // message is then handed to the role directly. No keying is needed, since the check reads what
    // the caller sent last.
    roleOf(cal).setQsoState(SP::WAITING_TO_SEND_EXCHANGE);
    auto message = std::make_shared<MessageQueueItem>();
    message->messageID = 2;
    message->message = " 5NN 05";
    auto item = PracticeMessageQueueItem::create(message, 1, run);
    item->state = PracticeMessageQueueItem::END;
    roleOf(cal).handleExchange(item, *cal);
    // The check ends at the bars after the runner's call, so it fixes the prefix and its place but
    // not the text that follows.
    EXPECT_TRUE(roleOf(cal).lastSentMessage()->message.startsWith("K1RUN||"));
}

// The runner answers with the caller's call and then never sends its exchange. The QSO timer,
// already running at this point, has to end the contact.
TEST_F(SearchAndPounceTest, AStalledQsoAndSilenceEachResetAfterFifteenSeconds)
{
    auto run = scripted("K1RUN", 14020000, 1);
    auto cal = callingRunner(run);
    run->say(100, "K2CAL");
    ASSERT_TRUE(runUntil([&] { return roleOf(cal).qsoState() == SP::WAITING_TO_SEND_EXCHANGE; }, 10));
    EXPECT_TRUE(roleOf(cal).qsoTimerRunning());
    runFor(16);
    EXPECT_TRUE(roleOf(cal).currentQsoCall().isEmpty()) << "the stalled QSO was given up";
    // Relies on the order of the states: anything lower comes before the caller has sent its call,
    // so it is free to look for another runner.
    EXPECT_LT(roleOf(cal).qsoState(), SP::WAITING_FOR_MY_CALL);
}

TEST_F(SearchAndPounceTest, AGoodCallerNeverTunesToARunnerItHasWorked)
{
    auto run = scripted("K1RUN", 14020000, 1);
    // The CQ has to be on the band before the callers appear, because they choose among the
    // runners that have been heard.
    run->say(1, "CQ TEST K1RUN");
    runFor(3);
    for (bool worked : {true, false}) {
        auto cal = caller(worked ? "K2WKD" : "K2NEW");
        if (worked) {
            cal->addWorkedCall("K1RUN", 20);
            // caller() has already put the station on the band before the runner could be entered
            // as worked. The state is set back and the choice made again, now with the worked list
            // filled. The new caller needs no such step: its first choice is the one checked.
            roleOf(cal).setQsoState(SP::QRV);
            cal->spinVFO();
        }
        EXPECT_EQ(roleOf(cal).qsoState(), worked ? SP::QRV : SP::WAITING_TO_SEND_FIRST_CALL) << worked;
        if (!worked)
            EXPECT_TRUE(SimulatedStation::frequencyInBandpass(cal->txFrequency(), run->rxBandPassRange()));
        cal->goQRT();
    }
}

namespace {
// A caller's choice after a runner's CQ, made from well away from the runner (so that it is not
// one of the runner's callers itself): the runner's frequency (and the state of a first call),
// or elsewhere.
bool choosesRunner(SP& role, PracticeAIStation& caller, const SimulatedStation& runner)
{
    caller.cancel("moved away");
    caller.setRxFrequency(14'060'000);
    caller.setTxFrequency(14'060'000);
    // Clears the state left by an earlier choice, so a first-call state seen below can only come
    // from this one.
    role.setQsoState(SP::QRV);
    QVariantMap info;
    const quint64 f = role.findFrequency(caller, info);
    // Both parts are needed. A frequency picked for another reason could fall within the runner's
    // passband by chance, and the state alone does not say which runner was chosen.
    return role.qsoState() == SP::WAITING_TO_SEND_FIRST_CALL
        && SimulatedStation::frequencyInBandpass(f, runner.rxBandPassRange());
}
} // namespace

TEST_F(SearchAndPounceTest, OutsideCallersTuneToOutsideRunnersOnlyAsLevelTwoLids)
{
    if (!useRealContest("ARRLDxContestInside", "ARRL International DX Contest CW Inside"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    // A set has no fixed order, so the calls are sorted to give the same station on each run. An
    // empty set gives an empty call, not an access past the end.
    auto firstOf = [](const CallSetPtr& set) {
        QStringList calls = set->asSet().values();
        std::sort(calls.begin(), calls.end());
        return calls.value(0);
    };
    const QString insideRunner = firstOf(Partials::usCallsSet()), outsideRunner = firstOf(Partials::dxCallsSet());
    // The cases rest on these two calls really being inside and outside, so this is settled before
    // any choice is judged.
    ASSERT_EQ(PracticeEnvironment::current().generator->isStationInside(insideRunner), std::optional<bool>(true));
    ASSERT_EQ(PracticeEnvironment::current().generator->isStationInside(outsideRunner), std::optional<bool>(false));
    struct Case {
        bool callerInside;
        bool runnerInside;
        quint64 lid;
        bool tunes;
    };
    // The one refused pairing is outside with outside, and level 2 alone overrides it. Wherever
    // either side is inside, a good caller tunes.
    const Case cases[] = {
        {true, false, 0, true},  {false, true, 0, true},  {true, true, 0, true},
        {false, false, 0, false}, {false, false, 1, false}, {false, false, 2, true},
    };
    for (const Case& c : cases) {
        // Each case starts on an empty band. The caller is made before the runner, so its first
        // choice cannot already have taken that runner.
        PracticeSpectrum::sharedInstance().reset();
        auto cal = caller("K2CAL", 20, c.callerInside);
        cal->setPouncerLidLevel(c.lid);
        const QString call = c.runnerInside ? insideRunner : outsideRunner;
        auto run = scripted(call, 14020000, PracticeRole::Run);
        run->say(1, "CQ TEST " + call);
        ASSERT_TRUE(runUntil([&] { return !run->isTransmitting() && PracticeSpectrum::sharedInstance().activityCount() > 1; }, 20));
        EXPECT_EQ(choosesRunner(roleOf(cal), *cal, *run), c.tunes)
            << "caller inside " << c.callerInside << ", runner inside " << c.runnerInside << ", lid " << c.lid;
    }
}

// The runner's maximum is 1, and being in a QSO raises it by one. A caller may join while fewer
// than that are there: one present is too many for an idle runner but not for a busy one, and two
// are too many for both.
TEST_F(SearchAndPounceTest, ARunnersPileUpTakesOneCallerMoreDuringAQso)
{
    struct Case {
        bool runnerInQso;
        int callersThere;
        bool tunes;
    };
    const Case cases[] = {{false, 0, true}, {false, 1, false}, {true, 1, true}, {true, 2, false}};
    for (const Case& c : cases) {
        PracticeSpectrum::sharedInstance().reset();
        auto cal = caller("K2CAL");
        auto run = scripted("K1RUN", 14020000, PracticeRole::Run);
        run->setMaximumCallers(1);
        run->qso = c.runnerInQso;
        // The callers stand 50 Hz apart, at 14020000 and 14020050, close enough to the runner to
        // count as its pile-up.
        for (int i = 0; i < c.callersThere; ++i)
            scripted(QStringLiteral("K3PU%1").arg(QChar('A' + i)), 14020000 + 50 * quint64(i), PracticeRole::SearchAndPounce);
        run->say(1, "CQ TEST K1RUN");
        ASSERT_TRUE(runUntil([&] { return !run->isTransmitting() && PracticeSpectrum::sharedInstance().activityCount() > 1; }, 20));
        EXPECT_EQ(choosesRunner(roleOf(cal), *cal, *run), c.tunes)
            << "in QSO " << c.runnerInQso << ", callers there " << c.callersThere;
    }
}

// A ratio of 100 makes the draw certain to allow a duplicate and 0 certain to refuse it, so the
// other conditions show clearly. One earlier contact can be repeated by a level-2 lid, two cannot,
// and lower levels refuse even at 100.
TEST_F(SearchAndPounceTest, OnlyALevelTwoLidCallsAWorkedRunnerAgainOnceAtTheDupeRatio)
{
    auto run = scripted("K1RUN", 14020000, PracticeRole::Run);
    run->say(1, "CQ TEST K1RUN");
    ASSERT_TRUE(runUntil([&] { return !run->isTransmitting() && PracticeSpectrum::sharedInstance().activityCount() > 1; }, 20));
    struct Case {
        quint64 lid;
        int timesWorked;
        qint64 ratio;
        bool tunes;
    };
    const Case cases[] = {{2, 0, 0, true},   {2, 1, 100, true}, {2, 1, 0, false}, {2, 2, 100, false},
                          {1, 1, 100, false}, {0, 1, 100, false}};
    for (const Case& c : cases) {
        // Built by hand and not with caller(), which would put it on the band and let it choose a
        // runner before its level and worked calls are set.
        auto fresh = std::make_shared<PracticeAIStation>(QStringLiteral("K2DU%1").arg(c.lid), 20, 0, std::nullopt);
        auto role = std::make_shared<SP>(*fresh);
        fresh->setRoleDelegate(role);
        fresh->setPouncerLidLevel(c.lid);
        // The same call on the same band is entered again on purpose: the role counts contacts and
        // does not just note that there was one.
        for (int i = 0; i < c.timesWorked; ++i)
            fresh->addWorkedCall("K1RUN", 20);
        UserDefaults::standard().setInteger("PracticeLidtype2CallersDupeRatio", c.ratio);
        EXPECT_EQ(choosesRunner(*role, *fresh, *run), c.tunes)
            << "lid " << c.lid << ", worked " << c.timesWorked << ", ratio " << c.ratio;
    }
}

TEST_F(SearchAndPounceTest, FifteenSecondsOfSilenceResetTheCallerAndSpinItAway)
{
    auto run = scripted("K1RUN", 14020000, 1);
    auto cal = callingRunner(run);
    // Two timers are told apart here. The QSO timer belongs to a contact under way, and until the
    // runner has answered there is none.
    ASSERT_TRUE(roleOf(cal).watchdogRunning());
    EXPECT_FALSE(roleOf(cal).qsoTimerRunning()) << "no exchange yet: only the silence watchdog";
    // Checks just before and just after the limit: 14 s leaves the caller waiting on the
    // frequency, and the further 1.5 s takes it past 15.
    runFor(14);
    EXPECT_EQ(roleOf(cal).qsoState(), SP::WAITING_FOR_MY_CALL) << "still waiting after 14 s";
    EXPECT_EQ(cal->txFrequency(), run->txFrequency());
    runFor(1.5);
    EXPECT_FALSE(roleOf(cal).watchdogRunning());
    EXPECT_NE(roleOf(cal).qsoState(), SP::WAITING_FOR_MY_CALL) << "reset after 15 s of silence";
    EXPECT_NE(cal->txFrequency(), run->txFrequency()) << "and spun away from the runner it heard";
    // A message heard restarts the watchdog: a caller keeps listening while the band is busy.
    cal->goQRT();
    run->goQRT();
    auto busy = scripted("K1BSY", 14030000, 1);
    auto listener = callingRunner(busy);
    // The pauses add up to 30 s, twice the limit, but none of them reaches 15 s alone. The caller
    // would be gone after the second pause if a message did not start the count again.
    for (int i = 0; i < 3; ++i) {
        runFor(10);
        busy->say(1, "CQ TEST K1BSY");
        ASSERT_TRUE(runUntil([&] { return !busy->isTransmitting(); }, 10));
    }
    EXPECT_TRUE(roleOf(listener).watchdogRunning());
    EXPECT_EQ(listener->txFrequency(), busy->txFrequency());
}
