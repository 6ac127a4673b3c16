// One calculation run, whoever asks for it: the window, zanvel-calc and its interactive mode,
// the tests and the fuzz targets. It takes the text and the run's options and gives back one
// outcome; nothing is thrown for a message, a floating-point fault or a stop.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fpfault.h"
#include "platform/message.h"

namespace zanvel {

class EvaluationObserver;
class StopSource;

enum class RunStart {
  EmptyStack,    // a calculation run: the stack is emptied first
  CurrentStack,  // the next line of a session: on the stack the last run left
};

struct RunOptions {
  RunStart start = RunStart::EmptyStack;
  // Told of every step (engine/observer.h); none: the one installed for a scope, if any.
  EvaluationObserver* observer = nullptr;
  // Shows each message (CP932) at the moment it is met; the run goes on when it returns. None:
  // the sink installed for a scope, if any. The outcome records the messages either way.
  MessageSink sink;
  // A source of the caller's, which the run neither resets nor consumes; none: the engine's
  // own (RequestStop), reset as the run starts.
  StopSource* stop = nullptr;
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
  // The stack stays in the engine (StackReader, StackValues); after a fault it holds what the
  // fault left, which the window and zanvel-calc show as an empty stack.
};

// Run the CP932 lines, joined with nothing between them; a line's own CR and LF are dropped.
RunOutcome RunCalculation(const std::vector<std::string>& lines, const RunOptions& options = {});

// Run a text that is already joined (no CR or LF in it). It is the working text itself,
// consumed from the front without a copy, so it must stay unchanged until the run returns.
RunOutcome RunCalculation(std::string_view joined, const RunOptions& options = {});

}  // namespace zanvel
