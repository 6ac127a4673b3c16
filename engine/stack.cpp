// The value stack and ErrorFlag.
#include "engine/stack.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#ifdef ZANVEL_ASSERTIONS
#include <atomic>
#include <thread>
#endif

#include "engine/internal/stack.h"

#include "engine/messages.h"
#include "platform/assert.h"
#include "platform/memory.h"
#include "platform/numtext.h"

namespace zanvel {

bool ErrorFlag = false;

namespace {

#ifdef ZANVEL_ASSERTIONS
std::atomic<bool> running{false};
std::atomic<std::thread::id> runThread{};
#endif

TStackNode* StackTop = nullptr;  // nullptr when the stack is empty

// Nodes are handed out from chunks: a pasted column of a million numbers would otherwise spend
// more time in malloc and free than in reading the numbers. The first kSmallChunks chunks hold
// kSmallNodes nodes each (128 KiB); a deeper stack goes on in chunks of one huge page (2 MiB),
// so that its hundreds of megabytes are faulted in 2 MiB at a time, not 4 KiB. The stack frees
// only its top node, always the node allocated last, so the nodes in use fill the chunks from
// the first one on and a node is taken or given back by moving the end of that run.
// Memory: a chunk left empty by pops goes back to the allocator at once, except one spare kept
// against a stack whose depth swings around a chunk's end. Clearing keeps the first chunk
// alone, so a run of short calculations (one per line, say) allocates nothing after the first.
class NodePool {
 public:
  TStackNode* Allocate(Extended value, TStackNode* next) {
    if (next_ == end_) NextChunk();
    TStackNode* node = next_++;
    node->Value = value;
    node->Next = next;
    return node;
  }

  // Give back the node allocated last.
  void Free([[maybe_unused]] TStackNode* node) {
    ZANVEL_ASSERT(node == next_ - 1);
    if (--next_ == begin_ && chunks_.size() > 1) PreviousChunk();
  }

  // How many nodes are in use.
  std::size_t Used() const {
    if (chunks_.empty()) return 0;
    const std::size_t full = chunks_.size() - 1;
    const std::size_t small = std::min(full, kSmallChunks);
    return small * kSmallNodes + (full - small) * kLargeNodes +
           static_cast<std::size_t>(next_ - begin_);
  }

  // Give back every node; keep the first chunk.
  void FreeAll() {
    spare_.reset();
    if (chunks_.empty()) return;
    chunks_.resize(1);
    chunks_.shrink_to_fit();
    Enter(chunks_.front().get(), 0, kSmallNodes);
  }

 private:
  static constexpr std::size_t kSmallNodes = 4096;
  static constexpr std::size_t kSmallChunks = 16;
  static constexpr std::size_t kLargeNodes = kHugePage / sizeof(TStackNode);
  struct FreeChunk {
    void operator()(TStackNode* nodes) const { std::free(nodes); }
  };
  using Chunk = std::unique_ptr<TStackNode, FreeChunk>;

  // The size of chunk number `index`.
  static std::size_t NodesOf(std::size_t index) {
    return index < kSmallChunks ? kSmallNodes : kLargeNodes;
  }

  void NextChunk() {
    const std::size_t nodes = NodesOf(chunks_.size());
    if (spare_ && spareNodes_ != nodes) spare_.reset();
    if (!spare_) {
      void* memory = nodes == kLargeNodes ? AllocateHugePages(kHugePage)
                                          : std::malloc(nodes * sizeof(TStackNode));
      if (memory == nullptr) throw std::bad_alloc();
      spare_.reset(static_cast<TStackNode*>(memory));
    }
    chunks_.push_back(std::move(spare_));
    Enter(chunks_.back().get(), 0, nodes);
  }

  // The last chunk is empty: keep it as the spare (freeing the one kept before) and go on in
  // the chunk before it, which is full.
  void PreviousChunk() {
    spareNodes_ = NodesOf(chunks_.size() - 1);
    spare_ = std::move(chunks_.back());
    chunks_.pop_back();
    const std::size_t nodes = NodesOf(chunks_.size() - 1);
    Enter(chunks_.back().get(), nodes, nodes);
  }

  void Enter(TStackNode* chunk, std::size_t used, std::size_t nodes) {
    begin_ = chunk;
    next_ = chunk + used;
    end_ = chunk + nodes;
  }

