// The band activity store: its registry and settings, the update loop on the band's queue,
// matching, aging, the radio markers, peers' entries and worked QSOs, over a real log.
#include "BandMapFixture.h"

#include <QFile>
#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <thread>

#include "bandmap/BandActivityStore.h"
#include "log/TimeTracker.h"
#include "model/Bands.h"
#include "net/ActivityNetwork.h"
#include "platform/NotificationCenter.h"
#include "support/DiagnosticCapture.h"

namespace {

// Works on the 20 m store. Additions and removals wait in the store until a cycle runs, so a test
// makes its changes, calls cycle(store) and then looks at the published set. Clearing and the
// radio markers also act outside a cycle.
class ActivityStoreTest : public BandMapFixture {
protected:
    void SetUp() override
    {
        BandMapFixture::SetUp();
        // The network object is shared by the tests, and entries sent in an earlier one would
        // spoil the counts of sent messages.
        ActivityNetwork::shared().clear();
        store = ActivityController::controllerForBandNumber(20);
    }
    // Undoes SetUp in reverse. The keyer provider is dropped as well, because a test installs one
    // that refers to its own local variable.
    void TearDown() override
    {
        CwPlayState::setProvider(nullptr);
        ActivityNetwork::shared().clear();
        BandMapFixture::TearDown();
    }
    // The published set in its own order, lowest receive frequency first.
    QStringList published() const { return callsOf(store->activitySet()); }
    void post(const QString& name, const QVariantMap& info)
    {
        NotificationCenter::defaultCenter().post(name, nullptr, info);
    }
    // Reports a frequency the way a radio does, with the band worked out from it. Radios count
    // from 0, so 1 is the second radio.
    void mainReport(quint64 hz, int radio = 0)
    {
        post(QStringLiteral("RadioMainReceiveFrequencyDidChangeNotification"),
             {{"WhichRadio", radio}, {"RadioNewBand", Bands::bandForFrequency(hz)}, {"RadioFrequency", hz}});
    }

    // Held by the registry and not owned here; the same band number gives the same pointer again.
    ActivityController* store = nullptr;
};

} // namespace

TEST_F(ActivityStoreTest, OneStorePerBandWithItsNamedQueueAndTheSettingsRegistered)
{
    EXPECT_EQ(ActivityController::controllerForBandNumber(20), store);
    EXPECT_EQ(store->queueLabel(), QStringLiteral("20m Activity Processing Queue"));
    ActivityController* forty = ActivityController::controllerForBandNumber(40);
    // Left open by the store's description, pinned here: band-table order, lowest band first.
    const QList<ActivityController*> all = ActivityController::allControllers();
    EXPECT_LT(all.indexOf(forty), all.indexOf(store));

    const QVariantMap own = PreferencesActivities::defaults();
    EXPECT_EQ(own.size(), 8);
    // These settings are shared by the bands and registered under their plain names.
    const struct {
        const char* key;
        QVariant value;
    } keys[] = {
        {"ActivityAgeThreshold", 60},         {"ActivityUpdateInterval", 1.0},
        {"FrequencyMatchingTolerance", 200},  {"RemoveOldActivitiesNearNew", true},
        {"ClearCreatesActivity", false},      {"CreateActivityClearsQSOEntry", true},
        {"ClearRemovesNearbyActivities", true}, {"MyBuddyCalls", QStringList()},
    };
    for (const auto& k : keys)
        EXPECT_EQ(settings().value(QLatin1String(k.key)), k.value) << k.key;
    // The buddy list starts empty: no call is named for it.
    EXPECT_TRUE(settings().value(QStringLiteral("MyBuddyCalls")).toStringList().isEmpty());

    // The settings a band has for itself carry the band's name and a space in front, as in "20m
    // ActivityFilterChoice".
    const QVariantMap perBand = ActivityController::defaults();
    EXPECT_EQ(perBand.size(), 60);
    EXPECT_FALSE(perBand.contains(QStringLiteral("FrequencyMatchingTolerance"))) << "registered once";
    EXPECT_EQ(settings().string(QStringLiteral("20m ActivityFilterChoice")), QStringLiteral("Needed QSOs"));
    EXPECT_EQ(settings().string(QStringLiteral("6cm ActivityModeFilterChoice")), QStringLiteral("All Modes"));
    EXPECT_FALSE(settings().boolean(QStringLiteral("160m ActivityWindowVisibility")));
    EXPECT_EQ(ActivityController::preferenceKeyForBase(QStringLiteral("ActivityFilterChoice"), QStringLiteral("20m")),
              QStringLiteral("20m ActivityFilterChoice"));
}

