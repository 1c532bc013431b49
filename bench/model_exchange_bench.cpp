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
