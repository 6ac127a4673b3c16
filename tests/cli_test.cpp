// zanvel-calc driven as a script would: arguments, standard input, output and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/cli_support.h"
#include "tests/first_tries.h"

namespace {

using zanvel::test::Calc;
using zanvel::test::FirstTryRow;
using zanvel::test::LoadFirstTries;
using zanvel::test::Result;
using zanvel::test::Slurp;
using zanvel::test::TestFile;

// Run zanvel-calc writing into a pipe whose reading end is already closed; returns the wait
// status and standard error.
std::pair<int, std::string> CalcIntoClosedPipe(const std::vector<std::string>& args,
                                               bool ignoreSigpipe) {
  const std::string err = TestFile(".err");
  int fds[2];
  if (pipe(fds) != 0) return {-1, "pipe failed"};
  close(fds[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(errFd, STDERR_FILENO);
    signal(SIGPIPE, ignoreSigpipe ? SIG_IGN : SIG_DFL);
    std::vector<char*> argv{const_cast<char*>(ZANVEL_CALC)};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ZANVEL_CALC, argv.data());
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {status, Slurp(err)};
}

TEST(ZanvelCalc, AnswersAnExpression) {
  const Result r = Calc("-e '3 と 4 を たす'");
  EXPECT_EQ(r.out, "7\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(ZanvelCalc, JoinsLinesOfStandardInputIntoOneRun) {
  EXPECT_EQ(Calc("--stack", "1\n2\r\n3 4 たす\n").out, "127\n127\n");
  EXPECT_EQ(Calc("--stack", "1\n2 3\n").out, "3\n3\n12\n");
  EXPECT_EQ(Calc("-e 1 -e 2").out, "12\n");
}

TEST(ZanvelCalc, EachLineIsItsOwnRun) {
  const Result r = Calc("--each-line", "1 2 たす\nたす\n5 0 割る\n1E+4932 1E+4932 たす\n2\n");
  EXPECT_EQ(r.out, "3\n\n\n\n2\n");
  EXPECT_EQ(r.err,
            "Zanvel: スタックが空です\nZanvel: 0 では割れません。\nZanvel: "
            "浮動小数点演算でオーバーフローが発生しました。\n");
  EXPECT_EQ(r.status, 0);
}

// With --each-line --stack a blank line ends each line's output, so that a reader can tell
// the next line's answer from the stack (no stack value is an empty line): after a message,
// a fault and an empty line as well, from every kind of input.
TEST(ZanvelCalc, EachLineStackEndsEveryLineWithABlankLine) {
  const std::string lines = "1 2\n\n3 たす\n1E+4932 1E+4932 たす\n4";
  const std::string shown =
      "2\n2\n1\n\n"
      "\n\n"
      "\n\n"
      "\n\n"
      "4\n4\n\n";
  const std::string file = TestFile(".txt");
  std::ofstream(file, std::ios::binary) << lines;
  const std::string arguments[] = {"--each-line --stack", "--each-line --stack " + file,
                                   "--each-line --stack --strict",
                                   "--each-line --stack -e \"$(cat " + file + ")\""};
  for (const std::string& args : arguments) {
    EXPECT_EQ(Calc(args, lines).out, shown) << args;
  }
  // One calculation needs no end mark; JSON's objects are one line each.
  EXPECT_EQ(Calc("--stack", lines).out, "\n");
  EXPECT_EQ(Calc("--each-line --stack --json", "1 2\n").out,
            R"({"answer":"2","bits":["4000 8000000000000000","3FFF 8000000000000000"],)"
            R"("fault":null,"line":1,"messages":[],"stack":["2","1"],"warnings":[]})"
            "\n");
}

TEST(ZanvelCalc, ExitStatusTellsWhatHappened) {
  EXPECT_EQ(Calc("-e '1 2'").status, 0);
  const Result message = Calc("-e '1 たす'");
  EXPECT_EQ(message.status, 1);
  EXPECT_EQ(message.err, "Zanvel: スタックが空です\n");
  EXPECT_EQ(message.out, "\n");
  const Result fault = Calc("-e '1 破棄 平均'");
  EXPECT_EQ(fault.status, 3);
  EXPECT_EQ(fault.err, "Zanvel: 浮動小数点演算が無効です。\n");
  EXPECT_EQ(Calc("/nonexistent/file").status, 2);
  EXPECT_EQ(Calc("--no-such-option").status, 2);
}

TEST(ZanvelCalc, JsonCarriesStackBitsMessagesAndFault) {
  EXPECT_EQ(Calc("--json -e '3 と 4 を たす'").out,
            R"({"answer":"7","bits":["4001 E000000000000000"],"fault":null,"messages":[],)"
            R"("stack":["7"],"warnings":[]})"
            "\n");
  EXPECT_EQ(Calc("--json -e '1 0 わる'").out,
            R"({"answer":"","bits":[],"fault":null,"messages":["0 では割れません。"],"stack":[],)"
            R"("warnings":[]})"
            "\n");
  EXPECT_EQ(Calc("--json -e '3 1E+4932 1E+4932 かけ'").out,
            R"({"answer":"","bits":[],"fault":"overflow","messages":[],"stack":[],"warnings":[]})"
            "\n");
  // Each warning with its place and hint; with --each-line every object has its line.
  EXPECT_EQ(Calc("--json --each-line -e '3 と 4 を たす' -e '10-3'").out,
            R"({"answer":"7","bits":["4001 E000000000000000"],"fault":null,"line":1,)"
            R"("messages":[],"stack":["7"],"warnings":[]})"
            "\n"
            R"({"answer":"-3","bits":["C000 C000000000000000","4002 A000000000000000"],)"
            R"("fault":null,"line":2,"messages":[],"stack":["-3","10"],"warnings":[{"column":3,)"
            R"("hint":"「10 から 3 を ひく」と書きます","line":2,)"
            R"("text":"「-」は負の数の符号: 引き算は「ひく」"}]})"
            "\n");
}

// Standard output and standard error into one file: every message comes whole before the
// object of its calculation, never inside it.
TEST(ZanvelCalc, JsonIsNeverCutIntoByAMessage) {
  const struct {
    std::string args;
    std::string input;
    std::string both;
  } cases[] = {
      {"--json -e '5 0 割る'", "",
       "Zanvel: 0 では割れません。\n"
       R"({"answer":"","bits":[],"fault":null,"messages":["0 では割れません。"],"stack":[],)"
       R"("warnings":[]})"
       "\n"},
      {"--json -e '1E+4932 複写 たす'", "",
       "Zanvel: 浮動小数点演算でオーバーフローが発生しました。\n"
       R"({"answer":"","bits":[],"fault":"overflow","messages":[],"stack":[],"warnings":[]})"
       "\n"},
      {"--json --time-limit 0.05 -e '2147483647 複写 組合せ'", "",
       "zanvel-calc: time limit reached\n"
       R"({"answer":"","bits":[],"fault":null,"messages":[],"stack":[],"stopped":"time-limit",)"
       R"("warnings":[]})"
       "\n"},
      {"--json --each-line", "1\nたす\n2\n",
       R"({"answer":"1","bits":["3FFF 8000000000000000"],"fault":null,"line":1,"messages":[],)"
       R"("stack":["1"],"warnings":[]})"
       "\n"
       "Zanvel: スタックが空です\n"
       R"({"answer":"","bits":[],"fault":null,"line":2,"messages":["スタックが空です"],)"
       R"("stack":[],"warnings":[]})"
       "\n"
       R"({"answer":"2","bits":["4000 8000000000000000"],"fault":null,"line":3,"messages":[],)"
       R"("stack":["2"],"warnings":[]})"
       "\n"},
  };
  const std::string file = TestFile(".both");
  for (const auto& c : cases) {
    const Result r = Calc(c.args, c.input, ">" + file + " 2>&1");
    EXPECT_EQ(Slurp(file), c.both) << c.args;
  }
  // An object far larger than the output's buffer, behind its message.
  std::string values;
  for (int i = 0; i < 20000; ++i)
    values += "1 ";
  Calc("--json", values + "5 0 割る", ">" + file + " 2>&1");
  const std::string both = Slurp(file);
  const std::string message = "Zanvel: 0 では割れません。\n";
  EXPECT_EQ(both.substr(0, message.size() + 1), message + "{");
  EXPECT_EQ(both.find("Zanvel", 1), std::string::npos);
  EXPECT_GT(both.size(), 500000u);
  EXPECT_TRUE(both.ends_with("\"1\"],\"warnings\":[]}\n"));
}

TEST(ZanvelCalc, Cp932InputIsTakenAsItIs) {
  // 「３ ４ たす」 in CP932 bytes.
  EXPECT_EQ(Calc("--cp932", "\x82\x52 \x82\x53 \x82\xBD\x82\xB7").out, "7\n");
  // The same bytes read as UTF-8 are invalid and dropped.
  EXPECT_EQ(Calc("", "\x82\x52 \x82\x53 \x82\xBD\x82\xB7").out, "\n");
}

// A text of ASCII alone (a short -e, a column of numbers) is answered without loading the
// CP932 converter module, a fixed cost of every start otherwise; Japanese text loads it.
TEST(ZanvelCalc, AsciiTextNeedsNoConverterModule) {
  struct Case {
    std::string args;
    std::string input;
    std::string answer;
    bool loadsConverter;
  };
  for (const Case& c : std::vector<Case>{{"-e '1 2'", "", "2\n", false},
                                         {"--stack", "12 -4.5\n", "-4.5\n-4.5\n12\n", false},
                                         {"-e '3 と 4 を たす'", "", "7\n", true},
                                         {"", "1 2 合計\n", "3\n", true}}) {
    const Result r = Calc(c.args, c.input, "", "LD_DEBUG=libs");
    EXPECT_EQ(r.out, c.answer) << c.args;
    // The dynamic linker's trace names every module it initialises.
    EXPECT_NE(r.err.find("calling init"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("gconv/CP932.so") != std::string::npos, c.loadsConverter)
        << c.args << " " << c.input;
  }
}

TEST(ZanvelCalc, MinusSignsOfInputMethodsAreNumbers) {
  EXPECT_EQ(Calc("-e '\u2212"
                 "3 \uFF0D"
                 "4 たす'")
                .out,
            "-7\n");
}

// The trace explains the sentences whose answers surprise: a comma joins two numbers, an "E"
// without a sign is no exponent, a keyword is found inside a longer word.
TEST(ZanvelCalcTrace, ExplainsSurprisingAnswers) {
  EXPECT_EQ(Calc("--trace -e '3、4 たす'").out,
            "number \"3、4\" = 34 | [34]\n"
            "dropped \" \" | [34]\n"
            "keyword \"たす\" #1 addition ! スタックが空です | []\n"
            "\n");
  EXPECT_EQ(Calc("--trace -e '1E3'").out,
            "number \"1\" = 1 | [1]\n"
            "dropped \"E\" | [1]\n"
            "number \"3\" = 3 | [3 1]\n"
            "3\n");
  EXPECT_EQ(Calc("--trace -e '{6}8 2割合'").out,
            "comment \"{6}\" | []\n"
            "number \"8\" = 8 | [8]\n"
            "dropped \" \" | [8]\n"
            "number \"2\" = 2 | [2 8]\n"
            "keyword \"割\" #16 division | [4]\n"
            "dropped \"合\" | [4]\n"
            "4\n");
}

TEST(ZanvelCalcTrace, ShowsFailuresAndFaultsWhereTheyHappen) {
  EXPECT_EQ(Calc("--trace -e '1.2.3 4'").out,
            "number \"1.2.3\" ! 数値表現が正しくありません | []\n\n");
  EXPECT_EQ(Calc("--trace -e '1E+4932 複写 たす 5'").out,
            "number \"1E+4932\" = 1E4932 | [1E4932]\n"
            "dropped \" \" | [1E4932]\n"
            "keyword \"複写\" #75 duplicate the top | [1E4932 1E4932]\n"
            "dropped \" \" | [1E4932 1E4932]\n"
            "keyword \"たす\" #1 addition ! fault: overflow\n"
            "\n");
  const std::string deep = Calc("--trace -e '1 2 3 4 5 6 7 8 9'").out;
  EXPECT_NE(deep.find("number \"9\" = 9 | [9 8 7 6 5 4 3 2 ...]\n"), std::string::npos) << deep;
}

TEST(ZanvelCalcTrace, JsonHasTheSameSteps) {
  // The trace comes first: it is written while the calculation runs.
  EXPECT_EQ(Calc("--json --trace -e '2 た'").out,
            R"({"trace":[)"
            R"({"kind":"number","more":false,"stack":["2"],"text":"2","value":"2"},)"
            R"({"kind":"dropped","more":false,"stack":["2"],"text":" "},)"
            R"({"kind":"dropped","more":false,"stack":["2"],"text":"た"}],)"
            R"("answer":"2","bits":["4000 8000000000000000"],"fault":null,"messages":[],)"
            R"("stack":["2"],"warnings":[{"column":3,"hint":"","line":1,"text":"読めない文字"}]})"
            "\n");
  EXPECT_NE(
      Calc("--json --trace -e '1 0 割'")
          .out.find(R"({"code":16,"kind":"keyword","message":"0 では割れません。","more":false,)"
                    R"("operation":"division","stack":[],"text":"割"})"),
      std::string::npos);
}

TEST(ZanvelCalc, HelpIsInEnglishAndJapanese) {
  const Result r = Calc("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Exit status"), std::string::npos);
  EXPECT_NE(r.out.find("終了コード"), std::string::npos);
}

// Within 80 columns of a terminal, where a kana or kanji takes two; every option is there.
TEST(ZanvelCalc, HelpFitsEightyColumns) {
  const Result r = Calc("--help");
  EXPECT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < line.size();) {
      const auto byte = static_cast<unsigned char>(line[i]);
      const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      char32_t code = length == 1 ? byte : byte & (0x7F >> length);
      for (std::size_t k = 1; k < length && i + k < line.size(); ++k)
        code = code << 6 | (static_cast<unsigned char>(line[i + k]) & 0x3F);
      i += length;
      // East Asian wide and full-width characters take two columns; half-width katakana one.
      const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                        (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                        (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                        (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1FAFF);
      columns += wide ? 2 : 1;
    }
    EXPECT_LE(columns, 80u) << line;
  }
  EXPECT_EQ(r.out.find("Excludes"), std::string::npos);
  for (const char* option : {"-h,--help", "--version", "--words", "-e,--expression", "--encoding",
                             "--cp932", "--stack", "--each-line", "--json", "--trace", "--strict",
                             "--explain", "--time-limit", "--max-input", "files"}) {
    EXPECT_NE(r.out.find(std::string("\n  ") + option), std::string::npos) << option;
  }
  EXPECT_NE(r.out.find("\n  -e,--expression TEXT ..."), std::string::npos);
}

TEST(ZanvelCalc, VersionIsTheProjectVersion) {
  const Result r = Calc("--version");
  EXPECT_EQ(r.out, "zanvel-calc " ZANVEL_VERSION "\n");
  EXPECT_EQ(r.status, 0);
}

// Every kind of output fails the same way on a full device and on a closed descriptor.
TEST(ZanvelCalcOutput, WriteFailuresAreReported) {
  const char* const kinds[] = {
      "-e '1 2 たす'",    "--json -e 1", "--trace -e '1 2'", "--each-line -e 1 -e 2",
      "--stack -e '1 2'", "--help",      "--version"};
  const struct {
    const char* redirect;
    const char* reason;
  } failures[] = {{">/dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
  for (const char* args : kinds) {
    for (const auto& f : failures) {
      const Result r = Calc(args, "", f.redirect);
      EXPECT_EQ(r.err, std::string("zanvel-calc: cannot write the output: ") + f.reason + "\n")
          << args << " " << f.redirect;
      EXPECT_EQ(r.status, 2) << args << " " << f.redirect;
    }
  }
}

TEST(ZanvelCalcOutput, AReaderThatIsGone) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-e", "1"}, {"--json", "--trace", "-e", "1 2"}}) {
    const auto [status, err] = CalcIntoClosedPipe(args, true);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(err, "zanvel-calc: cannot write the output: Broken pipe\n");
  }
  // With SIGPIPE at its default the signal ends the process, as for other tools.
  const auto [status, err] = CalcIntoClosedPipe({"-e", "1"}, false);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_EQ(err, "");
}

TEST(ZanvelCalcInput, ReadFailuresNameTheInputAndTheReason) {
  const struct {
    const char* args;
    const char* redirect;
    const char* err;
  } cases[] = {
      {"/proc/self/mem", "", "cannot read /proc/self/mem: Input/output error"},
      {"/", "", "cannot read /: Is a directory"},
      {"/nonexistent/file", "", "cannot read /nonexistent/file: No such file or directory"},
      {"", "<.", "cannot read standard input: Is a directory"},
      {"-", "<.", "cannot read standard input: Is a directory"},
      {"--each-line", "<.", "cannot read standard input: Is a directory"},
      {"", "<&-", "cannot read standard input: Bad file descriptor"},
      {"--each-line", "<&-", "cannot read standard input: Bad file descriptor"},
      // A file named after a closed standard input is still the file, not standard input.
      {"/proc/self/mem", "<&-", "cannot read /proc/self/mem: Input/output error"},
      {"--each-line /proc/self/mem", "", "cannot read /proc/self/mem: Input/output error"},
      {"--each-line /", "", "cannot read /: Is a directory"},
      {"--each-line /nonexistent/file", "",
       "cannot read /nonexistent/file: No such file or directory"},
  };
  for (const auto& c : cases) {
    const Result r = Calc(c.args, "1 2 たす", c.redirect);
    EXPECT_EQ(r.err, std::string("zanvel-calc: ") + c.err + "\n") << c.args << " " << c.redirect;
    EXPECT_EQ(r.out, "") << c.args << " " << c.redirect;
    EXPECT_EQ(r.status, 2) << c.args << " " << c.redirect;
  }
}

TEST(ZanvelCalcInput, MinusIsStandardInput) {
  const std::string file = TestFile(".txt");
  std::ofstream(file) << "2\n";
  EXPECT_EQ(Calc("- " + file, "1\n").out, "12\n");
  EXPECT_EQ(Calc("--each-line " + file + " -", "1\n").out, "2\n1\n");
}

// With --each-line a file's lines are answered as they arrive, as those of standard input
// are: the first answer is out while the file (a FIFO here) is still being written.
TEST(ZanvelCalcInput, EachLineFileIsAnsweredAsItArrives) {
  const std::string fifo = TestFile(".fifo");
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string command =
      std::string("LC_ALL=C.UTF-8 exec ") + ZANVEL_CALC + " --each-line " + fifo + " 2>&1";
  FILE* calc = popen(command.c_str(), "r");
  ASSERT_NE(calc, nullptr);
  const int writer = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const std::string first = "1 2 たす\n3 ";
  ASSERT_EQ(write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  // The answer of the finished line, with the file still open and its last line unfinished.
  std::string shown;
  pollfd p{fileno(calc), POLLIN, 0};
  char buf[256];
  while (shown.find('\n') == std::string::npos && poll(&p, 1, 10000) == 1) {
    const ssize_t n = read(fileno(calc), buf, sizeof buf);
    if (n <= 0) break;
    shown.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(shown, "3\n");
  const std::string rest = "4 たす\n5";
  EXPECT_EQ(write(writer, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(writer);
  for (ssize_t n; (n = read(fileno(calc), buf, sizeof buf)) > 0;)
    shown.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(pclose(calc), 0);
  EXPECT_EQ(shown, "3\n7\n5\n");
  unlink(fifo.c_str());
}

// Several files and standard input, line by line: one file's end ends its last line, and
// the answers of the inputs before one that cannot be read are kept.
TEST(ZanvelCalcInput, EachLineOverSeveralInputs) {
  const std::string a = TestFile(".a");
  const std::string b = TestFile(".b");
  std::ofstream(a, std::ios::binary) << "1 2 たす\n3\r";
  std::ofstream(b, std::ios::binary) << "\n4";  // a line of its own: files do not join
  EXPECT_EQ(Calc("--each-line " + a + " - " + b, "5\n6").out, "3\n3\n5\n6\n\n4\n");
  const Result missing = Calc("--each-line " + a + " /nonexistent/file " + b);
  EXPECT_EQ(missing.out, "3\n3\n");
  EXPECT_EQ(missing.err, "zanvel-calc: cannot read /nonexistent/file: No such file or directory\n");
  EXPECT_EQ(missing.status, 2);
}

TEST(ZanvelCalcInput, MaxInputEndsAnEndlessRead) {
  const struct {
    const char* prefix;
    const char* redirect;
  } endless[] = {{"", "</dev/zero"}, {"yes 1 |", ""}};
  for (const auto& e : endless) {
    for (const char* mode : {"", "--each-line"}) {
      const Result r = Calc(std::string(mode) + " --max-input 100000", "", e.redirect, e.prefix);
      EXPECT_EQ(r.err, "zanvel-calc: the input is longer than --max-input 100000 bytes\n")
          << e.redirect << " " << mode;
      EXPECT_EQ(r.status, 2);
    }
  }
  // Exactly the limit is allowed.
  EXPECT_EQ(Calc("--max-input 10", "1 2 たす").out, "3\n");  // 10 bytes
  EXPECT_EQ(Calc("--max-input 9", "1 2 たす").status, 2);
}

TEST(ZanvelCalcInput, RunningOutOfMemoryIsReported) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's runtime maps terabytes of address space as it starts: "
                  "no program of its build starts under a limit of 60 MB";
#elif defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's runtime reserves its shadow memory, terabytes of address "
                  "space, as it starts: no program of its build starts under a limit of 60 MB";
#endif
  // Two million values on the stack need more than the 60 MB of address space allowed.
  std::string line;
  for (int i = 0; i < 2000000; ++i)
    line += "1 ";
  for (const char* args : {"", "--cp932", "--each-line --stack"}) {
    const Result r = Calc(args, line + "\n", "", "ulimit -v 60000;");
    EXPECT_EQ(r.err, "zanvel-calc: out of memory\n") << args;
    EXPECT_EQ(r.status, 2) << args;
  }
}

// A line ends at LF, CR LF or a lone CR, whatever the input.
TEST(ZanvelCalcInput, OneLineRuleForEveryInput) {
  const std::string text = "1\r2\n3\r\n4\n\r5";
  const std::string printed = R"(1\r2\n3\r\n4\n\r5)";  // for the shell's printf
  const std::string file = TestFile(".txt");
  std::ofstream(file, std::ios::binary) << text;
  const std::string eachLine = "1\n2\n3\n4\n\n5\n";
  EXPECT_EQ(Calc("--each-line", text).out, eachLine);
  EXPECT_EQ(Calc("--each-line " + file).out, eachLine);
  EXPECT_EQ(Calc("--each-line -e \"$(printf '" + printed + "')\"").out, eachLine);
  EXPECT_EQ(Calc("", text).out, "12345\n");
  EXPECT_EQ(Calc(file).out, "12345\n");
  EXPECT_EQ(Calc("-e \"$(printf '" + printed + "')\"").out, "12345\n");
  // A CR LF split between two reads of a pipe is one line break.
  EXPECT_EQ(Calc("--each-line", "", "", "{ printf '1\\r'; sleep 0.1; printf '\\n2'; } |").out,
            "1\n2\n");
}

// Line breaks are dropped eight bytes at a time: breaks of every kind at every offset inside
// the numbers of a long input, which join back into the numbers they split.
TEST(ZanvelCalcInput, LineBreaksAnywhereInALongInput) {
  const char* breaks[] = {"\n", "\r", "\r\n", "\n\r", "\r\r\n\n"};
  std::string text;
  long long sum = 0;
  for (int i = 1; i <= 300; ++i) {
    const long long value = i * 7919LL;
    sum += value;
    std::string digits = std::to_string(value);
    digits.insert(static_cast<std::size_t>(i) % (digits.size() + 1), breaks[i % 5]);
    text += digits + (i % 3 == 0 ? " \r\n" : " ");
  }
  text += "\xE5\x90\x88\xE8\xA8\x88";  // 合計
  const std::string file = TestFile(".txt");
  std::ofstream(file, std::ios::binary) << text;
  EXPECT_EQ(Calc(file).out, std::to_string(sum) + "\n");
  EXPECT_EQ(Calc("", text).out, std::to_string(sum) + "\n");
}

TEST(ZanvelCalcOptions, ExpressionTakesOneArgument) {
  // The word after -e's argument is a file, and -e does not mix with files.
  const Result r = Calc("-e '1 ' f.txt --stack");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("excludes"), std::string::npos) << r.err;
  EXPECT_EQ(Calc("-e 1 2").status, 2);
  EXPECT_EQ(Calc("-e 1 -e 2 --stack").out, "12\n12\n");
}

// The common command lines are read without the option parser; a "--" after the last
// argument changes nothing of what a complete command line means and leaves it to the parser.
// Both readings must give the same run.
TEST(ZanvelCalcOptions, CommonCommandLinesAreReadAsTheParserReadsThem) {
  const std::string file = TestFile(".txt");
  std::ofstream(file, std::ios::binary) << "3 と 4 を たす\n5 たす 2\n";
  const std::string cases[] = {
      "-e 1",
      "--expression '3 と 4 を たす'",
      "-e 1 -e 2 --stack",
      "-e '5 たす 2'",
      "-q -e '5 たす 2'",
      "-e '5 たす 2' --quiet",
      "--json -e '1 2' -e ' 0 で割る'",
      "--trace -e '2 の 平方根'",
      "--each-line --stack -e 1 -e '2 3'",
      "--strict -e '5 たす 2'",
      "--strict --json -e '3 と 4 を たす'",
      "--stack --stack -e 1",
      "-q --quiet -e 1",
      file,
      file + " --each-line --json",
      file + " -q " + file,
      "-e 1 " + file,
      "-e '1 ' 2",
      "",
      "--stack",
      "--json --each-line",
      "-e 1 --explain",
      "-e 1 --stack=",
      "-e '' --stack",
  };
  for (const std::string& args : cases) {
    const Result common = Calc(args, "1 2 たす");
    const Result parsed = Calc(args + " --", "1 2 たす");
    EXPECT_EQ(common.out, parsed.out) << args;
    EXPECT_EQ(common.err, parsed.err) << args;
    EXPECT_EQ(common.status, parsed.status) << args;
  }
}

// A value an option does not take is a usage error on one line naming option and value;
// "--name=" gives the empty value rather than taking the next argument.
// As other command-line tools: a usage error points to --help; an option given twice takes
// its last value (each one checked); -e stays repeatable.
TEST(ZanvelCalcOptions, ConventionsOfCommandLineTools) {
  const std::string tryHelp = "\nTry 'zanvel-calc --help' for more information.\n";
  for (const char* args : {"--bogus", "-x", "--time-limit", "--encoding", "-e 1 file"}) {
    const Result r = Calc(args);
    EXPECT_TRUE(r.err.starts_with("zanvel-calc: ")) << args << ": " << r.err;
    EXPECT_TRUE(r.err.ends_with(tryHelp)) << args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << args << ": " << r.err;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(r.status, 2) << args;
  }
  const Result limit = Calc("--time-limit 100 --time-limit 0.05 -e '2147483647 複写 組合せ'");
  EXPECT_EQ(limit.err, "zanvel-calc: time limit reached\n");
  EXPECT_EQ(limit.status, 4);
  EXPECT_EQ(Calc("--max-input 3 --max-input 100 -e '1 2 たす'").out, "3\n");
  EXPECT_EQ(Calc("--max-input 100 --max-input 3 -e '1 2 たす'").status, 2);
  EXPECT_EQ(Calc("--encoding EUC-JP --encoding UTF-8", "3 と 4 を たす").out, "7\n");
  const Result earlier = Calc("--time-limit nan --time-limit 2 -e 1");
  EXPECT_EQ(
      earlier.err,
      "zanvel-calc: invalid --time-limit \"nan\": not a positive, finite number of seconds\n");
  EXPECT_EQ(earlier.status, 2);
  EXPECT_EQ(Calc("--time-limit 1 2 -e 1").status, 2);  // one value each time
}

// A lone argument that names no file but reads as a sentence was meant for -e: the error says
// how to calculate it, quoted for the shell. A file name, or more than one argument, gets no
// such line.
TEST(ZanvelCalcOptions, ASentenceForAFileSuggestsExpression) {
  const std::string missing = ": No such file or directory\n";
  const std::string suggest = "zanvel-calc: to calculate the text itself: zanvel-calc -e ";
  const struct {
    const char* args;
    std::string err;
  } cases[] = {
      {"'3 と 4 を たす'",
       "zanvel-calc: cannot read 3 と 4 を たす" + missing + suggest + "'3 と 4 を たす'\n"},
      {"\"3 と 4 を たす'\"",
       "zanvel-calc: cannot read 3 と 4 を たす'" + missing + suggest + "'3 と 4 を たす'\\'''\n"},
      {"--each-line '1 2 たす'",
       "zanvel-calc: cannot read 1 2 たす" + missing + suggest + "'1 2 たす'\n"},
      {"data.txt", "zanvel-calc: cannot read data.txt" + missing},
      {"'3 と 4 を たす' '5'", "zanvel-calc: cannot read 3 と 4 を たす" + missing},
  };
  for (const auto& c : cases) {
    const Result r = Calc(c.args);
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.status, 2) << c.args;
  }
  // What the suggestion says works.
  EXPECT_EQ(Calc("-e '3 と 4 を たす'\\'''").out, "7\n");
}

TEST(ZanvelCalcOptions, ValuesOutsideWhatTheOptionTakes) {
  const std::string seconds = "not a positive, finite number of seconds";
  const std::string bytes = "not a positive whole number of bytes (K, M or G may follow)";
  const struct {
    const char* args;
    std::string err;
  } cases[] = {
      {"--time-limit nan", R"(invalid --time-limit "nan": )" + seconds},
      {"--time-limit inf", R"(invalid --time-limit "inf": )" + seconds},
      {"--time-limit 0", R"(invalid --time-limit "0": )" + seconds},
      {"--time-limit -2", R"(invalid --time-limit "-2": )" + seconds},
      {"--time-limit 1e999", R"(invalid --time-limit "1e999": )" + seconds},
      {"--time-limit 2s", R"(invalid --time-limit "2s": )" + seconds},
      {"--time-limit=", R"(invalid --time-limit "": )" + seconds},
      {"--max-input -1", R"(invalid --max-input "-1": )" + bytes},
      {"--max-input 0", R"(invalid --max-input "0": )" + bytes},
      {"--max-input 0K", R"(invalid --max-input "0K": )" + bytes},
      {"--max-input 1.5M", R"(invalid --max-input "1.5M": )" + bytes},
      {"--max-input 10KB", R"(invalid --max-input "10KB": )" + bytes},
      {"--max-input ' 10'", R"(invalid --max-input " 10": )" + bytes},
      {"--max-input K", R"(invalid --max-input "K": )" + bytes},
      {"--max-input=", R"(invalid --max-input "": )" + bytes},
      {"--max-input 99999999999999999999999", R"(invalid --max-input "99999999999999999999999": )"
                                              "too large"},
      {"--max-input 17179869184G", R"(invalid --max-input "17179869184G": too large)"},
  };
  for (const auto& c : cases) {
    // -e after the option: a value left out must not swallow it.
    const Result r = Calc(std::string(c.args) + " -e '1 2 たす'");
    EXPECT_EQ(r.err, "zanvel-calc: " + c.err + "\n") << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.status, 2) << c.args;
  }
  EXPECT_EQ(Calc("--time-limit 1e3 -e 1").out, "1\n");
  EXPECT_EQ(Calc("--time-limit .5 -e 1").out, "1\n");
  EXPECT_EQ(Calc("--expression= --stack").out, "\n");  // the empty text
}

TEST(ZanvelCalcInput, MaxInputTakesBinaryMultiplesAndCountsExpressions) {
  const std::string kib(1024, '1');
  EXPECT_EQ(Calc("--max-input 1K", kib).status, 0);
  EXPECT_EQ(Calc("--max-input 1k", kib + "1").status, 2);
  EXPECT_EQ(Calc("--max-input 1M", kib).status, 0);
  EXPECT_EQ(Calc("--max-input 1G", kib).status, 0);
  // Two -e texts of 10 bytes each.
  EXPECT_EQ(Calc("--max-input 20 -e '1 2 たす' -e '3 4 たす'").out, "7\n");
  const Result over = Calc("--max-input 19 -e '1 2 たす' -e '3 4 たす'");
  EXPECT_EQ(over.err, "zanvel-calc: the input is longer than --max-input 19 bytes\n");
  EXPECT_EQ(over.status, 2);
  EXPECT_EQ(Calc("--each-line --max-input 19 -e '1 2 たす' -e '3 4 たす'").status, 2);
}

// The limit holds from the start of the run, the search for the text's warnings included:
// stopped there, the search never reaches the "+" at the end of the long line, and the
// calculation after it ends at once with what it has.
TEST(ZanvelCalcTimeLimit, CoversFindingTheWarnings) {
  std::string line;
  for (int i = 0; i < 800000; ++i)  // 15 MB: warned about, as an input of up to 16 MiB is
    line += "3 と 4 を たす ";
  line += "+";
  const struct {
    const char* args;
    std::string input;
    const char* outStart;  // the stack after the stop depends on how far the run came
    const char* err;
  } cases[] = {
      {"--time-limit 0.05", line, "\n", "zanvel-calc: time limit reached\n"},
      {"--each-line --time-limit 0.05", line + "\n1 2 たす\n", "\n3\n",
       "zanvel-calc: time limit reached\n"},
      {"--json --time-limit 0.05", line, R"({"answer":"",)", "zanvel-calc: time limit reached\n"},
      // --strict: stopped before the "+" is found, nothing is calculated.
      {"--strict --time-limit 0.05", line, "", "zanvel-calc: time limit reached\n"},
      {"--strict --each-line --time-limit 0.05", line + "\n1 2 たす\n", "",
       "zanvel-calc: time limit reached\n"},
      {"--json --strict --time-limit 0.05", line, R"({"answer":"",)",
       "zanvel-calc: time limit reached\n"},
  };
  for (const auto& c : cases) {
    const Result r = Calc(c.args, c.input);
    EXPECT_TRUE(r.out.starts_with(c.outStart)) << c.args << ": " << r.out.substr(0, 200);
    if (std::string_view(c.args).starts_with("--strict")) {
      EXPECT_EQ(r.out, "") << c.args;
    }
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.status, 4) << c.args;
    if (std::string_view(c.args).starts_with("--json")) {
      EXPECT_NE(r.out.find(R"("stopped":"time-limit","warnings":[]})"), std::string::npos)
          << r.out.substr(r.out.size() - std::min<std::size_t>(r.out.size(), 200));
    }
  }
}

// 2147483647 複写 組合せ runs for many seconds.
TEST(ZanvelCalcTimeLimit, EndsALongCalculation) {
  const Result text = Calc("--time-limit 0.05 --stack -e '5 2147483647 複写 組合せ'");
  EXPECT_EQ(text.err, "zanvel-calc: time limit reached\n");
  EXPECT_EQ(text.out, "\n5\n");
  EXPECT_EQ(text.status, 4);
  const Result json = Calc("--json --time-limit 0.05 -e '2147483647 複写 組合せ'");
  EXPECT_EQ(json.out, R"({"answer":"","bits":[],"fault":null,"messages":[],"stack":[],)"
                      R"("stopped":"time-limit","warnings":[]})"
                      "\n");
  EXPECT_EQ(json.status, 4);
  // Each line has its own limit: the stopped line does not end the others.
  const Result lines = Calc("--each-line --time-limit 0.05", "1 2147483647 重複組合せ\n1 2 たす\n");
  EXPECT_EQ(lines.out, "\n3\n");
  EXPECT_EQ(lines.err, "zanvel-calc: time limit reached\n");
  EXPECT_EQ(lines.status, 4);
  EXPECT_EQ(Calc("--time-limit 10 -e '1 2 たす'").out, "3\n");
  EXPECT_EQ(Calc("--time-limit 0 -e 1").status, 2);
}

// The limit comes while threads read the text ahead (and, traced, while others make the
// lines), or in the long step after it: the answer is empty, the stack holds the ones pushed
// so far, and the trace stops at the end of a step's line.
TEST(ZanvelCalcTimeLimit, EndsARunReadAhead) {
  constexpr std::size_t kOnes = 20'000'000;  // 40 MB, longer to read than the limit
  std::string input(2 * kOnes, ' ');
  for (std::size_t i = 0; i < input.size(); i += 2)
    input[i] = '1';
  input += "2147483647 複写 組合せ";
  const auto allLinesAre = [](std::string_view text,
                              std::initializer_list<std::string_view> heads) {
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      if (end == std::string_view::npos) return false;
      const std::string_view line = text.substr(at, end - at);
      if (std::none_of(heads.begin(), heads.end(), [&](std::string_view head) {
            return line.starts_with(head) && line.ends_with(']');
          }))
        return false;
      at = end + 1;
    }
    return true;
  };
  for (const char* mode : {"", "--stack", "--trace"}) {
    // Quiet: the warnings' reader, which goes through the whole text before the run and
    // without the limit, would take seconds and gigabytes here.
    const Result r = Calc(std::string("-q --time-limit 0.2 ") + mode, input);
    EXPECT_EQ(r.err, "zanvel-calc: time limit reached\n") << mode;
    EXPECT_EQ(r.status, 4) << mode;
    if (std::string_view(mode) == "--stack") {
      ASSERT_TRUE(r.out.starts_with("\n")) << mode;
      std::string_view stack = std::string_view(r.out).substr(1);
      // Top first: the long step's operands, if the limit came just before it.
      while (stack.starts_with("2147483647\n"))
        stack.remove_prefix(11);
      std::string ones(2 * kOnes, '\n');
      for (std::size_t i = 0; i < ones.size(); i += 2)
        ones[i] = '1';
      EXPECT_TRUE(stack.size() <= ones.size() && stack == ones.substr(0, stack.size())) << mode;
    } else if (std::string_view(mode) == "--trace") {
      ASSERT_TRUE(r.out.ends_with("\n")) << mode;
      EXPECT_TRUE(allLinesAre(
          std::string_view(r.out).substr(0, r.out.size() - 1),
          {"number \"1\" = 1 | [", "dropped \" \" | [", "number \"2147483647\" = 2147483647 | [",
           "keyword \"複写\" #75 duplicate the top | ["}))
          << r.out.substr(r.out.size() > 400 ? r.out.size() - 400 : 0);
    } else {
      EXPECT_EQ(r.out, "\n");
    }
  }
}

TEST(ZanvelCalcTrace, EscapesWhatATerminalWouldObey) {
  EXPECT_EQ(Calc("--trace", "{\x1b]0;pwned\x07\x1b[2J} 1").out,
            "comment \"{\\x1b]0;pwned\\x07\\x1b[2J}\" | []\n"
            "dropped \" \" | []\n"
            "number \"1\" = 1 | [1]\n"
            "1\n");
  EXPECT_EQ(Calc("--trace", std::string("\"\\\0\x7f", 4)).out,
            "dropped \"\\\"\" | []\n"
            "dropped \"\\\\\" | []\n"
            "dropped \"\\x00\" | []\n"
            "dropped \"\\x7f\" | []\n"
            "\n");
  // C1 controls as UTF-8 become the same unmappable "?" as any other character CP932 lacks.
  EXPECT_EQ(Calc("--trace", "\u009b2J").out.substr(0, 16), "dropped \"?\" | []");
}

// The first tries of a new user, each with its hint: --strict reports it and calculates
// nothing, --explain shows it among the spans.
// Without --strict, what is unread or probably misread is warned about on standard error, a
// line each with its place and hint; the answer, standard output and the status stay as they
// are, and -q turns the warnings off.
std::string RepeatedText(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}

TEST(ZanvelCalcWarnings, PlainModeWarnsAndChangesNothing) {
  const std::string minus =
      "zanvel-calc: 1:3: 「-」は負の数の符号: 引き算は「ひく」 \"-\" (「10 から 3 を "
      "ひく」と書きます)\n";
  const struct {
    std::string args;
    std::string input;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {"-e '10-3'", "", "-3\n", minus, 0},
      {"-q -e '10-3'", "", "-3\n", "", 0},
      {"--quiet", "10-3\n", "-3\n", "", 0},
      {"", "10-3\n", "-3\n", minus, 0},
      {"-e '3 と 4 を たす'", "", "7\n", "", 0},
      // A character the conversion lost is quoted as it was, wherever it stands; a "?" of the
      // text is none.
      {"-e '3 ✕ 4'", "", "4\n", "zanvel-calc: 1:3: 文字コードにない文字です（読みません） \"✕\"\n",
       0},
      {"", "3 と 4 を たすと✕\n", "7\n",
       "zanvel-calc: 1:12: 文字コードにない文字です（読みません） \"✕\"\n", 0},
      {"", "1 \xE9 2\n", "2\n",
       "zanvel-calc: 1:3: 文字コードにない文字です（読みません） \"\\xe9\"\n", 0},
      {"", "3 と 4 を たす?\n", "7\n", "", 0},
      {"--each-line", "1 2 たす\n3 と 4 を たすと✕\n5 ? 6\n", "3\n7\n6\n",
       "zanvel-calc: 2:12: 文字コードにない文字です（読みません） \"✕\"\n", 0},
      // Past the first piece that --each-line reads (64 KiB).
      {"--each-line", RepeatedText("1 ", 40000) + "✕\n2 ✕ 3\n", "1\n3\n",
       "zanvel-calc: 1:80001: 文字コードにない文字です（読みません） \"✕\"\n"
       "zanvel-calc: 2:3: 文字コードにない文字です（読みません） \"✕\"\n",
       0},
      {"", "1 \r\n2 \n\nたす ✕\n", "3\n",
       "zanvel-calc: 4:4: 文字コードにない文字です（読みません） \"✕\"\n", 0},
      {"", "1\n2\n3\n合計\n", "123\n",
       "zanvel-calc: 1:1: 行がつながって一つの数 123 になります \"123\" "
       "(行の終わりに空白を入れます)\n",
       0},
      {"-e '3 たす 4'", "", "\n",
       "zanvel-calc: 1:3: 「たす」は二つの数の後に置きます \"たす\" (「3 と 4 を "
       "たす」と書きます)\n"
       "Zanvel: スタックが空です\n",
       1},
      {"--each-line", "1 + 2\n5!\n", "2\n5\n",
       "zanvel-calc: 1:3: 読めない文字 \"+\" (足し算は「たす」)\n"
       "zanvel-calc: 2:2: 「!」は読みません: 階乗は「階乗」 \"!\" (「5 の 階乗」と書きます)\n",
       0},
      {"-e '1+2+3+4+5+6+7'", "", "7\n",
       "zanvel-calc: 1:2: 読めない文字 \"+\" (足し算は「たす」)\n"
       "zanvel-calc: 1:4: 読めない文字 \"+\" (足し算は「たす」)\n"
       "zanvel-calc: 1:6: 読めない文字 \"+\" (足し算は「たす」)\n"
       "zanvel-calc: 1:8: 読めない文字 \"+\" (足し算は「たす」)\n"
       "zanvel-calc: 1:10: 読めない文字 \"+\" (足し算は「たす」)\n"
       "zanvel-calc: and 1 more warnings\n",
       0},
  };
  for (const auto& c : cases) {
    const Result r = Calc(c.args, c.input);
    EXPECT_EQ(r.out, c.out) << c.args << " " << c.input;
    EXPECT_EQ(r.err, c.err) << c.args << " " << c.input;
    EXPECT_EQ(r.status, c.status) << c.args << " " << c.input;
  }
  // An input of any size is warned about, each warning placed by its line, also far behind
  // the first piece of the text that the search takes (17 MiB of line breaks here).
  const std::string large = TestFile(".large");
  {
    std::ofstream out(large, std::ios::binary);
    out << "10-3 \n";
    const std::string lines(1 << 20, '\n');
    for (int i = 0; i < 17; ++i)
      out << lines;
    out << "1 +\r\n";
  }
  const Result big = Calc(large);
  EXPECT_EQ(big.out, "1\n");
  EXPECT_EQ(big.err, "zanvel-calc: " + large +
                         ":1:3: 「-」は負の数の符号: 引き算は「ひく」 \"-\" (「10 から 3 を "
                         "ひく」と書きます)\n"
                         "zanvel-calc: " +
                         large + ":17825794:3: 読めない文字 \"+\" (足し算は「たす」)\n");
  EXPECT_EQ(big.status, 0);
  // A file names itself in front of the place.
  const std::string file = TestFile(".txt");
  std::ofstream(file) << "3 と 4 を たす\n5 を 3 から ひく\n";
  EXPECT_EQ(
      Calc("--each-line " + file).err,
      "zanvel-calc: " + file +
          ":2:1: 「ひく」は書いた順に 5 − 3 です: 助詞は順序を変えません \"5 を 3 から ひく\" "
          "(「3 から 5 を ひく」と書きます)\n");
}

// The table of first tries through the command: a try read as meant gets its answer and no
// word, with --strict too; every other one is warned about and fails --strict.
TEST(ZanvelCalcWarnings, EveryFirstTryThatIsReadOtherwiseIsWarnedAbout) {
  for (const FirstTryRow& t : LoadFirstTries(ZANVEL_SOURCE_DIR "/tests/first_tries.txt")) {
    if (!t.before.empty()) continue;  // a session's second line: the interactive tests
    // A Shift_JIS file read in a UTF-8 locale: its CP932 bytes on standard input.
    const std::string prefix =
        t.wrongSet ? "printf '%s' '" + t.sentence + "' | iconv -f UTF-8 -t CP932 |" : "";
    const Result plain = Calc("", t.sentence + "\n", "", prefix);
    const Result strict = Calc("--strict", t.sentence + "\n", "", prefix);
    if (t.warning.empty()) {
      EXPECT_EQ(plain.out, t.meant + "\n") << t.sentence;
      EXPECT_EQ(plain.err, "") << t.sentence;
      EXPECT_EQ(strict.out, t.meant + "\n") << t.sentence;
      EXPECT_EQ(strict.status, 0) << t.sentence;
    } else {
      EXPECT_NE(plain.out, t.meant + "\n") << t.sentence;
      EXPECT_TRUE(plain.err.starts_with("zanvel-calc: ")) << t.sentence << "\n" << plain.err;
      EXPECT_EQ(strict.out, "") << t.sentence;
      EXPECT_EQ(strict.status, 1) << t.sentence;
      EXPECT_TRUE(strict.err.starts_with("zanvel-calc: ")) << t.sentence << "\n" << strict.err;
    }
  }
}

// --strict takes the warnings for errors: nothing is calculated; with --json an object says so.
TEST(ZanvelCalcWarnings, StrictRefusesMisreadSentences) {
  const Result text = Calc("--strict -e '1000 の 3割'");
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err,
            "zanvel-calc: 1:8: 「3割」は 3 で割ります: 割合ではありません \"3割\" "
            "(「1000 の 0.3 倍」と書きます)\n");
  EXPECT_EQ(text.status, 1);
  const Result json = Calc("--strict --json -e '5!'");
  EXPECT_EQ(json.out,
            R"({"answer":"","bits":[],"error":"strict","fault":null,"messages":[],"stack":[],)"
            R"("warnings":[{"column":2,"hint":"「5 の 階乗」と書きます","line":1,)"
            R"("text":"「!」は読みません: 階乗は「階乗」"}]})"
            "\n");
  EXPECT_EQ(json.status, 1);
  // A sentence read as meant is calculated as without --strict.
  EXPECT_EQ(Calc("--strict -e '5 の 階乗'").out, "120\n");
  // A character the conversion lost, wherever it stands, as plain mode names it; a "?" of the
  // text is none.
  const struct {
    const char* args;
    const char* input;
    const char* err;
    int status;
  } lost[] = {
      {"--strict -e '3 と 4 を たすと✕'", "",
       "zanvel-calc: 1:12: 文字コードにない文字です（読みません） \"✕\"\n", 1},
      {"--strict --each-line", "1 2 たす\n3 ✕ 4\n",
       "zanvel-calc: 2:3: 文字コードにない文字です（読みません） \"✕\"\n", 1},
      {"--strict -e '3 と 4 を たす?'", "", "", 0},
  };
  for (const auto& c : lost) {
    const Result r = Calc(c.args, c.input);
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(r.status, c.status) << c.args;
  }
}

