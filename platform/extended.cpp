// The 80-bit pattern of an extended value, for tests and the command-line tool's JSON output.
#include "platform/extended.h"

#include <cstdio>

namespace zanvel {

std::string ExtendedBits(Extended v) {
  const ExtendedPattern pattern = PatternOf(v);
  char text[32];
  std::snprintf(text, sizeof text, "%04X %016llX", static_cast<unsigned>(pattern.signAndExponent),
                static_cast<unsigned long long>(pattern.significand));
  return text;
}

}  // namespace zanvel
