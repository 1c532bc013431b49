// What the operator hears in practice, rendered offline through the hub's graphs: each station
// at the pitch its frequency gives, silent outside the pass band, moved by the receive offset,
// the radios in the ears, the band muted while the operator keys, sources shared by two graphs,
// stations that change band, and the hub's answers to a contest change and a sound failure.
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <sndfile.h>

#include "../audio/AudioTestSupport.h"
#include "SimulatedBandTestSupport.h"
#include "audio/PracticeAudioRenderer.h"
#include "entry/LogSession.h"
#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "log/LogPracticeJudge.h"
#include "platform/NotificationCenter.h"
#include "practice/PracticeGraph.h"

using audiotest::toneLevel;

namespace {
// The level of the tone at `hz` with a Hann window: little leakage from a strong tone nearby.
double hannLevel(const std::vector<float>& x, size_t from, size_t n, double hz)
{
    std::complex<double> sum = 0;
    const double w = 2 * M_PI * hz / audiotest::kRate;
    for (size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
        sum += hann * double(x[from + i]) * std::polar(1.0, -w * double(i));
    }
    return std::abs(sum) * 4.0 / double(n);
}
} // namespace

class PracticeAudioTest : public SimulatedBandTest {
protected:
    void SetUp() override
    {
        SimulatedBandTest::SetUp();
        PracticeEnvironment::current().myCall = QStringLiteral("W1AW");
        tuneRadios(14025000, 7025000);
        UserDefaults& d = UserDefaults::standard();
        d.setValue(QStringLiteral("PracticeRadioOneReceiveNoiseAmplitude"), 0.0);
        d.setValue(QStringLiteral("PracticeRadioTwoReceiveNoiseAmplitude"), 0.0);
        d.setValue(QStringLiteral("PracticeRadioOneTransmitPitchHz"), 600);
    }
    void TearDown() override
    {
        driver.setBlockSink({});
        SimulatedBandTest::TearDown();
    }
    // Practice started afresh in the given mode, the operator's stations set up first.
    std::shared_ptr<PracticeTransmitterStation> start(qint64 opMode = PracticeEnvironment::OneTxOneRx)
    {
        Practice& hub = Practice::sharedPractice();
        hub.setEnabled(false);
        PracticeSpectrum::sharedInstance().reset();
        PracticeStationManager::sharedInstance().reset();
        PracticeEnvironment::current().opMode = opMode;
        PracticeStationManager& manager = PracticeStationManager::sharedInstance();
        manager.setupRadio(0);
        if (opMode == PracticeEnvironment::TwoTxTwoRx)
            manager.setupRadio(1);
        auto op = manager.transmitStation1();
        op->source()->setWpm(40);
        op->setBandpassWidth(400); // 14 024 800 .. 14 025 200
        hub.setEnabled(true);
        recorder = std::make_unique<PracticeWavRecorder>();
        driver.setBlockSink(recorder->sink());
        return op;
    }
    const std::vector<float>& left() const { return recorder->left(); }
    const std::vector<float>& right() const { return recorder->right(); }
    // A station on radio 1's band keying long dahs.
    std::shared_ptr<ScriptedStation> dahs(const QString& call, quint64 hz)
    {
        auto s = scripted(call, hz, PracticeRole::SearchAndPounce);
        s->say(5, QStringLiteral("TTTTTTTTTTTT"));
        return s;
    }

    std::unique_ptr<PracticeWavRecorder> recorder;
};

