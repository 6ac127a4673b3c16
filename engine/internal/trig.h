// The trigonometric operations' helpers: for the engine's own sources and its tests.
#pragma once

#include "platform/extended.h"

namespace zanvel {

// 1 for x > 0, -1 for x < 0, otherwise 0 (also for a negative zero).
Extended Sign(Extended x);

// The hyperbolic tangent; the exponential is always taken of a value that is not positive:
// 2 / (e^(x * -2) + 1) - 1 for x >= 0, 1 - 2 / (e^(x * 2) + 1) for x < 0.
Extended HypTangent(Extended x);

// Pole tests of the tangent and secant (x * (1/pi) - 0.5 is whole) and of the cotangent and
// cosecant (x * (1/pi) is whole). At a pole: show "数値が範囲外です", set ErrorFlag, false.
bool CheckTanDomain(Extended x);
bool CheckCotDomain(Extended x);

}  // namespace zanvel
