// The engine's four messages and the one way a failing step reports itself, and the texts
// that every program around the engine shows alike.
#pragma once

#include <string>
#include <string_view>

namespace zanvel {

// The application's title: the caption of every message box and error box, and the name in
// front of every message line on a terminal.
inline constexpr std::string_view kApplicationTitle = "Zanvel";

// What is said when a stop request ended a calculation (UTF-8).
inline constexpr std::string_view kStoppedText = "計算を中止しました。";

// A message or fault as a terminal line (UTF-8): "Zanvel: <text>" and a line end.
std::string MessageLine(std::string_view utf8Text);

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
