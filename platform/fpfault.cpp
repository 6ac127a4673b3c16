// Floating-point fault detection through the <cfenv> status flags.
#include "platform/fpfault.h"

#include <cfenv>
#include <cmath>

namespace zanvel {

namespace {
constexpr int kFaultFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
}

FloatingPointFault::FloatingPointFault(FpFault kind)
    : std::runtime_error(std::string(FaultName(kind))), kind_(kind) {}

std::string_view FaultName(FpFault kind) {
  switch (kind) {
    case FpFault::InvalidOperation:
      return "invalid-operation";
    case FpFault::DivisionByZero:
      return "division-by-zero";
    case FpFault::Overflow:
      return "overflow";
  }
  return "invalid-operation";
}

std::string_view FaultText(FpFault kind) {
  switch (kind) {
    case FpFault::InvalidOperation:
      return "浮動小数点演算が無効です。";
    case FpFault::DivisionByZero:
      return "浮動小数点数のゼロ除算です。";
    case FpFault::Overflow:
      return "浮動小数点演算でオーバーフローが発生しました。";
  }
  return "浮動小数点演算が無効です。";
}

void ClearFpFlags() {
  std::feclearexcept(FE_ALL_EXCEPT);
}

void CheckFpFlags(Extended settled) {
  // The asm claims to read and change the value in memory: the arithmetic producing it cannot
  // be moved past this point, nor the flag test before it.
  asm volatile("" : "+m"(settled) : : "memory");
  const int raised = std::fetestexcept(kFaultFlags);
  if (raised == 0) return;
  if (raised & FE_INVALID) throw FloatingPointFault(FpFault::InvalidOperation);
  if (raised & FE_DIVBYZERO) throw FloatingPointFault(FpFault::DivisionByZero);
  throw FloatingPointFault(FpFault::Overflow);
}

Extended CheckedStep(Extended v) {
  CheckFpFlags(v);
  // Handed on through memory after the flag test: a later step cannot be moved before it.
  asm volatile("" : "+m"(v) : : "memory");
  return v;
}

std::int32_t TruncToInt32(Extended v) {
  const Extended t = std::trunc(v);
  // Both bounds are exact in extended; NaN fails the test as well.
  if (!(t >= -2147483648.0L && t <= 2147483647.0L)) {
    throw FloatingPointFault(FpFault::InvalidOperation);
  }
  return static_cast<std::int32_t>(t);
}

}  // namespace zanvel
