// The number reader's one-scan conversion against the reading through a number text and
// strtold: the same bytes removed and the same 80 bits (or the same failure) for every text.
// ZANVEL_NUMBER_TEXTS and ZANVEL_NUMBER_SEED change how many random texts and which ones
// (scripts/number-differential.sh runs millions).
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/number.h"
#include "platform/extended.h"

namespace zanvel {
namespace {

std::string Hex(std::string_view s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (const char c : s) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 15];
    }
  }
  return out;
}

// Both readers on the same text; returns an empty string when they agree, else what differs.
std::string Disagreement(const std::string& text) {
  std::string_view fast = text;
  std::string_view slow = text;
  const std::optional<Extended> a = ReadNumberValue(fast);
  const std::optional<Extended> b = ReadNumberByText(slow);
  if (fast.size() != slow.size()) {
    return "removed " + std::to_string(text.size() - fast.size()) + " against " +
           std::to_string(text.size() - slow.size()) + " bytes from \"" + Hex(text) + "\"";
  }
  if (a.has_value() != b.has_value()) {
    return std::string(a ? "a value" : "a failure") + " against " + (b ? "a value" : "a failure") +
           " for \"" + Hex(text) + "\"";
  }
  if (a && std::memcmp(&*a, &*b, 10) != 0) {
    return ExtendedBits(*a) + " against " + ExtendedBits(*b) + " for \"" + Hex(text) + "\"";
  }
  return "";
}

// The decimal digits of high * 2^64 + low, in 32-bit limbs (32-bit targets have no 128-bit
// type).
std::string Decimal(std::uint64_t high, std::uint64_t low) {
  std::uint32_t limbs[4] = {static_cast<std::uint32_t>(high >> 32),
                            static_cast<std::uint32_t>(high), static_cast<std::uint32_t>(low >> 32),
                            static_cast<std::uint32_t>(low)};
  std::string s;
  do {
    std::uint64_t remainder = 0;
    for (std::uint32_t& limb : limbs) {
      const std::uint64_t part = (remainder << 32) | limb;
      limb = static_cast<std::uint32_t>(part / 10);
      remainder = part % 10;
    }
    s.insert(s.begin(), static_cast<char>('0' + remainder));
  } while ((limbs[0] | limbs[1] | limbs[2] | limbs[3]) != 0);
  return s;
}

std::string Decimal(std::uint64_t v) {
  return Decimal(0, v);
}

