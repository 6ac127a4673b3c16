// The keyword table, first-match dispatch and ExecuteOperation.
#include "engine/keywords.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/generated/keywords_cp932.h"
#include "engine/internal/evaluate.h"
#include "engine/internal/keywords.h"

#include "engine/arithmetic.h"
#include "engine/combinatorics.h"
#include "engine/operation.h"
#include "engine/powers.h"
#include "engine/romaji.h"
#include "engine/trig.h"

namespace zanvel {

namespace {

// What an operation takes from the stack and gives back, shared by the words that name it.
struct OperationInfo {
  // kNothing holds std::monostate here, so code 0 has no function to call; every other entry names
  // the engine function that does the work.
  Operation operation;
  // Describes only: ExecuteOperation hands on `operation` alone, so a wrong value here would
  // change the wording of WordDescription and not the calculation. Keep it in step with what the
  // function pops.
  Takes takes;
  std::string_view name;     // English, for traces
  std::string_view formula;  // y is the value beneath, x the top
  // Has to read on from the phrase WordDescription puts in front of it, as in "2 つの値を取り出し、" +
  // "その和を積む".
  std::string_view effect;   // Japanese, after what it takes
};

const OperationInfo kNothing{std::monostate{}, Takes::Nothing, "nothing", "", ""};
const OperationInfo kAddition{Add, Takes::TopTwo, "addition", "y + x", "その和を積む"};
// The order of the operands matters here: in "10 から 3 を ひく" 10 is pushed first, so y = 10, x = 3
// and the result is 7.
const OperationInfo kSubtraction{Subtract, Takes::TopTwo, "subtraction", "y − x",
                                 "その差 y − x を積む"};
const OperationInfo kMultiplication{Multiply, Takes::TopTwo, "multiplication", "y × x",
                                    "その積を積む"};
const OperationInfo kDivision{Divide, Takes::TopTwo, "division", "y ÷ x", "その商 y ÷ x を積む"};
const OperationInfo kAbsolute{AbsoluteValue, Takes::Top, "absolute value", "|x|",
                              "その絶対値を積む"};
const OperationInfo kArcTangent{ArcTangent, Takes::Top, "arctangent", "arctan x",
                                "その逆正接を積む"};
const OperationInfo kCosine{Cosine, Takes::Top, "cosine", "cos x", "その余弦を積む"};
const OperationInfo kExponential{Exponential, Takes::Top, "exponential", "e^x", "e の x 乗を積む"};
// With the integer part cut towards zero, -2.75 gives -2.75 − (-2) = -0.75, not 0.25.
const OperationInfo kFraction{FractionalPart, Takes::Top, "fractional part", "x − Int(x)",
                              "その小数部（x と同じ符号）を積む"};
const OperationInfo kInteger{IntegerPart, Takes::Top, "integer part", "Int(x)",
                             "0 の方向へ切り捨てた整数部を積む"};
const OperationInfo kConstantE{ConstantE, Takes::Nothing, "constant e", "e",
                               "自然対数の底 e を積む"};
const OperationInfo kConstantPi{ConstantPi, Takes::Nothing, "constant pi", "π", "円周率 π を積む"};
const OperationInfo kSine{Sine, Takes::Top, "sine", "sin x", "その正弦を積む"};
const OperationInfo kSquareRoot{SquareRoot, Takes::Top, "square root", "√x", "その平方根を積む"};
const OperationInfo kSquare{Square, Takes::Top, "square", "x × x", "その 2 乗を積む"};
// The degree of the root is on top: "8 の 3 乗根" has y = 8 and x = 3, so 8^(1/3) = 2.
const OperationInfo kRoot{Root, Takes::TopTwo, "root", "y^(1/x)", "y の x 乗根を積む"};
const OperationInfo kPower{Power, Takes::TopTwo, "power", "y^x", "y の x 乗を積む"};
const OperationInfo kTangent{Tangent, Takes::Top, "tangent", "tan x", "その正接を積む"};
const OperationInfo kSecant{Secant, Takes::Top, "secant", "1 ÷ cos x", "その正割を積む"};
const OperationInfo kCosecant{Cosecant, Takes::Top, "cosecant", "1 ÷ sin x", "その余割を積む"};
const OperationInfo kCotangent{Cotangent, Takes::Top, "cotangent", "cos x ÷ sin x",
                               "その余接を積む"};
const OperationInfo kArcSine{ArcSine, Takes::Top, "inverse sine", "arcsin x", "その逆正弦を積む"};
const OperationInfo kArcCosine{ArcCosine, Takes::Top, "inverse cosine", "arccos x",
                               "その逆余弦を積む"};
const OperationInfo kArcSecant{ArcSecant, Takes::Top, "inverse secant", "arcsec x",
                               "その逆正割を積む"};
const OperationInfo kArcCosecant{ArcCosecant, Takes::Top, "inverse cosecant", "arccsc x",
                                 "その逆余割を積む"};
const OperationInfo kArcCotangent{ArcCotangent, Takes::Top, "inverse cotangent", "arccot x",
                                  "その逆余接を積む"};
const OperationInfo kSinh{HyperbolicSine, Takes::Top, "hyperbolic sine", "sinh x",
                          "その双曲線正弦を積む"};
const OperationInfo kCosh{HyperbolicCosine, Takes::Top, "hyperbolic cosine", "cosh x",
                          "その双曲線余弦を積む"};
const OperationInfo kCoth{HyperbolicCotangent, Takes::Top, "hyperbolic cotangent", "1 ÷ tanh x",
                          "その双曲線余接を積む"};
const OperationInfo kSech{HyperbolicSecant, Takes::Top, "hyperbolic secant", "1 ÷ cosh x",
                          "その双曲線正割を積む"};
const OperationInfo kCsch{HyperbolicCosecant, Takes::Top, "hyperbolic cosecant", "1 ÷ sinh x",
                          "その双曲線余割を積む"};
const OperationInfo kArsinh{InverseHyperbolicSine, Takes::Top, "inverse hyperbolic sine",
                            "arsinh x", "その逆双曲線正弦を積む"};
const OperationInfo kArcosh{InverseHyperbolicCosine, Takes::Top, "inverse hyperbolic cosine",
                            "arcosh x", "その逆双曲線余弦を積む"};
const OperationInfo kArtanh{InverseHyperbolicTangent, Takes::Top, "inverse hyperbolic tangent",
                            "artanh x", "その逆双曲線正接を積む"};
const OperationInfo kArsech{InverseHyperbolicSecant, Takes::Top, "inverse hyperbolic secant",
                            "arsech x", "その逆双曲線正割を積む"};
const OperationInfo kArcsch{InverseHyperbolicCosecant, Takes::Top, "inverse hyperbolic cosecant",
                            "arcsch x", "その逆双曲線余割を積む"};
const OperationInfo kArcoth{InverseHyperbolicCotangent, Takes::Top, "inverse hyperbolic cotangent",
                            "arcoth x", "その逆双曲線余接を積む"};
const OperationInfo kPermutations{Permutation, Takes::TopTwo, "permutations", "yPx",
                                  "y 個から x 個を選んで並べる数を積む"};
// The formula is the one of kPower, but the function and the wording are its own: 5 kinds in 3
// places give 5^3 = 125.
const OperationInfo kRepeatedPermutations{RepeatedPermutation, Takes::TopTwo,
                                          "permutations with repetition", "y^x",
                                          "y 種類から重複を許して x 個並べる数を積む"};
const OperationInfo kCombinations{Combination, Takes::TopTwo, "combinations", "yCx",
                                  "y 個から x 個を選ぶ数を積む"};
// yHx equals (y + x − 1)Cx: for 3 kinds and 2 picks that is 4C2 = 6, the answer in the vocabulary.
const OperationInfo kRepeatedCombinations{RepeatedCombination, Takes::TopTwo,
                                          "combinations with repetition", "yHx",
                                          "y 種類から重複を許して x 個選ぶ数を積む"};
const OperationInfo kMean{MeanOfStack, Takes::WholeStack, "mean of the stack", "平均",
                          "その平均を積む"};
const OperationInfo kFactorial{Factorial, Takes::Top, "factorial", "x!", "その階乗を積む"};
const OperationInfo kReciprocal{Reciprocal, Takes::Top, "reciprocal", "1 ÷ x", "その逆数を積む"};
const OperationInfo kNaturalLog{NaturalLog, Takes::Top, "natural logarithm", "ln x",
                                "その自然対数を積む"};
const OperationInfo kRemainder{IntRemainder, Takes::TopTwo, "remainder", "y mod x",
                               "y を x で割った余りを積む"};
// Takes::Clear adds no phrase about taken values, so this effect is a whole sentence by itself.
const OperationInfo kClear{ClearAll, Takes::Clear, "clear the stack", "", "スタックを空にする"};
const OperationInfo kCommonLog{CommonLog, Takes::Top, "common logarithm", "log10 x",
                               "その常用対数を積む"};
// The base is the top value: "8 と 2 の 対数" has y = 8 and x = 2, and 2^3 = 8 gives 3.
const OperationInfo kLogarithm{Logarithm, Takes::TopTwo, "logarithm to a base", "log_x y",
                               "x を底とする y の対数を積む"};
const OperationInfo kTanh{HyperbolicTangent, Takes::Top, "hyperbolic tangent", "tanh x",
                          "その双曲線正接を積む"};
const OperationInfo kSum{SumOfStack, Takes::WholeStack, "sum of the stack", "合計",
                         "その合計を積む"};
const OperationInfo kNegate{Negate, Takes::Top, "sign change", "−x", "符号を変えて積む"};
// Takes one value and gives back two, so the stack grows by one: "5 複写 かけ" multiplies 5 by its
// copy, 25.
const OperationInfo kDuplicate{DuplicateTop, Takes::Top, "duplicate the top", "x x",
                               "それを 2 回積む"};
const OperationInfo kDrop{Drop, Takes::Top, "drop the top", "", "それを捨てる"};
// Written directly behind the number, it works before the trigonometric word does: in "60 ° の 余弦"
// the cosine is taken of 60 × π ÷ 180 = π/3, which gives 0.5.
const OperationInfo kDegrees{DegreesToRadians, Takes::Top, "degrees to radians", "x × π ÷ 180",
                             "度をラジアンに直して積む"};

// One word of the vocabulary: its operation, and what readers of it are told.
struct Row {
  // For codes 1 to 82 it must start with a two-byte CP932 character and hold no line break,
  // because Build joins the keywords with line breaks and splits them there again.
  std::string_view keyword;  // UTF-8
  // A reference, so synonyms share one object: たす, 加算, 和 and 足 all lead to kAddition, and an edit
  // there reaches every one of them.
  const OperationInfo& operation;
  // Leaves out the ending, since WordForms appends it: 引 is read ひ here, and the ending く makes it
  // ひく.
  std::string_view reading;  // hiragana of the keyword's own characters
  // WordForms splits this at single spaces; a leading or doubled space would add the bare keyword
  // a second time. Matching does not look at it: MatchKeyword removes the keyword only, so after
  // たし the て is still in the text.
  std::string_view endings;  // kana that usually follow it, space-separated
  // Example and answer are plain text that nothing here calculates; when an operation changes,
  // both have to be changed by hand in every row that uses it.
  std::string_view example;
  std::string_view answer;
};

// The vocabulary: row i is operation code i (its rows are in vocabulary.inc, which the build
// also reads to write the keywords in CP932).
#define ZANVEL_WORD(keyword, operation, reading, endings, example, answer) \
  {keyword, operation, reading, endings, example, answer},
const std::array<Row, kKeywordCount + 1> kVocabulary = {{
    {"", kNothing, "", "", "", ""},  // 0: does nothing
#include "engine/internal/vocabulary.inc"
}};
#undef ZANVEL_WORD

// The keywords in CP932, made from the vocabulary when the engine is built.
constexpr const std::string_view* kKeywords = generated::kKeywordsCp932;
static_assert(std::size(generated::kKeywordsCp932) == kKeywordCount + 1);

// Every keyword is at least one two-byte character, so its first two bytes pick a bucket: the
// codes of the entries that begin with those bytes, in ascending order. The first equal entry
// of a bucket is therefore the first equal entry of the whole table.
constexpr unsigned FirstTwoBytes(std::string_view text) {
  return static_cast<unsigned char>(text[0]) * 256u + static_cast<unsigned char>(text[1]);
}

// The buckets, made when the engine is compiled: constant data, nothing to build at run time.
struct Buckets {
  // Bucket b holds codes[start[b]] up to codes[start[b + 1]]; bucket 0 is empty, and
  // bucketOf gives 0 where no keyword begins with the two bytes.
  std::array<std::uint8_t, 65536> bucketOf{};
  std::array<std::uint8_t, kKeywordCount + 2> start{};
  std::array<std::uint8_t, kKeywordCount> codes{};
  std::array<bool, 256> firstByteOfSome{};  // whether some keyword begins with this byte
};

consteval Buckets MakeBuckets() {
  Buckets b;
  // The two-byte keys in the order their buckets are first met, then each bucket's codes.
  std::array<unsigned, kKeywordCount> keys{};
  unsigned count = 0;
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    // A keyword shorter than two bytes, or one that begins with an ASCII byte (MayStartKeyword
    // answers those without the table), stops the build here.
    if (kKeywords[code].size() < 2 || FirstTwoBytes(kKeywords[code]) < 0x8000) throw code;
    const unsigned key = FirstTwoBytes(kKeywords[code]);
    b.firstByteOfSome[key >> 8] = true;
    if (b.bucketOf[key] == 0) {
      keys[count++] = key;
      b.bucketOf[key] = static_cast<std::uint8_t>(count);
    }
  }
  unsigned filled = 0;
  for (unsigned bucket = 1; bucket <= count; ++bucket) {
    b.start[bucket] = static_cast<std::uint8_t>(filled);
    for (OperationCode code = 1; code <= kKeywordCount; ++code) {
      if (FirstTwoBytes(kKeywords[code]) == keys[bucket - 1])
        b.codes[filled++] = static_cast<std::uint8_t>(code);
    }
  }
  for (unsigned bucket = count + 1; bucket < b.start.size(); ++bucket)
    b.start[bucket] = static_cast<std::uint8_t>(filled);
  return b;
}

constexpr Buckets kBuckets = MakeBuckets();

}  // namespace

