// --trace: a record of the evaluation loop's steps, from the loop's own observer calls.
#include "cli/trace.h"

#include <utility>

#include "engine/stack.h"
#include "platform/cp932.h"
#include "platform/numtext.h"

namespace zanvel::cli {

void TraceRecorder::NoteMessage(std::string_view cp932Text) {
  pendingMessage_ = Cp932ToUtf8(cp932Text);
}

TraceStep TraceRecorder::Begin(const EvaluationStep& step) {
  TraceStep t;
  t.kind = step.kind;
  t.text = Cp932ToUtf8(step.consumed);
  t.code = step.code;
  t.message = std::exchange(pendingMessage_, std::nullopt);
  return t;
}

void TraceRecorder::OnStep(const EvaluationStep& step) {
  TraceStep t = Begin(step);
  if (step.kind == StepKind::Number && !ErrorFlag && StackTop != nullptr) {
    t.value = FloatToStr(StackTop->Value);
  }
  const TStackNode* node = StackTop;
  for (; node != nullptr && t.stack.size() < kShownValues; node = node->Next) {
    t.stack.push_back(FloatToStr(node->Value));
  }
  t.more = node != nullptr;
  steps_.push_back(std::move(t));
}

void TraceRecorder::OnFault(const EvaluationStep& step, FpFault fault) {
  TraceStep t = Begin(step);
  t.fault = fault;
  steps_.push_back(std::move(t));
}

std::string_view StepKindName(StepKind kind) {
  switch (kind) {
    case StepKind::Comment:
      return "comment";
    case StepKind::Number:
      return "number";
    case StepKind::Keyword:
      return "keyword";
    case StepKind::Dropped:
      return "dropped";
  }
  return "dropped";
}

std::string FormatStep(const TraceStep& step) {
  std::string line(StepKindName(step.kind));
  line += " \"" + step.text + "\"";
  if (step.kind == StepKind::Keyword) {
    line += " #" + std::to_string(step.code) + " " + std::string(OperationName(step.code));
  }
  if (step.value) line += " = " + *step.value;
  if (step.message) line += " ! " + *step.message;
  if (step.fault) {
    line += " ! fault: " + std::string(FaultName(*step.fault));
    return line;
  }
  line += " | [";
  for (std::size_t i = 0; i < step.stack.size(); ++i) {
    if (i > 0) line += ' ';
    line += step.stack[i];
  }
  if (step.more) line += " ...";
  line += ']';
  return line;
}

}  // namespace zanvel::cli
