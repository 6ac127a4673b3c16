// One calculation run, whoever asks for it: the window, zanvel-calc and its interactive mode,
// the tests and the fuzz targets. It takes the text and the run's options and gives back one
// outcome; nothing is thrown for a message, a floating-point fault or a stop.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/stack.h"
#include "platform/extended.h"
#include "platform/fpfault.h"
#include "platform/message.h"

namespace zanvel {

class EvaluationObserver;
class StopSource;

enum class RunStart {
  EmptyStack,  // a calculation run: the stack is emptied first
  // The next line of a session: on the stack the last run left. After a fault the stack is
  // emptied, so that the session goes on with the stack it was shown.
  CurrentStack,
};

// Everything the run uses besides the stack, for its length; nothing is taken from elsewhere.
struct RunOptions {
  RunStart start = RunStart::EmptyStack;
  // Told of every step (engine/observer.h); none: no one.
  EvaluationObserver* observer = nullptr;
  // Shows each message (CP932) at the moment it is met; the run goes on when it returns. None:
  // the messages are only recorded in the outcome.
  MessageSink sink;
  // The caller's source, which the run neither resets nor consumes; none: nothing stops it.
  const StopSource* stop = nullptr;
};

struct RunOutcome {
  // The top value as the answer box shows it: empty after a message, a fault or a stop, and
  // for an empty stack.
  std::string answer;
  std::vector<std::string> messages;  // CP932, in the order shown
  std::optional<FpFault> fault;       // the floating-point fault that ended the run
  bool stopped = false;               // a stop request ended it
  bool failed = false;                // a message was shown: ErrorFlag at the end
  // How many bytes of the joined text the run took: after a message or a fault, up to the end
  // of the number or word at which it stopped.
  std::size_t consumed = 0;
  // Whether the stack is shown as the run left it. After a fault it is shown empty, whatever
  // the fault left in the engine (a calculation's partial work is never listed).
  bool stackShown = true;
};

// The stack as an outcome shows it, from the top down, read from the engine until the next
// run: every caller lists it through these, none applies the rule of a fault again.
std::vector<Extended> ShownValues(const RunOutcome& outcome);
std::vector<std::string> ShownTexts(const RunOutcome& outcome,
                                    std::size_t limit = static_cast<std::size_t>(-1),
                                    ValueNotation notation = ValueNotation::General);
// One value at a time, without a copy of the stack (for writing out a deep one).
class ShownStackReader {
 public:
  explicit ShownStackReader(const RunOutcome& outcome,
                            ValueNotation notation = ValueNotation::General)
      : shown_(outcome.stackShown), values_(notation) {}
  // The next value's text into `text`; false (text unchanged) after the bottom one.
  bool Next(std::string& text) { return shown_ && values_.Next(text); }

 private:
  bool shown_;
  StackTextReader values_;
};

// Run the CP932 lines, joined with nothing between them; a line's own CR and LF are dropped.
RunOutcome RunCalculation(const std::vector<std::string>& lines, const RunOptions& options = {});

// Run a text that is already joined (no CR or LF in it). It is the working text itself,
// consumed from the front without a copy, so it must stay unchanged until the run returns.
RunOutcome RunCalculation(std::string_view joined, const RunOptions& options = {});

// Run lines held in one buffer with their CR and LF bytes, joined as above: the breaks are
// dropped as the text is read (by the threads that read a large text ahead), in the buffer
// itself, which is the run's to write until it returns and holds no text of use afterwards.
// `consumed` counts bytes of the joined text.
RunOutcome RunCalculationInPlace(char* lines, std::size_t size, const RunOptions& options = {});

}  // namespace zanvel
