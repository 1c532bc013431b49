// The station base and the computer-operated station: traits, cut numbers, frequencies, debug
// logs, keying with repeats and cancels, paths, levels and the dial spin.
#include "SimulatedBandTestSupport.h"

#include <QDir>
#include <QFile>
#include <QtMath>

#include "audio/dsp/HfChannel.h"
#include "platform/AppFolders.h"
#include "platform/NotificationCenter.h"

namespace {
// A role that keeps a station quiet and counts what its station tells it.
class RecordingRole : public PracticeStationRoleDelegate {
public:
    qint64 role() const override { return roleNumber; }
    bool isQRV() const override { return qrv; }
    // Together with the next methods this role never claims a QSO and never asks to move or to
    // leave, so it gives the station no reason to change what a test has set up.
    bool inQSO() const override { return false; }
    bool shouldQSY() const override { return false; }
    bool shouldQRT() const override { return false; }
    quint64 qsyDelay() const override { return 0; }
    std::optional<double> qsyWaitTime() const override { return std::nullopt; }
    QString qsoStateString() const override { return "REC"; }
    QString className() const override { return "RecordingRole"; }
    void reset() override { ++resets; }
    // Reports each message as handled without looking at it; tests only compare the count before
    // and after an event.
    bool handleMessage(const PracticeMessagePtr&, SimulatedStation&) override
    {
        ++heard;
        return true;
    }
    void messageCompleted(const PracticeMessagePtr&, SimulatedStation&) override { ++completed; }
    void shutdownStation(SimulatedStation&) override { ++shutdowns; }
    // Answers with a fixed frequency instead of searching the band, so a test decides where the
    // station lands.
    quint64 findFrequency(SimulatedStation&, QVariantMap&) override { return frequency; }
    void stationMovedToFrequency(SimulatedStation&, quint64, const QVariantMap&) override {}

