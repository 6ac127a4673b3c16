// The calculation run: its context (stop source, observer, messages), its start and the
// outcome.
#include "engine/run.h"

#include "engine/internal/evaluate.h"
#include "engine/internal/run.h"
#include "engine/internal/stack.h"
#include "engine/stack.h"
#include "engine/stop.h"

namespace zanvel {

namespace {
constinit const StopSource never;  // for the idle context and a run that nothing stops
}  // namespace

constinit RunContext RunContext::idle(never);

namespace detail {
constinit RunContext* currentRun = &RunContext::idle;
}  // namespace detail

ActiveRun::ActiveRun(RunContext& context) {
  detail::currentRun = &context;
}

ActiveRun::~ActiveRun() {
  detail::currentRun = &RunContext::idle;
}

namespace {

// The calculation run around `evaluate(consumed)`, which performs the text.
template <class Evaluate>
RunOutcome Run(const RunOptions& options, Evaluate&& evaluate) {
  RunOutcome outcome;
  RunContext context(options.stop != nullptr ? *options.stop : never, options.observer,
                     outcome.messages, options.sink);
  const ActiveRun run(context);
  if (options.start == RunStart::EmptyStack) ClearStack();
  ClearErrorFlag();
  try {
    evaluate(outcome.consumed);
  } catch (const FloatingPointFault& fault) {
    outcome.fault = fault.Kind();
    outcome.stackShown = false;
    if (options.start == RunStart::CurrentStack) ClearStack();
  } catch (const CalculationStopped&) {
    outcome.stopped = true;
  }
  outcome.failed = ErrorFlag;
  if (!outcome.failed && !outcome.fault && !outcome.stopped) outcome.answer = TopValueText();
  return outcome;
}

}  // namespace

RunOutcome RunCalculation(const std::vector<std::string>& lines, const RunOptions& options) {
  // The run's own copy; a line's CR and LF are dropped as it is read.
  std::string text;
  std::size_t size = 0;
  for (const std::string& line : lines)
    size += line.size();
  text.reserve(size);
  for (const std::string& line : lines)
    text += line;
  return RunCalculationInPlace(text.data(), text.size(), options);
}

RunOutcome RunCalculation(std::string_view joined, const RunOptions& options) {
  return Run(options, [&](std::size_t& consumed) { EvaluateWorkingText(joined, consumed); });
}

RunOutcome RunCalculationInPlace(char* lines, std::size_t size, const RunOptions& options) {
  return Run(options, [&](std::size_t& consumed) { EvaluateWorkingLines(lines, size, consumed); });
}

std::vector<Extended> ShownValues(const RunOutcome& outcome) {
  return outcome.stackShown ? StackValues() : std::vector<Extended>{};
}

std::vector<std::string> ShownTexts(const RunOutcome& outcome, std::size_t limit,
                                    ValueNotation notation) {
  return outcome.stackShown ? StackTexts(limit, notation) : std::vector<std::string>{};
}

}  // namespace zanvel
