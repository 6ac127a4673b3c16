// What the evaluation loop reports, step by step, to an observer (the command-line trace).
#pragma once

#include <string_view>

#include "engine/keywords.h"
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

class EvaluationObserver {
 public:
  virtual ~EvaluationObserver() = default;
  // After a step: the stack and ErrorFlag show its effect.
  virtual void OnStep(const EvaluationStep& step) = 0;
  // A keyword's operation raised a floating-point fault; the calculation ends after this.
  virtual void OnFault(const EvaluationStep& step, FpFault fault) = 0;
};

// Install an observer for the evaluation loop (nullptr: none); returns the previous one.
EvaluationObserver* SetEvaluationObserver(EvaluationObserver* observer);

// Install an observer for a scope; the previous one comes back when the scope ends, also when
// it ends by an exception.
class ScopedEvaluationObserver {
 public:
  explicit ScopedEvaluationObserver(EvaluationObserver* observer)
      : previous_(SetEvaluationObserver(observer)) {}
  ~ScopedEvaluationObserver() { SetEvaluationObserver(previous_); }
  ScopedEvaluationObserver(const ScopedEvaluationObserver&) = delete;
  ScopedEvaluationObserver& operator=(const ScopedEvaluationObserver&) = delete;

 private:
  EvaluationObserver* previous_;
};

}  // namespace zanvel
