// Number type of the calculator: the x87 80-bit extended value, and its fixed constants.
#pragma once

#include <limits>
#include <string>

namespace zanvel {

// Every stack value and every intermediate result is one of these.
using Extended = long double;

static_assert(std::numeric_limits<Extended>::digits == 64,
              "Zanvel needs long double to be the x87 80-bit extended format (64-bit "
              "significand); build it with GCC or Clang for x86 or x86-64.");
static_assert(std::numeric_limits<Extended>::is_iec559);

// Constants, written from their 80-bit patterns: a significand of 64 bits with its explicit
// integer bit, scaled by 2^(exponent word - 0x3FFF - 63). Hexadecimal literals are exact.
namespace constants {
// e, 4000 ADF85458A2BB4A9A: the extended value just below e.
inline constexpr Extended kE = 0xADF85458A2BB4A9Ap-62L;
// pi, 4000 C90FDAA22168C235: the nearest extended value.
inline constexpr Extended kPi = 0xC90FDAA22168C235p-62L;
// pi/2, 3FFF C90FDAA22168C235.
inline constexpr Extended kHalfPi = 0xC90FDAA22168C235p-63L;
// 1/pi, 3FFD A2F9836E4E44152A.
inline constexpr Extended kInvPi = 0xA2F9836E4E44152Ap-65L;
// One ninetieth, 3FF8 B60B60B60B60B60B: the degree factor (x * d * pi * 0.5).
inline constexpr Extended kOneNinetieth = 0xB60B60B60B60B60Bp-70L;
}  // namespace constants

// The 80-bit pattern of v: sign-and-exponent word, one space, the 64-bit significand, in
// upper-case hexadecimal ("4000 C90FDAA22168C235").
std::string ExtendedBits(Extended v);

}  // namespace zanvel
