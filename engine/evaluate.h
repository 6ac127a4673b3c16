// The evaluation loop over a sentence text, and the calculation run that the window requests:
// the entry points of engine/run.h that the design names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zanvel {

// What a calculation run gives back; the stack itself stays in the engine for listing.
struct CalculationResult {
  std::string answer;   // the top value as text; empty after a failure or for an empty stack
  bool failed = false;  // a message was shown (ErrorFlag was set at the end)
};

// The calculation run as the window's calculate button asks for it (RunCalculation, with the
// engine's own stop source and no sink): empty the stack, clear ErrorFlag, join the CP932
// lines with nothing between them and evaluate the text. A floating-point fault leaves as
// FloatingPointFault, a requested stop as CalculationStopped; the stack then holds what it
// held at that point.
CalculationResult CalculationRun(const std::vector<std::string>& lines);

// Evaluate one CP932 sentence text against the current stack, while no failure is flagged:
// the loop alone, which clears nothing. A fault or a stop leaves as an exception.
void EvaluateText(std::string_view text);

}  // namespace zanvel
