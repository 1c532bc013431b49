// The simulator's scheduler and its band: who hears what, the minute of memory and the
// skimmer spots.
#include "SimulatedBandTestSupport.h"

#include <cmath>

namespace {
PracticeMessagePtr itemFrom(const SimulatedStationPtr& station, qint64 id, const QString& text, qint64 state,
                            qint64 role = PracticeRole::Run)
{
    auto message = std::make_shared<MessageQueueItem>();
    message->messageID = id;
    message->message = text;
    auto item = PracticeMessageQueueItem::create(message, role, station);
    item->state = state;
    item->currentString = text;
    return item;
}
} // namespace

TEST(SimScheduler, RunsTasksByDueTimeThenPostingOrderAndNeverACancelledOne)
{
    SimScheduler s;
    QStringList order;
    s.schedule(2.0, [&] { order << "timer2"; });
    auto cancelled = s.schedule(1.0, [&] { order << "cancelled"; });
    s.post([&] {
        order << "first";
        // Posted while "first" is running, so it queues behind "second", which was already
        // waiting, yet it still runs within the same advance.
        s.post([&] { order << "posted-inside"; });
    });
    s.post([&] { order << "second"; });
    cancelled->cancel();
    // Passes the cancelled task's due time of 1.0 s but not timer2's 2.0 s, so a cancelled task
    // that still ran would show up in the order.
    s.advance(1.5);
    EXPECT_EQ(order, (QStringList{"first", "second", "posted-inside"}));
    EXPECT_DOUBLE_EQ(s.elapsed(), 1.5);
    // 1.5 + 1.0 = 2.5 s. The clock ends at the full advance and not at the 2.0 s of the last task,
    // hence the 2500 ms below.
    s.advance(1.0);
    EXPECT_EQ(order.last(), "timer2");
    EXPECT_FALSE(cancelled->hasRun());
    EXPECT_EQ(s.pendingCount(), 0u);
    EXPECT_EQ(s.now(), SimScheduler::defaultStart().addMSecs(2500));
}

TEST_F(SimulatedBandTest, AnItemOnAPassBandEdgeIsHeardOneHertzOutsideIsNot)
{
    // 7,025,000 Hz with a width of 500 hears 7,024,750 to 7,025,250.
    auto listener = std::make_shared<ListeningStation>("K1LIS", 7025000, 500);
    // The range is a lowest frequency and a width, not two edges: 7025000 - 500 / 2 = 7024750.
    EXPECT_EQ(listener->rxBandPassRange(), (FrequencyRange{7024750, 500}));
    PracticeSpectrum::sharedInstance().addStations({listener});
    struct Case {
        quint64 hz;
        bool heard;
    };
    const Case cases[] = {{7024750, true}, {7025250, true}, {7024749, false}, {7025251, false}, {7025000, true}};
    for (const Case& c : cases) {
        // The listener serves all five cases, so its list must be emptied or a later count would
        // include earlier senders.
        listener->heard.clear();
        auto sender = std::make_shared<ListeningStation>(QStringLiteral("S%1").arg(c.hz), c.hz);
        PracticeSpectrum::sharedInstance().addStations({sender});
        PracticeSpectrum::sharedInstance().sendMessage(itemFrom(sender, 1, "CQ", PracticeMessageQueueItem::END));
        EXPECT_TRUE(listener->heard.isEmpty()) << "delivered before the sending call returned";
        // Sending only queues the delivery; this runs it without waiting for simulated time to
        // pass.
        SimScheduler::shared().runDue();
        EXPECT_EQ(listener->heard.size(), c.heard ? 1 : 0) << c.hz;
        // No station hears itself.
        EXPECT_TRUE(sender->heard.isEmpty());
    }
}

