// Trigonometric and hyperbolic functions and their inverses: results, pole and domain tests,
// and the faults that no test guards against.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/constants.h"
#include "engine/internal/trig.h"
#include "engine/trig.h"
#include "tests/support.h"

namespace zanvel {
namespace {

using namespace test;

// Checks the trigonometric words by whole sentences and by exact bits. The macro makes the suite
// and its one parameterised body; the tables below feed it rows, each a sentence with the answer,
// stack, messages and fault it must give. Rows compare text of up to 15 digits, so the single
// tests after them reuse the fixture to compare 80-bit patterns or Extended values, where a change
// in the last bit shows. Those single tests have no row, so they must not call GetParam.
ZANVEL_SENTENCE_SUITE(TrigTest)

INSTANTIATE_TEST_SUITE_P(
    Circular, TrigTest,
    ::testing::Values(
        SentenceCase{"SineOfDegrees", "30 ° 正弦", "0.5", {"0.5"}},
        SentenceCase{"SineOfHalf", "0.5 正弦", "0.479425538604203", {"0.479425538604203"}},
        SentenceCase{"CosineOfPi", "円周率 余弦", "-1", {"-1"}},
        SentenceCase{"TangentOfDegrees", "45 ° 正接", "1", {"1"}},
        SentenceCase{"SecantOfDegrees", "60 ° 正割", "2", {"2"}},
        SentenceCase{"CosecantOfDegrees", "30 ° 余割", "2", {"2"}},
        SentenceCase{"CotangentOfDegrees", "45 ° 余接", "1", {"1"}},
        SentenceCase{"TangentOfZero", "0 正接", "0", {"0"}},
        SentenceCase{"EmptyStack", "正弦", "", {}, {kStackEmpty}},
        SentenceCase{
            "LoneInverseIsDropped", "0.5 逆 正弦", "0.479425538604203", {"0.479425538604203"}}),
    RowName);

// Poles are found by the rounded product with 1/pi, so arguments one unit beside a pole pass.
INSTANTIATE_TEST_SUITE_P(
    Poles, TrigTest,
    ::testing::Values(
        SentenceCase{"TangentOfHalfPi", "3 円周率 2 わる 正接", "", {"3"}, {kOutOfRange}},
        SentenceCase{"SecantOfHalfPi", "円周率 2 わる 正割", "", {}, {kOutOfRange}},
        SentenceCase{"TangentOfMinusHalfPi", "円周率 -2 わる 正接", "", {}, {kOutOfRange}},
        SentenceCase{
            "TangentOf90Degrees", "90 ° 正接", "1.19994102263174E19", {"1.19994102263174E19"}},
        SentenceCase{
            "SecantOf90Degrees", "90 ° 正割", "1.19994102263174E19", {"1.19994102263174E19"}},
        SentenceCase{"TangentOfMinus90Degrees", "-90 ° 正接", "", {}, {kOutOfRange}},
        SentenceCase{"SecantOfMinus90Degrees", "-90 ° 正割", "", {}, {kOutOfRange}},
        SentenceCase{"CotangentOfPi", "円周率 余接", "", {}, {kOutOfRange}},
        SentenceCase{"CosecantOfPi", "円周率 余割", "", {}, {kOutOfRange}},
        SentenceCase{"CotangentOfMinusPi", "円周率 符号反転 余接", "", {}, {kOutOfRange}},
        SentenceCase{"CotangentOfZero", "0 余接", "", {}, {kOutOfRange}},
        SentenceCase{"CotangentOfNegativeZero", "-0 余接", "", {}, {kOutOfRange}},
        SentenceCase{"CosecantOfZero", "0 余割", "", {}, {kOutOfRange}},
        SentenceCase{"CotangentOf180Degrees",
                     "180 ° 余接",
                     "-5.99970511315872E18",
                     {"-5.99970511315872E18"}},
        SentenceCase{
            "CosecantOf180Degrees", "180 ° 余割", "5.99970511315872E18", {"5.99970511315872E18"}},
        // x * (1/pi) and x / pi round differently here: only the product decides.
        SentenceCase{
            "TangentOf270Degrees", "270 ° 正接", "-5.44458933676924E18", {"-5.44458933676924E18"}},
        SentenceCase{"CotangentOfThreePi",
                     "円周率 3 かけ 余接",
                     "2.72229466838462E18",
                     {"2.72229466838462E18"}},
        SentenceCase{"TangentOf990Degrees", "990 ° 正接", "", {}, {kOutOfRange}},
        SentenceCase{"CotangentOfElevenPi", "円周率 11 かけ 余接", "", {}, {kOutOfRange}},
        SentenceCase{"HugeTangent", "1E+20 正接", "", {}, {kOutOfRange}},
        SentenceCase{"HugeSecant", "1E+20 正割", "", {}, {kOutOfRange}},
        SentenceCase{"HugeCosecant", "1E+20 余割", "", {}, {kOutOfRange}},
        SentenceCase{"HugeCotangent", "1E+20 余接", "", {}, {kOutOfRange}}),
    RowName);

// The inverse secant and cosecant of a negative value are the positive value's angle less pi: for
// -2 they are 1.0472 - 3.1416 = -2.0944 and 0.5236 - 3.1416 = -2.6180. The inverse cotangent of -1
// is 3 pi / 4, not -pi / 4. A value outside the domain gives a message and keeps what lay beneath
// it, as the 3 in the arcsine row. 1E+3000 squared is 1E+6000, past the extended limit near
// 1.19E+4932, hence a fault with no message.
INSTANTIATE_TEST_SUITE_P(
    Inverse, TrigTest,
    ::testing::Values(
        SentenceCase{"ArcTangentOfOne", "1 逆正接", "0.785398163397448", {"0.785398163397448"}},
        SentenceCase{"ArcSineOfHalf", "0.5 逆正弦", "0.523598775598299", {"0.523598775598299"}},
        SentenceCase{"ArcSineOfOne", "1 逆正弦", "1.5707963267949", {"1.5707963267949"}},
        SentenceCase{"ArcSineOfMinusOne", "-1 逆正弦", "-1.5707963267949", {"-1.5707963267949"}},
        SentenceCase{"ArcSineBeyondOne", "3 1.0001 逆正弦", "", {"3"}, {kOutOfRange}},
        SentenceCase{"ArcCosineOfHalf", "0.5 逆余弦", "1.0471975511966", {"1.0471975511966"}},
        SentenceCase{"ArcCosineOfOne", "1 逆余弦", "0", {"0"}},
        SentenceCase{"ArcCosineOfMinusOne", "-1 逆余弦", "3.14159265358979", {"3.14159265358979"}},
        SentenceCase{"ArcCosineBeyondMinusOne", "-1.0001 逆余弦", "", {}, {kOutOfRange}},
        SentenceCase{"ArcSecantOfOne", "1 逆正割", "0", {"0"}},
        SentenceCase{
            "ArcSecantOfMinusOne", "-1 逆正割", "-3.14159265358979", {"-3.14159265358979"}},
        SentenceCase{"ArcSecantOfTwo", "2 逆正割", "1.0471975511966", {"1.0471975511966"}},
        SentenceCase{"ArcSecantOfMinusTwo", "-2 逆正割", "-2.0943951023932", {"-2.0943951023932"}},
        SentenceCase{"ArcSecantInsideUnit", "0.5 逆正割", "", {}, {kOutOfRange}},
        SentenceCase{"ArcCosecantOfOne", "1 逆余割", "1.5707963267949", {"1.5707963267949"}},
        SentenceCase{
            "ArcCosecantOfMinusOne", "-1 逆余割", "-1.5707963267949", {"-1.5707963267949"}},
        SentenceCase{"ArcCosecantOfTwo", "2 逆余割", "0.523598775598299", {"0.523598775598299"}},
        SentenceCase{
            "ArcCosecantOfMinusTwo", "-2 逆余割", "-2.61799387799149", {"-2.61799387799149"}},
        SentenceCase{"ArcCosecantOfZero", "0 逆余割", "", {}, {kOutOfRange}},
        SentenceCase{"ArcCotangentOfOne", "1 逆余接", "0.785398163397448", {"0.785398163397448"}},
        SentenceCase{
            "ArcCotangentOfMinusOne", "-1 逆余接", "2.35619449019234", {"2.35619449019234"}},
        SentenceCase{"ArcCotangentOfZero", "0 逆余接", "1.5707963267949", {"1.5707963267949"}},
        SentenceCase{"ArcSecantSquareOverflows", "1E+3000 逆正割", "", {}, {}, kOverflow},
        SentenceCase{"ArcCosecantSquareOverflows", "1E+3000 逆余割", "", {}, {}, kOverflow}),
    RowName);

// Zero shows two kinds of failure: the cotangent reports a message, while the cosecant divides and
// faults. At 2E+4 the sine, cosine, secant and cosecant need e^20000, about 10^8685, and overflow;
// the secant does so for either sign because it needs both e^x and e^-x. The tangent gives 1
// there, and overflows only when doubling x itself does, as 2E+4932 exceeds the largest extended
// value.
INSTANTIATE_TEST_SUITE_P(
    Hyperbolic, TrigTest,
    ::testing::Values(
        SentenceCase{"Sine", "1 双曲線正弦", "1.1752011936438", {"1.1752011936438"}},
        SentenceCase{"Cosine", "1 双曲線余弦", "1.54308063481524", {"1.54308063481524"}},
        SentenceCase{"Tangent", "1 双曲線正接", "0.761594155955765", {"0.761594155955765"}},
        SentenceCase{
            "TangentNegative", "-1 双曲線正接", "-0.761594155955765", {"-0.761594155955765"}},
        SentenceCase{"Cotangent", "1 双曲線余接", "1.31303528549933", {"1.31303528549933"}},
        SentenceCase{"Secant", "1 双曲線正割", "0.648054273663885", {"0.648054273663885"}},
        SentenceCase{"Cosecant", "1 双曲線余割", "0.850918128239322", {"0.850918128239322"}},
        SentenceCase{"CosineOfZero", "0 双曲線余弦", "1", {"1"}},
        SentenceCase{"TangentOfZero", "0 双曲線正接", "0", {"0"}},
        SentenceCase{"CotangentOfZero", "0 双曲線余接", "", {}, {kOutOfRange}},
        SentenceCase{"CosecantOfZero", "0 双曲線余割", "", {}, {}, kDivByZero},
        // e^x and e^-x both round to 1 for tiny x.
        SentenceCase{"TinyTangentIsZero", "1E-30 双曲線正接", "0", {"0"}},
        SentenceCase{"TinyNegativeTangentIsZero", "-1E-30 双曲線正接", "0", {"0"}},
        SentenceCase{"TinySineIsZero", "1E-30 双曲線正弦", "0", {"0"}},
        SentenceCase{"TinyCotangent", "1E-30 双曲線余接", "", {}, {}, kDivByZero},
        SentenceCase{"TinyCosecant", "1E-30 双曲線余割", "", {}, {}, kDivByZero},
        SentenceCase{"LargeTangent", "2E+4 双曲線正接", "1", {"1"}},
        SentenceCase{"LargeSine", "2E+4 双曲線正弦", "", {}, {}, kOverflow},
        SentenceCase{"LargeCosine", "2E+4 双曲線余弦", "", {}, {}, kOverflow},
        SentenceCase{"LargeSecant", "2E+4 双曲線正割", "", {}, {}, kOverflow},
        SentenceCase{"LargeNegativeSecant", "-2E+4 双曲線正割", "", {}, {}, kOverflow},
        SentenceCase{"LargeCosecant", "2E+4 双曲線余割", "", {}, {}, kOverflow},
        SentenceCase{"TangentDoubledOverflows", "1E+4932 双曲線正接", "", {}, {}, kOverflow},
        SentenceCase{"CotangentDoubledOverflows", "-1E+4932 双曲線余接", "", {}, {}, kOverflow}),
    RowName);

// Pairs of rows check each other: the inverse tangent of 0.5 equals the inverse cotangent of 2,
// and the inverse cosine of 2 equals the inverse secant of 0.5. At -1E+10 the square is 1E+20,
// where neighbouring extended values are 8 apart, so adding 1 is lost, the root is 1E+10 and the
// sum is exactly 0. In the row for the cosecant of zero the final 1 is never pushed, because the
// message ends the run with only the 5 left.
INSTANTIATE_TEST_SUITE_P(
    InverseHyperbolic, TrigTest,
    ::testing::Values(
        SentenceCase{"Sine", "1 逆双曲線正弦", "0.881373587019543", {"0.881373587019543"}},
        SentenceCase{
            "SineNegative", "-1 逆双曲線正弦", "-0.881373587019543", {"-0.881373587019543"}},
        SentenceCase{"SineLarge", "1E+10 逆双曲線正弦", "23.7189981105004", {"23.7189981105004"}},
        // x + sqrt(x * x + 1) is 0: the logarithm of 0.
        SentenceCase{"SineLargeNegative", "-1E+10 逆双曲線正弦", "", {}, {}, kDivByZero},
        SentenceCase{"SineSquareOverflows", "1E+3000 逆双曲線正弦", "", {}, {}, kOverflow},
        SentenceCase{"CosineSquareOverflows", "1E+3000 逆双曲線余弦", "", {}, {}, kOverflow},
        SentenceCase{"CosineOfOne", "1 逆双曲線余弦", "0", {"0"}},
        SentenceCase{"CosineOfTwo", "2 逆双曲線余弦", "1.31695789692482", {"1.31695789692482"}},
        SentenceCase{"CosineBelowOne", "0.5 逆双曲線余弦", "", {}, {kOutOfRange}},
        SentenceCase{"Tangent", "0.5 逆双曲線正接", "0.549306144334055", {"0.549306144334055"}},
        SentenceCase{"TangentOfOne", "1 逆双曲線正接", "", {}, {kOutOfRange}},
        SentenceCase{"TangentOfMinusOne", "-1 逆双曲線正接", "", {}, {kOutOfRange}},
        SentenceCase{"Cotangent", "2 逆双曲線余接", "0.549306144334055", {"0.549306144334055"}},
        SentenceCase{
            "CotangentNegative", "-2 逆双曲線余接", "-0.549306144334055", {"-0.549306144334055"}},
        SentenceCase{"CotangentOfOne", "1 逆双曲線余接", "", {}, {kOutOfRange}},
        SentenceCase{"CotangentOfMinusOne", "-1 逆双曲線余接", "", {}, {kOutOfRange}},
        // ln((1 + sqrt(1 - x * x)) / x); 0.8 gives ln((1 + 0.6) / 0.8) = ln 2.
        SentenceCase{"SecantOfHalf", "0.5 逆双曲線正割", "1.31695789692482", {"1.31695789692482"}},
        SentenceCase{"SecantIsLnTwoAtFourFifths",
                     "0.8 逆双曲線正割",
                     "0.693147180559945",
                     {"0.693147180559945"}},
        SentenceCase{"SecantOfOne", "1 逆双曲線正割", "0", {"0"}},
        // 2 / x overflows for a subnormal x; the logarithm of infinity raises nothing more.
        SentenceCase{"SecantOfSubnormal", "1E-4940 逆双曲線正割", "", {}, {}, kOverflow},
        SentenceCase{"SecantOfZero", "0 逆双曲線正割", "", {}, {kOutOfRange}},
        SentenceCase{"SecantAboveOne", "1.5 逆双曲線正割", "", {}, {kOutOfRange}},
        SentenceCase{"SecantNegative", "-0.5 逆双曲線正割", "", {}, {kOutOfRange}},
        SentenceCase{"Cosecant", "2 逆双曲線余割", "0.481211825059603", {"0.481211825059603"}},
        SentenceCase{
            "CosecantNegative", "-2 逆双曲線余割", "-0.481211825059603", {"-0.481211825059603"}},
        SentenceCase{
            "CosecantTiny", "1E-10 逆双曲線余割", "23.7189981105004", {"23.7189981105004"}},
        // 1 + Sign(x) * sqrt(x * x + 1) is 0 for small negative x: the logarithm of a zero.
        SentenceCase{"CosecantTinyNegative", "-1E-10 逆双曲線余割", "", {}, {}, kDivByZero},
        SentenceCase{"CosecantOfSubnormal", "1E-4940 逆双曲線余割", "", {}, {}, kOverflow},
        SentenceCase{"CosecantSquareOverflows", "1E+3000 逆双曲線余割", "", {}, {}, kOverflow},
        SentenceCase{"CosecantOfZero", "5 0 逆双曲線余割 1", "", {"5"}, {kOutOfRange}},
        SentenceCase{"CosecantOfNegativeZero", "-0 逆双曲線余割", "", {}, {kOutOfRange}}),
    RowName);

// Each value's 80-bit pattern, top first.
std::vector<std::string> Bits(const std::string& sentence) {
  std::vector<std::string> bits;
  // The loop keeps the whole temporary Outcome alive, as it binds to a member of it directly.
  // After a fault the values are empty, so a sentence that faults unexpectedly fails the
  // comparison.
  for (const Extended v : test::Calculate(sentence).values)
    bits.push_back(ExtendedBits(v));
  return bits;
}

using Strings = std::vector<std::string>;

// The first check pins the argument to its last bit, because the pole test turns on that bit: the
// pattern one unit lower, ending in C234, passes in the next test. The second shows the rejected
// operand already popped.
TEST_F(TrigTest, TangentPoleTestAtHalfPi) {
  // The quotient is exactly the extended pi/2; its product with 1/pi is 0.5, less 0.5 is 0.
  EXPECT_EQ(Bits("円周率 2 わる"), Strings{"3FFF C90FDAA22168C235"});
  const test::Outcome out = test::Calculate("円周率 2 わる 正接");
  EXPECT_TRUE(out.values.empty());
  EXPECT_EQ(out.messages, Strings{kOutOfRange});
}

// The product with 1/pi is here 0.5 - 2^-65, and less 0.5 that is -2^-65, which is held exactly,
// so no pole is seen. The distance is about 8.33E-20 and its reciprocal about 1.2E+19, as in the
// table.
TEST_F(TrigTest, NinetyDegreesIsOneUnitBelowThePole) {
  // x = 3FFF C90FDAA22168C234 passes; sin x rounds to 1 and cos x to the distance from pi/2
  // (3FBF C4C6628B80DC1CD1), so the tangent is the rounded reciprocal of that distance.
  EXPECT_EQ(Bits("90 ° 正接"), Strings{"403E A686780675D73F75"});
  // The sine has rounded to 1, so sin x / cos x and 1 / cos x are the same quotient, bit for bit.
  EXPECT_EQ(Bits("90 ° 正割"), Strings{"403E A686780675D73F75"});
}

TEST_F(TrigTest, MinusNinetyDegreesIsRejected) {
  // x = BFFF C90FDAA22168C234: x * (1/pi) is -0.5 + 2^-65, and less 0.5 ties to even at -1.
  EXPECT_EQ(Bits("-90 °"), Strings{"BFFF C90FDAA22168C234"});
  // The 1 beneath shows that a rejection takes only the operand off the stack.
  const test::Outcome out = test::Calculate("1 -90 ° 正接");
  EXPECT_EQ(out.values, std::vector<Extended>{1});
  EXPECT_EQ(out.messages, Strings{kOutOfRange});
}

// Twice the distance halves the reciprocal: the significand stays that of the 90 degree tangent
// and the exponent drops by one, from 403E to 403D. The cotangent has the sign bit set as well,
// giving C03D, because its cosine is -1; the cosecant divides 1 by the same sine and stays
// positive.
TEST_F(TrigTest, OneEightyDegreesCotangent) {
  // x = 4000 C90FDAA22168C234: cos x rounds to -1 and sin x is twice the distance at 90 degrees.
  EXPECT_EQ(Bits("180 ° 余接"), Strings{"C03D A686780675D73F75"});
  EXPECT_EQ(Bits("180 ° 余割"), Strings{"403D A686780675D73F75"});
}

// Each expected pattern is one unit in the last place below the correctly rounded tangent, so
// computing the tangent in a single, more accurate step would fail here.
TEST_F(TrigTest, TangentIsTheQuotientOfTheRoundedSineAndCosine) {
  // sin x and cos x each rounded, then divided; the rounded tangent itself ends in ...C1DB and
  // ...AF32.
  EXPECT_EQ(Bits("2 正接"), Strings{"C000 8BD7B1704A87C1DA"});
  EXPECT_EQ(Bits("0.25 正接"), Strings{"3FFD 82BC2D21E262AF31"});
}

// Compares values exactly, since the 15 digits of the tables would also match close neighbours of
// these constants.
TEST_F(TrigTest, EndValuesAreTheExtendedConstants) {
  struct Case {
    const char* sentence;
    Extended expected;
  };
  // The hyperbolic tangent of 23 is about 1 - 2.1E-20. The next extended value below 1 is 1 -
  // 5.4E-20, so 1 is the nearer and the result must be exactly 1.
  for (const Case& c :
       {Case{"1 逆正弦", constants::kHalfPi}, Case{"-1 逆正弦", -constants::kHalfPi},
        Case{"-1 逆余弦", constants::kPi}, Case{"1 逆余割", constants::kHalfPi},
        Case{"-1 逆余割", -constants::kHalfPi}, Case{"-1 逆正割", -constants::kPi},
        Case{"0 逆余接", constants::kHalfPi}, Case{"30 双曲線正接", 1}, Case{"-30 双曲線正接", -1},
        Case{"23 双曲線正接", 1}}) {
    EXPECT_EQ(test::Calculate(c.sentence).values, std::vector<Extended>{c.expected}) << c.sentence;
  }
}

TEST_F(TrigTest, SignOfEachKindOfValue) {
  EXPECT_EQ(Sign(2.5L), 1);
  // As a double this literal would be 0, whose sign is 0; the L suffix and an Extended parameter
  // keep it negative.
  EXPECT_EQ(Sign(-1E-4000L), -1);
  EXPECT_EQ(Sign(0.0L), 0);
  EXPECT_EQ(Sign(-0.0L), 0);
  // The comparison above cannot tell -0 from 0, as they are equal, so the sign bit is checked by
  // itself.
  EXPECT_FALSE(std::signbit(Sign(-0.0L)));
}

TEST_F(TrigTest, HypTangentBranchesMeetAtZero) {
  // Both branches take the exponential of a value that is not positive, so neither overflows.
  EXPECT_EQ(HypTangent(0.0L), 0);
  EXPECT_EQ(HypTangent(-0.0L), 0);
  EXPECT_EQ(HypTangent(-1E-30L), 0);
  // e^10000 would still fit, near 10^4343, but the exponent is doubled and e^20000 would not. The
  // exponential of the negative value fades to 0 instead and leaves exactly 1.
  EXPECT_EQ(HypTangent(1E4L), 1);
  EXPECT_EQ(HypTangent(-1E4L), -1);
  // No tolerance: the branch for negative values must mirror the other to the last bit.
  EXPECT_EQ(HypTangent(-0.5L), -HypTangent(0.5L));
}

}  // namespace
}  // namespace zanvel
