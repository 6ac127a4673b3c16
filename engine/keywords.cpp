// The keyword table, first-match dispatch and ExecuteOperation.
#include "engine/keywords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/internal/evaluate.h"
#include "engine/internal/keywords.h"

#include "engine/arithmetic.h"
#include "engine/combinatorics.h"
#include "engine/operation.h"
#include "engine/powers.h"
#include "engine/romaji.h"
#include "engine/trig.h"
#include "platform/assert.h"
#include "platform/cp932.h"

namespace zanvel {

namespace {

// What an operation takes from the stack and gives back, shared by the words that name it.
struct OperationInfo {
  Operation operation;
  Takes takes;
  std::string_view name;     // English, for traces
  std::string_view formula;  // y is the value beneath, x the top
  std::string_view effect;   // Japanese, after what it takes
};

const OperationInfo kNothing{std::monostate{}, Takes::Nothing, "nothing", "", ""};
const OperationInfo kAddition{Add, Takes::TopTwo, "addition", "y + x", "その和を積む"};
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
const OperationInfo kRepeatedPermutations{RepeatedPermutation, Takes::TopTwo,
                                          "permutations with repetition", "y^x",
                                          "y 種類から重複を許して x 個並べる数を積む"};
const OperationInfo kCombinations{Combination, Takes::TopTwo, "combinations", "yCx",
                                  "y 個から x 個を選ぶ数を積む"};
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
const OperationInfo kClear{ClearAll, Takes::Clear, "clear the stack", "", "スタックを空にする"};
const OperationInfo kCommonLog{CommonLog, Takes::Top, "common logarithm", "log10 x",
                               "その常用対数を積む"};
const OperationInfo kLogarithm{Logarithm, Takes::TopTwo, "logarithm to a base", "log_x y",
                               "x を底とする y の対数を積む"};
const OperationInfo kTanh{HyperbolicTangent, Takes::Top, "hyperbolic tangent", "tanh x",
                          "その双曲線正接を積む"};
const OperationInfo kSum{SumOfStack, Takes::WholeStack, "sum of the stack", "合計",
                         "その合計を積む"};
const OperationInfo kNegate{Negate, Takes::Top, "sign change", "−x", "符号を変えて積む"};
const OperationInfo kDuplicate{DuplicateTop, Takes::Top, "duplicate the top", "x x",
                               "それを 2 回積む"};
const OperationInfo kDrop{Drop, Takes::Top, "drop the top", "", "それを捨てる"};
const OperationInfo kDegrees{DegreesToRadians, Takes::Top, "degrees to radians", "x × π ÷ 180",
                             "度をラジアンに直して積む"};

// One word of the vocabulary: its operation, and what readers of it are told.
struct Row {
  std::string_view keyword;  // UTF-8
  const OperationInfo& operation;
  std::string_view reading;  // hiragana of the keyword's own characters
  std::string_view endings;  // kana that usually follow it, space-separated
  std::string_view example;
  std::string_view answer;
};

// The vocabulary, one row per operation code in ascending order: the position is the code.
// Where one keyword begins another (平方 and 平方根, 乗 and 乗算 or 乗根, 自然対数 and
// 自然対数の底), the longer one has the lower code and so is found first.
const std::array<Row, kKeywordCount + 1> kVocabulary = {{
    {"", kNothing, "", "", "", ""},  // 0: does nothing
    {"たす", kAddition, "たす", "", "3 と 4 を たす", "7"},
    {"たし", kAddition, "たし", "て ます た", "3 と 4 を たして", "7"},
    {"加え", kAddition, "くわえ", "る て ます た", "3 に 4 を 加える", "7"},
    {"くわえ", kAddition, "くわえ", "る て ます た", "3 に 4 を くわえる", "7"},
    {"加算", kAddition, "かさん", "する して します した", "3 と 4 を 加算", "7"},
    {"ひく", kSubtraction, "ひく", "", "10 から 3 を ひく", "7"},
    {"ひき", kSubtraction, "ひき", "ます", "10 から 3 を ひきます", "7"},
    {"ひい", kSubtraction, "ひい", "て た", "10 から 3 を ひいて", "7"},
    {"引", kSubtraction, "ひ", "く いて いた きます き", "10 から 3 を 引く", "7"},
    {"減算", kSubtraction, "げんさん", "する して します した", "10 と 3 を 減算", "7"},
    {"かけ", kMultiplication, "かけ", "る て ます た", "6 に 7 を かける", "42"},
    {"掛", kMultiplication, "か", "ける けて けます けた け", "6 に 7 を 掛ける", "42"},
    {"乗算", kMultiplication, "じょうざん", "する して します した", "6 と 7 を 乗算", "42"},
    {"わる", kDivision, "わる", "", "8 を 2 で わる", "4"},
    {"わっ", kDivision, "わっ", "て た", "8 を 2 で わって", "4"},
    {"割", kDivision, "わ", "る って った ります り", "8 を 2 で 割る", "4"},
    {"除算", kDivision, "じょざん", "する して します した", "8 と 2 を 除算", "4"},
    {"絶対値", kAbsolute, "ぜったいち", "", "-7 の 絶対値", "7"},
    {"逆正接", kArcTangent, "ぎゃくせいせつ", "", "1 の 逆正接", "0.785398163397448"},
    {"余弦", kCosine, "よげん", "", "60 ° の 余弦", "0.5"},
    {"指数", kExponential, "しすう", "", "1 の 指数", "2.71828182845905"},
    {"小数部", kFraction, "しょうすうぶ", "", "2.75 の 小数部", "0.75"},
    {"正数部", kInteger, "せいすうぶ", "", "2.75 の 正数部", "2"},
    {"自然対数の底", kConstantE, "しぜんたいすうのてい", "", "自然対数の底", "2.71828182845905"},
    {"円周率", kConstantPi, "えんしゅうりつ", "", "円周率", "3.14159265358979"},
    {"正弦", kSine, "せいげん", "", "30 ° の 正弦", "0.5"},
    {"平方根", kSquareRoot, "へいほうこん", "", "2 の 平方根", "1.4142135623731"},
    // Never reached: "２" starts a number, and 乗 then raises to its power.
    {"２乗", kSquare, "にじょう", "", "3 の ２乗", "9"},
    {"自乗", kSquare, "じじょう", "", "3 の 自乗", "9"},
    {"二乗", kSquare, "にじょう", "", "3 の 二乗", "9"},
    {"平方", kSquare, "へいほう", "", "3 の 平方", "9"},
    {"乗根", kRoot, "じょうこん", "", "8 の 3 乗根", "2"},
    {"乗", kPower, "じょう", "", "2 の 3 乗", "8"},
    {"正接", kTangent, "せいせつ", "", "45 ° の 正接", "1"},
    {"正割", kSecant, "せいかつ", "", "60 ° の 正割", "2"},
    {"余割", kCosecant, "よかつ", "", "30 ° の 余割", "2"},
    {"余接", kCotangent, "よせつ", "", "45 ° の 余接", "1"},
    {"逆正弦", kArcSine, "ぎゃくせいげん", "", "0.5 の 逆正弦", "0.523598775598299"},
    {"逆余弦", kArcCosine, "ぎゃくよげん", "", "0.5 の 逆余弦", "1.0471975511966"},
    {"逆正割", kArcSecant, "ぎゃくせいかつ", "", "2 の 逆正割", "1.0471975511966"},
    {"逆余割", kArcCosecant, "ぎゃくよかつ", "", "2 の 逆余割", "0.523598775598299"},
    {"逆余接", kArcCotangent, "ぎゃくよせつ", "", "1 の 逆余接", "0.785398163397448"},
    {"双曲線正弦", kSinh, "そうきょくせんせいげん", "", "1 の 双曲線正弦", "1.1752011936438"},
    {"双曲線余弦", kCosh, "そうきょくせんよげん", "", "1 の 双曲線余弦", "1.54308063481524"},
    {"双曲線余接", kCoth, "そうきょくせんよせつ", "", "1 の 双曲線余接", "1.31303528549933"},
    {"双曲線正割", kSech, "そうきょくせんせいかつ", "", "1 の 双曲線正割", "0.648054273663885"},
    {"双曲線余割", kCsch, "そうきょくせんよかつ", "", "1 の 双曲線余割", "0.850918128239322"},
    {"逆双曲線正弦", kArsinh, "ぎゃくそうきょくせんせいげん", "", "1 の 逆双曲線正弦",
     "0.881373587019543"},
    {"逆双曲線余弦", kArcosh, "ぎゃくそうきょくせんよげん", "", "2 の 逆双曲線余弦",
     "1.31695789692482"},
    {"逆双曲線正接", kArtanh, "ぎゃくそうきょくせんせいせつ", "", "0.5 の 逆双曲線正接",
     "0.549306144334055"},
    {"逆双曲線正割", kArsech, "ぎゃくそうきょくせんせいかつ", "", "0.5 の 逆双曲線正割",
     "1.31695789692482"},
    {"逆双曲線余割", kArcsch, "ぎゃくそうきょくせんよかつ", "", "1 の 逆双曲線余割",
     "0.881373587019543"},
    {"逆双曲線余接", kArcoth, "ぎゃくそうきょくせんよせつ", "", "2 の 逆双曲線余接",
     "0.549306144334055"},
    {"順列", kPermutations, "じゅんれつ", "", "5 と 3 の 順列", "60"},
    {"重複順列", kRepeatedPermutations, "ちょうふくじゅんれつ", "", "5 と 3 の 重複順列", "125"},
    {"組み合わせ", kCombinations, "くみあわせ", "", "5 と 3 の 組み合わせ", "10"},
    {"組合せ", kCombinations, "くみあわせ", "", "10 と 3 の 組合せ", "120"},
    {"重複組み合わせ", kRepeatedCombinations, "ちょうふくくみあわせ", "",
     "3 と 2 の 重複組み合わせ", "6"},
    {"重複組合せ", kRepeatedCombinations, "ちょうふくくみあわせ", "", "3 と 2 の 重複組合せ", "6"},
    {"平均", kMean, "へいきん", "", "1 2 3 平均", "2"},
    {"階乗", kFactorial, "かいじょう", "", "5 の 階乗", "120"},
    {"逆数", kReciprocal, "ぎゃくすう", "", "4 の 逆数", "0.25"},
    {"自然対数", kNaturalLog, "しぜんたいすう", "", "10 の 自然対数", "2.30258509299405"},
    {"余剰", kRemainder, "よじょう", "", "7 と 3 の 余剰", "1"},
    {"余り", kRemainder, "あまり", "", "7 と 3 の 余り", "1"},
    {"あまり", kRemainder, "あまり", "", "17 と 5 の あまり", "2"},
    {"ご破算", kClear, "ごはさん", "", "1 2 ご破算 3", "3"},
    {"御破算", kClear, "ごはさん", "", "1 2 御破算 3", "3"},
    {"常用対数", kCommonLog, "じょうようたいすう", "", "100 の 常用対数", "2"},
    {"対数", kLogarithm, "たいすう", "", "8 と 2 の 対数", "3"},
    {"双曲線正接", kTanh, "そうきょくせんせいせつ", "", "1 の 双曲線正接", "0.761594155955765"},
    {"倍", kMultiplication, "ばい", "", "3 の 2 倍", "6"},
    {"合計", kSum, "ごうけい", "", "1 2 3 合計", "6"},
    {"符号反転", kNegate, "ふごうはんてん", "", "3 の 符号反転", "-3"},
    {"複写", kDuplicate, "ふくしゃ", "", "5 複写 かけ", "25"},
    {"破棄", kDrop, "はき", "", "1 2 破棄", "1"},
    {"和", kAddition, "わ", "", "2 と 3 の 和", "5"},
    {"差", kSubtraction, "さ", "", "2 と 3 の 差", "-1"},
    {"積", kMultiplication, "せき", "", "2 と 3 の 積", "6"},
    {"商", kDivision, "しょう", "", "6 と 3 の 商", "2"},
    {"足", kAddition, "た", "す して します した し", "3 と 4 を 足す", "7"},
    {"°", kDegrees, "ど", "", "180 °", "3.14159265358979"},
}};

// Every keyword is at least one two-byte character, so its first two bytes pick a bucket: the
// codes of the entries that begin with those bytes, in ascending order. The first equal entry
// of a bucket is therefore the first equal entry of the whole table.
unsigned FirstTwoBytes(std::string_view text) {
  ZANVEL_ASSERT(text.size() >= 2);
  return static_cast<unsigned char>(text[0]) * 256u + static_cast<unsigned char>(text[1]);
}

// The keywords in CP932 and their buckets: zero-initialised, so building them writes only what
// they hold (a 64 KiB clear would show in a short zanvel-calc run).
// Entry i is the keyword of code i (entry 0 is unused and empty).
std::array<std::string, kKeywordCount + 1> keywords;
// Bucket 0 stays empty; bucketOf gives 0 where no keyword begins with the two bytes.
std::vector<std::vector<std::uint8_t>> buckets;
std::array<std::uint8_t, 65536> bucketOf{};
std::array<bool, 256> firstByteOfSome{};  // whether some keyword begins with this byte

void Build() {
  buckets.assign(1, {});
  // All keywords through the converter at once, a line each: the converter's fixed cost per
  // call, paid once instead of 82 times.
  std::string lines;
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    lines += kVocabulary[code].keyword;
    lines += '\n';
  }
  const std::string converted = Utf8ToCp932(lines);
  std::string_view cp932Lines = converted;
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    const std::size_t end = cp932Lines.find('\n');
    keywords[code] = cp932Lines.substr(0, end);
    cp932Lines.remove_prefix(end + 1);
    const unsigned key = FirstTwoBytes(keywords[code]);
    ZANVEL_ASSERT(key >= 0x8000);  // MayStartKeyword answers ASCII without the table
    firstByteOfSome[key >> 8] = true;
    if (bucketOf[key] == 0) {
      bucketOf[key] = static_cast<std::uint8_t>(buckets.size());
      buckets.emplace_back();
    }
    buckets[bucketOf[key]].push_back(static_cast<std::uint8_t>(code));
  }
}