TEST_F(SimulatedBandTest, UpdatingCopiesReachNoStationButAreRemembered)
{
    auto listener = std::make_shared<ListeningStation>("K1LIS", 14025000);
    auto sender = std::make_shared<ListeningStation>("K1SND", 14025000);
    PracticeSpectrum::sharedInstance().addStations({listener, sender});
    for (qint64 state : {PracticeMessageQueueItem::START, PracticeMessageQueueItem::UPDATING,
                         PracticeMessageQueueItem::END})
        PracticeSpectrum::sharedInstance().sendMessage(itemFrom(sender, 1, "CQ", state));
    SimScheduler::shared().runDue();
    ASSERT_EQ(listener->heard.size(), 2);
    EXPECT_EQ(listener->heard[0]->state, PracticeMessageQueueItem::START);
    EXPECT_EQ(listener->heard[1]->state, PracticeMessageQueueItem::END);
    const auto info = PracticeSpectrum::sharedInstance().activityInfo();
    // Three records against two deliveries: the updating copy is remembered although no station
    // was given it.
    ASSERT_EQ(info.size(), 3);
    EXPECT_EQ(info[1].value("role").toLongLong(), PracticeRole::Run);
    EXPECT_EQ(info[1].value("txFrequency").toULongLong(), 14025000u);
    EXPECT_FALSE(info[1].value("stationIsInside").isValid()) << "no generator: the null object";
}

TEST_F(SimulatedBandTest, ActivityIsForgottenOnceTheNewestItemIsOverSixtyOneSecondsOld)
{
    auto sender = std::make_shared<ListeningStation>("K1SND", 14025000);
    PracticeSpectrum::sharedInstance().addStations({sender});
    // Moves the sending off a whole second. The checks below then fall at 60.9 s and 61.5 s on the
    // clock, which are ages of 60.5 s and 61.1 s.
    SimScheduler::shared().advance(0.4);
    PracticeSpectrum::sharedInstance().sendMessage(itemFrom(sender, 1, "CQ", PracticeMessageQueueItem::END));
    SimScheduler::shared().advance(60.5);
    EXPECT_EQ(PracticeSpectrum::sharedInstance().activityInfo().size(), 1) << "60.5 s old: still remembered";
    SimScheduler::shared().advance(0.6);
    EXPECT_TRUE(PracticeSpectrum::sharedInstance().activityInfo().isEmpty()) << "61.1 s old";
    // With nothing remembered there is nothing to expire, which is reported as the largest double
    // and not as zero.
    EXPECT_EQ(PracticeSpectrum::sharedInstance().nextActivityExpiration(), std::numeric_limits<double>::max());
}

TEST_F(SimulatedBandTest, InOneTransmitterTwoReceiversTheRadioTwoOperatorHearsByTheSubPassBand)
{
    PracticeEnvironment::current().opMode = PracticeEnvironment::OneTxTwoRx;
    radios[1].hasSubReceiver = true;
    radios[0].subReceiverOn = true;
    tuneRadios(14025000, 14025000);
    radios[1].subReceiveFrequency = 7025000;
    auto op = std::make_shared<PracticeTransmitterStation>("W1AW", 20, 0, 1);
    op->startStation();
    // The sub pass band runs from 7024750 to 7025250, so the caller on 7025100 is inside. The
    // caller on 14025000 sits exactly on the main frequency of both radios and would be heard if
    // the main pass band were used here.
    op->setBandpassSubWidth(500);
    op->setRxSubFrequency(7025000);
    PracticeSpectrum::sharedInstance().addStations({op});
    auto on40 = std::make_shared<ListeningStation>("K1FORTY", 7025100);
    auto on20 = std::make_shared<ListeningStation>("K1TWENTY", 14025000);
    PracticeSpectrum::sharedInstance().addStations({on40, on20});
    // Both callers send the operator's own call with the same ID and role, so frequency is the
    // only thing that can tell them apart.
    PracticeSpectrum::sharedInstance().sendMessage(itemFrom(on40, 100, "W1AW", PracticeMessageQueueItem::END,
                                                            PracticeRole::SearchAndPounce));
    PracticeSpectrum::sharedInstance().sendMessage(itemFrom(on20, 100, "W1AW", PracticeMessageQueueItem::END,
                                                            PracticeRole::SearchAndPounce));
    SimScheduler::shared().runDue();
    EXPECT_TRUE(op->qrzStations().contains("K1FORTY"));
    EXPECT_FALSE(op->qrzStations().contains("K1TWENTY"));
}

