// The interactive zanvel-calc: a prompt with line editing, history and completion of the
// vocabulary through libedit, each line continuing on the stack the previous one left.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/stack.h"
#include "platform/cp932.h"

namespace zanvel::cli {

// What Tab offers for the text before the cursor: how many bytes at its end the completion
// replaces, and the keywords they may become (Japanese, or romaji of their readings), in the
// vocabulary's order.
struct Completion {
  std::size_t replaced = 0;
  std::vector<std::string_view> keywords;
  bool byReading = false;  // the replaced text is romaji
};
Completion CompleteKeyword(std::string_view before);

// The stack as shown after each line: "[" values top first "]", within `columns` terminal
// columns; "…" stands for the values beyond.
std::string StackLine(std::span<const Extended> values, std::size_t columns);

// Whether standard input and standard output are both a terminal.
bool OnTerminal();

// Runs the session until end of input (Ctrl-D); returns the exit status, 0.
int RunInteractive(const Charset& terminal);

}  // namespace zanvel::cli
