// Number type of the calculator: the x87 80-bit extended value, and its bit pattern.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace zanvel {

// Every stack value and every intermediate result is one of these.
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Zanvel needs long double to be the x87 80-bit extended format (64-bit "
              "significand); build it with GCC or Clang for x86 or x86-64.");
static_assert(std::numeric_limits<Extended>::is_iec559);

// The two fields of the x87 80-bit pattern.
struct ExtendedPattern {
  std::uint16_t signAndExponent;  // the sign bit, then the exponent biased by 16383
  std::uint64_t significand;      // 64 bits with the explicit integer bit
};

// The pattern of v, read from its bytes (the significand first, little-endian, then the
// sign-and-exponent word): cheaper than any comparison of x87 values.
inline ExtendedPattern PatternOf(const Extended& v) {
  ExtendedPattern pattern;
  std::memcpy(&pattern.significand, &v, 8);
  std::memcpy(&pattern.signAndExponent, reinterpret_cast<const unsigned char*>(&v) + 8, 2);
  return pattern;
}

// The 80-bit pattern of v: sign-and-exponent word, one space, the 64-bit significand, in
// upper-case hexadecimal ("4000 C90FDAA22168C235").
std::string ExtendedBits(Extended v);

}  // namespace zanvel
