// The stack list with a deep stack: refreshing it from a million values, and showing it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>

#include "engine/stack.h"
#include "ui/MAIN.h"
#include "ui/application.h"

namespace {

void FillStack(int values) {
  zanvel::ClearStack();
  for (int i = 1; i <= values; ++i)
    zanvel::PushValue(i);
}

// RefreshStackList over a stack of state.range(0) values: the snapshot of the values and the
// reset of the list's rows.
void BM_RefreshStackList(benchmark::State& state) {
  zanvel::ui::TFMain window;
  FillStack(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    window.RefreshStackList();
    benchmark::DoNotOptimize(window.LBStack->model()->rowCount());
  }
  zanvel::ClearStack();
}
BENCHMARK(BM_RefreshStackList)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Refresh, lay out and paint the shown window with the list scrolled to its last row.
void BM_ShowDeepStack(benchmark::State& state) {
  zanvel::ui::TFMain window;
  window.show();
  FillStack(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    window.RefreshStackList();
    window.LBStack->scrollToBottom();
    window.repaint();
    QApplication::processEvents();
  }
  zanvel::ClearStack();
}
BENCHMARK(BM_ShowDeepStack)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  zanvel::ui::TApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
