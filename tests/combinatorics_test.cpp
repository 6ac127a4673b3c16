// Permutations, combinations, factorial and remainder: truncation, the 0 pushed after a
// rejection, the running products' rounding and their overflow.
#include <gtest/gtest.h>

#include "tests/support.h"

namespace zanvel {
namespace {

using namespace test;

ZANVEL_SENTENCE_SUITE(CombinatoricsTest)

// A rejected operation leaves 0 where its operands were; the answer box stays empty.
SentenceCase Rejected(std::string name, std::string sentence) {
  return {std::move(name), std::move(sentence), "", {"0"}, {kOutOfRange}};
}

INSTANTIATE_TEST_SUITE_P(
    Permutation, CombinatoricsTest,
    ::testing::Values(
        SentenceCase{"ThreeOfFive", "5 と 3 の 順列", "60", {"60"}},
        SentenceCase{"AllOfFive", "5 と 5 の 順列", "120", {"120"}},
        SentenceCase{"OneOfFive", "5 と 1 の 順列", "5", {"5"}},
        SentenceCase{"Truncated", "5.9 と 2.9 の 順列", "20", {"20"}},
        SentenceCase{"LargestN", "2147483647.9 と 1 の 順列", "2147483647", {"2147483647"}},
        Rejected("MoreThanN", "3 と 5 の 順列"), Rejected("ZeroR", "5 と 0 の 順列"),
        Rejected("RTruncatesToZero", "5 と -0.5 の 順列"), Rejected("NegativeN", "-5 と 2 の 順列"),
        SentenceCase{"ZeroKeepsBeneath", "8 5 と 0 の 順列", "", {"0", "8"}, {kOutOfRange}},
        // The truncation fault comes before the range test that r > n would fail.
        SentenceCase{"RBeyond32Bits", "5 と 3E+9 の 順列", "", {}, {}, kInvalid},
        SentenceCase{"NBeyond32Bits", "3E+9 と 2 の 順列", "", {}, {}, kInvalid},
        SentenceCase{"ProductOverflows", "2147483647 と 2147483647 の 順列", "", {}, {}, kOverflow},
        SentenceCase{"OneOperandLost", "5 順列", "", {}, {kStackEmpty}}),
    RowName);

// n to the power r, n the value beneath and r the top; r > n is allowed.
INSTANTIATE_TEST_SUITE_P(
    RepeatedPermutation, CombinatoricsTest,
    ::testing::Values(SentenceCase{"FiveCubed", "5 と 3 の 重複順列", "125", {"125"}},
                      SentenceCase{"TwoCubed", "2 と 3 の 重複順列", "8", {"8"}},
                      SentenceCase{"OneKind", "1 と 4 の 重複順列", "1", {"1"}},
                      SentenceCase{"MoreThanN", "3 と 5 の 重複順列", "243", {"243"}},
                      SentenceCase{"Truncated", "2.9 と 3.9 の 重複順列", "8", {"8"}},
                      Rejected("ZeroN", "0 と 3 の 重複順列"),
                      Rejected("ZeroR", "3 と 0 の 重複順列"),
                      Rejected("NegativeN", "-2 と 2 の 重複順列"),
                      SentenceCase{"Overflow", "10 と 5000 の 重複順列", "", {}, {}, kOverflow},
                      SentenceCase{"NBeyond32Bits", "3E+9 と 1 の 重複順列", "", {}, {}, kInvalid}),
    RowName);

INSTANTIATE_TEST_SUITE_P(
    Combination, CombinatoricsTest,
    ::testing::Values(SentenceCase{"ThreeOfFive", "5 と 3 の 組み合わせ", "10", {"10"}},
                      SentenceCase{"ThreeOfFiveShort", "5 と 3 の 組合せ", "10", {"10"}},
                      SentenceCase{"AllOfFive", "5 と 5 の 組合せ", "1", {"1"}},
                      SentenceCase{"ThreeOfTen", "10 と 3 の 組合せ", "120", {"120"}},
                      SentenceCase{"FiftyOfHundred",
                                   "100 と 50 の 組合せ",
                                   "1.00891344545564E29",
                                   {"1.00891344545564E29"}},
                      Rejected("MoreThanN", "3 と 5 の 組合せ"),
                      Rejected("ZeroR", "5 と 0 の 組み合わせ"),
                      Rejected("NegativeN", "-5 と -5 の 組合せ"),
                      SentenceCase{
                          "PartialOverflows", "2E+4 と 1E+4 の 組合せ", "", {}, {}, kOverflow},
                      SentenceCase{"NBeyond32Bits", "-3E+9 と 1 の 組合せ", "", {}, {}, kInvalid}),
    RowName);

// Combination(y + x - 1, x), the sum formed before truncation.
INSTANTIATE_TEST_SUITE_P(
    RepeatedCombination, CombinatoricsTest,
    ::testing::Values(
        SentenceCase{"TwoOfThreeKinds", "3 と 2 の 重複組合せ", "6", {"6"}},
        SentenceCase{"OneKind", "1 と 5 の 重複組み合わせ", "1", {"1"}},
        SentenceCase{"SumBeforeTruncation", "2.5 と 2.5 の 重複組合せ", "6", {"6"}},
        Rejected("NoKinds", "0 と 3 の 重複組合せ"),
        SentenceCase{"NBeyond32Bits", "3E+9 と 1 の 重複組合せ", "", {}, {}, kInvalid},
        SentenceCase{"SumOverflows", "1E+4932 と 1E+4932 の 重複組合せ", "", {}, {}, kOverflow}),
    RowName);

INSTANTIATE_TEST_SUITE_P(
    Factorial, CombinatoricsTest,
    ::testing::Values(
        SentenceCase{"Five", "5 の 階乗", "120", {"120"}},
        SentenceCase{"One", "1 の 階乗", "1", {"1"}},
        SentenceCase{"Truncated", "3.7 の 階乗", "6", {"6"}},
        SentenceCase{
            "LargestInRange", "1754 の 階乗", "1.97926189010501E4930", {"1.97926189010501E4930"}},
        Rejected("Zero", "0 の 階乗"), Rejected("Negative", "-3 の 階乗"),
        Rejected("Smallest32Bit", "-2147483648 の 階乗"),
        SentenceCase{"FirstOverflow", "1755 の 階乗", "", {}, {}, kOverflow},
        SentenceCase{"LongRunOverflows", "1E+4 の 階乗", "", {}, {}, kOverflow},
        SentenceCase{"Beyond32Bits", "3E+9 の 階乗", "", {}, {}, kInvalid},
        SentenceCase{"JustBeyond32Bits", "2147483648 の 階乗", "", {}, {}, kInvalid},
        SentenceCase{
            "RejectionStopsTheRun", "9 と 0 の 階乗 1 たす", "", {"0", "9"}, {kOutOfRange}},
        SentenceCase{"EmptyStack", "階乗", "", {}, {kStackEmpty}}),
    RowName);

INSTANTIATE_TEST_SUITE_P(
    Remainder, CombinatoricsTest,
    ::testing::Values(SentenceCase{"SevenByThree", "7 と 3 の 余り", "1", {"1"}},
                      SentenceCase{"Divisible", "6 と 3 の 余剰", "0", {"0"}},
                      SentenceCase{"DividendSmaller", "3 と 7 の あまり", "3", {"3"}},
                      SentenceCase{"Truncated", "7.9 と 3.9 の 余り", "1", {"1"}},
                      SentenceCase{"LargestDividend", "2147483647 と 2 の 余り", "1", {"1"}},
                      Rejected("ZeroDividend", "0 と 3 の 余り"),
                      Rejected("ZeroDivisor", "7 と 0 の 余り"),
                      Rejected("NegativeDividend", "-7 と 3 の 余り"),
                      Rejected("NegativeDivisor", "7 と -3 の 余り"),
                      SentenceCase{"Beyond32Bits", "3E+9 と 2 の 余り", "", {}, {}, kInvalid}),
    RowName);

// The 80-bit results of running products whose factors no longer fit 64 bits: they show the
// order of the steps, which the 15 shown digits hide.
TEST_F(CombinatoricsTest, ProductsRoundInTheirOrder) {
  struct Case {
    const char* sentence;
    const char* bits;
  };
  for (const Case& c : {
           // Ascending factors; descending would end in ...F27F, the exact value rounds to ...F27E.
           Case{"40 の 階乗", "409E 8EEAE81B84C7F27D"},
           // Ascending from n - r + 1; descending would end in ...76B9.
           Case{"40 と 30 の 順列", "4088 A53087117C4E76B8"},
           // Multiply before divide; the other order gives ...BFFFFFFFFD, the exact count
           // 847660528 is ...C000000000.
           Case{"40 と 30 の 組合せ", "401C CA1917C000000001"},
           Case{"100 と 50 の 組合せ", "405F A2FFAE9D88381C08"},
           // All r steps, each rounded: the single step of C(n, n - r) would give 100000 exactly.
           Case{"100000 と 99999 の 組合せ", "400F C34FFFFFFFFFFE9A"},
           Case{"1000 と 1000 の 組合せ", "3FFF 8000000000000000"},
           Case{"1754 の 階乗", "7FF9 8848A7629507CC6F"},
       }) {
    const test::Outcome out = test::Calculate(c.sentence);
    ASSERT_EQ(out.values.size(), 1u) << c.sentence;
    EXPECT_EQ(ExtendedBits(out.values[0]), c.bits) << c.sentence;
  }
}

}  // namespace
}  // namespace zanvel
