// The sentence reader against the evaluation loop's own trace: over random sentences and the
// fuzz inputs, the numbers, words and comments the reader finds, and the characters it leaves
// to quiet and unread text, are exactly the steps the loop takes, up to where the run stops.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/keywords.h"
#include "engine/observer.h"
#include "engine/reading.h"
#include "engine/run.h"
#include "engine/scanner.h"
#include "engine/stack.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "platform/extended.h"
#include "platform/message.h"
#include "stru2/stru2.h"
#include "tests/support.h"

namespace zanvel {
namespace {

// One step as the loop reports it, or as the reading implies it.
struct Step {
  StepKind kind;
  std::size_t begin;
  std::size_t end;
  OperationCode code = 0;
  std::optional<std::string> bits;  // a number's value pushed; none for a malformed number

  bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Step& s) {
  return os << static_cast<int>(s.kind) << " [" << s.begin << "," << s.end << ") #" << s.code << " "
            << s.bits.value_or("-");
}

class Recorder : public EvaluationObserver {
 public:
  explicit Recorder(std::string_view text) : base_(text.data()) {}
  void OnStep(const EvaluationStep& step) override {
    Step s = Make(step);
    if (step.kind == StepKind::Number && !ErrorFlagSet()) s.bits = ExtendedBits(StackTopValue());
    steps.push_back(s);
  }
  void OnFault(const EvaluationStep& step, FpFault) override { steps.push_back(Make(step)); }
  std::vector<Step> steps;

