// What the evaluation loop reports to a run's observer (RunOptions::observer; the command-line
// trace): step by step, or for a text read ahead, its numbers and dropped characters in runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/keywords.h"
#include "platform/extended.h"
#include "platform/fpfault.h"

namespace zanvel {

enum class StepKind {
  Comment,  // a brace comment was removed
  Number,   // the number reader ran: a value was pushed, or a malformed number was reported
  Keyword,  // a keyword was removed and its operation performed
  Dropped,  // one character that is no number and no keyword was dropped
};

struct EvaluationStep {
  StepKind kind;
  std::string_view consumed;  // the CP932 bytes the step removed from the working text
  OperationCode code = 0;     // for a keyword
};

// Steps in a row that only dropped characters and pushed numbers, told at once by a loop that
// read its text ahead. `text` is what they removed; number i took the bytes from
// base + begins[i] to base + ends[i] and pushed values[i]; between the numbers, each token
// that NextToken finds (engine/scanner.h) was a Dropped step of its own.
struct NumberSteps {
  std::string_view text;
  const char* base;
  const Extended* values;
  const std::uint32_t* begins;
  const std::uint32_t* ends;
  std::size_t count;
};

class EvaluationObserver {
 public:
  virtual ~EvaluationObserver() = default;
  // After a step: the stack and ErrorFlag show its effect.
  virtual void OnStep(const EvaluationStep& step) = 0;
  // A keyword's operation raised a floating-point fault; the calculation ends after this.
  virtual void OnFault(const EvaluationStep& step, FpFault fault) = 0;

  // Whether such steps in a row may be told through OnNumberSteps instead of OnStep for each;
  // only then does a large text's loop read ahead while it is observed.
  virtual bool TakesNumberSteps() const { return false; }
  // After such steps: the stack shows the effect of all of them.
  virtual void OnNumberSteps(const NumberSteps& /*steps*/) {}
};

}  // namespace zanvel
