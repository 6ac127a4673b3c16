// Number text conversion: StrToFloat's accepted forms and FloatToStr's general format.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/constants.h"
#include "platform/extended.h"
#include "platform/numtext.h"

namespace zanvel {
namespace {

// One text for StrToFloat and what must come of it. Rows that expect failure carry 0 as a value
// that is never compared.
struct ParseCase {
  const char* text;
  bool ok;
  Extended value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class StrToFloatTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StrToFloatTest, ConvertsOrFails) {
  const ParseCase& c = GetParam();
  const std::optional<Extended> v = StrToFloat(c.text);
  // This has to be an ASSERT: if a good text were refused, going on would dereference an empty
  // optional below.
  ASSERT_EQ(v.has_value(), c.ok) << c.text;
  if (c.ok) {
    // Exact comparison without a tolerance: the expected literals are long double, so an error in
    // the last bit fails the row.
    EXPECT_EQ(*v, c.value) << c.text;
  }
}

// The exponent needs its sign ("1E5" fails) and the number may not have one ("-1" fails). "inf",
// "0x10" and " 1" are forms that strtold accepts by itself, so they must be refused separately.
// The two ends of the range differ: "1E-5000" quietly becomes 0, while "1E+5000" is a failure.
// Leading zeros in an exponent do not count towards its size.
INSTANTIATE_TEST_SUITE_P(
    Forms, StrToFloatTest,
    ::testing::Values(
        ParseCase{"123", true, 123}, ParseCase{".5", true, 0.5L}, ParseCase{"5.", true, 5},
        ParseCase{"1.25", true, 1.25L}, ParseCase{"1E+2", true, 100},
        ParseCase{"1e-2", true, 0.01L}, ParseCase{"2.5E-1", true, 0.25L},
        ParseCase{"1E+0000000000000000000002", true, 100}, ParseCase{"0.1", true, 0.1L},
        ParseCase{"1E-4950", true, 1E-4950L}, ParseCase{"1E-5000", true, 0},
        ParseCase{"", false, 0}, ParseCase{".", false, 0}, ParseCase{"1.2.3", false, 0},
        ParseCase{"E+5", false, 0}, ParseCase{"1E+", false, 0}, ParseCase{"1E5", false, 0},
        ParseCase{"-1", false, 0}, ParseCase{"1E+5000", false, 0}, ParseCase{"inf", false, 0},
        ParseCase{"0x10", false, 0}, ParseCase{" 1", false, 0}));

TEST(StrToFloat, RoundsToNearestExtended) {
  // 1 + 2^-64 is halfway between 1 and the next extended value: ties go to even (1).
  EXPECT_EQ(*StrToFloat("1.0000000000000000000542101086242752217003726400434970855712890625"),
            1.0L);
  // Just above the halfway point rounds up.
  EXPECT_EQ(*StrToFloat("1.00000000000000000005421010862427522170037264004349708557128907"),
            1.0L + 0x1p-63L);
  // The text has 21 digits and lies slightly below LDBL_MAX, so rounding to nearest must reach the
  // largest value without reporting overflow.
  EXPECT_EQ(*StrToFloat("1.18973149535723176502E+4932"), LDBL_MAX);
}

struct FormatCase {
  Extended value;
  // Expected output, which also names the row when it fails.
  const char* text;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.text;
}

class FloatToStrTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FloatToStrTest, GeneralFormat) {
  EXPECT_EQ(FloatToStr(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FloatToStrTest,
    ::testing::Values(FormatCase{0, "0"}, FormatCase{-0.0L, "0"}, FormatCase{7, "7"},
                      FormatCase{-7, "-7"}, FormatCase{0.25L, "0.25"},
                      FormatCase{2.0L / 3, "0.666666666666667"}, FormatCase{0.1L, "0.1"},
                      FormatCase{1E14L, "100000000000000"},
                      FormatCase{999999999999999, "999999999999999"}, FormatCase{1E15L, "1E15"},
                      FormatCase{123456789012345678.0L, "1.23456789012346E17"},
                      // Exact ties go away from zero; values just below a tie go down.
                      FormatCase{100000000000000.5L, "100000000000001"},
                      FormatCase{-100000000000000.5L, "-100000000000001"},
                      FormatCase{1000000000000005, "1.00000000000001E15"},
                      FormatCase{100000000000000.5L - 0x1p-16L, "100000000000000"},
                      FormatCase{9999999999999995, "1E16"}, FormatCase{0.125L, "0.125"},
                      FormatCase{1.5L / 8, "0.1875"}, FormatCase{0.00001L, "0.00001"},
                      FormatCase{0.0000099999999999999999L, "0.00001"},
                      FormatCase{0.000001L, "1E-6"}, FormatCase{1.5E-7L, "1.5E-7"},
                      FormatCase{1E-100L, "1E-100"}, FormatCase{LDBL_MAX, "1.18973149535723E4932"},
                      FormatCase{-LDBL_MAX, "-1.18973149535723E4932"},
                      FormatCase{LDBL_TRUE_MIN, "3.64519953188247E-4951"},
                      FormatCase{constants::kPi, "3.14159265358979"},
                      FormatCase{constants::kE, "2.71828182845905"},
                      FormatCase{1.4142135623730950488L, "1.4142135623731"},
                      FormatCase{std::numeric_limits<Extended>::infinity(), "INF"},
                      FormatCase{-std::numeric_limits<Extended>::infinity(), "-INF"},
                      FormatCase{std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
                      FormatCase{-std::numeric_limits<Extended>::quiet_NaN(), "NAN"}));

// Exact significant digits (at least sixteen) of a magnitude and the first one's exponent: the
// fifteen digits (trailing zeros dropped) rounded half away from zero, with the exponent.
std::string HalfAwayTo15(std::string digits, int exponent) {
  const bool up = digits[15] >= '5';
  digits.resize(15);
  if (up) {
    int i = 14;
    for (; i >= 0 && digits[i] == '9'; --i)
      digits[i] = '0';
    if (i < 0) {
      digits = "1" + digits.substr(0, 14);
      ++exponent;
    } else {
      ++digits[i];
    }
  }
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  return digits + " E" + std::to_string(exponent);
}

// The digits of printf's "%.*Le" text and its exponent, rounded as above.
std::string HalfAwayFromPrintf(const char* text) {
  std::string digits;
  const char* p = text;
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  return HalfAwayTo15(digits, std::atoi(p + 1));
}

// The fifteen digits (trailing zeros dropped) and the exponent of the first digit, rounded half
// away from zero from printf's exact digits: independent of how FloatToStr decides a tie.
std::string ReferenceDigits(Extended a) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.200Le", static_cast<long double>(std::fabs(a)));
  return HalfAwayFromPrintf(buf);
}

// The same from the C library's exact conversion at any exponent: sixteen digits cut toward
// zero (printf follows the rounding mode), so the sixteenth alone tells a half or more.
std::string LibraryDigits(Extended a) {
  char buf[64];
  std::fesetround(FE_TOWARDZERO);
  std::snprintf(buf, sizeof buf, "%.15Le", static_cast<long double>(std::fabs(a)));
  std::fesetround(FE_TONEAREST);
  return HalfAwayFromPrintf(buf);
}

// The same form read back from FloatToStr's text ("1.5E-7", "0.00001", "100000000000001").
std::string ShownDigits(const std::string& text) {
  std::string digits;
  int point = -1;
  int exponent = 0;
  std::size_t i = text[0] == '-' ? 1 : 0;
  for (; i < text.size() && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      point = static_cast<int>(digits.size());
    } else {
      digits += text[i];
    }
  }
  if (i < text.size()) exponent = std::stoi(text.substr(i + 1));
  if (point < 0) point = static_cast<int>(digits.size());
  const std::size_t first = digits.find_first_not_of('0');
  exponent += point - 1 - static_cast<int>(first);
  digits = digits.substr(first);
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  return digits + " E" + std::to_string(exponent);
}

// The inverse of an odd number modulo 2^64 (Newton's iteration doubles the good bits).
std::uint64_t InverseModulo64(std::uint64_t odd) {
  std::uint64_t x = odd;  // right in the lowest 3 bits
  for (int i = 0; i < 5; ++i)
    x *= 2 - odd * x;
  return x;
}

// Exact ties at the 16th digit (m * 2^e = P * 10^e with P of 16 digits ending in 5), their
// neighbours, values m * 2^-k whose product m * 5^k exceeds 64 bits but wraps to such a P,
// and random values: every one shown as the exact decimal value rounds.
TEST(FloatToStr, TiesAndNeighboursAgreeWithTheExactDecimal) {
  constexpr std::uint64_t k1e15 = 1000000000000000ULL;
  std::mt19937_64 random(20270103);
  std::vector<Extended> values;
  for (int k = 1; k <= 27; ++k) {
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i)
      five *= 5;
    // Ties: odd m with m * 5^k of 16 digits, the lowest, the highest and some between.
    const std::uint64_t low = (k1e15 + five - 1) / five;
    const std::uint64_t high = (10 * k1e15 - 1) / five;
    std::vector<std::uint64_t> ms;
    if (low <= high) {
      ms = {low, low + 1, high, high - 1};
      for (int i = 0; i < 20; ++i)
        ms.push_back(low + random() % (high - low + 1));
    }
    // Products beyond 64 bits that wrap to a 16-digit P ending in 5.
    const std::uint64_t inverse = InverseModulo64(five);
    for (int i = 0; i < 20; ++i) {
      const std::uint64_t p = (k1e15 + random() % (9 * k1e15)) / 10 * 10 + 5;
      ms.push_back(p * inverse);  // m * 5^k == p modulo 2^64, m odd
    }
    for (const std::uint64_t m : ms) {
      if (m % 2 == 0 || m == 0) continue;
      const Extended a = std::ldexp(static_cast<Extended>(m), -k);
      values.insert(values.end(), {a, std::nextafter(a, 0.0L), std::nextafter(a, LDBL_MAX)});
    }
  }
  // Ties above 1: P * 10^k with 5^k * P below 2^64.
  for (int k = 0; k <= 6; ++k) {
    Extended scale = 1;
    for (int i = 0; i < k; ++i)
      scale *= 10;
    for (const std::uint64_t p : {k1e15 + 5, 10 * k1e15 - 5, std::uint64_t{1234567890123455}}) {
      const Extended a = static_cast<Extended>(p) * scale;
      values.insert(values.end(), {a, std::nextafter(a, 0.0L), std::nextafter(a, LDBL_MAX)});
    }
  }
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t m = random() | 1;
    values.push_back(std::ldexp(static_cast<Extended>(m), static_cast<int>(random() % 200) - 120));
  }
  for (const Extended a : values) {
    for (const Extended v : {a, -a}) {
      const std::string text = FloatToStr(v);
      ASSERT_EQ(ShownDigits(text), ReferenceDigits(v)) << ExtendedBits(v) << " shown " << text;
    }
  }
}

