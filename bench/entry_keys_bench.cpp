// Speed of the entry keys: one keystroke in the call field through the formatter, the field's
// delegate and the call-change road on a 5,000-QSO log, and recognising call-field commands.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "entry/CallEntryDelegate.h"
#include "entry/EntryRules.h"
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
    return QStringLiteral("%1%2%3")
               .arg(QString::fromLatin1(prefixes[i % 12]))
               .arg(i % 10)
               .arg(QChar(u'A' + i / 10 % 26)) +
           QString::number(i);
}

// A contest with country and zone multipliers.
class KeyBenchRules : public LogRules, public EntryRules {
public:
    QString contestName() const override { return QStringLiteral("Key Bench Contest"); }
    QStringList contestMultTypeNames() const override
    {
        return {QStringLiteral("Country"), QStringLiteral("Zone")};
    }
    bool couldBeMultiplier(int kind, const QsoRecord&) const override { return kind == 0 || kind == 5; }
    QString multiplierCode(int kind, const QsoRecord& q, QLError*) const override
    {
        return kind == 0 ? q.receivedExchange.call.left(2) : q.receivedExchange.zone;
    }
    QString multiplierHash(int kind, const QsoRecord& q) const override
    {
        return multiplierCode(kind, q, nullptr) + u'#' + QString::number(q.band);
    }
    QList<int> activeQsoEntryFieldTags() const override { return {0, 10, 11, 1}; }
    bool hasMultipliersOfKind(int kind) const override { return kind == 0 || kind == 5; }
    QString multiplierHash(int kind, const EntryQso& q, uint band, const QString&) const override
    {
        EntryQso c = q;
        c.band = band;
        return multiplierHash(kind, c);
    }
    int qsoPoints(const EntryQso&) const override { return 1; }
};

struct KeyFixture {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/entry-keys-bench-XXXXXX")};
    std::unique_ptr<Log> log;

    KeyFixture()
    {
        UserDefaults::useSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        AppFolders::setApplicationSupportFolderForTesting(dir.filePath(QStringLiteral("support")));
        QDir().mkpath(dir.filePath(QStringLiteral("support")));
        LogEnvironment env;
        env.rulesFactory = [](RulesLogContext*, const QString& name) -> std::unique_ptr<LogRules> {
            return name == u"Key Bench Contest" ? std::make_unique<KeyBenchRules>() : nullptr;
        };
        const QString path = dir.filePath(QStringLiteral("bench.ql-binary"));
        QLError e;
        {
            auto created = Log::createNew(path, QStringLiteral("Key Bench Contest"), env, &e);
            created->store().begin(&e);
            const QDateTime start = created->contestEvent().startDate;
            for (int i = 0; i < 5000; ++i) {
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
    }
};

// Typing the last character of a call: the formatter takes it, the call field's delegate
// stops a CQ if asked and runs the call-change road (no widgets drawn).
void BM_CallFieldKeystroke(benchmark::State& state)
{
    static KeyFixture f;
    QsoEntryController* line = f.log->entryControllerForRun();
    auto formatter = makeEntryFormatterForTag(0);
    const QString before[2] = {QStringLiteral("DL3A12"), QStringLiteral("W1AW")};
    const QString typed[2] = {QStringLiteral("DL3A123"), QStringLiteral("W1AWX")};
    int i = 0;
    for (auto _ : state) {
        const int k = i++ & 1;
        const EntryFilterResult r =
            formatter->filter(typed[k], int(typed[k].size()), before[k], int(before[k].size()));
        line->delegateForTag(0).controlTextDidChange(r.text);
        benchmark::DoNotOptimize(line->entryStatus());
    }
}
BENCHMARK(BM_CallFieldKeystroke)->Unit(benchmark::kMicrosecond);

void BM_TextCommandRecognise(benchmark::State& state)
{
    QsoEntryController line(false);
    const QString texts[] = {QStringLiteral("W1AW"),   QStringLiteral("14025"),   QStringLiteral("DL1ABC/P"),
                             QStringLiteral("*14030"), QStringLiteral("20M"),     QStringLiteral("270°"),
                             QStringLiteral("CW"),     QStringLiteral("&7025.5"), QStringLiteral("JA1XYZ"),
                             QStringLiteral("W1AW*")};
    constexpr int n = int(sizeof(texts) / sizeof(texts[0]));
    CallEntryDelegate& d = line.callEntryDelegate();
    int i = 0;
    for (auto _ : state) {
        line.qso().receivedExchange.call = texts[i++ % n];
        benchmark::DoNotOptimize(d.isTextCommand());
    }
}
BENCHMARK(BM_TextCommandRecognise);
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