  std::vector<Chunk> chunks_;    // all full but the last, which holds the nodes before next_
  Chunk spare_;                  // an empty chunk, or none
  std::size_t spareNodes_ = 0;   // its size
  TStackNode* begin_ = nullptr;  // the last chunk
  TStackNode* next_ = nullptr;   // its first free node
  TStackNode* end_ = nullptr;    // its end: next_ == end_ when it is full (or there is none)
};

constinit NodePool pool;

}  // namespace

RunScope::RunScope() {
#ifdef ZANVEL_ASSERTIONS
  ZANVEL_ASSERT(!running.exchange(true) && "one run at a time");
  runThread = std::this_thread::get_id();
#endif
}

RunScope::~RunScope() {
#ifdef ZANVEL_ASSERTIONS
  runThread = std::thread::id();
  running = false;
#endif
}

#ifdef ZANVEL_ASSERTIONS
void AssertEngineThread() {
  const std::thread::id owner = runThread.load();
  ZANVEL_ASSERT((owner == std::thread::id() || owner == std::this_thread::get_id()) &&
                "the stack is touched only by the running calculation's thread");
}
#endif

bool ErrorFlagSet() {
  return ErrorFlag;
}

void StartEmptyStack() {
  AssertEngineThread();
  StackTop = nullptr;
  pool.FreeAll();
}

void PushValue(Extended v) {
  AssertEngineThread();
  StackTop = pool.Allocate(v, StackTop);
}

void PushValues(const Extended* values, std::size_t n) {
  AssertEngineThread();
  for (std::size_t i = 0; i < n; ++i)
    StackTop = pool.Allocate(values[i], StackTop);
}

std::size_t PopValues(Extended* out, std::size_t most) {
  AssertEngineThread();
  std::size_t n = 0;
  for (; n < most && StackTop != nullptr; ++n) {
    TStackNode* node = StackTop;
    StackTop = node->Next;
    out[n] = node->Value;
    pool.Free(node);
  }
  if (n > 0) ClearErrorFlag();
  return n;
}

bool PopValue(Extended& v) {
  AssertEngineThread();
  if (StackTop == nullptr) {
    ReportFailure(EngineMessage::StackEmpty);
    return false;
  }
  TStackNode* node = StackTop;
  StackTop = node->Next;
  v = node->Value;
  pool.Free(node);
  ClearErrorFlag();
  return true;
}

void ClearStack() {
  // Every node lives in a chunk of the pool: giving them all back at once frees them.
  StartEmptyStack();
  ClearErrorFlag();
}

std::size_t StackDepth() {
  AssertEngineThread();
  return pool.Used();  // every node in use is on the stack
}

PreservedStack::PreservedStack() : values_(StackValues()), errorFlag_(ErrorFlag) {}

PreservedStack::~PreservedStack() {
  StartEmptyStack();
  // Pushed from the bottom up, so that the top comes back on top.
  std::reverse(values_.begin(), values_.end());
  PushValues(values_.data(), values_.size());
  ErrorFlag = errorFlag_;
}

bool StackEmpty() {
  AssertEngineThread();
  return StackTop == nullptr;
}

Extended StackTopValue() {
  ZANVEL_ASSERT(StackTop != nullptr);
  return StackTop->Value;
}

std::string TopValueText() {
  AssertEngineThread();
  return StackTop == nullptr ? std::string() : FloatToStr(StackTop->Value);
}

std::vector<Extended> StackValues() {
  AssertEngineThread();
  std::vector<Extended> values;
  values.reserve(pool.Used());  // a deep stack is copied once, not regrown
  for (const TStackNode* node = StackTop; node != nullptr; node = node->Next) {
    values.push_back(node->Value);
  }
  return values;
}

std::string ValueText(Extended v, ValueNotation notation) {
  return notation == ValueNotation::Bits ? ExtendedBits(v) : FloatToStr(v);
}

std::vector<std::string> StackTexts(std::size_t limit, ValueNotation notation) {
  AssertEngineThread();
  std::vector<std::string> texts;
  for (const TStackNode* node = StackTop; node != nullptr && texts.size() < limit;
       node = node->Next) {
    texts.push_back(ValueText(node->Value, notation));
  }
  return texts;
}

StackReader::StackReader() : node_(StackTop) {
  AssertEngineThread();
}

bool StackReader::Next(Extended& v) {
  if (node_ == nullptr) return false;
  const TStackNode* node = static_cast<const TStackNode*>(node_);
  v = node->Value;
  node_ = node->Next;
  return true;
}

std::vector<Extended> StackValues(std::size_t limit) {
  AssertEngineThread();
  std::vector<Extended> values;
  values.reserve(std::min(limit, pool.Used()));
  for (const TStackNode* node = StackTop; node != nullptr && values.size() < limit;
       node = node->Next) {
    values.push_back(node->Value);
  }
  return values;
}

}  // namespace zanvel
