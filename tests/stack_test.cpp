// The value stack and ErrorFlag.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/internal/stack.h"
#include "engine/stack.h"
#include "platform/cp932.h"
#include "platform/message.h"
#include "tests/support.h"

namespace zanvel {
namespace {

using test::EngineTest;

class StackTest : public EngineTest {
 protected:
  std::vector<std::string> shown;
  ScopedMessageSink sink{[this](std::string_view t) { shown.push_back(Cp932ToUtf8(t)); }};
};

TEST_F(StackTest, PopOfEmptyStackReportsOnceAndLeavesValueAlone) {
  Extended v = 42;
  EXPECT_FALSE(PopValue(v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(ErrorFlagSet());
  EXPECT_EQ(shown, std::vector<std::string>{test::kStackEmpty});
}

TEST_F(StackTest, PushedValuesComeBackTopFirstAndSuccessfulPopClearsFlag) {
  PushValue(1);
  PushValue(2);
  PushValue(3);
  EXPECT_EQ(TopValueText(), "3");
  EXPECT_EQ(StackValues(), (std::vector<Extended>{3, 2, 1}));  // listing changes nothing
  SetErrorFlag();
  Extended v;
  ASSERT_TRUE(PopValue(v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(ErrorFlagSet());
  EXPECT_EQ(StackValues(), (std::vector<Extended>{2, 1}));
  EXPECT_TRUE(shown.empty());
}

// Every bit of a value comes back, through each way out: the sign of a zero, the payload of a
// NaN, the unnormal patterns that no arithmetic makes, the largest and the smallest.
TEST_F(StackTest, ValuesComeBackBitForBit) {
  const std::vector<std::string> patterns = {
      "8000 0000000000000000", "7FFF C000000000000001", "FFFF 8000000000000000",
      "0000 0000000000000001", "0000 8000000000000001", "7FFE FFFFFFFFFFFFFFFF",
      "4000 4000000000000000", "3FFF C90FDAA22168C235",
  };
  std::vector<Extended> values;
  for (const std::string& pattern : patterns) {
    Extended v = 0;
    const std::uint16_t head =
        static_cast<std::uint16_t>(std::stoul(pattern.substr(0, 4), nullptr, 16));
    const std::uint64_t significand = std::stoull(pattern.substr(5), nullptr, 16);
    std::memcpy(&v, &significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &head, 2);
    ASSERT_EQ(ExtendedBits(v), pattern);
    values.push_back(v);
  }
  const auto bits = [](const std::vector<Extended>& vs) {
    std::vector<std::string> out;
    for (const Extended v : vs)
      out.push_back(ExtendedBits(v));
    return out;
  };
  const std::vector<std::string> topFirst(patterns.rbegin(), patterns.rend());
  PushValues(values.data(), values.size());
  EXPECT_EQ(bits(StackValues()), topFirst);
  EXPECT_EQ(StackTexts(static_cast<std::size_t>(-1), ValueNotation::Bits), topFirst);
  EXPECT_EQ(ExtendedBits(StackTopValue()), topFirst.front());
  std::vector<Extended> popped(values.size());
  ASSERT_EQ(PopValues(popped.data(), popped.size()), values.size());
  EXPECT_EQ(bits(popped), topFirst);
  for (const Extended v : values)
    PushValue(v);
  for (const std::string& pattern : topFirst) {
    Extended v;
    ASSERT_TRUE(PopValue(v));
    EXPECT_EQ(ExtendedBits(v), pattern);
  }
}

TEST_F(StackTest, TopValueTextOfEmptyStackIsEmpty) {
  EXPECT_EQ(TopValueText(), "");
}

TEST_F(StackTest, ReadersGiveTheValuesTopFirstAndLeaveTheStackAlone) {
  for (const Extended v : {1.0L, 2.0L, 3.0L})
    PushValue(v);
  EXPECT_EQ(StackValues(2), (std::vector<Extended>{3, 2}));
  EXPECT_EQ(StackValues(5), (std::vector<Extended>{3, 2, 1}));
  std::vector<Extended> read;
  StackReader reader;
  Extended v = -1;
  while (reader.Next(v))
    read.push_back(v);
  EXPECT_EQ(read, (std::vector<Extended>{3, 2, 1}));
  EXPECT_EQ(v, 1);  // unchanged by the call past the bottom
  EXPECT_EQ(StackTopValue(), 3);
  EXPECT_EQ(StackValues(), (std::vector<Extended>{3, 2, 1}));
  ClearStack();
  EXPECT_FALSE(StackReader().Next(v));
}

// A run inside the scope may empty, deepen or flag the stack; the values, their order, the
// depth and ErrorFlag come back, both with the flag set and clear.
TEST_F(StackTest, PreservedStackPutsValuesAndFlagBack) {
  for (const bool flagged : {false, true}) {
    ClearStack();
    for (int i = 1; i <= 5000; ++i)  // across a chunk's end
      PushValue(i);
    if (flagged) SetErrorFlag();
    const std::vector<Extended> before = StackValues();
    {
      const PreservedStack preserved;
      ClearStack();
      PushValue(-1);
      Extended v;
      PopValue(v);
      PopValue(v);  // empty: flags
      for (int i = 0; i < 10; ++i)
        PushValue(7);
      EXPECT_EQ(StackDepth(), 10u);
    }
    EXPECT_EQ(StackValues(), before);
    EXPECT_EQ(StackDepth(), 5000u);
    EXPECT_EQ(ErrorFlagSet(), flagged);
  }
}

TEST_F(StackTest, ClearStackEmptiesAndClearsFlag) {
  PushValue(1);
  PushValue(2);
  SetErrorFlag();
  ClearStack();
  EXPECT_TRUE(StackEmpty());
  EXPECT_FALSE(ErrorFlagSet());
}

TEST_F(StackTest, ClearingTenMillionValuesDoesNotRecurse) {
  for (int i = 0; i < 10'000'000; ++i)
    PushValue(i);
  ClearStack();
  EXPECT_TRUE(StackEmpty());
}

// Depths reached in turn by pushes and pops: across a chunk's end and back (chunks hold 4,096
// nodes), down to empty and up again. After each, the stack holds exactly its values.
TEST_F(StackTest, ValuesSurvivePushesAndPopsAcrossChunkEnds) {
  std::vector<Extended> model;  // bottom first
  Extended next = 0;
  for (const std::size_t depth : {5000u, 4095u, 4097u, 4096u, 4097u, 8193u, 1u, 12289u, 0u, 3u}) {
    while (model.size() < depth) {
      PushValue(next);
      model.push_back(next++);
    }
    while (model.size() > depth) {
      Extended v;
      ASSERT_TRUE(PopValue(v));
      EXPECT_EQ(v, model.back());
      model.pop_back();
    }
    EXPECT_EQ(StackValues(), std::vector<Extended>(model.rbegin(), model.rend())) << depth;
  }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's allocator takes the place of malloc's, which then counts nothing.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
std::size_t BytesInUse() {
  return __sanitizer_get_current_allocated_bytes();
}
#else
// The allocator's bytes in use, in its heap and in blocks it mapped on their own.
std::size_t BytesInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' shadow memory would be counted too: their allocator's count instead.
std::size_t TouchedBytes() {
  return BytesInUse();
}
#else
// The process's resident memory.
std::size_t TouchedBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}
#endif

constexpr int kMillion = 1'000'000;
// What a value may take on the stack: its 80 bits and nothing beside them.
constexpr std::size_t kBytesPerValue = 10;
constexpr std::size_t kChunkBytes = 4096 * kBytesPerValue;

class StackMemoryTest : public StackTest {
 protected:
  void SetUp() override {
    StackTest::SetUp();
    PushValue(0);  // the pool's first chunk, which it keeps
    ClearStack();
    before_ = BytesInUse();
    for (int i = 0; i < kMillion; ++i)
      PushValue(i);
    // The measure sees the stack: some 10 MB for a million values.
    EXPECT_GT(BytesInUse(), before_ + kMillion * kBytesPerValue * 9 / 10);
  }
  std::size_t before_ = 0;
};

// A deep stack holds its values side by side: 10 bytes a value, and at most a chunk of 2 MiB
// not yet filled beyond them. Counted in the memory the process has touched: the allocator
// counts the alignment of a chunk of huge pages too, which is address space only.
TEST_F(StackTest, ValuesTakeTenBytesEach) {
#ifdef __SANITIZE_THREAD__
  GTEST_SKIP() << "the ThreadSanitizer's allocator counts a huge-page chunk's alignment as used";
#endif
  PushValue(0);  // the pool's first chunk, which it keeps
  const std::size_t before = TouchedBytes();
  for (int i = 0; i < kMillion; ++i)
    PushValue(i);
  const std::size_t after = TouchedBytes();
  ClearStack();
  EXPECT_GT(after, before + kMillion * kBytesPerValue * 9 / 10);
  EXPECT_LE(after, before + kMillion * kBytesPerValue + (std::size_t{3} << 20));
}

TEST_F(StackMemoryTest, PoppedValuesGiveTheirMemoryBack) {
  Extended v;
  for (int i = 0; i < kMillion; ++i)
    ASSERT_TRUE(PopValue(v));
  EXPECT_LE(BytesInUse(), before_ + 2 * kChunkBytes);
}

TEST_F(StackMemoryTest, ClearingGivesTheMemoryBackButKeepsOneChunk) {
  ClearStack();
  EXPECT_LE(BytesInUse(), before_ + kChunkBytes);
  // A short calculation after the clear allocates nothing: the first chunk is still there.
  const std::size_t cleared = BytesInUse();
  PushValue(1);
  PushValue(2);
  EXPECT_EQ(BytesInUse(), cleared);
}

}  // namespace
}  // namespace zanvel
