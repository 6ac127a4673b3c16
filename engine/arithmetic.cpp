// Arithmetic, constant and stack operations: the everyday vocabulary.
#include "engine/arithmetic.h"

#include <cmath>

#include "engine/constants.h"
#include "engine/internal/arithmetic.h"
#include "engine/internal/stack.h"
#include "engine/messages.h"
#include "engine/stack.h"

namespace zanvel {

// Computes the basic operations in extended precision. Those on one or two operands take them as
// arguments and return a Result, which is empty when no value comes out, while the stack
// operations pop and push for themselves. Sum and mean use up the whole stack before their single
// result is pushed.
Result Add(Extended y, Extended x) {
  return y + x;
}
Result Subtract(Extended y, Extended x) {
  return y - x;
}
Result Multiply(Extended y, Extended x) {
  return y * x;
}

Result Divide(Extended y, Extended x) {
  if (x == 0) {  // either sign of zero
    ReportFailure(EngineMessage::DivisionByZero);
    return std::nullopt;
  }
  return y / x;
}

Result AbsoluteValue(Extended x) {
  return std::fabs(x);
}
// Truncation goes toward zero, so -2.75 gives -2.75 - (-2) = -0.75.
Result FractionalPart(Extended x) {
  return x - std::trunc(x);
}
Result IntegerPart(Extended x) {
  return std::trunc(x);
}
Extended ConstantE() {
  return constants::kE;
}
Extended ConstantPi() {
  return constants::kPi;
}
Result Square(Extended x) {
  return x * x;
}

Result Reciprocal(Extended x) {
  if (x == 0) return RejectOutOfRange();
  return 1 / x;
}

Result Negate(Extended x) {
  return -x;
}
// The result is empty without a reported failure, unlike a zero divisor in Divide.
Result Drop(Extended) {
  return std::nullopt;
}

Result DegreesToRadians(Extended x) {
  // Each product rounds, so the order of the steps can change the last digits; 180 goes through
  // about 2, then 2π, to π.
  const Extended a = x * constants::kOneNinetieth;
  const Extended b = a * constants::kPi;
  return b * 0.5L;
}

// Popped a block at a time, top first, so that the values are added in the order single pops
// would give them.
constexpr std::size_t kPopBlock = 4096;

Extended StackSum() {
  Extended sum = +0.0L;
  Extended block[kPopBlock];
  // A count of 0 ends the loop, so an empty stack sums to +0.
  while (const std::size_t n = PopValues(block, kPopBlock)) {
    for (std::size_t i = 0; i < n; ++i)
      sum += block[i];
  }
  return sum;
}

Extended StackMean() {
  Extended sum = +0.0L;
  Extended count = 0;
  Extended block[kPopBlock];
  while (const std::size_t n = PopValues(block, kPopBlock)) {
    for (std::size_t i = 0; i < n; ++i) {
      sum += block[i];
      count += 1;
    }
  }
  return sum / count;
}

void SumOfStack() {
  PushResult(StackSum());
}
void MeanOfStack() {
  PushResult(StackMean());
}
void ClearAll() {
  ClearStack();
}

void DuplicateTop() {
  Extended x;
  // When the pop fails, nothing is pushed.
  if (!PopValue(x)) return;
  PushValue(x);
  PushValue(x);
}

}  // namespace zanvel
