// A message sink that does arithmetic of its own (the window's modal box runs an event loop)
// must not make the engine report a fault it never raised.
#include <gtest/gtest.h>

#include <cfenv>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "platform/cp932.h"
#include "tests/support.h"

namespace zanvel {
namespace {

// Raises invalid, division by zero and overflow at run time, forgets the caller's inexact flag
// and leaves the rounding mode changed.
void NoisySink(std::string_view) {
  volatile long double zero = 0.0L;
  volatile long double huge = 1E4932L;
  volatile long double sink = zero / zero;
  sink = 1.0L / zero;
  sink = huge * 10;
  (void)sink;
  std::feclearexcept(FE_INEXACT);
  std::fesetround(FE_UPWARD);
}

class NoisySinkTest : public test::EngineTest {};

TEST_F(NoisySinkTest, ReportFailureLeavesTheCallersEnvironmentAsItWas) {
  ScopedMessageSink sink(NoisySink);
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(FE_INEXACT | FE_UNDERFLOW);
  ReportFailure(EngineMessage::OutOfRange);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_INEXACT | FE_UNDERFLOW);
  EXPECT_EQ(std::fegetround(), FE_TONEAREST);
  EXPECT_TRUE(ErrorFlagSet());
  std::fesetround(FE_TONEAREST);  // in case the test failed
}

struct RejectionCase {
  std::string name;
  std::string sentence;
  std::vector<std::string> stack;  // top first
  std::string message = test::kOutOfRange;
};
void PrintTo(const RejectionCase& c, std::ostream* os) {
  *os << c.name << ": " << c.sentence;
}

class RejectionWithNoisySink : public test::EngineTest,
                               public ::testing::WithParamInterface<RejectionCase> {};

// One message, no fault, and the stack the rejection leaves: the integer functions push their
// 0, the others push nothing.
TEST_P(RejectionWithNoisySink, ShowsOneMessageAndNoFault) {
  const RejectionCase& c = GetParam();
  RunOptions options;
  options.sink = NoisySink;
  const RunOutcome run = RunCalculation(std::vector<std::string>{Utf8ToCp932(c.sentence)}, options);
  std::fesetround(FE_TONEAREST);  // the sink changed it; nothing after the run computes
  ASSERT_EQ(run.messages.size(), 1u) << c.sentence;
  EXPECT_EQ(Cp932ToUtf8(run.messages[0]), c.message);
  EXPECT_EQ(run.fault, std::nullopt) << c.sentence;
  EXPECT_EQ(StackTexts(), c.stack) << c.sentence;
}

INSTANTIATE_TEST_SUITE_P(
    EveryFamily, RejectionWithNoisySink,
    ::testing::Values(
        // Reject, then push 0.
        RejectionCase{"Factorial", "0 の 階乗", {"0"}},
        RejectionCase{"NegativeFactorial", "-3 の 階乗", {"0"}},
        RejectionCase{"FactorialStopsTheRun", "9 と 0 の 階乗 1 たす", {"0", "9"}},
        RejectionCase{"Permutation", "3 と 5 の 順列", {"0"}},
        RejectionCase{"RepeatedPermutation", "0 と 3 の 重複順列", {"0"}},
        RejectionCase{"Combination", "3 と 4 の 組み合わせ", {"0"}},
        RejectionCase{"RepeatedCombination", "0 と 3 の 重複組合せ", {"0"}},
        RejectionCase{"Remainder", "5 と 0 の 余り", {"0"}},
        // Reject and push nothing; the value beneath stays. (The whole-stack operations show
        // no message at all.)
        RejectionCase{"DivisionByZero", "7 5 0 割る", {"7"}, test::kDivideByZero},
        RejectionCase{"Reciprocal", "7 0 逆数", {"7"}},
        RejectionCase{"Power", "7 -2 の 2 乗", {"7"}},
        RejectionCase{"Logarithm", "7 8 と 0 の 対数", {"7"}},
        RejectionCase{"TangentPole", "7 円周率 2 わる 正接", {"7"}},
        RejectionCase{"ArcSine", "7 1.5 逆正弦", {"7"}},
        RejectionCase{"InverseHyperbolicCosecant", "7 0 逆双曲線余割", {"7"}},
        RejectionCase{"EmptyStack", "7 破棄 たす", {}, test::kStackEmpty}),
    [](const ::testing::TestParamInfo<RejectionCase>& info) { return info.param.name; });

}  // namespace
}  // namespace zanvel
