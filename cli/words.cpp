// The word list of --words and of the manual pages.
#include "cli/words.h"

#include <vector>

#include "engine/keywords.h"

namespace zanvel::cli {

namespace {

// scdoc takes * and _ as emphasis and \ as the escape.
std::string Scdoc(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '*' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The keyword (in bold in a manual page), then its reading and romaji, then the forms with
// their endings: "引  ひ (hi): 引く 引いて 引いた 引きます 引き".
std::string Heading(OperationCode code, bool scdoc) {
  const WordInfo word = Word(code);
  const std::vector<WordForm> forms = WordForms(code);
  std::string rest = "  " + std::string(word.reading) + " (" + forms.front().romaji + ")";
  for (std::size_t i = 1; i < forms.size(); ++i)
    rest += (i == 1 ? ": " : " ") + forms[i].text;
  if (!scdoc) return std::string(word.keyword) + rest;
  // Characters, not one-character strings, go in front of a string: GCC 12 at -O3 takes the
  // copy of such a literal for an overlap (-Wrestrict) where none can be.
  return '*' + Scdoc(word.keyword) + '*' + Scdoc(rest);
}

// What it computes, in English: "addition: y + x".
std::string Operation(const WordInfo& word) {
  std::string line(word.name);
  if (!word.formula.empty()) line += ": " + std::string(word.formula);
  return line;
}

}  // namespace

std::string WordList() {
  const std::string count = std::to_string(kKeywordCount);
  std::string out = "The " + count +
                    " words. x is the top value of the stack, y the value beneath it.\n"
                    "言葉の一覧（" +
                    count + " 語）。x はスタックの一番上の値、y はその下の値です。\n";
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    const WordInfo word = Word(code);
    out += '\n' + Heading(code, false) + '\n';
    out += "    " + Operation(word) + "\n";
    out += "    " + WordDescription(code) + "\n";
    out += "    例: " + std::string(word.example) + " → " + std::string(word.answer) + "\n";
  }
  return out;
}

std::string WordListScdoc(std::string_view language) {
  const bool japanese = language == "ja";
  const std::string count = std::to_string(kKeywordCount);
  std::string out =
      japanese ? count +
                     " の言葉を、読み、文の中での形、計算するもの、例とその答えとともに挙げます。"
                     "x はスタックの一番上の値、y はその下の値です。"
                     "*zanvel-calc --words* も同じ一覧を表示します。\n"
               : "The " + count +
                     " words, each with its reading, the forms it takes in a sentence, what it "
                     "computes and an example with its answer. x is the top value of the stack, "
                     "y the value beneath it. *zanvel-calc --words* prints the same list.\n";
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    const WordInfo word = Word(code);
    out += '\n' + Heading(code, true) + '\n';
    out += '\t' + Scdoc(Operation(word)) + (japanese ? "。" : ". ") + Scdoc(WordDescription(code)) +
           "。\n";
    out += '\t' + std::string(japanese ? "例:「" : "Example: 「") + Scdoc(word.example) +
           (japanese ? "」は " : "」 gives ") + Scdoc(word.answer) + (japanese ? "。" : ".") + "\n";
  }
  return out;
}

}  // namespace zanvel::cli