 private:
  Step Make(const EvaluationStep& step) const {
    const auto begin = static_cast<std::size_t>(step.consumed.data() - base_);
    return {step.kind, begin, begin + step.consumed.size(), step.code, std::nullopt};
  }
  const char* base_;
};

// Asks a run that takes too long (2147483647 複写 組合せ, say) to stop, so that a random
// sentence cannot hold up the test; the steps up to the stop are compared all the same.
class Watchdog {
 public:
  Watchdog()
      : thread_([this] {
          std::unique_lock lock(mutex_);
          if (done_changed_.wait_for(lock, std::chrono::seconds(1), [this] { return done_; })) {
            return;
          }
          stop_.Request();
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    thread_.join();
  }

  const StopSource& Source() const { return stop_; }

 private:
  StopSource stop_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread thread_;  // last: it starts once the members it uses are built
};

enum class Ending { Normally, Failed, Fault, Stopped };

struct LoopRun {
  std::vector<Step> steps;
  Ending ending;
};

LoopRun RunLoop(const std::string& text) {
  Recorder recorder(text);
  LoopRun run{{}, Ending::Normally};
  {
    const Watchdog watchdog;
    RunOptions options;
    options.observer = &recorder;
    options.stop = &watchdog.Source();
    const RunOutcome outcome = RunCalculation(std::string_view(text), options);
    if (outcome.failed) run.ending = Ending::Failed;
    if (outcome.fault) run.ending = Ending::Fault;
    if (outcome.stopped) run.ending = Ending::Stopped;
  }
  ClearStack();
  run.steps = std::move(recorder.steps);
  return run;
}

// The steps a reading stands for: one per comment, number and word, and one per character of
// quiet and unread text, cut as the loop cuts characters.
std::vector<Step> StepsOfReading(const std::string& text, const std::vector<Span>& spans) {
  std::vector<Step> steps;
  std::size_t covered = 0;
  for (const Span& s : spans) {
    EXPECT_EQ(s.begin, covered) << "the spans cover the text without gaps";
    EXPECT_LT(s.begin, s.end);
    covered = s.end;
    switch (s.kind) {
      case SpanKind::Comment:
        steps.push_back({StepKind::Comment, s.begin, s.end, 0, std::nullopt});
        break;
      case SpanKind::Number: {
        std::optional<std::string> bits;
        if (s.value) bits = ExtendedBits(*s.value);
        steps.push_back({StepKind::Number, s.begin, s.end, 0, bits});
        break;
      }
      case SpanKind::Word:
        steps.push_back({StepKind::Keyword, s.begin, s.end, s.code, std::nullopt});
        break;
      case SpanKind::Quiet:
      case SpanKind::Unread:
        for (std::size_t p = s.begin; p < s.end;) {
          const std::size_t n = CharLength(std::string_view(text).substr(p));
          steps.push_back({StepKind::Dropped, p, p + n, 0, std::nullopt});
          p += n;
        }
        break;
    }
  }
  EXPECT_EQ(covered, text.size());
  return steps;
}

// The reading agrees with the run up to its last step; a run that ended normally took every
// step of the reading.
void ExpectAgreement(const std::string& text) {
  const LoopRun run = RunLoop(text);
  const std::vector<Step> read = StepsOfReading(text, ReadSentence(text));
  ASSERT_LE(run.steps.size(), read.size()) << Cp932ToUtf8(text);
  for (std::size_t i = 0; i < run.steps.size(); ++i) {
    ASSERT_EQ(run.steps[i], read[i]) << "step " << i << " of " << Cp932ToUtf8(text);
  }
  if (run.ending == Ending::Normally) {
    EXPECT_EQ(run.steps.size(), read.size()) << Cp932ToUtf8(text);
  }
  if (run.ending == Ending::Failed) {
    // It stopped at a malformed number or at a word whose operation failed.
    ASSERT_FALSE(run.steps.empty());
    const Step& last = run.steps.back();
    EXPECT_TRUE(last.kind == StepKind::Keyword || (last.kind == StepKind::Number && !last.bits))
        << Cp932ToUtf8(text);
  }
}

TEST(ReadingDifferential, RandomSentences) {
  const std::vector<std::string> tokens = test::SentenceTokens();
  std::mt19937 random(19);
  for (int n = 0; n < 20000; ++n) {
    const std::string text = test::RandomSentence(random, tokens);
    ExpectAgreement(text);
    if (HasFatalFailure()) return;
  }
}

// The fuzz seeds and kept crash inputs, each split into lines and joined as the window joins
// them.
TEST(ReadingDifferential, FuzzInputs) {
  int files = 0;
  for (const char* dir : {ZANVEL_FUZZ_DIR "/corpus/seeds", ZANVEL_FUZZ_DIR "/regressions"}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      std::string joined;
      for (char c : bytes.str()) {
        if (c != '\n') joined += c;
      }
      SCOPED_TRACE(entry.path().string());
      ExpectAgreement(joined);
      ++files;
    }
  }
  EXPECT_GT(files, 30);
}

// The scanner's tokens of `text` from `start` on, with where each begins.
std::vector<std::pair<std::size_t, Token>> TokensFrom(std::string_view text, std::size_t start) {
  std::vector<std::pair<std::size_t, Token>> tokens;
  for (std::size_t at = start; at < text.size();) {
    const Token token = NextToken(text.substr(at));
    tokens.emplace_back(at, token);
    at += token.size;
  }
  return tokens;
}

bool SameToken(const Token& a, const Token& b) {
  return a.kind == b.kind && a.size == b.size && a.code == b.code && a.malformed == b.malformed &&
         (a.kind != TokenKind::Number || a.malformed ||
          ExtendedBits(a.value) == ExtendedBits(b.value));
}

// Behind every character (as decoded from the start) that the scanner says a reading restarts
// after, and behind every such byte wherever it stands, a token begins, and the tokens read
// from there are the tail of those read from the start, unless the place is inside a comment.
TEST(ReadingDifferential, ReadingsRestartWhereTheScannerSays) {
  const std::vector<std::string> tokens = test::SentenceTokens();
  std::mt19937 random(29);
  int restarts = 0;
  for (int n = 0; n < 5000; ++n) {
    const std::string text = test::RandomSentence(random, tokens);
    const std::vector<std::pair<std::size_t, Token>> all = TokensFrom(text, 0);
    std::vector<bool> inComment(text.size() + 1, false);
    std::vector<int> tokenAt(text.size() + 1, -1);
    for (std::size_t k = 0; k < all.size(); ++k) {
      const auto& [at, token] = all[k];
      tokenAt[at] = static_cast<int>(k);
      if (token.kind == TokenKind::Comment) {
        for (std::size_t i = at + 1; i <= at + token.size; ++i)
          inComment[i] = true;
      }
    }
    tokenAt[text.size()] = static_cast<int>(all.size());
    std::vector<std::size_t> places;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t size = CharLength(std::string_view(text).substr(at));
      if (!inComment[at + size] && RestartsAfter(std::string_view(text).substr(at, size))) {
        places.push_back(at + size);
      }
      at += size;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (RestartsAfterByte(static_cast<unsigned char>(text[i])) && !inComment[i + 1]) {
        places.push_back(i + 1);
      }
    }
    for (const std::size_t place : places) {
      SCOPED_TRACE(testing::Message()
                   << "restart at " << place << " of " << ::testing::PrintToString(text));
      ASSERT_GE(tokenAt[place], 0) << "no token begins there";
      const std::vector<std::pair<std::size_t, Token>> tail = TokensFrom(text, place);
      const auto first = static_cast<std::size_t>(tokenAt[place]);
      ASSERT_EQ(tail.size(), all.size() - first);
      for (std::size_t k = 0; k < tail.size(); ++k) {
        ASSERT_TRUE(SameToken(tail[k].second, all[first + k].second)) << "token " << k;
      }
      ++restarts;
    }
  }
  EXPECT_GT(restarts, 10000);
}

}  // namespace
}  // namespace zanvel