TEST(ZanvelCalcStrict, ReportsEveryUnreadSpanWithItsHintAndCalculatesNothing) {
  struct Unread {
    std::string place;
    std::string span;  // quoted, then the hint
  };
  struct Row {
    std::string sentence;
    std::vector<Unread> unread;
  };
  const std::vector<Row> rows = {
      {"3 + 4", {{"1:3", "\"+\" (足し算は「たす」)"}}},
      {"3×4", {{"1:2", "\"×\" (掛け算は「かける」)"}}},
      {"3*4", {{"1:2", "\"*\" (掛け算は「かける」)"}}},
      {"1/2", {{"1:2", "\"/\" (割り算は「わる」)"}}},
      {"3 と 4 を プラス", {{"1:9", "\"プラス\" (足し算は「たす」)"}}},
      {"100 の ルート", {{"1:7", "\"ルート\" (平方根は「平方根」)"}}},
      {"5 の 2 じょう", {{"1:7", "\"じょう\" (「乗」と書きます)"}}},
      {"3 と 4 を 乗じる", {{"1:10", "\"じる\" (「乗」は累乗です。掛け算は「かける」)"}}},
      {"三 と 四 を たす",
       {{"1:1", "\"三\" (漢数字は読めません: 3 のように数字で)"},
        {"1:5", "\"四\" (漢数字は読めません: 3 のように数字で)"}}},
      {"3 to 4 wo tasu",
       {{"1:3", "\"to\" (「と」と書きます)"},
        {"1:8", "\"wo\" (「を」と書きます)"},
        {"1:11", "\"tasu\" (「たす」と書きます)"}}},
  };
  for (const Row& row : rows) {
    const Result strict = Calc("--strict -e '" + row.sentence + "'");
    std::string reports;
    for (const Unread& u : row.unread)
      reports += "zanvel-calc: " + u.place + ": 読めない文字 " + u.span + "\n";
    EXPECT_EQ(strict.err, reports) << row.sentence;
    EXPECT_EQ(strict.out, "") << row.sentence;
    EXPECT_EQ(strict.status, 1) << row.sentence;
    const Result explain = Calc("--explain -e '" + row.sentence + "'");
    EXPECT_EQ(explain.status, 0);
    for (const Unread& u : row.unread) {
      EXPECT_NE(explain.out.find(u.place + " unread " + u.span + "\n"), std::string::npos)
          << row.sentence << "\n"
          << explain.out;
    }
  }
}

