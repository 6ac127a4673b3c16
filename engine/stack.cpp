// The value stack and ErrorFlag.
#include "engine/stack.h"

#include "engine/messages.h"
#include "platform/numtext.h"

namespace zanvel {

TStackNode* StackTop = nullptr;
bool ErrorFlag = false;

void PushValue(Extended v) { StackTop = new TStackNode{v, StackTop}; }

bool PopValue(Extended& v) {
  if (StackTop == nullptr) {
    ReportFailure(EngineMessage::StackEmpty);
    return false;
  }
  TStackNode* node = StackTop;
  StackTop = node->Next;
  v = node->Value;
  delete node;
  ErrorFlag = false;
  return true;
}

void ClearStack() {
  while (StackTop != nullptr) {
    TStackNode* node = StackTop;
    StackTop = node->Next;
    delete node;
  }
  ErrorFlag = false;
}

std::string TopValueText() { return StackTop == nullptr ? std::string() : FloatToStr(StackTop->Value); }

std::vector<Extended> StackValues() {
  std::vector<Extended> values;
  for (const TStackNode* node = StackTop; node != nullptr; node = node->Next) {
    values.push_back(node->Value);
  }
  return values;
}

}  // namespace zanvel
