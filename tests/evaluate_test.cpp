// The evaluation loop and the calculation run: tokens, comments, joined lines, failures.
#include <gtest/gtest.h>

#include "engine/internal/evaluate.h"
#include "engine/internal/stack.h"
#include "engine/number.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "platform/cp932.h"
#include "platform/message.h"
#include "platform/numtext.h"
#include "tests/support.h"

namespace zanvel {
namespace {

using namespace test;

ZANVEL_SENTENCE_SUITE(LoopTest)

INSTANTIATE_TEST_SUITE_P(
    Loop, LoopTest,
    ::testing::Values(SentenceCase{"TwoNumbers", "3 4", "4", {"4", "3"}},
                      SentenceCase{"ParticlesDropped", "3 と 4 を たす", "7", {"7"}},
                      SentenceCase{"Empty", "", "", {}},
                      SentenceCase{"NothingToEvaluate", "あいうえお、と。", "", {}},
                      SentenceCase{"Comment", "{ 3 } 4", "4", {"4"}},
                      SentenceCase{"CommentWideClose", "{ 3 ｝ 4", "4", {"4"}},
                      SentenceCase{"CommentWideOpen", "｛ 3 } 4", "4", {"4"}},
                      SentenceCase{"UnclosedCommentTakesRest", "3 { 4 5", "3", {"3"}},
                      SentenceCase{"BracesDoNotNest", "{a{b}c} 5", "5", {"5"}},
                      SentenceCase{"CommentBehindComment", "{3}{4}5", "5", {"5"}},
                      SentenceCase{"WideCommentBehindComment", "｛3｝{4}5", "5", {"5"}},
                      SentenceCase{"UnclosedCommentBehindComment", "{a}{ 3", "", {}},
                      SentenceCase{"CommentInsideNumberEndsIt", "1{x}2", "2", {"2", "1"}},
                      SentenceCase{"LoneMinusAtEnd", "5 -", "", {"5"}, {test::kMalformed}},
                      SentenceCase{"MinusSpace", "- 5", "", {}, {test::kMalformed}},
                      SentenceCase{"MinusKana", "-あ", "", {}, {test::kMalformed}},
                      SentenceCase{"WideMinusAlone", "－", "", {}, {test::kMalformed}},
                      SentenceCase{"MinusPointFive", "-.5", "-0.5", {"-0.5"}},
                      SentenceCase{"MinusCommaFive", "-,5", "-5", {"-5"}},
                      SentenceCase{
                          "StopsAfterFailure", "たす 3 4 たす 1 割る", "", {}, {test::kStackEmpty}},
                      SentenceCase{"KeywordInsideWord", "6 3 割合", "2", {"2"}},
                      SentenceCase{"LoneLeadByteAtEnd", "7 \x82", "7", {"7"}},
                      SentenceCase{"PlusIsDropped", "+5", "5", {"5"}}),
    RowName);

// Where a run stopped: the end of the number or word that failed or faulted, or the whole text.
TEST(RunOutcomeConsumed, IsTheEndOfTheStepThatStopped) {
  const struct {
    std::string sentence;
    std::string taken;  // what the run took
  } cases[] = {
      {"3 と 4 を たす", "3 と 4 を たす"},
      {"3 と たす 4 5", "3 と たす"},                // empty stack
      {"1 2 - 3 たす", "1 2 -"},                     // malformed number
      {"5 0 割って 7", "5 0 割"},                    // division by zero
      {"1 破棄 平均 3", "1 破棄 平均"},              // floating-point fault
      {"{ 注 } 1 0 の 逆数", "{ 注 } 1 0 の 逆数"},  // out of range, at the end
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunCalculation(std::vector<std::string>{Utf8ToCp932(c.sentence)}).consumed,
              Utf8ToCp932(c.taken).size())
        << c.sentence;
  }
  // Over lines, in bytes of the joined text.
  EXPECT_EQ(RunCalculation(std::vector<std::string>{"1 2", Utf8ToCp932("たす たす 3")}).consumed,
            Utf8ToCp932("1 2たす たす").size());
}

// The preconditions that callers keep are checked in the sanitizer and fuzz builds.
#ifdef ZANVEL_ASSERTIONS
TEST(PreconditionDeathTest, AreCheckedWhereAssertionsAreOn) {
  std::string_view empty;
  EXPECT_DEATH(TakeChar(empty), "assertion failed: !text.empty");
  std::string_view letter = "a";
  EXPECT_DEATH(ReadNumber(letter), "assertion failed: IsNumberStart");
  EXPECT_DEATH(StackTopValue(), "assertion failed: StackTop != nullptr");
}
#endif

TEST_F(LoopTest, LinesAreJoinedWithNothingBetween) {
  EXPECT_EQ(Calculate(std::vector<std::string>{"1", "2"}).stack, std::vector<std::string>{"12"});
  EXPECT_EQ(Calculate(std::vector<std::string>{"3 4 た", "す"}).answer, "7");
}

TEST_F(LoopTest, EveryRunStartsFromAnEmptyStack) {
  Calculate("1 2 3");
  EXPECT_EQ(Calculate("4").stack, std::vector<std::string>{"4"});
  Calculate("たす");  // leaves ErrorFlag set
  EXPECT_EQ(Calculate("5").answer, "5");
}

// What a run shows, for either start: after a fault the stack is shown empty, whatever the
// fault left, and a session goes on with the empty stack it was shown.
TEST_F(LoopTest, TheOutcomeShowsTheStackEmptyAfterAFault) {
  const struct {
    RunStart start;
    std::string sentence;
    std::vector<std::string> shown;  // as the list shows it
    std::vector<std::string> left;   // what the engine holds for the next run
  } cases[] = {
      {RunStart::EmptyStack, "7 8 1E+3000 1E+3000 かける", {}, {"8", "7"}},
      {RunStart::CurrentStack, "7 8 1E+3000 1E+3000 かける", {}, {}},
      {RunStart::CurrentStack, "3 たす", {"8"}, {"8"}},
      {RunStart::EmptyStack, "3 たす", {}, {}},
  };
  for (const auto& c : cases) {
    RunCalculation(std::vector<std::string>{"5"});
    RunOptions options;
    options.start = c.start;
    const RunOutcome run =
        RunCalculation(std::vector<std::string>{Utf8ToCp932(c.sentence)}, options);
    EXPECT_EQ(ShownTexts(run), c.shown) << c.sentence;
    EXPECT_EQ(ShownValues(run).size(), c.shown.size()) << c.sentence;
    std::vector<std::string> read;
    ShownStackReader reader(run);
    for (std::string text; reader.Next(text);)
      read.push_back(text);
    EXPECT_EQ(read, c.shown) << c.sentence;
    EXPECT_EQ(StackTexts(), c.left) << c.sentence;
  }
}

// A run's messages go to its own sink, or only into its outcome: never to a sink installed
// for ShowMessage, which the routines called outside a run use.
TEST_F(LoopTest, ARunsMessagesGoToItsOwnSinkOnly) {
  std::vector<std::string> installed, own;
  const ScopedMessageSink sink([&](std::string_view t) { installed.emplace_back(t); });
  const RunOutcome quiet = RunCalculation(std::vector<std::string>{Utf8ToCp932("たす")});
  EXPECT_EQ(quiet.messages.size(), 1u);
  RunOptions options;
  options.sink = [&](std::string_view t) { own.emplace_back(t); };
  const RunOutcome shown = RunCalculation(std::vector<std::string>{Utf8ToCp932("たす")}, options);
  EXPECT_EQ(own, shown.messages);
  EXPECT_TRUE(installed.empty());
  // Outside a run the routine shows its message through ShowMessage.
  Extended v;
  EXPECT_FALSE(PopValue(v));
  EXPECT_EQ(installed, quiet.messages);
}

TEST_F(LoopTest, EvaluateTextStopsAtOnceOnASetFlag) {
  SetErrorFlag();
  EvaluateText("1 2");
  EXPECT_TRUE(StackEmpty());
}

TEST_F(LoopTest, NulBytesAndInvalidCp932AreDropped) {
  const std::string text("1\0\xFF\x80 2\0", 8);
  RunCalculation(std::vector<std::string>{text});
  EXPECT_EQ(StackValues(), (std::vector<Extended>{2, 1}));
}

TEST(TakeChar, TakesWholeCharacters) {
  std::string_view t = "\x82\xBDx\x82";
  EXPECT_EQ(TakeChar(t), "\x82\xBD");
  EXPECT_EQ(TakeChar(t), "x");
  EXPECT_EQ(TakeChar(t), "\x82");  // a lone lead byte is one character
  EXPECT_TRUE(t.empty());
  SkipChar(t);  // nothing to do on empty text
  EXPECT_TRUE(t.empty());
}

TEST(IsNumberStart, DigitsAndMinusSignsOfBothWidths) {
  for (const char* yes : {"0", "9", "-", "\x82\x4F", "\x82\x58", "\x81\x7C"}) {
    EXPECT_TRUE(IsNumberStart(yes)) << yes;
  }
  for (const char* no : {"", "+", ".", "a", "\x82\x4E", "\x82\x59", "\x81\x44", "\x82"}) {
    EXPECT_FALSE(IsNumberStart(no)) << no;
  }
}

}  // namespace
}  // namespace zanvel

namespace zanvel {
namespace {

// Random bytes are no sentence, but they must evaluate to a listable stack with at most one
// message, and the answer must be the top value exactly when nothing failed.
TEST_F(LoopTest, RandomBytesEvaluateSafely) {
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  for (int round = 0; round < 8; ++round) {
    std::string bytes(1 << 19, '\0');
    for (char& b : bytes) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      b = static_cast<char>(state >> 56);
    }
    const RunOutcome run = RunCalculation(std::vector<std::string>{bytes});
    EXPECT_LE(run.messages.size(), 1u);
    if (run.fault) continue;
    EXPECT_EQ(run.failed, !run.messages.empty());
    if (run.failed || StackEmpty()) {
      EXPECT_EQ(run.answer, "");
    } else {
      EXPECT_EQ(run.answer, FloatToStr(StackTopValue()));
    }
  }
}

}  // namespace
}  // namespace zanvel
