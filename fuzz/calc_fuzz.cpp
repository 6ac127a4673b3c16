// Fuzz target: any bytes, split into lines, through one calculation run; checks what must
// always hold after it, and that the sentence reader reads what the run takes.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/internal/keywords.h"
#include "engine/observer.h"
#include "engine/reading.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "engine/stop.h"
#include "platform/cp932.h"
#include "platform/numtext.h"
#include "stru2/stru2.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Holds every step of the run against the sentence reader's reading of the same text: a
// comment, number or word span is one step, quiet and unread text one step per character.
// Watching also must change nothing in the run (the loop drops a run of plain characters in
// one pass when nobody watches, and one character a pass for an observer).
class ReadingChecker : public zanvel::EvaluationObserver {
 public:
  explicit ReadingChecker(std::string_view text) : text_(text), reader_(text) {}

  void OnStep(const zanvel::EvaluationStep& step) override {
    Check(step);
    if (step.kind == zanvel::StepKind::Number) {
      Require(span_.value.has_value() == !zanvel::ErrorFlagSet(),
              "the reading knows a malformed number");
      if (span_.value) {
        Require(zanvel::ExtendedBits(*span_.value) == zanvel::ExtendedBits(zanvel::StackTopValue()),
                "the reading gives the number's value");
      }
    }
  }
  void OnFault(const zanvel::EvaluationStep& step, zanvel::FpFault) override { Check(step); }

  // After a run that ended normally.
  void CheckEnd() { Require(at_ == text_.size(), "the run took every step of the reading"); }

 private:
  bool spanDone() const { return at_ == span_.end; }

  void Check(const zanvel::EvaluationStep& step) {
    if (spanDone()) Require(reader_.Next(span_), "the reading has a span for every step");
    Require(span_.begin <= at_ && at_ < span_.end, "the spans cover the text in order");
    std::size_t length = span_.end - at_;
    zanvel::StepKind kind = zanvel::StepKind::Dropped;
    switch (span_.kind) {
      case zanvel::SpanKind::Comment:
        kind = zanvel::StepKind::Comment;
        break;
      case zanvel::SpanKind::Number:
        kind = zanvel::StepKind::Number;
        break;
      case zanvel::SpanKind::Word:
        kind = zanvel::StepKind::Keyword;
        Require(step.code == span_.code, "the reading finds the loop's keyword");
        break;
      case zanvel::SpanKind::Quiet:
      case zanvel::SpanKind::Unread:
        length = zanvel::CharLength(text_.substr(at_));
        break;
    }
    Require(step.kind == kind, "the reading's kind is the loop's step");
    Require(step.consumed == text_.substr(at_, length), "the reading consumes what the loop does");
    at_ += length;
  }

  std::string_view text_;
  zanvel::SentenceReader reader_;
  zanvel::Span span_;
  std::size_t at_ = 0;
};

// How long one run may take before it is stopped. The loops that an input can make run for
// minutes (a product over two billion factors) end here as they do in the window or under
// --time-limit, so the fuzzer goes on to the next input within milliseconds.
constexpr auto kRunBound = std::chrono::milliseconds(2);
// Asks the running calculation to stop through its stop source, from a thread of its own, once
// it has run for kRunBound: the stop that the window's Escape and zanvel-calc's time limit ask
// for.
// Thousands of runs a second come and go without waking the thread: it sleeps until the
// deadline it knows of, and on waking looks for the newest one.
class StopWatch {
 public:
  // Made once and never destroyed: its thread waits for the next run until the process ends.
  static StopWatch& Get() {
    static StopWatch* const watch = new StopWatch;
    return *watch;
  }

  // The source the runs are given; a run neither resets nor consumes it.
  zanvel::StopSource& Source() { return source_; }

  void Arm() {
    source_.Reset();
    const std::lock_guard lock(mutex_);
    armed_ = true;
    ++generation_;
    deadline_ = std::chrono::steady_clock::now() + kRunBound;
    if (idle_) wake_.notify_one();
  }
  // No request comes once this returns, so none reaches the next run.
  void Disarm() {
    const std::lock_guard lock(mutex_);
    armed_ = false;
  }

 private:
  StopWatch() {
    std::thread([this] { Watch(); }).detach();
  }

  void Watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
      idle_ = true;
      wake_.wait(lock, [this] { return armed_; });
      idle_ = false;
      const std::uint64_t generation = generation_;
      const auto deadline = deadline_;
      const auto over = [&] { return !armed_ || generation_ != generation; };
      // Woken only by the deadline: a run that ended before it changed `over`.
      wake_.wait_until(lock, deadline, [] { return false; });
      if (!over()) source_.Request();  // under the lock: Disarm waits for it
    }
  }

  zanvel::StopSource source_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool armed_ = false;
  bool idle_ = false;
  std::uint64_t generation_ = 0;
  std::chrono::steady_clock::time_point deadline_;
};

// A run's outcome with the stack as the list shows it (empty after a fault).
struct FuzzRun {
  zanvel::RunOutcome outcome;
  std::vector<zanvel::Extended> stack;
};

FuzzRun Listed(zanvel::RunOutcome outcome) {
  FuzzRun run{std::move(outcome), {}};
  run.stack = zanvel::ShownValues(run.outcome);
  return run;
}

