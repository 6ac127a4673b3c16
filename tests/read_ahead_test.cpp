// A large text read ahead by several threads against the same text through the passes alone
// (an observer keeps the loop to its passes): over random texts of numbers in every form,
// particles, operation words, stray bytes, comments (also one longer than a piece) and
// messages or faults met late, the stack's bits,
// the messages, the fault and how far the run got are the same. An observer that takes runs
// of numbers at once is told the very steps the passes take.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/internal/keywords.h"
#include "engine/internal/read_ahead.h"
#include "engine/observer.h"
#include "engine/run.h"
#include "engine/scanner.h"
#include "engine/stack.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "platform/extended.h"
#include "stru2/stru2.h"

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

void ExpectSameRuns(const Run& ahead, const Run& passes, const std::string& what) {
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

void ExpectSame(const std::string& text, const std::string& what) {
  ExpectSameRuns(RunText(text, false), RunText(text, true), what);
}

// Random text of about `size` bytes in CP932: mostly numbers in all their forms, with
// particles, spaces, stray bytes and words; `risky` in a thousand words may fail or fault.
// `japanese`: between them Japanese text without a byte below 0x21, as everyday text is.
std::string RandomText(std::mt19937& random, std::size_t size, int risky, bool japanese = false) {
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
  const std::vector<std::string> betweenJapanese = {Utf8ToCp932("と"),
                                                    Utf8ToCp932("を"),
                                                    Utf8ToCp932("の"),
                                                    Utf8ToCp932("、"),
                                                    Utf8ToCp932("。"),
                                                    Utf8ToCp932("今日は"),
                                                    Utf8ToCp932("りんごを"),
                                                    Utf8ToCp932("個買い"),
                                                    Utf8ToCp932("「ぁ」"),
                                                    Utf8ToCp932("ました。"),
                                                    "x",
                                                    "\x81"};
  const std::vector<std::string>& gaps = japanese ? betweenJapanese : between;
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
      text += gaps[random() % gaps.size()];
      continue;
    } else if (roll < 1000 - risky) {
      text += Utf8ToCp932(safe[random() % safe.size()]);
    } else {
      const std::string& word = failing[random() % failing.size()];
      text += word[0] >= 0 && word[0] <= '9' ? word : Utf8ToCp932(word);
    }
    text += gaps[random() % gaps.size()];
  }
  return text;
}

TEST(ReadAhead, RandomTextsGiveWhatThePassesGive) {
  std::mt19937 random(22);
  for (int i = 0; i < 6; ++i) {
    ExpectSame(RandomText(random, 3 << 20, 0), "text " + std::to_string(i));
    ExpectSame(RandomText(random, 3 << 20, 0, true), "Japanese text " + std::to_string(i));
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
  ExpectSame(RandomText(random, 3 << 20, 20, true), "risky words in Japanese text");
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

std::string Repeated(std::string_view unit, std::size_t size) {
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size)
    text += unit;
  return text;
}

// The text as lines: CR, LF and CR LF put in at random places, between the two bytes of a
// character and inside numbers, words and comments too.
std::string WithLineBreaks(const std::string& text, unsigned seed) {
  std::mt19937 random(seed);
  const char* const breaks[] = {"\n", "\r\n", "\r", "\n\n"};
  std::string lines;
  lines.reserve(text.size() + text.size() / 8);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = std::min<std::size_t>(1 + random() % 40, text.size() - at);
    lines.append(text, at, n);
    lines += breaks[random() % 4];
    at += n;
  }
  return lines;
}

bool IsBreak(char b) {
  return b == '\r' || b == '\n';
}

