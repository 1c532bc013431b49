#include "model/Exchange.h"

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