// Reads the constant table only and so never triggers Build. A code outside 0 to 82 throws
// std::out_of_range; code 0 gives an empty text.
std::string_view KeywordUtf8(OperationCode code) {
  return kVocabulary.at(code).keyword;
}

std::string_view OperationName(OperationCode code) {
  return kVocabulary.at(code).operation.name;
}

// The values are matched to the members of WordInfo by position. Neighbouring ones are all string
// views, so two that were swapped would still compile; change the order here only together with
// the struct.
WordInfo Word(OperationCode code) {
  const Row& row = kVocabulary.at(code);
  return {row.keyword,         row.reading,           row.endings,
          row.operation.name,  row.operation.formula, row.operation.effect,
          row.operation.takes, row.example,           row.answer};
}

// Joins a phrase chosen by `takes` and the operation's effect: 引 gives "2 つの値を取り出し、" + "その差 y − x
// を積む".
std::string WordDescription(OperationCode code) {
  const WordInfo word = Word(code);
  std::string_view takes;
  switch (word.takes) {
    case Takes::Nothing:
      takes = "何も取り出さず、";
      break;
    case Takes::Top:
      takes = "1 つの値を取り出し、";
      break;
    case Takes::TopTwo:
      takes = "2 つの値を取り出し、";
      break;
    case Takes::WholeStack:
      takes = "スタックの値をすべて取り出し、";
      break;
    // No phrase, since the effect of ご破算 already says everything: "スタックを空にする".
    case Takes::Clear:
      break;
  }
  return std::string(takes) + std::string(word.effect);
}