// The pieces of `raw` tile it; each is cut right behind a character that the reading from the
// start of the joined text takes as a dropped token of its own and restarts after, and none is
// longer than the places inside it can count. Where a restart is too far off, the rest is read
// alone. A text with line breaks is cut as lines, never right behind a break.
void ExpectCut(const std::string& name, const std::string& raw, bool restAlone) {
  const bool lines = raw.find_first_of("\r\n") != std::string::npos;
  std::string joined;
  std::vector<std::size_t> joinedAt(raw.size() + 1);  // a place in `raw`, in `joined`
  for (std::size_t i = 0; i < raw.size(); ++i) {
    joinedAt[i] = joined.size();
    if (!IsBreak(raw[i])) joined += raw[i];
  }
  joinedAt[raw.size()] = joined.size();
  const detail::PieceCuts cuts = detail::CutPieces(raw, lines);
  EXPECT_EQ(cuts.restAlone, restAlone) << name;
  const std::vector<std::size_t>& bounds = cuts.bounds;
  ASSERT_GE(bounds.size(), 2u) << name;
  EXPECT_EQ(bounds.front(), 0u) << name;
  EXPECT_EQ(bounds.back(), raw.size()) << name;
  const std::size_t readAhead = bounds.size() - 1 - (cuts.restAlone ? 1 : 0);
  // Read by all threads: cut about a piece apart.
  if (!restAlone) {
    EXPECT_GE(readAhead, raw.size() / detail::kLongestPiece) << name;
  }
  for (std::size_t i = 0; i < readAhead; ++i)
    ASSERT_LE(bounds[i + 1] - bounds[i], detail::kLongestPiece) << name << ", piece " << i;
  // Where the reading from the start begins a token, and whether the one before restarts.
  std::vector<char> starts(joined.size() + 1, 0);
  std::vector<char> restartsBefore(joined.size() + 1, 0);
  std::string_view rest = joined;
  while (!rest.empty()) {
    const Token token = NextToken(rest);
    const std::size_t begin = joined.size() - rest.size();
    starts[begin] = 1;
    restartsBefore[begin + token.size] =
        token.kind == TokenKind::Dropped && RestartsAfter(rest.substr(0, token.size));
    rest.remove_prefix(token.size);
  }
  for (std::size_t i = 1; i + 1 < bounds.size(); ++i) {
    ASSERT_LT(bounds[i - 1], bounds[i]) << name;
    ASSERT_FALSE(IsBreak(raw[bounds[i] - 1])) << name << ", bound " << i;
    const std::size_t at = joinedAt[bounds[i]];
    ASSERT_TRUE(starts[at] && restartsBefore[at]) << name << ", bound " << i;
  }
}

TEST(ReadAhead, PiecesAreCutWhereAReadingRestarts) {
  const struct {
    const char* name;
    std::string text;
    bool restAlone;
  } cases[] = {
      {"a column of numbers", Repeated("12345 ", 3 << 20), false},
      {"lead bytes in front of spaces and digits", Repeated("\x81 1\x81\x81 2 \x9f", 3 << 20),
       false},
      {"a long stretch of dropped letters", "5" + std::string(3 << 20, 'a') + "{}", false},
      {"Japanese without ASCII spaces",
       Repeated(Utf8ToCp932("今日は3と4をたして、りんごを５個買いました。「合計」"), 3 << 20),
       false},
      {"1と in a row", Repeated(Utf8ToCp932("1と"), 3 << 20), false},
      {"two-byte characters whose second bytes are lead bytes",
       Repeated(Utf8ToCp932("ぁ1ぁぁ"), 3 << 20), false},
      {"one number as long as the text", std::string(3 << 20, '1') + " ", true},
      {"no byte that ends a character for sure", Repeated(Utf8ToCp932("ぁ"), 3 << 20), true},
      {"a long number in the middle",
       Repeated("1 ", 1 << 20) + std::string(1 << 20, '7') + Repeated("1 ", 1 << 20), true},
  };
  for (const auto& c : cases) {
    ExpectCut(c.name, c.text, c.restAlone);
    ExpectCut(std::string(c.name) + ", as lines", WithLineBreaks(c.text, 9), c.restAlone);
  }
  // A lead byte whose second byte is behind a line break.
  ExpectCut("a character across a line break",
            Repeated("\x82\n\xA0"
                     "1\x81\r\n ",
                     3 << 20),
            false);
}

TEST(ReadAhead, TextsCutOftenOrSeldomGiveWhatThePassesGive) {
  // A stretch longer than the places of a 32-bit count once gave another answer here.
  ExpectSame("5" + std::string(3 << 20, 'a') + Utf8ToCp932("{}合計"), "long stretch of letters");
  ExpectSame(Repeated("1 ", 1 << 20) + std::string(1 << 20, '7') + Repeated("2 ", 1 << 20) +
                 Utf8ToCp932("合計"),
             "a long number in the middle");
}

TEST(DropLineBreaks, DropsWhatAByteByByteCopyDrops) {
  // Eight bytes at a time with a tail: every length up to a few words, breaks at every place
  // of a word, runs of them, and bytes that are near a break's value or have the high bit.
  std::mt19937 random(3);
  const char bytes[] = {'\r', '\n', 'a', '\x81', '\0', '\xFF', '\x0B', '\x8A', '\x8D'};
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 70, ' ');
    for (char& b : text)
      b = bytes[random() % sizeof bytes];
    std::string expected = text;
    expected.erase(std::remove_if(expected.begin(), expected.end(), IsBreak), expected.end());
    std::string dropped = text;
    dropped.resize(DropLineBreaks(dropped.data(), dropped.size()));
    ASSERT_EQ(dropped, expected) << "round " << round;
  }
}

