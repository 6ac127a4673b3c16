// Combination's running product: n and r at the 32-bit limit, the slowest count the engine
// allows (all r multiply-and-divide steps, about 2.1e9, before it returns), and smaller r for
// the cost of a step and of a call.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/combinatorics.h"

namespace {

void BM_Combination(benchmark::State& state) {
  const zanvel::Extended n = static_cast<zanvel::Extended>(state.range(0));
  const zanvel::Extended r = static_cast<zanvel::Extended>(state.range(1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(zanvel::Combination(n, r));
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));  // steps
}

BENCHMARK(BM_Combination)
    ->Args({INT32_MAX, INT32_MAX})
    ->Args({INT32_MAX, INT32_MAX - 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
// The partial results stay 1 for r = n; for r = 500 they grow to about 1E4700.
BENCHMARK(BM_Combination)
    ->Args({10'000'000, 10'000'000})
    ->Args({INT32_MAX, 500})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
