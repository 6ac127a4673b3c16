// A calculation run with its answer, stack, messages and fault collected.
#include "engine/capture.h"

#include "engine/evaluate.h"
#include "engine/stack.h"
#include "platform/numtext.h"

namespace zanvel {

// Runs a calculation and gathers what it shows into one value. The sink writes straight into the
// outcome, so messages shown before a fault are kept, while the answer and stack are filled in
// only after a normal return.
RunOutcome CaptureRun(const std::vector<std::string>& lines, const MessageSink& onMessage) {
  RunOutcome outcome;
  ScopedMessageSink sink([&](std::string_view text) {
    outcome.messages.emplace_back(text);
    if (onMessage) onMessage(text);
  });
  try {
    const CalculationResult result = CalculationRun(lines);
    outcome.answer = result.answer;
    outcome.failed = result.failed;
    outcome.stack = StackValues();
  } catch (const FloatingPointFault& fault) {
    outcome.fault = fault.Kind();
    // No CalculationResult exists after the throw, so the flag is read directly.
    outcome.failed = ErrorFlag;
  }
  return outcome;
}

std::vector<std::string> StackTexts(const std::vector<Extended>& values) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const Extended v : values)
    texts.push_back(FloatToStr(v));
  return texts;
}

}  // namespace zanvel
