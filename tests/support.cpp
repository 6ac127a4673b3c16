// Shared test fixture and the sentence runner.
#include "tests/support.h"

#include <fstream>
#include <sstream>
#include <string_view>

#include "engine/internal/evaluate.h"
#include "engine/internal/run.h"
#include "engine/keywords.h"
#include "engine/run.h"
#include "engine/stack.h"
#include "platform/cp932.h"
#include "platform/numtext.h"

namespace zanvel::test {

Outcome Calculate(const std::vector<std::string>& utf8Lines) {
  std::vector<std::string> lines;
  for (const std::string& line : utf8Lines)
    lines.push_back(Utf8ToCp932(line));
  const RunOutcome run = RunCalculation(lines);
  Outcome out;
  out.answer = run.answer;
  out.values = ShownValues(run);
  out.stack = ShownTexts(run);
  for (const std::string& m : run.messages)
    out.messages.push_back(Cp932ToUtf8(m));
  out.fault = run.fault;
  return out;
}

CalculationResult CalculationRun(const std::vector<std::string>& cp932Lines) {
  const RunOutcome outcome = RunCalculation(cp932Lines);
  if (outcome.fault) throw FloatingPointFault(*outcome.fault);
  return {outcome.answer, outcome.failed};
}

void EvaluateText(std::string_view cp932Text) {
  const StopSource never;
  std::vector<std::string> messages;
  const MessageSink none;
  RunContext context(never, nullptr, messages, none);
  const ActiveRun run(context);
  const std::string copy(cp932Text);  // the working text is the loop's own
  std::size_t consumed = 0;
  EvaluateWorkingText(copy, consumed);
}

void PrintTo(const SentenceCase& c, std::ostream* os) {
  *os << c.name << ": " << c.sentence;
}

void ExpectSentence(const SentenceCase& c) {
  const Outcome out = Calculate(c.sentence);
  EXPECT_EQ(out.answer, c.answer) << c.sentence;
  EXPECT_EQ(out.stack, c.stack) << c.sentence;
  EXPECT_EQ(out.messages, c.messages) << c.sentence;
  EXPECT_EQ(out.fault, c.fault) << c.sentence;
}

void EngineTest::SetUp() {
  // This also clears the error flag.
  ClearStack();
}

void EngineTest::TearDown() {
  ClearStack();
}

std::string RowName(const ::testing::TestParamInfo<SentenceCase>& info) {
  return info.param.name;
}

// Pieces random sentences are made of: everything the loop treats in a way of its own, and
// what users write instead of it.
std::vector<std::string> SentenceTokens() {
  std::vector<std::string> tokens;
  for (OperationCode code = 1; code <= kKeywordCount; ++code) {
    const std::string keyword = Utf8ToCp932(KeywordUtf8(code));
    tokens.push_back(keyword);
    tokens.push_back(keyword.substr(0, 2));  // the first character: begins a keyword or not
    for (const WordForm& form : WordForms(code)) {
      tokens.push_back(Utf8ToCp932(form.text.substr(KeywordUtf8(code).size())));
      tokens.push_back(form.romaji);
    }
  }
  for (const char* utf8 :
       {"0",  "1",    "7",  "42",     "０",     "９", "-",      "－",     ".",    "．",
        "。", ",",    "，", "、",     "E+",     "e-", "Ｅ＋",   "ｅ－",   "E",    "e",
        "+",  "{",    "}",  "｛",     "｝",     " ",  " ",      " ",      "　",   "\t",
        "と", "を",   "の", "で",     "から",   "に", "は",     "より",   "「",   "」",
        "（", "）",   "!",  "?",      "×",      "*",  "/",      "÷",      "^",    "√",
        "%",  "=",    "π",  "プラス", "ルート", "ー", "じょう", "たあす", "じる", "三",
        "十", "答え", "あ", "ん",     "ア",     "ｱ",  "x",      "sin",    "〇"}) {
    tokens.push_back(Utf8ToCp932(utf8));
  }
  return tokens;
}

// A sentence of up to 40 of the pieces, now and then a raw byte among them: a lone lead byte,
// a control character, no CP932 at all.
std::string RandomSentence(std::mt19937& random, const std::vector<std::string>& tokens) {
  std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> percent(0, 99);
  std::string text;
  for (int i = length(random); i > 0; --i) {
    if (percent(random) < 5) {
      text += static_cast<char>(byte(random));
    } else {
      text += tokens[pick(random)];
    }
  }
  return text;
}

std::vector<std::string> HelpSentences(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string html = text.str();
  constexpr std::string_view kOpen = "<td class=\"sentence\">";
  std::vector<std::string> sentences;
  for (std::size_t at = html.find(kOpen); at != std::string::npos; at = html.find(kOpen, at)) {
    at += kOpen.size();
    std::string cell = html.substr(at, html.find("</td>", at) - at);
    // Lines of one example are joined as the window joins them.
    for (std::size_t br; (br = cell.find("<br>")) != std::string::npos;)
      cell.erase(br, 4);
    sentences.push_back(cell);
  }
  return sentences;
}

}  // namespace zanvel::test
