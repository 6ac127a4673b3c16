// zanvel-calc: the calculator's engine for terminals and scripts.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/trace.h"
#include "engine/capture.h"
#include "engine/keywords.h"
#include "engine/stack.h"
#include "platform/cp932.h"

namespace {

using zanvel::RunOutcome;

constexpr int kExitMessage = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFault = 3;

struct Options {
  std::vector<std::string> expressions;
  std::vector<std::string> files;
  bool cp932 = false;
  bool stack = false;
  bool eachLine = false;
  bool json = false;
  bool trace = false;
};

// Split text into lines without their line breaks (LF, CR LF or CR). Neither byte can be part
// of a CP932 character, so this is safe in both encodings.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

class Calculator {
 public:
  explicit Calculator(const Options& options) : options_(options) {}

  // One calculation run over input lines in the input encoding; returns its exit status.
  int Run(const std::vector<std::string>& inputLines) {
    std::vector<std::string> lines;
    lines.reserve(inputLines.size());
    for (const std::string& line : inputLines) {
      lines.push_back(options_.cp932 ? line : zanvel::Utf8ToCp932(line));
    }
    zanvel::cli::TraceRecorder recorder;
    if (options_.trace) zanvel::SetEvaluationObserver(&recorder);
    const RunOutcome outcome = zanvel::CaptureRun(lines, [&](std::string_view text) {
      if (options_.trace) recorder.NoteMessage(text);
      std::cerr << "Zanvel: " << zanvel::Cp932ToUtf8(text) << std::endl;
    });
    zanvel::SetEvaluationObserver(nullptr);
    if (outcome.fault) {
      std::cerr << "Zanvel: " << zanvel::FaultText(*outcome.fault) << std::endl;
    }
    Print(outcome, options_.trace ? &recorder.Steps() : nullptr);
    if (outcome.fault) return kExitFault;
    return outcome.messages.empty() ? 0 : kExitMessage;
  }

 private:
  static nlohmann::json TraceJson(const std::vector<zanvel::cli::TraceStep>& steps) {
    nlohmann::json array = nlohmann::json::array();
    for (const zanvel::cli::TraceStep& step : steps) {
      nlohmann::json j;
      j["kind"] = zanvel::cli::StepKindName(step.kind);
      j["text"] = step.text;
      if (step.kind == zanvel::StepKind::Keyword) {
        j["code"] = step.code;
        j["operation"] = zanvel::OperationName(step.code);
      }
      if (step.value) j["value"] = *step.value;
      if (step.message) j["message"] = *step.message;
      if (step.fault) {
        j["fault"] = zanvel::FaultName(*step.fault);
      } else {
        j["stack"] = step.stack;
        j["more"] = step.more;
      }
      array.push_back(std::move(j));
    }
    return array;
  }

  void Print(const RunOutcome& outcome, const std::vector<zanvel::cli::TraceStep>* trace) {
    const std::vector<std::string> stack = zanvel::StackTexts(outcome.stack);
    if (options_.json) {
      nlohmann::json out;
      if (trace != nullptr) out["trace"] = TraceJson(*trace);
      out["answer"] = outcome.answer;
      out["stack"] = stack;
      nlohmann::json bits = nlohmann::json::array();
      for (const zanvel::Extended v : outcome.stack)
        bits.push_back(zanvel::ExtendedBits(v));
      out["bits"] = bits;
      nlohmann::json messages = nlohmann::json::array();
      for (const std::string& m : outcome.messages)
        messages.push_back(zanvel::Cp932ToUtf8(m));
      out["messages"] = messages;
      out["fault"] = outcome.fault ? nlohmann::json(zanvel::FaultName(*outcome.fault))
                                   : nlohmann::json(nullptr);
      std::cout << out.dump() << '\n';
    } else {
      if (trace != nullptr) {
        for (const zanvel::cli::TraceStep& step : *trace) {
          std::cout << zanvel::cli::FormatStep(step) << '\n';
        }
      }
      std::cout << outcome.answer << '\n';
      if (options_.stack) {
        for (const std::string& s : stack)
          std::cout << s << '\n';
      }
    }
    std::cout.flush();
  }

