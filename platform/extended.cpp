// The 80-bit pattern of an extended value, for tests and the command-line tool's JSON output.
#include "platform/extended.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zanvel {

std::string ExtendedBits(Extended v) {
  // x87 layout in memory: significand (8 bytes, little-endian), then sign and exponent word.
  unsigned char raw[sizeof(Extended)];
  std::memcpy(raw, &v, sizeof raw);
  std::uint64_t significand;
  std::uint16_t signExponent;
  std::memcpy(&significand, raw, 8);
  std::memcpy(&signExponent, raw + 8, 2);
  char text[32];
  std::snprintf(text, sizeof text, "%04X %016llX", static_cast<unsigned>(signExponent),
                static_cast<unsigned long long>(significand));
  return text;
}

}  // namespace zanvel
