// Permutations, combinations, factorial and remainder over whole numbers.
#pragma once

#include "engine/operation.h"

namespace zanvel {

// The routines truncate their arguments toward zero to 32-bit integers, n (or the dividend)
// first, and only then test them; a value beyond the 32-bit range is an invalid-operation
// fault. Rejected arguments show "数値が範囲外です", set ErrorFlag and give 0. A running
// product beyond the extended range is an overflow fault, raised at once.

// n * (n - 1) * ... * (n - r + 1); rejects n <= 0, r <= 0, r > n.
Extended Permutation(Extended nValue, Extended rValue);
// n to the power r, as exp(r * ln n); rejects n <= 0, r <= 0 (r > n is allowed).
Extended RepeatedPermutation(Extended nValue, Extended rValue);
// r steps of result * (n - i) / (r - i); rejects n <= 0, r <= 0, r > n.
Extended Combination(Extended nValue, Extended rValue);
// n!; rejects n <= 0.
Extended Factorial(Extended value);
// a mod b; rejects a <= 0, b <= 0.
Extended IntRemainder(Extended dividendValue, Extended divisorValue);

// Combination(nValue + rValue - 1, rValue); an overflowing sum is an overflow fault.
Extended RepeatedCombination(Extended nValue, Extended rValue);

// As operations (engine/operation.h: BinaryValueOp, UnaryValueOp), y (beneath) is n or the
// dividend, x (the top) r or the divisor. Unlike every other operation they push the
// routine's 0 after a rejection.

}  // namespace zanvel
