// Arithmetic, constant and stack operations.
#pragma once

#include "engine/operation.h"

namespace zanvel {

Result Add(Extended y, Extended x);
Result Subtract(Extended y, Extended x);
Result Multiply(Extended y, Extended x);
Result Divide(Extended y, Extended x);  // "0 では割れません。" for a zero divisor
Result AbsoluteValue(Extended x);
Result FractionalPart(Extended x);  // x - Int(x), with the sign of x
Result IntegerPart(Extended x);     // x truncated toward zero, no range limit
Extended ConstantE();
Extended ConstantPi();
Result Square(Extended x);      // x * x
Result Reciprocal(Extended x);  // "数値が範囲外です" for zero
Result Negate(Extended x);
Result Drop(Extended x);
Result DegreesToRadians(Extended x);  // ((x * d) * pi) * 0.5

void SumOfStack();    // replaces the stack by its sum
void MeanOfStack();   // replaces the stack by its mean
void ClearAll();      // ご破算
void DuplicateTop();  // pops x and pushes it twice

}  // namespace zanvel
