// --trace: what each step of the evaluation loop consumed and what the stack was after it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/observer.h"

namespace zanvel::cli {

struct TraceStep {
  StepKind kind;
  std::string text;                    // the consumed characters, UTF-8
  std::optional<std::string> value;    // a number: the value it pushed
  OperationCode code = 0;              // a keyword
  std::optional<std::string> message;  // the engine message shown during the step
  std::optional<FpFault> fault;        // the fault that ended the run at this step
  std::vector<std::string> stack;      // top first, at most kShownValues of them
  bool more = false;                   // the stack held more values than shown
};

// Observes the evaluation loop and keeps one TraceStep per step.
class TraceRecorder : public EvaluationObserver {
 public:
  // The stack is shown up to this depth, so a trace stays linear in the text's length.
  static constexpr std::size_t kShownValues = 8;

  // An engine message (CP932) shown during the current step.
  void NoteMessage(std::string_view cp932Text);

  void OnStep(const EvaluationStep& step) override;
  void OnFault(const EvaluationStep& step, FpFault fault) override;

  const std::vector<TraceStep>& Steps() const { return steps_; }

 private:
  TraceStep Begin(const EvaluationStep& step);

  std::vector<TraceStep> steps_;
  std::optional<std::string> pendingMessage_;
};

// "number", "keyword", "comment", "dropped".
std::string_view StepKindName(StepKind kind);

// One compact line: kind, the consumed text, what happened, and the stack after it.
std::string FormatStep(const TraceStep& step);

}  // namespace zanvel::cli