    qint64 roleNumber = PracticeRole::Run;
    bool qrv = true;
    quint64 frequency = 14025000;
    int resets = 0;
    int shutdowns = 0;
    int heard = 0, completed = 0;
};

class StationTest : public SimulatedBandTest {
protected:
    // Builds a computer-operated station, starts it and puts it on the spectrum. The role must
    // have its frequency, and the station its role, before startStation(), because the first spin
    // takes the frequency from the role. The speed is set after the start, so 40 WPM replaces
    // whatever the start chose. A test that wants to change or count things in the role passes a
    // pointer to receive it.
    std::shared_ptr<PracticeAIStation> aiStation(const QString& call, quint64 hz, std::shared_ptr<RecordingRole>* role = nullptr)
    {
        auto s = std::make_shared<PracticeAIStation>(call, Bands::bandForFrequency(hz), 0, std::nullopt);
        auto r = std::make_shared<RecordingRole>();
        r->frequency = hz;
        s->setRoleDelegate(r);
        s->setDelegate(&PracticeSpectrum::sharedInstance());
        s->startStation();
        // Busy from now on: the dial stays where the first spin put it.
        r->qrv = false;
        s->source()->setWpm(40);
        PracticeSpectrum::sharedInstance().addStations({s});
        if (role)
            *role = r;
        return s;
    }
    void debugLogsOn()
    {
        UserDefaults::standard().setBool("PracticeStationEnableDebugLogs", true);
    }
    // Flushes first, so lines still waiting to be written are included. A file that cannot be
    // opened gives an empty string, so a check that some text is absent proves little unless
    // another check finds text that is present.
    static QString readAll(const QString& path)
    {
        SimulatedStation::flushLogs();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Counts completed sendings only. A start copy adds nothing, so an item cancelled half way
    // leaves this number unchanged.
    static int ends(const ListeningStation& l)
    {
        int n = 0;
        for (const auto& item : l.heard)
            n += item->state == PracticeMessageQueueItem::END ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(StationTest, PassBandWidthsAreEvenAndCentredAboveFiftyHertz)
{
    auto& d = UserDefaults::standard();
    d.setInteger("PracticeStationMainRxBandpassCenter", 400);
    d.setInteger("PracticeStationMainRxBandpassSpread", 600);
    ListeningStation s("K1ABC", 14025000);
    // With 4000 draws and a sigma of 100, the mean has a standard error of 100 / sqrt(4000) = 1.6
    // Hz, so the tolerance of 6 is nearly four of them.
    const int n = 4000;
    double sum = 0, sumSq = 0;
    for (int i = 0; i < n; ++i) {
        const quint64 w = s.randomizeBandwidth("PracticeStationMainRxBandpassCenter", "PracticeStationMainRxBandpassSpread");
        // An even width halves into whole hertz, so the pass band can lie exactly centred on the
        // frequency.
        ASSERT_EQ(w % 2, 0u) << w;
        sum += double(w);
        sumSq += double(w) * double(w);
    }
    const double mean = sum / n;
    // Variance as the mean of the squares less the square of the mean, which needs only the two
    // running sums.
    const double sigma = std::sqrt(sumSq / n - mean * mean);
    // σ = 600 / 6 = 100; 400 - 3σ = 100 lies above 50, so the mean stays 400.
    EXPECT_NEAR(mean, 400.0, 6.0);
    EXPECT_NEAR(sigma, 100.0, 6.0);
    // With centre 200, 200 - 3σ is not above 50: the mean becomes 50 + 3σ = 350.
    d.setInteger("PracticeStationMainRxBandpassCenter", 200);
    // Only the mean is checked in this second round, so sumSq is left as it was.
    sum = 0;
    for (int i = 0; i < n; ++i)
        sum += double(s.randomizeBandwidth("PracticeStationMainRxBandpassCenter", "PracticeStationMainRxBandpassSpread"));
    EXPECT_NEAR(sum / n, 350.0, 6.0);
    // Dots split the hertz into groups of three and the zeros are kept, so 50 Hz appears as 050.
    EXPECT_EQ(SimulatedStation::formatFrequencyInMHz(7000050), "7.000.050");
    EXPECT_EQ(SimulatedStation::formatFrequencyInMHz(14025150), "14.025.150");
}

TEST_F(StationTest, LidCallersCutTheirNumbersAndRunnersNever)
{
    ListeningStation s("K1ABC", 14025000);
    struct Case {
        const char* sent;
        quint64 lid;
        qint64 role;
        const char* cut;
    };
    // Level 1 sends 9 as N, 0 as O and 1 as A; level 2 also sends 5 as E and turns the 0 into T.
    // So "100" becomes AOO or ATT, and "599 19" becomes 5NN AN or ENN AN. Level 0 and role 1 leave
    // the text whole.
    const Case cases[] = {{"599 19", 1, 2, "5NN AN"}, {"599 19", 2, 2, "ENN AN"}, {"100", 1, 2, "AOO"},
                          {"100", 2, 2, "ATT"},       {"599 19", 0, 2, "599 19"}, {"599 19", 1, 1, "599 19"},
                          {"599 19", 2, 1, "599 19"}};
    for (const Case& c : cases) {
        s.setPouncerLidLevel(c.lid);
        EXPECT_EQ(s.possiblyCutifyExchange(c.sent, c.role), c.cut) << c.sent << " lid " << c.lid << " role " << c.role;
    }
}

TEST_F(StationTest, ACountyLineExchangeSplitsIntoItsCountiesAndIsKeptUntilReset)
{
    ListeningStation s("K1ABC", 14025000);
    s.setExchangeString("599 NYALB/ERI");
    // The second county is written without its state, so the split puts NY in front of ERI and
    // repeats the 599 for it. The call also empties the exchange string.
    const QVariantMap info = s.mostRecentExchangeInfo(true);
    EXPECT_EQ(info.value("exchanges").toStringList(), (QStringList{"599 NYALB", "599 NYERI"}));
    EXPECT_EQ(info.value("originalExchange").toString(), "599 NYALB/ERI");
    EXPECT_TRUE(s.exchangeString().isEmpty());
    s.setExchangeString("599 VAFFX");
    EXPECT_EQ(s.mostRecentExchangeInfo(false), info) << "cached until the reset";
    // The reset drops the kept split but not the exchange string set before it, so the next call
    // splits 599 VAFFX.
    s.reset("next QSO");
    EXPECT_EQ(s.mostRecentExchangeInfo(false).value("exchanges").toStringList(), QStringList{"599 VAFFX"});
}

TEST_F(StationTest, ARunnerTakesAFreeStretchOfAtLeast750HertzAtItsLowestPlus375)
{
    ListeningStation s("K1ABC", 14025000);
    // At 750 the stretch from 14000000 to 14000750 is just long enough, and its middle is
    // 14000375. At 749 it is one hertz too short, and the answer 0 means that no frequency was
    // found.
    for (auto [qrg, expected] : {std::pair<qint64, quint64>{750, 14000375}, {749, 0}}) {
        UserDefaults::standard().setInteger("PracticeMaximumAIRunnerQRG", qrg);
        s.updateSettings();
        EXPECT_EQ(SimulatedStation::findFrequencyInBand(20, s, PracticeRole::Run), expected) << qrg;
    }
}

TEST_F(StationTest, TheOperatorsSawtoothAcceptsFewerCallersWithEveryQsoAndRefills)
{
    auto& d = UserDefaults::standard();
    d.setBool("PracticeMaxCallersSawtooth", true);
    d.setInteger("PracticeMaximumUserCallers", 3);
    tuneRadios(14025000);
    auto op = std::make_shared<PracticeTransmitterStation>("W1AW", 20, 0, 0);
    op->startStation();
    QList<quint64> seen{op->maximumCallers()};
    for (int qso = 0; qso < 3; ++qso) {
        // The limit is read both during and after each QSO because either call can change it.
        // Completing a QSO lowers it by one, while the start of the third refills it to 4, one
        // above the setting, so that its completion leaves 3.
        op->markQsoStarted();
        seen << op->maximumCallers();
        op->markQsoComplete();
        seen << op->maximumCallers();
    }
    // 3 at the start; 3, 2 (first QSO); 2, 1 (second); 4 during the third, then 3.
    EXPECT_EQ(seen, (QList<quint64>{3, 3, 2, 2, 1, 4, 3}));
}

TEST_F(StationTest, WithBothDebugSettingsOffNoFileIsWrittenAndOneLineSaysSo)
{
    auto a = aiStation("K1ABC", 14025000);
    auto b = aiStation("K2ABC", 14026000);
    a->logFormat("one");
    b->logFormat("two");
    // Without the flush, a file still waiting to be written could be missed by the check below.
    SimulatedStation::flushLogs();
    EXPECT_FALSE(QFile::exists(a->logFilePath()));
    // Two stations have logged, yet one line is expected: the notice is given once, not for each
    // station.
    EXPECT_EQ(countLines("Not emitting practice logs due to PracticeStationEnableDebugLogs = NO && "
                         "PracticeStationEnableDebugNSLog = NO"),
              1);
}

TEST_F(StationTest, DebugLogsHaveSafeNamesInsideThePracticeLogsFolder)
{
    // Switched on before any station is made, since the checks look for the line written at
    // start-up.
    debugLogsOn();
    tuneRadios(14025000);
    auto op = std::make_shared<PracticeTransmitterStation>("W1AW", 20, 0, 0);
    op->startStation();
    struct Case {
        const char* call;
        const char* file;
    };
    // The call is put in capitals, and each slash, dot or blank becomes an underscore. The six
    // characters of "../../" give six underscores, so the name can no longer lead out of the
    // folder.
    const Case cases[] = {{"K1ABC/P", "K1ABC_P.log"}, {"../../x", "______X.log"}, {"K1 A.B", "K1_A_B.log"}};
    const QString folder = QDir(AppFolders::applicationSupportFolder()).filePath("PracticeLogs");
    for (const Case& c : cases) {
        auto s = aiStation(c.call, 14025000);
        EXPECT_EQ(s->logFileName(), c.file);
        EXPECT_TRUE(readAll(QDir(folder).filePath(c.file)).contains("Starting up station")) << c.call;
    }
    // The operator's log is named after its radio counted from 1, so radio 0 becomes Radio1.
    EXPECT_EQ(op->logFileName(), "W1AW-Radio1.log");
    EXPECT_TRUE(readAll(QDir(folder).filePath("W1AW-Radio1.log")).contains("Starting up station"));
    // Three computer-operated stations and the operator make four files, while the line naming the
    // folder appears once for all of them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(countLines("Writing practice logs to"), 1);
}

TEST_F(StationTest, AnUnwritableLogFolderGivesOneLineAndTheRunGoesOn)
{
    debugLogsOn();
    // A plain file takes the folder's name, so the folder cannot be created. Closing it leaves it
    // in place, empty.
    QFile blocker(QDir(AppFolders::applicationSupportFolder()).filePath("PracticeLogs"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::shared_ptr<RecordingRole> role;
    auto s = aiStation("K1ABC", 14025000, &role);
    auto listener = std::make_shared<ListeningStation>("K1LIS", 14025000);
    PracticeSpectrum::sharedInstance().addStations({listener});
    s->sendMessage(s->createMessage(1, "CQ"), PracticeRole::Run);
    // At 40 WPM a dot lasts 1.2 / 40 = 0.03 s and "CQ" is 27 dots long, about 0.8 s, so the end
    // copy comes well within 3 s.
    runFor(3);
    SimulatedStation::flushLogs();
    EXPECT_EQ(countLines("Unable to create practice dir"), 1);
    // The failure is reported once, at the folder; no further error for the station's own file may
    // follow.
    EXPECT_EQ(countLines("Error opening logfile"), 0);
    EXPECT_EQ(ends(*listener), 1) << "the station still keys";
}

TEST_F(StationTest, TheLegacyLidRatioKeyIsMovedWithItsLine)
{
    auto& d = UserDefaults::standard();
    d.setBool("PracticeEnableLidCallers", true);
    d.setInteger("PracticeLidCallersRatio", 100);
    // The old key differs from the new one only in its small first letter, so this works only
    // while setting names are case-sensitive.
    d.setInteger("practiceLidtype1CallersRatio", 77);
    ListeningStation s("K1ABC", 14025000);
    s.determineLidLevel(false);
    // The value is moved and not copied: with the old key gone, nothing is left to move a second
    // time.
    EXPECT_FALSE(d.hasStoredValue("practiceLidtype1CallersRatio"));
    EXPECT_EQ(d.integer("PracticeLidtype1CallersRatio"), 77);
    EXPECT_EQ(countLines("Migrating from legacy user preference practiceLidtype1CallersRatio -> "
                         "PracticeLidtype1CallersRatio (value=77)"),
              1);
}

TEST_F(StationTest, AForcedEndlessCqRepeatsUntilCancelledAndNeverSkips)
{
    std::shared_ptr<RecordingRole> role;
    auto s = aiStation("K1ABC", 14025000, &role);
    auto listener = std::make_shared<ListeningStation>("K1LIS", 14025000);
    PracticeSpectrum::sharedInstance().addStations({listener});
    ReplayPlan replay;
    // The three flags go together here: repeats are allowed, none may be dropped by chance, and
    // there is no upper limit on them.
    replay.allow = replay.force = replay.infiniteReplays = true;
    auto opcode = s->sendMessage(s->createMessage(1, "CQ"), PracticeRole::Run, 0, replay);
    runFor(60);
    // The opcode carries the queue item the station made for it, and the running count of repeats
    // is read from that item. The static cast does not check the type, so it must only be used on
    // opcodes that carry such an item.
    auto item = std::static_pointer_cast<PracticeMessageQueueItem>(opcode->userObject());
    EXPECT_GE(item->replayPlan.replayAttempts, 8u);
    // Every end but the one whose repeat is pending was repeated: none skipped.
    EXPECT_EQ(quint64(ends(*listener)), item->replayPlan.replayAttempts + (s->replayInFlight() ? 1 : 0));
    // The role is told of each completed repeat, not just of the first sending.
    EXPECT_EQ(role->completed, ends(*listener));
    s->cancel("enough");
    // Counted after the cancel, so an end copy from a sending under way or from a repeat still
    // waiting would make the later count differ.
    const int before = ends(*listener);
    runFor(30);
    EXPECT_EQ(ends(*listener), before);
}

TEST_F(StationTest, AllowedRepeatsComeThreeOrFourTimesWithSeededSkips)
{
    // A width of 20000 hears 14015000 to 14035000, which takes in all the senders, spread from
    // 14020000 to 14029500.
    auto listener = std::make_shared<ListeningStation>("K1LIS", 14025000, 20000);
    PracticeSpectrum::sharedInstance().addStations({listener});
    QList<PracticeMessagePtr> items;
    for (int i = 0; i < 20; ++i) {
        // The digit repeats after ten stations, but the last letter runs from A to T, so all
        // twenty calls differ: K0ABCA for the first, K0ABCK for the eleventh.
        auto s = aiStation(QStringLiteral("K%1ABC").arg(i % 10) + QString(QChar('A' + i)), 14020000 + 500 * i);
        // A plain true allows repeats without forcing them, so each may be skipped by chance.
        auto opcode = s->sendMessage(s->createMessage(100, "K1ABC"), PracticeRole::SearchAndPounce, 0, true);
        items << std::static_pointer_cast<PracticeMessageQueueItem>(opcode->userObject());
    }
    // Long enough for every chain to finish. A chain still running at this point would have fewer
    // attempts than its maximum and would be counted below as skipped.
    runFor(90);
    int skipped = 0;
    for (const auto& item : items) {
        EXPECT_TRUE(item->replayPlan.maxReplays == 3 || item->replayPlan.maxReplays == 4);
        EXPECT_LE(item->replayPlan.replayAttempts, item->replayPlan.maxReplays);
        skipped += item->replayPlan.replayAttempts < item->replayPlan.maxReplays ? 1 : 0;
    }
    // A skip ends the chain: with a 10 % chance at each of 3 or 4 repeats, some of 20 stop early.
    EXPECT_GT(skipped, 0);
    // A chain stops early with a chance of 1 - 0.9^3 = 27 % or 1 - 0.9^4 = 34 %, so about 5 to 7
    // of the 20 are expected, far from both limits.
    EXPECT_LT(skipped, 15);
}

TEST_F(StationTest, ACancelledItemGetsNoEndCopyNoRepeatAndNoCompletion)
{
    std::shared_ptr<RecordingRole> role;
    auto s = aiStation("K1ABC", 14025000, &role);
    auto listener = std::make_shared<ListeningStation>("K1LIS", 14025000);
    PracticeSpectrum::sharedInstance().addStations({listener});
    // Half the speed that aiStation() set, which stretches the text to about 15 s and leaves ample
    // time to cancel inside it.
    s->source()->setWpm(20);
    ReplayPlan replay;
    replay.allow = replay.force = replay.infiniteReplays = true;
    s->sendMessage(s->createMessage(1, "CQ CQ TEST K1ABC K1ABC TEST"), PracticeRole::Run, 0, replay);
    // Small steps stop shortly after the start copy arrives, so the cancel falls while the text is
    // still being keyed.
    while (listener->heard.isEmpty())
        runFor(0.1);
    ASSERT_EQ(listener->heard.first()->state, PracticeMessageQueueItem::START);
    s->cancel("caller heard");
    // Longer than the whole text would take, so an end copy would show up if the cancel had left
    // the keying running.
    runFor(20);
    EXPECT_EQ(ends(*listener), 0);
    EXPECT_EQ(role->completed, 0);
    EXPECT_FALSE(s->replayInFlight());
    EXPECT_TRUE(PracticeClusterStandIn::sharedInstance().receivedLines().isEmpty()) << "a cancelled CQ is never spotted";
}

TEST_F(StationTest, GoingOffTheAirTwiceDoesNothingTheSecondTime)
{
    std::shared_ptr<RecordingRole> role;
    auto s = aiStation("K1ABC", 14025000, &role);
    int removals = 0;
    // Counts calls of the handler, not stations, so a second removal would be seen even if its
    // list were empty.
    PracticeSpectrum::sharedInstance().setStationsRemovedHandler([&](const QList<SimulatedStationPtr>&) { ++removals; });
    s->goQRT();
    s->goQRT();
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(role->shutdowns, 1);
    EXPECT_FALSE(PracticeSpectrum::sharedInstance().allStationsByCall().contains("K1ABC"));
}

TEST_F(StationTest, AStationWhoseSourceIsShutDownIgnoresLateDeliveries)
{
    std::shared_ptr<RecordingRole> role;
    auto s = aiStation("K1ABC", 14025000, &role);
    auto sender = aiStation("K2ABC", 14025000);
    sender->sendMessage(sender->createMessage(1, "CQ"), PracticeRole::Run);
    runFor(2);
    const int heard = role->heard;
    // Proves that the station did hear the sender while on the air; without this, the equal counts
    // at the end could mean that it never heard anything.
    ASSERT_GT(heard, 0);
    s->goQRT();
    // What the role sends now goes to a source that never keys again.
    s->sendMessage(s->createMessage(100, "K1ABC"), PracticeRole::SearchAndPounce);
    // Sent on the same frequency as the first CQ, so the only thing that keeps it from the role is
    // that the station has gone off the air.
    sender->sendMessage(sender->createMessage(1, "CQ"), PracticeRole::Run);
    runFor(3);
    EXPECT_EQ(role->heard, heard);
    // The station sent nothing before it left, so 0 also shows that the message given to it
    // afterwards never completed.
    EXPECT_EQ(role->completed, 0);
}

// ---- The computer-operated station

TEST(PathModel, TheTagChoosesTheConditionsAndTheMidpointTheZone)
{
    struct Case {
        double lat;
        qint64 tag;
        long type;
    };
    // Tag 1 shows the three zones: type 1 at 10 degrees, 4 at 45 and 8 at 70. The values 19.99,
    // 20, 59.9 and 60 probe the zone edges from both sides. Tags 6 and 16 come back unchanged, but
    // tag 7 does not: at 59.9 it gives 3.
    const Case cases[] = {{45, 1, 4}, {10, 1, 1}, {70, 1, 8}, {19.99, 0, 0}, {20, 5, 5}, {60, 9, 9}, {59.9, 7, 3},
                          {45, 6, 6}, {10, 6, 6}, {70, 16, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(PracticeAIStation::modelTypeForMidpointLatitude(c.lat, c.tag), c.type) << c.lat << " " << c.tag;
}

TEST_F(StationTest, ThePathOverTheRealCountryFileGivesTheZoneOfItsMidpoint)
{
    if (!useRealContest("CQWW", "CQ World Wide DX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    UserDefaults::standard().setInteger("PropagationModelTag", 1);
    struct Case {
        const char* call;
        long type;
    };
    // The operator sits on the station's own latitude, 60 degrees of longitude away: the
    // midpoint lies a little poleward (Japan 36 N -> 40 N, Brazil 10 S -> 12 S, Finland 64 N -> 67 N).
    const Case cases[] = {{"JA1ABC", 4}, {"PY1ABC", 1}, {"OH1ABC", 8}};
    for (const Case& c : cases) {
        auto info = cty->countries().infoForCall(c.call, kCqList);
        ASSERT_TRUE(info) << c.call;
        PracticeEnvironment::current().myLocation = QLLocation(info->latitude, info->longitude + 60.0);
        auto s = std::make_shared<PracticeAIStation>(c.call, 20, 0, std::nullopt);
        EXPECT_EQ(s->hfPathModelTypeForCall(c.call), c.type) << c.call << " at " << info->latitude;
        // Tag 6 is returned as it is, whatever the midpoint. The tag is then put back to 1,
        // because both the near case and the next call depend on it.
        UserDefaults::standard().setInteger("PropagationModelTag", 6);
        EXPECT_EQ(s->hfPathModelTypeForCall(c.call), 6);
        UserDefaults::standard().setInteger("PropagationModelTag", 1);
        // Near: the operator next door.
        PracticeEnvironment::current().myLocation = QLLocation(info->latitude, info->longitude + 1.0);
        EXPECT_EQ(s->hfPathModelTypeForCall(c.call), Model::kDirectPath);
    }
    auto s = std::make_shared<PracticeAIStation>("K1ABC", 20, 0, std::nullopt);
    EXPECT_EQ(s->hfPathModelTypeForCall("0"), Model::kDirectPath) << "no place for the call";
}

TEST_F(StationTest, TheUniformLevelLawGivesFortyToFiftyNinePointEightPercentInFifthsOfAPercent)
{
    auto& d = UserDefaults::standard();
    d.setBool("PracticeUseContinuousUniformDistributionForAmplitude", true);
    d.setInteger("PracticeCallersAmplitudePercentCenter", 50);
    d.setInteger("PracticeCallersAmplitudePercentSpread", 20);
    std::shared_ptr<RecordingRole> role;
    auto s = aiStation("K1ABC", 14025000, &role);
    // aiStation() leaves the role busy; this test makes it ready again before asking for new
    // draws.
    role->qrv = true;
    float low = 1, high = 0;
    // The law has 100 possible values, so in 2000 draws the chance of missing either end is
    // negligible, and the exact limits can be checked below.
    for (int i = 0; i < 2000; ++i) {
        s->updateSettings();
        const float a = s->source()->amplitude();
        // A fifth of a percent is 1/500 of full scale, so a level on the grid times 500 is a whole
        // number: 0.598 * 500 = 299.
        const double steps = double(a) * 500.0;
        ASSERT_NEAR(steps, std::round(steps), 1e-3) << a;
        low = std::min(low, a);
        high = std::max(high, a);
    }
    EXPECT_FLOAT_EQ(low, 0.40f);
    // The upper end is not itself drawn: 50 + 20 / 2 = 60 %, and the highest value is one step
    // below it.
    EXPECT_FLOAT_EQ(high, 0.598f);
    // With no spread the draw is exactly 150 %, which the source receives cut to full scale.
    d.setInteger("PracticeCallersAmplitudePercentCenter", 150);
    d.setInteger("PracticeCallersAmplitudePercentSpread", 0);
    s->updateSettings();
    EXPECT_FLOAT_EQ(s->source()->amplitude(), 1.0f);
}

TEST_F(StationTest, ACallersDrawnSpeedLevelAndPathReachItsSourceIdleOrSending)
{
    // Idle, the source takes them together; sending, one by one. Either way the source holds
    // the drawn speed, the level (at most full scale) and a new model of the call's path type.
    struct Case {
        const char* name;
        bool sending;
        int levelPercent;
        float level;
    };
    const Case cases[] = {
        {"idle", false, 70, 0.7f},
        {"idle, over full scale", false, 150, 1.0f},
        {"sending", true, 70, 0.7f},
        {"sending, over full scale", true, 150, 1.0f},
    };
    auto& d = UserDefaults::standard();
    // With both special laws off and both spreads 0, each draw equals its centre, so the checks
    // can ask for exact values.
    d.setBool("PracticeUseLogNormal", false);
    d.setBool("PracticeUseContinuousUniformDistributionForAmplitude", false);
    d.setInteger("PracticeCallersSpeedWPMSpread", 0);
    d.setInteger("PracticeCallersAmplitudePercentSpread", 0);
    for (const Case& c : cases) {
        std::shared_ptr<RecordingRole> role;
        auto s = aiStation("K1ABC", 14025000, &role);
        role->qrv = true;
        if (c.sending) {
            // The clock does not advance after this, so the text is still pending when the
            // settings change. The assertion below makes sure that the case really tests a busy
            // source.
            s->sendMessage(s->createMessage(1, "CQ CQ TEST K1ABC"), PracticeRole::Run);
            ASSERT_TRUE(s->source()->hasPendingOpsOfType({MorseOpcode::Text})) << c.name;
        }
        d.setInteger("PracticeCallersSpeedWPMCenter", 33);
        d.setInteger("PracticeCallersAmplitudePercentCenter", c.levelPercent);
        // Holding the old model keeps its address in use, so a different pointer after the update
        // must be a new object.
        const std::shared_ptr<Model> before = s->source()->hfModel();
        s->updateSettings();
        const MorseOpcodeAudioParams p = s->source()->audioParams();
        EXPECT_EQ(p.wpm, 33u) << c.name;
        EXPECT_FLOAT_EQ(p.amplitude, c.level) << c.name;
        EXPECT_EQ(p.pitch, 400u) << c.name;
        ASSERT_TRUE(p.hfModel) << c.name;
        EXPECT_NE(p.hfModel, before) << c.name;
        EXPECT_EQ(p.hfModel->name(), Model::nameForType(s->hfPathModelTypeForCall("K1ABC"))) << c.name;
        // The update may neither drop the text under way nor add one to an idle source.
        EXPECT_EQ(s->source()->hasPendingOpsOfType({MorseOpcode::Text}), c.sending) << c.name;
        // Each case uses the same call, so this station leaves the band before the next one is
        // made.
        s->goQRT();
    }
}

TEST_F(StationTest, ARunnersFirstSpinOnlyNotesItsFrequency)
{
    debugLogsOn();
    auto s = aiStation("K1ABC", 14025000);
    const QString log = readAll(s->logFilePath());
    // This also shows that the log was read at all; with an empty string the next check would pass
    // for the wrong reason.
    EXPECT_TRUE(log.contains("FREQ TX INIT: 14.025000")) << qPrintable(log);
    EXPECT_FALSE(log.contains("Changing frequency"));
    EXPECT_EQ(s->txFrequency(), 14025000u);
}

TEST_F(StationTest, ACallerWithNothingToDoLeavesOnTheSpinAfterItsCountPassesTheSetting)
{
    UserDefaults::standard().setInteger("PracticePouncerVFOSpinsWithoutActivityBeforeBandChange", 3);
    // The first spin comes at the start and the others 3 s apart: the count is 2 at 3 s, 3 at 6 s
    // and still 3 at 8.9 s. The spin at 9 s makes it 4, which is above the setting, while a count
    // equal to it is still allowed.
    UserDefaults::standard().setInteger("PracticePouncerSecondsOnFreqWithoutActivity", 3);
    auto s = std::make_shared<PracticeAIStation>("K1ABC", 20, 0, std::nullopt);
    s->setRoleDelegate(std::make_shared<PracticeSearchAndPounceRole>(*s));
    s->startStation();
    PracticeSpectrum::sharedInstance().addStations({s});
    EXPECT_EQ(s->spinsWithoutActivity(), 1u);
    SimScheduler::shared().advance(8.9);
    EXPECT_FALSE(s->isQRT());
    EXPECT_EQ(s->spinsWithoutActivity(), 3u);
    SimScheduler::shared().advance(0.2);
    EXPECT_TRUE(s->isQRT()) << "the fourth spin passes 3";
}

TEST_F(StationTest, AMoveToAnotherBandIsAnnounced)
{
    auto s = std::make_shared<PracticeAIStation>("K1ABC", 20, 0, std::nullopt);
    auto role = std::make_shared<PracticeSearchAndPounceRole>(*s);
    s->setRoleDelegate(role);
    s->startStation();
    QList<QVariantMap> posted;
    QObject owner;
    // Added after the start, so only the move made below can be recorded.
    NotificationCenter::defaultCenter().addObserver(&owner, "PracticeStationDidChangeBands",
                                                    [&](const Notification& n) { posted << n.userInfo; });
    // The role is given a target on 40 metres and made ready, and the spin is then called by hand,
    // so the move happens at once without advancing the clock.
    role->setQsyFrequency(7025000);
    role->setQsoState(PracticeSearchAndPounceRole::QRV);
    s->spinVFO();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value("oldBand").toULongLong(), 20u);
    EXPECT_EQ(posted[0].value("newBand").toULongLong(), 40u);
    EXPECT_EQ(s->txFrequency(), 7025000u);
    s->goQRT();
}

TEST_F(StationTest, ARunnerWithNoClearFrequencyGoesOffTheAir)
{
    debugLogsOn();
    // 700 is below the 750 Hz that a runner needs, so the search finds nothing in the whole band.
    UserDefaults::standard().setInteger("PracticeMaximumAIRunnerQRG", 700);
    auto s = std::make_shared<PracticeAIStation>("K1ABC", 20, 0, std::nullopt);
    s->setRoleDelegate(std::make_shared<PracticeRunRole>(*s));
    s->startStation();
    // Already off the air when startStation() returns: the scheduler has not been advanced.
    EXPECT_TRUE(s->isQRT());
    EXPECT_TRUE(readAll(s->logFilePath()).contains("Unable to find a clear frequency to operate on. Going QRT"));
}
