/*
 * Sends radio events to a log's operating position and checks which of its two entry lines, run or
 * pounce, takes each of them. The fixture makes a new log, fetches both lines and shares a band
 * activity store that the test can read. Most tests call the position's event methods directly;
 * the last goes through the sink held by the radio hub and through posted notifications. Which
 * line answers depends on the RadioConfiguration default, the transmit focus and the radio's
 * index, so a test sets the first two before it sends an event. Frequencies are in hertz and
 * radios count from 0.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>

#include "bandmap/BandActivityStore.h"
#include "entry/OperatingPosition.h"
#include "entry/OperatingPositionRadioSink.h"
#include "LogTestSupport.h"
#include "platform/NotificationCenter.h"
#include "support/Positions.h"
#include "radio/RadioController.h"

namespace {

class LogRadioEventsTest : public ::testing::Test, public LogFixtureBase {
protected:
    void SetUp() override
    {
        UserDefaults& d = UserDefaults::standard();
        // These are fallback values that a test overrides with set(). The None side effect is
        // registered as true and no test clears it: the tests expect the CreateActivity or
        // GrabActivity key to take effect once it is set.
        d.registerDefaults({{"RadioConfiguration", 1},
                            {"Radio1Submode", 0},
                            {"Radio2Submode", 0},
                            {"FrequencyMatchingTolerance", 200},
                            {"PounceFrequencyChangeSideEffectNone", true}});
        // The test keeps its own pointer to the store it shares, so it can read back what a line
        // leaves there.
        activity = std::make_shared<BandActivityStore>();
        BandActivityStore::setShared(activity);
        log = newLog();
        ASSERT_TRUE(log);
        run = positionOf(log)->entryControllerForRun();
        pounce = positionOf(log)->entryControllerForPounce();
        // Zero marks a line that was never tuned. Such a line also takes a frequency meant for the
        // other line, so both must start from the same known state.
        for (QsoEntryController* line : {run, pounce}) {
            line->qso().mainReceiveFrequency = 0;
            line->qso().setTransmitFrequency(0);
        }
    }
    void TearDown() override
    {
        // The log goes while the store is still shared, and settle() runs after both are gone.
        log.reset();
        BandActivityStore::setShared(nullptr);
        settle();
    }
    static void set(const char* key, const QVariant& value)
    {
        UserDefaults::standard().setValue(QLatin1String(key), value);
    }
    // Writes the call and zone straight into the line's QSO, which is enough for the line to count
    // as filled.
    void typeCall(QsoEntryController* line, const QString& call)
    {
        line->qso().receivedExchange.setCall(call);
        line->qso().receivedExchange.setZone(QStringLiteral("5"));
    }

    std::shared_ptr<BandActivityStore> activity;
    LogSession log;
    QsoEntryController* run = nullptr;
    QsoEntryController* pounce = nullptr;
};

TEST_F(LogRadioEventsTest, MainReceiveFrequencyGoesToTheLineTheConfigurationNames)
{
    // The radio is an index, so "radio 1" in the descriptions is 0 here. A transmit focus of 0 is
    // the run line and 1 the pounce line.
    struct Case {
        const char* what;
        int configuration;
        qint64 transmitFocus;
        int radio;
        quint64 runBefore, pounceBefore;
        quint64 runAfter, pounceAfter;
    };
    const quint64 f = 14'025'000, old = 7'010'000;
    // With one radio for the log, the focused line takes the frequency and the other takes it only
    // if it holds 0: in the first row pounce goes from 0 to 14,025,000, in the second it keeps
    // 7,010,000. With configuration 0 the radio's index alone picks the line and the focus has no
    // say.
    const Case cases[] = {
        {"1T1R run focus, pounce never tuned", 1, 0, 0, old, 0, f, f},
        {"1T1R run focus, pounce keeps its own", 1, 0, 0, old, old, f, old},
        {"1T1R pounce focus", 1, 1, 0, 0, old, f, f},
        {"1T1R radio 2 is not the log's", 1, 0, 1, old, old, old, old},
        {"1T2R like 1T1R", 2, 0, 0, old, 0, f, f},
        {"2T2R radio 1 feeds the run line", 0, 1, 0, old, old, f, old},
        {"2T2R radio 2 feeds the pounce line", 0, 0, 1, old, old, old, f},
        {"2T2R radio 2 whatever the focus", 0, 1, 1, old, old, old, f},
    };
    for (const Case& c : cases) {
        set("RadioConfiguration", c.configuration);
        positionOf(log)->setTransmitFocus(c.transmitFocus);
        run->qso().mainReceiveFrequency = c.runBefore;
        pounce->qso().mainReceiveFrequency = c.pounceBefore;
        // The spies are made after the starting values are set, and anew for each case, so they
        // count only the signals of the one event below.
        QSignalSpy runTold(run, &QsoEntryController::frequenciesChanged);
        QSignalSpy pounceTold(pounce, &QsoEntryController::frequenciesChanged);
        positionOf(log)->radioMainReceiveFrequencyDidChange(f, c.radio);
        EXPECT_EQ(run->qso().mainReceiveFrequency, c.runAfter) << c.what;
        EXPECT_EQ(pounce->qso().mainReceiveFrequency, c.pounceAfter) << c.what;
        // A line whose frequency changed tells its view.
        EXPECT_EQ(runTold.isEmpty(), c.runAfter == c.runBefore) << c.what;
        EXPECT_EQ(pounceTold.isEmpty(), c.pounceAfter == c.pounceBefore) << c.what;
    }
}

TEST_F(LogRadioEventsTest, TheTransmitOffsetFollowsTheReceiveFrequency)
{
    positionOf(log)->setTransmitFocus(0);
    // The offset is transmit minus receive: 14,025,000 - 14,025,300 gives -300, and it returns to
    // 0 when the receiver comes back. The event must therefore leave the transmit frequency alone
    // on a line that already has one.
    run->qso().setTransmitFrequency(14'025'000);
    positionOf(log)->radioMainReceiveFrequencyDidChange(14'025'300, 0);
    EXPECT_EQ(run->transmitFrequencyOffset(), -300);
    positionOf(log)->radioMainReceiveFrequencyDidChange(14'025'000, 0);
    EXPECT_EQ(run->transmitFrequencyOffset(), 0);
}

TEST_F(LogRadioEventsTest, TwoRadiosRunThePounceSideEffectOnlyForASearchingRadio)
{
    set("RadioConfiguration", 0);
    set("PounceFrequencyChangeSideEffectCreateActivity", true);
    // Submode 1 is the one in which the second radio arms the pounce line's cache; in submode 0
    // the same event leaves the cache at 0.
    for (int submode : {0, 1}) {
        set("Radio2Submode", submode);
        // Cleared in each round, so that a value from an earlier round cannot pass for the one
        // under test.
        pounce->receiveFrequencyCache = 0;
        positionOf(log)->radioMainReceiveFrequencyDidChange(21'025'000, 1);
        EXPECT_EQ(pounce->receiveFrequencyCache, submode == 1 ? 21'025'000u : 0u) << submode;
    }
}

TEST_F(LogRadioEventsTest, TuningAwayFromAFilledPounceEntryLeavesABandMapEntry)
{
    set("PounceFrequencyChangeSideEffectCreateActivity", true);
    positionOf(log)->setTransmitFocus(1);
    // The cache remembers where the line was armed. Later moves are compared with it, using the
    // matching tolerance of 200 Hz from the fixture.
    positionOf(log)->radioMainReceiveFrequencyDidChange(14'025'000, 0);
    EXPECT_EQ(pounce->receiveFrequencyCache, 14'025'000u) << "an empty line arms the cache";

    typeCall(pounce, QStringLiteral("DL1ABC"));
    // 150 Hz from the cached 14,025,000 is within the tolerance of 200, so the entry stays and
    // nothing reaches the store.
    positionOf(log)->radioMainReceiveFrequencyDidChange(14'025'150, 0);
    EXPECT_EQ(pounce->hisCall(), QStringLiteral("DL1ABC")) << "still on the station";
    EXPECT_TRUE(activity->activities().isEmpty());

    const int wipes = pounce->wipeCount();
    // The distance counts from the cache and not from the last move: 14,025,300 is only 150 Hz
    // from the previous frequency but 300 Hz from 14,025,000, which is past 200. Small steps
    // therefore add up until the entry is left behind.
    positionOf(log)->radioMainReceiveFrequencyDidChange(14'025'300, 0);
    ASSERT_EQ(activity->activities().size(), 1);
    EXPECT_EQ(activity->activities().first().receivedExchange.call(), QStringLiteral("DL1ABC"));
    EXPECT_EQ(activity->activities().first().mainReceiveFrequency, 14'025'300u)
        << "the QSO as it is at that moment";
    EXPECT_EQ(pounce->wipeCount(), wipes + 1);
    EXPECT_TRUE(pounce->hisCall().isEmpty());
    // The wipe also disarms the cache. The event that caused it does not arm it again; the next
    // one finds an empty line and does.
    EXPECT_EQ(pounce->receiveFrequencyCache, 0u);

    positionOf(log)->radioMainReceiveFrequencyDidChange(14'026'000, 0);
    EXPECT_EQ(pounce->receiveFrequencyCache, 14'026'000u);
}

TEST_F(LogRadioEventsTest, TheSubReceiverLeavesTheEntryWhereTheStationWasHeard)
{
    set("RadioConfiguration", 2);
    set("PounceFrequencyChangeSideEffectCreateActivity", true);
    positionOf(log)->setTransmitFocus(0);
    // On an empty pounce line the sub receiver's frequency becomes the line's main receive and
    // transmit frequency as well as its cached one.
    positionOf(log)->radioSubReceiveFrequencyDidChange(7'012'000, 0);
    EXPECT_EQ(pounce->subReceiveFrequencyCache, 7'012'000u);
    EXPECT_EQ(pounce->qso().mainReceiveFrequency, 7'012'000u);
    EXPECT_EQ(pounce->qso().transmitFrequency(), 7'012'000u);

    typeCall(pounce, QStringLiteral("OK1XY"));
    positionOf(log)->radioSubReceiveFrequencyDidChange(7'012'150, 0);
    EXPECT_TRUE(activity->activities().isEmpty());
    // 1,000 Hz from the cached 7,012,000 is past the tolerance. Here the activity keeps the
    // frequency at which the line was armed, unlike the main receiver's case, where it carries the
    // new one.
    positionOf(log)->radioSubReceiveFrequencyDidChange(7'013'000, 0);
    ASSERT_EQ(activity->activities().size(), 1);
    EXPECT_EQ(activity->activities().first().mainReceiveFrequency, 7'012'000u);
    EXPECT_EQ(activity->activities().first().transmitFrequency(), 7'012'000u);
    EXPECT_TRUE(pounce->hisCall().isEmpty());
    EXPECT_EQ(pounce->subReceiveFrequencyCache, 7'013'000u) << "re-armed at the new frequency";

    // Only on a 1T2R station with the transmit focus on the run line, and never for radio 2.
    const struct {
        int configuration;
        qint64 focus;
        int radio;
    } ignored[] = {{1, 0, 0}, {0, 0, 0}, {2, 1, 0}, {2, 0, 1}};
    // Each row breaks one of the conditions: the first two the configuration, the third the focus,
    // the last the radio. The frequency 3,530,000 is used nowhere else in this test, so finding it
    // on the line could only mean that an ignored event got through.
    for (const auto& c : ignored) {
        set("RadioConfiguration", c.configuration);
        positionOf(log)->setTransmitFocus(c.focus);
        positionOf(log)->radioSubReceiveFrequencyDidChange(3'530'000, c.radio);
        EXPECT_NE(pounce->qso().subReceiveFrequency, 3'530'000u) << c.configuration << c.focus << c.radio;
    }
}

TEST_F(LogRadioEventsTest, GrabModeFillsAnEmptyPounceLineOrWipesWithoutAStation)
{
    set("PounceFrequencyChangeSideEffectGrabActivity", true);
    Activity spot;
    spot.receivedExchange.setCall(QStringLiteral("9A1A"));
    // 100 Hz from where the radio is tuned below, so within the tolerance of 200.
    spot.mainReceiveFrequency = 14'030'100;
    spot.sourceCall = QStringLiteral("W3LPL");
    activity->addActivity(spot);
    // Same frequency as the spot, with another call and the source "radio". The line must take
    // 9A1A and pass over this one.
    Activity own = spot;
    own.receivedExchange.setCall(QStringLiteral("ZZ9ZZ"));
    own.sourceCall = QStringLiteral("radio");
    activity->addActivity(own);

    positionOf(log)->setTransmitFocus(1);
    positionOf(log)->radioMainReceiveFrequencyDidChange(14'030'000, 0);
    EXPECT_EQ(pounce->hisCall(), QStringLiteral("9A1A"));
    // The cache holds the spot's own frequency, 14,030,100, and not the 14,030,000 the radio
    // reported.
    EXPECT_EQ(pounce->receiveFrequencyCache, 14'030'100u);
    EXPECT_EQ(positionOf(log)->keyboardFocus(), 1);

    // The operator's own entry is left alone; away from every station it is wiped, typed or not.
    typeCall(pounce, QStringLiteral("K1ABC"));
    positionOf(log)->radioMainReceiveFrequencyDidChange(14'030'050, 0);
    EXPECT_EQ(pounce->hisCall(), QStringLiteral("K1ABC"));
    // The nearest activity is 9,900 Hz away, far beyond the tolerance, so even a typed call is
    // wiped.
    positionOf(log)->radioMainReceiveFrequencyDidChange(14'040'000, 0);
    EXPECT_TRUE(pounce->hisCall().isEmpty());
}

TEST_F(LogRadioEventsTest, TransmitChangesSetTheLinesAndABandChangeRefreshesBothStatusLines)
{
    positionOf(log)->setTransmitFocus(0);
    // The text is a marker: a refresh of the status line overwrites it, so finding it again shows
    // that no refresh took place.
    run->setStatus(QStringLiteral("stale"), true);
    pounce->setStatus(QStringLiteral("stale"), true);
    // The arguments after the frequency are the band before, the band after and the radio. With 20
    // on both sides no band change is seen and both status lines stay as they are.
    positionOf(log)->radioTransmitFrequencyDidChange(14'030'000, 20, 20, 0);
    EXPECT_EQ(run->qso().transmitFrequency(), 14'030'000u);
    EXPECT_EQ(run->qso().band(), 20u);
    EXPECT_EQ(pounce->qso().transmitFrequency(), 14'030'000u) << "a line never tuned takes it";
    EXPECT_EQ(run->statusText(), QStringLiteral("stale"));
    EXPECT_EQ(pounce->statusText(), QStringLiteral("stale"));

    positionOf(log)->radioTransmitFrequencyDidChange(7'030'000, 20, 40, 0);
    EXPECT_EQ(run->qso().band(), 40u);
    EXPECT_EQ(pounce->qso().transmitFrequency(), 14'030'000u) << "a tuned line keeps its own";
    EXPECT_NE(run->statusText(), QStringLiteral("stale"));
    EXPECT_NE(pounce->statusText(), QStringLiteral("stale"));

    set("RadioConfiguration", 0);
    positionOf(log)->radioTransmitFrequencyDidChange(21'030'000, 40, 15, 1);
    EXPECT_EQ(pounce->qso().transmitFrequency(), 21'030'000u);
    EXPECT_EQ(run->qso().transmitFrequency(), 7'030'000u);
    // Index 3 belongs to neither line, so the event must change nothing.
    positionOf(log)->radioTransmitFrequencyDidChange(28'030'000, 15, 15, 3);
    EXPECT_EQ(pounce->qso().transmitFrequency(), 21'030'000u);
    EXPECT_EQ(run->qso().transmitFrequency(), 7'030'000u);
}

TEST_F(LogRadioEventsTest, ModeChangesReachTheLineOfTheRadio)
{
    // Radio modes: 1 LSB, 3 CW.
    positionOf(log)->setTransmitFocus(0);
    // "NS" counts as having no mode, which is why the pounce line takes SSB from the first event
    // and then keeps it when the run line goes to CW.
    pounce->changeRadioMode(4); // "NS"
    ASSERT_EQ(pounce->qso().mode(), QStringLiteral("NS"));
    positionOf(log)->radioModeDidChange(1, 0);
    EXPECT_EQ(run->qso().mode(), QStringLiteral("SSB"));
    EXPECT_EQ(pounce->qso().mode(), QStringLiteral("SSB")) << "a pounce QSO without a mode takes it";
    positionOf(log)->radioModeDidChange(3, 0);
    EXPECT_EQ(run->qso().mode(), QStringLiteral("CW"));
    EXPECT_EQ(pounce->qso().mode(), QStringLiteral("SSB")) << "a pounce QSO with a mode keeps it";
    positionOf(log)->radioModeDidChange(1, 1);
    EXPECT_EQ(run->qso().mode(), QStringLiteral("CW")) << "radio 2 is not the log's on one radio";

    set("RadioConfiguration", 0);
    positionOf(log)->radioModeDidChange(1, 0);
    positionOf(log)->radioModeDidChange(3, 1);
    EXPECT_EQ(run->qso().mode(), QStringLiteral("SSB"));
    EXPECT_EQ(pounce->qso().mode(), QStringLiteral("CW"));
    positionOf(log)->radioModeDidChange(1, 5);
    EXPECT_EQ(pounce->qso().mode(), QStringLiteral("CW"));
}

// The hub's sink is the position's own: frequencies, focus and status go straight to its lines;
// the radios' mode changes reach them only while the hub holds the sink, and a sink that goes
// with its log leaves the hub without one.
TEST_F(LogRadioEventsTest, ThePositionsSinkReachesItsLinesWhileTheHubHoldsIt)
{
    set("RadioConfiguration", 0);
    RadioController* hub = RadioController::sharedInstance();
    // The hub is shared by the whole process, so its links are kept here and put back at the end
    // of the test.
    const RadioHubLinks before = hub->links();
    // Posts the mode change as a notification instead of calling the position, so the result
    // depends on whether the sink is listening.
    auto radioMode = [](int mode, int radio) {
        NotificationCenter::defaultCenter().post(QStringLiteral("RadioModeDidChangeNotification"), nullptr,
                                                 {{QStringLiteral("WhichRadio"), radio},
                                                  {QStringLiteral("RadioMode"), mode}});
    };
    OperatingPosition* position = positionOf(log);
    ASSERT_TRUE(position);
    OperatingPositionRadioSink& sink = position->radioSink();
    EXPECT_FALSE(sink.isInstalled());
    radioMode(3, 0); // CW
    const QString modeBefore = run->qso().mode();
    radioMode(1, 0);
    EXPECT_EQ(run->qso().mode(), modeBefore) << "a sink the hub does not hold hears no mode";

    OperatingPositionRadioSink::install(&sink);
    EXPECT_EQ(hub->links().log, &sink);
    EXPECT_TRUE(sink.isInstalled());
    EXPECT_TRUE(sink.hasLog());
    sink.radioMainReceiveFrequencyDidChange(3'530'000, 0);
    // The offset comes from both events together: 3,532,000 - 3,530,000 = 2,000.
    sink.radioTransmitFrequencyDidChange(3'532'000, 80, 80, 0);
    EXPECT_EQ(run->qso().mainReceiveFrequency, 3'530'000u);
    EXPECT_EQ(run->transmitFrequencyOffset(), 2'000);
    radioMode(1, 0);
    EXPECT_EQ(run->qso().mode(), QStringLiteral("SSB"));
    sink.setTransmitFocus(1);
    EXPECT_EQ(sink.transmitFocus(), 1);
    EXPECT_EQ(position->transmitFocus(), 1);
    sink.changeTransmitFocusToRun();
    EXPECT_EQ(position->transmitFocus(), 0);
    // The focus is back on the run line at this point, and that line shows the text.
    sink.setEntryStatus(QStringLiteral("RECORDING DVR MESSAGE 3"));
    EXPECT_EQ(run->statusText(), QStringLiteral("RECORDING DVR MESSAGE 3"));
    sink.toggleQsoEntryFocus();
    EXPECT_EQ(sink.keyboardFocus(), 1);
    EXPECT_EQ(position->keyboardFocus(), 1);

    // Another log becomes current: its sink replaces this one, which hears no more modes.
    LogSession other = newLog(QStringLiteral("other.ql-binary"));
    ASSERT_TRUE(other);
    OperatingPosition* otherPosition = positionOf(other);
    // Installing the second sink is enough to release the first; no separate removal is needed.
    OperatingPositionRadioSink::install(&otherPosition->radioSink());
    EXPECT_FALSE(sink.isInstalled());
    EXPECT_EQ(hub->links().log, &otherPosition->radioSink());
    radioMode(3, 0);
    EXPECT_EQ(run->qso().mode(), QStringLiteral("SSB"));
    EXPECT_EQ(otherPosition->entryControllerForRun()->qso().mode(), QStringLiteral("CW"));

    // The current log goes: the hub is left with no sink, and this log's sink stays out.
    other.reset();
    // The hub does not fall back to the earlier sink when the current one goes with its log.
    EXPECT_EQ(hub->links().log, nullptr);
    EXPECT_FALSE(sink.isInstalled());
    hub->setLinks(before);
}

} // namespace
