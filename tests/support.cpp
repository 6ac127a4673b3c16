// Shared test fixture and the sentence runner.
#include "tests/support.h"

#include "engine/keywords.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "platform/cp932.h"
#include "platform/numtext.h"

namespace zanvel::test {

// Runs test sentences through the engine and compares the outcome with a table row. UTF-8 lines go
// in as CP932, the messages come back as UTF-8, and the stack is read after the run because the
// run leaves its values there. The row check makes one such run, and the fixture clears the stack
// around each test so that no values carry over.
Outcome Calculate(const std::vector<std::string>& utf8Lines) {
  std::vector<std::string> lines;
  for (const std::string& line : utf8Lines)
    lines.push_back(Utf8ToCp932(line));
  const RunOutcome run = RunCalculation(lines);
  Outcome out;
  out.answer = run.answer;
  // After a fault the list shows an empty stack.
  if (!run.fault) {
    out.values = StackValues();
    out.stack = StackTexts();
  }
  for (const std::string& m : run.messages)
    out.messages.push_back(Cp932ToUtf8(m));
  out.fault = run.fault;
  return out;
}

void PrintTo(const SentenceCase& c, std::ostream* os) {
  *os << c.name << ": " << c.sentence;
}

void ExpectSentence(const SentenceCase& c) {
  const Outcome out = Calculate(c.sentence);
  EXPECT_EQ(out.answer, c.answer) << c.sentence;
  EXPECT_EQ(out.stack, c.stack) << c.sentence;
  EXPECT_EQ(out.messages, c.messages) << c.sentence;
  EXPECT_EQ(out.fault, c.fault) << c.sentence;
}

void EngineTest::SetUp() {
  // This also clears the error flag.
  ClearStack();
}

void EngineTest::TearDown() {
  ClearStack();
}

std::string RowName(const ::testing::TestParamInfo<SentenceCase>& info) {
  return info.param.name;
}

}  // namespace zanvel::test