// Gives the bare keyword first and then one form per ending, so the list is never empty. 引 with
// its five endings yields six forms: 引, 引く, 引いて, 引いた, 引きます and 引き.
std::vector<WordForm> WordForms(OperationCode code) {
  const WordInfo word = Word(code);
  std::vector<WordForm> forms;
  const auto add = [&](std::string_view ending) {
    std::string reading = std::string(word.reading) + std::string(ending);
    // Converted from stem and ending together, and before the next statement moves `reading` away.
    std::string romaji = HiraganaToRomaji(reading);
    forms.push_back(
        {std::string(word.keyword) + std::string(ending), std::move(reading), std::move(romaji)});
  };
  add("");
  std::string_view endings = word.endings;
  while (!endings.empty()) {
    const std::size_t space = endings.find(' ');
    add(endings.substr(0, space));
    // Behind the last ending there is no space, and npos + 1 would wrap round to 0: nothing would
    // be removed and the loop would not end. Removing the whole rest finishes it.
    endings.remove_prefix(space == std::string_view::npos ? endings.size() : space + 1);
  }
  return forms;
}

bool KeywordIsRead(OperationCode code) {
  return code != 0 && !IsNumberStart(KeywordCp932(code));
}

OperationCode ReadKeyword(OperationCode code) {
  if (code == 0 || KeywordIsRead(code)) return code;
  const Row& row = kVocabulary.at(code);
  for (OperationCode other = 1; other <= kKeywordCount; ++other) {
    const Row& candidate = kVocabulary[other];
    if (KeywordIsRead(other) && candidate.reading == row.reading &&
        &candidate.operation == &row.operation) {
      return other;
    }
  }
  return code;
}

