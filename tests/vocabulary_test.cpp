// What the vocabulary tells its readers: readings, endings, descriptions and examples, held
// against what the engine does with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/keywords.h"
#include "engine/romaji.h"
#include "tests/support.h"

namespace zanvel {
namespace {

using test::Calculate;
using test::EngineTest;

class VocabularyTest : public EngineTest {};

bool IsHiragana(std::string_view utf8) {
  // Every hiragana is three UTF-8 bytes, E3 81 81 (U+3041) to E3 82 96 (U+3096).
  if (utf8.empty() || utf8.size() % 3 != 0) return false;
  for (std::size_t i = 0; i < utf8.size(); i += 3) {
    const unsigned code = (static_cast<unsigned char>(utf8[i]) << 16) |
                          (static_cast<unsigned char>(utf8[i + 1]) << 8) |
                          static_cast<unsigned char>(utf8[i + 2]);
    if (code < 0xE38181 || code > 0xE38296 || (code > 0xE381BF && code < 0xE38280)) return false;
  }
  return true;
}

TEST_F(VocabularyTest, EveryExampleGivesItsAnswer) {
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    const WordInfo word = Word(code);
    EXPECT_NE(word.example.find(word.keyword), std::string_view::npos) << word.keyword;
    const test::Outcome outcome = Calculate(std::string(word.example));
    EXPECT_EQ(outcome.answer, word.answer) << word.keyword << ": " << word.example;
    EXPECT_TRUE(outcome.messages.empty()) << word.example;
    EXPECT_FALSE(outcome.fault) << word.example;
  }
}

TEST_F(VocabularyTest, EveryWordHasAHiraganaReadingAndADescription) {
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    const WordInfo word = Word(code);
    EXPECT_TRUE(IsHiragana(word.reading)) << word.keyword << " " << word.reading;
    const std::string romaji = HiraganaToRomaji(word.reading);
    EXPECT_FALSE(romaji.empty());
    EXPECT_EQ(romaji.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos)
        << word.keyword << " " << romaji;
    EXPECT_FALSE(word.effect.empty()) << word.keyword;
    EXPECT_FALSE(word.name.empty()) << word.keyword;
    for (const WordForm& form : WordForms(code)) {
      EXPECT_TRUE(IsHiragana(form.reading)) << form.text;
    }
  }
  EXPECT_EQ(WordDescription(1), "2 つの値を取り出し、その和を積む");
  EXPECT_EQ(WordDescription(27), "1 つの値を取り出し、その平方根を積む");
  EXPECT_EQ(WordDescription(25), "何も取り出さず、円周率 π を積む");
  EXPECT_EQ(WordDescription(73), "スタックの値をすべて取り出し、その合計を積む");
  EXPECT_EQ(WordDescription(68), "スタックを空にする");
}

// What a word says it takes is what it pops: with one value too few it reports an empty stack,
// with enough it does not.
TEST_F(VocabularyTest, WhatAWordTakesIsWhatItPops) {
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    const WordInfo word = Word(code);
    int needed = 0;
    if (word.takes == Takes::Top) needed = 1;
    if (word.takes == Takes::TopTwo) needed = 2;
    std::string values;
    for (int n = 0; n < needed; ++n)
      values += "2 ";
    const std::string keyword(word.keyword == "２乗" ? "自乗" : word.keyword);
    const auto stackEmpty = [](const test::Outcome& o) {
      return !o.messages.empty() && o.messages.front() == test::kStackEmpty;
    };
    if (needed > 0) {
      EXPECT_TRUE(stackEmpty(Calculate(values.substr(2) + keyword))) << keyword;
    }
    EXPECT_FALSE(stackEmpty(Calculate(values + keyword))) << keyword;
  }
}

// Every written form of a verb does what the keyword alone does: no ending holds a keyword or
// a number of its own.
TEST_F(VocabularyTest, EveryFormDoesWhatItsKeywordDoes) {
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    const std::vector<WordForm> forms = WordForms(code);
    ASSERT_FALSE(forms.empty());
    EXPECT_EQ(forms.front().text, Word(code).keyword);
    const std::string expected = Calculate("7 2 " + forms.front().text).answer;
    for (const WordForm& form : forms) {
      EXPECT_EQ(Calculate("7 2 " + form.text).answer, expected) << form.text;
    }
  }
}