// One calculation run of the lines, bounded by the stop watch.
FuzzRun BoundedRun(const std::vector<std::string>& lines,
                   zanvel::EvaluationObserver* observer = nullptr) {
  StopWatch& watch = StopWatch::Get();
  struct Armed {
    explicit Armed(StopWatch& w) : watch(w) { watch.Arm(); }
    ~Armed() { watch.Disarm(); }
    StopWatch& watch;
  } armed(watch);
  zanvel::RunOptions options;
  options.observer = observer;
  options.stop = &watch.Source();
  return Listed(zanvel::RunCalculation(lines, options));
}

// What holds after a stopped run: a message ends a run before its next stop check, so none
// was shown; the stack holds what it held at that moment and lists whole; the next run starts
// unstopped on an empty stack.
void CheckStoppedRun(const FuzzRun& run) {
  Require(run.outcome.messages.empty() && !run.outcome.failed && !zanvel::ErrorFlagSet(),
          "a stopped run showed no message");
  Require(run.outcome.answer.empty(), "a stopped run has no answer");
  Require(zanvel::StackTexts().size() == run.stack.size(), "one listed line per stack value");
  static const std::vector<std::string> kNext{zanvel::Utf8ToCp932("3 と 4 を たす")};
  const FuzzRun next = Listed(zanvel::RunCalculation(kNext));
  Require(next.outcome.answer == "7" && next.stack.size() == 1 && next.outcome.messages.empty(),
          "the run after a stopped one starts afresh");
}

// The reference for the keyword dispatch: the first entry, 1 to 82 in ascending order, that
// the text starts with, compared byte by byte among the entries that share its first byte
// (no other entry can match). Built from the keyword texts alone, not from the dispatch.
class KeywordScan {
 public:
  KeywordScan() {
    for (zanvel::OperationCode code = 1; code <= zanvel::kKeywordCount; ++code) {
      const std::string_view keyword = zanvel::KeywordCp932(code);
      if (!keyword.empty()) byFirstByte_[static_cast<unsigned char>(keyword[0])].push_back(code);
    }
  }
  zanvel::OperationCode Find(std::string_view text) const {
    if (text.empty()) return 0;
    for (const zanvel::OperationCode code : byFirstByte_[static_cast<unsigned char>(text[0])]) {
      const std::string_view keyword = zanvel::KeywordCp932(code);
      if (keyword.size() > text.size()) continue;
      std::size_t n = 1;
      while (n < keyword.size() && keyword[n] == text[n])
        ++n;
      if (n == keyword.size()) return code;
    }
    return 0;
  }

 private:
  std::vector<zanvel::OperationCode> byFirstByte_[256];
};

bool SameOutcome(const FuzzRun& a, const FuzzRun& b) {
  if (a.stack.size() != b.stack.size()) return false;
  for (std::size_t i = 0; i < a.stack.size(); ++i) {
    if (zanvel::ExtendedBits(a.stack[i]) != zanvel::ExtendedBits(b.stack[i])) return false;
  }
  return a.outcome.answer == b.outcome.answer && a.outcome.messages == b.outcome.messages &&
         a.outcome.fault == b.outcome.fault && a.outcome.failed == b.outcome.failed &&
         a.outcome.consumed == b.outcome.consumed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == '\n') {
      lines.emplace_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }

  // Any exception escapes and is reported as a crash.
  const FuzzRun bounded = BoundedRun(lines);
  if (bounded.outcome.stopped) {
    CheckStoppedRun(bounded);
  } else {
    const zanvel::RunOutcome& run = bounded.outcome;
    Require(run.messages.size() <= 1, "at most one message per run");
    if (run.fault) {
      Require(run.messages.empty(), "a fault ends a run that showed no message");
      Require(run.answer.empty() && bounded.stack.empty(), "nothing is shown after a fault");
    } else {
      Require(run.failed == (run.messages.size() == 1), "ErrorFlag is set exactly after a message");
      const std::string expected =
          run.failed || zanvel::StackEmpty() ? "" : zanvel::FloatToStr(zanvel::StackTopValue());
      Require(run.answer == expected, "the answer is the top value unless a step failed");
      Require(zanvel::StackTexts().size() == bounded.stack.size(),
              "one listed line per stack value");
    }

    // The text the run evaluates: the lines joined, without the CRs it drops.
    std::string joined;
    for (const std::string& line : lines) {
      for (char c : line) {
        if (c != '\r') joined += c;
      }
    }
    // Only a run that ended can be compared; the watched one is slower and may be stopped.
    ReadingChecker checker(joined);
    const FuzzRun watched = BoundedRun(lines, &checker);
    if (!watched.outcome.stopped) {
      Require(SameOutcome(bounded, watched), "a run with an observer ends as one without");
      if (!watched.outcome.failed && !watched.outcome.fault) checker.CheckEnd();
    } else {
      CheckStoppedRun(watched);
    }
  }

  // The two-byte dispatch chooses what the plain scan chooses, at every position.
  static const KeywordScan scan;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    Require(zanvel::FindKeyword(bytes.substr(i)) == scan.Find(bytes.substr(i)),
            "dispatch agrees with the plain scan");
  }
  zanvel::ClearStack();
  return 0;
}
