// The value stack and ErrorFlag.
#include "engine/stack.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// A value's 80 bits: the significand, then the sign and exponent (platform/extended.h).
struct StoredValue {
  unsigned char bytes[10];
};
static_assert(sizeof(StoredValue) == 10 && alignof(StoredValue) == 1);

bool ErrorFlag = false;

namespace {

#ifdef ZANVEL_ASSERTIONS
std::atomic<bool> running{false};
std::atomic<std::thread::id> runThread{};
#endif

void Store(StoredValue& stored, Extended v) {
  std::memcpy(stored.bytes, &v, sizeof stored.bytes);
}

Extended Load(const StoredValue& stored) {
  Extended v;
  std::memcpy(&v, stored.bytes, sizeof stored.bytes);
  return v;
}

// The values are kept in chunks, bottom first, with nothing beside them: each in its 80 bits
// (10 bytes), without the padding of 6 bytes an Extended in memory has and without a link, as
// the stack grows and shrinks only at its top, so that a value's place says where it lies. A
// pasted column of a million numbers would otherwise spend more time in malloc and free (and
// in the kernel's zeroing of fresh pages) than in reading the numbers. The first kSmallChunks
// chunks hold kSmallValues values each (40 KiB); a deeper stack goes on in chunks of one huge
// page (2 MiB), so that its hundreds of megabytes are faulted in 2 MiB at a time, not 4 KiB.
// The values fill the chunks from the first one on, and the last chunk holds at least one
// value unless it is the only one.
// Memory: a chunk left empty by pops goes back to the allocator at once, except one spare kept
// against a stack whose depth swings around a chunk's end. Clearing keeps the first chunk
// alone, so a run of short calculations (one per line, say) allocates nothing after the first.
class ValuePool {
 public:
  void Push(Extended value) {
    if (next_ == end_) NextChunk();
    Store(*next_++, value);
  }

  void Push(const Extended* values, std::size_t n) {
    while (n > 0) {
      if (next_ == end_) NextChunk();
      const std::size_t k = std::min(n, static_cast<std::size_t>(end_ - next_));
      // The bytes copied as they are, not through the x87 registers (whose 10-byte load behind
      // two narrower stores would wait for them), and in a local: the copies could alias
      // next_ itself.
      StoredValue* const to = next_;
      for (std::size_t i = 0; i < k; ++i)
        std::memcpy(to[i].bytes, &values[i], sizeof to[i].bytes);
      next_ = to + k;
      values += k;
      n -= k;
    }
  }

  // The top value, or nullptr when the stack is empty.
  const StoredValue* Top() const { return next_ == begin_ ? nullptr : next_ - 1; }

  // Take up to `most` values from the top into out[0], out[1], ...; returns how many.
  std::size_t Pop(Extended* out, std::size_t most) {
    std::size_t n = 0;
    while (n < most && next_ != begin_) {
      const std::size_t k = std::min(most - n, static_cast<std::size_t>(next_ - begin_));
      const StoredValue* const from = next_;  // as in Push
      for (std::size_t i = 1; i <= k; ++i)
        std::memcpy(out++, from[-static_cast<std::ptrdiff_t>(i)].bytes, sizeof from->bytes);
      next_ -= k;
      n += k;
      if (next_ == begin_ && chunks_.size() > 1) PreviousChunk();
    }
    return n;
  }

  // How many values are held.
  std::size_t Used() const {
    if (chunks_.empty()) return 0;
    return Start(chunks_.size() - 1) + static_cast<std::size_t>(next_ - begin_);
  }

  // Give back every value; keep the first chunk.
  void FreeAll() {
    spare_.reset();
    if (chunks_.empty()) return;
    chunks_.resize(1);
    chunks_.shrink_to_fit();
    Enter(chunks_.front().get(), 0, kSmallValues);
  }

  // Where a walk from the top down begins: the chunk of the top value and the end of its
  // values (the chunk index is that of the first chunk when the stack is empty).
  std::size_t TopChunk() const { return chunks_.empty() ? 0 : chunks_.size() - 1; }
  const StoredValue* TopEnd() const { return next_; }
  // The chunk's first value; a chunk below the top one is full, up to ChunkEnd.
  const StoredValue* ChunkBegin(std::size_t index) const { return chunks_[index].get(); }
  const StoredValue* ChunkEnd(std::size_t index) const {
    return chunks_[index].get() + ValuesOf(index);
  }

 private:
  static constexpr std::size_t kSmallValues = 4096;
  static constexpr std::size_t kSmallChunks = 16;
  static constexpr std::size_t kLargeValues = kHugePage / sizeof(StoredValue);
  struct FreeChunk {
    void operator()(StoredValue* values) const { std::free(values); }
  };
  using Chunk = std::unique_ptr<StoredValue, FreeChunk>;

