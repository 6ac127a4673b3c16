// The stack's node: for the engine's own sources and its tests (the memory tests size it).
#pragma once

#include "platform/extended.h"

namespace zanvel {

struct TStackNode {
  Extended Value;
  TStackNode* Next;  // the node beneath, or nullptr at the bottom
};

}  // namespace zanvel
