// The evaluation loop over a working text, and the scanner's single steps (engine/scanner.cpp):
// for the engine's own sources and its tests.
#pragma once

#include <cstddef>
#include <string_view>

namespace zanvel {

// The loop over a working text that is already the caller's own: while text is left and
// ErrorFlag is clear, one pass. `consumed` gets how many bytes it took, also when a fault or
// a stop ends it.
void EvaluateWorkingText(std::string_view text, std::size_t& consumed);
// The same over lines with their CR and LF bytes, which are dropped as the text is read, in
// place: the bytes are the loop's own to write, and `consumed` counts those of the joined text.
void EvaluateWorkingLines(char* text, std::size_t size, std::size_t& consumed);

// The steps the scanner's tokens are made of; each takes whole characters from the front of
// the working text.
// Remove one leading brace comment; true when one was removed.
bool SkipComment(std::string_view& text);
// Remove and return the first character (a lone lead byte at the end is one byte); the text
// must not be empty.
std::string_view TakeChar(std::string_view& text);
// Whether the text starts with an ASCII or full-width digit or minus sign.
bool IsNumberStart(std::string_view text);
// Remove the first character; nothing on empty text.
void SkipChar(std::string_view& text);

}  // namespace zanvel