TEST(ZanvelCalcStrict, CalculatesWhatItReadsWhole) {
  const Result clean = Calc("--strict --stack", "3 と 4 を たして\n、2 を かける。\n");
  EXPECT_EQ(clean.out, "14\n14\n");
  EXPECT_EQ(clean.err, "");
  EXPECT_EQ(clean.status, 0);
  // With --each-line every line is checked first, and one unread span holds back them all.
  const Result lines = Calc("--strict --each-line", "1 2 たす\n3 + 4\n5 6 かける\n");
  EXPECT_EQ(lines.out, "");
  EXPECT_EQ(lines.err, "zanvel-calc: 2:3: 読めない文字 \"+\" (足し算は「たす」)\n");
  EXPECT_EQ(lines.status, 1);
  EXPECT_EQ(Calc("--strict --each-line", "1 2 たす\n5 6 かける\n").out, "3\n30\n");
  // Unread text without a hint, and an engine message once the text reads clean.
  EXPECT_EQ(Calc("--strict -e '答えは 3'").err, "zanvel-calc: 1:1: 読めない文字 \"答えは\"\n");
  const Result message = Calc("--strict -e '5 たす'");
  EXPECT_EQ(message.err, "Zanvel: スタックが空です\n");
  EXPECT_EQ(message.status, 1);
}