// The lines, their breaks dropped by the readers as they read, against the joined text
// through the passes alone.
TEST(ReadAhead, LinesGiveWhatTheJoinedTextGives) {
  std::mt19937 random(41);
  const std::string body = RandomText(random, 3 << 20, 0);
  std::string numbers;
  while (numbers.size() < (3u << 19))
    numbers += "1 2 ";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"random text", RandomText(random, 3 << 20, 0)},
      {"Japanese text", RandomText(random, 3 << 20, 0, true)},
      {"risky words", RandomText(random, 3 << 20, 20)},
      {"malformed number late", body + " 1.2.3 4"},
      {"comment longer than a piece",
       body.substr(0, body.size() / 2) + "{" + numbers + "} " + body.substr(body.size() / 2)},
      {"a long number in the middle",
       Repeated("1 ", 1 << 20) + std::string(1 << 20, '7') + Repeated("2 ", 1 << 20)},
      {"lead bytes before the breaks", Repeated("\x81"
                                                "1 \x82\xA0",
                                                3 << 20)},
  };
  for (const auto& c : cases) {
    ExpectSameRuns(RunText(WithLineBreaks(c.text, 5), false), RunText(c.text, true), c.name);
  }
}

// Every step the loop tells, as offsets in the text; a pushed number with its value's bits.
struct Step {
  StepKind kind;
  std::size_t begin, end;
  OperationCode code = 0;
  bool pushed = false;
  std::uint64_t low = 0;
  std::uint16_t high = 0;
  bool fault = false;

  bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
  return os << static_cast<int>(s.kind) << " [" << s.begin << "," << s.end << ") #" << s.code
            << (s.pushed ? " pushed" : "") << (s.fault ? " fault" : "");
}

class StepRecorder : public EvaluationObserver {
 public:
  StepRecorder(std::string_view text, bool runs) : base_(text.data()), runs_(runs) {}
  bool TakesNumberSteps() const override { return runs_; }
  void OnStep(const EvaluationStep& step) override {
    Step& s = Add(step.kind, step.consumed, step.code);
    if (step.kind == StepKind::Number && !ErrorFlagSet()) SetValue(s, StackTopValue());
  }
  void OnFault(const EvaluationStep& step, FpFault) override {
    Add(step.kind, step.consumed, step.code).fault = true;
  }
  void OnNumberSteps(const NumberSteps& run) override {
    ++runsTold;
    // The stack shows the whole run.
    if (run.count > 0 && ExtendedBits(StackTopValue()) != ExtendedBits(run.values[run.count - 1]))
      ++wrongTops;
    std::string_view rest = run.text;
    std::size_t number = 0;
    while (!rest.empty()) {
      std::size_t size;
      if (number < run.count && rest.data() == run.base + run.begins[number]) {
        size = run.ends[number] - run.begins[number];
        SetValue(Add(StepKind::Number, rest.substr(0, size), 0), run.values[number]);
        ++number;
      } else {
        const std::size_t gap =
            number < run.count
                ? static_cast<std::size_t>(run.base + run.begins[number] - rest.data())
                : rest.size();
        const Token token = NextToken(rest.substr(0, gap));
        if (token.kind != TokenKind::Dropped) ADD_FAILURE() << "a run holds a token of its own";
        size = token.size;
        Add(StepKind::Dropped, rest.substr(0, size), 0);
      }
      rest.remove_prefix(size);
    }
    if (number != run.count) ++wrongTops;
  }

  std::vector<Step> steps;
  std::size_t runsTold = 0;
  std::size_t wrongTops = 0;  // runs whose last value was not the top, or not all told

 private:
  Step& Add(StepKind kind, std::string_view consumed, OperationCode code) {
    const auto begin = static_cast<std::size_t>(consumed.data() - base_);
    return steps.emplace_back(Step{kind, begin, begin + consumed.size(), code});
  }
  static void SetValue(Step& s, Extended value) {
    s.pushed = true;
    std::memcpy(&s.low, &value, 8);
    std::memcpy(&s.high, reinterpret_cast<const char*>(&value) + 8, 2);
  }
  const char* base_;
  bool runs_;
};

// The steps cover the text from its start to where the run got, without a gap.
void ExpectTiled(const std::vector<Step>& steps, std::size_t consumed, const std::string& what) {
  std::size_t covered = 0;
  for (const Step& s : steps) {
    ASSERT_EQ(s.begin, covered) << what;
    covered = s.end;
  }
  EXPECT_EQ(covered, consumed) << what;
}

struct ObservedRun {
  RunOutcome outcome;
  std::vector<Step> steps;
  std::size_t runsTold;
  std::size_t wrongTops;
};

ObservedRun RunObserved(const std::string& text, bool runs) {
  StepRecorder recorder(text, runs);
  RunOptions options;
  options.observer = &recorder;
  ObservedRun run;
  run.outcome = RunCalculation(std::string_view(text), options);  // steps point into `text`
  run.steps = std::move(recorder.steps);
  run.runsTold = recorder.runsTold;
  run.wrongTops = recorder.wrongTops;
  return run;
}

