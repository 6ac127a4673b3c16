// The lines of a calculation of joined inputs, joined where they stand while their warnings are
// found piece by piece: the same text and the same placed warnings as the whole input read into
// lines first, over texts of several pieces with every kind of line break, and lines cut inside
// numbers, words and characters.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cli/explain.h"
#include "engine/stop.h"
#include "platform/cp932.h"

namespace zanvel::cli {
namespace {

const char* const kPieces[] = {
    "3 と 4 を たす",
    "10-3",
    "5 たす 2",
    "1,2",
    "3、4、5",
    "{ 注釈 }",
    "{",
    "}",
    "?",
    "5!",
    "+",
    "た",
    "す",
    "12",
    "-",
    " ",
    "　",
    "・",
    "1000 の 3割",
    "5 を 3 から ひく",
    "たすと 8",
    "ü",
    "x",
    "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18",
};
const char* const kBreaks[] = {"\n", "\r\n", "\r", "\n\n", ""};

// Inputs of random lines, in CP932 with their breaks; about `size` bytes in all.
std::vector<std::pair<std::string, std::string>> Inputs(std::mt19937& random, std::size_t size) {
  std::vector<std::pair<std::string, std::string>> inputs;
  const int count = 1 + random() % 3;
  for (int i = 0; i < count; ++i) {
    std::string utf8;
    while (utf8.size() < size / count) {
      const int pieces = 1 + random() % 4;
      for (int p = 0; p < pieces; ++p) {
        utf8 += kPieces[random() % std::size(kPieces)];
        if (random() % 2 == 0) utf8 += ' ';
      }
      utf8 += kBreaks[random() % std::size(kBreaks)];
      if (random() % 50 == 0) utf8 += std::string(random() % 3000, '\n');
    }
    inputs.emplace_back(random() % 2 == 0 ? "" : "f" + std::to_string(i), Utf8ToCp932(utf8));
  }
  return inputs;
}

// The inputs as the command takes them in: the written text, their bytes in a row, and where
// each ends.
struct Gathered {
  WrittenText written;
  std::string text;
  std::vector<InputExtent> extents;
};

Gathered Gather(const std::vector<std::pair<std::string, std::string>>& inputs) {
  Gathered gathered;
  for (const auto& [name, cp932] : inputs) {
    gathered.written.AddInput(name, cp932);
    gathered.text += cp932;
    gathered.extents.push_back({name, gathered.text.size()});
  }
  return gathered;
}

std::string Reports(const std::vector<PlacedWarning>& warnings) {
  std::string s;
  for (const PlacedWarning& w : warnings)
    s += w.Report() + "\n";
  return s;
}

TEST(JoinFindingWarnings, JoinsAndPlacesAsTheWholeInputReadIntoLines) {
  std::mt19937 random(20270103);
  for (int t = 0; t < 120; ++t) {
    // Most within one piece of the search, a few lines or over several.
    const std::size_t size = t % 6 == 0   ? 700'000
                             : t % 2 == 0 ? 1 + random() % 60
                                          : 1 + random() % 20'000;
    const Gathered inputs = Gather(Inputs(random, size));
    const WrittenText& written = inputs.written;
    const std::string& text = inputs.text;
    const std::vector<InputExtent>& extents = inputs.extents;
    const std::vector<PlacedWarning> expected = TextWarnings(written, false);
    const std::size_t joinedSize = JoinedSize(text);
    for (const std::size_t keep : {std::size_t{0}, std::size_t{5}}) {
      std::string joined = text;
      const FoundWarnings found = JoinFindingWarnings(joined.data(), extents, keep, nullptr);
      ASSERT_EQ(joinedSize, written.Joined().size());
      ASSERT_EQ(std::string_view(joined).substr(0, joinedSize), written.Joined()) << t;
      const std::size_t kept = keep == 0 ? expected.size() : std::min(keep, expected.size());
      ASSERT_EQ(Reports(found.kept),
                Reports(std::vector<PlacedWarning>(expected.begin(), expected.begin() + kept)))
          << t << " keep " << keep;
      EXPECT_EQ(found.more, expected.size() - kept) << t;
    }
  }
}

// Texts made so that what a warning is about lies at the end of the search's first piece
// (256 KiB, the line cut by its end) and is decided in the next, or long before it is decided.
TEST(JoinFindingWarnings, WarningsDecidedInALaterPiece) {
  constexpr std::size_t kPiece = 256 * 1024;
  const auto breaksTo = [](std::size_t end, std::string_view line) {
    return std::string(end - line.size() / 2, '\n') + std::string(line);
  };
  const std::string cases[] = {
      breaksTo(kPiece, "5 を 3 から ひく\n1\n"),
      breaksTo(kPiece, "3 と 5\nたす 2\n"),
      breaksTo(kPiece, "12\n34 +\n"),
      breaksTo(kPiece, "1 た\nす 3\n"),
      breaksTo(kPiece, "10-\n3\n"),
      "{ 1\n" + breaksTo(kPiece, "2 }\n+\n"),
      "3 と 4 を たす\n" + breaksTo(kPiece, "5\n"),
      // Two lost characters, the third long after: the encoding warning at the first.
      "1\n2 ü ü\n" +
          [] {
            std::string lines;
            while (lines.size() < 3 * kPiece)
              lines += "1 2 たす \n";
            return lines;
          }() +
          "ü\n",
      "1 2\n" + std::string(kPiece, ' ') + "\n" + std::string(kPiece, ' ') + "+\n",
  };
  for (const std::string& utf8 : cases) {
    const std::string cp932 = Utf8ToCp932(utf8);
    WrittenText written;
    written.AddInput("", cp932);
    const std::vector<PlacedWarning> expected = TextWarnings(written, false);
    EXPECT_FALSE(expected.empty()) << utf8.substr(utf8.size() - 40);
    std::string text = cp932;
    const FoundWarnings found = JoinFindingWarnings(text.data(), {{"", text.size()}}, 0, nullptr);
    EXPECT_EQ(Reports(found.kept), Reports(expected)) << utf8.substr(utf8.size() - 40);
  }
}

// A stop request ends the search, and the text is joined all the same.
TEST(JoinFindingWarnings, AStoppedSearchStillJoinsTheText) {
  std::mt19937 random(7);
  Gathered inputs = Gather(Inputs(random, 600'000));
  const WrittenText& written = inputs.written;
  std::string& text = inputs.text;
  const std::vector<InputExtent>& extents = inputs.extents;
  StopSource stop;
  stop.Request();
  EXPECT_THROW(JoinFindingWarnings(text.data(), extents, 5, &stop), CalculationStopped);
  EXPECT_EQ(std::string_view(text).substr(0, JoinedSize(written.Joined())), written.Joined());
}

}  // namespace
}  // namespace zanvel::cli
