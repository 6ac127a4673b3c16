// The calculation run: its start, its stop source, observer and message sink, and the outcome.
#include "engine/run.h"

#include <optional>

#include "engine/internal/evaluate.h"
#include "engine/internal/stack.h"
#include "engine/observer.h"
#include "engine/stack.h"
#include "engine/stop.h"

namespace zanvel {

namespace {

// The run's stop source for CheckStop, for the run's life.
class ScopedStopSource {
 public:
  explicit ScopedStopSource(StopSource& source) : previous_(detail::currentStop) {
    detail::currentStop = &source;
  }
  ~ScopedStopSource() { detail::currentStop = previous_; }
  ScopedStopSource(const ScopedStopSource&) = delete;
  ScopedStopSource& operator=(const ScopedStopSource&) = delete;

 private:
  StopSource* previous_;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  std::size_t size = 0;
  for (const std::string& line : lines)
    size += line.size();
  text.reserve(size);
  for (const std::string& line : lines) {
    // A line holds no line break, but a caller may hand one over with its CR or LF.
    if (line.find('\r') == std::string::npos && line.find('\n') == std::string::npos) {
      text += line;
    } else {
      for (char c : line) {
        if (c != '\r' && c != '\n') text += c;
      }
    }
  }
  return text;
}

}  // namespace

RunOutcome RunCalculation(const std::vector<std::string>& lines, const RunOptions& options) {
  const std::string text = Joined(lines);  // the run's own copy
  return RunCalculation(std::string_view(text), options);
}

RunOutcome RunCalculation(std::string_view joined, const RunOptions& options) {
  const RunScope run;
  StopSource& stop = options.stop != nullptr ? *options.stop : detail::defaultStop;
  if (options.stop == nullptr) stop.Reset();
  const ScopedStopSource stopSource(stop);
  std::optional<ScopedEvaluationObserver> observer;
  if (options.observer != nullptr) observer.emplace(options.observer);
  RunOutcome outcome;
  const MessageSink* show = &options.sink;
  const ScopedMessageSink sink([&](std::string_view cp932) {
    outcome.messages.emplace_back(cp932);
    if (*show) (*show)(cp932);
  });
  if (!options.sink) show = &sink.Previous();
  if (options.start == RunStart::EmptyStack) ClearStack();
  ClearErrorFlag();
  try {
    EvaluateWorkingText(joined, outcome.consumed);
  } catch (const FloatingPointFault& fault) {
    outcome.fault = fault.Kind();
  } catch (const CalculationStopped&) {
    outcome.stopped = true;
  }
  outcome.failed = ErrorFlag;
  if (!outcome.failed && !outcome.fault && !outcome.stopped) outcome.answer = TopValueText();
  return outcome;
}

}  // namespace zanvel
