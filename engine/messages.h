// The engine's four messages and the one way a failing step reports itself.
#pragma once

#include <string_view>

namespace zanvel {

enum class EngineMessage {
  StackEmpty,       // "スタックが空です"
  MalformedNumber,  // "数値表現が正しくありません"
  OutOfRange,       // "数値が範囲外です"
  DivisionByZero,   // "0 では割れません。"
};

// The message text in CP932.
std::string_view MessageText(EngineMessage message);

// Show the message (modally) and set ErrorFlag. The floating-point environment is the same
// afterwards as before, whatever the message sink computed.
void ReportFailure(EngineMessage message);

}  // namespace zanvel