// Decimal numbers where the conversion's decisions lie: the limits of the one-step path
// (19 and 20 digits, 10^27 and 10^28), ties, the ends of the extended range and signed zero.
std::vector<std::string> EdgeNumbers() {
  std::vector<std::string> edges = {
      "0",
      "-0",
      "-0.0",
      "0E+99999",
      "-0E-99999",
      "00000000000000000000000000.000",
      "1",
      "9999999999999999999",
      "99999999999999999999",
      "18446744073709551615",
      "18446744073709551616",
      "18446744073709551617",
      "18446744073709551617E+5",
      "1E+27",
      "1E+28",
      "1E-27",
      "1E-28",
      "9999999999999999999E+27",
      "9999999999999999999E+28",
      "9999999999999999999E-27",
      "9999999999999999999E-28",
      ".1E-26",
      "10E+26",
      "10E-28",
      "0.0000000000000000000000000001",
      "1000000000000000000000000000",
      "10000000000000000000000000000",
      "1234567890123456789000000000",
      "12345678901234567890000000000",
      "1.2345678901234567890",
      "1.23456789012345678900",
      "1.0000000000000000000542101086242752217003726400434970855712890625",
      "1.00000000000000000005421010862427522170037264004349708557128907",
      "1.18973149535723176502E+4932",
      "1.18973149535723176505E+4932",
      "1.1897314953572317650857593266280070161E+4932",
      "1.1897314953572317650857593266280070162E+4932",
      "1.2E+4932",
      "1E+4933",
      "1E+5000",
      "3.3621031431120935063E-4932",
      "3.3621031431120935062E-4932",
      "3.6451995318824746025E-4951",
      "1.8225997659412373012E-4951",
      "1.8225997659412373013E-4951",
      "1E-4951",
      "1E-4940",
      "1E-5000",
      "4.9406564584124654E-324",
      "2.2250738585072014E-308",
      "1.7976931348623157E+308",
      "0.1",
      "0.2",
      "0.3",
      "5E-1",
      "123456789012345678.9",
      "1234567890123456789.0",
      "12345678901234567890.0",
  };
  // Exact ties between neighbours that the one-step path reaches: q = 2^64 + r, odd and a
  // multiple of 5^e, lies halfway between two extended values, and so does q × 2^e =
  // (q / 5^e) × 10^e, a significand of 19 digits times a power of ten within reach.
  for (int e = 1; e <= 8; ++e) {
    std::uint64_t five = 1;
    for (int i = 0; i < e; ++i)
      five *= 5;
    // q = 2^64 + r = five * (whole + (rest + r) / five) when five divides rest + r.
    const std::uint64_t whole = UINT64_MAX / five;
    const std::uint64_t rest = UINT64_MAX % five + 1;
    int found = 0;
    for (std::uint64_t r = 1; found < 3; r += 2) {
      if ((rest + r) % five != 0) continue;
      ++found;
      const std::uint64_t w = whole + (rest + r) / five;
      edges.push_back(Decimal(w) + "E+" + std::to_string(e));
      edges.push_back(Decimal(w) + std::string(static_cast<std::size_t>(e), '0'));
      edges.push_back(Decimal(w + 1) + "E+" + std::to_string(e));
      edges.push_back(Decimal(w - 1) + "E+" + std::to_string(e));
    }
  }
  // The same ties as exact integers beyond 19 digits, scaled by powers of two.
  for (int s = 0; s < 60; s += 7) {
    // (2^64 + 2s + 1) << s
    const std::uint64_t low = 2 * static_cast<std::uint64_t>(s) + 1;
    const std::uint64_t high = s == 0 ? 1 : (std::uint64_t{1} << s) | (low >> (64 - s));
    edges.push_back(Decimal(high, low << s));
  }
  return edges;
}

// Writes decimal numbers in the reader's forms: either width of digits, the three points and
// three commas anywhere, the eight exponent markers, then something that may or may not end
// the number. A small share is malformed on purpose.
class TextMaker {
 public:
  explicit TextMaker(std::uint64_t seed) : random_(seed) {}

  std::string Random() {
    std::string digits;
    const int length = Chance(0.15) ? Below(40) + 1 : Below(22) + 1;
    for (int i = 0; i < length; ++i)
      digits += static_cast<char>('0' + Below(10));
    if (Chance(0.2)) digits.insert(0, static_cast<std::size_t>(Below(4)), '0');
    if (Chance(0.1)) digits.append(static_cast<std::size_t>(Below(12)), '0');
    std::string number = digits;
    if (Chance(0.7)) number.insert(static_cast<std::size_t>(Below(length + 1)), 1, '.');
    if (Chance(0.5)) {
      const int range = Chance(0.8) ? 45 : 5100;
      const int exponent = Below(2 * range + 1) - range;
      number += exponent < 0 ? "E-" : "E+";
      number += std::to_string(exponent < 0 ? -exponent : exponent);
    }
    return Written(number);
  }

  std::string Edge(const std::string& number) { return Written(number); }

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