void FillKeywordTable() {
  // The table is constant data, made when the engine is built: there is nothing left to fill.
}

std::string_view KeywordCp932(OperationCode code) {
  if (code < 0 || code > kKeywordCount) throw std::out_of_range("no keyword has this code");
  return kKeywords[code];
}

OperationCode FindKeyword(std::string_view text) {
  if (text.size() < 2) return 0;
  const std::uint8_t bucket = kBuckets.bucketOf[FirstTwoBytes(text)];
  for (unsigned i = kBuckets.start[bucket]; i < kBuckets.start[bucket + 1u]; ++i) {
    const std::uint8_t code = kBuckets.codes[i];
    if (text.starts_with(kKeywords[code])) return code;
  }
  return 0;
}

bool MayStartKeyword(std::string_view text) {
  // Every keyword begins with a CP932 lead byte, so ASCII text is answered without the table:
  // it is built when the first other byte is met, and a text of ASCII alone never builds it.
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x80) return false;
  if (!kBuckets.firstByteOfSome[static_cast<unsigned char>(text[0])]) return false;
  return text.size() >= 2 && kBuckets.bucketOf[FirstTwoBytes(text)] != 0;
}

OperationCode FindKeywordByScan(std::string_view text) {
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    if (text.starts_with(kKeywords[code])) return code;
  }
  return 0;
}

bool MatchKeyword(std::string_view& text, OperationCode& code) {
  code = FindKeyword(text);
  if (code == 0) return false;
  text.remove_prefix(kKeywords[code].size());
  ExecuteOperation(code);
  return true;
}

void ExecuteOperation(OperationCode code) {
  // Ignores an unknown code quietly, where the look-ups above throw, and keeps the unchecked index
  // below within the table. Code 0 passes and hands RunOperation the std::monostate of kNothing.
  if (code < 0 || code > kKeywordCount) return;
  RunOperation(kVocabulary[code].operation.operation);
}

}  // namespace zanvel
