// Trigonometric and hyperbolic functions and their inverses, in radians.
#pragma once

#include "engine/operation.h"

namespace zanvel {

// The operations. Out of their domain they show "数値が範囲外です" and push nothing.
Result Sine(Extended x);
Result Cosine(Extended x);
Result Tangent(Extended x);    // sin x / cos x
Result Secant(Extended x);     // 1 / cos x
Result Cosecant(Extended x);   // 1 / sin x
Result Cotangent(Extended x);  // cos x / sin x
Result ArcSine(Extended x);    // -1 <= x <= 1
Result ArcCosine(Extended x);  // -1 <= x <= 1
Result ArcTangent(Extended x);
Result ArcSecant(Extended x);     // |x| >= 1; from -pi to -pi/2 for x <= -1
Result ArcCosecant(Extended x);   // |x| >= 1; from -pi/2 to -pi for x <= -1
Result ArcCotangent(Extended x);  // pi/2 - arctan x, between 0 and pi
Result HyperbolicSine(Extended x);
Result HyperbolicCosine(Extended x);
Result HyperbolicTangent(Extended x);
Result HyperbolicCotangent(Extended x);  // x != 0
Result HyperbolicSecant(Extended x);
Result HyperbolicCosecant(Extended x);  // no test: 0 divides by zero
Result InverseHyperbolicSine(Extended x);
Result InverseHyperbolicCosine(Extended x);     // x >= 1
Result InverseHyperbolicTangent(Extended x);    // -1 < x < 1
Result InverseHyperbolicSecant(Extended x);     // 0 < x <= 1
Result InverseHyperbolicCosecant(Extended x);   // x != 0
Result InverseHyperbolicCotangent(Extended x);  // x < -1 or x > 1

}  // namespace zanvel