  // The size of chunk number `index`, and how many values the chunks before it hold.
  static std::size_t ValuesOf(std::size_t index) {
    return index < kSmallChunks ? kSmallValues : kLargeValues;
  }
  static std::size_t Start(std::size_t index) {
    const std::size_t small = std::min(index, kSmallChunks);
    return small * kSmallValues + (index - small) * kLargeValues;
  }

  void NextChunk() {
    const std::size_t values = ValuesOf(chunks_.size());
    if (spare_ && spareValues_ != values) spare_.reset();
    if (!spare_) {
      void* memory = values == kLargeValues ? AllocateHugePages(kHugePage)
                                            : std::malloc(values * sizeof(StoredValue));
      if (memory == nullptr) throw std::bad_alloc();
      spare_.reset(static_cast<StoredValue*>(memory));
    }
    chunks_.push_back(std::move(spare_));
    Enter(chunks_.back().get(), 0, values);
  }

  // The last chunk is empty: keep it as the spare (freeing the one kept before) and go on in
  // the chunk before it, which is full.
  void PreviousChunk() {
    spareValues_ = ValuesOf(chunks_.size() - 1);
    spare_ = std::move(chunks_.back());
    chunks_.pop_back();
    const std::size_t values = ValuesOf(chunks_.size() - 1);
    Enter(chunks_.back().get(), values, values);
  }

  void Enter(StoredValue* chunk, std::size_t used, std::size_t values) {
    begin_ = chunk;
    next_ = chunk + used;
    end_ = chunk + values;
  }

  std::vector<Chunk> chunks_;     // all full but the last, which holds the values before next_
  Chunk spare_;                   // an empty chunk, or none
  std::size_t spareValues_ = 0;   // its size
  StoredValue* begin_ = nullptr;  // the last chunk
  StoredValue* next_ = nullptr;   // its first free place
  StoredValue* end_ = nullptr;    // its end: next_ == end_ when it is full (or there is none)
};

constinit ValuePool pool;

// Calls f(value) for the values from the top down until it returns false.
template <class F>
void FromTheTop(F f) {
  StackReader reader;
  for (Extended v; reader.Next(v) && f(v);) {
  }
}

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
  pool.FreeAll();
}

void PushValue(Extended v) {
  AssertEngineThread();
  pool.Push(v);
}

void PushValues(const Extended* values, std::size_t n) {
  AssertEngineThread();
  pool.Push(values, n);
}

std::size_t PopValues(Extended* out, std::size_t most) {
  AssertEngineThread();
  const std::size_t n = pool.Pop(out, most);
  if (n > 0) ClearErrorFlag();
  return n;
}

bool PopValue(Extended& v) {
  AssertEngineThread();
  if (pool.Pop(&v, 1) == 0) {
    ReportFailure(EngineMessage::StackEmpty);
    return false;
  }
  ClearErrorFlag();
  return true;
}

void ClearStack() {
  // Every value lives in a chunk of the pool: giving them all back at once frees them.
  StartEmptyStack();
  ClearErrorFlag();
}

std::size_t StackDepth() {
  AssertEngineThread();
  return pool.Used();  // every value held is on the stack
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
  return pool.Top() == nullptr;
}

Extended StackTopValue() {
  const StoredValue* const StackTop = pool.Top();
  ZANVEL_ASSERT(StackTop != nullptr);
  return Load(*StackTop);
}

std::string TopValueText() {
  AssertEngineThread();
  const StoredValue* const top = pool.Top();
  return top == nullptr ? std::string() : FloatToStr(Load(*top));
}

std::vector<Extended> StackValues() {
  return StackValues(static_cast<std::size_t>(-1));
}

std::string ValueText(Extended v, ValueNotation notation) {
  return notation == ValueNotation::Bits ? ExtendedBits(v) : FloatToStr(v);
}

std::vector<std::string> StackTexts(std::size_t limit, ValueNotation notation) {
  AssertEngineThread();
  std::vector<std::string> texts;
  FromTheTop([&](Extended v) {
    if (texts.size() >= limit) return false;
    texts.push_back(ValueText(v, notation));
    return true;
  });
  return texts;
}

StackReader::StackReader() : chunk_(pool.TopChunk()), next_(pool.TopEnd()) {
  AssertEngineThread();
}

bool StackReader::Next(Extended& v) {
  // Below the first value of a chunk comes the end of the full chunk before it.
  if (next_ == nullptr) return false;
  if (next_ == pool.ChunkBegin(chunk_)) {
    if (chunk_ == 0) return false;
    next_ = pool.ChunkEnd(--chunk_);
  }
  v = Load(*--next_);
  return true;
}

std::vector<Extended> StackValues(std::size_t limit) {
  AssertEngineThread();
  std::vector<Extended> values;
  values.reserve(std::min(limit, pool.Used()));  // a deep stack is copied once, not regrown
  FromTheTop([&](Extended v) {
    if (values.size() >= limit) return false;
    values.push_back(v);
    return true;
  });
  return values;
}

}  // namespace zanvel
