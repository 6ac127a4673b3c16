// zanvel-calc's help, wrapped to fit a terminal.
#include "cli/help.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <vector>

namespace zanvel::cli {

namespace {

// The code point of the UTF-8 character at the front and its length; a broken byte is one
// column wide.
char32_t Decode(std::string_view text, std::size_t& length) {
  // The text must not be empty, since its first byte is read unconditionally.
  const auto lead = static_cast<unsigned char>(text[0]);
  length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // A character cut off by the end of the text is taken as a single byte, so substr never reaches
  // beyond it.
  if (length > text.size()) length = 1;
  if (length == 1) return lead;
  // The shift leaves just the payload bits of the lead byte. For あ (E3 81 82) the length is 3 and
  // the mask 0x0F, so c goes 3, 0xC1, 0x3042.
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i)
    c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return c;
}

bool Wide(char32_t c) {
  // 0x303F is a half-width space inside a wide block, and 0xFF60 is the last full-width form
  // before the half-width katakana.
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

// Japanese line breaking: none before closing punctuation and small kana, none after opening
// brackets.
bool NoBreakBefore(char32_t c) {
  static constexpr std::u32string_view kClosing =
      U"、。，．）」』】〕！？：；ー・ぁぃぅぇぉっゃゅょァィゥェォッャュョ";
  return kClosing.find(c) != std::u32string_view::npos || c == U')' || c == U',' || c == U'.' ||
         c == U':' || c == U';';
}
bool NoBreakAfter(char32_t c) {
  static constexpr std::u32string_view kOpening = U"（「『【〔";
  return kOpening.find(c) != std::u32string_view::npos || c == U'(';
}

struct Char {
  // A view into the text given to Chars, which must outlive it.
  std::string_view bytes;
  char32_t code;
  std::size_t columns;
};

std::vector<Char> Chars(std::string_view text) {
  std::vector<Char> chars;
  while (!text.empty()) {
    std::size_t length = 0;
    const char32_t c = Decode(text, length);
    chars.push_back({text.substr(0, length), c, Wide(c) ? 2u : 1u});
    // Decode gives a length of at least 1 even for a broken byte, so the loop ends.
    text.remove_prefix(length);
  }
  return chars;
}

// A part of a line that is never broken, and the spaces before it, which a break drops.
struct Unbreakable {
  std::size_t spaces = 0;
  std::string text;
  std::size_t columns = 0;
};

std::vector<Unbreakable> Unbreakables(std::string_view line) {
  const std::vector<Char> chars = Chars(line);
  // Starting with one empty part keeps back() valid and gives the line's leading spaces a place.
  std::vector<Unbreakable> parts(1);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const Char& c = chars[i];
    if (c.code == U' ') {
      // A run of spaces opens one new part at most, because the part it opens has no text yet.
      if (!parts.back().text.empty()) parts.emplace_back();
      ++parts.back().spaces;
      continue;
    }
    if (i > 0 && !parts.back().text.empty()) {
      const Char& before = chars[i - 1];
      // One wide neighbour is enough for a break, so Latin text next to kana may part from it,
      // while two narrow characters stay together. 値（3）を gives 値, （3） and を, of 2, 5 and 2
      // columns.
      if ((before.columns == 2 || c.columns == 2) && !NoBreakBefore(c.code) &&
          !NoBreakAfter(before.code)) {
        parts.emplace_back();
      }
    }
    parts.back().text += c.bytes;
    parts.back().columns += c.columns;
  }
  return parts;
}

std::string WrapLine(std::string_view line, std::size_t columns, std::size_t indent) {
  std::string out;
  std::size_t width = 0;
  bool first = true;  // the line's own indentation stays
  for (const Unbreakable& part : Unbreakables(line)) {
    // A line may fill `columns` exactly. With 10 columns, "hello brave" needs 5 + 1 + 5 = 11 and
    // breaks, dropping the space. The first part never breaks, however wide, as that would leave
    // an empty line above it.
    if (!first && width + part.spaces + part.columns > columns) {
      out += '\n';
      out.append(indent, ' ');
      width = indent;
    } else {
      out.append(part.spaces, ' ');
      width += part.spaces;
    }
    out += part.text;
    width += part.columns;
    first = false;
  }
  return out;
}

class Formatter : public CLI::Formatter {
 public:
  static constexpr std::size_t kNameColumns = 28;

  Formatter() { column_width(kNameColumns); }

  std::string make_option_opts(const CLI::Option* option) const override {
    std::string opts = CLI::Formatter::make_option_opts(option);
    // Which options exclude each other the descriptions say, in words.
    if (const std::size_t at = opts.find(" " + get_label("Excludes") + ":");
        at != std::string::npos) {
      // CLI11 puts this label last, so everything from it to the end can go.
      opts.erase(at);
    }
    return opts;
  }

  std::string make_option_desc(const CLI::Option* option) const override {
    const std::string description = option->get_description();
    // Only the first " / " separates the languages; a later one stays in the second text.
    const std::size_t slash = description.find(" / ");
    // 80 - 28 leaves 52 columns for the text beside the names.
    const std::size_t columns = kHelpColumns - kNameColumns;
    std::string text = WrapLines(description.substr(0, slash), columns);
    if (slash != std::string::npos)
      text += "\n" + WrapLines(description.substr(slash + 3), columns);
    return text;
  }

  std::string make_description(const CLI::App* app) const override {
    return WrapLines(CLI::Formatter::make_description(app), kHelpColumns);
  }

  std::string make_footer(const CLI::App* app) const override {
    return WrapLines(CLI::Formatter::make_footer(app), kHelpColumns);
  }
};

}  // namespace

std::size_t DisplayColumns(std::string_view utf8) {
  std::size_t columns = 0;
  for (const Char& c : Chars(utf8))
    columns += c.columns;
  return columns;
}

std::string WrapLines(std::string_view utf8, std::size_t columns, std::size_t indent) {
  std::string out;
  while (true) {
    const std::size_t end = utf8.find('\n');
    // Without a further line break `end` is npos, and substr takes the whole rest. Each line is
    // wrapped afresh from column 0, so existing breaks stay, a final one included.
    out += WrapLine(utf8.substr(0, end), columns, indent);
    if (end == std::string_view::npos) break;
    out += '\n';
    utf8.remove_prefix(end + 1);
  }
  return out;
}

void FitHelp(CLI::App& app) {
  app.formatter(std::make_shared<Formatter>());
}

}  // namespace zanvel::cli
