// The vocabulary as zanvel-calc --words lists it and as the manual pages show it, both from
// the one table of words (engine/keywords.h).
#pragma once

#include <string>
#include <string_view>

namespace zanvel::cli {

// Every word for a terminal: its text with its reading and the forms it takes, what it
// computes from which operands, and an example with its answer ("例: 3 と 4 を たす → 7").
std::string WordList();

// The same words as a section of a manual page in scdoc, for LANGUAGE "en" or "ja".
std::string WordListScdoc(std::string_view language);

}  // namespace zanvel::cli
