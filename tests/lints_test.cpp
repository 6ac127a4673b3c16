// Warnings about sentences: a table of the first tries of someone who has not read the manual,
// each with the answer meant. Every try whose answer differs from it must be warned about,
// with the warning that explains it; every try read as meant must raise nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/keywords.h"
#include "engine/lints.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "platform/cp932.h"
#include "tests/first_tries.h"
#include "tests/support.h"

namespace zanvel {
namespace {

struct Try {
  Try(std::string s, std::string m, std::string w = {}, std::string b = {}, bool wrong = false)
      : sentence(std::move(s)),
        meant(std::move(m)),
        warning(std::move(w)),
        before(std::move(b)),
        wrongSet(wrong) {}
  std::string sentence;   // UTF-8; "\n" separates the lines of a file
  std::string meant;      // the answer the writer expects, as the answer box shows it
  std::string warning;    // the first warning's kind (LintKindName); empty: none
  std::string before;     // a line of the same session calculated first
  bool wrongSet = false;  // the CP932 bytes read again as UTF-8 (a Shift_JIS file, UTF-8 locale)
};

void PrintTo(const Try& t, std::ostream* os) {
  *os << t.before << (t.before.empty() ? "" : " / ") << t.sentence;
}

struct Joined {
  std::string text;  // CP932
  LintContext context;
};

Joined Join(const Try& t) {
  Joined j;
  std::string cp932 = Utf8ToCp932(t.sentence);
  if (t.wrongSet) cp932 = Utf8ToCp932(cp932);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = cp932.find('\n', start);
    if (!j.text.empty() || start > 0) j.context.lineStarts.push_back(j.text.size());
    j.text += cp932.substr(start, end - start);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!j.context.lineStarts.empty() && j.context.lineStarts.front() == 0) {
    j.context.lineStarts.erase(j.context.lineStarts.begin());
  }
  return j;
}

std::string Describe(const std::vector<Warning>& warnings) {
  std::string s;
  for (const Warning& w : warnings) {
    s += std::string(LintKindName(w.kind)) + " [" + std::to_string(w.begin) + "," +
         std::to_string(w.end) + ") " + w.text + " / " + w.hint + "\n";
  }
  return s;
}

class FirstTry : public ::testing::TestWithParam<Try> {};

TEST_P(FirstTry, WarnedExactlyWhenTheAnswerIsNotTheOneMeant) {
  const Try& t = GetParam();
  Joined j = Join(t);
  RunOptions options;
  if (!t.before.empty()) {
    RunCalculation(Utf8ToCp932(t.before));
    j.context.stackDepth = StackValues().size();
    options.start = RunStart::CurrentStack;
  }
  const RunOutcome outcome = RunCalculation(j.text, options);
  const std::vector<Warning> warnings = FindWarnings(j.text, j.context);
  if (t.warning.empty()) {
    EXPECT_EQ(outcome.answer, t.meant);
    EXPECT_TRUE(warnings.empty()) << Describe(warnings);
  } else {
    EXPECT_NE(outcome.answer, t.meant) << "the try is read as meant: it needs no warning";
    ASSERT_FALSE(warnings.empty()) << "answer " << outcome.answer;
    EXPECT_EQ(LintKindName(warnings.front().kind), t.warning) << Describe(warnings);
    for (const Warning& w : warnings) {
      EXPECT_FALSE(w.text.empty());
      EXPECT_LT(w.begin, w.end);
      EXPECT_LE(w.end, j.text.size());
    }
  }
}

// The table of tries, tests/first_tries.txt.
std::vector<Try> LoadTries() {
  std::vector<Try> tries;
  for (const test::FirstTryRow& r :
       test::LoadFirstTries(ZANVEL_SOURCE_DIR "/tests/first_tries.txt"))
    tries.emplace_back(r.sentence, r.meant, r.warning, r.before, r.wrongSet);
  return tries;
}

INSTANTIATE_TEST_SUITE_P(Table, FirstTry, ::testing::ValuesIn(LoadTries()));

// The table is found where the tests look for it.
TEST(FirstTries, TableIsRead) {
  EXPECT_FALSE(LoadTries().empty());
}

// What each warning suggests: the sentence to write instead, where the intent is clear.
TEST(Lints, SuggestTheSentenceToWrite) {
  const struct {
    const char* sentence;
    const char* hint;
  } cases[] = {
      {"5 たす 2", "「5 と 2 を たす」と書きます"},
      {"6 かける 7", "「6 に 7 を かける」と書きます"},
      {"2 乗 3", "「2 の 3 乗」と書きます"},
      {"10-3", "「10 から 3 を ひく」と書きます"},
      {"5!", "「5 の 階乗」と書きます"},
      {"3・4", "「3 と 4 を かける」と書きます"},
      {"3、4、5 の 合計", "「3 4 5」のように空白で区切ります"},
      {"1000 の 3割", "「1000 の 0.3 倍」と書きます"},
      {"5 を 3 から ひく", "「3 から 5 を ひく」と書きます"},
      {"2 で 8 を 割る", "「8 を 2 で 割る」と書きます"},
      {"200 の 10%", "百分率は「100 で わる」: 200 に 10 を かけて 100 で わる"},
      {"8 の 立方根", "立方根は「3 乗根」: 8 の 3 乗根"},
      {"30度の正弦", "角度は「°」: 30 ° の 正弦"},
      {"3 と 4 を ﾀｽ", "「たす」と書きます"},
      {"ﾌﾟﾗｽ", "足し算は「たす」"},
      {"さんびゃく", "かなの数は読めません: 3 のように数字で"},
  };
  for (const auto& c : cases) {
    const std::vector<Warning> w = FindWarnings(Utf8ToCp932(c.sentence));
    ASSERT_FALSE(w.empty()) << c.sentence;
    EXPECT_EQ(w.front().hint, c.hint) << c.sentence << "\n" << Describe(w);
  }
}

// A text that lost many characters in its conversion gets one hint about the character set.
TEST(Lints, ManyLostCharactersPointToTheCharacterSet) {
  const std::string misread = Utf8ToCp932(Utf8ToCp932("10 から 3 を ひく"));
  const std::vector<Warning> w = FindWarnings(misread);
  const auto encoding = std::count_if(
      w.begin(), w.end(), [](const Warning& x) { return x.kind == LintKind::Encoding; });
  EXPECT_EQ(encoding, 1) << Describe(w);
  // Two lost characters are no such sign.
  const std::vector<Warning> few = FindWarnings(Utf8ToCp932("3 ✕ 4 ✕ 5"));
  EXPECT_EQ(std::count_if(few.begin(), few.end(),
                          [](const Warning& x) { return x.kind == LintKind::Encoding; }),
            0)
      << Describe(few);
}

// With the conversion's report, the lost characters are those it lost, quoted as they were,
// wherever they stand; a "?" written in the text is no lost character.
TEST(Lints, LostCharactersAsTheConversionReportsThem) {
  const struct {
    const char* utf8;
    std::vector<std::string> lost;  // the warnings' originals, in order
    bool encoding;
  } cases[] = {
      {"3 ✕ 4", {"✕"}, false},
      {"3 と 4 を たすと✕", {"✕"}, false},  // at the end of a sentence, where "?" is a mark
      {"3 と 4 を たすと?", {}, false},
      {"1 ? 2 たす", {}, false},
      {"3 ✕✕ 4", {"✕✕"}, false},
      {"{ ✕ } 3", {}, false},  // in a comment: it changes nothing
      {"2² と 3² と 4² を たす", {"²", "²", "²"}, true},
  };
  for (const auto& c : cases) {
    std::vector<LostCharacter> lost;
    const std::string cp932 = Utf8ToCp932(c.utf8, lost);
    LintContext context;
    context.lost = &lost;
    std::vector<std::string> originals;
    bool encoding = false;
    for (const Warning& w : FindWarnings(cp932, context)) {
      if (w.kind == LintKind::LostCharacter) originals.push_back(w.original);
      encoding = encoding || w.kind == LintKind::Encoding;
    }
    EXPECT_EQ(originals, c.lost) << c.utf8;
    EXPECT_EQ(encoding, c.encoding) << c.utf8;
  }
}

// The kinds of the warnings about a UTF-8 sentence, in order.
std::vector<std::string> Kinds(const std::string& utf8) {
  std::vector<std::string> kinds;
  for (const Warning& w : FindWarnings(Utf8ToCp932(utf8)))
    kinds.emplace_back(LintKindName(w.kind));
  return kinds;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// No false alarms: the sentences the documentation and the test suites hold as written right
// raise nothing; the few that show what is read otherwise raise what they are about.
TEST(Lints, NoneOnTheExamplesOfTheHelpFileTheManualAndTheVocabulary) {
  const std::map<std::string, std::vector<std::string>> aboutMisreading = {
      {"1E3", {"unread"}},
      {"- 5", {"minus-after-number"}},
      {"3 + 4", {"unread"}},
      {"3 と 4 を 乗じる", {"unread"}},
      {"三 と 四 を たす", {"unread", "unread"}},
      {"三 to 四 wo tasu", {"unread", "unread", "unread", "unread", "unread"}},
      {"3、4 たす", {"list-comma"}},
      {"3 { 4 5", {"unclosed-comment"}},
      {"10-3", {"minus-after-number"}},
  };
  std::vector<std::string> sentences = test::HelpSentences(ZANVEL_HELP_FILE);
  ASSERT_GT(sentences.size(), 80u);
  // The -e texts of the README and the manual pages.
  // (A plain search: std::regex trips GCC 12's maybe-uninitialized warning in sanitizer builds.)
  for (const char* file : {"/README.md", "/dist/man/zanvel-calc.1.scd.in",
                           "/dist/man/zanvel-calc.ja.1.scd.in", "/dist/man/zanvel.1.scd.in"}) {
    const std::string text = Slurp(std::string(ZANVEL_SOURCE_DIR) + file);
    const std::string_view opening = "-e '";
    for (std::size_t at = text.find(opening); at != std::string::npos;
         at = text.find(opening, at)) {
      at += opening.size();
      const std::size_t end = text.find('\'', at);
      if (end == std::string::npos) break;
      sentences.push_back(text.substr(at, end - at));
      at = end + 1;
    }
  }
  for (OperationCode code = 1; code <= kKeywordCount; ++code)
    sentences.emplace_back(Word(code).example);
  for (const std::string& sentence : sentences) {
    const auto about = aboutMisreading.find(sentence);
    EXPECT_EQ(Kinds(sentence),
              about == aboutMisreading.end() ? std::vector<std::string>{} : about->second)
        << sentence;
  }
}

TEST(Lints, NoneOnTheSentencesOfTheTestSuites) {
  // As the engine's and the reader's tables write them to be read right.
  for (const char* sentence : {"3 と 4 を たす",
                               "10 から 3 を ひく",
                               "6 に 7 を かける",
                               "8 を 2 で わる",
                               "2 の 3 乗",
                               "8 の 3 乗根",
                               "30 ° の 正弦",
                               "5 の 階乗",
                               "1 2 3 合計",
                               "1 2 3 平均",
                               "7 と 3 の 余り",
                               "3 4 たして",
                               "10 3 ひく",
                               "2 3 かけ",
                               "100 4 わる",
                               "-7 の 絶対値",
                               "2.5E-1 と 1 を たす",
                               "-3。5",
                               "1E+2",
                               "5 複写 かけ",
                               "1 2 破棄",
                               "1 2 ご破算 3",
                               "{ 注 } 3 と 4 を たす",
                               "３ ２乗",
                               "2 の 3 乗 と 4 を たす",
                               "3、 4 たす",
                               "5,",
                               "5.",
                               "6 を 3 で割る",
                               "2 と 3 の 商",
                               "3 の 2 倍",
                               "１２３ と ４５６ の 和",
                               "180 °",
                               "{コメント} 5 複写 かけ",
                               "3 4 たして 5 たし 6 加え 7 くわえ 8 加算",
                               "10 3 ひく 2 ひき 1 ひいて 1 引いて 1 減算",
                               "2 3 かけ 4 掛け 5 乗算 6 倍",
                               "100 4 わる 5 わって 2 割る 1 除算",
                               "30 ° 正弦 60 ° 余弦 45 ° 正接 0.5 逆正接",
                               "5 と 3 の 順列 5 3 重複順列",
                               "7 と 3 の 余り 6 3 余剰 3 7 あまり",
                               "5 複写 かけ 1 2 破棄 1 2 ご破算 3 御破算",
                               "１２３ と －３．５ と 1２3 と -3。5",
                               "1E+2 1e+2 １Ｅ＋２ 2.5E-1 2.5ｅ－1 1E+２",
                               "3 と 4 を たして、5 を かけます。",
                               "「2 の 3 乗」は？",
                               "8 を 2 で わって 3 を かけた"}) {
    EXPECT_EQ(Kinds(sentence), std::vector<std::string>{}) << sentence;
  }
}

// A warning never changes a result: random sentences run with and without their warnings
// found in between give the same outcome, field by field, and the same stack.
TEST(Lints, FindingWarningsChangesNoResult) {
  const std::vector<std::string> tokens = test::SentenceTokens();
  std::mt19937 random(31);
  std::uniform_int_distribution<int> depth(0, 3);
  for (int n = 0; n < 20000; ++n) {
    const std::string text = test::RandomSentence(random, tokens);
    SCOPED_TRACE(Cp932ToUtf8(text));
    const RunOutcome plain = RunCalculation(text);
    const std::vector<std::string> stack = StackTexts(-1, ValueNotation::Bits);
    LintContext context;
    context.stackDepth = static_cast<std::size_t>(depth(random));
    for (std::size_t at = 0; at < text.size(); at += 7)
      context.lineStarts.push_back(at);
    const std::vector<Warning> warnings = FindWarnings(text, context);
    EXPECT_EQ(StackTexts(-1, ValueNotation::Bits), stack);  // finding them touched no stack
    for (const Warning& w : warnings) {
      EXPECT_LT(w.begin, w.end);
      EXPECT_LE(w.end, text.size());
      EXPECT_FALSE(w.text.empty());
    }
    const RunOutcome warned = RunCalculation(text);
    EXPECT_EQ(warned.answer, plain.answer);
    EXPECT_EQ(warned.messages, plain.messages);
    EXPECT_EQ(warned.fault, plain.fault);
    EXPECT_EQ(warned.stopped, plain.stopped);
    EXPECT_EQ(warned.failed, plain.failed);
    EXPECT_EQ(warned.consumed, plain.consumed);
    if (!plain.fault) {
      EXPECT_EQ(StackTexts(-1, ValueNotation::Bits), stack);
    }
  }
}

}  // namespace
}  // namespace zanvel
