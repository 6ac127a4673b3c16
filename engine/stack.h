// The value stack: a singly linked list of extended values, newest on top, and ErrorFlag.
#pragma once

#include <vector>

#include "platform/extended.h"

namespace zanvel {

struct TStackNode {
  Extended Value;
  TStackNode* Next;  // the node beneath, or nullptr at the bottom
};

// The engine's state. There is exactly one stack; the program that uses the engine owns it
// for its whole life (the window from its creation, the command-line tool from its start).
extern TStackNode* StackTop;  // nullptr when the stack is empty
extern bool ErrorFlag;        // set by every failure that shows a message

// Allocate a node holding v above the current top. Never fails.
void PushValue(Extended v);

// Pop the top value into v and clear ErrorFlag. On an empty stack: show "スタックが空です", set
// ErrorFlag, return false and leave v alone.
bool PopValue(Extended& v);

// Free every node (no recursion, whatever the depth); leave StackTop empty, ErrorFlag clear.
void ClearStack();

// The top value in the general number format, or empty text for an empty stack.
std::string TopValueText();

// The values from the top down. The stack is not changed.
std::vector<Extended> StackValues();

}  // namespace zanvel
