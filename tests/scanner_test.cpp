// The scanner's tokens: each kind, the order in which they are tried, and the runs of dropped
// characters.
#include "engine/scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/keywords.h"
#include "platform/cp932.h"

namespace zanvel {
namespace {

struct TokenCase {
  const char* name;
  const char* utf8;
  TokenKind kind;
  std::size_t size;
  Extended value = 0;
  bool malformed = false;
  OperationCode code = 0;
};

class NextTokenTest : public testing::TestWithParam<TokenCase> {};

TEST_P(NextTokenTest, Gives) {
  const TokenCase& c = GetParam();
  const std::string text = Utf8ToCp932(c.utf8);
  const Token token = NextToken(text);
  EXPECT_EQ(token.kind, c.kind);
  EXPECT_EQ(token.size, c.size);
  EXPECT_EQ(token.malformed, c.malformed);
  if (c.kind == TokenKind::Number && !c.malformed) {
    EXPECT_EQ(token.value, c.value);
  }
  EXPECT_EQ(token.code, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, NextTokenTest,
    testing::Values(TokenCase{"Comment", "{a}1", TokenKind::Comment, 3},
                    TokenCase{"UnclosedCommentTakesTheRest", "{3 4", TokenKind::Comment, 4},
                    TokenCase{"WideBraces", "｛a｝1", TokenKind::Comment, 5},
                    TokenCase{"MixedWidths", "{a｝1", TokenKind::Comment, 4},
                    TokenCase{"FirstCloseEndsIt", "{a{b}c}", TokenKind::Comment, 5},
                    TokenCase{"Number", "1.5E+2x", TokenKind::Number, 6, 150},
                    TokenCase{"WideNegative", "－３．５と", TokenKind::Number, 8, -3.5L},
                    TokenCase{"NoMarkerWithoutSign", "1E3", TokenKind::Number, 1, 1},
                    TokenCase{"LoneMinusIsMalformed", "- 5", TokenKind::Number, 1, 0, true},
                    TokenCase{"TwoPointsAreMalformed", "1.2.3", TokenKind::Number, 5, 0, true},
                    TokenCase{"NumberBeforeWord", "２乗", TokenKind::Number, 2, 2},
                    TokenCase{"LongerWordFirst", "平方根", TokenKind::Word, 6, 0, false, 27},
                    TokenCase{"ShorterWord", "平方", TokenKind::Word, 4, 0, false, 31},
                    TokenCase{"WordInsideALongerOne", "割合", TokenKind::Word, 2, 0, false, 16},
                    TokenCase{"BeginsLikeAWord", "たこ", TokenKind::Dropped, 2},
                    TokenCase{"Particle", "と", TokenKind::Dropped, 2},
                    TokenCase{"Plus", "+5", TokenKind::Dropped, 1},
                    TokenCase{"ClosingBrace", "}", TokenKind::Dropped, 1},
                    TokenCase{"LoneLeadByte", "\x82", TokenKind::Dropped, 1}),
    [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

// Every keyword the number reader does not take first is read as its own word (the quick
// paths for single bytes must not drop one).
TEST(NextToken, ReadsEveryKeywordAsItsWord) {
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    const std::string keyword = Utf8ToCp932(KeywordUtf8(code));
    const Token token = NextToken(keyword);
    if (!KeywordIsRead(code)) {
      EXPECT_EQ(token.kind, TokenKind::Number) << code;
      continue;
    }
    EXPECT_EQ(token.kind, TokenKind::Word) << code;
    EXPECT_EQ(token.code, code);
    EXPECT_EQ(token.size, keyword.size()) << code;
  }
}

// The quick paths that the first byte chooses give the token that the whole test gives, for
// every first and second byte: a new comment or number character whose first byte the table
// sends past the number and comment tests fails here.
TEST(NextToken, QuickPathsAgreeWithTheWholeTest) {
  for (unsigned first = 0; first < 0x100; ++first) {
    for (unsigned second = 0; second < 0x100; ++second) {
      const std::string text{static_cast<char>(first), static_cast<char>(second), '5'};
      const Token quick = NextToken(text);
      const Token whole = detail::OtherToken(text);
      ASSERT_EQ(quick.kind, whole.kind) << first << " " << second;
      ASSERT_EQ(quick.size, whole.size) << first << " " << second;
      ASSERT_EQ(quick.code, whole.code) << first << " " << second;
      ASSERT_EQ(quick.malformed, whole.malformed) << first << " " << second;
    }
  }
}

TEST(DroppedRun, TakesTheCharactersThatBeginNothing) {
  struct Case {
    const char* utf8;
    std::size_t most;
    std::size_t bytes;
  };
  for (const Case& c : {Case{"  と 1", 10, 5}, Case{"  と 1", 2, 2}, Case{"1 ", 10, 0},
                        Case{"たこ", 10, 0}, Case{"ab{c}", 10, 2}, Case{"xy－", 10, 2}}) {
    EXPECT_EQ(DroppedRun(Utf8ToCp932(c.utf8), c.most), c.bytes) << c.utf8 << " " << c.most;
  }
}

TEST(RestartsAfter, SpacesAndMarksThatNoNumberOrWordHolds) {
  for (const char* yes : {" ", "\t", "　", "「", "」", "！", "(", "?", "と", "*"}) {
    EXPECT_TRUE(RestartsAfter(Utf8ToCp932(yes))) << yes;
  }
  // In numbers (digits, points, commas, signs, exponent markers), in words, braces.
  for (const char* no : {"1", "１", ".", "。", "、", ",", "-", "－", "+", "＋", "E", "ｅ", "た",
                         "方", "乗", "{", "}", "｛", "｝"}) {
    EXPECT_FALSE(RestartsAfter(Utf8ToCp932(no))) << no;
  }
}

TEST(RestartsAfterByte, OnlyBytesThatAreNeverASecondByte) {
  for (unsigned b = 0; b < 0x100; ++b) {
    if (!RestartsAfterByte(static_cast<unsigned char>(b))) continue;
    EXPECT_LT(b, 0x40u) << b;
    EXPECT_TRUE(RestartsAfter(std::string(1, static_cast<char>(b)))) << b;
  }
  EXPECT_TRUE(RestartsAfterByte(' '));
  EXPECT_TRUE(RestartsAfterByte('\n'));
  EXPECT_FALSE(RestartsAfterByte('+'));
}

}  // namespace
}  // namespace zanvel
