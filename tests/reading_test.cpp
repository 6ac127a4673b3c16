// The sentence reader: what it finds in a text, the hints for what the loop drops unread, and
// that reading performs nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/internal/stack.h"
#include "engine/keywords.h"
#include "engine/reading.h"
#include "engine/stack.h"
#include "platform/cp932.h"
#include "platform/message.h"
#include "platform/numtext.h"
#include "tests/support.h"

namespace zanvel {
namespace {

// A reading in one line: each span as kind"text", with =value (or =malformed), #code, and the
// hint in parentheses.
std::string Render(const std::string& utf8) {
  // Spans hold byte offsets into the CP932 text, so every slice is cut from this converted copy
  // and not from the argument. A kana takes two bytes here and three in UTF-8, so the same offsets
  // would cut the argument in the wrong places.
  const std::string text = Utf8ToCp932(utf8);
  std::string out;
  for (const Span& s : ReadSentence(text)) {
    if (!out.empty()) out += ' ';
    out += SpanKindName(s.kind);
    // Begin and end are half-open: in "3 + 4" the plus is [2,3), and the slice is one byte long.
    // Slices go back to UTF-8 to match the expected literals.
    out += '"' + Cp932ToUtf8(text.substr(s.begin, s.end - s.begin)) + '"';
    // A number without a value is a malformed one: "1.2.3" renders as =malformed, while "3、4"
    // renders as =34.
    if (s.kind == SpanKind::Number) out += '=' + (s.value ? FloatToStr(*s.value) : "malformed");
    // The code tells apart forms of one verb that the text alone would leave open: "たす" is #1 and
    // "たし" is #2.
    if (s.kind == SpanKind::Word) out += '#' + std::to_string(s.code);
    // The hint is already UTF-8, so it is appended without conversion. An empty hint prints no
    // parentheses, so an expected reading without them also asserts that no hint was given.
    if (!s.hint.empty()) out += '(' + s.hint + ')';
  }
  return out;
}

// Both strings are UTF-8; Render does the conversion. The name becomes part of the test's name, so
// GoogleTest needs it unique within its suite and made of ASCII letters and digits.
struct ReadingCase {
  std::string name;
  std::string sentence;
  // Long readings are written as adjacent raw literals that the compiler joins. The space before a
  // closing )" is the separator between two spans, and dropping it makes the comparison fail.
  std::string reading;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadingCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ReadingCase& c, std::ostream* os) {
  *os << c.name << ": " << c.sentence;
}

// Both instantiations below, FirstTries and Sentences, run the one test body over their own cases.
class ReadingTest : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingTest, Reads) {
  // Comparing the whole line pins the order, boundaries, kinds, values, codes and hints of the
  // spans at once. An empty sentence must give no span, which renders as an empty string.
  EXPECT_EQ(Render(GetParam().sentence), GetParam().reading);
}

// The first tries of a new user: each gets its hint.
INSTANTIATE_TEST_SUITE_P(
    FirstTries, ReadingTest,
    ::testing::Values(
        ReadingCase{"AsciiPlus", "3 + 4",
                    R"(number"3"=3 quiet" " unread"+"(足し算は「たす」) quiet" " number"4"=4)"},
        ReadingCase{"Times", "3×4", R"(number"3"=3 unread"×"(掛け算は「かける」) number"4"=4)"},
        ReadingCase{"Asterisk", "3*4", R"(number"3"=3 unread"*"(掛け算は「かける」) number"4"=4)"},
        ReadingCase{"Slash", "1/2", R"(number"1"=1 unread"/"(割り算は「わる」) number"2"=2)"},
        ReadingCase{
            "Katakana", "3 と 4 を プラス",
            R"(number"3"=3 quiet" と " number"4"=4 quiet" を " unread"プラス"(足し算は「たす」))"},
        ReadingCase{"Root", "100 の ルート",
                    R"(number"100"=100 quiet" の " unread"ルート"(平方根は「平方根」))"},
        ReadingCase{
            "KanaOfKanjiWord", "5 の 2 じょう",
            R"(number"5"=5 quiet" の " number"2"=2 quiet" " unread"じょう"(「乗」と書きます))"},
        ReadingCase{"KanaAfterWord", "3 と 4 を 乗じる",
                    R"(number"3"=3 quiet" と " number"4"=4 quiet" を " word"乗"#33 )"
                    R"(unread"じる"(「乗」は累乗です。掛け算は「かける」))"},
        ReadingCase{"KanjiNumerals", "三 と 四 を たす",
                    R"(unread"三"(漢数字は読めません: 3 のように数字で) quiet" と " )"
                    R"(unread"四"(漢数字は読めません: 3 のように数字で) quiet" を " word"たす"#1)"},
        ReadingCase{
            "Romaji", "3 to 4 wo tasu",
            R"(number"3"=3 quiet" " unread"to"(「と」と書きます) quiet" " number"4"=4 )"
            R"(quiet" " unread"wo"(「を」と書きます) quiet" " unread"tasu"(「たす」と書きます))"},
        ReadingCase{"FullWidthRomaji", "ｔａｓｕ", R"(unread"ｔａｓｕ"(「たす」と書きます))"},
        ReadingCase{"RomajiOfKanjiWord", "2 heihoukon",
                    R"(number"2"=2 quiet" " unread"heihoukon"(「平方根」と書きます))"},
        ReadingCase{"RomajiWithEnding", "kakete", R"(unread"kakete"(「かけて」と書きます))"},
        // Kunrei and Nihon-shiki spellings and a final nn, as input methods take them.
        ReadingCase{"KunreiRomaji", "tasite", R"(unread"tasite"(「たして」と書きます))"},
        ReadingCase{"KunreiRomajiWithNn", "2 heihoukonn",
                    R"(number"2"=2 quiet" " unread"heihoukonn"(「平方根」と書きます))"},
        ReadingCase{"WholeKanaReading", "へいほうこん",
                    R"(unread"へいほうこん"(「平方根」と書きます))"},
        ReadingCase{"KatakanaOfKanaWord", "タス", R"(unread"タス"(「たす」と書きます))"},
        ReadingCase{"OneEditAway", "たあす", R"(unread"たあす"(「たす」のことですか))"},
        ReadingCase{"KanjiOneEditAway", "1 双曲線正玄",
                    R"(number"1"=1 quiet" " unread"双曲線正玄"(「双曲線正弦」のことですか))"},
        ReadingCase{"ParticleBeforeMisspelling", "4をたあす",
                    R"(number"4"=4 quiet"を" unread"たあす"(「たす」のことですか))"},
        ReadingCase{"GeneralKanaAfterWord", "足りない",
                    R"(word"足"#81 unread"りない"(「足」の後の「りない」は読みません))"},
        ReadingCase{"SignAlone", "3 - 4",
                    R"(number"3"=3 quiet" " number"-"=malformed(引き算は「ひく」。負の数は -3 )"
                    R"(のように数字を続けて) quiet" " number"4"=4)"},
        ReadingCase{"SignRightBehindNumber", "3-4",
                    R"(number"3"=3 number"-4"=-4(「-」は負の数の符号: 引き算は「ひく」))"},
        ReadingCase{"ExponentWithoutSign", "1E3",
                    R"(number"1"=1 unread"E"(指数は 1E+3 のように符号を付けて) number"3"=3)"},
        ReadingCase{"LongVowelMarkForMinus", "5ー3",
                    R"(number"5"=5 unread"ー"(引き算は「ひく」) number"3"=3)"},
        ReadingCase{"Equals", "3 と 4 を たす =",
                    R"(number"3"=3 quiet" と " number"4"=4 quiet" を " word"たす"#1 quiet" " )"
                    R"(unread"="(「=」は要りません: 答えはスタックの一番上))"}),
    [](const ::testing::TestParamInfo<ReadingCase>& info) { return info.param.name; });

// What a sentence normally holds is read, or quiet.
INSTANTIATE_TEST_SUITE_P(
    Sentences, ReadingTest,
    ::testing::Values(
        ReadingCase{"Particles", "3と4をたす",
                    R"(number"3"=3 quiet"と" number"4"=4 quiet"を" word"たす"#1)"},
        ReadingCase{"TwoParticles", "3 には 4", R"(number"3"=3 quiet" には " number"4"=4)"},
        ReadingCase{"VerbEnding", "かけて", R"(word"かけ"#11 quiet"て")"},
        ReadingCase{"KanjiVerbEnding", "引いて", R"(word"引"#9 quiet"いて")"},
        ReadingCase{"PoliteEnding", "たします", R"(word"たし"#2 quiet"ます")"},
        ReadingCase{"EndingThenParticle", "たしてから", R"(word"たし"#2 quiet"てから")"},
        ReadingCase{"PunctuationAndWideSpace", "「3」、（4）。　！？",
                    R"(quiet"「" number"3"=3 quiet"」、（" number"4"=4 quiet"）。　！？")"},
        ReadingCase{"AsciiPunctuation", "(3), '4'!?",
                    R"(quiet"(" number"3"=3 quiet"), '" number"4"=4 quiet"'!?")"},
        ReadingCase{"Comment", "{コメント} 5", R"(comment"{コメント}" quiet" " number"5"=5)"},
        ReadingCase{"UnclosedComment", "3 { 4 5", R"(number"3"=3 quiet" " comment"{ 4 5")"},
        ReadingCase{"CommentBehindComment", "{3}{4}5", R"(comment"{3}" comment"{4}" number"5"=5)"},
        ReadingCase{"KeywordInsideWord", "割合", R"(word"割"#16 unread"合")"},
        ReadingCase{"UnreadWithoutHintIsOneSpan", "答えは 3。",
                    R"(unread"答えは" quiet" " number"3。"=3)"},
        ReadingCase{"NumberAcrossComma", "3、4", R"(number"3、4"=34)"},
        ReadingCase{"MalformedNumber", "1.2.3", R"(number"1.2.3"=malformed)"},
        ReadingCase{"LongestKeywordFirst", "平方根 平方",
                    R"(word"平方根"#27 quiet" " word"平方"#31)"},
        ReadingCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<ReadingCase>& info) { return info.param.name; });

// Collects the hints in the order of the text and keeps repeats: "三 と 四 を たす" gives the same hint
// twice, once for each numeral. Spans without a hint leave no entry, so an empty list means the
// reader had nothing to say.
std::vector<std::string> Hints(const std::string& utf8) {
  std::vector<std::string> hints;
  for (const Span& s : ReadSentence(Utf8ToCp932(utf8))) {
    if (!s.hint.empty()) hints.push_back(s.hint);
  }
  return hints;
}

TEST(ReadingHints, StayQuietOnTheVocabularysExamples) {
  // Operation codes start at 1 and kKeywordCount is itself a valid code, hence the inclusive
  // bound.
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    const std::string example(Word(code).example);
    for (const Span& s : ReadSentence(Utf8ToCp932(example))) {
      // Stricter than the tests that go through Hints: unread text fails here even when it carries
      // no hint, so a vocabulary example may hold only words, numbers, comments and quiet text.
      EXPECT_NE(s.kind, SpanKind::Unread) << example;
      EXPECT_EQ(s.hint, "") << example;
    }
  }
}

// Each help sentence is looked up by its exact text. One that is not in the map must give no hint,
// so a new help example about dropped text needs an entry here, with its hints in reading order.
TEST(ReadingHints, StayQuietOnTheHelpFilesExamples) {
  // The examples that are about what the loop drops, and what they are told.
  const std::map<std::string, std::vector<std::string>> aboutDroppedText = {
      {"1E3", {"指数は 1E+3 のように符号を付けて"}},
      {"- 5", {"引き算は「ひく」。負の数は -3 のように数字を続けて"}},
      {"3 + 4", {"足し算は「たす」"}},
      {"3 と 4 を 乗じる", {"「乗」は累乗です。掛け算は「かける」"}},
      {"三 と 四 を たす",
       {"漢数字は読めません: 3 のように数字で", "漢数字は読めません: 3 のように数字で"}},
  };
  const std::vector<std::string> sentences = test::HelpSentences(ZANVEL_HELP_FILE);
  // Keeps the loop from passing on an empty or nearly empty list, as when the examples are no
  // longer found in the help file.
  ASSERT_GT(sentences.size(), 80u);
  for (const std::string& sentence : sentences) {
    const auto about = aboutDroppedText.find(sentence);
    EXPECT_EQ(Hints(sentence),
              about == aboutDroppedText.end() ? std::vector<std::string>{} : about->second)
        << sentence;
  }
}

TEST(ReadingHints, StayQuietOnOrdinarySentences) {
  // From the README, the engine's tests and the fuzz seeds: sentences as people write them.
  for (const char* sentence : {"3 と 4 を たす",
                               "10 から 3 を 引く",
                               "6 を 3 で割る",
                               "2 と 3 の 商",
                               "3 の 2 倍",
                               "１２３ と ４５６ の 和",
                               "1 2 3 合計",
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
                               "1,5 １，５ 1、2、3 5, 3、 4 たす",
                               "1E+2 1e+2 １Ｅ＋２ 2.5E-1 2.5ｅ－1 1E+２",
                               "3 と 4 を たして、5 を かけます。",
                               "「2 の 3 乗」は？",
                               "8 を 2 で わって 3 を かけた"}) {
    // Only hints are checked, so a sentence passes here even if part of it is unread, provided the
    // reader gives no advice about it.
    EXPECT_EQ(Hints(sentence), std::vector<std::string>{}) << sentence;
  }
}

// Sets up state that a calculation would disturb (one value on the stack, a clear error flag, a
// counter of messages), reads sentences that would fail, and then checks that all three are as
// they were.
TEST(Reading, PerformsNothing) {
  ClearStack();
  // With a single known value, a number pushed by mistake would change the size, and a word that
  // took its operand would change the size or the top.
  PushValue(5);
  ClearErrorFlag();
  int shown = 0;
  // The sink counts messages for the rest of the test. It holds a reference to shown, which is
  // therefore declared first and outlives it.
  const ScopedMessageSink sink([&](std::string_view) { ++shown; });
  // Each of these fails or faults when it is calculated.
  for (const char* sentence : {"たす", "5 0 割る", "- 5", "1E+5000", "-1 の 平方根", "平均",
                               "1E+3000 と 1E+3000 を かける", "0 の 逆数"}) {
    const std::vector<Span> spans = ReadSentence(Utf8ToCp932(sentence));
    // Shows that the sentence was really read; a reader that returned nothing would pass the
    // checks below without proving anything.
    EXPECT_FALSE(spans.empty()) << sentence;
  }
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(ErrorFlagSet());
  // An assertion, not an expectation, so that the top is read only when exactly one value is
  // there.
  ASSERT_EQ(StackValues().size(), 1u);
  EXPECT_EQ(StackTopValue(), 5);
  ClearStack();
}

TEST(Reading, ReadsOnAfterAMalformedNumber) {
  // The loop stops there; the reading goes on, so that the rest can be shown too.
  EXPECT_EQ(Render("- たす"),
            R"(number"-"=malformed(引き算は「ひく」。負の数は -3 のように数字を続けて) )"
            R"(quiet" " word"たす"#1)");
}

TEST(Reading, LoneLeadByteAtTheEndIsUnread) {
  // The literal is already CP932 and is passed unconverted. 0x82 is the first byte of a two-byte
  // character whose second byte is absent, so it must come out as a span of one byte that does not
  // reach past the end: number [0,1), quiet [1,2), unread [2,3).
  const std::vector<Span> spans = ReadSentence("7 \x82");
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[2].kind, SpanKind::Unread);
  EXPECT_EQ(spans[2].begin, 2u);
  EXPECT_EQ(spans[2].end, 3u);
}

