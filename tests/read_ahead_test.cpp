// A large text read ahead by several threads against the same text through the passes alone
// (an observer keeps the loop to its passes): over random texts of numbers in every form,
// particles, operation words, stray bytes, comments (also one longer than a piece) and
// messages or faults met late, the stack's bits,
// the messages, the fault and how far the run got are the same.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/evaluate.h"
#include "engine/internal/keywords.h"
#include "engine/observer.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "platform/extended.h"

namespace zanvel {
namespace {

class Quiet : public EvaluationObserver {
 public:
  void OnStep(const EvaluationStep&) override {}
  void OnFault(const EvaluationStep&, FpFault) override {}
};

struct Run {
  RunOutcome outcome;
  std::vector<Extended> stack;  // top first, also after a fault
};

Run RunText(const std::string& text, bool passesAlone) {
  Quiet quiet;
  RunOptions options;
  options.observer = passesAlone ? &quiet : nullptr;
  Run run;
  run.outcome = RunCalculation(std::vector<std::string>{text}, options);
  run.stack = StackValues();
  return run;
}

void ExpectSame(const std::string& text, const std::string& what) {
  const Run ahead = RunText(text, false);
  const Run passes = RunText(text, true);
  EXPECT_EQ(ahead.outcome.messages, passes.outcome.messages) << what;
  EXPECT_EQ(ahead.outcome.fault, passes.outcome.fault) << what;
  EXPECT_EQ(ahead.outcome.failed, passes.outcome.failed) << what;
  EXPECT_EQ(ahead.outcome.answer, passes.outcome.answer) << what;
  EXPECT_EQ(ahead.outcome.consumed, passes.outcome.consumed) << what;
  ASSERT_EQ(ahead.stack.size(), passes.stack.size()) << what;
  for (std::size_t i = 0; i < ahead.stack.size(); ++i) {
    ASSERT_EQ(ExtendedBits(ahead.stack[i]), ExtendedBits(passes.stack[i]))
        << what << ", value " << i;
  }
}

// Random text of about `size` bytes in CP932: mostly numbers in all their forms, with
// particles, spaces, stray bytes and words; `risky` in a thousand words may fail or fault.
std::string RandomText(std::mt19937& random, std::size_t size, int risky) {
  const std::vector<std::string> numbers = {"123",
                                            "-7",
                                            "3.25",
                                            "1,234.5",
                                            "1.5E+3",
                                            "2e-5",
                                            "0.000001",
                                            "99999999999999",
                                            "-0.5",
                                            "12345678901234567890123",
                                            Utf8ToCp932("１２"),
                                            Utf8ToCp932("３．５"),
                                            Utf8ToCp932("－４"),
                                            Utf8ToCp932("１、０００"),
                                            Utf8ToCp932("５。２５"),
                                            Utf8ToCp932("１Ｅ＋２"),
                                            "7E-300"};
  const std::vector<std::string> between = {" ",
                                            " ",
                                            "  ",
                                            "\t",
                                            Utf8ToCp932("と"),
                                            Utf8ToCp932(" を "),
                                            Utf8ToCp932("の"),
                                            "x",
                                            std::string("\0", 1),
                                            "\x81 ",
                                            Utf8ToCp932("、 ")};
  const std::vector<std::string> safe = {"たす", "かける", "ひく", "複写", "２倍", "和"};
  const std::vector<std::string> failing = {"割る", "平方根", "逆数", "乗",    "階乗",    "御破算",
                                            "破棄", "平均",   "合計", "1.2.3", "1E+5000", "組合せ"};
  std::uniform_int_distribution<int> percent(0, 999);
  std::string text;
  while (text.size() < size) {
    const int roll = percent(random);
    if (roll < 700) {
      text += numbers[random() % numbers.size()];
    } else if (roll < 1000 - 50 - risky) {
      text += between[random() % between.size()];
      continue;
    } else if (roll < 1000 - risky) {
      text += Utf8ToCp932(safe[random() % safe.size()]);
    } else {
      const std::string& word = failing[random() % failing.size()];
      text += word[0] >= 0 && word[0] <= '9' ? word : Utf8ToCp932(word);
    }
    text += between[random() % between.size()];
  }
  return text;
}

TEST(ReadAhead, RandomTextsGiveWhatThePassesGive) {
  std::mt19937 random(22);
  for (int i = 0; i < 6; ++i) {
    ExpectSame(RandomText(random, 3 << 20, 0), "text " + std::to_string(i));
  }
}

TEST(ReadAhead, MessagesAndFaultsMetLate) {
  std::mt19937 random(19);
  const std::string body = RandomText(random, 5 << 20, 0);
  struct Case {
    const char* name;
    std::string end;
  };
  const std::vector<Case> cases = {
      {"malformed number", "1.2.3 4"},
      {"division by zero", Utf8ToCp932("0 で 割る 9")},
      {"empty stack", Utf8ToCp932("御破算 たす 5")},
      {"overflow fault", Utf8ToCp932("10 の 5000 乗 6")},
      {"out of range", Utf8ToCp932("-4 の 平方根 2")},
  };
  for (const Case& c : cases) {
    // In the middle of the text and at its end, that is in a later piece than the first.
    const std::string middle =
        body.substr(0, body.size() / 2) + " " + c.end + " " + body.substr(body.size() / 2);
    ExpectSame(middle, std::string(c.name) + " in the middle");
    ExpectSame(body + " " + c.end, std::string(c.name) + " at the end");
  }
  // Where the risky words come often (behind a deep stack), and where the text has no byte
  // to cut at: one piece.
  ExpectSame(body + RandomText(random, 3 << 20, 20), "risky words");
  ExpectSame(std::string(3 << 20, '1') + Utf8ToCp932(" たす"), "one long number");
  std::string words;
  while (words.size() < (3u << 20))
    words += Utf8ToCp932("１と２をたす");
  ExpectSame(words, "no space at all");
}

TEST(ReadAhead, CommentsShortAndLongerThanAPiece) {
  std::mt19937 random(7);
  const std::string body = RandomText(random, 3 << 20, 0);
  // Short comments, and one longer than a piece, which pieces would start inside.
  std::string numbers;
  while (numbers.size() < (3u << 19))
    numbers += "1 2 ";
  for (const std::string& comment :
       {std::string("{ 1 2 } "), Utf8ToCp932("｛ 1 2 ｝ "), "{" + numbers + "} ",
        Utf8ToCp932("２倍 ＋ ｛") + numbers + Utf8ToCp932("｝ ")}) {
    const std::string text =
        body.substr(0, body.size() / 2) + comment + body.substr(body.size() / 2);
    ExpectSame(text, comment.substr(0, 16));
  }
}

TEST(ReadAhead, AStopEndsItSoon) {
  // Some 40 MB of numbers; the stop comes a few milliseconds in, from another thread.
  std::string text;
  text.reserve(40 << 20);
  for (int i = 0; text.size() < (40u << 20); ++i)
    text += std::to_string(i) + " ";
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    RequestStop();
  });
  const RunOutcome outcome = RunCalculation(std::string_view(text));
  stopper.join();
  ClearStopRequest();
  EXPECT_TRUE(outcome.stopped);  // not at the end: the whole text takes far longer than 20 ms
  EXPECT_LT(outcome.consumed, text.size());
}

}  // namespace
}  // namespace zanvel