  const Options& options_;
};

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

constexpr const char* kDescription =
    "Evaluates arithmetic written as Japanese sentences in postfix order, for example\n"
    "  zanvel-calc -e '3 と 4 を たす'   prints 7\n"
    "Numbers are pushed on a stack; each operation word pops its operands and pushes its\n"
    "result; every other character is dropped. Lines are joined with nothing between them and\n"
    "evaluated in one calculation run, unless --each-line is given (the default when standard\n"
    "input is a terminal).\n"
    "\n"
    "日本語の文で後置記法の計算をします。例: zanvel-calc -e '3 と 4 を たす' は 7 を表示します。\n"
    "数はスタックに積まれ、演算の語はその数を取り出して結果を積みます。ほかの文字は読み飛ばします。"
    "\n"
    "行はそのままつないで一度に計算します（--each-line "
    "では一行ずつ。端末からの入力ではこれが既定）。";

constexpr const char* kFooter =
    "Output: the answer on one line (then the stack, top first, with --stack). Engine messages\n"
    "and floating-point faults go to standard error as \"Zanvel: <text>\".\n"
    "--json prints one object per run: answer, stack, bits (80-bit patterns), messages, fault.\n"
    "--trace prints, before the answer, one line per step of the evaluation: what was consumed\n"
    "(comment, number and its value, keyword with its code and operation, or a dropped\n"
    "character), any message or fault, and the stack after it, top first (\"trace\" in JSON).\n"
    "Exit status: 0 no message, 1 a message was shown, 3 a floating-point fault, 2 a usage or\n"
    "input error; with --each-line 0 unless a usage or input error occurred.\n"
    "\n"
    "出力: 答えを一行（--stack では続けてスタックを上から）。メッセージと浮動小数点エラーは\n"
    "標準エラー出力に \"Zanvel: <文>\" の形で出ます。--json は計算ごとに JSON を一行出します。\n"
    "終了コード: 0 メッセージなし、1 メッセージあり、3 浮動小数点エラー、2 使い方か入力の誤り。";

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app(kDescription, "zanvel-calc");
  app.footer(kFooter);
  app.set_version_flag("--version", std::string("zanvel-calc ") + ZANVEL_VERSION,
                       "Print the version and exit / 版を表示");
  app.add_option("-e,--expression", options.expressions,
                 "A line of sentence text (repeatable) instead of files / 計算文の一行（複数可）");
  app.add_option("files", options.files,
                 "Files of sentence text; standard input when none / 入力ファイル")
      ->check(CLI::ExistingFile);
  app.add_flag("--cp932", options.cp932, "Input is CP932 bytes, not UTF-8 / 入力は CP932");
  app.add_flag("--stack", options.stack, "Also print the stack, top first / スタックも表示");
  app.add_flag("--each-line", options.eachLine,
               "Every input line is its own calculation / 一行ごとに計算");
  app.add_flag("--json", options.json, "One JSON object per calculation / JSON で出力");
  app.add_flag("--trace", options.trace,
               "Show each step: what was read and the stack after it / 一歩ずつ表示");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  }
  const bool fromStdin = options.expressions.empty() && options.files.empty();
  if (fromStdin && isatty(STDIN_FILENO)) options.eachLine = true;

  zanvel::FillKeywordTable();
  Calculator calculator(options);

  std::vector<std::string> lines = options.expressions;
  for (const std::string& path : options.files) {
    std::string text;
    if (!ReadFile(path, text)) {
      std::cerr << "zanvel-calc: cannot read " << path << std::endl;
      zanvel::ClearStack();
      return kExitUsage;
    }
    for (std::string& line : SplitLines(text))
      lines.push_back(std::move(line));
  }

  int status = 0;
  if (fromStdin && options.eachLine) {
    // Interactive: answer each line as soon as it is entered.
    for (std::string line; std::getline(std::cin, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      calculator.Run({line});
    }
  } else {
    if (fromStdin) {
      std::ostringstream all;
      all << std::cin.rdbuf();
      lines = SplitLines(all.str());
      if (std::cin.bad()) {
        std::cerr << "zanvel-calc: cannot read standard input" << std::endl;
        return kExitUsage;
      }
    }
    if (options.eachLine) {
      for (const std::string& line : lines)
        calculator.Run({line});
    } else {
      status = calculator.Run(lines);
    }
  }
  zanvel::ClearStack();
  return status;
}