TEST_F(PracticeAudioTest, EachStationIsHeardAtItsPitchAndOneHertzBeyondThePassBandIsSilent)
{
    struct Row {
        quint64 tx;
        quint64 radioMode;
        double heard; // 0: silent
    };
    // Pitch 600 Hz, receive 14 025 000 Hz.
    const Row rows[] = {
        {14025200, 3, 400}, // CW: 600 + (rx - tx)
        {14025200, 4, 800}, // CW-R: 600 - (rx - tx)
        {14024800, 3, 800}, // the other edge
        {14025201, 3, 0},
        {14024799, 3, 0},
    };
    for (const Row& row : rows) {
        radios[0].radioMode = row.radioMode;
        start();
        dahs(QStringLiteral("K1ABC"), row.tx);
        runFor(2.0);
        ASSERT_EQ(left().size(), right().size());
        ASSERT_GE(left().size(), 30000u);
        const size_t from = 4000, n = left().size() - from;
        if (row.heard == 0) {
            EXPECT_LT(audiotest::power(left(), 0, left().size()), 1e-12) << row.tx;
            continue;
        }
        const double level = toneLevel(left(), from, n, row.heard);
        EXPECT_GT(level, 0.02) << row.tx << " mode " << row.radioMode;
        EXPECT_LT(toneLevel(left(), from, n, 400 + 800 - row.heard), 0.1 * level) << "not elsewhere";
        EXPECT_NEAR(toneLevel(right(), from, n, row.heard), level, 1e-9) << "both ears";
    }
}

TEST_F(PracticeAudioTest, TheReceiveOffsetMovesEveryStationAndTheEffectFilterPassesThePitch)
{
    start();
    dahs(QStringLiteral("K1ABC"), 14025200); // 400 Hz
    Practice& hub = Practice::sharedPractice();
    for (int i = 0; i < 3; ++i)
        hub.offsetUp(0);
    EXPECT_DOUBLE_EQ(hub.practiceGraph(0)->ritOffset(), 60);
    runFor(2.0);
    const size_t from = 4000, n = left().size() - from;
    const double moved = toneLevel(left(), from, n, 460);
    EXPECT_GT(moved, 0.02);
    EXPECT_LT(toneLevel(left(), from, n, 400), 0.1 * moved);

    // The effect filter, centred on the operator's pitch: a station inside passes it.
    UserDefaults::standard().setBool(QStringLiteral("PracticeUseEffectBPF"), true);
    start();
    UserDefaults::standard().setBool(QStringLiteral("PracticeUseEffectBPF"), false);
    ASSERT_TRUE(hub.practiceGraph(0)->usesEffectFilter()) << "taken when the graph was built";
    dahs(QStringLiteral("K1ABC"), 14024900); // 700 Hz
    runFor(2.0);
    EXPECT_GT(toneLevel(left(), from, left().size() - from, 700), 0.02);
}

TEST_F(PracticeAudioTest, ThePlacementCodesPutTheRadioInTheEars)
{
    struct Row {
        int code;
        bool left, right;
    };
    const Row rows[] = {{0, false, false}, {1, true, true}, {2, false, true}, {3, true, false}};
    for (const Row& row : rows) {
        start();
        dahs(QStringLiteral("K1ABC"), 14025200);
        Practice::sharedPractice().practiceGraph(0)->mute(row.code);
        runFor(2.0);
        const double l = audiotest::power(left(), 0, left().size());
        const double r = audiotest::power(right(), 0, right().size());
        EXPECT_EQ(l > 1e-6, row.left) << row.code << " " << l;
        EXPECT_EQ(r > 1e-6, row.right) << row.code << " " << r;
    }
}

TEST_F(PracticeAudioTest, WithoutBreakInTheBandIsSilentForTheWholeMessage)
{
    // Break-in off: the receive chain is switched off while the operator transmits (gaps between
    // elements included); with it on, gaps longer than the tail let the band through.
    for (bool qsk : {false, true}) {
        UserDefaults::standard().setBool(QStringLiteral("PracticeEnableQSK"), qsk);
        auto op = start();
        UserDefaults::standard().setBool(QStringLiteral("PracticeEnableQSK"), true);
        op->source()->setWpm(12);
        op->setBandpassWidth(2000); // 14 024 000 .. 14 026 000
        // Heard at 1400 Hz, far from the operator's 600.
        auto s = scripted(QStringLiteral("K1ABC"), 14024200, PracticeRole::SearchAndPounce);
        s->source()->setWpm(40);
        s->say(5, QStringLiteral("EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"));
        std::vector<bool> transmitting;
        driver.setBlockSink([&](const float* l, const float* r, quint32 n) {
            recorder->sink()(l, r, n);
            transmitting.push_back(op->isTransmitting());
        });
        op->transmit(7, QStringLiteral("T T T"));
        runFor(4.0);
        double worst = 0;
        for (size_t b = 2; b < transmitting.size(); ++b)
            if (transmitting[b] && transmitting[b - 1] && transmitting[b - 2])
                worst = std::max(worst, hannLevel(left(), b * 256, 256, 1400));
        if (!qsk)
            EXPECT_LT(worst, 0.005) << "the band through a message";
        else
            EXPECT_GT(worst, 0.02) << "between words the band comes back after the tail";
    }
}

