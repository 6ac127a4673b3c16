// The keyword table and its dispatch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/internal/keywords.h"
#include "engine/stack.h"
#include "platform/cp932.h"
#include "tests/support.h"

namespace zanvel {
namespace {

using namespace test;

// CP932 byte length of each entry, codes 1 to 82.
constexpr int kBytes[kKeywordCount + 1] = {
    0, 4,  4,  4,  6,  4,  4,  4,  4,  2,  4,  4,  2, 4, 4,  4, 2,  4,  6, 6, 4,
    4, 6,  6,  12, 6,  4,  6,  4,  4,  4,  4,  4,  2, 4, 4,  4, 4,  6,  6, 6, 6,
    6, 10, 10, 10, 10, 10, 12, 12, 12, 12, 12, 12, 4, 8, 10, 6, 14, 10, 4, 4, 4,
    8, 4,  4,  6,  6,  6,  8,  4,  10, 2,  4,  8,  4, 4, 2,  2, 2,  2,  2, 2};

class KeywordTableTest : public EngineTest {};

// ctest runs every test in a process of its own, so here nothing has looked a keyword up yet
// and nobody has asked for the table: the lookup builds itself on first use.
TEST(KeywordLookup, AFreshProcessFindsKeywordsWithoutASetUpStep) {
  const CalculationResult r = CalculationRun({Utf8ToCp932("3 と 4 を たす 2 倍 6 を ひく")});
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.answer, "8");
  ClearStack();
}

TEST_F(KeywordTableTest, EveryEntryHasItsByteLength) {
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    EXPECT_EQ(static_cast<int>(KeywordCp932(code).size()), kBytes[code])
        << code << " " << KeywordUtf8(code);
  }
  EXPECT_TRUE(KeywordCp932(0).empty());
}

// The table is made when the engine is built; it must be what converting the vocabulary's
// keywords now gives, entry for entry.
TEST_F(KeywordTableTest, TheBuiltTableIsTheVocabularyConverted) {
  for (OperationCode code = 0; code <= kKeywordCount; ++code)
    EXPECT_EQ(KeywordCp932(code), Utf8ToCp932(KeywordUtf8(code)))
        << code << " " << KeywordUtf8(code);
}

TEST_F(KeywordTableTest, SpotChecksOfTheBytes) {
  EXPECT_EQ(KeywordCp932(1), "\x82\xBD\x82\xB7");   // たす
  EXPECT_EQ(KeywordCp932(28), "\x82\x51\x8F\xE6");  // ２乗
  EXPECT_EQ(KeywordCp932(82), "\x81\x8B");          // °
}

// The first-byte dispatch must choose what the plain scan over 1 to 82 chooses, for every
// keyword, every prefix of one, and every keyword followed by other characters.
TEST_F(KeywordTableTest, DispatchAgreesWithThePlainScan) {
  const std::vector<std::string> tails = {"",
                                          "x",
                                          "\x82\xC4",          // て
                                          "\x8D\xAA",          // 根
                                          "\x8E\x5A",          // 算
                                          "\x82\xCC\x92\xEA",  // の底
                                          "\x81\x8B",          // °
                                          "\x82",              // a lone lead byte
                                          std::string("\0", 1)};
  std::vector<std::string> texts;
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    const std::string k(KeywordCp932(code));
    for (std::size_t n = 0; n <= k.size(); ++n)
      texts.push_back(k.substr(0, n));
    for (const std::string& tail : tails)
      texts.push_back(k + tail);
    for (OperationCode other = 1; other <= kKeywordCount; ++other) {
      texts.push_back(k + std::string(KeywordCp932(other)));
    }
  }
  for (const std::string& text : texts) {
    ASSERT_EQ(FindKeyword(text), FindKeywordByScan(text)) << text;
  }
  EXPECT_EQ(FindKeyword(KeywordCp932(1)), 1);
}

TEST_F(KeywordTableTest, LongerKeywordsWinTheirOverlaps) {
  EXPECT_EQ(FindKeyword(KeywordCp932(27)), 27);  // 平方根, not 平方
  EXPECT_EQ(FindKeyword(KeywordCp932(31)), 31);  // 平方
  EXPECT_EQ(FindKeyword(KeywordCp932(13)), 13);  // 乗算, not 乗
  EXPECT_EQ(FindKeyword(KeywordCp932(32)), 32);  // 乗根
  EXPECT_EQ(FindKeyword(KeywordCp932(24)), 24);  // 自然対数の底, not 自然対数
  EXPECT_EQ(FindKeyword(KeywordCp932(63)), 63);
}

ZANVEL_SENTENCE_SUITE(WordTest)

INSTANTIATE_TEST_SUITE_P(
    Words, WordTest,
    ::testing::Values(SentenceCase{"StemFollowedByTe", "3 4 たして", "7", {"7"}},
                      SentenceCase{"Hiite", "10 3 ひいて", "7", {"7"}},
                      SentenceCase{"Hiite2", "10 3 引いて", "7", {"7"}},
                      SentenceCase{"Watte", "6 3 わって", "2", {"2"}},
                      SentenceCase{"Watte2", "6 3 割って", "2", {"2"}},
                      SentenceCase{"Kakete", "6 3 かけて", "18", {"18"}},
                      SentenceCase{"Heihou", "3 平方", "9", {"9"}},
                      SentenceCase{"Jousan", "3 4 乗算", "12", {"12"}},
                      SentenceCase{
                          "EBase", "自然対数の底", "2.71828182845905", {"2.71828182845905"}},
                      SentenceCase{"SecondPopFails", "5 たす", "", {}, {test::kStackEmpty}},
                      SentenceCase{"NoKeyword", "たこ", "", {}},
                      SentenceCase{"KeywordInLongerWord", "6 3 割合", "2", {"2"}},
                      SentenceCase{"AdditionInsideWord", "1 2 足りない", "3", {"3"}}),
    RowName);

TEST_F(KeywordTableTest, CodeZeroAndCodesOutsideTheTableDoNothing) {
  ExecuteOperation(0);
  ExecuteOperation(-1);
  ExecuteOperation(83);
  EXPECT_EQ(test::Calculate("").stack, std::vector<std::string>{});
}

}  // namespace
}  // namespace zanvel
