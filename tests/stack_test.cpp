// The value stack and ErrorFlag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/keywords.h"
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
  EXPECT_TRUE(ErrorFlag);
  EXPECT_EQ(shown, std::vector<std::string>{test::kStackEmpty});
}

TEST_F(StackTest, PushedValuesComeBackTopFirstAndSuccessfulPopClearsFlag) {
  PushValue(1);
  PushValue(2);
  PushValue(3);
  EXPECT_EQ(TopValueText(), "3");
  EXPECT_EQ(StackValues(), (std::vector<Extended>{3, 2, 1}));  // listing changes nothing
  ErrorFlag = true;
  Extended v;
  ASSERT_TRUE(PopValue(v));
  EXPECT_EQ(v, 3);
  EXPECT_FALSE(ErrorFlag);
  EXPECT_EQ(StackValues(), (std::vector<Extended>{2, 1}));
  EXPECT_TRUE(shown.empty());
}

TEST_F(StackTest, TopValueTextOfEmptyStackIsEmpty) { EXPECT_EQ(TopValueText(), ""); }

TEST_F(StackTest, ClearStackEmptiesAndClearsFlag) {
  PushValue(1);
  PushValue(2);
  ErrorFlag = true;
  ClearStack();
  EXPECT_EQ(StackTop, nullptr);
  EXPECT_FALSE(ErrorFlag);
}

TEST_F(StackTest, ClearingTenMillionValuesDoesNotRecurse) {
  for (int i = 0; i < 10'000'000; ++i) PushValue(i);
  ClearStack();
  EXPECT_EQ(StackTop, nullptr);
}

}  // namespace
}  // namespace zanvel
