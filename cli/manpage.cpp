// Build tool: prepares a manual page's scdoc source for scdoc, and scdoc's page for man.
//
//   zanvel-manpage LANGUAGE IN OUT
//   zanvel-manpage --roff LANGUAGE IN OUT
//
// A line "@ZANVEL_WORDS@" becomes the list of words from the vocabulary table, in English
// (LANGUAGE "en") or Japanese ("ja"). In a Japanese page (LANGUAGE "ja") a line break between two
// Japanese characters, or after Japanese punctuation, is taken out: roff turns every line break of
// a paragraph into a space, and Japanese puts no space between words or after 。 and 、.
//
// With --roff, a Japanese page made by scdoc gets groff's Japanese line breaking (its ja.tmac:
// a line may break between any two kana or kanji, not before 。、」 and the like, not after
// 「（). Without it groff breaks lines at spaces only, which Japanese text hardly has, and
// man-db on Debian 12 does not load it for a page in ja/. Other formatters skip the request.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/words.h"

namespace {

// The code point of the UTF-8 character that starts at `at`, or 0 for an ASCII or broken one.
char32_t CodePointAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (at >= text.size() || byte(at) < 0xC0) return 0;
  const int length = byte(at) >= 0xF0 ? 4 : byte(at) >= 0xE0 ? 3 : 2;
  if (at + static_cast<std::size_t>(length) > text.size()) return 0;
  char32_t c = byte(at) & (0x3F >> (length - 1));
  for (int i = 1; i < length; ++i)
    c = (c << 6) | (byte(at + static_cast<std::size_t>(i)) & 0x3F);
  return c;
}

char32_t LastCodePoint(std::string_view line) {
  std::size_t at = line.size();
  while (at > 0 && (static_cast<unsigned char>(line[at - 1]) & 0xC0) == 0x80)
    --at;
  return at > 0 ? CodePointAt(line, at - 1) : 0;
}

// Kana, kanji, the CJK punctuation and the full-width forms.
bool Japanese(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

// 、。「」『』（）and the other punctuation of the CJK block and its full-width forms: no
// space follows them in Japanese, whatever comes next.
bool JapanesePunctuation(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || c == 0xFF08 || c == 0xFF09 || c == 0xFF0C || c == 0xFF0E ||
         c == 0xFF1A || c == 0xFF1B;
}

std::size_t Indent(std::string_view line) {
  return line.find_first_not_of('\t') == std::string_view::npos ? line.size()
                                                                : line.find_first_not_of('\t');
}

// Whether `next` continues the paragraph of `line` (same indentation, not a heading, a list
// entry or a blank line) and the break between them is no space in Japanese.
bool JoinsWithoutSpace(std::string_view line, std::string_view next) {
  const std::size_t indent = Indent(line);
  if (line.empty() || line[0] == '#' || next.empty() || Indent(next) != indent ||
      indent == next.size()) {
    return false;
  }
  const std::string_view rest = next.substr(indent);
  if (rest[0] == '#' || rest.starts_with("- ") || rest.starts_with("```")) return false;
  const char32_t last = LastCodePoint(line);
  return JapanesePunctuation(last) || (Japanese(last) && Japanese(CodePointAt(rest, 0)));
}

std::string JoinJapaneseLines(const std::string& source) {
  std::vector<std::string> lines;
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  std::string out;
  bool literal = false;  // inside a ``` block, where every line stays as it is
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (line.starts_with("```")) literal = !literal;
    while (!literal && i + 1 < lines.size() && JoinsWithoutSpace(line, lines[i + 1])) {
      ++i;
      line += lines[i].substr(Indent(lines[i]));
    }
    out += line;
    out += '\n';
  }
  return out;
}

// The roff page with groff's Japanese line breaking loaded after its first comments.
std::string WithJapaneseBreaking(const std::string& roff) {
  std::size_t at = 0;
  while (roff.compare(at, 3, ".\\\"") == 0 && roff.find('\n', at) != std::string::npos)
    at = roff.find('\n', at) + 1;
  return roff.substr(0, at) + ".if \\n(.g .mso ja.tmac\n" + roff.substr(at);
}

}  // namespace

int main(int argc, char** argv) {
  const bool roff = argc == 5 && std::string_view(argv[1]) == "--roff";
  if (argc != 4 && !roff) {
    std::cerr << "usage: zanvel-manpage [--roff] LANGUAGE IN OUT\n";
    return 2;
  }
  if (roff) ++argv;
  const std::string language = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream source;
  source << in.rdbuf();
  if (!in) {
    std::cerr << "zanvel-manpage: cannot read " << argv[2] << "\n";
    return 2;
  }
  std::string page = source.str();
  if (roff) {
    if (language == "ja") page = WithJapaneseBreaking(page);
  } else {
    const std::string placeholder = "@ZANVEL_WORDS@\n";
    if (const std::size_t at = page.find(placeholder); at != std::string::npos) {
      page.replace(at, placeholder.size(), zanvel::cli::WordListScdoc(language));
    }
    if (language == "ja") page = JoinJapaneseLines(page);
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << page;
  out.close();
  if (!out) {
    std::cerr << "zanvel-manpage: cannot write " << argv[3] << "\n";
    return 2;
  }
  return 0;
}
