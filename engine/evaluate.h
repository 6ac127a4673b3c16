// The evaluation loop over a sentence text, and the calculation run that the window requests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zanvel {

// What a calculation run gives back; the stack itself stays in the engine for listing.
struct CalculationResult {
  std::string answer;   // the top value as text; empty after a failure or for an empty stack
  bool failed = false;  // a message was shown (ErrorFlag was set at the end)
};

// Empty the stack, clear ErrorFlag, join the CP932 lines with nothing between them and
// evaluate the text. A floating-point fault leaves as FloatingPointFault, a requested stop
// (engine/stop.h) as CalculationStopped; the stack then holds what it held at that point.
CalculationResult CalculationRun(const std::vector<std::string>& lines);

// The same run over a text that is already joined (no CR or LF in it): the text itself is the
// working text, consumed from the front without a copy, so the caller keeps it unchanged
// until the run returns. For callers that read large inputs (zanvel-calc).
CalculationResult CalculationRunJoined(std::string_view joined);

// Evaluate one CP932 sentence text against the current stack, while no failure is flagged.
void EvaluateText(std::string_view text);

// How many bytes of its text (the joined lines) the latest run or EvaluateText took, also
// when it ended by a floating-point fault or a stop: after a failure or a fault, the end of
// the number or word at which it stopped.
std::size_t ConsumedByLastRun();

}  // namespace zanvel
