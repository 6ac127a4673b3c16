// The cooperative stop: a request from another thread ends a long product and the evaluation
// loop, leaving the stack as it was at that point; a new run starts unstopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/observer.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "tests/support.h"

namespace zanvel {
namespace {

class StopTest : public test::EngineTest {};

// Ask once for a stop from another thread, a while after the run has begun.
RunOutcome RunStoppedFromAnotherThread(const std::string& utf8Sentence) {
  StopSource stop;
  RunOptions options;
  options.stop = &stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.Request();
  });
  const RunOutcome outcome =
      RunCalculation(std::vector<std::string>{Utf8ToCp932(utf8Sentence)}, options);
  stopper.join();
  return outcome;
}

TEST_F(StopTest, StopsACombinationAtTheThirtyTwoBitLimit) {
  // Billions of steps: only a stop ends it within the test's time.
  EXPECT_TRUE(RunStoppedFromAnotherThread("8 2147483647 複写 組合せ").stopped);
  // The operands were popped; the value beneath them stays.
  EXPECT_EQ(StackValues(), std::vector<Extended>{8});
}

// Asks its source for a stop after the first step the loop reports.
class StopAfterFirstStep : public EvaluationObserver {
 public:
  StopSource stop;
  int steps = 0;
  void OnStep(const EvaluationStep&) override {
    ++steps;
    stop.Request();
  }
  void OnFault(const EvaluationStep&, FpFault) override {}
};

TEST_F(StopTest, TheEvaluationLoopChecksBetweenSteps) {
  StopAfterFirstStep observer;
  RunOptions options;
  options.observer = &observer;
  options.stop = &observer.stop;
  EXPECT_TRUE(RunCalculation(std::vector<std::string>{Utf8ToCp932("5 6 7")}, options).stopped);
  EXPECT_EQ(StackValues(), std::vector<Extended>{5});  // the first number only
}

// A run's observer and stop source are its own: the next run, given none, is neither told of
// its steps nor stopped by the request that is still standing.
TEST_F(StopTest, ARunsObserverAndSourceEndWithIt) {
  StopAfterFirstStep observer;
  RunOptions options;
  options.observer = &observer;
  options.stop = &observer.stop;
  EXPECT_TRUE(RunCalculation(std::vector<std::string>{Utf8ToCp932("5 6 7")}, options).stopped);
  ASSERT_TRUE(observer.stop.Requested());
  const RunOutcome next = RunCalculation(std::vector<std::string>{Utf8ToCp932("5 6 7")});
  EXPECT_FALSE(next.stopped);
  EXPECT_EQ(observer.steps, 1);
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

// A caller resets its own source: a new run given it after that is not stopped.
TEST_F(StopTest, ANewRunStartsWithoutTheOldRequestOnceItsOwnerResetsIt) {
  StopSource stop;
  stop.Request();
  RunOptions options;
  options.stop = &stop;
  EXPECT_TRUE(RunCalculation(std::vector<std::string>{"1"}, options).stopped);
  stop.Reset();
  const RunOutcome outcome =
      RunCalculation(std::vector<std::string>{Utf8ToCp932("3 と 4 を たす")}, options);
  EXPECT_EQ(outcome.answer, "7");
  EXPECT_FALSE(stop.Requested());
}

}  // namespace
}  // namespace zanvel
