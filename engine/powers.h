// Powers, roots, exponentials and logarithms, all computed through exp and ln.
#pragma once

#include "engine/operation.h"

namespace zanvel {

// Domain failures show "数値が範囲外です" and push nothing. Operands: x is the top, y beneath.
Result Exponential(Extended x);            // e^x
Result SquareRoot(Extended x);             // rejects x < 0; 0 gives 0
Result Root(Extended y, Extended x);       // x-th root of y, exp(ln y * (1 / x)); rejects y <= 0
Result Power(Extended y, Extended x);      // y to the power x, exp(x * ln y); rejects y <= 0
Result NaturalLog(Extended x);             // rejects x <= 0
Result CommonLog(Extended x);              // ln x / ln 10; rejects x <= 0
Result Logarithm(Extended y, Extended x);  // ln y / ln x, y to the base x; rejects x <= 0, y <= 0

}  // namespace zanvel
