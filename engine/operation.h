// The shapes of operations, and how their operands and results are handled.
#pragma once

#include <optional>
#include <variant>

#include "platform/extended.h"

namespace zanvel {

// A result to push, or nothing (the operation rejected its operands, or pushes nothing).
using Result = std::optional<Extended>;

using NullaryOp = Extended (*)();                     // constants: pop nothing
using UnaryOp = Result (*)(Extended x);               // x is the top
using BinaryOp = Result (*)(Extended y, Extended x);  // x is the top, y the value beneath it
using WholeStackOp = void (*)();                      // works on the stack itself
// Routines that always give a value, which is pushed (the whole-number routines).
using UnaryValueOp = Extended (*)(Extended x);
using BinaryValueOp = Extended (*)(Extended y, Extended x);

// std::monostate is an operation that does nothing (code 0).
using Operation = std::variant<std::monostate, NullaryOp, UnaryOp, BinaryOp, WholeStackOp,
                               UnaryValueOp, BinaryValueOp>;

// Run one operation: pop x, then y (a failed pop ends it with nothing pushed), compute, and
// push the result unless the arithmetic raised a floating-point fault.
void RunOperation(const Operation& operation);

// Push a computed result after the floating-point fault test; for whole-stack operations.
void PushResult(Extended v);

// Show "数値が範囲外です", set ErrorFlag; the operation then pushes nothing.
Result RejectOutOfRange();

}  // namespace zanvel
