// Speed of the entry lines: the call-change road on a 5,000-QSO log with a 20,000-call
// exchange history, the keystroke filters, and loading and saving a 100,000-call history.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "entry/EntryRules.h"
#include "entry/ExchangeArchiver.h"
#include "entry/QsoEntryController.h"
#include "entry/QsoEntryFormatter.h"
#include "log/Log.h"
#include "platform/AppFolders.h"
#include "platform/Error.h"
#include "platform/UserDefaults.h"

namespace {

QString call(int i)
{
    static const char* prefixes[] = {"K", "W", "N", "DL", "G", "F", "JA", "VE", "OH", "SP", "UA", "I"};
    return QStringLiteral("%1%2%3").arg(QString::fromLatin1(prefixes[i % 12])).arg(i % 10).arg(QChar(u'A' + i / 10 % 26))
        + QString::number(i);
}

// A contest with country and zone multipliers whose guesses come from the history.
class BenchRules : public LogRules, public EntryRules {
public:
    QString contestName() const override { return QStringLiteral("Bench Contest"); }
    QStringList contestMultTypeNames() const override { return {QStringLiteral("Country"), QStringLiteral("Zone")}; }
    bool couldBeMultiplier(int kind, const QsoRecord&) const override { return kind == 0 || kind == 5; }
    QString multiplierCode(int kind, const QsoRecord& q, QLError*) const override
    {
        return kind == 0 ? q.receivedExchange.call.left(2) : q.receivedExchange.zone;
    }
    QString multiplierHash(int kind, const QsoRecord& q) const override
    {
        return multiplierCode(kind, q, nullptr) + u'#' + QString::number(q.band);
    }
    QList<int> activeQsoEntryFieldTags() const override { return {0, 10, 11, 1, 6}; }
    QHash<int, QString> guessesForQso(const EntryQso& q) const override
    {
        ExchangeArchiver& h = ExchangeArchiver::sharedExchangeArchiver();
        QHash<int, QString> g;
        const QString zone = h.cqZone(q.receivedExchange.call), name = h.name(q.receivedExchange.call);
        if (!zone.isEmpty())
            g.insert(1, zone);
        if (!name.isEmpty())
            g.insert(6, name);
        return g;
    }
    bool hasMultipliersOfKind(int kind) const override { return kind == 0 || kind == 5; }
    QString multiplierHash(int kind, const EntryQso& q, uint band, const QString&) const override
    {
        EntryQso c = q;
        c.band = band;
        return multiplierHash(kind, c);
    }
    int qsoPoints(const EntryQso&) const override { return 1; }
};

// A history file of n calls, written as text (cheaper than learning them one by one).
void writeHistory(const QString& path, int n)
{
    QByteArray bytes = "{\n";
    for (int i = 0; i < n; ++i) {
        bytes += "    \"" + call(i).toLatin1() + "\": {\n        \"CQZone\": \"" + QByteArray::number(i % 40 + 1)
            + "\",\n        \"Grid\": \"FN" + QByteArray::number(10 + i % 90) + "\",\n        \"Name\": \"Op"
            + QByteArray::number(i) + "\"\n    }" + (i + 1 < n ? ",\n" : "\n");
    }
    bytes += "}\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

struct Fixture {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/entry-bench-XXXXXX")};
    std::unique_ptr<Log> log;

    Fixture()
    {
        UserDefaults::useSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        AppFolders::setApplicationSupportFolderForTesting(dir.filePath(QStringLiteral("support")));
        QDir().mkpath(dir.filePath(QStringLiteral("support")));
        LogEnvironment env;
        env.rulesFactory = [](const QString& name) -> std::unique_ptr<LogRules> {
            return name == u"Bench Contest" ? std::make_unique<BenchRules>() : nullptr;
        };
        const QString path = dir.filePath(QStringLiteral("bench.ql-binary"));
        QLError e;
        {
            auto created = Log::createNew(path, QStringLiteral("Bench Contest"), env, &e);
            created->store().begin(&e);
            const QDateTime start = created->contestEvent().startDate;
            for (int i = 0; i < 5000; ++i) {  // stored directly: the log reads them back at open
                PersistentQso q;
                q.identifier = QUuid::createUuid();
                q.timeStamp = start.addSecs(i * 5);
                q.setTransmitFrequency(14025000);
                q.receivedExchange.call = call(i);
                q.receivedExchange.zone = QString::number(i % 40 + 1);
                q.receivedExchange.report = QStringLiteral("599");
                q.sentExchange.serial = QString::number(i + 1);
                created->store().insertQso(q, &e);
            }
            created->store().commit(&e);
            created->close();
        }
        log = Log::openFile(path, env, &e);
        writeHistory(dir.filePath(QStringLiteral("support/ExchangeDatabase.json")), 20000);
        ExchangeArchiver::sharedExchangeArchiver().possiblyLoadDatabase();
    }
};

void BM_CallDidChange(benchmark::State& state)
{
    static Fixture f;
    QsoEntryController* line = f.log->entryControllerForRun();
    const QString calls[2] = {call(123), call(17000)};
    int i = 0;
    for (auto _ : state) {
        line->callFieldTextDidChange(calls[i++ & 1]);
        benchmark::DoNotOptimize(line->entryStatus());
    }
}
BENCHMARK(BM_CallDidChange)->Unit(benchmark::kMicrosecond);

void BM_FormatterFilter(benchmark::State& state)
{
    const int tag = int(state.range(0));
    static const QString texts[14] = {"W1AW/P123456", "123456789012", "NY/M12345678", "123456789012",
                                      "ABMSQUABMSQU", "2B1A3C4D5E6F", "John Smithso", "1KW100WQRO10",
                                      "HQ",           "RSGB-RSGB-RS", "599599599599", "FN42AB12",
                                      "notes 12, ok", "599599599599"};
    auto f = makeEntryFormatterForTag(tag);
    const QString text = texts[tag];
    const QString before = text.chopped(1);
    for (auto _ : state) {
        EntryFilterResult r = f->filter(text, int(text.size()), before, int(before.size()));
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FormatterFilter)->DenseRange(0, 13)->Unit(benchmark::kMicrosecond);

// A history of 100,000 calls on disk.
class BigHistory : public ExchangeDatabase {
public:
    QString path;
    QString databasePath() const override { return path; }
};

BigHistory& bigHistory()
{
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/entry-bench-XXXXXX"));
    static BigHistory h;
    if (h.path.isEmpty()) {
        h.path = dir.filePath(QStringLiteral("ExchangeDatabase.json"));
        writeHistory(h.path, 100000);
        h.loadDatabase();
    }
    return h;
}

void BM_ExchangeHistoryLoad(benchmark::State& state)
{
    BigHistory& h = bigHistory();
    for (auto _ : state) {
        h.loadDatabase();
        benchmark::DoNotOptimize(h.count());
    }
}
BENCHMARK(BM_ExchangeHistoryLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExchangeHistorySave(benchmark::State& state)
{
    BigHistory& h = bigHistory();
    int i = 0;
    for (auto _ : state) {
        h.updatePrimaryField(QStringLiteral("Name"), QStringLiteral("Changed%1").arg(i++), call(1));
        benchmark::DoNotOptimize(h.saveDatabase());
    }
}
BENCHMARK(BM_ExchangeHistorySave)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
