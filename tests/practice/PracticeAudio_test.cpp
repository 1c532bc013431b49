// What the operator hears in practice, rendered offline through the hub's graphs: each station
// at the pitch its frequency gives, silent outside the pass band, moved by the receive offset,
// the radios in the ears, the band muted while the operator keys, sources shared by two graphs,
// stations that change band, and the hub's answers to a contest change and a sound failure.
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <cmath>
#include <sndfile.h>

#include "../audio/AudioTestSupport.h"
#include "SimulatedBandTestSupport.h"
#include "audio/PracticeAudioRenderer.h"
#include "platform/NotificationCenter.h"
#include "practice/PracticeGraph.h"

using audiotest::toneLevel;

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
        auto s = scripted(QStringLiteral("K1ABC"), 14025200, PracticeRole::SearchAndPounce);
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
                worst = std::max(worst, toneLevel(left(), b * 256, 256, 400));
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

// Cut numbers back to digits.
QString uncut(QString s)
{
    s.replace(QLatin1Char('T'), QLatin1Char('0'));
    s.replace(QLatin1Char('O'), QLatin1Char('0'));
    s.replace(QLatin1Char('N'), QLatin1Char('9'));
    s.replace(QLatin1Char('A'), QLatin1Char('1'));
    return s;
}

struct Minute {
    QByteArray wavHash;
    QStringList notes;
    qsizetype wavBytes = 0;
    std::vector<float> left;
    std::vector<std::pair<size_t, size_t>> cqWindows;              // frames of the operator's CQs
    std::vector<std::tuple<size_t, size_t, double>> callerWindows; // frames and pitch of exchanges
    int wavChannels = 0, wavRate = 0;
    qint64 wavFrames = 0;
};
} // namespace

TEST_F(PracticeAudioTest, ASeededMinuteOfPracticeRendersTheSameSoundAndVerdictsEveryTime)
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
        manager.generateStations();
        hub.setEnabled(true);
        auto op = manager.transmitStation1();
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
        int qsos = 0;
        while (SimScheduler::shared().elapsed() < end - 8) {
            // F1: CQ; the callers answer.
            const size_t cqStart = frame();
            op->transmitMessage(item(1, QStringLiteral("CQ TEST W1AW")));
            runUntilOr([&] { return !op->isTransmitting(); }, 15);
            m.cqWindows.emplace_back(cqStart, frame());
            if (!runUntilOr([&] { return !op->qrzStations().isEmpty(); }, 3))
                continue;
            // The first caller listed, typed (the third QSO's with a wrong last letter).
            const QrzStationEntryPtr first = op->qrzStations().first();
            const auto caller = std::dynamic_pointer_cast<SimulatedStation>(first->station);
            if (!caller)
                continue;
            QString typed = caller->call();
            if (qsos == 2)
                typed[typed.size() - 1] = typed.back() == QLatin1Char('Q') ? QLatin1Char('X') : QLatin1Char('Q');
            engine.call = typed;
            const auto heard = hub.practiceGraph(0)->stationInfo().value(caller->call());
            // Enter: the call and the exchange, then the caller's exchange.
            op->transmitMessage(item(-5, QStringLiteral("*5NN 1")));
            runUntilOr([&] { return !op->isTransmitting(); }, 10);
            const size_t exchangeStart = frame();
            const auto sent = [&] {
                return caller->mostRecentExchangeInfo(false).value(QStringLiteral("exchanges")).toStringList();
            };
            if (!runUntilOr([&] { return !sent().isEmpty() && !caller->isTransmitting(); }, 8))
                continue;
            if (heard.audible)
                m.callerWindows.emplace_back(exchangeStart, frame(), heard.heardPitch);
            const QStringList parts = sent().last().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            TransientQso q;
            q.mainReceiveFrequency = 14025000;
            q.receivedExchange.setCall(typed);
            q.receivedExchange.setReport(QStringLiteral("599"));
            q.receivedExchange.setSerial(parts.isEmpty() ? QString() : QString::number(uncut(parts.last()).toInt()));
            q.receivedExchange.totalQSOs = 1;
            hub.logQso(q, 0);
            m.notes << q.notes;
            ++qsos;
            op->transmitMessage(item(-4, QStringLiteral("TU W1AW")));
            runUntilOr([&] { return !op->isTransmitting(); }, 10);
        }
        if (SimScheduler::shared().elapsed() < end)
            drive.run(end - SimScheduler::shared().elapsed());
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
    // At least three QSOs: the right ones without a note, the mistyped one a bad call.
    ASSERT_GE(a.notes.size(), 3) << a.notes.join(QLatin1Char('|')).toStdString();
    for (qsizetype i = 0; i < a.notes.size(); ++i) {
        if (i == 2)
            EXPECT_TRUE(a.notes[i].startsWith(QStringLiteral("Bad call"))) << a.notes[i].toStdString();
        else
            EXPECT_EQ(a.notes[i], QString()) << i;
    }
    // The sidetone in the CQs, the callers at their pitches.
    ASSERT_FALSE(a.cqWindows.empty());
    for (const auto& [from, to] : a.cqWindows)
        EXPECT_GT(toneLevel(a.left, from, to - from, 300), 0.05) << "CQ at " << from;
    ASSERT_FALSE(a.callerWindows.empty());
    for (const auto& [from, to, pitch] : a.callerWindows)
        EXPECT_GT(toneLevel(a.left, from, to - from, pitch), 0.003) << "caller at " << pitch << " Hz, frame " << from;
    // The same seed: the same file, the same verdicts.
    EXPECT_EQ(a.wavHash, b.wavHash);
    EXPECT_EQ(a.notes, b.notes);
}