Extended FromPattern(std::uint16_t signAndExponent, std::uint64_t significand) {
  Extended v = 0;
  std::memcpy(&v, &significand, 8);
  std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &signAndExponent, 2);
  return v;
}

// FloatToStr against the C library's conversion: random 80-bit patterns of every exponent and
// many more of the exponents where values mostly lie, subnormals, integers below 2^64, powers
// of ten, and the halfway points between 15-digit decimals from 1E-60 to 1E75 (the carry of
// 999...95 among them), each with its neighbours; every value with both signs.
TEST(FloatToStr, AgreesWithTheLibraryAtEveryExponent) {
  constexpr std::uint64_t kTop = 1ULL << 63;
  constexpr std::uint64_t k1e14 = 100000000000000ULL;
  std::mt19937_64 random(20270104);
  std::vector<Extended> values;
  const auto around = [&values](Extended a) {
    values.push_back(a);
    Extended below = a;
    Extended above = a;
    for (int i = 0; i < 3; ++i) {
      below = std::nextafter(below, 0.0L);
      above = std::nextafter(above, LDBL_MAX);
      values.insert(values.end(), {below, above});
    }
  };
  for (int i = 0; i < 40000; ++i)
    values.push_back(
        FromPattern(static_cast<std::uint16_t>(1 + random() % 0x7FFE), random() | kTop));
  for (int i = 0; i < 200000; ++i) {  // 2^-200 to 2^250
    values.push_back(
        FromPattern(static_cast<std::uint16_t>(16383 - 200 + random() % 451), random() | kTop));
  }
  for (int i = 0; i < 2000; ++i)
    values.push_back(FromPattern(0, random() >> (1 + random() % 63)));
  for (int i = 0; i < 20000; ++i)
    around(static_cast<Extended>(random() >> (random() % 64)));
  for (int k = -75; k <= 60; ++k) {
    const std::string scale = (k < 0 ? "E-" : "E+") + std::to_string(k < 0 ? -k : k);
    around(*StrToFloat("1" + scale));
    for (const std::string& half :
         {std::string("1000000000000005"), std::string("9999999999999995"),
          std::to_string(k1e14 + random() % (9 * k1e14)) + "5"}) {
      around(*StrToFloat(half + scale));
    }
  }
  for (const Extended a : values) {
    if (a == 0) continue;  // "0", in the table above
    for (const Extended v : {a, -a}) {
      const std::string text = FloatToStr(v);
      ASSERT_EQ(ShownDigits(text), LibraryDigits(v)) << ExtendedBits(v) << " shown " << text;
    }
  }
}

// The window library sets the process locale from the environment; a locale whose decimal
// point is "," must change nothing. CTest generates de_DE.UTF-8 and points LOCPATH at it.
TEST(NumberTextLocale, CommaDecimalLocaleChangesNothing) {
  ASSERT_NE(std::getenv("LOCPATH"), nullptr) << "run through CTest, which sets LOCPATH";
  // setlocale returns null if the locale is not installed. Stopping here keeps the test from
  // passing under the "C" locale, where it would prove nothing.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  // A conversion that followed the locale would stop at the point and see only 2.
  EXPECT_EQ(*StrToFloat("2.5"), 2.5L);
  EXPECT_EQ(*StrToFloat("1.5E+3"), 1500);
  EXPECT_EQ(FloatToStr(2.5L), "2.5");
  EXPECT_EQ(FloatToStr(1.5E-7L), "1.5E-7");
  // A value on a tie is included so that the rounding is also exercised under the comma locale.
  EXPECT_EQ(FloatToStr(100000000000000.5L), "100000000000001");
  // The locale belongs to the whole process, so it is put back for tests that run later.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace zanvel
