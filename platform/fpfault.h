// Floating-point faults: invalid operation, division by zero and overflow end a calculation.
#pragma once

#include <cfenv>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "platform/extended.h"

namespace zanvel {

enum class FpFault { InvalidOperation, DivisionByZero, Overflow };

// Thrown out of the evaluation when an operation's arithmetic raised one of the three faults.
// Inexact, underflow and denormal results are not faults.
class FloatingPointFault : public std::runtime_error {
 public:
  explicit FloatingPointFault(FpFault kind);
  FpFault Kind() const { return kind_; }

 private:
  FpFault kind_;
};

// Short machine name: "invalid-operation", "division-by-zero", "overflow".
std::string_view FaultName(FpFault kind);
// The Japanese text of the error box, in UTF-8.
std::string_view FaultText(FpFault kind);

// Forget every raised floating-point flag; called before an operation's arithmetic starts.
void ClearFpFlags();

// Throw FloatingPointFault when the arithmetic that produced `settled` raised a fault. The
// value passes through an empty asm statement first, so the compiler has to finish computing
// it before the flags are read.
void CheckFpFlags(Extended settled);

// One step of a computation that goes on: throws like CheckFpFlags when a fault has been raised
// so far, so that the fault named is the one of the first step that raised any (as a processor
// trapping at the faulting instruction would name it); otherwise gives the value back. The
// steps after it start from the value it returns, so none of them is computed before the test.
Extended CheckedStep(Extended v);

// Keeps the caller's floating-point environment (status flags and control modes) across code
// the engine does not own, such as a message sink that runs a modal box with its own event
// loop: whatever flags that code raises are gone when the scope ends, and flags the caller had
// raised are there again.
class FpEnvironmentKeeper {
 public:
  FpEnvironmentKeeper() { std::fegetenv(&saved_); }
  ~FpEnvironmentKeeper() { std::fesetenv(&saved_); }
  FpEnvironmentKeeper(const FpEnvironmentKeeper&) = delete;
  FpEnvironmentKeeper& operator=(const FpEnvironmentKeeper&) = delete;

 private:
  std::fenv_t saved_;
};

// Truncation toward zero to a 32-bit signed integer. A value whose truncation lies outside the
// 32-bit range is an invalid operation (tested before converting, which would be undefined).
std::int32_t TruncToInt32(Extended v);

}  // namespace zanvel
