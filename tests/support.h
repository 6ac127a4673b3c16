// Shared test fixture: a fresh engine, and sentences run with everything they show collected.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run.h"
#include "platform/fpfault.h"

namespace zanvel::test {

// What a sentence's run gave (engine/run.h), in UTF-8 for readable assertions, with the stack
// as the list shows it.
struct Outcome {
  std::string answer;
  std::vector<std::string> stack;     // top first
  std::vector<std::string> messages;  // engine messages, in order
  std::optional<FpFault> fault;
  std::vector<Extended> values;  // the stack's values, top first
};

// Run the UTF-8 lines (one line per element) as one calculation run.
Outcome Calculate(const std::vector<std::string>& utf8Lines);
inline Outcome Calculate(const std::string& utf8Sentence) {
  return Calculate(std::vector<std::string>{utf8Sentence});
}

// The calculation run as the window's calculate button asks for it, with nothing to stop it
// and no sink: a floating-point fault leaves as FloatingPointFault; the stack then holds what
// the fault left.
struct CalculationResult {
  std::string answer;   // the top value as text; empty after a failure or for an empty stack
  bool failed = false;  // a message was shown (ErrorFlag was set at the end)
};
CalculationResult CalculationRun(const std::vector<std::string>& cp932Lines);

// The evaluation loop alone on one CP932 sentence text, against the current stack, while no
// failure is flagged: it clears nothing. A fault leaves as an exception.
void EvaluateText(std::string_view cp932Text);

// The four engine messages in UTF-8.
inline const std::string kStackEmpty = "スタックが空です";
inline const std::string kMalformed = "数値表現が正しくありません";
inline const std::string kOutOfRange = "数値が範囲外です";
inline const std::string kDivideByZero = "0 では割れません。";

// One row of a sentence table: what the answer box, the list, the messages and the fault are.
struct SentenceCase {
  std::string name;
  std::string sentence;
  std::string answer;
  std::vector<std::string> stack;
  std::vector<std::string> messages = {};
  std::optional<FpFault> fault = std::nullopt;
};
void PrintTo(const SentenceCase& c, std::ostream* os);

// Check a row against a fresh run.
void ExpectSentence(const SentenceCase& c);

// Fixture: stack empty and flag clear before and after each test.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Parameterised over a table of sentence rows; name the rows with `RowName`.
class SentenceTest : public EngineTest, public ::testing::WithParamInterface<SentenceCase> {};
std::string RowName(const ::testing::TestParamInfo<SentenceCase>& info);

// The faults, under the short names the rows use.
inline constexpr FpFault kOverflow = FpFault::Overflow;
inline constexpr FpFault kDivByZero = FpFault::DivisionByZero;
inline constexpr FpFault kInvalid = FpFault::InvalidOperation;

}  // namespace zanvel::test

// A suite of sentence rows, each run afresh and checked with ExpectSentence; its rows are given
// with INSTANTIATE_TEST_SUITE_P(..., SUITE, ::testing::Values(...), RowName).
#define ZANVEL_SENTENCE_SUITE(suite)                    \
  class suite : public ::zanvel::test::SentenceTest {}; \
  TEST_P(suite, Gives) {                                \
    ::zanvel::test::ExpectSentence(GetParam());         \
  }

namespace zanvel::test {  // Pieces random sentences are made of (CP932): every keyword, its first
                          // character, its endings
// and romaji, and what the loop treats in a way of its own or users write instead.
std::vector<std::string> SentenceTokens();
// A CP932 sentence of up to 40 of the pieces, now and then a raw byte among them.
std::string RandomSentence(std::mt19937& random, const std::vector<std::string>& tokens);

// The example sentences (UTF-8) of the help file at `path`, the lines of each joined.
std::vector<std::string> HelpSentences(const char* path);

}  // namespace zanvel::test
