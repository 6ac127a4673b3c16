// Number text conversion: ASCII number text to extended, and extended to the general format.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/extended.h"

namespace zanvel {

// Convert an ASCII number text: one or more digits with at most one "." anywhere among them,
// optionally followed by "E+" or "E-" (or lower-case "e") and one or more digits. The result is
// the nearest extended value. Fails (nullopt) for any other text and for a magnitude beyond the
// largest finite extended value; a value below the normal range becomes subnormal or 0.
// Independent of the process locale.
std::optional<Extended> StrToFloat(const std::string& text);

// The value of significand × 10^exponent where one extended multiplication or division gives
// it: every 64-bit significand and every power of ten up to 10^27 is exact in extended, so the
// one rounding to nearest is what StrToFloat gives for the same decimal number. nullopt when
// the exponent lies beyond ±27 (the caller then converts the text with StrToFloat).
// Inline: the number reader calls it for every number.
inline std::optional<Extended> ExactDecimalToFloat(std::uint64_t significand,
                                                   std::int64_t exponent) {
  // 10^0 to 10^27: 5^27 < 2^64, so each is exact in extended.
  static constexpr int kLargest = 27;
  static constexpr std::array<Extended, kLargest + 1> kPowers = [] {
    std::array<Extended, kLargest + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kLargest; ++i)
      p[i] = p[i - 1] * 10;
    return p;
  }();
  if (exponent < -kLargest || exponent > kLargest) return std::nullopt;
  const Extended w = static_cast<Extended>(significand);  // exact: 64 significand bits
  if (exponent >= 0) return w * kPowers[exponent];
  return w / kPowers[-exponent];
}

// The general number format: 15 significant digits rounded to nearest from the exact value,
// an exact tie away from zero; fixed notation for at most 15 digits before the point and a
// magnitude of at least 0.00001, otherwise mantissa, "E" and exponent ("1.5E-7", "1E15").
// Trailing zeros and a bare point are dropped; a negative zero shows "0".
std::string FloatToStr(Extended v);

}  // namespace zanvel
