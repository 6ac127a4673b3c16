// One calculation run with everything it shows collected: for the tests and the fuzz targets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/extended.h"
#include "platform/fpfault.h"
#include "platform/message.h"

namespace zanvel {

struct RunOutcome {
  std::string answer;                 // as the answer box shows it
  std::vector<Extended> stack;        // top first; empty after a fault, as the list shows it
  std::vector<std::string> messages;  // engine messages in CP932, in the order shown
  std::optional<FpFault> fault;       // the floating-point fault that ended the run
  bool failed = false;                // ErrorFlag at the end
};

// CalculationRun over CP932 lines. Messages are recorded and also passed to `onMessage` (when
// given) at the moment they are shown; a floating-point fault is caught and recorded.
RunOutcome CaptureRun(const std::vector<std::string>& lines, const MessageSink& onMessage = {});

// The stack as the list shows it: one text per value, top first.
std::vector<std::string> StackTexts(const std::vector<Extended>& values);

}  // namespace zanvel