TEST_F(SimulatedBandTest, ARetuneWhileSendingChangesNothingSent)
{
    auto listener = std::make_shared<ListeningStation>("K1LIS", 14025000);
    auto sender = std::make_shared<ListeningStation>("K1SND", 14025000);
    PracticeSpectrum::sharedInstance().addStations({listener, sender});
    // Made before the retune, so the item already carries 14025000 when the dial moves to
    // 14030000.
    auto item = itemFrom(sender, 1, "CQ", PracticeMessageQueueItem::START);
    sender->setTxFrequency(14030000);
    PracticeSpectrum::sharedInstance().practiceStationUpdated(*sender, 14030000, 14030000, 14030000);
    item->state = PracticeMessageQueueItem::END;
    PracticeSpectrum::sharedInstance().sendMessage(item->copy());
    SimScheduler::shared().runDue();
    ASSERT_EQ(listener->heard.size(), 1);
    EXPECT_EQ(listener->heard[0]->frequency, 14025000u);
}

TEST_F(SimulatedBandTest, ACompletedCqBecomesOneSkimmerLineInTheParsersColumns)
{
    auto sender = std::make_shared<ListeningStation>("K1ABC", 14025150);
    sender->source()->setWpm(28);
    sender->source()->setAmplitude(0.5f);
    PracticeSpectrum::sharedInstance().addStations({sender});
    // The scheduler's clock starts at 12:00, and 3 min 7 s later the spot reads 1203Z: the seconds
    // are dropped.
    SimScheduler::shared().advance(3 * 60 + 7);
    PracticeSpectrum::sharedInstance().sendMessage(itemFrom(sender, 1, "CQ TEST K1ABC", PracticeMessageQueueItem::START));
    EXPECT_TRUE(PracticeClusterStandIn::sharedInstance().receivedLines().isEmpty());
    PracticeSpectrum::sharedInstance().sendMessage(itemFrom(sender, 1, "CQ TEST K1ABC", PracticeMessageQueueItem::END));
    const QStringList lines = PracticeClusterStandIn::sharedInstance().receivedLines();
    ASSERT_EQ(lines.size(), 1);
    const QString line = lines.first();
    // The default noise 1.0 % (n = 0.01): 20 log10(0.5 / 0.01) = 33.97, truncated.
    EXPECT_EQ(line, QStringLiteral("DX de K1ABC:     14025.1  K1ABC        28 WPM 33 dB CW QLPractice     1203Z"));
    // A parser that cuts by position reads the time from columns 70 to 73, so a shorter line would
    // lose digits of it.
    EXPECT_GT(line.size(), 73);
    EXPECT_EQ(line.mid(6, line.indexOf(':') - 6), "K1ABC");
    // 14025150 Hz is cut to 14025.1 kHz, not rounded up to 14025.2.
    EXPECT_EQ(line.mid(16, 8).trimmed(), "14025.1");
    EXPECT_EQ(line.mid(26, 12).trimmed(), "K1ABC");
    EXPECT_EQ(line.mid(39, 30).trimmed(), "28 WPM 33 dB CW QLPractice");
    EXPECT_EQ(line.mid(70, 4), "1203");
}

TEST(SkimmerLine, TheSignalFigureFollowsTheNoiseSettingAndSilenceIsClampedToZero)
{
    const QDateTime t = SimScheduler::defaultStart();
    struct Case {
        double amplitude;
        double noise;
        const char* figure;
    };
    // Noise 0 counts as 1: the figure is 20 log10(a); an amplitude of 0 has no finite figure.
    const Case cases[] = {{1.0, 0.0, "00"}, {0.5, 0.0, "00"}, {0.0, 0.0, "00"}, {0.0, 1.0, "00"}, {1.0, 10.0, "20"},
                          {0.25, 1.0, "27"}};
    for (const Case& c : cases) {
        // Traced for two cases: amplitude 1.0 at noise 10 % gives 20 log10(1.0 / 0.1) = 20, and
        // 0.25 at 1 % gives 20 log10(25) = 27.96, cut to 27. Amplitude 0.5 at noise 0 gives -6.02,
        // which is clamped to "00".
        const QString line = PracticeSpectrum::skimmerLine("K1ABC", 14025000, 30, c.amplitude, c.noise, t);
        // The comment column reads like "30 WPM 20 dB ...", so the word at index 2, counted from
        // 0, is the signal figure, always two digits wide in these cases.
        EXPECT_EQ(line.mid(39, 30).section(' ', 2, 2), QString::fromLatin1(c.figure)) << c.amplitude << " " << c.noise;
    }
    EXPECT_EQ(PracticeSpectrum::skimmerLine("K1ABC", 7000050, 30, 1, 1, t).mid(16, 8).trimmed(), "7000.0");
}
