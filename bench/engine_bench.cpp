// Engine throughput at scale: a long column of numbers, long runs of dropped text, and many
// short operations, against the cost of converting the numbers alone.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "engine/run.h"
#include "engine/stack.h"
#include "platform/cp932.h"
#include "platform/numtext.h"

namespace {

using namespace zanvel;

// The i-th number text: varied lengths and fractions, as a pasted column would have.
std::string NumberText(int i) {
  return std::to_string(i * 7919 % 1000003) + "." + std::to_string(i % 1000);
}

const std::string& To() {
  static const std::string s = Utf8ToCp932("と");
  return s;
}

// Baseline: the project's own conversion of the same number texts, nothing else.
void BM_ConvertNumbersOnly(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::string> texts;
  texts.reserve(n);
  for (int i = 0; i < n; ++i)
    texts.push_back(NumberText(i));
  for (auto _ : state) {
    Extended sum = 0;
    for (const std::string& t : texts)
      sum += *StrToFloat(t);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// (a) n numbers separated by 「と」, then 「合計」.
void BM_ColumnOfNumbersSummed(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string text;
  for (int i = 0; i < n; ++i) {
    text += NumberText(i);
    text += To();
  }
  text += Utf8ToCp932("合計");
  const std::vector<std::string> lines = {text};
  for (auto _ : state) {
    const RunOutcome r = RunCalculation(lines);
    benchmark::DoNotOptimize(r.answer.data());
  }
  ClearStack();
  state.SetItemsProcessed(state.iterations() * n);
}

// (b) bytes of particles and punctuation with no number and no keyword: all dropped.
void BM_DroppedText(benchmark::State& state) {
  const std::string unit = Utf8ToCp932("と、を。の　は！ ");
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0)))
    text += unit;
  const std::vector<std::string> lines = {text};
  for (auto _ : state) {
    const RunOutcome r = RunCalculation(lines);
    benchmark::DoNotOptimize(r.answer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// (c) 「1 2 たす 」 repeated n times.
void BM_ManyShortAdditions(benchmark::State& state) {
  const std::string unit = Utf8ToCp932("1 2 たす ");
  std::string text;
  for (int i = 0; i < state.range(0); ++i)
    text += unit;
  const std::vector<std::string> lines = {text};
  for (auto _ : state) {
    const RunOutcome r = RunCalculation(lines);
    benchmark::DoNotOptimize(r.answer.data());
  }
  ClearStack();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Memory held by the stack for n values, from the allocator's own count: bytes_per_value.
void BM_StackMemoryPerValue(benchmark::State& state) {
  const auto held = [] {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
  };
  const std::int64_t n = state.range(0);
  double perValue = 0;
  for (auto _ : state) {
    ClearStack();
    const double before = held();
    for (std::int64_t i = 0; i < n; ++i)
      PushValue(static_cast<Extended>(i));
    perValue = (held() - before) / static_cast<double>(n);
    ClearStack();
  }
  state.counters["bytes_per_value"] = perValue;
}

// n pushes, then n pops: the stack's own cost per value, without any text.
void BM_PushThenPop(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  Extended v = 0;
  for (auto _ : state) {
    for (std::int64_t i = 0; i < n; ++i)
      PushValue(static_cast<Extended>(i));
    for (std::int64_t i = 0; i < n; ++i)
      PopValue(v);
    benchmark::DoNotOptimize(v);
  }
  ClearStack();
  state.SetItemsProcessed(state.iterations() * n);
}

// One short calculation run per iteration, as --each-line makes for every line: each run
// clears the stack when it starts.
void BM_ShortRunEachClearing(benchmark::State& state) {
  const std::vector<std::string> lines = {Utf8ToCp932("3 と 4 を たす")};
  for (auto _ : state) {
    const RunOutcome r = RunCalculation(lines);
    benchmark::DoNotOptimize(r.answer.data());
  }
  ClearStack();
}

// UTF-8 in which every other character has no CP932 form: each one is replaced on its own,
// and the cost must stay linear in the text's length.
void BM_Utf8ToCp932Unmappable(benchmark::State& state) {
  std::string text;
  while (text.size() < static_cast<std::size_t>(state.range(0)))
    text += "\uFFFD1";
  for (auto _ : state)
    benchmark::DoNotOptimize(Utf8ToCp932(text).size());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(BM_Utf8ToCp932Unmappable)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackMemoryPerValue)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertNumbersOnly)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnOfNumbersSummed)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DroppedText)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushThenPop)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShortRunEachClearing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManyShortAdditions)->Arg(20'000)->Arg(200'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