TEST(ReadAhead, RunsToldAreThePassesSteps) {
  std::mt19937 random(31);
  const std::string body = RandomText(random, 3 << 20, 0);
  std::string numbers;
  while (numbers.size() < (3u << 19))
    numbers += "1 2 ";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"random text", RandomText(random, 3 << 20, 0)},
      {"risky words", RandomText(random, 3 << 20, 20)},
      {"Japanese text", RandomText(random, 3 << 20, 20, true)},
      {"malformed number", body + " 1.2.3 4"},
      {"division by zero", body.substr(0, body.size() / 2) + Utf8ToCp932(" 0 で 割る 9 ") +
                               body.substr(body.size() / 2)},
      {"overflow fault", body + Utf8ToCp932(" 10 の 5000 乗 6")},
      {"comment longer than a piece",
       body.substr(0, body.size() / 2) + "{" + numbers + "} " + body.substr(body.size() / 2)},
      {"lead bytes before numbers and at the end", body + "\x81" + "1\x81 2 \x9f" + "\x81"},
  };
  for (const auto& c : cases) {
    const ObservedRun passes = RunObserved(c.text, false);
    const ObservedRun runs = RunObserved(c.text, true);
    EXPECT_EQ(passes.runsTold, 0u) << c.name;
    EXPECT_GT(runs.runsTold, 0u) << c.name << ": read ahead";
    EXPECT_EQ(runs.wrongTops, 0u) << c.name;
    EXPECT_EQ(runs.outcome.messages, passes.outcome.messages) << c.name;
    EXPECT_EQ(runs.outcome.fault, passes.outcome.fault) << c.name;
    EXPECT_EQ(runs.outcome.consumed, passes.outcome.consumed) << c.name;
    ExpectTiled(runs.steps, runs.outcome.consumed, c.name);
    ASSERT_EQ(runs.steps.size(), passes.steps.size()) << c.name;
    for (std::size_t i = 0; i < runs.steps.size(); ++i)
      ASSERT_EQ(runs.steps[i], passes.steps[i]) << c.name << ", step " << i;
  }
}

// A recorder whose first run told another thread sees.
class FirstRunSeen : public StepRecorder {
 public:
  using StepRecorder::StepRecorder;
  void OnNumberSteps(const NumberSteps& run) override {
    StepRecorder::OnNumberSteps(run);
    told.store(true);
  }
  std::atomic<bool> told{false};
};

TEST(ReadAhead, AStopEndsItSoon) {
  // Some 40 MB of numbers; the stop comes a few milliseconds in, once, from another thread.
  std::string text;
  text.reserve(40 << 20);
  for (int i = 0; text.size() < (40u << 20); ++i)
    text += std::to_string(i) + " ";
  StopSource stop;
  RunOptions stoppable;
  stoppable.stop = &stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.Request();
  });
  const RunOutcome outcome = RunCalculation(std::string_view(text), stoppable);
  stopper.join();
  stop.Reset();
  EXPECT_TRUE(outcome.stopped);  // not at the end: the whole text takes far longer than 20 ms
  EXPECT_LT(outcome.consumed, text.size());

  // Observed, the steps told reach exactly as far as the run got: none for text not read. The
  // stop comes once a run has been told, however slowly the run gets there.
  FirstRunSeen recorder(text, true);
  RunOptions options;
  options.observer = &recorder;
  options.stop = &stop;
  std::atomic<bool> left{false};
  std::thread observedStopper([&] {
    while (!recorder.told.load() && !left.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop.Request();
  });
  const RunOutcome observed = RunCalculation(std::string_view(text), options);
  left = true;
  observedStopper.join();
  EXPECT_TRUE(observed.stopped);
  EXPECT_LT(observed.consumed, text.size());
  EXPECT_GT(recorder.runsTold, 0u);
  ExpectTiled(recorder.steps, observed.consumed, "stopped");
}

TEST(ReadAhead, AStoppedRunHasPushedWhatItRead) {
  // Japanese text without a space, far longer than a stop after 200 ms lets the run read: the
  // stop leaves the stack holding every number up to where the run got, as the passes would.
  const std::string text = Repeated(Utf8ToCp932("1と"), 60 << 20);
  StopSource stop;
  RunOptions options;
  options.stop = &stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.Request();
  });
  const RunOutcome outcome = RunCalculation(std::string_view(text), options);
  stopper.join();
  ASSERT_TRUE(outcome.stopped);
  EXPECT_GT(outcome.consumed, 0u);
  const std::vector<Extended> stack = StackValues();
  const auto numbers = static_cast<std::size_t>(
      std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(outcome.consumed), '1'));
  EXPECT_EQ(stack.size(), numbers);
  EXPECT_EQ(std::count(stack.begin(), stack.end(), Extended{1}),
            static_cast<std::ptrdiff_t>(stack.size()));
}

}  // namespace
}  // namespace zanvel
