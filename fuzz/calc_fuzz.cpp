// Fuzz target: any bytes, split into lines, through one calculation run; checks what must
// always hold after it, and that the sentence reader reads what the run takes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/capture.h"
#include "engine/internal/keywords.h"
#include "engine/observer.h"
#include "engine/reading.h"
#include "engine/stack.h"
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
      Require(span_.value.has_value() == !zanvel::ErrorFlag,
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
        length = zanvel::IsLeadByte(text_[at_]) && at_ + 1 < text_.size() ? 2 : 1;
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

bool SameOutcome(const zanvel::RunOutcome& a, const zanvel::RunOutcome& b) {
  if (a.stack.size() != b.stack.size()) return false;
  for (std::size_t i = 0; i < a.stack.size(); ++i) {
    if (zanvel::ExtendedBits(a.stack[i]) != zanvel::ExtendedBits(b.stack[i])) return false;
  }
  return a.answer == b.answer && a.messages == b.messages && a.fault == b.fault &&
         a.failed == b.failed;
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

  // Any exception but the floating-point fault escapes and is reported as a crash.
  const zanvel::RunOutcome run = zanvel::CaptureRun(lines);
  Require(run.messages.size() <= 1, "at most one message per run");
  if (run.fault) {
    Require(run.messages.empty(), "a fault ends a run that showed no message");
    Require(run.answer.empty() && run.stack.empty(), "nothing is shown after a fault");
  } else {
    Require(run.failed == (run.messages.size() == 1), "ErrorFlag is set exactly after a message");
    const std::string expected =
        run.failed || zanvel::StackEmpty() ? "" : zanvel::FloatToStr(zanvel::StackTopValue());
    Require(run.answer == expected, "the answer is the top value unless a step failed");
    Require(zanvel::StackTexts(run.stack).size() == zanvel::StackValues().size(),
            "one listed line per stack value");
  }

  // The text the run evaluates: the lines joined, without the CRs it drops.
  std::string joined;
  for (const std::string& line : lines) {
    for (char c : line) {
      if (c != '\r') joined += c;
    }
  }
  ReadingChecker checker(joined);
  std::optional<zanvel::RunOutcome> watched;
  {
    const zanvel::ScopedEvaluationObserver observer(&checker);
    watched = zanvel::CaptureRun(lines);
  }
  Require(SameOutcome(run, *watched), "a run with an observer ends as one without");
  if (!watched->failed && !watched->fault) checker.CheckEnd();

  // The two-byte dispatch chooses what the plain scan chooses, at every position.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    Require(zanvel::FindKeyword(bytes.substr(i)) == zanvel::FindKeywordByScan(bytes.substr(i)),
            "dispatch agrees with the plain scan");
  }
  zanvel::ClearStack();
  return 0;
}
