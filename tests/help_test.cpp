// The help's line breaking: English at spaces, Japanese between characters, never before
// closing or after opening punctuation, and within the columns wherever a break is allowed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/help.h"

namespace zanvel::cli {
namespace {

TEST(DisplayColumns, WideCharactersTakeTwo) {
  EXPECT_EQ(DisplayColumns(""), 0u);
  EXPECT_EQ(DisplayColumns("abc"), 3u);
  EXPECT_EQ(DisplayColumns("たす"), 4u);
  EXPECT_EQ(DisplayColumns("3 と 4"), 6u);
  EXPECT_EQ(DisplayColumns("（２）"), 6u);
  EXPECT_EQ(DisplayColumns("−…"), 2u);  // narrow outside East Asian terminals' wide set
}

struct WrapCase {
  std::string text;
  std::size_t columns;
  std::size_t indent;
  std::string wrapped;
};

TEST(WrapLines, BreaksWhereALineMayBreak) {
  const std::vector<WrapCase> cases = {
      {"one two three", 80, 0, "one two three"},
      {"one two three", 7, 0, "one two\nthree"},
      {"one two three", 8, 0, "one two\nthree"},
      {"one two three", 6, 2, "one\n  two\n  three"},
      {"  indented text", 10, 0, "  indented\ntext"},       // the line's own indentation stays
      {"unbreakable-word x", 5, 0, "unbreakable-word\nx"},  // longer than the line: whole
      {"first\nsecond line", 7, 0, "first\nsecond\nline"},
      {"あいうえお", 6, 0, "あいう\nえお"},
      {"計算します。例", 12, 0, "計算します。\n例"},  // 。 stays on its line
      {"あい（う）", 5, 0, "あい\n（う）"},           // （ goes with what follows, ） with before
      {"ちょっと", 4, 0, "ちょっ\nと"},               // small kana stay behind the one before
      {"JSON は UTF-8", 8, 0, "JSON は\nUTF-8"},
      {"語--each-line", 6, 0, "語\n--each-line"},
      {"", 10, 0, ""},
  };
  for (const WrapCase& c : cases) {
    EXPECT_EQ(WrapLines(c.text, c.columns, c.indent), c.wrapped) << c.text << " " << c.columns;
  }
}

}  // namespace
}  // namespace zanvel::cli
