// Fuzz target: any bytes, split into lines, through one calculation run; checks what must
// always hold after it.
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
#include "engine/stack.h"
#include "platform/numtext.h"

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Watching the run changes nothing in it: the loop drops a run of plain characters in one
// pass when nobody watches, and one character a pass for an observer.
class StepCounter : public zanvel::EvaluationObserver {
 public:
  void OnStep(const zanvel::EvaluationStep&) override {}
  void OnFault(const zanvel::EvaluationStep&, zanvel::FpFault) override {}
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

  StepCounter counter;
  std::optional<zanvel::RunOutcome> watched;
  {
    const zanvel::ScopedEvaluationObserver observer(&counter);
    watched = zanvel::CaptureRun(lines);
  }
  Require(SameOutcome(run, *watched), "a run with an observer ends as one without");

  // The two-byte dispatch chooses what the plain scan chooses, at every position.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    Require(zanvel::FindKeyword(bytes.substr(i)) == zanvel::FindKeywordByScan(bytes.substr(i)),
            "dispatch agrees with the plain scan");
  }
  zanvel::ClearStack();
  return 0;
}
