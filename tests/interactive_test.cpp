// The interactive zanvel-calc's completion and display: what Tab offers, and the stack line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/interactive.h"
#include "engine/keywords.h"
#include "engine/stack.h"

namespace zanvel::cli {
namespace {

struct CompletionCase {
  std::string before;
  std::size_t replaced;
  std::vector<std::string_view> keywords;
  bool byReading;
};

TEST(CompleteKeyword, OffersTheWordsThatTheEndOfTheLineBegins) {
  const std::vector<CompletionCase> cases = {
      {"平", 3, {"平方根", "平方", "平均"}, false},
      {"4 の 平方", 6, {"平方根", "平方"}, false},
      {"3と4をた", 3, {"たす", "たし"}, false},  // nothing starts with をた
      {"1 逆双曲線正", 15, {"逆双曲線正弦", "逆双曲線正接", "逆双曲線正割"}, false},
      {"5 重複組み合わ", 18, {"重複組み合わせ"}, false},
      {"重複組み合わせ", 21, {"重複組み合わせ"}, false},  // the longest keyword whole
      {"2 3 ２", 3, {"２乗"}, false},
      {"heihoukon", 9, {"平方根"}, true},
      {"9 の HeiHou", 6, {"平方根", "平方"}, true},
      {"kumiawase", 9, {"組み合わせ", "組合せ"}, true},
      {"3 と 4 を ", 0, {}, false},
      {"2 xyz", 3, {}, true},
      {"", 0, {}, false},
  };
  for (const CompletionCase& c : cases) {
    const Completion got = CompleteKeyword(c.before);
    EXPECT_EQ(got.keywords, c.keywords) << c.before;
    if (!c.keywords.empty()) {
      EXPECT_EQ(got.replaced, c.replaced) << c.before;
    }
    EXPECT_EQ(got.byReading, c.byReading) << c.before;
  }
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
    EXPECT_EQ(StackLine(StackValues(), c.columns), c.line) << c.columns;
  }
  ClearStack();
}

}  // namespace
}  // namespace zanvel::cli
