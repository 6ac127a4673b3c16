// The calculator's fixed constants, as extended values.
#pragma once

#include "platform/extended.h"

namespace zanvel {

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

}  // namespace zanvel
