// The note of unread and misread text that the interactive mode writes and the window says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/note.h"

namespace zanvel {
namespace {

TEST(WarningNote, NamesTheFirstFourAndCountsTheRest) {
  const NotePart plus{"読めない文字", "\"+\"", "足し算は「たす」"};
  const NotePart times{"読めない文字", "\"×\"", "掛け算は「かける」"};
  const NotePart bare{"読めない文字", "\"答え\"", ""};
  const NotePart minus{"「-」は負の数の符号", "\"-\"", "「10 から 3 を ひく」と書きます"};
  const struct {
    std::vector<NotePart> parts;
    std::string note;
  } cases[] = {
      {{}, ""},
      {{bare}, "読めない文字 \"答え\""},
      {{plus}, "読めない文字 \"+\" (足し算は「たす」)"},
      // The same text said once for the parts right behind it, again after another.
      {{plus, times, minus, bare},
       "読めない文字 \"+\" (足し算は「たす」), \"×\" (掛け算は「かける」), 「-」は負の数の符号 "
       "\"-\" "
       "(「10 から 3 を ひく」と書きます), 読めない文字 \"答え\""},
      {{plus, plus, plus, plus, times},
       "読めない文字 \"+\" (足し算は「たす」), \"+\" (足し算は「たす」), \"+\" (足し算は「たす」), "
       "\"+\" (足し算は「たす」) ほか 1 か所"},
      {{bare, bare, bare, bare, bare, bare, bare},
       "読めない文字 \"答え\", \"答え\", \"答え\", \"答え\" ほか 3 か所"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WarningNote(c.parts), c.note) << c.note;
}

}  // namespace
}  // namespace zanvel