TEST_F(PracticeAudioTest, SourcesAreSharedByGraphsCountedAndLetGoWhenUnheard)
{
    // 2T2R, both radios on 20 m: one station, two graphs, one source rendered once.
    tuneRadios(14025000, 14025000);
    start(PracticeEnvironment::TwoTxTwoRx);
    Practice& hub = Practice::sharedPractice();
    PracticeAudioRenderer* audio = hub.audioRenderer();
    ASSERT_TRUE(audio);
    auto s = dahs(QStringLiteral("K1ABC"), 14025100);
    runFor(0.1);
    EXPECT_TRUE(hub.practiceGraph(0)->holds(QStringLiteral("K1ABC")));
    EXPECT_TRUE(hub.practiceGraph(1)->holds(QStringLiteral("K1ABC")));
    EXPECT_EQ(audio->sourceUsers(s->source()), 2);
    PracticeSpectrum::sharedInstance().removeStations({s});
    runFor(0.1);
    EXPECT_EQ(audio->sourceUsers(s->source()), 0);
    EXPECT_FALSE(hub.practiceGraph(0)->holds(QStringLiteral("K1ABC")));
    // Taken off the band by hand, the station still holds its source, whose keying holds the
    // station: going QRT, as a station leaving the band does, lets both go.
    s->goQRT();
    runFor(0.1);

    // 1T2R: both graphs on the one operator's station; graph 0 carries its keying.
    start(PracticeEnvironment::OneTxTwoRx);
    ASSERT_TRUE(hub.practiceGraph(1));
    EXPECT_TRUE(hub.practiceGraph(0)->carriesOperator());
    EXPECT_FALSE(hub.practiceGraph(1)->carriesOperator());
    auto op = PracticeStationManager::sharedInstance().transmitStation1();
    EXPECT_EQ(hub.audioRenderer()->sourceUsers(op->source()), 2);

    // Practice off: no renderer, nothing held.
    hub.setEnabled(false);
    EXPECT_FALSE(hub.audioRenderer());
}

TEST_F(PracticeAudioTest, AStationThatChangesBandsChangesGraph)
{
    start(PracticeEnvironment::TwoTxTwoRx);
    Practice& hub = Practice::sharedPractice();
    auto s = scripted(QStringLiteral("K1ABC"), 14025100, PracticeRole::SearchAndPounce);
    runFor(0.1);
    ASSERT_TRUE(hub.practiceGraph(0)->holds(QStringLiteral("K1ABC")));
    ASSERT_FALSE(hub.practiceGraph(1)->holds(QStringLiteral("K1ABC")));
    s->setTxFrequency(7025100);
    s->setRxFrequency(7025100);
    NotificationCenter::defaultCenter().post(QStringLiteral("PracticeStationDidChangeBands"), nullptr,
                                             {{QStringLiteral("oldBand"), quint64(20)},
                                              {QStringLiteral("newBand"), quint64(40)},
                                              {QStringLiteral("call"), QStringLiteral("K1ABC")}});
    EXPECT_FALSE(hub.practiceGraph(0)->holds(QStringLiteral("K1ABC")));
    EXPECT_TRUE(hub.practiceGraph(1)->holds(QStringLiteral("K1ABC")));
    EXPECT_EQ(countLines(QStringLiteral("Practice moved station K1ABC from ")), 1);
    runFor(0.1);
    EXPECT_TRUE(hub.practiceGraph(1)->holds(QStringLiteral("K1ABC"))) << "the band agrees";
}

