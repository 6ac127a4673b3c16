// The cooperative stop: a request from another thread ends a long product and the evaluation
// loop, leaving the stack as it was at that point; a new run starts unstopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/evaluate.h"
#include "engine/observer.h"
#include "engine/run.h"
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

// A source of the caller's: a request made before the run starts is kept, not reset.
TEST_F(StopTest, ARunGivenASourceKeepsAnEarlierRequest) {
  StopSource stop;
  stop.Request();
  RunOptions options;
  options.stop = &stop;
  const RunOutcome outcome = RunCalculation(std::vector<std::string>{"1 2"}, options);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.answer, "");
  EXPECT_TRUE(stop.Requested());
  EXPECT_TRUE(StackEmpty());  // stopped before the first pass
}

#ifdef ZANVEL_ASSERTIONS
// Tells the test once the run is under way.
class Started : public EvaluationObserver {
 public:
  std::atomic<bool> started{false};
  void OnStep(const EvaluationStep&) override { started = true; }
  void OnFault(const EvaluationStep&, FpFault) override {}
};

// While a run goes on its thread, another thread that touches the stack or starts a second
// run ends the program, in the builds with assertions.
void TouchDuringALongRun(const std::function<void()>& touch) {
  StopSource stop;
  Started observer;
  std::thread run([&] {
    RunOptions options;
    options.stop = &stop;
    options.observer = &observer;
    RunCalculation(std::vector<std::string>{Utf8ToCp932("8 2147483647 複写 組合せ")}, options);
  });
  while (!observer.started)
    std::this_thread::yield();
  touch();
  stop.Request();
  run.join();
}

TEST(EngineOwnerDeathTest, OneRunAtATimeOnOneThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(TouchDuringALongRun([] { StackValues(); }), "running calculation's thread");
  EXPECT_DEATH(TouchDuringALongRun([] { RunCalculation(std::vector<std::string>{"1"}); }),
               "one run at a time");
}
#endif

TEST_F(StopTest, ANewRunStartsWithoutTheOldRequest) {
  RequestStop();
  const test::Outcome outcome = test::Calculate("3 と 4 を たす");
  EXPECT_EQ(outcome.answer, "7");
  EXPECT_FALSE(StopRequested());
}

}  // namespace
}  // namespace zanvel
