// The slowest count the engine allows: Combination with n and r at the 32-bit limit runs all r
// multiply-and-divide steps (about 2.1e9) before it returns.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/combinatorics.h"

namespace {

void BM_CombinationAtThe32BitLimit(benchmark::State& state) {
  const zanvel::Extended n = static_cast<zanvel::Extended>(state.range(0));
  const zanvel::Extended r = static_cast<zanvel::Extended>(state.range(1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(zanvel::Combination(n, r));
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));  // steps
}

BENCHMARK(BM_CombinationAtThe32BitLimit)
    ->Args({INT32_MAX, INT32_MAX})
    ->Args({INT32_MAX, INT32_MAX - 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
