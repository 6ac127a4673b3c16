// The interactive zanvel-calc's completion and display: what Tab offers, and the stack line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/interactive.h"
#include "engine/stack.h"

namespace zanvel::cli {
namespace {

struct CompletionCase {
  std::string before;
  std::size_t replaced;
  std::string insert;
  std::vector<std::string> choices;
  bool listed;
};

void ExpectCompletions(const std::vector<CompletionCase>& cases) {
  for (const CompletionCase& c : cases) {
    const Completion got = CompleteKeyword(c.before);
    EXPECT_EQ(got.choices, c.choices) << c.before;
    EXPECT_EQ(got.replaced, c.replaced) << c.before;
    EXPECT_EQ(got.insert, c.insert) << c.before;
    EXPECT_EQ(got.Listed(), c.listed) << c.before;
  }
}

TEST(CompleteKeyword, OffersTheWordsThatTheEndOfTheLineBegins) {
  const std::vector<CompletionCase> cases = {
      {"平", 3, "平", {"平方根", "平方", "平均"}, true},
      {"4 の 平方", 6, "平方", {"平方根", "平方"}, true},
      {"3と4をた", 3, "た", {"たす", "たし"}, true},  // nothing starts with をた
      {"1 逆双曲線正", 15, "逆双曲線正", {"逆双曲線正弦", "逆双曲線正接", "逆双曲線正割"}, true},
      {"5 重複組み合わ", 18, "重複組み合わせ ", {"重複組み合わせ"}, false},
      {"重複組み合わせ", 21, "重複組み合わせ ", {"重複組み合わせ"}, false},  // the longest whole
      // ２乗 is never read as a word (２ is a number): the square is the 二乗 that is.
      {"2 3 ２", 3, "二乗 ", {"二乗"}, false},
      {"3 と 4 を ", 0, "", {}, false},
      {"", 0, "", {}, false},
  };
  ExpectCompletions(cases);
}

// Romaji spells a word's reading, or the reading of one of its forms: a verb with its usual
// endings. Letters spelled whole give the form; words that all do the same leave no choice.
TEST(CompleteKeyword, RomajiSpellsTheFormsOfWords) {
  const std::vector<CompletionCase> cases = {
      {"heihoukon", 9, "平方根 ", {"平方根"}, false},
      {"9 の HeiHou", 6, "", {"平方根", "平方"}, true},  // square root or square
      {"kakeru", 6, "かける ", {"かける", "掛ける"}, false},
      {"kakete", 6, "かけて ", {"かけて", "掛けて"}, false},
      {"kakemasu", 8, "かけます ", {"かけます", "掛けます"}, false},
      {"kak", 3, "かけ ", {"かけ", "掛"}, false},
      {"tasu", 4, "たす ", {"たす", "足す"}, false},
      {"3 4 tashite", 7, "たして ", {"たして", "足して"}, false},
      {"waru", 4, "わる ", {"わる", "割る"}, false},
      {"watte", 5, "わって ", {"わって", "割って"}, false},
      {"hiite", 5, "ひいて ", {"ひいて", "引いて"}, false},
      {"kasanshite", 10, "加算して ", {"加算して"}, false},
      {"wa", 2, "", {"わる", "わっ", "割", "和"}, true},  // division or addition
      {"kumiawase", 9, "組み合わせ ", {"組み合わせ", "組合せ"}, false},
      // ん before y: as an input method takes it, and as Hepburn writes it.
      {"soukyokusennyogen", 17, "双曲線余弦 ", {"双曲線余弦"}, false},
      {"soukyokusenyogen", 16, "双曲線余弦 ", {"双曲線余弦"}, false},
      {"2 xyz", 3, "", {}, false},
      // Kunrei and Nihon-shiki spellings, and ん typed "nn" at the end, as input methods take
      // them.
      {"tasite", 6, "たして ", {"たして", "足して"}, false},
      {"sisuu", 5, "指数 ", {"指数"}, false},
      {"hugou", 5, "符号反転 ", {"符号反転"}, false},
      {"tyoufuku", 8, "", {"重複順列", "重複組み合わせ", "重複組合せ"}, true},
      {"fukusya", 7, "複写 ", {"複写"}, false},
      {"hukusya", 7, "複写 ", {"複写"}, false},
      {"heihoukonn", 10, "平方根 ", {"平方根"}, false},
      {"gensann", 7, "減算 ", {"減算"}, false},
      {"zettaiti", 8, "絶対値 ", {"絶対値"}, false},
      {"entyuuritu", 10, "", {}, false},  // えんちゅう is no reading: ti is ち, not しゅ
      {"ensyuuritu", 10, "円周率 ", {"円周率"}, false},
      {"zyunretu", 8, "順列 ", {"順列"}, false},
      {"zyou", 4, "", {"乗算", "乗根", "乗", "常用対数"}, true},
      {"sh", 2, "", {"指数", "小数部", "自然対数の底", "自然対数", "商"}, true},  // Hepburn, begun
      // The square's two readings にじょう: ２乗 is never read, 二乗 is.
      {"nijou", 5, "二乗 ", {"二乗"}, false},
      {"nizyou", 6, "二乗 ", {"二乗"}, false},
  };
  ExpectCompletions(cases);
}

struct StackLineCase {
  std::vector<Extended> pushed;  // bottom first
  std::size_t columns;
  std::string line;
};

TEST(StackLine, ShowsTheTopFirstWithinTheColumns) {
  std::vector<Extended> twelve;
  for (int i = 1; i <= 12; ++i)
    twelve.push_back(i);
  const std::vector<StackLineCase> cases = {
      {{}, 80, "[]"},
      {{7}, 80, "[7]"},
      {{1, 2.5L}, 5, "[2.5 …]"},
      {{1, 2}, 5, "[2 1]"},  // exactly full: the last value needs no room for "…"
      {{1, 2}, 4, "[2 …]"},
      {{123456}, 3, "[123456]"},  // the top is shown whatever the width
      {twelve, 20, "[12 11 10 9 8 7 …]"},
      {twelve, 80, "[12 11 10 9 8 7 6 5 4 3 2 1]"},
  };
  for (const StackLineCase& c : cases) {
    ClearStack();
    for (const Extended v : c.pushed)
      PushValue(v);
    EXPECT_EQ(StackLine(StackTexts(), c.columns), c.line) << c.columns;
  }
  ClearStack();
}

}  // namespace
}  // namespace zanvel::cli
