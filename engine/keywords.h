// The keyword vocabulary: 82 operation words, with what readers of a sentence are told of each
// (help texts, traces, completion, word lists).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zanvel {

using OperationCode = int;  // 0 to 82; 0 does nothing
inline constexpr OperationCode kKeywordCount = 82;

// The keyword of code i as it stands in the source, in UTF-8 (for help texts and tests).
std::string_view KeywordUtf8(OperationCode code);

// What operation code i does, in English ("addition", "inverse sine"), for traces.
std::string_view OperationName(OperationCode code);

// What a word takes from the stack before it pushes its result.
enum class Takes {
  Nothing,     // a constant
  Top,         // x, the top value
  TopTwo,      // x, then y beneath it
  WholeStack,  // every value (sum and mean)
  Clear,       // empties the stack and pushes nothing
};

// One word of the vocabulary, in UTF-8.
struct WordInfo {
  std::string_view keyword;  // as the sentence writes it ("たし", "引", "平方根")
  std::string_view reading;  // hiragana of the keyword's own characters ("ひ" for 引)
  // Kana that usually follow the keyword in a sentence, space-separated ("て ます た" after
  // たし); empty for nouns.
  std::string_view endings;
  std::string_view name;     // what the operation does, in English ("addition")
  std::string_view formula;  // "y + x": x is the top value, y the one beneath; may be empty
  std::string_view effect;   // what it pushes, in Japanese ("その和を積む")
  Takes takes;
  std::string_view example;  // a sentence that uses the word
  std::string_view answer;   // the example's answer, as the answer box shows it
};

// Word i of the table, 0 to 82 (0 is the operation that does nothing).
WordInfo Word(OperationCode code);

// What a word does, in one Japanese sentence: what it takes and what it pushes
// (「2 つの値を取り出し、その和を積む」).
std::string WordDescription(OperationCode code);

// One way a word stands in a sentence: the keyword alone or with one of its endings.
struct WordForm {
  std::string text;     // UTF-8 ("かけて", "引いて")
  std::string reading;  // hiragana ("かけて", "ひいて")
  std::string romaji;   // as typed without an input method ("kakete", "hiite")
};

// The keyword alone first, then with each of its endings in the table's order.
std::vector<WordForm> WordForms(OperationCode code);

// Whether the evaluation ever reads the keyword as a word: one that begins as a number does
// (２乗) never is, since the number is read first.
bool KeywordIsRead(OperationCode code);

// The keyword that stands for `code` where a sentence is written: itself, or for one that is
// never read the first keyword of the same reading and operation that is (二乗 for ２乗).
OperationCode ReadKeyword(OperationCode code);

// The keyword table is constant data, made in CP932 when the engine is built; the window calls
// this as it is created, and it has nothing left to do.
void FillKeywordTable();

}  // namespace zanvel
