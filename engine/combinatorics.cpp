// Permutations, combinations, factorial and remainder: running products in one extended
// accumulator, each factor a 32-bit integer converted exactly. No tables, no big numbers.
#include "engine/combinatorics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/internal/run.h"
#include "engine/messages.h"
#include "platform/fpfault.h"

namespace zanvel {

namespace {

Extended Reject() {
  ReportFailure(EngineMessage::OutOfRange);
  return 0;
}

// Ends the calculation at the first product beyond the extended range, instead of running on
// with an infinite accumulator.
inline void StopAtOverflow(Extended product) {
  if (std::isinf(product)) [[unlikely]]
    CheckFpFlags(product);
}

// The long loops look for a stop request once every kStepsPerStopCheck steps, not in every
// step: at some 7 ns a step a stop is still seen within 10 microseconds.
constexpr std::int32_t kStepsPerStopCheck = 1024;

// from * (from + 1) * ... * to, in ascending order; 1 when from > to.
Extended AscendingProduct(std::int64_t from, std::int64_t to) {
  Extended result = 1;
  for (std::int64_t k = from; k <= to;) {
    for (const std::int64_t last = std::min(to, k + kStepsPerStopCheck - 1); k <= last; ++k) {
      result *= static_cast<Extended>(k);
      StopAtOverflow(result);
    }
    CheckStop();
  }
  return result;
}

}  // namespace

Extended Permutation(Extended nValue, Extended rValue) {
  const std::int32_t n = TruncToInt32(nValue);
  const std::int32_t r = TruncToInt32(rValue);
  if (n <= 0 || r <= 0 || r > n) return Reject();
  return AscendingProduct(n - r + 1, n);
}

Extended RepeatedPermutation(Extended nValue, Extended rValue) {
  const std::int32_t n = TruncToInt32(nValue);
  const std::int32_t r = TruncToInt32(rValue);
  if (n <= 0 || r <= 0) return Reject();
  const Extended lnN = std::log(static_cast<Extended>(n));
  const Extended product = static_cast<Extended>(r) * lnN;
  return std::exp(product);
}

Extended Combination(Extended nValue, Extended rValue) {
  const std::int32_t n = TruncToInt32(nValue);
  const std::int32_t r = TruncToInt32(rValue);
  if (n <= 0 || r <= 0 || r > n) return Reject();
  Extended result = 1;
  for (std::int32_t i = 0; i < r;) {
    const std::int32_t end = r - i > kStepsPerStopCheck ? i + kStepsPerStopCheck : r;
    for (; i < end; ++i) {
      result *= static_cast<Extended>(n - i);  // multipliers n down to n - r + 1
      result /= static_cast<Extended>(r - i);  // divisors r down to 1
      StopAtOverflow(result);
    }
    CheckStop();
  }
  return result;
}

Extended Factorial(Extended value) {
  const std::int32_t n = TruncToInt32(value);
  if (n <= 0) return Reject();
  return AscendingProduct(2, n);  // nothing to multiply for n = 1
}

Extended IntRemainder(Extended dividendValue, Extended divisorValue) {
  const std::int32_t a = TruncToInt32(dividendValue);
  const std::int32_t b = TruncToInt32(divisorValue);
  if (a <= 0 || b <= 0) return Reject();
  return static_cast<Extended>(a % b);
}

Extended RepeatedCombination(Extended y, Extended x) {
  const Extended sum = y + x;  // before any truncation
  const Extended n = sum - 1;
  CheckFpFlags(n);  // an overflowing sum is that fault, not a failed truncation
  return Combination(n, x);
}

}  // namespace zanvel