// Runs of a megabyte must merge into single spans, and must gain no hint however long they grow.
TEST(Reading, LongRunsAreOneSpan) {
  const std::string spaces(1 << 20, ' ');
  std::string kana;
  // Half as many characters as there are spaces, at two bytes each, makes both strings 1048576
  // bytes long.
  for (int i = 0; i < 1 << 19; ++i)
    kana += "\x82\xA0";  // あ
  for (const std::string& text : {spaces, kana, spaces + kana}) {
    const std::vector<Span> spans = ReadSentence(text);
    std::size_t covered = 0;
    for (const Span& s : spans) {
      // Each span must begin where the one before ended. With the final check against the size,
      // this shows that no byte is skipped or covered twice.
      EXPECT_EQ(s.begin, covered);
      EXPECT_EQ(s.hint, "");
      covered = s.end;
    }
    EXPECT_EQ(covered, text.size());
    // Two is what the joined text needs, one quiet span and one unread. A span for each character
    // would give 524288 for the kana alone.
    EXPECT_LE(spans.size(), 2u);
  }
}

// What a character tells a reader that starts in the middle: braces of both widths open and
// close comments; quiet spaces and marks that no number or word holds restart the reading;
// kana (which grow into pieces), number marks and symbols of no class do not.
TEST(CharacterRoleOf, BracesAndRestartPoints) {
  // Each row is one character and the three answers expected for it, in the order opens, closes,
  // restarts. No row sets more than one of them.
  struct Case {
    const char* utf8;
    bool opens, closes, restarts;
  };
  for (const Case& c : {Case{"{", true, false, false}, Case{"｛", true, false, false},
                        Case{"}", false, true, false}, Case{"｝", false, true, false},
                        Case{" ", false, false, true}, Case{"　", false, false, true},
                        Case{"「", false, false, true}, Case{"！", false, false, true},
                        Case{"(", false, false, true}, Case{"、", false, false, false},
                        Case{"。", false, false, false}, Case{"と", false, false, false},
                        Case{"*", false, false, false}, Case{"－", false, false, false},
                        Case{"乗", false, false, false}, Case{"3", false, false, false}}) {
    // The role is not the same answer as the scanner's RestartsAfter, which accepts "と" and "*".
    // Here both must be refused, because a reader starting behind a kana could cut an unread piece
    // such as "たあす" in two.
    const CharacterRole role = RoleOf(Utf8ToCp932(c.utf8));
    EXPECT_EQ(role.opensComment, c.opens) << c.utf8;
    EXPECT_EQ(role.closesComment, c.closes) << c.utf8;
    EXPECT_EQ(role.restarts, c.restarts) << c.utf8;
  }
}

}  // namespace
}  // namespace zanvel
