// Engine messages: Japanese texts kept readable here, converted to CP932 once.
#include "engine/messages.h"

#include <array>
#include <string>

#include "engine/internal/run.h"
#include "engine/internal/stack.h"
#include "platform/cp932.h"
#include "platform/fpfault.h"

namespace zanvel {

std::string_view MessageText(EngineMessage message) {
  // In the order of the enumeration.
  static const std::array<std::string, 4> texts = {
      Utf8ToCp932("スタックが空です"),
      Utf8ToCp932("数値表現が正しくありません"),
      Utf8ToCp932("数値が範囲外です"),
      Utf8ToCp932("0 では割れません。"),
  };
  return texts[static_cast<std::size_t>(message)];
}

std::string MessageLine(std::string_view utf8Text) {
  std::string line(kApplicationTitle);
  line += ": ";
  line += utf8Text;
  line += '\n';
  return line;
}

void ReportFailure(EngineMessage message) {
  {
    // The sink's own arithmetic must not look like the operation's: an operation that goes on
    // after its message (the integer functions push 0) checks the flags afterwards.
    const FpEnvironmentKeeper keep;
    CurrentRun().Show(MessageText(message));
  }
  SetErrorFlag();
}

}  // namespace zanvel