TEST(WordForms, KeywordThenEachEnding) {
  struct Case {
    OperationCode code;
    std::vector<std::string> texts;
    std::vector<std::string> romaji;
  };
  const std::vector<Case> cases = {
      {11,
       {"かけ", "かける", "かけて", "かけます", "かけた"},
       {"kake", "kakeru", "kakete", "kakemasu", "kaketa"}},
      {9,
       {"引", "引く", "引いて", "引いた", "引きます", "引き"},
       {"hi", "hiku", "hiite", "hiita", "hikimasu", "hiki"}},
      {15, {"わっ", "わって", "わった"}, {"wat", "watte", "watta"}},
      {1, {"たす"}, {"tasu"}},
      {27, {"平方根"}, {"heihoukon"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    std::vector<std::string> romaji;
    for (const WordForm& form : WordForms(c.code)) {
      texts.push_back(form.text);
      romaji.push_back(form.romaji);
    }
    EXPECT_EQ(texts, c.texts) << c.code;
    EXPECT_EQ(romaji, c.romaji) << c.code;
  }
}

TEST(HiraganaToRomaji, SpellsAsAnInputMethodIsTyped) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"へいほうこん", "heihoukon"},
      {"しぜんたいすうのてい", "shizentaisuunotei"},
      {"ちょうふくくみあわせ", "choufukukumiawase"},
      {"ぎゃくそうきょくせんせいかつ", "gyakusoukyokusenseikatsu"},
      {"じょうざん", "jouzan"},
      {"ぜったいち", "zettaichi"},
      {"ふくしゃ", "fukusha"},
      {"えんしゅうりつ", "enshuuritsu"},
      {"じゅんれつ", "junretsu"},
      {"かんい", "kanni"},   // ん before a vowel
      {"こんや", "konnya"},  // and before y
      {"こっち", "kocchi"},  // small tsu doubles the consonant after it
      {"わっ", "wat"},       // at the end
      {"を", "wo"},
      {"3 と 4", "3 to 4"},  // not hiragana: unchanged
      {"", ""},
  };
  for (const auto& [kana, romaji] : cases) {
    EXPECT_EQ(HiraganaToRomaji(kana), romaji) << kana;
  }
}

// The ways of typing the same kana share one key; different kana keep different keys.
TEST(RomajiKey, OneKeyForEachWayOfTypingTheSameKana) {
  const std::vector<std::vector<std::string>> same = {
      {"shisuu", "sisuu"},            // し
      {"tashite", "tasite"},          //
      {"chi", "ti"},                  // ち
      {"tsu", "tu"},                  // つ
      {"fugou", "hugou"},             // ふ
      {"jijou", "zizyou", "jijyou"},  // じ, じょ
      {"fukusha", "hukusya"},         // しゃ
      {"choufuku", "tyouhuku"},       // ちょ
      {"junretsu", "zyunretu"},       // じゅ
      {"kocchi", "kotchi", "kotti"},  // っち
      {"heihoukon", "heihoukonn"},    // ん at the end
      {"sennyo", "senyo"},            // ん before y
      {"zu", "du"},                   // ず and づ
      {"sakka", "sakka"},             // nothing to change
  };
  for (const std::vector<std::string>& spellings : same) {
    for (const std::string& spelling : spellings)
      EXPECT_EQ(RomajiKey(spelling), RomajiKey(spellings.front())) << spelling;
  }
  const std::vector<std::pair<std::string, std::string>> different = {
      {"sa", "sha"}, {"ta", "cha"}, {"su", "tsu"}, {"zo", "jo"}, {"ha", "fa"}, {"ka", "kka"},
  };
  for (const auto& [a, b] : different)
    EXPECT_NE(RomajiKey(a), RomajiKey(b)) << a << " " << b;
  EXPECT_EQ(RomajiKey("sh"), "sh");  // no syllable yet: as typed
  EXPECT_EQ(RomajiKey("3 to 4"), "3 to 4");
}

}  // namespace
}  // namespace zanvel
