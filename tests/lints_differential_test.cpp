// The warnings' pass over long runs of plain numbers against reading every span: over random
// texts made of such runs and of the pieces that the warnings look at around them (signs,
// points, exponents, commas, marks, particles, words, comments, lost characters, line starts
// inside numbers), both find exactly the same warnings.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/internal/plain_run.h"
#include "engine/lints.h"
#include "platform/cp932.h"

namespace zanvel {
namespace {

std::string Describe(const std::vector<Warning>& warnings) {
  std::string s;
  for (const Warning& w : warnings) {
    s += std::string(LintKindName(w.kind)) + " " + std::to_string(w.begin) + "-" +
         std::to_string(w.end) + " " + w.text + " (" + w.hint + ")\n";
  }
  return s;
}

// A number that is plain, or almost: a sign, a point, an exponent marker or a comma out of
// place, too many digits.
std::string Number(std::mt19937& random) {
  const auto digits = [&](int least, int most) {
    std::string d;
    const int n = std::uniform_int_distribution<int>(least, most)(random);
    for (int i = 0; i < n; ++i)
      d += static_cast<char>('0' + random() % 10);
    return d;
  };
  std::string n = random() % 4 == 0 ? "-" : "";
  n += digits(1, 4);
  switch (random() % 16) {
    case 0:
      n += '.' + digits(1, 3);
      break;
    case 1:
      n += "E+" + digits(1, 3);
      break;
    case 2:
      n += "e-" + digits(0, 4);
      break;
    case 3:
      n += 'E' + digits(1, 2);  // no marker: the number ends before the E
      break;
    case 4:
      n += '.' + digits(0, 2) + '.' + digits(0, 2);
      break;
    case 5:
      n += ',' + digits(1, 4);
      break;
    case 6:
      n += digits(27, 32);
      break;
    case 7:
      n += "１２";
      break;
    case 8:
      n += "E+" + digits(1, 3) + "." + digits(1, 2);
      break;
    default:
      break;
  }
  return n;
}

const char* const kPieces[] = {
    " ",  "  ",   "　",   "\t",   "、",     ",",  "・",   "!",    "?",    "??",      "と",
    "を", "から", "たす", "ひく", "かける", "割", "割る", "余り", "で",   "{ 1 2 }", "{",
    "}",  "x",    "+",    "-",    "．",     "の", "複写", "破棄", "合計", "全消去",  "割った",
};

// A random text: runs of plain numbers (often long), each number behind one space or more,
// between random pieces.
std::string Text(std::mt19937& random) {
  std::string utf8;
  const int parts = std::uniform_int_distribution<int>(1, 8)(random);
  for (int p = 0; p < parts; ++p) {
    if (random() % 3 != 0) {
      const int numbers = std::uniform_int_distribution<int>(1, 60)(random);
      const bool clean = random() % 2 == 0;
      for (int i = 0; i < numbers; ++i) {
        utf8 += clean && random() % 8 != 0 ? std::to_string(random() % 100000) : Number(random);
        utf8 += random() % 6 == 0 ? "  " : " ";
        if (!clean && random() % 12 == 0) utf8 += kPieces[random() % std::size(kPieces)];
      }
    }
    const int pieces = std::uniform_int_distribution<int>(0, 4)(random);
    for (int i = 0; i < pieces; ++i) {
      utf8 += kPieces[random() % std::size(kPieces)];
      if (random() % 2 == 0) utf8 += " ";
      if (random() % 3 == 0) utf8 += Number(random);
    }
  }
  return Utf8ToCp932(utf8);
}

TEST(LintsDifferential, PlainRunsPassedOverWarnAsEverySpanRead) {
  std::mt19937 random(20270103);
  for (int t = 0; t < 20000; ++t) {
    const std::string text = Text(random);
    LintContext context;
    context.stackDepth = random() % 3;
    // Line starts anywhere: between numbers, at them, inside them.
    const int starts = random() % 3 == 0 ? 0 : std::uniform_int_distribution<int>(1, 30)(random);
    for (int i = 0; i < starts && !text.empty(); ++i)
      context.lineStarts.push_back(1 + random() % text.size());
    std::sort(context.lineStarts.begin(), context.lineStarts.end());
    context.lineStarts.erase(std::unique(context.lineStarts.begin(), context.lineStarts.end()),
                             context.lineStarts.end());
    const std::vector<Warning> fast = FindWarnings(text, context);
    const std::vector<Warning> slow = detail::FindWarningsSpanBySpan(text, context);
    ASSERT_EQ(Describe(fast), Describe(slow)) << "text: " << Cp932ToUtf8(text);
  }
}

// Plain numbers as the pass takes them, and the nearest texts that it must leave to the
// reader.
TEST(LintsDifferential, PlainNumberLength) {
  const struct {
    const char* text;
    std::size_t length;
  } cases[] = {
      {"12 ", 2},
      {"-12 ", 3},
      {"1.5 ", 3},
      {"1.5E+12 ", 7},
      {"7e-3 ", 4},
      {"12", 0},
      {"-a ", 0},
      {"- ", 0},
      {"1. ", 0},
      {".5 ", 0},
      {"1.2.3 ", 0},
      {"1E5 ", 0},
      {"1E+ ", 0},
      {"1E+1234 ", 0},
      {"1,000 ", 0},
      {"12と", 0},
      {"1E+12. ", 0},
      {"12\t", 0},
      {"1\x82\x50 ", 0},  // １
      {"123456789012345678901234567890 ", 30},
      {"1234567890123456789012345678901 ", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(detail::PlainNumberLength(c.text), c.length) << c.text;
}

// The warnings of a long text found as it grows, in pieces of any size that cut numbers, words,
// comments and characters anywhere, are those of the whole text; and none found after a piece
// begins before what the stream said it held (but the encoding warning, at the first lost
// character).
TEST(LintsDifferential, TextInPiecesWarnsAsTheWhole) {
  std::mt19937 random(20270104);
  for (int t = 0; t < 1500; ++t) {
    std::string text;
    while (text.size() < 6000) {
      text += Text(random);
      if (random() % 4 == 0) text += Utf8ToCp932(random() % 2 == 0 ? "たす3と4を" : "{ 長い 注釈 ");
    }
    if (random() % 3 == 0)
      text += Utf8ToCp932(std::string(random() % 2000, random() % 2 ? 'x' : ' '));
    std::vector<std::size_t> lineStarts;
    const int starts = std::uniform_int_distribution<int>(0, 200)(random);
    for (int i = 0; i < starts; ++i)
      lineStarts.push_back(1 + random() % (text.size() - 1));
    std::sort(lineStarts.begin(), lineStarts.end());
    lineStarts.erase(std::unique(lineStarts.begin(), lineStarts.end()), lineStarts.end());
    LintContext context;
    context.stackDepth = random() % 3;
    context.lineStarts = lineStarts;
    const std::vector<Warning> whole = FindWarnings(text, context);

    std::vector<Warning> streamed;
    std::size_t held = 0;
    std::string late;  // warnings that began before what was held
    WarningStream stream(
        [&](Warning w) {
          if (w.begin < held && w.kind != LintKind::Encoding) late += std::to_string(w.begin) + " ";
          streamed.push_back(std::move(w));
        },
        context.stackDepth);
    const std::size_t most = random() % 2 == 0 ? 300 : 5000;
    std::size_t known = 0;
    auto nextStart = lineStarts.begin();
    while (known < text.size()) {
      known = std::min(text.size(), known + 1 + random() % most);
      const auto from = nextStart;
      while (nextStart != lineStarts.end() && *nextStart < known)
        ++nextStart;
      const std::span<const std::size_t> added(lineStarts.data() + (from - lineStarts.begin()),
                                               static_cast<std::size_t>(nextStart - from));
      held = stream.Held();
      if (known < text.size()) {
        stream.Grow(std::string_view(text).substr(0, known), added);
      } else {
        stream.Finish(text, added);
      }
    }
    std::stable_sort(streamed.begin(), streamed.end(),
                     [](const Warning& a, const Warning& b) { return a.begin < b.begin; });
    ASSERT_EQ(Describe(streamed), Describe(whole)) << "text: " << Cp932ToUtf8(text);
    ASSERT_EQ(late, "") << "text: " << Cp932ToUtf8(text);
  }
}

}  // namespace
}  // namespace zanvel
