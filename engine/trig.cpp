// Trigonometric and hyperbolic functions, built from sin, cos, atan, exp, ln and sqrt alone.
// Every formula runs innermost first with each step rounded to an extended value; what that
// gives for very small and very large arguments (sinh of 1E-30 is 0, a pole test passing one
// unit beside the pole) is intended. A step that can fault and has steps after it is checked at
// once, so the fault named is the first one raised.
#include "engine/trig.h"

#include <cmath>

#include "engine/arithmetic.h"
#include "engine/constants.h"
#include "engine/internal/trig.h"
#include "engine/messages.h"
#include "platform/fpfault.h"

namespace zanvel {

namespace {

using constants::kHalfPi;
using constants::kInvPi;
using constants::kPi;

// The pole tests' last step: t is a pole when its fractional part is 0 (of either sign).
bool CheckWhole(Extended t) {
  const Extended f = *FractionalPart(t);
  if (f == 0) {
    ReportFailure(EngineMessage::OutOfRange);
    return false;
  }
  return true;
}

// sqrt(x * x + c): c is 1, or -1 for x * x - 1.
Extended RootOfSquarePlus(Extended x, Extended c) {
  const Extended square = CheckedStep(x * x);
  const Extended sum = square + c;
  return std::sqrt(sum);
}

// arctan(x / sqrt(1 - x * x)) for -1 < x < 1.
Extended ArcSineInside(Extended x) {
  const Extended square = x * x;
  const Extended rest = 1 - square;
  const Extended root = std::sqrt(rest);
  const Extended quotient = x / root;
  return std::atan(quotient);
}

// (Sign(x) - 1) * pi * 0.5: 0 for x >= 1, exactly -pi for x <= -1.
Extended BranchOffset(Extended x) {
  const Extended s = Sign(x) - 1;
  const Extended scaled = s * kPi;
  return scaled * 0.5L;
}

// e^x, then e^-x; their difference or their sum.
Extended ExpDifference(Extended x) {
  const Extended up = CheckedStep(std::exp(x));
  const Extended down = CheckedStep(std::exp(-x));
  return up - down;
}

Extended ExpSum(Extended x) {
  const Extended up = CheckedStep(std::exp(x));
  const Extended down = CheckedStep(std::exp(-x));
  return up + down;
}

// ln(numerator / denominator) * 0.5.
Extended HalfLogOfQuotient(Extended numerator, Extended denominator) {
  const Extended quotient = numerator / denominator;
  const Extended log = std::log(quotient);
  return log * 0.5L;
}

// -1 <= x <= 1.
bool InsideUnit(Extended x) {
  return x >= -1 && x <= 1;
}

}  // namespace

Extended Sign(Extended x) {
  if (x > 0) return 1;
  if (x < 0) return -1;
  return 0;
}

Extended HypTangent(Extended x) {
  if (x >= 0) {
    const Extended doubled = CheckedStep(x * -2);
    const Extended e = std::exp(doubled);
    const Extended denominator = e + 1;
    const Extended quotient = 2 / denominator;
    return quotient - 1;
  }
  const Extended doubled = CheckedStep(x * 2);
  const Extended e = std::exp(doubled);
  const Extended denominator = e + 1;
  const Extended quotient = 2 / denominator;
  return 1 - quotient;
}

bool CheckTanDomain(Extended x) {
  const Extended t = x * kInvPi;  // a product with 1/pi, not a quotient by pi
  const Extended shifted = t - 0.5L;
  return CheckWhole(shifted);
}

bool CheckCotDomain(Extended x) {
  const Extended t = x * kInvPi;
  return CheckWhole(t);
}

Result Sine(Extended x) {
  return std::sin(x);
}

Result Cosine(Extended x) {
  return std::cos(x);
}

Result Tangent(Extended x) {
  if (!CheckTanDomain(x)) return std::nullopt;
  const Extended s = std::sin(x);
  const Extended c = std::cos(x);
  return s / c;
}

Result Secant(Extended x) {
  if (!CheckTanDomain(x)) return std::nullopt;
  const Extended c = std::cos(x);
  return 1 / c;
}

Result Cosecant(Extended x) {
  if (!CheckCotDomain(x)) return std::nullopt;
  const Extended s = std::sin(x);
  return 1 / s;
}

Result Cotangent(Extended x) {
  if (!CheckCotDomain(x)) return std::nullopt;
  const Extended c = std::cos(x);
  const Extended s = std::sin(x);
  return c / s;
}

Result ArcSine(Extended x) {
  if (!InsideUnit(x)) return RejectOutOfRange();
  if (x == 1) return kHalfPi;
  if (x == -1) return -kHalfPi;
  return ArcSineInside(x);
}

Result ArcCosine(Extended x) {
  if (!InsideUnit(x)) return RejectOutOfRange();
  if (x == 1) return 0;
  if (x == -1) return kPi;
  const Extended negated = -ArcSineInside(x);
  return negated + kHalfPi;
}

Result ArcTangent(Extended x) {
  return std::atan(x);
}

Result ArcSecant(Extended x) {
  if (x > -1 && x < 1) return RejectOutOfRange();
  const Extended offset = BranchOffset(x);
  const Extended root = RootOfSquarePlus(x, -1);
  const Extended angle = std::atan(root);
  return angle + offset;
}

Result ArcCosecant(Extended x) {
  if (x > -1 && x < 1) return RejectOutOfRange();
  if (x == 1) return kHalfPi;
  if (x == -1) return -kHalfPi;
  const Extended offset = BranchOffset(x);
  const Extended root = RootOfSquarePlus(x, -1);
  const Extended inverse = 1 / root;
  const Extended angle = std::atan(inverse);
  return angle + offset;
}

Result ArcCotangent(Extended x) {
  const Extended negated = -std::atan(x);
  return negated + kHalfPi;
}

Result HyperbolicSine(Extended x) {
  return ExpDifference(x) * 0.5L;
}

Result HyperbolicCosine(Extended x) {
  return ExpSum(x) * 0.5L;
}

Result HyperbolicTangent(Extended x) {
  return HypTangent(x);
}

Result HyperbolicCotangent(Extended x) {
  if (x == 0) return RejectOutOfRange();
  const Extended t = HypTangent(x);
  return 1 / t;  // 0 for |x| <= 1E-20: a division by zero
}

Result HyperbolicSecant(Extended x) {
  return 2 / ExpSum(x);
}

Result HyperbolicCosecant(Extended x) {
  return 2 / ExpDifference(x);
}

Result InverseHyperbolicSine(Extended x) {
  const Extended root = RootOfSquarePlus(x, 1);
  const Extended sum = x + root;  // 0 for large negative x: ln 0 divides by zero
  return std::log(sum);
}

Result InverseHyperbolicCosine(Extended x) {
  if (x < 1) return RejectOutOfRange();
  const Extended root = RootOfSquarePlus(x, -1);
  const Extended sum = x + root;
  return std::log(sum);
}

Result InverseHyperbolicTangent(Extended x) {
  if (x <= -1 || x >= 1) return RejectOutOfRange();
  const Extended numerator = x + 1;
  const Extended denominator = 1 - x;
  return HalfLogOfQuotient(numerator, denominator);
}

Result InverseHyperbolicSecant(Extended x) {
  if (x <= 0 || x > 1) return RejectOutOfRange();
  const Extended square = x * x;
  const Extended rest = 1 - square;
  const Extended root = std::sqrt(rest);
  const Extended numerator = 1 + root;
  const Extended quotient = CheckedStep(numerator / x);  // overflows for a tiny x
  return std::log(quotient);
}

Result InverseHyperbolicCosecant(Extended x) {
  if (x == 0) return RejectOutOfRange();
  const Extended s = Sign(x);
  const Extended root = RootOfSquarePlus(x, 1);
  const Extended signedRoot = s * root;
  const Extended numerator = 1 + signedRoot;  // 0 for small negative x: ln 0 divides by zero
  const Extended quotient = CheckedStep(numerator / x);  // overflows for a tiny positive x
  return std::log(quotient);
}

Result InverseHyperbolicCotangent(Extended x) {
  if (InsideUnit(x)) return RejectOutOfRange();
  const Extended numerator = x + 1;
  const Extended denominator = x - 1;
  return HalfLogOfQuotient(numerator, denominator);
}

}  // namespace zanvel