  // number: ASCII digits, points and an exponent part "E+ddd" or "E-ddd".
  std::string Written(const std::string& number) {
    std::string out;
    const int sign = Below(10);
    if (sign < 4) {
      out += '-';
    } else if (sign < 6) {
      out += "\x81\x7C";  // －
    }
    const bool wide = Chance(0.2);
    const bool commas = Chance(0.15);
    std::size_t i = 0;
    for (; i < number.size() && number[i] != 'E'; ++i) {
      if (commas && Chance(0.2)) out += Pick({",", "\x81\x43", "\x81\x41"});
      const char c = number[i];
      if (c == '.') {
        out += Pick({".", ".", "\x81\x44", "\x81\x42"});
      } else if (wide && Chance(0.5)) {
        out += "\x82";
        out += static_cast<char>(0x4F + (c - '0'));  // ０ to ９
      } else {
        out += c;
      }
    }
    if (Chance(0.03)) out += Pick({".", "\x81\x42"});  // a second point: malformed
    if (i < number.size()) {
      const bool negative = number[i + 1] == '-';
      out += negative ? Pick({"E-", "e-", "\x82\x64\x81\x7C", "\x82\x85\x81\x7C"})
                      : Pick({"E+", "e+", "\x82\x64\x81\x7B", "\x82\x85\x81\x7B"});
      if (!Chance(0.03)) {  // otherwise a marker without digits: malformed
        for (std::size_t k = i + 2; k < number.size(); ++k) {
          if (wide && Chance(0.5)) {
            out += "\x82";
            out += static_cast<char>(0x4F + (number[k] - '0'));
          } else {
            out += number[k];
          }
        }
      }
    }
    // What follows: bytes next to the digits in value (":" "/" "\xB0" "\xB9"), markers that
    // are none, characters that begin or end nothing; sometimes more digits behind them.
    out += Pick({"",
                 "",
                 " ",
                 "x",
                 "E",
                 "e",
                 "E3",
                 "\x82\x64",
                 "\x82\x64+",
                 ".",
                 ",",
                 "\x81\x42",
                 "-",
                 "\x82",
                 "\x82\xA0",
                 "E+",
                 "\x82\x64\x81\x7B",
                 "\x81\x7C",
                 "5",
                 ":",
                 "/",
                 "\x7F",
                 "\xB0",
                 "\xB9",
                 "?",
                 "@",
                 " \xE0"});
    if (Chance(0.2)) out += "1234567890";
    return out;
  }

  std::string Pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + Below(static_cast<int>(choices.size())));
  }

  std::mt19937_64 random_;
};

std::uint64_t FromEnvironment(const char* name, std::uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoull(value, nullptr, 10) : otherwise;
}

TEST(NumberDifferential, EdgeNumbersInEveryForm) {
  TextMaker maker(7);
  for (const std::string& number : EdgeNumbers()) {
    ASSERT_EQ(Disagreement(number), "");
    for (int form = 0; form < 50; ++form)
      ASSERT_EQ(Disagreement(maker.Edge(number)), "");
  }
}

TEST(NumberDifferential, RandomTexts) {
  const std::uint64_t count = FromEnvironment("ZANVEL_NUMBER_TEXTS", 300000);
  TextMaker maker(FromEnvironment("ZANVEL_NUMBER_SEED", 1));
  for (std::uint64_t i = 0; i < count; ++i)
    ASSERT_EQ(Disagreement(maker.Random()), "");
}

// The reading itself, not only the agreement: values that only the one-step path gives
// in these texts, and values that need the number text.
TEST(NumberDifferential, KnownValues) {
  struct Case {
    const char* text;
    Extended value;
  };
  for (const Case& c : std::vector<Case>{
           {"1234567890123456789", 1234567890123456789.0L},
           {"\x81\x7C\x82\x50\x81\x43\x82\x51\x81\x44\x82\x54", -12.5L},  // －１，２．５
           {"25E-1", 2.5L},
           {"1E+27", 1e27L},
           {"1E+28", 1e28L},
           {"1E-28", 1e-28L},
           {"0.1", 0.1L},
           {"36893488147419103250", 36893488147419103250.0L},
           {"1.18973149535723176502E+4932", LDBL_MAX},
           {"3.6451995318824746025E-4951", LDBL_TRUE_MIN},
       }) {
    std::string_view text = c.text;
    const std::optional<Extended> v = ReadNumberValue(text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(ExtendedBits(*v), ExtendedBits(c.value)) << c.text;
    EXPECT_TRUE(text.empty()) << c.text;
  }
  std::string_view negativeZero = "-0";
  EXPECT_TRUE(std::signbit(*ReadNumberValue(negativeZero)));
}

}  // namespace
}  // namespace zanvel
