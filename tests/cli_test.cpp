// zanvel-calc driven as a script would: arguments, standard input, output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Result {
  std::string out;
  std::string err;
  int status;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Run zanvel-calc with shell-quoted arguments and the given standard input.
Result Calc(const std::string& args, const std::string& input = "") {
  // CTest runs the tests in parallel: each gets files of its own.
  const std::string base = ::testing::TempDir() + "/zanvel_cli_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  const std::string in = base + ".in";
  const std::string err = base + ".err";
  std::ofstream(in, std::ios::binary) << input;
  const std::string command =
      std::string(ZANVEL_CALC) + " " + args + " <" + in + " 2>" + err;
  FILE* pipe = popen(command.c_str(), "r");
  Result r;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = Slurp(err);
  return r;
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
            R"("stack":["7"]})"
            "\n");
  EXPECT_EQ(Calc("--json -e '1 0 わる'").out,
            R"({"answer":"","bits":[],"fault":null,"messages":["0 では割れません。"],"stack":[]})"
            "\n");
  EXPECT_EQ(Calc("--json -e '3 1E+4932 1E+4932 かけ'").out,
            R"({"answer":"","bits":[],"fault":"overflow","messages":[],"stack":[]})"
            "\n");
}

TEST(ZanvelCalc, Cp932InputIsTakenAsItIs) {
  // 「３ ４ たす」 in CP932 bytes.
  EXPECT_EQ(Calc("--cp932", "\x82\x52 \x82\x53 \x82\xBD\x82\xB7").out, "7\n");
  // The same bytes read as UTF-8 are invalid and dropped.
  EXPECT_EQ(Calc("", "\x82\x52 \x82\x53 \x82\xBD\x82\xB7").out, "\n");
}

TEST(ZanvelCalc, MinusSignsOfInputMethodsAreNumbers) {
  EXPECT_EQ(Calc("-e '\u2212" "3 \uFF0D" "4 たす'").out, "-7\n");
}

TEST(ZanvelCalc, HelpIsInEnglishAndJapanese) {
  const Result r = Calc("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Exit status"), std::string::npos);
  EXPECT_NE(r.out.find("終了コード"), std::string::npos);
}

}  // namespace
