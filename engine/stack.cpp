// The value stack and ErrorFlag.
#include "engine/stack.h"

#include <memory>

#include "engine/messages.h"
#include "platform/numtext.h"

namespace zanvel {

TStackNode* StackTop = nullptr;
bool ErrorFlag = false;

namespace {

// Nodes are handed out from chunks through a free list: a pasted column of a million numbers
// would otherwise spend more time in malloc and free than in reading the numbers. A freed node
// goes back on the list; the chunks themselves are returned when the stack is cleared, so the
// memory held is bounded by the largest stack of the run (sizeof(TStackNode) bytes a value).
class NodePool {
 public:
  TStackNode* Allocate(Extended value, TStackNode* next) {
    if (free_ == nullptr) Grow();
    TStackNode* node = free_;
    free_ = node->Next;
    node->Value = value;
    node->Next = next;
    return node;
  }

  void Free(TStackNode* node) {
    node->Next = free_;
    free_ = node;
  }

  void ReleaseAll() {
    chunks_.clear();
    free_ = nullptr;
  }

 private:
  static constexpr std::size_t kChunkNodes = 4096;

  void Grow() {
    chunks_.emplace_back(new TStackNode[kChunkNodes]);
    TStackNode* chunk = chunks_.back().get();
    for (std::size_t i = 0; i < kChunkNodes; ++i) {
      chunk[i].Next = i + 1 < kChunkNodes ? &chunk[i + 1] : nullptr;
    }
    free_ = chunk;
  }

  std::vector<std::unique_ptr<TStackNode[]>> chunks_;
  TStackNode* free_ = nullptr;
};

NodePool& Pool() {
  static NodePool pool;
  return pool;
}

}  // namespace

void PushValue(Extended v) { StackTop = Pool().Allocate(v, StackTop); }

bool PopValue(Extended& v) {
  if (StackTop == nullptr) {
    ReportFailure(EngineMessage::StackEmpty);
    return false;
  }
  TStackNode* node = StackTop;
  StackTop = node->Next;
  v = node->Value;
  Pool().Free(node);
  ErrorFlag = false;
  return true;
}

void ClearStack() {
  // Every node lives in a chunk of the pool: returning the chunks frees them all at once.
  StackTop = nullptr;
  Pool().ReleaseAll();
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
