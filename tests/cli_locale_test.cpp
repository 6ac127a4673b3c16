// zanvel-calc in the user's locale: input, -e texts, messages and the text trace in the
// locale's character set (real EUC-JP, Shift JIS and Latin-1 locales, made by the build), files
// and standard input in the one --encoding names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/cli_support.h"

namespace {

using zanvel::test::Calc;
using zanvel::test::Result;
using zanvel::test::TestFile;

// The command's environment for a locale the build made.
std::string InLocale(const std::string& locale) {
  return std::string("LOCPATH=") + ZANVEL_LOCALE_DIR + " LC_ALL=" + locale;
}

// UTF-8 text in another character set, through the iconv program.
std::string Encoded(const std::string& utf8, const std::string& set) {
  const std::string file = TestFile(".utf8");
  std::ofstream(file, std::ios::binary) << utf8;
  FILE* pipe = popen(("iconv -f UTF-8 -t " + set + " " + file).c_str(), "r");
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
    text.append(buf, n);
  EXPECT_EQ(pclose(pipe), 0) << set;
  return text;
}

// A file holding `text`, for a command line.
std::string File(const std::string& text, const std::string& suffix) {
  const std::string file = TestFile(suffix);
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// An argument for the shell that is `text` exactly, whatever its bytes.
std::string Quoted(const std::string& text) {
  return "\"$(cat " + File(text, ".arg" + std::to_string(text.size())) + ")\"";
}

bool HaveLocale(const std::string& locale) {
  struct stat st;
  return stat((std::string(ZANVEL_LOCALE_DIR) + "/" + locale).c_str(), &st) == 0;
}

// Sentences typed in the locale's set: in -e, on standard input and in a file.
TEST(ZanvelCalcLocale, InputAndMessagesFollowTheLocalesSet) {
  const struct {
    const char* locale;
    const char* set;
  } locales[] = {{"ja_JP.eucJP", "EUC-JP"}, {"ja_JP.SJIS", "SHIFT_JIS"}, {"C.UTF-8", "UTF-8"}};
  const struct {
    std::string sentence;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {"3 と 4 を たす", "7\n", "", 0},
      {"5 0 割る", "\n", "Zanvel: 0 では割れません。\n", 1},
      {"\u2212"
       "3 ４ たす",
       "1\n", "", 0},  // the minus sign and digits of a Japanese keyboard
      {"1E+4932 複写 たす", "\n", "Zanvel: 浮動小数点演算でオーバーフローが発生しました。\n", 3},
  };
  for (const auto& l : locales) {
    if (!HaveLocale(l.locale) && std::string(l.locale) != "C.UTF-8") {
      // The build makes Shift JIS only where glibc can; EUC-JP it always makes.
      EXPECT_EQ(std::string(l.locale), "ja_JP.SJIS") << "the build did not make it";
      std::fprintf(stderr, "%s: glibc could not make it here, left out\n", l.locale);
      continue;
    }
    for (const auto& c : cases) {
      const std::string text = Encoded(c.sentence, l.set);
      const std::string err = Encoded(c.err, l.set);
      const std::string file = File(text, ".txt");
      for (const auto& [args, input] : {std::pair{"-e " + Quoted(text), std::string()},
                                        {std::string(), text},
                                        {file, std::string()}}) {
        const Result r = Calc(args, input, "", InLocale(l.locale));
        EXPECT_EQ(r.out, c.out) << l.locale << " " << c.sentence << " " << args;
        EXPECT_EQ(r.err, err) << l.locale << " " << c.sentence << " " << args;
        EXPECT_EQ(r.status, c.status) << l.locale << " " << c.sentence << " " << args;
      }
    }
  }
}

TEST(ZanvelCalcLocale, TraceAndHelpInTheLocalesSetJsonInUtf8) {
  const std::string euc = InLocale("ja_JP.eucJP");
  const std::string sentence = Quoted(Encoded("{注} 1 たす", "EUC-JP"));
  EXPECT_EQ(Calc("--trace -e " + sentence, "", "", euc).out,
            Encoded("comment \"{注}\" | []\n"
                    "dropped \" \" | []\n"
                    "number \"1\" = 1 | [1]\n"
                    "dropped \" \" | [1]\n"
                    "keyword \"たす\" #1 addition ! スタックが空です | []\n"
                    "\n",
                    "EUC-JP"));
  // JSON is UTF-8 wherever it is read; the message on standard error is the locale's.
  const Result json = Calc("--json -e " + Quoted(Encoded("5 0 割る", "EUC-JP")), "", "", euc);
  EXPECT_EQ(json.out,
            R"({"answer":"","bits":[],"fault":null,"messages":["0 では割れません。"],"stack":[],)"
            R"("warnings":[]})"
            "\n");
  EXPECT_EQ(json.err, Encoded("Zanvel: 0 では割れません。\n", "EUC-JP"));
  // The reading aid's reports and lines are text as well.
  const Result strict = Calc("--strict -e " + Quoted(Encoded("3 + 4", "EUC-JP")), "", "", euc);
  EXPECT_EQ(strict.err,
            Encoded("zanvel-calc: 1:3: 読めない文字 \"+\" (足し算は「たす」)\n", "EUC-JP"));
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(Calc("--explain -e " + Quoted(Encoded("3 たして", "EUC-JP")), "", "", euc).out,
            Encoded("1:1 number \"3\" = 3\n"
                    "1:2 quiet \" \"\n"
                    "1:3 word \"たし\" #2 addition: 2 つの値を取り出し、その和を積む\n"
                    "1:5 quiet \"て\"\n",
                    "EUC-JP"));
  const std::string help = Calc("--help", "", "", euc).out;
  EXPECT_NE(help.find(Encoded("終了コード", "EUC-JP")), std::string::npos);
  EXPECT_EQ(help.find("終了コード"), std::string::npos);
  const std::string words = Calc("--words", "", "", euc).out;
  EXPECT_NE(words.find(Encoded("平方根", "EUC-JP")), std::string::npos);
  EXPECT_EQ(words.find("平方根"), std::string::npos);
}

// A character the locale's set cannot hold is written as "?" (the sentence comes in UTF-8).
TEST(ZanvelCalcLocale, WhatTheLocaleCannotShowBecomesAQuestionMark) {
  const Result r = Calc("--encoding UTF-8", "5 0 割る", "", InLocale("en_US.ISO-8859-1"));
  EXPECT_EQ(r.err, "Zanvel: 0 ????????\n");
  EXPECT_EQ(r.status, 1);
}

// The C and POSIX locales, and one that is not installed, read and write UTF-8.
TEST(ZanvelCalcLocale, CAndPosixAreUtf8) {
  for (const char* locale : {"C", "POSIX", "xx_XX.eucJP"}) {
    const Result r = Calc("-e '3 と 4 を たす 0 割る'", "", "", InLocale(locale));
    EXPECT_EQ(r.err, "Zanvel: 0 では割れません。\n") << locale;
    EXPECT_EQ(r.status, 1) << locale;
    EXPECT_EQ(Calc("", "3 と 4 を たす", "", InLocale(locale)).out, "7\n") << locale;
  }
}

// --encoding names the set of files and standard input; the -e texts stay in the locale's.
TEST(ZanvelCalcLocale, EncodingNamesTheInputsSet) {
  const std::string lines = "1 2 たす\r\n3 4 たす\n{注}5 6 たす";
  for (const char* set : {"EUC-JP", "SHIFT_JIS", "CP932", "ISO-2022-JP", "UTF-16", "UTF-16LE",
                          "UTF-32", "UTF-8", "utf8"}) {
    const std::string text = Encoded(lines, set);
    const std::string file = File(text, ".txt");
    const std::string encoding = std::string("--encoding ") + set;
    // Joined, the lines leave 3, 7 and 11 on the stack.
    EXPECT_EQ(Calc(encoding + " " + file).out, "11\n") << set;
    EXPECT_EQ(Calc(encoding + " --each-line " + file).out, "3\n7\n11\n") << set;
    EXPECT_EQ(Calc(encoding + " --each-line", text).out, "3\n7\n11\n") << set;
    EXPECT_EQ(Calc(encoding + " --stack", text).out, "11\n11\n7\n3\n") << set;
  }
  // Lines of UTF-16 arriving in pieces through a pipe, each answered as it comes.
  EXPECT_EQ(
      Calc("--encoding UTF-16LE --each-line", "", "",
           "{ printf '1\\0 \\0'; sleep 0.1; printf '2\\0\\n'; sleep 0.1; printf '\\0003\\0'; } |")
          .out,
      "2\n3\n");
  // --cp932 is --encoding CP932; the -e text is the locale's (UTF-8 here).
  EXPECT_EQ(Calc("--cp932 -e '3 と 4 を たす'").out, "7\n");
  EXPECT_EQ(Calc("--encoding EUC-JP -e '3 と 4 を たす'").out, "7\n");
}

// A file line by line is read in pieces: characters, shift sequences and a UTF-16 byte order
// mark cut between two pieces are read as in the whole text, whatever the set.
TEST(ZanvelCalcLocale, EachLineFileInPiecesKeepsEveryCharacter) {
  std::string lines;
  std::string answers;
  for (int i = 1; i <= 12000; ++i) {
    // Lines of every length mod 4, so that the pieces end at every offset of a character.
    lines += "{注" + std::string(static_cast<std::size_t>(i % 4), 'x') + "}" + std::to_string(i) +
             " と 1 を たす\n";
    answers += std::to_string(i + 1) + "\n";
  }
  for (const char* set :
       {"ISO-2022-JP", "UTF-16", "UTF-16BE", "UTF-32", "EUC-JP", "SHIFT_JIS", "UTF-8"}) {
    const std::string file = File(Encoded(lines, set), ".txt");
    const Result r = Calc(std::string("--each-line --encoding ") + set + " " + file);
    EXPECT_TRUE(r.out == answers) << set << ": " << r.out.size() << " bytes, " << r.err.size()
                                  << " bytes of errors";
    EXPECT_EQ(r.status, 0) << set;
  }
}

// A byte order mark at the start of an input is no character: it takes no column in what
// --strict and --explain report, and no step of the trace, in every set that has one.
TEST(ZanvelCalcLocale, ByteOrderMarkTakesNoColumn) {
  // The report of the "+" at line 1, column 3, of the input named `name`.
  const auto report = [](const std::string& name) {
    return "zanvel-calc: " + name + "1:3: 読めない文字 \"+\" (足し算は「たす」)\n";
  };
  const std::string lines =
      "\xEF\xBB\xBF"
      "3 + 4\n";  // the mark, then the sentence
  for (const char* set : {"UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
    const std::string file = File(Encoded(lines, set), ".txt");
    const std::string encoding = std::string("--encoding ") + set;
    EXPECT_EQ(Calc("--strict " + encoding + " " + file).err, report(file + ":")) << set;
    EXPECT_EQ(Calc("--strict " + encoding, Encoded(lines, set)).err, report("")) << set;
    EXPECT_TRUE(Calc("--explain " + encoding + " " + file).out.starts_with("1:1 number \"3\""))
        << set;
    EXPECT_EQ(Calc("--stack " + encoding + " " + file).out, "4\n4\n3\n") << set;
  }
  // "UTF-16" reads its own mark, as iconv writes it.
  EXPECT_EQ(Calc("--strict --encoding UTF-16", Encoded("3 + 4\n", "UTF-16")).err, report(""));
  // Each input's own start: a second file's line 1.
  const std::string first = File("1 \n", ".first");
  const std::string second = File(lines, ".second");
  EXPECT_EQ(Calc("--strict " + first + " " + second).err, report(second + ":"));
  // Line by line from a pipe, the mark arriving a byte at a time: no step drops it.
  EXPECT_EQ(Calc("--each-line --trace", "", "",
                 "{ printf '\\357'; sleep 0.1; printf '\\273'; sleep 0.1; printf '\\2773\\n'; } |")
                .out,
            "number \"3\" = 3 | [3]\n3\n");
}

TEST(ZanvelCalcLocale, UnknownEncodingIsAUsageError) {
  const struct {
    const char* args;
    const char* err;
  } cases[] = {
      {"--encoding NO-SUCH-SET",
       "invalid --encoding \"NO-SUCH-SET\": not a character set that iconv knows"},
      {"--encoding=", "invalid --encoding \"\": not a character set that iconv knows"},
      {"--cp932 --encoding UTF-8",
       "--encoding excludes --cp932\nTry 'zanvel-calc --help' for more information."},
  };
  for (const auto& c : cases) {
    const Result r = Calc(std::string(c.args) + " -e 1");
    EXPECT_EQ(r.err, std::string("zanvel-calc: ") + c.err + "\n") << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.status, 2) << c.args;
  }
}

}  // namespace