TEST_F(ActivityStoreTest, CyclesRunAtLeastHalfASecondApartAndNoneStartsWhileTheKeyerPlays)
{
    // The cycles need a stable log, or the spot added below would be discarded.
    ASSERT_TRUE(openLog());
    settings().setDouble(QStringLiteral("ActivityUpdateInterval"), 0.2);
    QSignalSpy cycles(store, &ActivityController::published);
    // A cycle works on the band's queue, so the queue is waited for first and drain() follows;
    // only then is the count of published signals read.
    auto settle = [this] {
        store->waitForQueue();
        drain();
    };
    store->startUpdateLoop();
    store->startUpdateLoop(); // one loop per band
    settle();
    EXPECT_EQ(cycles.count(), 1);
    // 0.4 s is past the configured 0.2 s but short of the 0.5 s minimum. The next 0.1 s completes
    // it.
    clock.advance(0.4);
    settle();
    EXPECT_EQ(cycles.count(), 1) << "0.2 s is taken as 0.5 s";
    clock.advance(0.1);
    settle();
    EXPECT_EQ(cycles.count(), 2);

    bool playing = true;
    // The lambda reads the local flag by reference, so changing playing below takes effect at
    // once.
    CwPlayState::setProvider([&playing] { return playing; });
    store->addActivity(spot(QStringLiteral("K5ABC"), 14'025'000));
    // Three times the minimum interval passes with the keyer playing. The cycles are skipped,
    // while the spot stays pending.
    clock.advance(1.5);
    settle();
    EXPECT_EQ(cycles.count(), 2) << "no cycle while the keyer plays";
    EXPECT_TRUE(published().isEmpty());
    EXPECT_GE(clock.activeTimerCount(), 1) << "the loop re-arms";
    playing = false;
    // One interval after the keyer stops, the waiting spot is published; the skipped cycles are
    // not made up for.
    clock.advance(0.5);
    settle();
    EXPECT_EQ(cycles.count(), 3);
    EXPECT_EQ(published(), QStringList{"K5ABC"});
}

TEST_F(ActivityStoreTest, ANewerReportReplacesTheSameCallAndModeAndNeighboursGo)
{
    ASSERT_TRUE(openLog());
    store->addActivity(spot(QStringLiteral("K5ABC"), 14'025'000));
    cycle(store);
    clock.advance(60);
    // Call and mode together identify an entry. The CW spot replaces the one at 14,025.0 kHz,
    // while the SSB spot becomes an entry of its own.
    store->addActivity(spot(QStringLiteral("K5ABC"), 14'026'000));
    store->addActivity(spot(QStringLiteral("K5ABC"), 14'028'000, QStringLiteral("SSB")));
    cycle(store);
    const QList<Activity> set = store->activitySet();
    ASSERT_EQ(callsOf(set), (QStringList{"K5ABC", "K5ABC/SSB"}));
    EXPECT_EQ(set.first().mainReceiveFrequency, 14'026'000u);
    EXPECT_EQ(set.first().timeStamp, clock.now());

    // Tolerance 200 Hz: a new spot at 14,025.0 kHz removes the station at 14,025.2, not 14,025.3.
    store->addActivity(spot(QStringLiteral("W1AW"), 14'025'200));
    store->addActivity(spot(QStringLiteral("N2XX"), 14'025'300));
    cycle(store);
    store->addActivity(spot(QStringLiteral("DL1ABC"), 14'025'000));
    cycle(store);
    EXPECT_EQ(published(), (QStringList{"DL1ABC", "N2XX", "K5ABC", "K5ABC/SSB"}));

    // Without the setting, neighbours stay.
    settings().setBool(QStringLiteral("RemoveOldActivitiesNearNew"), false);
    // 50 Hz from N2XX, so with the setting on this spot would have removed it.
    store->addActivity(spot(QStringLiteral("OH2BH"), 14'025'250));
    cycle(store);
    EXPECT_EQ(published(), (QStringList{"DL1ABC", "OH2BH", "N2XX", "K5ABC", "K5ABC/SSB"}));

    // A removal and an addition of the same entry made together leave the new one.
    Activity moved = spot(QStringLiteral("OH2BH"), 14'027'000);
    // The removal is applied before the addition. In the other order it would take out the new
    // entry too, since both have the same call and mode.
    store->removeActivitiesAddActivity({spot(QStringLiteral("OH2BH"), 14'025'250)}, moved);
    cycle(store);
    EXPECT_EQ(store->activityForCall(QStringLiteral("OH2BH"))->mainReceiveFrequency, 14'027'000u);
}

