#include "model/Exchange.h"
#include "model/TransientQso.h"

#include <benchmark/benchmark.h>

// Parse a stored form and write it back.
static void BM_ExchangeStoredForm(benchmark::State& state)
{
    const QByteArray stored = QByteArray("DL1ABC^^^^JO62^^") + "J\xc3\xb6rg" + "^^^599^1234^14";
    for (auto _ : state) {
        const Exchange e(stored);
        benchmark::DoNotOptimize(e.exchangeAsData());
    }
}
BENCHMARK(BM_ExchangeStoredForm);

// Refusing about 3 KB of nested CBOR headers (the keyed archives' nesting bound): < 100 ms.
static void BM_NestedArchiveRefused(benchmark::State& state)
{
    const QByteArray nested = QByteArray(3072, char(0xb9));
    for (auto _ : state)
        benchmark::DoNotOptimize(TransientQso::unarchive(nested));
}
BENCHMARK(BM_NestedArchiveRefused)->Unit(benchmark::kMillisecond);

// Reading 10,000 stored exchanges row after row, as a log is opened: the sent exchange repeats
// from row to row, the received one shares its report and zone with the row before.
static void BM_ExchangeRowsRead10k(benchmark::State& state)
{
    QList<QByteArray> received;
    const QByteArray sent("^^^^^^^^^599^^14");
    for (int i = 0; i < 10000; ++i)
        received << QByteArray("K") + QByteArray::number(i % 10) + "AB" + char('A' + i % 26) + "^^^^^^^^^599^" +
                        QByteArray::number(i + 1) + "^" + QByteArray::number(1 + i % 40);
    for (auto _ : state) {
        QList<Exchange> rows;
        rows.reserve(2 * received.size());
        const Exchange* beforeSent = nullptr;
        const Exchange* beforeReceived = nullptr;
        for (const QByteArray& bytes : received) {
            rows.append(Exchange::fromStoredBytes(bytes, beforeReceived));
            beforeReceived = &rows.last();
            rows.append(Exchange::fromStoredBytes(sent, beforeSent));
            beforeSent = &rows.last();
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ExchangeRowsRead10k)->Unit(benchmark::kMillisecond);

// Copying a typed exchange and changing two of its texts, as a QSO is logged from its line.
static void BM_ExchangeCopyAndSet(benchmark::State& state)
{
    Exchange typed;
    typed.setCall(QStringLiteral("W1AW"));
    typed.setReport(QStringLiteral("599"));
    typed.setZone(QStringLiteral("5"));
    const QString serial = QStringLiteral("123");
    const QString report = QStringLiteral("579");
    for (auto _ : state) {
        Exchange e = typed;
        e.setSerial(serial);
        e.setReport(report);
        benchmark::DoNotOptimize(e.text(Exchange::Serial).constData());
    }
}
BENCHMARK(BM_ExchangeCopyAndSet);
