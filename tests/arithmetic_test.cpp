// Arithmetic, constant and stack operations, with their messages and faults.
#include <gtest/gtest.h>

#include "engine/constants.h"
#include "engine/internal/arithmetic.h"
#include "engine/stack.h"
#include "tests/support.h"

namespace zanvel {
namespace {

using namespace test;

// Runs sentences through the calculator and compares the answer, the listed stack, the messages
// and the fault with expected values. The macro has to come first, since both the table of rows
// and the separate tests below use the ArithmeticTest it sets up. The rows tell two kinds of
// failure apart: a message leaves the rest of the stack listed, so "7 5 0 割る" loses 5 and 0 but
// keeps 7, while a floating-point fault lists no stack at all. The separate tests cover what a
// row's rounded text cannot show, such as the last bits of a value, and what a second run sees
// after a fault.
ZANVEL_SENTENCE_SUITE(ArithmeticTest)

INSTANTIATE_TEST_SUITE_P(
    Operations, ArithmeticTest,
    ::testing::Values(
        SentenceCase{"Subtract", "10 3 引く", "7", {"7"}},
        SentenceCase{"SubtractReversed", "3 10 引く", "-7", {"-7"}},
        SentenceCase{"Divide", "10 4 割る", "2.5", {"2.5"}},
        SentenceCase{"DivideSentence", "6 を 3 で割る", "2", {"2"}},
        SentenceCase{"Wa", "2 と 3 の 和", "5", {"5"}},
        SentenceCase{"Sa", "2 と 3 の 差", "-1", {"-1"}},
        SentenceCase{"Seki", "2 と 3 の 積", "6", {"6"}},
        SentenceCase{"Shou", "2 と 3 の 商", "0.666666666666667", {"0.666666666666667"}},
        SentenceCase{"Bai", "3 の 2 倍", "6", {"6"}},
        SentenceCase{"Verbs", "1 2 加え 3 くわえ 4 加算 5 足 1 減算 2 乗算 4 除算", "7", {"7"}},
        SentenceCase{"DivideByZero", "7 5 0 割る", "", {"7"}, {test::kDivideByZero}},
        SentenceCase{"DivideByNegativeZero", "5 -0 わる", "", {}, {test::kDivideByZero}},
        SentenceCase{"ZeroDividend", "0 5 割る", "0", {"0"}},
        SentenceCase{"Reciprocal", "4 逆数", "0.25", {"0.25"}},
        SentenceCase{"ReciprocalOfZero", "0 逆数", "", {}, {test::kOutOfRange}},
        SentenceCase{"Abs", "-7 絶対値", "7", {"7"}},
        SentenceCase{"Negate", "3 符号反転", "-3", {"-3"}},
        SentenceCase{"Fraction", "2.75 小数部", "0.75", {"0.75"}},
        SentenceCase{"NegativeFraction", "-2.5 小数部", "-0.5", {"-0.5"}},
        SentenceCase{"IntegerPart", "-2.5 正数部", "-2", {"-2"}},
        SentenceCase{"IntegerPartNoLimit", "1E+20 正数部", "1E20", {"1E20"}},
        SentenceCase{"ConstantE", "自然対数の底", "2.71828182845905", {"2.71828182845905"}},
        SentenceCase{"ConstantPi", "円周率", "3.14159265358979", {"3.14159265358979"}},
        SentenceCase{"Jijou", "3 自乗", "9", {"9"}}, SentenceCase{"Nijou", "-3 二乗", "9", {"9"}},
        SentenceCase{"Heihou", "3 平方", "9", {"9"}}, SentenceCase{"Sum", "1 2 3 合計", "6", {"6"}},
        SentenceCase{"Mean", "1 2 3 平均", "2", {"2"}},
        SentenceCase{"SumOfEmptyStack", "合計", "0", {"0"}},
        SentenceCase{"Clear", "1 2 ご破算 3", "3", {"3"}},
        SentenceCase{"ClearEmpty", "御破算", "", {}},
        SentenceCase{"Duplicate", "5 複写 かけ", "25", {"25"}},
        SentenceCase{"Drop", "1 2 破棄", "1", {"1"}},
        SentenceCase{"DuplicateEmpty", "複写", "", {}, {test::kStackEmpty}},
        SentenceCase{"DropEmpty", "破棄", "", {}, {test::kStackEmpty}},
        SentenceCase{"Degrees", "180 °", "3.14159265358979", {"3.14159265358979"}},
        SentenceCase{"MeanOfEmptyStack", "1 破棄 平均 5", "", {}, {}, FpFault::InvalidOperation},
        SentenceCase{"OverflowingProduct", "1E+3000 1E+3000 かけ 5", "", {}, {}, kOverflow},
        SentenceCase{"OverflowingSum", "1E+4932 1E+4932 たす", "", {}, {}, kOverflow},
        SentenceCase{"OverflowingDifference", "-1E+4932 1E+4932 ひく", "", {}, {}, kOverflow},
        SentenceCase{"OverflowingQuotient", "1E+4932 1E-10 わる", "", {}, {}, kOverflow},
        SentenceCase{"OverflowingSquare", "1E+3000 自乗", "", {}, {}, kOverflow},
        SentenceCase{"OverflowingReciprocal", "1E-4940 逆数", "", {}, {}, kOverflow},
        SentenceCase{"OverflowingStackSum", "1E+4932 1E+4932 1 合計", "", {}, {}, kOverflow},
        SentenceCase{"OverflowingStackMean", "1E+4932 1E+4932 平均", "", {}, {}, kOverflow}),
    RowName);

// Compares bit patterns because the last unit is lost in fifteen digits: the Degrees row above
// prints the same 3.14159265358979 as the 円周率 row. Merging the factors into one constant or
// reordering them could change the final bit and fail here.
TEST_F(ArithmeticTest, DegreeConversionRoundsEachProductInOrder) {
  // x * d, then * pi, then * 0.5, each rounded: 90 degrees is one unit below the extended pi/2.
  EXPECT_EQ(ExtendedBits(test::Calculate("90 °").values.at(0)), "3FFF C90FDAA22168C234");
  // The sign is the top bit of the first group, so 3FFF becomes BFFF; the significand must match
  // that of +90.
  EXPECT_EQ(ExtendedBits(test::Calculate("-90 °").values.at(0)), "BFFF C90FDAA22168C234");
  // Doubling the input only raises the exponent by one, 3FFF to 4000, so the low unit stays
  // missing here too.
  EXPECT_EQ(ExtendedBits(test::Calculate("180 °").values.at(0)), "4000 C90FDAA22168C234");
}

// These compare the pushed values themselves, so a constant that is off beyond the fifteen digits
// of the table's rows still fails.
TEST_F(ArithmeticTest, ConstantsArePushedExactly) {
  EXPECT_EQ(test::Calculate("自然対数の底").values.at(0), constants::kE);
  EXPECT_EQ(test::Calculate("円周率").values.at(0), constants::kPi);
}

// The product, about 1E+9864, is beyond the extended range, which ends near 1.19E+4932. Even the
// untouched 1 and 2 beneath the operands must not be listed.
TEST_F(ArithmeticTest, FaultLeavesNothingForTheList) {
  // The stack a fault leaves is not listed; the next run starts empty again.
  EXPECT_TRUE(test::Calculate("1 2 1E+4932 1E+4932 かけ").stack.empty());
  // Anything kept from the faulted run would appear as an extra entry beside "1".
  EXPECT_EQ(test::Calculate("1").stack, std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace zanvel
