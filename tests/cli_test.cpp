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
  EXPECT_EQ(Calc("--json --trace -e '2 た'").out,
            R"({"answer":"2","bits":["4000 8000000000000000"],"fault":null,"messages":[],)"
            R"("stack":["2"],"trace":[)"
            R"({"kind":"number","more":false,"stack":["2"],"text":"2","value":"2"},)"
            R"({"kind":"dropped","more":false,"stack":["2"],"text":" "},)"
            R"({"kind":"dropped","more":false,"stack":["2"],"text":"た"}]})"
            "\n");
  EXPECT_NE(Calc("--json --trace -e '1 0 割'").out.find(
                R"({"code":16,"kind":"keyword","message":"0 では割れません。","more":false,)"
                R"("operation":"division","stack":[],"text":"割"})"),
            std::string::npos);
}

TEST(ZanvelCalc, HelpIsInEnglishAndJapanese) {
  const Result r = Calc("--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Exit status"), std::string::npos);
  EXPECT_NE(r.out.find("終了コード"), std::string::npos);
}

TEST(ZanvelCalc, VersionIsTheProjectVersion) {
  const Result r = Calc("--version");
  EXPECT_EQ(r.out, "zanvel-calc " ZANVEL_VERSION "\n");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