TEST(ZanvelCalcStrict, PlacesSpansByLineAndFile) {
  const std::string a = TestFile("_a.txt");
  const std::string b = TestFile("_b.txt");
  std::ofstream(a) << "1 と\r\n2 ＋ 3\n";
  std::ofstream(b) << "{ 注 }\n\n4 ÷ 5\n";
  // One file is named too, so that an editor can jump to the place.
  EXPECT_EQ(Calc("--strict " + a).err,
            "zanvel-calc: " + a + ":2:3: 読めない文字 \"＋\" (足し算は「たす」)\n");
  EXPECT_EQ(Calc("--strict " + a + " " + b).err,
            "zanvel-calc: " + a + ":2:3: 読めない文字 \"＋\" (足し算は「たす」)\n" +
                "zanvel-calc: " + b + ":3:3: 読めない文字 \"÷\" (割り算は「わる」)\n");
  // A CP932 file is placed the same way, by characters.
  const Result cp932 = Calc("--strict --cp932", "\x82\xC6 3 \x81\x7B 4\n");  // "と 3 ＋ 4" in CP932
  EXPECT_EQ(cp932.err, "zanvel-calc: 1:5: 読めない文字 \"＋\" (足し算は「たす」)\n");
}

TEST(ZanvelCalcExplain, PrintsTheReadingAndNoAnswer) {
  const Result r = Calc("--explain", "{注} 3 と 4 を たして\n-.5 1E3 ～\n");
  EXPECT_EQ(r.out,
            "1:1 comment \"{注}\"\n"
            "1:4 quiet \" \"\n"
            "1:5 number \"3\" = 3\n"
            "1:6 quiet \" と \"\n"
            "1:9 number \"4\" = 4\n"
            "1:10 quiet \" を \"\n"
            "1:13 word \"たし\" #2 addition: 2 つの値を取り出し、その和を積む\n"
            "1:15 quiet \"て\"\n"
            "2:1 number \"-.5\" = -0.5\n"
            "2:4 quiet \" \"\n"
            "2:5 number \"1\" = 1\n"
            "2:6 unread \"E\" (指数は 1E+3 のように符号を付けて)\n"
            "2:7 number \"3\" = 3\n"
            "2:8 quiet \" \"\n"
            "2:9 unread \"～\"\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // A malformed number is shown, and nothing is calculated, so no message comes.
  const Result malformed = Calc("--explain -e '- 5'");
  EXPECT_EQ(malformed.out.substr(0, malformed.out.find('\n')),
            "1:1 number \"-\" malformed (引き算は「ひく」。負の数は -3 のように数字を続けて)");
  EXPECT_EQ(malformed.err, "");
  EXPECT_EQ(Calc("--explain --json -e 1").status, 2);
  EXPECT_EQ(Calc("--explain --strict -e 1").status, 2);
}

// What a shell command writes to standard output.
std::string ShellOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
    out.append(buf, n);
  pclose(pipe);
  return out;
}

