// The sum and mean of the stack: for the engine's own sources and its tests.
#pragma once

#include "platform/extended.h"

namespace zanvel {

// Pop every value and return their sum, top first, from +0.
Extended StackSum();
// Pop every value and return their mean; an empty stack is 0 / 0, an invalid operation.
Extended StackMean();

}  // namespace zanvel
