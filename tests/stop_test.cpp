// The cooperative stop: a request from another thread ends a long product and the evaluation
// loop, leaving the stack as it was at that point; a new run starts unstopped.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/evaluate.h"
#include "engine/observer.h"
#include "engine/stack.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "tests/support.h"

namespace zanvel {
namespace {

class StopTest : public test::EngineTest {};

// Ask for a stop from another thread until the run has left.
void RunStoppedFromAnotherThread(const std::string& utf8Sentence) {
  std::atomic<bool> done{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // CalculationRun clears a request when it starts: repeat it until the run has ended.
    while (!done.load()) {
      RequestStop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  try {
    CalculationRun({Utf8ToCp932(utf8Sentence)});
    done = true;
    stopper.join();
    FAIL() << "the run was not stopped";
  } catch (const CalculationStopped&) {
    done = true;
    stopper.join();
  }
}

TEST_F(StopTest, StopsACombinationAtTheThirtyTwoBitLimit) {
  // Billions of steps: only a stop ends it within the test's time.
  RunStoppedFromAnotherThread("8 2147483647 複写 組合せ");
  // The operands were popped; the value beneath them stays.
  EXPECT_EQ(StackValues(), std::vector<Extended>{8});
}

// Asks for a stop after the first step the loop reports.
class StopAfterFirstStep : public EvaluationObserver {
 public:
  void OnStep(const EvaluationStep&) override { RequestStop(); }
  void OnFault(const EvaluationStep&, FpFault) override {}
};

TEST_F(StopTest, TheEvaluationLoopChecksBetweenSteps) {
  StopAfterFirstStep observer;
  {
    const ScopedEvaluationObserver scoped(&observer);
    EXPECT_THROW(CalculationRun({Utf8ToCp932("5 6 7")}), CalculationStopped);
  }
  EXPECT_EQ(StackValues(), std::vector<Extended>{5});  // the first number only
}

TEST_F(StopTest, AnExceptionLeavingTheObserversScopeRemovesIt) {
  StopAfterFirstStep observer;
  EXPECT_THROW(
      {
        const ScopedEvaluationObserver scoped(&observer);
        CalculationRun({Utf8ToCp932("5 6 7")});
      },
      CalculationStopped);
  // Were the observer still installed, it would stop this run too.
  EXPECT_NO_THROW(CalculationRun({Utf8ToCp932("5 6 7")}));
  EXPECT_EQ(StackValues(), (std::vector<Extended>{7, 6, 5}));
}

TEST_F(StopTest, ANewRunStartsWithoutTheOldRequest) {
  RequestStop();
  const test::Outcome outcome = test::Calculate("3 と 4 を たす");
  EXPECT_EQ(outcome.answer, "7");
  EXPECT_FALSE(StopRequested());
}

}  // namespace
}  // namespace zanvel
