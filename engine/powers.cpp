// Powers, roots, exponentials and logarithms. Whole exponents get no special path: a power is
// always exp(x * ln y), so its base must be positive. Each step is one rounded extended value;
// a step that can fault and has steps after it is checked at once, so the fault named is the
// first one raised.
#include "engine/powers.h"

#include <cmath>

#include "platform/fpfault.h"

namespace zanvel {

Result Exponential(Extended x) {
  return std::exp(x);
}

Result SquareRoot(Extended x) {
  if (x < 0) return RejectOutOfRange();
  return std::sqrt(x);
}

Result Root(Extended y, Extended x) {
  if (y <= 0) return RejectOutOfRange();
  const Extended lnY = std::log(y);
  // An index of 0 divides by zero, a tiny one overflows; for y = 1 the product would then be
  // 0 * infinity, an invalid operation that comes second.
  const Extended inverse = CheckedStep(1 / x);
  const Extended product = CheckedStep(lnY * inverse);
  return std::exp(product);
}

Result Power(Extended y, Extended x) {
  if (y <= 0) return RejectOutOfRange();
  const Extended lnY = std::log(y);
  const Extended product = CheckedStep(x * lnY);
  return std::exp(product);
}

Result NaturalLog(Extended x) {
  if (x <= 0) return RejectOutOfRange();
  return std::log(x);
}

Result CommonLog(Extended x) {
  if (x <= 0) return RejectOutOfRange();
  const Extended lnX = std::log(x);
  const Extended ln10 = std::log(10.0L);  // no stored value of ln 10
  return lnX / ln10;
}

Result Logarithm(Extended y, Extended x) {
  if (x <= 0 || y <= 0) return RejectOutOfRange();
  const Extended lnY = std::log(y);
  const Extended lnX = std::log(x);
  return lnY / lnX;  // base 1 divides by zero
}

}  // namespace zanvel