TEST_F(ActivityStoreTest, EntriesNearAFrequencyIncludeBothEndsAndNeverTheRadiosMarkers)
{
    ASSERT_TRUE(openLog());
    // The four spots lie within 401 Hz and would otherwise remove one another as they are added.
    settings().setBool(QStringLiteral("RemoveOldActivitiesNearNew"), false);
    for (const Activity& a : {spot("LOW", 14'024'800), spot("EDGE", 14'025'200), spot("FAR", 14'025'201),
                              spot("NOSOURCE", 14'025'100, "CW", "")})
        store->addActivity(a);
    // These two stores test the outer ends of the frequency range, at 1.8 MHz and 1.3 GHz.
    ActivityController* top = ActivityController::controllerForBandNumber(160);
    top->addActivity(spot("TOPBAND", 1'800'100));
    ActivityController* micro = ActivityController::controllerForBandNumber(1200);
    micro->addActivity(spot("MICRO", 1'299'999'950));
    cycle(store);
    cycle(top);
    cycle(micro);
    // Puts the receiver's marker in the middle of the window, where a search that did not leave it
    // out would return it.
    store->updateMainReceiverActivity(14'025'000);

    // A window runs from hz - tolerance to hz + tolerance, ends included: 14,025,201 with 1 Hz
    // covers 14,025,200 to 14,025,202 and finds EDGE and FAR. One that passes an outer limit finds
    // nothing at all: 1,800,100 - 101 = 1,799,999 misses TOPBAND, although that entry lies inside.
    // The same holds for 100 - 200, which would fall below zero.
    const struct {
        const char* what;
        ActivityController* c;
        quint64 hz;
        qint64 tolerance;
        QStringList calls;
    } cases[] = {
        {"both ends included, the marker left out", store, 14'025'000, 200, {"LOW", "NOSOURCE", "EDGE"}},
        {"a narrow window", store, 14'025'150, 50, {"NOSOURCE", "EDGE"}},
        {"a tolerance of 1 Hz", store, 14'025'201, 1, {"EDGE", "FAR"}},
        {"no tolerance", store, 14'025'000, 0, {}},
        {"a negative tolerance", store, 14'025'000, -200, {}},
        {"the window at the bottom of 160 m", top, 1'800'100, 100, {"TOPBAND"}},
        {"the window reaching below 1.8 MHz", top, 1'800'100, 101, {}},
        {"the window at 1.3 GHz", micro, 1'299'999'950, 50, {"MICRO"}},
        {"the window reaching above 1.3 GHz", micro, 1'299'999'950, 51, {}},
        {"a frequency below the tolerance", store, 100, 200, {}},
        {"a frequency of zero", store, 0, 200, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(callsOf(c.c->activitiesNearFrequency(c.hz, c.tolerance)), c.calls) << c.what;
    // The setting's tolerance when none is given; 0 finds nothing.
    EXPECT_EQ(callsOf(store->activitiesNearFrequency(14'025'000)), (QStringList{"LOW", "NOSOURCE", "EDGE"}));
    // A tolerance of 0 from the setting acts like a 0 passed in and does not fall back to a
    // default.
    settings().setInteger(QStringLiteral("FrequencyMatchingTolerance"), 0);
    EXPECT_TRUE(store->activitiesNearFrequency(14'025'000).isEmpty());
}

TEST_F(ActivityStoreTest, TheOperatingPositionAsksTheBandsStores)
{
    ASSERT_TRUE(openLog());
    store->addActivity(spot(QStringLiteral("9A1A"), 14'030'100));
    cycle(store);
    BandActivityStore& shared = BandActivityStore::shared();
    // The shared object picks the store by the band of the frequency, so the caller names no band.
    EXPECT_EQ(callsOf(shared.activitiesNearFrequency(14'030'000, 200)), QStringList{"9A1A"});
    EXPECT_TRUE(shared.activitiesNearFrequency(7'030'000, 200).isEmpty()) << "no 40 m store yet";

    // A QSO left behind is an entry reported by its operator.
    TransientQso q;
    q.operatorCall = QStringLiteral("K1OP");
    q.receivedExchange.setCall(QStringLiteral("DL1ABC"));
    // The receive and transmit frequencies differ, so the check below shows that the transmit
    // frequency was carried over by itself.
    q.mainReceiveFrequency = 14'025'300;
    q.setTransmitFrequency(14'025'500);
    q.timeStamp = clock.now();
    shared.createActivityWithQso(q);
    cycle(store);
    const std::optional<Activity> a = store->activityForCall(QStringLiteral("DL1ABC"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->sourceCall, QStringLiteral("K1OP"));
    EXPECT_EQ(a->transmitFrequency(), 14'025'500u);
}

TEST_F(ActivityStoreTest, SkimmerSpotsLiveTenMinutesOthersTheThreshold)
{
    ASSERT_TRUE(openLog());
    // A source call ending in -# marks the spot as a skimmer's, which limits its life to ten
    // minutes.
    store->addActivity(spot(QStringLiteral("K5ABC"), 14'020'000, "CW", QStringLiteral("DL1ABC-#")));
    store->addActivity(spot(QStringLiteral("W1AW"), 14'030'000));
    Activity future = spot(QStringLiteral("N2XX"), 14'040'000);
    // Two minutes ahead of the clock, so this spot reaches any age two minutes later than the
    // other two.
    future.timeStamp = clock.now().addSecs(120);
    EXPECT_EQ(future.age(), 0) << "a time stamp in the future has age 0";
    store->addActivity(future);
    cycle(store);
    EXPECT_EQ(published(), (QStringList{"K5ABC", "W1AW", "N2XX"}));
    // One second short of ten minutes; the next step lands exactly on the limit, and an entry goes
    // as soon as its age equals it.
    clock.advance(9 * 60 + 59);
    cycle(store);
    EXPECT_EQ(published(), (QStringList{"K5ABC", "W1AW", "N2XX"}));
    clock.advance(1);
    cycle(store);
    EXPECT_EQ(published(), (QStringList{"W1AW", "N2XX"})) << "the skimmer spot at 10 minutes";
    // The clock is now 60 minutes on, so W1AW is at the threshold while N2XX is only 58 minutes
    // old.
    clock.advance(50 * 60);
    cycle(store);
    EXPECT_EQ(published(), QStringList{"N2XX"}) << "the human spot at 60 minutes";
    clock.advance(2 * 60);
    cycle(store);
    EXPECT_TRUE(published().isEmpty()) << "the future spot once old enough";

    // With a threshold below ten minutes the skimmer spot gets no longer life than the others: the
    // shorter limit counts.
    settings().setInteger(QStringLiteral("ActivityAgeThreshold"), 5);
    store->addActivity(spot(QStringLiteral("K5ABC"), 14'020'000, "CW", QStringLiteral("DL1ABC-#")));
    store->addActivity(spot(QStringLiteral("W1AW"), 14'030'000));
    cycle(store);
    clock.advance(4 * 60 + 59);
    cycle(store);
    EXPECT_EQ(published().size(), 2);
    clock.advance(1);
    cycle(store);
    EXPECT_TRUE(published().isEmpty()) << "a threshold of 5 removes both at 5 minutes";
}

TEST_F(ActivityStoreTest, WithoutAStableLogPendingAdditionsAreDiscarded)
{
    ASSERT_TRUE(openLog());
    store->addActivity(spot(QStringLiteral("W1AW"), 14'030'000));
    cycle(store);
    LogEnvironment env;
    env.rulesFactory = &LogContestRules::fromCatalogue;
    Log unopened(env); // not stable until a file is opened
    // The cast gives both entries of the list the same type, Log*.
    for (Log* current : {static_cast<Log*>(nullptr), &unopened}) {
        ActivityController::environment().currentLog = [current] { return current; };
        // Each round queues an addition and a removal. Without a stable log neither shows in the
        // published set, but the addition is dropped while the removal is kept.
        store->addActivity(spot(QStringLiteral("K5ABC"), 14'020'000));
        store->removeActivity(spot(QStringLiteral("W1AW"), 14'030'000));
        cycle(store);
        EXPECT_EQ(published(), QStringList{"W1AW"}) << (current ? "an unstable log" : "no log");
    }
    // Back with a stable log: the addition is gone, the removal waited.
    ASSERT_TRUE(openLog(QStringLiteral("CQ World Wide DX Contest SSB")));
    // Must replace the lambda from the loop, which still returns the unopened log.
    ActivityController::environment().currentLog = [this] { return log.get(); };
    cycle(store);
    EXPECT_TRUE(published().isEmpty());
}

TEST_F(ActivityStoreTest, TheRadioMarkersFollowTheReportsOfTheirBand)
{
    ASSERT_TRUE(openLog());
    settings().setInteger(QStringLiteral("RadioConfiguration"), 1);
    ActivityController::environment().transmitRadioModeName = [] { return QStringLiteral("CW"); };
    // Three reports before one cycle leave a single marker, at the last frequency.
    for (quint64 hz : {14'002'000ULL, 14'010'000ULL, 14'012'000ULL})
        mainReport(hz);
    cycle(store);
    QList<Activity> set = store->activitySet();
    ASSERT_EQ(callsOf(set), QStringList{"<rx>"});
    EXPECT_EQ(set.first().mainReceiveFrequency, 14'012'000u);
    EXPECT_EQ(set.first().sourceCall, QStringLiteral("radio"));
    EXPECT_TRUE(set.first().spottedByMe);

    // Radio 2's reports move it only in 2T2R.
    const struct {
        int configuration;
        quint64 expected;
    } configs[] = {{1, 14'012'000}, {2, 14'012'000}, {0, 14'020'000}};
    // Each round ends with a report from the first radio that puts the marker back at 14,012 kHz,
    // so the cases do not affect one another and the later check finds that value.
    for (const auto& c : configs) {
        settings().setInteger(QStringLiteral("RadioConfiguration"), c.configuration);
        mainReport(14'020'000, 1);
        EXPECT_EQ(store->mainReceiverActivity()->mainReceiveFrequency, c.expected) << c.configuration;
        mainReport(14'012'000, 0);
    }

    // A mode report changes the marker's mode; the published set still finds it.
    post(QStringLiteral("RadioModeDidChangeNotification"), {{"RadioNewBand", 20}, {"RadioMode", 1}, {"WhichRadio", 0}});
    const std::optional<Activity> rx = store->activityForCall(QStringLiteral("<rx>"));
    ASSERT_TRUE(rx);
    EXPECT_NE(rx->mode(), QStringLiteral("CW"));
    EXPECT_EQ(store->mainReceiverActivity()->mode(), rx->mode());
    EXPECT_EQ(store->activitySet().size(), 1);
    cycle(store);
    EXPECT_EQ(callsOf(store->activitySet()).size(), 1);

    // A report for another band changes nothing and says so.
    {
        DiagnosticCapture diagnostics;
        // Called directly, because mainReport() would name 40 m as the band of this frequency.
        store->updateMainReceiverActivity(7'010'000);
        EXPECT_TRUE(diagnostics.contains(QStringLiteral("updateMainReceiverActivity: called for wrong band")));
    }
    EXPECT_EQ(store->mainReceiverActivity()->mainReceiveFrequency, 14'012'000u);

    // The sub receiver has its own marker, from either radio.
    post(QStringLiteral("RadioSubReceiveFrequencyDidChangeNotification"),
         {{"WhichRadio", 1}, {"RadioNewBand", 20}, {"RadioFrequency", 14'015'000}});
    cycle(store);
    EXPECT_EQ(callsOf(store->activitySet()).size(), 2);

    // A transmit band change takes the markers off the old band at the next cycle.
    post(QStringLiteral("RadioTransmitFrequencyDidChangeNotification"),
         {{"WhichRadio", 0}, {"RadioOldBand", 20}, {"RadioNewBand", 40}, {"RadioFrequency", 7'010'000}});
    cycle(store);
    EXPECT_TRUE(store->activitySet().isEmpty());
    EXPECT_FALSE(store->mainReceiverActivity());
}

TEST_F(ActivityStoreTest, TuningOntoASpotSelectsItsRow)
{
    ASSERT_TRUE(openLog());
    auto* view = new RecordingView;
    ActivityController::environment().makeView = [view](ActivityController&) { return view; };
    // The view has to exist before the receiver is tuned, since the row is selected in it.
    store->view();
    store->addActivity(spot(QStringLiteral("K5ABC"), 14'025'100));
    cycle(store);
    // The spot is 100 Hz away, inside the tolerance of 200 Hz.
    store->updateMainReceiverActivity(14'025'000);
    ASSERT_EQ(view->selected.size(), 1);
    EXPECT_EQ(view->selected.first().receivedExchange.call(), QStringLiteral("K5ABC"));
    store->updateMainReceiverActivity(14'030'000);
    EXPECT_EQ(view->selected.size(), 1) << "nothing near: the selection is only cleared";
    // Each of the two tunings clears the selection first, whether or not a row is selected after
    // it.
    EXPECT_EQ(view->deselections, 2);
}

TEST_F(ActivityStoreTest, APeersChangeReplacesTheCallNearItsNewFrequencyAndIsNotSentBack)
{
    ASSERT_TRUE(openLog());
    // With the general removal of neighbours off, what disappears below is due to the peer's
    // change alone.
    settings().setBool(QStringLiteral("RemoveOldActivitiesNearNew"), false);
    store->addActivity(spot(QStringLiteral("K5ABC"), 14'025'000));
    store->addActivity(spot(QStringLiteral("K5ABC"), 14'200'100, QStringLiteral("SSB")));
    store->addActivity(spot(QStringLiteral("K5ABC"), 14'300'000, QStringLiteral("FM")));
    cycle(store);
    // The new frequency is 100 Hz from the SSB entry and 100 kHz from the FM one. The old CW entry
    // is replaced through its call and mode, however far it moved.
    store->remoteChangeActivity(spot(QStringLiteral("K5ABC"), 14'200'000, QStringLiteral("CW")));
    cycle(store);
    // The CW entry moved, the SSB one near the new frequency went, the FM one far away stayed.
    EXPECT_EQ(published(), (QStringList{"K5ABC", "K5ABC/FM"}));
    EXPECT_EQ(store->activityForCall(QStringLiteral("K5ABC"))->mainReceiveFrequency, 14'200'000u);
    // A peer's deletion goes by call and mode; the frequency of 0 does not stop it from finding
    // the FM entry.
    store->remoteDeleteActivity(spot(QStringLiteral("K5ABC"), 0, QStringLiteral("FM")));
    store->remoteDeleteActivity(std::nullopt);
    cycle(store);
    EXPECT_EQ(published(), QStringList{"K5ABC"});
    EXPECT_TRUE(ActivityNetwork::shared().sent().isEmpty());

    // Nothing near (no tolerance): the peer's entry is only added.
    settings().setInteger(QStringLiteral("FrequencyMatchingTolerance"), 0);
    // The CW entry is 10 kHz away and stays, and the SSB one comes in beside it.
    store->remoteChangeActivity(spot(QStringLiteral("K5ABC"), 14'210'000, QStringLiteral("SSB")));
    cycle(store);
    EXPECT_EQ(published(), (QStringList{"K5ABC", "K5ABC/SSB"}));
}

TEST_F(ActivityStoreTest, AWorkedQsoIsTheOperatorsEntrySentToThePeersOnce)
{
    ASSERT_TRUE(openLog());
    ActivityController::environment().selectedOperatorCall = [] { return QStringLiteral("K1OP"); };
    TransientQso q;
    q.receivedExchange.setCall(QStringLiteral("K5ABC"));
    q.receivedExchange.setZone(QStringLiteral("4"));
    q.mainReceiveFrequency = 14'025'000;
    q.setTransmitFrequency(14'025'000);
    store->addWorkedActivityForQso(q);
    // A copy of the same contact without a call. It must neither become an entry nor be sent.
    TransientQso empty = q;
    empty.receivedExchange.setCall(QString());
    store->addWorkedActivityForQso(empty);
    cycle(store);
    const QList<Activity> set = store->activitySet();
    ASSERT_EQ(callsOf(set), QStringList{"K5ABC"});
    EXPECT_EQ(set.first().sourceCall, QStringLiteral("K1OP"));
    // The entry's info text is the received exchange as it is displayed.
    EXPECT_EQ(set.first().info, q.receivedExchange.displayString());
    EXPECT_TRUE(set.first().spottedByMe);
    EXPECT_EQ(ActivityNetwork::shared().count(ActivityNetwork::Kind::Add), 1);
    // One message in total, so the contact led to no second message of another kind.
    EXPECT_EQ(ActivityNetwork::shared().sent().size(), 1);
}

TEST_F(ActivityStoreTest, TheLoginCallsSpotsAreTheOperatorsAndFlagsComeFromTheLog)
{
    ASSERT_TRUE(openLog());
    // A spot whose source is this call counts as the operator's own, even though it arrives like
    // any other.
    settings().setString(QStringLiteral("InternetLoginCall"), QStringLiteral("K1ZZ"));
    store->addActivity(spot(QStringLiteral("DL1ABC"), 14'025'000, "CW", QStringLiteral("K1ZZ")));
    store->addActivity(spot(QStringLiteral("JA1XX"), 14'026'000));
    cycle(store);
    const std::optional<Activity> mine = store->activityForCall(QStringLiteral("DL1ABC"));
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->spottedByMe);
    // The operator's own spot is also recorded in the log's list of spotted calls.
    EXPECT_TRUE(log->spottedCallsSnapshot().contains(QStringLiteral("DL1ABC")));
    EXPECT_FALSE(store->activityForCall(QStringLiteral("JA1XX"))->spottedByMe);
    // The zone guess comes from the country file, so these checks run only when that file was
    // found.
    if (countriesSet) {
        // The rules guessed the zone and the log flagged the station as needed.
        EXPECT_EQ(mine->receivedExchange.zone(), QStringLiteral("14"));
        EXPECT_TRUE(mine->isNeededQso());
    }
}

namespace {
// Rules that guess a text for every entry-field tag.
class GuessEverything : public ContestRulesBase {
    QL_RULES_CLASS(GuessEverything)
public:
    using ContestRulesBase::ContestRulesBase;
    QHash<int, QString> guessesForQso(const TransientQso&) const override
    {
        QHash<int, QString> all;
        // The guess names its tag, so a value that lands in the wrong field is recognised: zone
        // must read G1, not G2.
        for (int tag = 0; tag <= 13; ++tag)
            all.insert(tag, QStringLiteral("G%1").arg(tag));
        return all;
    }
};
} // namespace

TEST_F(ActivityStoreTest, ThePreFillFillsOnlyEmptyFieldsOfTheGuessedKinds)
{
    const auto rules = GuessEverything::create(nullptr, QStringLiteral("Guess"));
    ASSERT_TRUE(rules);
    TransientQso q;
    q.receivedExchange.setCall(QStringLiteral("K5ABC"));
    // Filled in beforehand to show that a guess does not replace an existing text.
    q.receivedExchange.setName(QStringLiteral("KEPT"));
    ActivityController::prefillActivityReceivedExchange(q, *rules);
    const Exchange& x = q.receivedExchange;
    // There is a guess for every tag from 0 to 13, yet the serial number stays empty and the
    // report keeps its default: those two are never filled in from a guess.
    const struct {
        const char* what;
        QString text, expected;
    } cases[] = {
        {"call (0)", x.call(), "K5ABC"},       {"zone (1)", x.zone(), "G1"},
        {"info (2)", x.info(), "G2"},          {"serial (3)", x.serial(), ""},
        {"precedence (4)", x.precedence(), "G4"}, {"check (5)", x.check(), "G5"},
        {"name (6), never overwritten", x.name(), "KEPT"}, {"power (7)", x.power(), "G7"},
        {"club status (8)", x.clubStatus(), "G8"}, {"club name (9)", x.clubName(), "G9"},
        {"report (10, 11)", x.report(), Exchange().report()}, {"grid (12)", x.grid(), "G12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.what;

    // Through the real rules: a CQ WW log guesses the zone from the country file.
    ASSERT_TRUE(openLog());
    // Skips only the part that needs the country file; the table above has been checked by then.
    if (!countriesSet)
        GTEST_SKIP() << "cty.dat is not in the shared data folder";
    TransientQso dl;
    dl.receivedExchange.setCall(QStringLiteral("DL1ABC"));
    ActivityController::prefillActivityReceivedExchange(dl, *log->contestRules());
    EXPECT_EQ(dl.receivedExchange.zone(), QStringLiteral("14"));
}

TEST_F(ActivityStoreTest, ClearingEmptiesThePublishedSetAtOnceAndPublishes)
{
    ASSERT_TRUE(openLog());
    RecordingPanadapter pan;
    // The panadapter is told of each change to the published set, as a pair of band number and
    // number of entries.
    ActivityController::environment().panadapters = [&pan] { return QList<ActivityPanadapter*>{&pan}; };
    settings().setBool(QStringLiteral("RemoveOldActivitiesNearNew"), false);
    store->addActivity(spot(QStringLiteral("K5ABC"), 14'025'000));
    store->addActivity(spot(QStringLiteral("W1AW"), 14'025'100));
    store->addActivity(spot(QStringLiteral("N2XX"), 14'030'000));
    cycle(store);
    ASSERT_FALSE(pan.updates.isEmpty());
    EXPECT_EQ(pan.updates.last(), qMakePair(quint64(20), 3));
    // Both K5ABC and W1AW are 50 Hz away and go; N2XX, almost 5 kHz off, stays. No cycle runs
    // between the clearing and the check.
    store->clearNearbyEntries(14'025'050);
    EXPECT_EQ(published(), QStringList{"N2XX"});
    store->clearAllActivities();
    EXPECT_TRUE(published().isEmpty());
    // Clearing reports the empty set too, so the panadapter does not keep showing old entries.
    EXPECT_EQ(pan.updates.last(), qMakePair(quint64(20), 0));
}

TEST_F(ActivityStoreTest, NothingToAddOrRemoveIsIgnored)
{
    ASSERT_TRUE(openLog());
    store->addActivity(spot(QStringLiteral("W1AW"), 14'030'000));
    cycle(store);
    // An empty optional or an empty list stands for nothing to do. The cycle below must leave the
    // one entry as it was.
    store->addActivity(std::nullopt);
    store->removeActivity(std::nullopt);
    store->removeActivitiesAddActivity({}, std::nullopt);
    store->remoteDeleteActivity(std::nullopt);
    cycle(store);
    EXPECT_EQ(published(), QStringList{"W1AW"});
}

TEST_F(ActivityStoreTest, ManySpotsWhileCyclesRunAndAReaderSearchesLeaveOneConsistentSet)
{
    ASSERT_TRUE(openLog());
    // Calls of the partial-call list, else made up.
    QStringList calls;
    QFile scp(TestProfile::sharedDataPath(QStringLiteral("MASTER.SCP")));
    // Repeated calls are left out: in one mode they would replace each other, and the final count
    // would fall short of the number of calls.
    QSet<QString> seen;
    if (scp.open(QIODevice::ReadOnly))
        while (!scp.atEnd() && calls.size() < 10000) {
            const QString line = QString::fromLatin1(scp.readLine()).trimmed().toUpper();
            if (!line.isEmpty() && !line.startsWith(u'#') && !seen.contains(line)) {
                seen.insert(line);
                calls << line;
            }
        }
    // Fills the list up to 10,000, or supplies it entirely when the file is absent.
    for (int i = int(calls.size()); i < 10000; ++i)
        calls << QStringLiteral("K%1X").arg(i);
    // The spots are 35 Hz apart, so removal of neighbours within 200 Hz would leave only a few of
    // them.
    settings().setBool(QStringLiteral("RemoveOldActivitiesNearNew"), false);

    std::atomic<bool> done{false};
    std::atomic<int> inconsistent{0}, reads{0};
    // Reads the store while the main thread adds spots and the band's queue runs cycles. A
    // snapshot must be sorted and free of duplicates at any moment, whatever number of spots it
    // holds.
    std::thread reader([&] {
        while (!done) {
            const QList<Activity> set = store->activitySet();
            QSet<Activity> unique(set.cbegin(), set.cend());
            bool sorted = std::is_sorted(set.cbegin(), set.cend(), [](const Activity& a, const Activity& b) {
                return a.mainReceiveFrequency < b.mainReceiveFrequency;
            });
            if (!sorted || unique.size() != set.size())
                ++inconsistent;
            // The results do not matter here; the searches only have to run alongside the cycles.
            store->activitiesNearFrequency(14'100'000, 200);
            store->activityForCall(QStringLiteral("K5ABC"));
            ++reads;
        }
    });
    for (int i = 0; i < calls.size(); ++i) {
        // The last spot is at 14,000,000 + 9,999 * 35 = 14,349,965 Hz, still inside the 20 m band.
        store->addActivity(spot(calls.at(i), 14'000'000 + quint64(i) * 35));
        // Starts a cycle after each thousand spots without waiting for it, so additions, cycles
        // and reads overlap.
        if (i % 1000 == 999)
            store->updateOnce(); // cycles run on the band's queue meanwhile
    }
    // Takes in what is still pending before the reader is stopped and the final set is counted.
    cycle(store);
    done = true;
    // The reader uses locals of this test by reference and must have ended before they go out of
    // scope.
    reader.join();
    EXPECT_EQ(inconsistent.load(), 0);
    EXPECT_GT(reads.load(), 0);
    const QList<Activity> set = store->activitySet();
    EXPECT_EQ(set.size(), calls.size());
    EXPECT_EQ(QSet<Activity>(set.cbegin(), set.cend()).size(), calls.size());
    // The centre is 14,017,500 Hz. The spots 35 Hz to either side are inside the window, the next
    // ones at 70 Hz are not, which makes three.
    EXPECT_EQ(store->activitiesNearFrequency(14'000'000 + 35 * 500, 40).size(), 3);
}
