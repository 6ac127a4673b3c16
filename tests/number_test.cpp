// The number reader: widths, points, grouping commas, exponents, signs and malformed numbers.
#include <gtest/gtest.h>

#include "engine/number.h"
#include "tests/support.h"

namespace zanvel {
namespace {

using namespace test;

// The rows below supply this suite's sentences. In each row the result text is followed by the
// values left on the stack, newest first, and then by the expected messages. "10-3" leaves {"-3",
// "10"} because the minus ends one number and starts the next.
ZANVEL_SENTENCE_SUITE(NumberTest)

const std::vector<std::string> kMalformedOnly = {test::kMalformed};

// An exponent marker counts only with a sign of its own width: in "1E3" the number ends at 1, the
// E is passed over and 3 becomes a second value. An exponent takes digits alone, so "1E+2.5" gives
// 100 and then 5. A comma joins digits, so "3、4 たす" adds with the single operand 34 and finds the
// stack empty, while a space after the comma ends the number and the sum is 7. In HugeMantissa the
// digits alone exceed the extended range, so the exponent has to be applied before the range is
// judged. A malformed number stops the sentence but keeps earlier values.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberTest,
    ::testing::Values(
        SentenceCase{"Ascii", "123", "123", {"123"}},
        SentenceCase{"FullWidth", "１２３", "123", {"123"}},
        SentenceCase{"MixedWidths", "1２3", "123", {"123"}},
        SentenceCase{"WideMinusWidePoint", "－３．５", "-3.5", {"-3.5"}},
        SentenceCase{"IdeographicPoint", "-3。5", "-3.5", {"-3.5"}},
        SentenceCase{"MixedPoint", "-３.5", "-3.5", {"-3.5"}},
        SentenceCase{"Comma", "1,5", "15", {"15"}},
        SentenceCase{"WideComma", "１，５", "15", {"15"}},
        SentenceCase{"IdeographicCommas", "1、2、3", "123", {"123"}},
        SentenceCase{"TrailingComma", "5,", "5", {"5"}},
        SentenceCase{"CommaJoinsNumbers", "3、4 たす", "", {}, {test::kStackEmpty}},
        SentenceCase{"SpaceAfterComma", "3、 4 たす", "7", {"7"}},
        SentenceCase{"Exponent", "1E+2", "100", {"100"}},
        SentenceCase{"LowerExponent", "1e+2", "100", {"100"}},
        SentenceCase{"WideExponent", "１Ｅ＋２", "100", {"100"}},
        SentenceCase{"NegativeExponent", "2.5E-1", "0.25", {"0.25"}},
        SentenceCase{"WideLowerNegativeExponent", "2.5ｅ－1", "0.25", {"0.25"}},
        SentenceCase{"WideExponentDigits", "1E+２", "100", {"100"}},
        SentenceCase{"NoSignNoExponent", "1E3", "3", {"3", "1"}},
        SentenceCase{"MixedWidthMarker", "1Ｅ+3", "3", {"3", "1"}},
        SentenceCase{"MixedWidthMarker2", "1E＋3", "3", {"3", "1"}},
        SentenceCase{"PointAfterExponentIsLost", "1E+2.5", "5", {"5", "100"}},
        SentenceCase{"CommaAfterExponentIsLost", "1E+2,5", "5", {"5", "100"}},
        SentenceCase{"MinusStartsNumber", "10-3", "-3", {"-3", "10"}},
        SentenceCase{"PlusDropped", "+5", "5", {"5"}}, SentenceCase{"PointAtEnd", "5.", "5", {"5"}},
        SentenceCase{"LeadingPoint", "-.5", "-0.5", {"-0.5"}},
        SentenceCase{"SignThenComma", "-,5", "-5", {"-5"}},
        SentenceCase{"TextAfterNumber", "12abc", "12", {"12"}},
        SentenceCase{"SentenceEnd", "答えは 3。", "3", {"3"}},
        SentenceCase{"NegativeZero", "-0", "0", {"0"}},
        SentenceCase{"HugeMantissa", "1" + std::string(5000, '0') + "E-5000", "1", {"1"}},
        SentenceCase{"Subnormal", "1E-4940", "9.99999999996053E-4941", {"9.99999999996053E-4941"}},
        SentenceCase{"UnderflowToZero", "1E-5000", "0", {"0"}},
        SentenceCase{"MinusAtEnd", "-", "", {}, kMalformedOnly},
        SentenceCase{"MinusSpaceDigit", "- 5", "", {}, kMalformedOnly},
        SentenceCase{"DoubleMinus", "--5", "", {}, kMalformedOnly},
        SentenceCase{"WideMinusKana", "－あ", "", {}, kMalformedOnly},
        SentenceCase{"MinusComma", "-,", "", {}, kMalformedOnly},
        SentenceCase{"PointAlone", "-.", "", {}, kMalformedOnly},
        SentenceCase{"TwoPoints", "1.2.3", "", {}, kMalformedOnly},
        SentenceCase{"TwoWidePoints", "1。2．3", "", {}, kMalformedOnly},
        SentenceCase{"ExponentWithoutMantissa", "-E+5", "", {}, kMalformedOnly},
        SentenceCase{"ExponentWithoutDigits", "1E+ たす", "", {}, kMalformedOnly},
        SentenceCase{"BeyondRange", "1E+5000", "", {}, kMalformedOnly},
        SentenceCase{"NothingAfterFailure", "1 1.2.3 2 3", "", {"1"}, kMalformedOnly}),
    RowName);

// The function takes one character off the front of the view and returns its ASCII form. When the
// front holds no digit, point or comma it returns '\0' and must leave the view as it was, so that
// a caller can try another reading of the same bytes.
TEST(ReadNumberChar, NormalisesAndLeavesOthers) {
  struct Case {
    std::string text;
    char result;
    // Bytes that must remain after the call. This tells a two-byte character taken whole (2 to 0)
    // from one refused (2 to 2).
    std::size_t left;
  };
  // 82 4F and 82 58 are the two ends of the wide digits, and 82 59 lies one past them, so it
  // catches a range test that is too generous. The lone 82 and the empty text check that no byte
  // is read beyond the end of the view.
  for (const Case& c : std::vector<Case>{{"7x", '7', 1},
                                         {"\x82\x4F", '0', 0},
                                         {"\x82\x58", '9', 0},
                                         {"\x81\x44", '.', 0},
                                         {"\x81\x42", '.', 0},
                                         {"\x81\x43", ',', 0},
                                         {"\x81\x41", ',', 0},
                                         {".", '.', 0},
                                         {",", ',', 0},
                                         {"\x82\x59", '\0', 2},
                                         {"\x82", '\0', 1},
                                         {"a", '\0', 1},
                                         {"", '\0', 0}}) {
    // The view is the function's input and output at once, so each row needs a fresh one. It
    // borrows the bytes of c.text, which live as long as the row.
    std::string_view t = c.text;
    EXPECT_EQ(ReadNumberChar(t), c.result) << c.text;
    EXPECT_EQ(t.size(), c.left) << c.text;
  }
}

}  // namespace
}  // namespace zanvel