// Built on first use, so that no client has a start-up step to forget; afterwards one guard
// test per look-up.
void EnsureBuilt() {
  static const bool built = (Build(), true);
  (void)built;
}

}  // namespace

std::string_view KeywordUtf8(OperationCode code) {
  return kVocabulary.at(code).keyword;
}

std::string_view OperationName(OperationCode code) {
  return kVocabulary.at(code).operation.name;
}

WordInfo Word(OperationCode code) {
  const Row& row = kVocabulary.at(code);
  return {row.keyword,         row.reading,           row.endings,
          row.operation.name,  row.operation.formula, row.operation.effect,
          row.operation.takes, row.example,           row.answer};
}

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
    case Takes::Clear:
      break;
  }
  return std::string(takes) + std::string(word.effect);
}

std::vector<WordForm> WordForms(OperationCode code) {
  const WordInfo word = Word(code);
  std::vector<WordForm> forms;
  const auto add = [&](std::string_view ending) {
    std::string reading = std::string(word.reading) + std::string(ending);
    std::string romaji = HiraganaToRomaji(reading);
    forms.push_back(
        {std::string(word.keyword) + std::string(ending), std::move(reading), std::move(romaji)});
  };
  add("");
  std::string_view endings = word.endings;
  while (!endings.empty()) {
    const std::size_t space = endings.find(' ');
    add(endings.substr(0, space));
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
  EnsureBuilt();
}

const std::string& KeywordCp932(OperationCode code) {
  EnsureBuilt();
  return keywords.at(code);
}

OperationCode FindKeyword(std::string_view text) {
  if (text.size() < 2) return 0;
  EnsureBuilt();
  const std::uint8_t bucket = bucketOf[FirstTwoBytes(text)];
  if (bucket == 0) return 0;
  for (const std::uint8_t code : buckets[bucket]) {
    if (text.starts_with(keywords[code])) return code;
  }
  return 0;
}

bool MayStartKeyword(std::string_view text) {
  // Every keyword begins with a CP932 lead byte, so ASCII text is answered without the table:
  // it is built when the first other byte is met, and a text of ASCII alone never builds it.
  if (text.empty() || static_cast<unsigned char>(text[0]) < 0x80) return false;
  EnsureBuilt();
  if (!firstByteOfSome[static_cast<unsigned char>(text[0])]) return false;
  return text.size() >= 2 && bucketOf[FirstTwoBytes(text)] != 0;
}

OperationCode FindKeywordByScan(std::string_view text) {
  EnsureBuilt();
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    if (text.starts_with(keywords[code])) return code;
  }
  return 0;
}

bool MatchKeyword(std::string_view& text, OperationCode& code) {
  code = FindKeyword(text);
  if (code == 0) return false;
  text.remove_prefix(keywords[code].size());
  ExecuteOperation(code);
  return true;
}

void ExecuteOperation(OperationCode code) {
  if (code < 0 || code > kKeywordCount) return;
  RunOperation(kVocabulary[code].operation.operation);
}

}  // namespace zanvel
