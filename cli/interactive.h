// The interactive zanvel-calc: a prompt with line editing, history and completion of the
// vocabulary through libedit, each line continuing on the stack the previous one left.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/stack.h"
#include "platform/cp932.h"

namespace zanvel::cli {

// What Tab offers for the text before the cursor. Japanese text is the beginning of keywords;
// romaji (ASCII letters) is the beginning of the reading of a word's form: the keyword alone
// or with one of its endings ("kakeru" is かける, "watte" 割って), long vowels and ん spelled
// as an input method takes them ("heihou", "sennyo") or as Hepburn writes ん ("senyo").
struct Completion {
  std::size_t replaced = 0;          // how many bytes at the end of the text are completed
  std::string insert;                // what they become; empty: they stay as typed
  std::vector<std::string> choices;  // the words they may become, in the vocabulary's order
  // Whether the choices are listed under the line: there are several, and none was taken (one
  // is taken when it is the only one, or when all of them do the same operation).
  bool Listed() const { return choices.size() > 1 && !insert.ends_with(' '); }
};
Completion CompleteKeyword(std::string_view before);

// The stack as shown after each line: "[" values top first "]", within `columns` terminal
// columns; "…" stands for the values beyond.
std::string StackLine(std::span<const std::string> values, std::size_t columns);

// What the session takes of zanvel-calc's options.
struct InteractiveOptions {
  bool stack = false;    // the whole stack, a value a line, instead of the one line that fits
  double timeLimit = 0;  // seconds for each line's calculation; 0: none
  std::size_t maxInput = static_cast<std::size_t>(-1);  // bytes of each line, as typed
};

// Whether standard input and standard output are both a terminal.
bool OnTerminal();

// Runs the session until end of input (Ctrl-D); returns the exit status, 0 (messages, faults
// and limits are answered in the session). libedit is
// loaded here, not when the program starts; when it cannot be, this says why on standard
// error and returns nothing, and the caller reads the terminal line by line.
std::optional<int> RunInteractive(const Charset& terminal, const InteractiveOptions& options);

}  // namespace zanvel::cli
