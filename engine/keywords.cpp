// The keyword table, first-match dispatch and ExecuteOperation.
#include "engine/keywords.h"

#include <cstdint>
#include <vector>

#include "engine/arithmetic.h"
#include "engine/combinatorics.h"
#include "engine/operation.h"
#include "engine/powers.h"
#include "engine/trig.h"
#include "platform/cp932.h"

namespace zanvel {

std::array<std::string, kKeywordCount + 1> KeywordTable;

namespace {

struct Word {
  std::string_view keyword;  // UTF-8
  Operation operation;
};

// The vocabulary, one row per operation code in ascending order: the position is the code.
// Where one keyword begins another (平方 and 平方根, 乗 and 乗算 or 乗根, 自然対数 and
// 自然対数の底), the longer one has the lower code and so is found first.
const std::array<Word, kKeywordCount + 1> kVocabulary = {{
    {"", std::monostate{}},         // 0: does nothing
    {"たす", Add},                  // 1
    {"たし", Add},                  // 2
    {"加え", Add},                  // 3
    {"くわえ", Add},                // 4
    {"加算", Add},                  // 5
    {"ひく", Subtract},             // 6
    {"ひき", Subtract},             // 7
    {"ひい", Subtract},             // 8
    {"引", Subtract},               // 9
    {"減算", Subtract},             // 10
    {"かけ", Multiply},             // 11
    {"掛", Multiply},               // 12
    {"乗算", Multiply},             // 13
    {"わる", Divide},               // 14
    {"わっ", Divide},               // 15
    {"割", Divide},                 // 16
    {"除算", Divide},               // 17
    {"絶対値", AbsoluteValue},      // 18
    {"逆正接", ArcTangent},         // 19
    {"余弦", Cosine},               // 20
    {"指数", Exponential},          // 21
    {"小数部", FractionalPart},     // 22
    {"正数部", IntegerPart},        // 23
    {"自然対数の底", ConstantE},    // 24
    {"円周率", ConstantPi},         // 25
    {"正弦", Sine},                 // 26
    {"平方根", SquareRoot},         // 27
    {"２乗", Square},               // 28: never reached, "２" starts a number
    {"自乗", Square},               // 29
    {"二乗", Square},               // 30
    {"平方", Square},               // 31
    {"乗根", Root},                 // 32
    {"乗", Power},                  // 33
    {"正接", Tangent},              // 34
    {"正割", Secant},               // 35
    {"余割", Cosecant},             // 36
    {"余接", Cotangent},            // 37
    {"逆正弦", ArcSine},            // 38
    {"逆余弦", ArcCosine},          // 39
    {"逆正割", ArcSecant},          // 40
    {"逆余割", ArcCosecant},        // 41
    {"逆余接", ArcCotangent},       // 42
    {"双曲線正弦", HyperbolicSine},      // 43
    {"双曲線余弦", HyperbolicCosine},    // 44
    {"双曲線余接", HyperbolicCotangent},  // 45
    {"双曲線正割", HyperbolicSecant},    // 46
    {"双曲線余割", HyperbolicCosecant},  // 47
    {"逆双曲線正弦", InverseHyperbolicSine},  // 48
    {"逆双曲線余弦", InverseHyperbolicCosine},  // 49
    {"逆双曲線正接", InverseHyperbolicTangent},  // 50
    {"逆双曲線正割", InverseHyperbolicSecant},  // 51
    {"逆双曲線余割", InverseHyperbolicCosecant},  // 52
    {"逆双曲線余接", InverseHyperbolicCotangent},  // 53
    {"順列", PermutationCase},           // 54
    {"重複順列", RepeatedPermutationCase},  // 55
    {"組み合わせ", CombinationCase},     // 56
    {"組合せ", CombinationCase},         // 57
    {"重複組み合わせ", RepeatedCombinationCase},  // 58
    {"重複組合せ", RepeatedCombinationCase},  // 59
    {"平均", MeanOfStack},               // 60
    {"階乗", FactorialCase},             // 61
    {"逆数", Reciprocal},                // 62
    {"自然対数", NaturalLog},            // 63
    {"余剰", RemainderCase},             // 64
    {"余り", RemainderCase},             // 65
    {"あまり", RemainderCase},           // 66
    {"ご破算", ClearAll},                // 67
    {"御破算", ClearAll},                // 68
    {"常用対数", CommonLog},             // 69
    {"対数", Logarithm},                 // 70
    {"双曲線正接", HyperbolicTangent},   // 71
    {"倍", Multiply},                    // 72
    {"合計", SumOfStack},                // 73
    {"符号反転", Negate},                // 74
    {"複写", DuplicateTop},              // 75
    {"破棄", Drop},                      // 76
    {"和", Add},                         // 77
    {"差", Subtract},                    // 78
    {"積", Multiply},                    // 79
    {"商", Divide},                      // 80
    {"足", Add},                         // 81
    {"°", DegreesToRadians},             // 82
}};

// Every keyword is at least one two-byte character, so its first two bytes pick a bucket: the
// codes of the entries that begin with those bytes, in ascending order. The first equal entry
// of a bucket is therefore the first equal entry of the whole table.
std::vector<std::vector<std::uint8_t>> buckets;
std::array<std::uint8_t, 65536> bucketOf{};  // 0: no keyword begins with these two bytes

unsigned FirstTwoBytes(std::string_view text) {
  return static_cast<unsigned char>(text[0]) * 256u + static_cast<unsigned char>(text[1]);
}

bool EntryStarts(std::string_view text, OperationCode code) {
  const std::string& entry = KeywordTable[code];
  return !entry.empty() && text.starts_with(entry);
}

}  // namespace

std::string_view KeywordUtf8(OperationCode code) { return kVocabulary.at(code).keyword; }

void FillKeywordTable() {
  buckets.assign(1, {});  // bucket 0 stays empty
  bucketOf.fill(0);
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    KeywordTable[code] = Utf8ToCp932(kVocabulary[code].keyword);
    const unsigned key = FirstTwoBytes(KeywordTable[code]);
    if (bucketOf[key] == 0) {
      bucketOf[key] = static_cast<std::uint8_t>(buckets.size());
      buckets.emplace_back();
    }
    buckets[bucketOf[key]].push_back(static_cast<std::uint8_t>(code));
  }
}

OperationCode FindKeyword(std::string_view text) {
  if (text.size() < 2) return 0;
  const std::uint8_t bucket = bucketOf[FirstTwoBytes(text)];
  if (bucket == 0) return 0;
  for (const std::uint8_t code : buckets[bucket]) {
    if (text.starts_with(KeywordTable[code])) return code;
  }
  return 0;
}

OperationCode FindKeywordByScan(std::string_view text) {
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    if (EntryStarts(text, code)) return code;
  }
  return 0;
}

bool MatchKeyword(std::string_view& text) {
  const OperationCode code = FindKeyword(text);
  if (code == 0) return false;
  text.remove_prefix(KeywordTable[code].size());
  ExecuteOperation(code);
  return true;
}

void ExecuteOperation(OperationCode code) {
  if (code < 0 || code > kKeywordCount) return;
  RunOperation(kVocabulary[code].operation);
}

}  // namespace zanvel