TEST_F(PracticeAudioTest, AContestChangeGivesANewGeneratorAndASoundFailureIsLogged)
{
    if (!useRealContest("CQWPX", "CQ World Wide WPX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    Practice& hub = Practice::sharedPractice();
    hub.contestRulesChanged(rules);
    EXPECT_TRUE(hub.practiceGenerator());
    EXPECT_EQ(hub.practiceGenerator(), hub.determineGenerator(rules));
    hub.contestRulesChanged(nullptr);
    EXPECT_FALSE(hub.practiceGenerator());

    hub.audioEngineFailed(QStringLiteral("no sound output device"));
    EXPECT_EQ(countLines(QStringLiteral("Error starting AVAudioEngine: no sound output device")), 1);
}

// ---- A seeded minute of practice, rendered offline ------------------------------------------

namespace {
// The message engine as the operator's station sees it, with the call typed in the entry line.
class ScriptedEngine : public PracticeOperatorLink {
public:
    QString hisCall() const override { return call; }
    qint64 transmitFocus() const override { return 0; }
    QString messageText(qint64 id) const override { return id == 2 ? QStringLiteral("5NN 1") : QString(); }
    void didEndTransmittingMessage(const MessageQueueItemPtr&) override { ++ended; }
    void cacheSentCall(const QString&, int) override {}
    void refuseMessage(const QString&) override {}
    QString call;
    int ended = 0;
};

MessageQueueItemPtr item(qint64 id, const QString& text)
{
    auto i = std::make_shared<MessageQueueItem>();
    i->messageID = id;
    i->message = text;
    return i;
}

struct Minute {
    QByteArray wavHash;
    QStringList notes;
    qsizetype wavBytes = 0;
    std::vector<float> left;
    std::vector<std::pair<size_t, size_t>> cqWindows;              // frames of the operator's CQs
    std::vector<std::tuple<size_t, size_t, double>> callerWindows; // frames and pitch of exchanges
    int wavChannels = 0, wavRate = 0;
    int bandStations = 0;
    qint64 wavFrames = 0;
};
} // namespace

TEST_F(PracticeAudioTest, ASeededMinuteOfPracticeRendersTheSameSoundEveryTime)
{
    if (!useRealContest("CQWPX", "CQ World Wide WPX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    UserDefaults& d = UserDefaults::standard();
    d.setValue(QStringLiteral("PracticeRadioOneTransmitPitchHz"), 300);
    d.setInteger(QStringLiteral("PracticeRunnersPerBand"), 3);
    d.setInteger(QStringLiteral("PracticePouncersPerBand"), 12);
    ScriptedEngine engine;
    PracticeTransmitterStation::setLink(&engine);
    QTemporaryDir dir;

    auto minute = [&](const QString& wav) {
        Minute m;
        Practice& hub = Practice::sharedPractice();
        hub.setEnabled(false);
        SimScheduler::shared().reset();
        PracticeRandom::shared().reseed(42);
        PracticeSpectrum::sharedInstance().reset();
        PracticeStationManager& manager = PracticeStationManager::sharedInstance();
        manager.reset();
        PracticeEnvironment::current().opMode = PracticeEnvironment::OneTxOneRx;
        manager.setupRadio(0);
        hub.setEnabled(true);
        // The band's own runners and callers: drawn only while practice runs, as at a start.
        manager.generateStations();
        m.bandStations = int(PracticeSpectrum::sharedInstance().allStations().size());
        auto op = manager.transmitStation1();
        // Besides the band's own stations, callers tuned to the operator's frequency.
        for (const char* call : {"K2CAL", "N3CAL", "W4CAL", "K5CAL", "W6CAL", "K7CAL"}) {
            auto c = caller(QString::fromLatin1(call));
            c->setRxFrequency(14025000);
            c->setTxFrequency(14025000 + 100 * (QString::fromLatin1(call).at(1).digitValue() - 4));
            static_cast<PracticeSearchAndPounceRole*>(c->roleDelegate())
                ->setQsoState(PracticeSearchAndPounceRole::WAITING_TO_SEND_FIRST_CALL);
        }
        PracticeWavRecorder rec;
        PracticeOfflineDriver drive;
        drive.setBlockSink(rec.sink());
        const double end = 60.0;
        auto frame = [&] { return size_t(drive.framesRendered()); };
        auto runUntilOr = [&](const std::function<bool()>& done, double limit) {
            const double stop = std::min(end, SimScheduler::shared().elapsed() + limit);
            while (!done() && SimScheduler::shared().elapsed() < stop)
                drive.run(0.05);
            return done();
        };
        // F1: the CQ, then the band for the rest of the minute.
        const size_t cqStart = frame();
        op->transmitMessage(item(1, QStringLiteral("CQ TEST W1AW")));
        runUntilOr([&] { return op->isTransmitting(); }, 1);
        m.cqWindows.emplace_back(cqStart, cqStart + size_t(2 * 16000));
        if (SimScheduler::shared().elapsed() < end)
            drive.run(end - SimScheduler::shared().elapsed() - 1e-6);
        (void)engine;
        QString error;
        EXPECT_TRUE(rec.write(wav, &error)) << error.toStdString();
        QFile f(wav);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        m.wavBytes = bytes.size();
        m.wavHash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        SF_INFO info{};
        if (SNDFILE* sf = sf_open(QFile::encodeName(wav).constData(), SFM_READ, &info)) {
            m.wavChannels = info.channels;
            m.wavRate = info.samplerate;
            m.wavFrames = info.frames;
            sf_close(sf);
        }
        m.left = rec.left();
        hub.setEnabled(false);
        return m;
    };

    const Minute a = minute(dir.filePath(QStringLiteral("a.wav")));
    PracticeTransmitterStation::setLink(nullptr);
    PracticeTransmitterStation::setLink(&engine);
    const Minute b = minute(dir.filePath(QStringLiteral("b.wav")));
    PracticeTransmitterStation::setLink(nullptr);

    // Sixty seconds, stereo, 16 kHz.
    EXPECT_EQ(a.wavChannels, 2);
    EXPECT_EQ(a.wavRate, 16000);
    EXPECT_NEAR(double(a.wavFrames), 60.0 * 16000, 256);
    // The operator's 300 Hz sidetone in the CQ.
    ASSERT_FALSE(a.cqWindows.empty());
    for (const auto& [from, to] : a.cqWindows)
        EXPECT_GT(toneLevel(a.left, from, to - from, 300), 0.05) << "CQ at " << from;
    // The same seed: the same sound, sample for sample over the whole minute.
    EXPECT_GT(a.bandStations, 10) << "the band's own stations play along";
    EXPECT_EQ(a.bandStations, b.bandStations);
    size_t firstDiff = 0;
    while (firstDiff < std::min(a.left.size(), b.left.size()) && a.left[firstDiff] == b.left[firstDiff])
        ++firstDiff;
    EXPECT_EQ(firstDiff, a.left.size()) << "first differing frame " << firstDiff;
    EXPECT_EQ(a.wavHash.toHex().toStdString(), b.wavHash.toHex().toStdString());
    RecordProperty("wavSha256", a.wavHash.toHex().toStdString()); // to compare between processes
    EXPECT_EQ(a.wavBytes, b.wavBytes);
}

// ---- A scripted operator works the seeded minute into a log file ------------------------------

namespace {
struct WorkedMinute {
    QByteArray wavHash, scriptHash;
    QStringList heard, typed, notes;
    QList<bool> practiceFlags;
    int wavChannels = 0, wavRate = 0;
    qint64 wavFrames = 0;
    std::vector<float> left;
    std::vector<std::pair<size_t, size_t>> cqWindows;
    size_t scriptEnd = 0; // the frame at which the operator's last QSO was over
    // Frames where a worked caller keyed with nobody else on the air, and the pitch it is heard at.
    std::vector<std::tuple<QString, size_t, size_t, double>> aloneWindows;
};
} // namespace

TEST_F(PracticeAudioTest, AScriptedOperatorWorksTheSeededMinuteIntoALogFile)
{
    if (!useRealContest("CQWPX", "CQ World Wide WPX Contest CW"))
        GTEST_SKIP() << "needs MASTER.SCP and cty.dat in " QL_SHARED_DATA_DIR;
    UserDefaults& d = UserDefaults::standard();
    d.setValue(QStringLiteral("PracticeRadioOneTransmitPitchHz"), 300);
    d.setInteger(QStringLiteral("PracticeRunnersPerBand"), 3);
    d.setInteger(QStringLiteral("PracticePouncersPerBand"), 12);
    d.setString(QStringLiteral("MyCall"), QStringLiteral("W1AW"));
    // A caller that hears its call wrong answers with it and its exchange.
    d.setInteger(QStringLiteral("PracticePouncerCorrectCallWithExchangeEnablePct"), 100);
    d.setInteger(QStringLiteral("PracticePouncerDoNotCorrectCallWithExchangePct"), 0);
    ScriptedEngine engine;
    PracticeTransmitterStation::setLink(&engine);
    LogPracticeJudge::install([](TransientQso& qso, int radio) { Practice::sharedPractice().logQso(qso, radio); });
    struct Restore {
        ~Restore()
        {
            LogPracticeJudge::install(nullptr);
            PracticeTransmitterStation::setLink(nullptr);
        }
    } restore;
    QTemporaryDir dir;

    auto minute = [&](const QString& name) {
        WorkedMinute m;
        LogEnvironment env;
        env.practiceEnabled = [] { return Practice::sharedPractice().enabled(); };
        QLError error;
        LogSession log = Log::createNew(dir.filePath(name + QStringLiteral(".ql-binary")),
                                        QStringLiteral("CQ World Wide WPX Contest CW"), env, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        if (!log)
            return m;

        Practice& hub = Practice::sharedPractice();
        hub.setEnabled(false);
        SimScheduler::shared().reset();
        PracticeRandom::shared().reseed(42);
        PracticeSpectrum::sharedInstance().reset();
        PracticeStationManager& manager = PracticeStationManager::sharedInstance();
        manager.reset();
        PracticeEnvironment::current().opMode = PracticeEnvironment::OneTxOneRx;
        manager.setupRadio(0);
        auto op = manager.transmitStation1();
        op->setBandpassWidth(1400); // 14 024 300 .. 14 025 700
        op->source()->setWpm(32);
        hub.setEnabled(true);
        manager.generateStations();
        // Besides the band's own stations, callers waiting on the operator's frequency, each
        // heard at its own pitch (500 .. 900 Hz).
        const char* const calls[] = {"K2CAL", "N3CAL", "W4CAL", "K5CAL", "W6CAL"};
        for (int i = 0; i < 5; ++i) {
            auto c = caller(QString::fromLatin1(calls[i]));
            c->source()->setWpm(30);
            c->setRxFrequency(14025000);
            c->setTxFrequency(14025000 - 200 - 100 * quint64(i));
            static_cast<PracticeSearchAndPounceRole*>(c->roleDelegate())
                ->setQsoState(PracticeSearchAndPounceRole::WAITING_TO_SEND_FIRST_CALL);
        }

        PracticeWavRecorder rec;
        PracticeOfflineDriver drive;
        // Per block: the stations on the air when it was rendered.
        std::vector<QStringList> onAir;
        drive.setBlockSink([&](const float* l, const float* r, quint32 n) {
            rec.sink()(l, r, n);
            // Only what the operator can hear: the stations in the pass band.
            QStringList keying;
            for (const auto& s : PracticeSpectrum::sharedInstance().allStations()) {
                const auto& held = Practice::sharedPractice().practiceGraph(0)->stationInfo();
                const auto it = held.constFind(s->call());
                if (s->isTransmitting() && it != held.cend() && it->audible)
                    keying << s->call();
            }
            if (op->isTransmitting() && !keying.contains(op->call()))
                keying << op->call();
            onAir.push_back(keying);
        });
        const double end = 60.0;
        auto now = [] { return SimScheduler::shared().elapsed(); };
        auto runUntil = [&](const std::function<bool()>& done, double limit) {
            const double stop = std::min(end - 0.1, now() + limit);
            while (!done() && now() < stop)
                drive.run(0.05);
            return done();
        };
        auto keyed = [&](qint64 id, const QString& text) {
            op->transmitMessage(item(id, text));
            runUntil([&] { return op->isTransmitting(); }, 1);
            runUntil([&] { return !op->isTransmitting(); }, 10);
        };
        QHash<QString, double> worked; // call -> the pitch it was heard at
        for (int n = 0; n < 6 && m.heard.size() < 4 && now() < end - 15; ++n) {
            // F1.
            const size_t cqFrom = size_t(drive.framesRendered());
            keyed(1, QStringLiteral("CQ TEST W1AW"));
            m.cqWindows.emplace_back(cqFrom, size_t(drive.framesRendered()));
            // The callers, listened to until the last has finished.
            auto calledAndDone = [&] { return !op->qrzStations().isEmpty() && !onAir.empty() && onAir.back().isEmpty(); };
            if (!runUntil(calledAndDone, 8))
                continue;
            // The first caller listed, its call typed (the second QSO's last letter wrong).
            auto caller = std::dynamic_pointer_cast<SimulatedStation>(op->qrzStations().first()->station);
            if (!caller)
                break;
            QString typed = caller->call();
            if (m.heard.size() == 1)
                typed.back() = typed.back() == u'X' ? u'Y' : u'X';
            engine.call = typed;
            // Enter: his call and the exchange, again while the caller has not sent its exchange.
            // (The caller picks its exchange when it hears its call, before it keys it: heard
            // once it has keyed since the call went out and finished.)
            size_t sent = onAir.size();
            auto heardExchange = [&] {
                if (op->isTransmitting() || caller->exchangeString().isEmpty() || onAir.back().contains(caller->call()))
                    return false;
                for (size_t b = sent; b < onAir.size(); ++b)
                    if (onAir[b].contains(caller->call()))
                        return true;
                return false;
            };
            for (int tries = 0; tries < 4 && !heardExchange() && now() < end - 5; ++tries) {
                keyed(60, typed + QStringLiteral(" 5NN 1"));
                sent = onAir.size();
                runUntil(heardExchange, 6);
            }
            if (!heardExchange())
                continue;
            // Enter again: the acknowledgement, and the QSO is logged.
            QsoEntryController* e = log.position()->entryControllerForRun();
            e->qso().receivedExchange.setCall(typed);
            e->qso().receivedExchange.setReport(QStringLiteral("599"));
            e->qso().receivedExchange.setSerial(caller->exchangeString().split(u' ').last());
            e->qso().setModeKeepingReports(QStringLiteral("CW"));
            e->qso().setTransmitFrequency(14025000);
            e->qso().mainReceiveFrequency = 14025000;
            op->transmitMessage(item(61, QStringLiteral("TU W1AW")));
            const int before = log->qsoCount();
            log.position()->logQsoForController(e);
            if (log->qsoCount() == before)
                break;
            m.heard << caller->call();
            m.typed << typed;
            m.notes << Log::setGeneratedNote(log->mostRecentQso()->notes, QString());
            worked.insert(caller->call(), hub.practiceGraph(0)->stationInfo().value(caller->call()).heardPitch);
            runUntil([&] { return !op->isTransmitting(); }, 5);
        }
        m.scriptEnd = size_t(drive.framesRendered());
        if (now() < end)
            drive.run(end - now() - 1e-6);

        // Where each worked caller keyed alone, at the pitch the graph heard it.
        const size_t block = PracticeOfflineDriver::kBlockFrames;
        for (auto it = worked.cbegin(); it != worked.cend(); ++it) {
            const QString& call = it.key();
            size_t from = 0;
            bool in = false;
            for (size_t b = 0; b <= onAir.size(); ++b) {
                const bool alone = b < onAir.size() && onAir[b] == QStringList{call};
                if (alone && !in)
                    from = b;
                if (!alone && in && b - from >= 8) // at least 0.128 s
                    m.aloneWindows.emplace_back(call, from * block, b * block, it.value());
                in = alone;
            }
        }
        for (const PersistentQso& q : log->persistentQsos())
            m.practiceFlags << q.isPracticeQso();
        hub.setEnabled(false);

        const QString wav = dir.filePath(name + QStringLiteral(".wav"));
        QString writeError;
        EXPECT_TRUE(rec.write(wav, &writeError)) << writeError.toStdString();
        QFile f(wav);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        m.wavHash = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
        SF_INFO sfInfo{};
        if (SNDFILE* sf = sf_open(QFile::encodeName(wav).constData(), SFM_READ, &sfInfo)) {
            m.wavChannels = sfInfo.channels;
            m.wavRate = sfInfo.samplerate;
            m.wavFrames = sfInfo.frames;
            sf_close(sf);
        }
        m.left = rec.left();
        QCryptographicHash scripted(QCryptographicHash::Sha256);
        scripted.addData(QByteArrayView(reinterpret_cast<const char*>(rec.left().data()), qsizetype(m.scriptEnd * sizeof(float))));
        scripted.addData(QByteArrayView(reinterpret_cast<const char*>(rec.right().data()), qsizetype(m.scriptEnd * sizeof(float))));
        m.scriptHash = scripted.result();
        return m;
    };

    const WorkedMinute a = minute(QStringLiteral("a"));
    const WorkedMinute b = minute(QStringLiteral("b"));

    // At least three practice QSOs in the file; the wrong call judged so, the others right.
    ASSERT_GE(a.notes.size(), 3) << "QSOs worked in the minute";
    EXPECT_EQ(a.practiceFlags, QList<bool>(a.notes.size(), true));
    for (qsizetype i = 0; i < a.notes.size(); ++i) {
        if (a.typed[i] != a.heard[i])
            EXPECT_EQ(a.notes[i].toStdString(), QStringLiteral("Bad call: %1").arg(a.heard[i]).toStdString()) << i;
        else
            EXPECT_EQ(a.notes[i].toStdString(), "") << i << " " << a.heard[i].toStdString();
    }
    EXPECT_NE(a.typed[1], a.heard[1]);
    // Sixty seconds, stereo, 16 kHz.
    EXPECT_EQ(a.wavChannels, 2);
    EXPECT_EQ(a.wavRate, 16000);
    EXPECT_NEAR(double(a.wavFrames), 60.0 * 16000, 256);
    // The 300 Hz sidetone during each CQ; each caller at its pitch while it keys alone.
    for (const auto& [from, to] : a.cqWindows)
        EXPECT_GT(toneLevel(a.left, from, to - from, 300), 0.05) << "CQ at " << from;
    EXPECT_FALSE(a.aloneWindows.empty());
    for (const auto& [call, from, to, pitch] : a.aloneWindows) {
        const double level = hannLevel(a.left, from, to - from, pitch);
        EXPECT_GT(level, 0.01) << call.toStdString() << " at " << pitch << " Hz, frames " << from << ".." << to;
    }
    // The same seed: the same verdicts and the same sound, while the operator works the band
    // and after, the band's stations alone, to the end of the minute.
    size_t firstDiff = 0;
    while (firstDiff < std::min(a.left.size(), b.left.size()) && a.left[firstDiff] == b.left[firstDiff])
        ++firstDiff;
    EXPECT_EQ(firstDiff, a.left.size()) << "first differing frame " << firstDiff << ", the script ended at "
                                        << a.scriptEnd;
    EXPECT_EQ(a.left.size(), b.left.size());
    EXPECT_EQ(a.scriptEnd, b.scriptEnd);
    EXPECT_GT(a.scriptEnd, size_t(45 * 16000));
    EXPECT_EQ(a.scriptHash.toHex().toStdString(), b.scriptHash.toHex().toStdString());
    EXPECT_EQ(a.wavHash.toHex().toStdString(), b.wavHash.toHex().toStdString()) << "the whole files";
    RecordProperty("wavSha256", a.wavHash.toHex().toStdString()); // to compare between processes
    EXPECT_EQ(a.notes, b.notes);
    EXPECT_EQ(a.typed, b.typed);
}
