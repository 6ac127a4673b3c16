// Number type of the calculator: the x87 80-bit extended value, and its bit pattern.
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

// The 80-bit pattern of v: sign-and-exponent word, one space, the 64-bit significand, in
// upper-case hexadecimal ("4000 C90FDAA22168C235").
std::string ExtendedBits(Extended v);

}  // namespace zanvel
