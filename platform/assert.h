// Assertions for preconditions that callers must keep: checked where ZANVEL_ASSERTIONS is
// defined (the sanitizer and fuzz builds), compiled to nothing otherwise.
#pragma once

#ifdef ZANVEL_ASSERTIONS

#include <cstdio>
#include <cstdlib>

namespace zanvel::detail {
[[noreturn]] inline void AssertionFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
  std::abort();
}
}  // namespace zanvel::detail

#define ZANVEL_ASSERT(condition) \
  ((condition) ? void(0) : ::zanvel::detail::AssertionFailed(#condition, __FILE__, __LINE__))

#else

// Not evaluated: sizeof only names the operands, so they count as used.
#define ZANVEL_ASSERT(condition) static_cast<void>(sizeof(!(condition)))

#endif