// On a terminal (a pseudo-terminal that script(1) opens) the spans are coloured, unless
// NO_COLOR asks for none or the terminal is dumb.
TEST(ZanvelCalcExplain, ColoursATerminalUnlessNoColor) {
  const auto onTerminal = [](const std::string& environment) {
    return ShellOutput("env " + environment + " script -qefc \"" + ZANVEL_CALC +
                       " --explain -e '3 + 4'\" /dev/null");
  };
  const std::string coloured = onTerminal("TERM=xterm");
  EXPECT_NE(coloured.find("\x1b[1;31;4munread \"+\"\x1b[0m \x1b[33m(足し算は「たす」)\x1b[0m"),
            std::string::npos)
      << coloured;
  EXPECT_NE(coloured.find("\x1b[36mnumber \"3\"\x1b[0m = 3"), std::string::npos) << coloured;
  for (const char* plain : {"NO_COLOR=1 TERM=xterm", "TERM=dumb"}) {
    const std::string out = onTerminal(plain);
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << plain << ": " << out;
    EXPECT_NE(out.find("1:3 unread \"+\" (足し算は「たす」)"), std::string::npos) << plain;
  }
  // An empty NO_COLOR asks for nothing; a pipe gets no colour.
  EXPECT_NE(onTerminal("NO_COLOR= TERM=xterm").find('\x1b'), std::string::npos);
  EXPECT_EQ(Calc("--explain -e '3 + 4'").out.find('\x1b'), std::string::npos);
}

}  // namespace
