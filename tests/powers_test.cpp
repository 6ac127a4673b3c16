// Powers, roots, exponentials and logarithms: results, domain tests and faults.
#include <gtest/gtest.h>

#include "tests/support.h"

namespace zanvel {
namespace {

using namespace test;

// Rows tell two kinds of refusal apart. A failed domain test appears in the message list as
// kOutOfRange, while an arithmetic fault stands in the field after it, as kOverflow, kDivByZero or
// kInvalid. Either way the operands are gone and what lay beneath them stays: "7 -0 の 2 乗" leaves
// 7.
ZANVEL_SENTENCE_SUITE(PowersTest)

INSTANTIATE_TEST_SUITE_P(
    Power, PowersTest,
    ::testing::Values(SentenceCase{"Whole", "2 の 3 乗", "8", {"8"}},
                      SentenceCase{"Negative", "2 の -1 乗", "0.5", {"0.5"}},
                      SentenceCase{"Half", "4 の 0.5 乗", "2", {"2"}},
                      SentenceCase{"Zeroth", "5 の 0 乗", "1", {"1"}},
                      SentenceCase{"OneToAnyPower", "1 の 500 乗", "1", {"1"}},
                      SentenceCase{"FullWidthTwo", "3 ２乗", "9", {"9"}},
                      // exp(x * ln y): the base must be positive even for a whole exponent.
                      SentenceCase{"ZeroBase", "0 の 2 乗", "", {}, {kOutOfRange}},
                      SentenceCase{"NegativeBase", "-2 の 2 乗", "", {}, {kOutOfRange}},
                      SentenceCase{"NegativeBaseFullWidthTwo", "-3 ２乗", "", {}, {kOutOfRange}},
                      SentenceCase{
                          "NegativeZeroBaseKeepsBeneath", "7 -0 の 2 乗", "", {"7"}, {kOutOfRange}},
                      SentenceCase{"Overflow", "2 の 1E+5 乗 1", "", {}, {}, kOverflow},
                      // x * ln y overflows before the exponential; for y = 1 it is 0.
                      SentenceCase{"ProductOverflows", "10 の 1E+4932 乗", "", {}, {}, kOverflow},
                      SentenceCase{"HugeExponentOfOne", "1 の 1E+4932 乗", "1", {"1"}},
                      SentenceCase{"UnderflowIsZero", "0.5 の 1E+5 乗", "0", {"0"}},
                      SentenceCase{"OneOperandLost", "5 乗", "", {}, {kStackEmpty}}),
    RowName);

// The x-th root of y behaves as exp(ln y * (1 / x)), so the radicand must be positive even for an
// odd index, and -8 has no cube root here. The overflow rows reach different steps. For 1E-4940
// the reciprocal is already too large. For 1E-4931 it still fits, but multiplied by ln 1E+4000,
// about 9210, it does not. With index 1E-4 the product is about 23026 and only the exponential
// overflows.
INSTANTIATE_TEST_SUITE_P(
    Root, PowersTest,
    ::testing::Values(
        SentenceCase{"Cube", "8 の 3 乗根", "2", {"2"}},
        SentenceCase{"NegativeIndex", "4 の -2 乗根", "0.5", {"0.5"}},
        SentenceCase{"FractionalIndex", "4 の 0.5 乗根", "16", {"16"}},
        SentenceCase{"NegativeRadicand", "-8 の 3 乗根", "", {}, {kOutOfRange}},
        SentenceCase{"ZeroRadicand", "0 の 3 乗根", "", {}, {kOutOfRange}},
        SentenceCase{"ZeroIndex", "8 の 0 乗根", "", {}, {}, kDivByZero},
        SentenceCase{"Overflow", "10 の 1E-4 乗根", "", {}, {}, kOverflow},
        // The fault of 1 / x is named, not the invalid 0 * infinity after it.
        SentenceCase{"ZeroIndexOfOne", "1 の 0 乗根", "", {}, {}, kDivByZero},
        SentenceCase{"NegativeZeroIndexOfOne", "1 の -0 乗根", "", {}, {}, kDivByZero},
        SentenceCase{"TinyIndexOfOne", "1 の 1E-4940 乗根", "", {}, {}, kOverflow},
        SentenceCase{"ProductOverflows", "1E+4000 の 1E-4931 乗根", "", {}, {}, kOverflow}),
    RowName);

// The square root refuses only values below zero, so -0 passes, unlike the base of a power. The
// exponential is lopsided: e^100000 is about 1E+43429, far beyond the extended range, and is a
// fault, whereas e^-100000 underflows to 0 and is an ordinary result.
INSTANTIATE_TEST_SUITE_P(
    SquareRootAndExponential, PowersTest,
    ::testing::Values(
        SentenceCase{"RootOfZero", "0 の 平方根", "0", {"0"}},
        SentenceCase{"RootOfNegativeZero", "-0 の 平方根", "0", {"0"}},
        SentenceCase{"RootOfTwo", "2 の 平方根", "1.4142135623731", {"1.4142135623731"}},
        SentenceCase{"RootOfNegative", "5 -1 の 平方根", "", {"5"}, {kOutOfRange}},
        SentenceCase{"ExpOfZero", "0 の 指数", "1", {"1"}},
        SentenceCase{"ExpOfOne", "1 の 指数", "2.71828182845905", {"2.71828182845905"}},
        SentenceCase{"ExpOverflow", "1E+5 の 指数", "", {}, {}, kOverflow},
        SentenceCase{"ExpUnderflowIsZero", "-1E+5 の 指数", "0", {"0"}},
        SentenceCase{"ExpOfEmptyStack", "指数", "", {}, {kStackEmpty}}),
    RowName);

// In the two-operand form the base is the newer value, and the result behaves as ln y / ln x: 8 to
// base 0.5 gives -3. Base 1 passes the domain test because it is positive, but its logarithm is 0,
// so 8 to base 1 is a division by zero and 1 to base 1 is the invalid 0 / 0. When both operands
// are out of range, one message covers them.
INSTANTIATE_TEST_SUITE_P(
    Logarithm, PowersTest,
    ::testing::Values(
        SentenceCase{"NaturalOfOne", "1 の 自然対数", "0", {"0"}},
        SentenceCase{"NaturalOfTen", "10 の 自然対数", "2.30258509299405", {"2.30258509299405"}},
        SentenceCase{"NaturalOfZero", "0 の 自然対数", "", {}, {kOutOfRange}},
        SentenceCase{"NaturalOfNegative", "-1 の 自然対数", "", {}, {kOutOfRange}},
        SentenceCase{"CommonOfHundred", "100 の 常用対数", "2", {"2"}},
        SentenceCase{"CommonOfThousandth", "0.001 の 常用対数", "-3", {"-3"}},
        SentenceCase{"CommonOfTwo", "2 の 常用対数", "0.301029995663981", {"0.301029995663981"}},
        SentenceCase{"CommonOfZero", "0 の 常用対数", "", {}, {kOutOfRange}},
        SentenceCase{"ToBaseTwo", "8 と 2 の 対数", "3", {"3"}},
        SentenceCase{"ToBaseHalf", "8 と 0.5 の 対数", "-3", {"-3"}},
        SentenceCase{"OfOne", "1 と 7 の 対数", "0", {"0"}},
        SentenceCase{"ZeroBase", "8 と 0 の 対数", "", {}, {kOutOfRange}},
        SentenceCase{"NegativeBase", "8 と -2 の 対数", "", {}, {kOutOfRange}},
        SentenceCase{"ZeroArgument", "0 と 2 の 対数", "", {}, {kOutOfRange}},
        SentenceCase{"BothZeroReportedOnce", "0 と 0 の 対数", "", {}, {kOutOfRange}},
        SentenceCase{"BaseOne", "8 と 1 の 対数", "", {}, {}, kDivByZero},
        SentenceCase{"OneToBaseOne", "1 と 1 の 対数", "", {}, {}, kInvalid}),
    RowName);

// Bits are compared because the two ways of computing differ only in the last place, which the 15
// digits of the result text cannot show. Replacing the multiplication by a division looks
// equivalent but would fail here.
TEST_F(PowersTest, RootMultipliesByTheRoundedReciprocalOfTheIndex) {
  // ln y * (1 / x), not ln y / x: dividing would end in ...E415 and ...7654.
  EXPECT_EQ(ExtendedBits(test::Calculate("4 の 3 乗根").values.at(0)), "3FFF CB2FF529EB71E416");
  // A second radicand whose rounding goes the other way: here the expected value is one unit above
  // the quotient form as well, but with exponent 4000, since the root lies between 2 and 4.
  EXPECT_EQ(ExtendedBits(test::Calculate("10 の 3 乗根").values.at(0)), "4000 89E24209C3827655");
}

}  // namespace
}  // namespace zanvel
