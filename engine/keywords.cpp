// The keyword table, first-match dispatch and ExecuteOperation.
#include "engine/keywords.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/internal/keywords.h"

#include "engine/arithmetic.h"
#include "engine/combinatorics.h"
#include "engine/operation.h"
#include "engine/powers.h"
#include "engine/trig.h"
#include "platform/assert.h"
#include "platform/cp932.h"

namespace zanvel {

namespace {

struct Word {
  std::string_view keyword;  // UTF-8
  Operation operation;
  std::string_view name;  // what the operation does, for traces
};

// The vocabulary, one row per operation code in ascending order: the position is the code.
// Where one keyword begins another (平方 and 平方根, 乗 and 乗算 or 乗根, 自然対数 and
// 自然対数の底), the longer one has the lower code and so is found first.
const std::array<Word, kKeywordCount + 1> kVocabulary = {{
    {"", std::monostate{}, "nothing"},                  // 0: does nothing
    {"たす", Add, "addition"},                          // 1
    {"たし", Add, "addition"},                          // 2
    {"加え", Add, "addition"},                          // 3
    {"くわえ", Add, "addition"},                        // 4
    {"加算", Add, "addition"},                          // 5
    {"ひく", Subtract, "subtraction"},                  // 6
    {"ひき", Subtract, "subtraction"},                  // 7
    {"ひい", Subtract, "subtraction"},                  // 8
    {"引", Subtract, "subtraction"},                    // 9
    {"減算", Subtract, "subtraction"},                  // 10
    {"かけ", Multiply, "multiplication"},               // 11
    {"掛", Multiply, "multiplication"},                 // 12
    {"乗算", Multiply, "multiplication"},               // 13
    {"わる", Divide, "division"},                       // 14
    {"わっ", Divide, "division"},                       // 15
    {"割", Divide, "division"},                         // 16
    {"除算", Divide, "division"},                       // 17
    {"絶対値", AbsoluteValue, "absolute value"},        // 18
    {"逆正接", ArcTangent, "arctangent"},               // 19
    {"余弦", Cosine, "cosine"},                         // 20
    {"指数", Exponential, "exponential"},               // 21
    {"小数部", FractionalPart, "fractional part"},      // 22
    {"正数部", IntegerPart, "integer part"},            // 23
    {"自然対数の底", ConstantE, "constant e"},          // 24
    {"円周率", ConstantPi, "constant pi"},              // 25
    {"正弦", Sine, "sine"},                             // 26
    {"平方根", SquareRoot, "square root"},              // 27
    {"２乗", Square, "square"},                         // 28: never reached, "２" starts a number
    {"自乗", Square, "square"},                         // 29
    {"二乗", Square, "square"},                         // 30
    {"平方", Square, "square"},                         // 31
    {"乗根", Root, "root"},                             // 32
    {"乗", Power, "power"},                             // 33
    {"正接", Tangent, "tangent"},                       // 34
    {"正割", Secant, "secant"},                         // 35
    {"余割", Cosecant, "cosecant"},                     // 36
    {"余接", Cotangent, "cotangent"},                   // 37
    {"逆正弦", ArcSine, "inverse sine"},                // 38
    {"逆余弦", ArcCosine, "inverse cosine"},            // 39
    {"逆正割", ArcSecant, "inverse secant"},            // 40
    {"逆余割", ArcCosecant, "inverse cosecant"},        // 41
    {"逆余接", ArcCotangent, "inverse cotangent"},      // 42
    {"双曲線正弦", HyperbolicSine, "hyperbolic sine"},  // 43
    {"双曲線余弦", HyperbolicCosine, "hyperbolic cosine"},                         // 44
    {"双曲線余接", HyperbolicCotangent, "hyperbolic cotangent"},                   // 45
    {"双曲線正割", HyperbolicSecant, "hyperbolic secant"},                         // 46
    {"双曲線余割", HyperbolicCosecant, "hyperbolic cosecant"},                     // 47
    {"逆双曲線正弦", InverseHyperbolicSine, "inverse hyperbolic sine"},            // 48
    {"逆双曲線余弦", InverseHyperbolicCosine, "inverse hyperbolic cosine"},        // 49
    {"逆双曲線正接", InverseHyperbolicTangent, "inverse hyperbolic tangent"},      // 50
    {"逆双曲線正割", InverseHyperbolicSecant, "inverse hyperbolic secant"},        // 51
    {"逆双曲線余割", InverseHyperbolicCosecant, "inverse hyperbolic cosecant"},    // 52
    {"逆双曲線余接", InverseHyperbolicCotangent, "inverse hyperbolic cotangent"},  // 53
    {"順列", Permutation, "permutations"},                                         // 54
    {"重複順列", RepeatedPermutation, "permutations with repetition"},             // 55
    {"組み合わせ", Combination, "combinations"},                                   // 56
    {"組合せ", Combination, "combinations"},                                       // 57
    {"重複組み合わせ", RepeatedCombination, "combinations with repetition"},       // 58
    {"重複組合せ", RepeatedCombination, "combinations with repetition"},           // 59
    {"平均", MeanOfStack, "mean of the stack"},                                    // 60
    {"階乗", Factorial, "factorial"},                                              // 61
    {"逆数", Reciprocal, "reciprocal"},                                            // 62
    {"自然対数", NaturalLog, "natural logarithm"},                                 // 63
    {"余剰", IntRemainder, "remainder"},                                           // 64
    {"余り", IntRemainder, "remainder"},                                           // 65
    {"あまり", IntRemainder, "remainder"},                                         // 66
    {"ご破算", ClearAll, "clear the stack"},                                       // 67
    {"御破算", ClearAll, "clear the stack"},                                       // 68
    {"常用対数", CommonLog, "common logarithm"},                                   // 69
    {"対数", Logarithm, "logarithm to a base"},                                    // 70
    {"双曲線正接", HyperbolicTangent, "hyperbolic tangent"},                       // 71
    {"倍", Multiply, "multiplication"},                                            // 72
    {"合計", SumOfStack, "sum of the stack"},                                      // 73
    {"符号反転", Negate, "sign change"},                                           // 74
    {"複写", DuplicateTop, "duplicate the top"},                                   // 75
    {"破棄", Drop, "drop the top"},                                                // 76
    {"和", Add, "addition"},                                                       // 77
    {"差", Subtract, "subtraction"},                                               // 78
    {"積", Multiply, "multiplication"},                                            // 79
    {"商", Divide, "division"},                                                    // 80
    {"足", Add, "addition"},                                                       // 81
    {"°", DegreesToRadians, "degrees to radians"},                                 // 82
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
  return kVocabulary.at(code).name;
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
  // Asked of every dropped character: the table is read without the first-use test.
  ZANVEL_ASSERT(!buckets.empty());
  if (text.empty() || !firstByteOfSome[static_cast<unsigned char>(text[0])]) return false;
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
  RunOperation(kVocabulary[code].operation);
}

}  // namespace zanvel
