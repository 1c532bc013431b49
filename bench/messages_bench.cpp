// Speed of the message engine: expanding every default message with a filled entry line,
// a function key until the item reaches the CW output, and finding a log's message record.
#include <benchmark/benchmark.h>
#include <QDir>
#include <QTemporaryDir>

#include "app/ProgramDefaults.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "log_bench_support.h"
#include "messages/MessagesController.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"
#include "bench_positions.h"

namespace {

class BenchRules : public LogBench::PlainRules {
    QL_RULES_CLASS(BenchRules)
protected:
    using PlainRules::PlainRules;
    // The base set-up runs first, so that the values set here are the ones that stay.
    void initialize() override
    {
        PlainRules::initialize();
        setActiveQsoEntryFieldTags({0, 3, 6});
        setActiveSentExchangeFieldTags({10, 3});
        setHasSentSerial(true);
    }
};

// A CW output that sends nothing: it keeps the last item, which the benchmark needs to report the
// end, and says it is playing until the flag is cleared. No count is kept.
class CountingKeyer : public CwKeyerOutput {
public:
    bool cwMessageIsPlaying() const override { return playing; }
    void sendMessageString(const MessageQueueItemPtr& item) override
    {
        last = item;
        playing = true;
    }
    void stopSending() override { playing = false; }
    MessageQueueItemPtr last;
    bool playing = false;
};

// Fixed answers and empty actions: radio 0 transmits, and no voice or data output ever reports
// that it is playing.
class BenchRadio : public MessageRadioLink {
public:
    int whichRadioIsTransmit() const override { return 0; }
    void changeTransmitRadio(int) override {}
    int qsoModeForRadio(int) const override { return 0; }
    bool dvrIsPlaying() const override { return false; }
    bool voicesynthIsPlaying() const override { return false; }
    bool dataIsPlaying() const override { return false; }
    void clearPlayingFlags(bool, bool, bool) override {}
    void playDataMessage(const MessageQueueItemPtr&) override {}
    void playDVRMessage(const MessageQueueItemPtr&) override {}
    bool listeningOnRadio1() const override { return true; }
    bool listeningOnRadio2() const override { return false; }
    void stopTransmitting() override {}
};

struct Station {
    // The first member is destroyed last, so the folder outlives the log session kept in it. The
    // Xs become random characters, which keeps two runs apart.
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/messages-bench-XXXXXX")};
    LogSession log;
    MessagesController engine;
    CountingKeyer keyer;
    BenchRadio radio;

    Station()
    {
        // Comes before the defaults are registered and the log is made, so both find the settings
        // file of the temporary folder in use.
        UserDefaults::useSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        ProgramDefaults::registerAll();
        LogEnvironment env;
        env.rulesFactory = [](RulesLogContext* log, const QString& name) -> std::shared_ptr<ContestRulesBase> {
            return ContestRulesBase::create<BenchRules>(log, name);
        };
        env.stationName = [] { return QStringLiteral("Bench"); };
        QLError e;
        log = Log::createNew(dir.filePath(QStringLiteral("bench.ql-binary")), QStringLiteral("Bench Contest"),
                             env, &e);
        Exchange sent;
        sent.setCall(QStringLiteral("N1MM"));
        log->setCategorySentExchange(sent, &e);
        Summary s = log->summary();
        s.sentInfoTemplate = QStringLiteral("# MA");
        log->setSummary(s, &e);
        QsoEntryController* run = positionOf(log)->entryControllerForRun();
        // The call goes in through the handler for typed text, before the other values are written
        // straight into the QSO, so nothing the handler does can overwrite them.
        run->callFieldTextDidChange(QStringLiteral("K1ABC"));
        run->qso().receivedExchange.setName(QStringLiteral("BOB"));
        run->qso().receivedExchange.setSerial(QStringLiteral("123"));
        run->qso().setTransmitFrequency(14025000);
        run->qso().sentExchange.setSerial(QStringLiteral("42"));
        // The provider holds this, and the engine gets the addresses of the keyer and the radio,
        // so a Station must stay where it was built.
        engine.setPositionProvider([this] { return positionOf(log.get()); });
        engine.setCwKeyer(&keyer);
        engine.setRadio(&radio);
    }
};

Station& station()
{
    // Built at the first call and shared by the benchmarks below, which call it before their loops
    // to keep the set-up out of the timing. The engine's state passes from one to the next.
    static Station s;
    return s;
}

const QList<qint64>& storedIds()
{
    static const QList<qint64> ids = [] {
        QList<qint64> out;
        // Gives 22 numbers: -6 to -1 and 1 to 16.
        for (qint64 n = -6; n <= 16; ++n)
            if (n != 0)
                out.append(n);
        return out;
    }();
    return ids;
}

} // namespace

// Every default message of one kind (arg: 0 CW, 1 speech, 2 data); items are messages.
static void BM_ExpandDefaultMessages(benchmark::State& state)
{
    Station& s = station();
    const int mode = int(state.range(0));
    for (auto _ : state) {
        for (qint64 id : storedIds()) {
            // A copy, so prepareText can change its argument without touching the shared list.
            qint64 n = id;
            benchmark::DoNotOptimize(s.engine.prepareText(n, mode));
        }
    }
    state.SetItemsProcessed(state.iterations() * storedIds().size());
}
BENCHMARK(BM_ExpandDefaultMessages)->Arg(0)->Arg(1)->Arg(2);

// F2 until the item is with the CW keyer (the end reported, so the queue is idle again).
static void BM_FunctionKeyToOutput(benchmark::State& state)
{
    Station& s = station();
    for (auto _ : state) {
        s.engine.sendFunctionKeyMessage(2);
        benchmark::DoNotOptimize(s.keyer.last);
        // Cleared before the end is reported, so the keyer is already free if the engine asks it
        // then.
        s.keyer.playing = false;
        s.engine.didEndTransmittingMessage(s.keyer.last);
    }
}
BENCHMARK(BM_FunctionKeyToOutput);

// One record by number among the log's 67.
static void BM_MessageLookup(benchmark::State& state)
{
    Station& s = station();
    qint64 i = 0;
    for (auto _ : state) {
        // Runs over 194 to 216. i has gone up by one when the second lookup uses it, so the first
        // pass asks for 194 and 2, the sixteenth for 209 and 1.
        const qint64 n = 194 + (i++ % 23);
        benchmark::DoNotOptimize(s.log->messageRecord(n));
        benchmark::DoNotOptimize(s.log->morseMessage(i % 16 + 1));
    }
}
BENCHMARK(BM_MessageLookup);
