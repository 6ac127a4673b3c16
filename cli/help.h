// zanvel-calc --help within a terminal of 80 columns: CLI11's help with each text broken into
// lines that fit, English at spaces and Japanese between its characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace zanvel::cli {

inline constexpr std::size_t kHelpColumns = 80;

// The columns that UTF-8 text takes on a terminal: two for each wide East Asian character
// (kana, kanji, the full-width forms), one for every other.
std::size_t DisplayColumns(std::string_view utf8);

// The text with every line wider than `columns` broken where a line may break: at a space,
// which is dropped, or between two Japanese characters (not before 。、）」 and the like, not
// after （「). A part with no such place stays whole. Lines after a break are indented by
// `indent` spaces, which count against `columns`.
std::string WrapLines(std::string_view utf8, std::size_t columns, std::size_t indent = 0);

// Gives the app the formatter that keeps its help within kHelpColumns: options in a column
// 28 wide, each description wrapped beside it (the Japanese part after " / " on lines of its
// own), no "Excludes:" labels, and the description and the footer wrapped.
void FitHelp(CLI::App& app);

}  // namespace zanvel::cli
